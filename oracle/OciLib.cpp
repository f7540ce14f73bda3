/*
 * Finds and loads the Oracle client library, fills one global function pointer per entry point and
 * reads connect aliases from the names file. EnsureOCILoaded drives the work: a library is sought
 * by path, by name or through the registry, its version is checked, and the version then decides
 * which groups of pointers are bound. The steps hand their results on through the shared State
 * record, so their order matters. Failing to find or accept a library raises an exception, while a
 * single missing entry point is reported and leaves its pointer null.
 */
#include "oracle/OciLib.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"
#include "oracle/OciLibUtil.h"

#include <climits>
#include <cstdarg>
#include <vector>

// Each pointer bears the name of the C function, so calls look direct. Before binding they are
// null, so EnsureOCILoaded has to come first.
#define OCI_DEFINE_ENTRY_POINTER(name, params) T##name name = nullptr;
OCI_ALL_ENTRIES(OCI_DEFINE_ENTRY_POINTER)
#undef OCI_DEFINE_ENTRY_POINTER

namespace {

const char kOracleKey[] = "\\Software\\Oracle";
const char kAllHomesKey[] = "\\Software\\Oracle\\All_Homes";
// Completed with a number: a home counter of 2 leads to Home0 and Home1.
const char kHomeKeyPrefix[] = "\\Software\\Oracle\\Home";
const char kNamesFileName[] = "\\TNSNames.ora";

struct TClientState
{
    // 1 tries ClientPath and then the known library names, lower values start with the names, and
    // higher values go straight to the registry.
    int Mode = 0;
    std::string ClientPath;
    // Stays empty when the home is known only from its library file.
    std::string HomeKey;
    std::string HomeFolder;
    std::string LibraryPath;
    std::string NamesFilePath;
    HMODULE Handle = nullptr;
    int64_t Version = 0;
    bool LocalFlag = false;
    // Set only after binding, so a load that raised halfway is tried again by the next
    // EnsureOCILoaded.
    bool Loaded = false;
    int BoundCount = 0;
    // The home search: PATH in upper case and the position of the best home's bin folder.
    std::string UpperPath;
    int BestPosition = INT_MAX;
};

TClientState State;
std::string LastLibraryError;

// The process's copy is freed when the process ends.
struct TClientFinalizer
{
    // Statics are destroyed in reverse order of definition, so State and LastLibraryError, defined
    // above, still exist here.
    ~TClientFinalizer() { ResetOCIClient(); }
} ClientFinalizer;

// The network configuration folder of a home: "\Net80" before 8.1, "\Network" after.
const char* NetworkFolder()
{
    return State.Version < ociVersion81 ? "\\Net80" : "\\Network";
}

[[noreturn]] void RaiseLoadError(DWORD Code)
{
    RaiseLibraryErrorFmt(nullptr, SOCILoadError, SysErrorMessage(Code));
}

// Keeps the code of the latest failed load, since later system calls may overwrite the thread's
// last error before it is raised.
DWORD LastLoadError = ERROR_MOD_NOT_FOUND;

// Loads a library without the system's message box for a file that cannot be opened.
HMODULE SafeLoadLibrary(const std::string& FileName)
{
    UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(FileName.c_str());
    if (!module)
        LastLoadError = GetLastError();
    // The error mode belongs to the whole process, so it is restored whether or not the load
    // worked.
    SetErrorMode(oldMode);
    return module;
}

std::string EnvironmentVariable(const char* Name)
{
    DWORD size = GetEnvironmentVariableA(Name, nullptr, 0);
    if (size == 0)
        return std::string();
    std::string value(size, '\0');
    DWORD len = GetEnvironmentVariableA(Name, value.data(), size);
    // The first call counts the closing NUL and the second does not: for "C:\A" they return 5 and
    // 4. If the variable grew in between, the second result is not below size and the value is
    // dropped.
    value.resize(len < size ? len : 0);
    return value;
}

bool SameInUserLocale(const std::string& A, const std::string& B)
{
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A.data(), static_cast<int>(A.size()),
                          B.data(), static_cast<int>(B.size())) == CSTR_EQUAL;
}

