/*
 * Registers the program with an SQL monitor over COM and passes on the trace lines that monitor
 * asks for. Start creates the COM object and hands it this instance with the Signal callback. The
 * monitor then calls Signal with a bit set of categories, and AddStatement drops whatever lies
 * outside that set before it formats and sends the rest. FMonitor holds the COM reference from
 * Start to Stop. FFailed, once set, blocks each later Start and keeps the client inactive.
 */
#include "oracle/OciLibSQLMon.h"

#include "framework/SysUtils.h"

#include <random>

const CLSID CLSID_OciSQLMonitor = {
    0xCB9879E2, 0x4395, 0x11D0, {0x9F, 0xFC, 0x00, 0xA0, 0x24, 0x8E, 0x4B, 0x9A}};
const IID IID_IOciSQLMonitor = {
    0xCB9879E1, 0x4395, 0x11D0, {0x9F, 0xFC, 0x00, 0xA0, 0x24, 0x8E, 0x4B, 0x9A}};

namespace {

const char* const kCategoryNames[smCategoryCount] = {
    "Prepare", "Execute", "Error", "Stmt", "Connect", "Transact",
    "Blob", "Misc", "Vendor", "DataIn", "DataOut"};

// The unit's share of COM and of the random client ids.
struct TMonitorUnit
{
    std::mt19937 Random{std::random_device{}()};
    bool ComInitialized = false; // this unit initialised COM for the thread
    ~TMonitorUnit()
    {
        if (ComInitialized)
            CoUninitialize();
    }
};

TMonitorUnit& Unit()
{
    // Built on first use and destroyed at program exit, which is when COM is closed if Start had
    // to open it.
    static TMonitorUnit unit;
    return unit;
}

// Format with "%s" placeholders filled in order and "%%" for a percent sign. The format is a
// property, so it is never handed to printf.
std::string FormatLine(const std::string& Format, const std::string& A, const std::string& B)
{
    std::string out;
    int next = 0;
    for (size_t i = 0; i < Format.size(); ++i) {
        // With the default format, "Execute" and "select 1" become "SQL Execute: RUDIR8 - select
        // 1". A third "%s" yields nothing, and a "%" before another character or at the very end
        // is copied as it stands.
        if (Format[i] == '%' && i + 1 < Format.size()) {
            if (Format[i + 1] == 's') {
                out += next == 0 ? A : next == 1 ? B : std::string();
                ++next;
                ++i;
                continue;
            }
            if (Format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += Format[i];
    }
    return out;
}

} // namespace

const char* OciSMCategoryName(int Category)
{
    return Category >= 0 && Category < smCategoryCount ? kCategoryNames[Category] : "";
}

TOciLibSQLMonitorClient::TOciLibSQLMonitorClient(TComponent* AOwner) : TOCICustomComponent(AOwner)
{
}

TOciLibSQLMonitorClient::~TOciLibSQLMonitorClient()
{
    // Stop runs the BeforeStop and AfterStop handlers, and an exception of theirs must not leave a
    // destructor.
    try {
        Stop();
    } catch (...) {
    }
}

bool TOciLibSQLMonitorClient::MonitorRunning()
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "SMBuffer");
    if (!mapping)
        return false;
    CloseHandle(mapping);
    return true;
}

void TOciLibSQLMonitorClient::SetActive(bool Value)
{
    // In the designer the start is forced, so it is tried even when no monitor runs.
    if (Value)
        Start((ComponentState() & csDesigning) != 0);
    else
        Stop();
}

std::string TOciLibSQLMonitorClient::ClientTitle() const
{
    if (!FClientTitle.empty())
        return FClientTitle;
    std::string title = ApplicationTitle();
    if (!title.empty())
        return title;
    return "RUDIR8";
}

bool TOciLibSQLMonitorClient::ClientTitleStored() const
{
    // A title equal to the application's counts as not stored, since ClientTitle returns the same
    // text without it.
    return !FClientTitle.empty() && FClientTitle != ApplicationTitle();
}

