/*
 * Reads the Windows version once during static initialisation, keeps the outcome in global flags,
 * and builds string conversion, file opening, path, error text and module name helpers beside
 * them. The file and name helpers go through the Wide* wrappers, which pick the wide or the ANSI
 * call by Win32PlatformIsUnicode, while WideSystemMessage makes that choice itself. Failures
 * surface in three ways: an empty path, INVALID_HANDLE_VALUE with the last error set, or an
 * exception raised through CheckNonZeroResult.
 */
#include "support/UniSysUtils.h"

#include "support/UniWindows.h"

#include <vector>

namespace {

struct TPlatformVersion
{
    DWORD PlatformId = 0;
    DWORD Major = 0;
    DWORD Minor = 0;
};

TPlatformVersion ReadPlatformVersion()
{
    TPlatformVersion v;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // If the call fails, v keeps its zeros, so the four flags come out false and the ANSI branches
    // are taken.
    if (GetVersionExW(&info)) {
        v.PlatformId = info.dwPlatformId;
        v.Major = info.dwMajorVersion;
        v.Minor = info.dwMinorVersion;
    }
    return v;
}

// Must stay above the flags: variables of one source file are initialised in order of definition,
// and the flags read this one.
const TPlatformVersion PlatformVersion = ReadPlatformVersion();

bool VersionAtLeast(DWORD major, DWORD minor)
{
    // The minor number counts only when the majors are equal, so version 6.0 satisfies (5, 2)
    // although 0 < 2.
    return PlatformVersion.Major > major ||
           (PlatformVersion.Major == major && PlatformVersion.Minor >= minor);
}

bool IsBlankText(const std::wstring& W)
{
    for (wchar_t c : W)
        if (c > L' ')
            return false;
    return true;
}

} // namespace

bool Win32PlatformIsUnicode = PlatformVersion.PlatformId == VER_PLATFORM_WIN32_NT;
bool Win32PlatformIsXP = VersionAtLeast(5, 1);
bool Win32PlatformIs2003 = VersionAtLeast(5, 2);
bool Win32PlatformIsVista = VersionAtLeast(6, 0);

std::wstring UniAnsiToWide(const std::string& S)
{
    if (S.empty())
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
    std::wstring W(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), W.data(), n);
    return W;
}

std::string UniWideToAnsi(const std::wstring& W)
{
    if (W.empty())
        return {};
    // The explicit length keeps the terminator out of n. Characters the code page lacks are
    // replaced without an error, so a round trip may not restore W.
    int n = WideCharToMultiByte(CP_ACP, 0, W.data(), static_cast<int>(W.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string S(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, W.data(), static_cast<int>(W.size()), S.data(), n, nullptr,
                        nullptr);
    return S;
}

std::wstring WideExpandFileName(const std::wstring& Name)
{
    // A path longer than the buffer comes back as the size it needs: grow and ask again.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        wchar_t* part = nullptr;
        DWORD r = WideGetFullPathName(Name.c_str(), static_cast<DWORD>(buffer.size()),
                                      buffer.data(), &part);
        if (r == 0)
            return {};
        // On success r excludes the terminator and is below the size. Looping, rather than
        // retrying once, also covers a current directory that changes between calls.
        if (r < buffer.size())
            return std::wstring(buffer.data(), r);
        buffer.resize(r + 1);
    }
}

HANDLE WideFileCreate(const std::wstring& Name)
{
    return WideCreateFile(Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE WideFileOpen(const std::wstring& Name, uint32_t Mode)
{
    static const DWORD AccessModes[3] = {GENERIC_READ, GENERIC_WRITE,
                                         GENERIC_READ | GENERIC_WRITE};
    static const DWORD ShareModes[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE};
    // Mode 0x42 gives access 2 (read and write) and share 4 (others may do both). Mode 0x08 has a
    // bit outside 0xF3 and is refused.
    uint32_t access = Mode & 3;
    uint32_t share = (Mode & 0xF0) >> 4;
    if (access > 2 || share > 4 || (Mode & ~0xF3u) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return WideCreateFile(Name.c_str(), AccessModes[access], ShareModes[share], nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring WideSystemErrorText(DWORD Code)
{
    return WideSystemMessage(L"system", nullptr, Code);
}

std::wstring WideSystemMessage(const std::wstring& SourceName, HMODULE Module, DWORD Code)
{
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                  FORMAT_MESSAGE_ARGUMENT_ARRAY;
    if (Module)
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
    std::wstring text;
    if (Win32PlatformIsUnicode) {
        wchar_t buffer[256];
        // A message too long for the buffer makes the call return 0, which leads to the fallback
        // text below.
        DWORD n = FormatMessageW(flags, Module, Code, 0, buffer, 256, nullptr);
        text.assign(buffer, n < 256 ? n : 0);
    } else {
        char buffer[256];
        DWORD n = FormatMessageA(flags, Module, Code, 0, buffer, 256, nullptr);
        text = UniAnsiToWide(std::string(buffer, n < 256 ? n : 0));
    }
    if (IsBlankText(text)) {
        // The cast prints codes with the top bit set as negative: 0x80070005 appears as
        // -2147024891.
        text = L"Unspecified error (" + std::to_wstring(static_cast<int>(Code)) + L") from " +
               SourceName + L".";
    }
    return text;
}

DWORD CheckNonZeroResult(DWORD Value)
{
    // Wrap the system call directly, since other calls made in between may replace the last error.
    if (Value == 0)
        RaiseLastOSError();
    return Value;
}

std::wstring WideModuleFileName(HMODULE Module)
{
    // A name cut to the buffer carries no terminator: grow until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD r = CheckNonZeroResult(
            WideGetModuleFileName(Module, buffer.data(), static_cast<DWORD>(buffer.size())));
        if (r < buffer.size())
            return std::wstring(buffer.data(), r);
        // Doubling from 260 reaches 33280 at the eighth pass; a name still filling that buffer is
        // returned cut.
        if (buffer.size() >= 32768)
            return std::wstring(buffer.data(), buffer.size());
        buffer.resize(buffer.size() * 2);
    }
}