// The registry is only ever read, so it is opened read-only: a standard user may not open
// the machine's keys for writing.
bool OpenMachineKey(TRegistry& Reg, const std::string& Key)
{
    Reg.SetRootKey(HKEY_LOCAL_MACHINE);
    return Reg.OpenKeyReadOnly(Key);
}

// A home key whose bin folder stands in PATH; the earliest in PATH wins. False when the key
// does not exist.
bool CheckHomeKey(const std::string& Key)
{
    TRegistry reg(KEY_READ);
    if (!OpenMachineKey(reg, Key))
        return false;
    std::string home = ExcludeTrailingPathDelimiter(reg.ReadString("ORACLE_HOME"));
    std::string candidate = home + "\\bin";
    const std::string& path = State.UpperPath;
    int position = 0;
    // Running up to and including path.size() also visits an empty last entry. Empty entries count
    // too, so positions stay comparable between homes.
    for (size_t start = 0; start <= path.size(); ++position) {
        size_t end = path.find(';', start);
        if (end == std::string::npos)
            end = path.size();
        std::string entry = ExcludeTrailingPathDelimiter(path.substr(start, end - start));
        if (SameInUserLocale(entry, candidate)) {
            // With PATH "C:\WIN;C:\ORA\BIN", home C:\ora matches at position 1 and gives way only
            // to a home at 0. On a tie the key checked first stays.
            if (DirectoryExists(candidate) && position < State.BestPosition) {
                State.BestPosition = position;
                State.HomeKey = Key;
                State.HomeFolder = home;
                State.LibraryPath = reg.ReadString("ORAOCI");
                State.LocalFlag = SameText(reg.ReadString("PO8"), "YES");
            }
            break;
        }
        start = end + 1;
    }
    // True only says that the key exists; whether a home was chosen shows in State.HomeFolder.
    return true;
}

// The first "KEY_" home whose Bin folder holds OCI.DLL; "" when there is none.
std::string FindHomeByKeys()
{
    TRegistry reg(KEY_READ);
    if (!OpenMachineKey(reg, kOracleKey))
        return std::string();
    for (const std::string& name : reg.KeyNames()) {
        if (AnsiUpperCase(name).find("KEY_") == std::string::npos)
            continue;
        TRegistry home(KEY_READ);
        if (!OpenMachineKey(home, std::string(kOracleKey) + "\\" + name))
            continue;
        std::string folder = home.ReadString("ORACLE_HOME");
        if (folder.empty())
            continue;
        std::string library = IncludeTrailingPathDelimiter(folder) + "Bin\\OCI.DLL";
        if (FileExists(library)) {
            // HomeKey is not set here; while it is empty, FindNamesFile works from this folder
            // alone.
            State.HomeFolder = ExcludeTrailingPathDelimiter(folder);
            return library;
        }
    }
    return std::string();
}

int HomeCounter(const TRegistry& Reg)
{
    // The counter may be stored as a number or as text. Blank or unreadable text counts as 1, so
    // Home0 is still checked.
    if (Reg.GetDataType("HOME_COUNTER") == rdInteger)
        return Reg.ReadInteger("HOME_COUNTER");
    std::string text = Trim(Reg.ReadString("HOME_COUNTER"));
    return text.empty() ? 1 : StrToIntDef(text, 1);
}

void ClearEntryPoints()
{
#define OCI_CLEAR_ENTRY_POINTER(name, params) name = nullptr;
    // Runs over all groups, not only those bound for the current version, so no pointer into a
    // freed library remains.
    OCI_ALL_ENTRIES(OCI_CLEAR_ENTRY_POINTER)
#undef OCI_CLEAR_ENTRY_POINTER
    State.BoundCount = 0;
}

bool ReadWholeFile(const std::string& FileName, std::string& Text)
{
    HANDLE file = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    struct Closer
    {
        HANDLE H;
        ~Closer() { CloseHandle(H); }
    } closer{file};
    LARGE_INTEGER size;
    // The limit keeps the size within the DWORD that ReadFile takes.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    Text.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!Text.empty() && !ReadFile(file, Text.data(), static_cast<DWORD>(Text.size()), &got, nullptr))
        return false;
    // Cuts the text to what was really read, in case the file shrank after its size was taken.
    Text.resize(got);
    return true;
}

