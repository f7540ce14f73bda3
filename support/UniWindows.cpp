#include "support/UniWindows.h"

#include "support/UniSysUtils.h"

#include <string>
#include <vector>

namespace {

enum class TCopyMode { ExactCopy, ZeroSmallBuffer };

// Hands an ANSI result, widened, to a caller's buffer of Size characters the way the wide
// function would.
DWORD CopyWideResult(const std::wstring& W, wchar_t* Buffer, DWORD Size, TCopyMode Mode)
{
    DWORD len = static_cast<DWORD>(W.size());
    if (len < Size) {
        W.copy(Buffer, len);
        Buffer[len] = L'\0';
        return len;
    }
    if (Mode == TCopyMode::ExactCopy) {
        W.copy(Buffer, Size);
        return Size;
    }
    if (Size > 0)
        Buffer[0] = L'\0';
    return len + 1;
}

} // namespace

HANDLE WideCreateFile(const wchar_t* FileName, DWORD DesiredAccess, DWORD ShareMode,
                      LPSECURITY_ATTRIBUTES SecurityAttributes, DWORD CreationDisposition,
                      DWORD FlagsAndAttributes, HANDLE TemplateFile)
{
    if (Win32PlatformIsUnicode)
        return CreateFileW(FileName, DesiredAccess, ShareMode, SecurityAttributes,
                           CreationDisposition, FlagsAndAttributes, TemplateFile);
    std::string name = UniWideToAnsi(FileName ? FileName : L"");
    return CreateFileA(name.c_str(), DesiredAccess, ShareMode, SecurityAttributes,
                       CreationDisposition, FlagsAndAttributes, TemplateFile);
}

DWORD WideGetFullPathName(const wchar_t* FileName, DWORD BufferLength, wchar_t* Buffer,
                          wchar_t** FilePart)
{
    if (Win32PlatformIsUnicode)
        return GetFullPathNameW(FileName, BufferLength, Buffer, FilePart);

    std::string name = UniWideToAnsi(FileName ? FileName : L"");
    // A result longer than the buffer comes back as the size it needs: grow and ask again.
    std::vector<char> ansi(520);
    char* ansiPart = nullptr;
    DWORD r;
    for (;;) {
        r = GetFullPathNameA(name.c_str(), static_cast<DWORD>(ansi.size()), ansi.data(),
                             &ansiPart);
        if (r < ansi.size())
            break;
        ansi.resize(r + 1);
    }
    if (FilePart)
        *FilePart = nullptr;
    if (r == 0) {
        if (BufferLength > 0 && Buffer)
            Buffer[0] = L'\0';
        return 0;
    }
    std::wstring wide = UniAnsiToWide(std::string(ansi.data(), r));
    DWORD result = CopyWideResult(wide, Buffer, BufferLength, TCopyMode::ZeroSmallBuffer);
    if (FilePart && ansiPart && result < BufferLength) {
        // The file part lies after as many wide characters as the ANSI text before it makes.
        std::wstring before = UniAnsiToWide(std::string(ansi.data(), ansiPart - ansi.data()));
        *FilePart = Buffer + before.size();
    }
    return result;
}

int DrawTextWideOrAnsi(HDC DC, const wchar_t* Text, int Count, RECT* Rect, UINT Format)
{
    if (Win32PlatformIsUnicode)
        return DrawTextW(DC, Text, Count, Rect, Format);
    std::wstring wide = Count < 0 ? std::wstring(Text) : std::wstring(Text, Count);
    std::string ansi = UniWideToAnsi(wide);
    return DrawTextA(DC, ansi.c_str(), -1, Rect, Format);
}

DWORD WideGetModuleFileName(HMODULE Module, wchar_t* Buffer, DWORD Size)
{
    if (Win32PlatformIsUnicode)
        return GetModuleFileNameW(Module, Buffer, Size);
    char ansi[MAX_PATH];
    DWORD r = GetModuleFileNameA(Module, ansi, MAX_PATH);
    if (r == 0)
        return 0;
    if (r > MAX_PATH)
        r = MAX_PATH;
    return CopyWideResult(UniAnsiToWide(std::string(ansi, r)), Buffer, Size, TCopyMode::ExactCopy);
}
