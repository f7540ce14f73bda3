// A fake SQL monitor program for tests: a class object for the monitor's class that keeps
// every line it is sent.
#pragma once

#include "oracle/OciLibSQLMon.h"

#include <memory>
#include <string>
#include <vector>

// Plays the monitor's side of the COM conversation inside the test process and records what
// arrives. TFakeMonitorSession registers TFakeFactory under the monitor's class ID, and each
// object the factory is asked for is the session's one TFakeMonitor. RegisterClient stores the
// client's callback, which Want later calls to choose categories, so a client must have registered
// before Want is used.
class TFakeMonitor : public IOciSQLMonitor
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Out) override
    {
        if (Iid == IID_IUnknown || Iid == IID_IOciSQLMonitor) {
            *Out = static_cast<IOciSQLMonitor*>(this);
            AddRef();
            return S_OK;
        }
        *Out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
    // Reaching zero deletes nothing, since the session owns the monitor as a member; Refs is there
    // to be read.
    ULONG STDMETHODCALLTYPE Release() override { return --Refs; }
    int16_t STDMETHODCALLTYPE RegisterClient(int32_t ClientID, const char* ClientName,
                                             void* AInstance, void* ASignal) override
    {
        Names.push_back(ClientName);
        Ids.push_back(ClientID);
        Instance = AInstance;
        Signal = reinterpret_cast<TOciSMSignalProc>(ASignal);
        // COM's 16-bit boolean: -1 is true, 0 is false.
        return Refuse ? 0 : -1;
    }
    HRESULT STDMETHODCALLTYPE AddStatement(const char* Statement, int32_t Length) override
    {
        // Taken by length, so the text needs no terminating zero.
        Lines.emplace_back(Statement, static_cast<size_t>(Length));
        return S_OK;
    }
    void Want(int32_t Flags) { Signal(Instance, Flags); }

    ULONG Refs = 0;
    bool Refuse = false;
    std::vector<std::string> Names, Lines;
    std::vector<int32_t> Ids;
    void* Instance = nullptr;
    TOciSMSignalProc Signal = nullptr;
};

class TFakeFactory : public IClassFactory
{
public:
    explicit TFakeFactory(TFakeMonitor* AMonitor) : Monitor(AMonitor) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Out) override
    {
        if (Iid == IID_IUnknown || Iid == IID_IClassFactory) {
            *Out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *Out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts will do, because the factory lives as long as its session.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID Iid, void** Out) override
    {
        ++Created;
        return Monitor->QueryInterface(Iid, Out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    TFakeMonitor* Monitor;
    int Created = 0;
};

// The monitor registered and running for one test, with a client that sends it the
// categories asked for.
class TFakeMonitorSession
{
public:
    TFakeMonitorSession()
    {
        CoInitialize(nullptr);
        CoRegisterClassObject(CLSID_OciSQLMonitor, &Factory, CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &Cookie);
        // Backed by the paging file; it and the class object are in place before the client is
        // activated.
        Mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                     "SMBuffer");
        Client->SetActive(true);
    }
    ~TFakeMonitorSession()
    {
        // The client goes first, while COM is still initialized and the class still registered.
        Client.reset();
        CoRevokeClassObject(Cookie);
        if (Mapping)
            CloseHandle(Mapping);
        CoUninitialize();
    }
    TFakeMonitorSession(const TFakeMonitorSession&) = delete;
    TFakeMonitorSession& operator=(const TFakeMonitorSession&) = delete;

    // Asks for the categories (bit n = category n) and forgets the lines so far.
    void Want(int32_t Flags)
    {
        // Categories 0 and 2 together are 5. Clearing afterwards also drops lines sent during the
        // switch itself.
        Monitor.Want(Flags);
        Monitor.Lines.clear();
    }

    TFakeMonitor Monitor;
    TFakeFactory Factory{&Monitor};
    DWORD Cookie = 0;
    HANDLE Mapping = nullptr;
    // Constructed before the constructor body runs, hence before CoInitialize; activation waits
    // for SetActive there.
    std::unique_ptr<TOciLibSQLMonitorClient> Client =
        std::make_unique<TOciLibSQLMonitorClient>(nullptr);
};