bool IsAsciiAlnum(unsigned char C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

bool IsAliasChar(unsigned char C)
{
    // These extra characters may continue an alias but not begin one, so ORCL.WORLD is a single
    // name.
    return IsAsciiAlnum(C) || C == '_' || C == '.' || C == '-' || C == '$' || C == '#';
}

} // namespace

// --- Library errors

std::string OciLibDetail::FormatText(const char* Fmt, ...)
{
    va_list args;
    va_start(args, Fmt);
    std::string result = FormatV(Fmt, args);
    va_end(args);
    return result;
}

const std::string& OCILastLibraryError()
{
    return LastLibraryError;
}

void RaiseLibraryError(const std::string& Msg, TComponent* Component)
{
    // Stored without the component's name and before the throw, so OCILastLibraryError gives the
    // bare message.
    LastLibraryError = Msg;
    if (!Component || Component->Name().empty())
        throw EOCIDBError(Msg);
    throw EOCIDBError(Component->Name() + ": " + Msg);
}

// --- State

int OCIClientMode() { return State.Mode; }
// Takes effect at the next load; a library already loaded stays in use.
void SetOCIClientMode(int Value) { State.Mode = Value; }
const std::string& OCIClientPath() { return State.ClientPath; }
void SetOCIClientPath(const std::string& Value) { State.ClientPath = Value; }
const std::string& OCIHomeKey() { return State.HomeKey; }
const std::string& OCIHomeFolder() { return State.HomeFolder; }
const std::string& OCILibraryPath() { return State.LibraryPath; }
const std::string& OCINamesFilePath() { return State.NamesFilePath; }
HMODULE OCILibraryHandle() { return State.Handle; }
int64_t OCIClientVersion() { return State.Version; }
bool OCILocalFlag() { return State.LocalFlag; }
bool OCILoaded() { return State.Loaded; }
int OCIBoundEntryCount() { return State.BoundCount; }

// --- Loading

void EnsureOCILoaded()
{
    if (State.Loaded && State.Handle)
        return;
    LoadClientLibrary();
    BindEntryPoints();
    State.Loaded = true;
}

void UnloadOCI()
{
    if (!State.Handle)
        return;
    FreeLibrary(State.Handle);
    State.Handle = nullptr;
    State.Loaded = false;
    // The addresses are void once the library is freed. Version and paths are kept until
    // ResetOCIClient.
    ClearEntryPoints();
}

void ResetOCIClient()
{
    // Must come before State is replaced, or the handle would be lost and the library never freed.
    UnloadOCI();
    State = TClientState();
    LastLibraryError.clear();
}

void LoadClientLibrary()
{
    // If this file does not load, the search goes on with the names below.
    if (State.Mode == 1 && !State.ClientPath.empty() && FileExists(State.ClientPath) &&
        !State.Handle)
        State.Handle = SafeLoadLibrary(State.ClientPath);
    if (!State.Handle && State.Mode <= 1)
        for (const char* name : {"oci.dll", "ORA803.DLL", "ORA32.DLL"})
            if (!State.Handle)
                State.Handle = SafeLoadLibrary(name);

    if (State.Handle) {
        // A library found by name: its home is the folder above its own folder.
        State.LibraryPath = GetModuleName(State.Handle);
        // For C:\ora\bin\oci.dll the steps give C:\ora\bin, then C:\ora.
        State.HomeFolder =
            ExcludeTrailingPathDelimiter(ExtractFilePath(ExcludeTrailingPathDelimiter(
                ExtractFilePath(State.LibraryPath))));
        // Has to precede the names path, because NetworkFolder chooses by the version.
        CheckClientVersion();
        State.NamesFilePath =
            State.HomeFolder + NetworkFolder() + "\\Admin" + kNamesFileName;
    } else {
        // The version is read from the file before loading, so an unsupported library is refused
        // without being loaded. FindNamesFile does nothing once a handle exists, so it too comes
        // before the load.
        FindOracleHome();
        CheckClientVersion();
        FindNamesFile();
        State.Handle = SafeLoadLibrary(State.LibraryPath);
    }
    if (!State.Handle)
        RaiseLoadError(LastLoadError);
}