void TOciLibSQLMonitorClient::SetClientTitle(const std::string& Value)
{
    if (Value == FClientTitle)
        return;
    FClientTitle = Value;
    Restart();
}

void TOciLibSQLMonitorClient::SetClientObjName(const std::string& Value)
{
    if (Value == FClientObjName)
        return;
    FClientObjName = Value;
    Restart();
}

void TOciLibSQLMonitorClient::Restart()
{
    // The name goes to the monitor only at registration, so a registered client has to register
    // anew. An idle one picks the name up at its next Start.
    if (!FMonitor)
        return;
    Stop();
    Start(true);
}

void TOciLibSQLMonitorClient::Start(bool Force)
{
    if (FMonitor || FFailed)
        return;
    if (!Force && !MonitorRunning())
        return;
    try {
        if (FBeforeStart)
            FBeforeStart(this);
        void* object = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_OciSQLMonitor, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IOciSQLMonitor, &object);
        if (hr == CO_E_NOTINITIALIZED) {
            // Only a successful initialisation is ours to undo at exit.
            if (SUCCEEDED(CoInitialize(nullptr)))
                Unit().ComInitialized = true;
            hr = CoCreateInstance(CLSID_OciSQLMonitor, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IOciSQLMonitor, &object);
        }
        if (FAILED(hr))
            RaiseOSError(static_cast<unsigned long>(hr));
        FMonitor = static_cast<IOciSQLMonitor*>(object);
        std::uniform_int_distribution<int32_t> ids(0, 0x7FFFFFFE);
        std::string name = ClientTitle() + "." + FClientObjName;
        if (!FMonitor->RegisterClient(ids(Unit().Random), name.c_str(), this,
                                      reinterpret_cast<void*>(&TOciLibSQLMonitorClient::Signal))) {
            // A refusal is not raised, only remembered. The reference is dropped here because Stop
            // releases nothing once FMonitor is null.
            FFailed = true;
            FMonitor->Release();
            FMonitor = nullptr;
            return;
        }
        if (FAfterStart)
            FAfterStart(this);
    } catch (...) {
        // If AfterStart threw, FMonitor is still set: Active then answers false, but Stop still
        // releases the object.
        FFailed = true;
        throw;
    }
}

void TOciLibSQLMonitorClient::Stop()
{
    if (!FMonitor)
        return;
    if (FBeforeStop)
        FBeforeStop(this);
    FMonitor->Release();
    // Cleared before AfterStop runs, so that the handler sees an inactive client.
    FMonitor = nullptr;
    if (FAfterStop)
        FAfterStop(this);
}

void TOciLibSQLMonitorClient::AddStatement(int Category, const std::string& Text)
{
    // The range is tested first because it bounds the shift. smExecute is 1, so its lines pass
    // only when the flags contain 2.
    if (Category < 0 || Category >= smCategoryCount || !(FTraceFlags & (1u << Category)) ||
        !Active())
        return;
    // The handler edits a copy; the caller's text stays as it was.
    std::string statement = Text;
    bool ok = true;
    if (FOnAddStatement)
        FOnAddStatement(this, statement, ok);
    if (!ok)
        return;
    std::string line = FormatLine(FTraceFormat, OciSMCategoryName(Category), statement);
    HRESULT hr = FMonitor->AddStatement(line.c_str(), static_cast<int32_t>(line.size()));
    if (FAILED(hr)) {
        // Nothing more goes out until the monitor signals again.
        FTraceFlags = 0;
        RaiseOSError(static_cast<unsigned long>(hr));
    }
}

void __stdcall TOciLibSQLMonitorClient::Signal(void* Instance, int32_t Flags)
{
    auto* self = static_cast<TOciLibSQLMonitorClient*>(Instance);
    // Called by the monitor: nothing may travel back across COM.
    CallAtBoundary(self, [&] {
        // The categories occupy bits 0 to 10, so 16 bits hold them all.
        self->FTraceFlags = static_cast<uint16_t>(Flags);
        if (self->FOnTraceFlagChange)
            self->FOnTraceFlagChange(self);
    });
}
