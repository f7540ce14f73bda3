/*
 * Each wrapper passes its arguments straight to the wide Windows function while
 * Win32PlatformIsUnicode is true, and otherwise converts them and calls the ANSI function. Text
 * results are widened and handed over by CopyWideResult, which imitates the wide function's return
 * value, so callers that grow their buffer by that value work on both branches. The flag is read
 * on every call, so switching it takes effect at once.
 */
#include "support/UniWindows.h"

#include "support/UniSysUtils.h"

#include <string>
#include <vector>

namespace {

// ExactCopy cuts the text to the buffer and returns Size; ZeroSmallBuffer leaves an empty string
// and returns the size needed.
enum class TCopyMode { ExactCopy, ZeroSmallBuffer };

// Hands an ANSI result, widened, to a caller's buffer of Size characters the way the wide
// function would.
DWORD CopyWideResult(const std::wstring& W, wchar_t* Buffer, DWORD Size, TCopyMode Mode)
{
    DWORD len = static_cast<DWORD>(W.size());
    // Strictly less, to leave room for the terminator. Five characters with Size 5 do not fit:
    // ExactCopy returns 5 without a terminator, ZeroSmallBuffer returns 6.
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

    size_t partOffset = std::string::npos;
    std::string ansi = AnsiFullPathName(UniWideToAnsi(FileName ? FileName : L""), partOffset);
    // Cleared first, so it stays null on failure, when the buffer is too small, or when the path
    // has no file part.
    if (FilePart)
        *FilePart = nullptr;
    if (ansi.empty()) {
        if (BufferLength > 0 && Buffer)
            Buffer[0] = L'\0';
        return 0;
    }
    std::wstring wide = UniAnsiToWide(ansi);
    DWORD result = CopyWideResult(wide, Buffer, BufferLength, TCopyMode::ZeroSmallBuffer);
    // A result below BufferLength means the path was really copied; otherwise the pointer would
    // refer to text that is not in Buffer.
    if (FilePart && partOffset != std::string::npos && result < BufferLength) {
        // The file part lies after as many wide characters as the ANSI text before it makes.
        std::wstring before = UniAnsiToWide(ansi.substr(0, partOffset));
        *FilePart = Buffer + before.size();
    }
    return result;
}

std::string AnsiFullPathName(const std::string& Name, size_t& PartOffset, size_t FirstSize)
{
    // A result longer than the buffer comes back as the size it needs: grow and ask again.
    std::vector<char> ansi(FirstSize > 0 ? FirstSize : 1);
    char* part = nullptr;
    DWORD r;
    for (;;) {
        r = GetFullPathNameA(Name.c_str(), static_cast<DWORD>(ansi.size()), ansi.data(), &part);
        if (r < ansi.size())
            break;
        ansi.resize(r + 1);
    }
    // An offset is returned because the buffer that part points into is gone after the return.
    PartOffset = r != 0 && part ? static_cast<size_t>(part - ansi.data()) : std::string::npos;
    return std::string(ansi.data(), r);
}

int DrawTextWideOrAnsi(HDC DC, const wchar_t* Text, int Count, RECT* Rect, UINT Format)
{
    if (Win32PlatformIsUnicode)
        return DrawTextW(DC, Text, Count, Rect, Format);
    std::wstring wide = Count < 0 ? std::wstring(Text) : std::wstring(Text, Count);
    std::string ansi = UniWideToAnsi(wide);
    // Count measured wide characters and the ANSI text may differ in length, so -1 lets the
    // terminator decide.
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
    // A cut name may lack its terminator, so the string is built from r, held within the array.
    if (r > MAX_PATH)
        r = MAX_PATH;
    return CopyWideResult(UniAnsiToWide(std::string(ansi, r)), Buffer, Size, TCopyMode::ExactCopy);
}