void FindOracleHome()
{
    std::string library = FindHomeByKeys();
    if (!library.empty()) {
        State.LibraryPath = library;
        return;
    }

    State.UpperPath = AnsiUpperCase(EnvironmentVariable("PATH"));
    // Emptied because an empty folder after the checks is the sign that no home was found.
    State.HomeFolder.clear();
    State.BestPosition = INT_MAX;
    if (CheckHomeKey(kOracleKey)) {
        TRegistry reg(KEY_READ);
        if (OpenMachineKey(reg, kAllHomesKey)) {
            int count = HomeCounter(reg);
            for (int i = 0; i < count; ++i)
                CheckHomeKey(kHomeKeyPrefix + IntToStr(i));
        }
        if (OpenMachineKey(reg, kOracleKey))
            for (const std::string& name : reg.KeyNames())
                if (name.size() >= 4 && SameText(name.substr(0, 4), "KEY_"))
                    CheckHomeKey(std::string(kOracleKey) + "\\" + name);
    }
    if (State.HomeFolder.empty())
        RaiseLibraryError(SOCINotInstalled);
    // Empty when the chosen home had no ORAOCI value; the path is then built from its folder.
    if (State.LibraryPath.empty()) {
        State.LibraryPath = State.HomeFolder + "\\Bin\\OCI.DLL";
        if (!FileExists(State.LibraryPath))
            State.LibraryPath = State.HomeFolder + "\\Bin\\ORA803.DLL";
    }
}

void FindNamesFile()
{
    if (State.Handle)
        return;
    std::string network = NetworkFolder();
    // A home found through its library file alone has no key: only its folder tells.
    if (State.HomeKey.empty()) {
        State.NamesFilePath = State.HomeFolder + network + "\\Admin" + kNamesFileName;
        return;
    }
    TRegistry reg(KEY_READ);
    if (!OpenMachineKey(reg, State.HomeKey))
        return;
    // From most to least specific: TNS_NAMES is the file itself, TNS_ADMIN its folder, and the
    // network value the folder above Admin. The first that is not empty wins.
    std::string value = reg.ReadString("TNS_NAMES");
    if (!value.empty()) {
        State.NamesFilePath = value;
        return;
    }
    value = reg.ReadString("TNS_ADMIN");
    if (!value.empty()) {
        State.NamesFilePath = ExcludeTrailingPathDelimiter(value) + kNamesFileName;
        return;
    }
    value = reg.ReadString(State.Version < ociVersion81 ? "NET80" : "NETWORK");
    if (!value.empty()) {
        State.NamesFilePath = ExcludeTrailingPathDelimiter(value) + "\\Admin" + kNamesFileName;
        return;
    }
    State.NamesFilePath = State.HomeFolder + network + "\\Admin" + kNamesFileName;
}

void CheckClientVersion()
{
    // Stays 0 if any step below yields nothing, and 0 is then refused like a version that is too
    // old.
    State.Version = 0;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(State.LibraryPath.c_str(), &ignored);
    if (size == 0)
        RaiseLoadError(GetLastError());
    std::vector<char> info(size);
    if (GetFileVersionInfoA(State.LibraryPath.c_str(), 0, size, info.data())) {
        char* text = nullptr;
        UINT len = 0;
        // Only this one language and code page table is consulted.
        if (VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                           reinterpret_cast<void**>(&text), &len) &&
            text && len > 0)
            State.Version = VersionToNumber(std::string(text, strnlen(text, len)));
    }
    if (State.Version < ociVersion80)
        RaiseLibraryError(SOCIBadVersion);
}

void* GetEntryPoint(const char* Name)
{
    void* entry = reinterpret_cast<void*>(GetProcAddress(State.Handle, Name));
    if (!entry) {
        // Raised and caught on the spot: the message is recorded and shown like any library error,
        // yet binding carries on with the next name.
        try {
            RaiseLibraryErrorFmt(nullptr, OciMsg(oaeEntryPointNotFound), Name);
        } catch (const Exception& e) {
            ApplicationHandleException(nullptr, e);
        }
    }
    return entry;
}

