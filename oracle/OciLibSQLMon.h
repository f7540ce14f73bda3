// The SQL monitor client: sends the library's trace lines to an external SQL monitor program
// over COM. Nothing is sent unless the monitor runs (its "SMBuffer" file mapping exists), took
// the registration and asked for the category of the line.
#pragma once

#include "oracle/OciLib.h"

#include <objbase.h>

#include <cstdint>
#include <functional>
#include <string>

// Trace categories: the bit number in the monitor's flag set.
enum TOciSMCategory : int {
    smPrepare = 0,
    smExecute = 1,
    smError = 2,
    smStmt = 3,
    smConnect = 4,
    smTransact = 5,
    smBlob = 6,
    smMisc = 7,
    smVendor = 8,
    smDataIn = 9,
    smDataOut = 10,
};
constexpr int smCategoryCount = 11;
// "Prepare", "Execute", ... "DataOut"; "" outside the range.
const char* OciSMCategoryName(int Category);

// The monitor calls this with the instance it was given and the categories it now wants.
using TOciSMSignalProc = void(__stdcall*)(void* Instance, int32_t Flags);

// The monitor program's COM interface.
extern const CLSID CLSID_OciSQLMonitor; // {CB9879E2-4395-11D0-9FFC-00A0248E4B9A}
extern const IID IID_IOciSQLMonitor;    // {CB9879E1-4395-11D0-9FFC-00A0248E4B9A}
struct IOciSQLMonitor : public IUnknown
{
    // 0 when the monitor refuses the client.
    virtual int16_t STDMETHODCALLTYPE RegisterClient(int32_t ClientID, const char* ClientName,
                                                     void* Instance, void* SignalProc) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddStatement(const char* Statement, int32_t Length) = 0;
};

// (sender, statement text, ok): the handler may change the text or veto it.
using TOciSMAddStatementEvent = std::function<void(TObject* Sender, std::string& Statement, bool& Ok)>;

class TOciLibSQLMonitorClient : public TOCICustomComponent
{
public:
    explicit TOciLibSQLMonitorClient(TComponent* AOwner);
    ~TOciLibSQLMonitorClient() override;
    std::string ClassName() const override { return "TOciLibSQLMonitorClient"; }

    // The monitor program runs: its "SMBuffer" file mapping exists.
    static bool MonitorRunning();

    bool Active() const { return FMonitor != nullptr && !FFailed; }
    void SetActive(bool Value);
    // The application's title, or "RUDIR8", unless set.
    std::string ClientTitle() const;
    void SetClientTitle(const std::string& Value);
    bool ClientTitleStored() const;
    const std::string& ClientObjName() const { return FClientObjName; }
    void SetClientObjName(const std::string& Value);
    bool ClientObjNameStored() const { return FClientObjName != "<*>"; }
    const std::string& TraceFormat() const { return FTraceFormat; }
    void SetTraceFormat(const std::string& Value) { FTraceFormat = Value; }
    bool TraceFormatStored() const { return FTraceFormat != kDefaultTraceFormat; }

    // The categories the monitor asked for last (bit n = category n).
    uint16_t TraceFlags() const { return FTraceFlags; }

    // Registers with the monitor unless registered or failed before: always when Force is
    // set, else only when the monitor runs.
    void Start(bool Force);
    void Stop();
    // Sends Format(TraceFormat, [category name, text]) when the monitor wants the category.
    void AddStatement(int Category, const std::string& Text);

    const TNotifyEvent& OnTraceFlagChange() const { return FOnTraceFlagChange; }
    void SetOnTraceFlagChange(TNotifyEvent Value) { FOnTraceFlagChange = std::move(Value); }
    const TOciSMAddStatementEvent& OnAddStatement() const { return FOnAddStatement; }
    void SetOnAddStatement(TOciSMAddStatementEvent Value) { FOnAddStatement = std::move(Value); }
    const TNotifyEvent& BeforeStart() const { return FBeforeStart; }
    void SetBeforeStart(TNotifyEvent Value) { FBeforeStart = std::move(Value); }
    const TNotifyEvent& AfterStart() const { return FAfterStart; }
    void SetAfterStart(TNotifyEvent Value) { FAfterStart = std::move(Value); }
    const TNotifyEvent& BeforeStop() const { return FBeforeStop; }
    void SetBeforeStop(TNotifyEvent Value) { FBeforeStop = std::move(Value); }
    const TNotifyEvent& AfterStop() const { return FAfterStop; }
    void SetAfterStop(TNotifyEvent Value) { FAfterStop = std::move(Value); }

    static constexpr const char* kDefaultTraceFormat = "SQL %s: RUDIR8 - %s";

private:
    static void __stdcall Signal(void* Instance, int32_t Flags);
    void Restart();

    IOciSQLMonitor* FMonitor = nullptr;
    bool FFailed = false;
    uint16_t FTraceFlags = 0;
    std::string FClientTitle;
    std::string FClientObjName = "<*>";
    std::string FTraceFormat = kDefaultTraceFormat;
    TNotifyEvent FOnTraceFlagChange;
    TOciSMAddStatementEvent FOnAddStatement;
    TNotifyEvent FBeforeStart, FAfterStart, FBeforeStop, FAfterStop;
};