void BindEntryPoints()
{
    // Entry points outside this version's groups must read as null and not keep an address from an
    // earlier library.
    ClearEntryPoints();
    int bound = 0;
// The pointer's own name is turned into the export name looked up, so the two must match exactly.
#define OCI_BIND_ENTRY_POINTER(name, params)                                                   \
    name = reinterpret_cast<T##name>(GetEntryPoint(#name));                                    \
    if (name)                                                                                  \
        ++bound;
    const int64_t version = State.Version;
    if (version < ociVersion81) {
        OCI_ENTRIES_INIT80(OCI_BIND_ENTRY_POINTER)
    } else {
        OCI_ENTRIES_INIT81(OCI_BIND_ENTRY_POINTER)
    }
    OCI_ENTRIES_HANDLES(OCI_BIND_ENTRY_POINTER)
    if (version >= ociVersion81) {
        OCI_ENTRIES_RESET(OCI_BIND_ENTRY_POINTER)
    }
    OCI_ENTRIES_CORE(OCI_BIND_ENTRY_POINTER)
    if (version < ociVersion81) {
        OCI_ENTRIES_LOBFILE80(OCI_BIND_ENTRY_POINTER)
    } else {
        OCI_ENTRIES_LOBOPEN81(OCI_BIND_ENTRY_POINTER)
    }
    OCI_ENTRIES_DESCRIBE(OCI_BIND_ENTRY_POINTER)
    if (version >= ociVersion81) {
        OCI_ENTRIES_DIRPATH(OCI_BIND_ENTRY_POINTER)
        if (version < ociVersion90101) {
            // Tested inside the 8.1 branch, so both version limits apply to this group.
            OCI_ENTRIES_DIRPATH_S2S(OCI_BIND_ENTRY_POINTER)
        }
        OCI_ENTRIES_LOBTEMP(OCI_BIND_ENTRY_POINTER)
    }
#undef OCI_BIND_ENTRY_POINTER
    State.BoundCount = bound;
}

// --- Names file

void ScanNamesFileAliases(const std::string& Text, TStrings* List)
{
    bool comment = false, quoted = false;
    // Only names at depth 0 are aliases: in "ORCL = (DESCRIPTION=(HOST=a))" ORCL is added, while
    // DESCRIPTION, HOST and a lie deeper and are passed over.
    int depth = 0;
    std::string lastAlias;
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c == 0)
            break;
        // Tested before quotes and parentheses, so an apostrophe or bracket in a comment changes
        // nothing.
        if (comment) {
            if (c == '\r' || c == '\n')
                comment = false;
        } else if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '#') {
                comment = true;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                // With no bracket open, the error names the last alias read, which is the nearest
                // hint to the place.
                if (depth == 0)
                    RaiseLibraryErrorFmt(nullptr, OciMsg(oaeNamesFileBraces), lastAlias);
                --depth;
            } else if (depth == 0 && IsAsciiAlnum(c)) {
                size_t end = i;
                while (end < n && IsAliasChar(static_cast<unsigned char>(Text[end])))
                    ++end;
                lastAlias = Text.substr(i, end - i);
                List->Add(lastAlias);
                i = end;
                // The index already stands behind the alias, so the step at the end of the loop is
                // skipped.
                continue;
            }
        }
        // A double-byte character moves as a whole, so its trail byte is never read as a
        // letter, quote or parenthesis. A NUL ends the text, so it is no trail byte either.
        i += CharLengthAt(Text, i) == 2 && Text[i + 1] != '\0' ? 2 : 1;
    }
}

void ReadNamesFileAliases(TStrings* List)
{
    // Loading sets LocalFlag and NamesFilePath. If it raises, the list has not been touched yet.
    EnsureOCILoaded();
    List->BeginUpdate();
    struct EndUpdate
    {
        TStrings* L;
        // Runs on every way out, also when the scan raises, so the list never stays in its update
        // state.
        ~EndUpdate() { L->EndUpdate(); }
    } endUpdate{List};
    List->Clear();
    if (State.LocalFlag)
        List->Add("<LOCAL>");
    std::string text;
    // A names file that is unknown or cannot be read is no error; the list then holds at most the
    // local entry.
    if (State.NamesFilePath.empty() || !ReadWholeFile(State.NamesFilePath, text))
        return;
    ScanNamesFileAliases(text, List);
}
