/*
 * Wraps the Windows clipboard in a counted opening that nested calls share. The text and byte
 * reads and writes take a TClipboardScope, so they work alone or inside a caller's own Open and
 * Close. Writes empty the clipboard once per outermost opening, tracked in FEmptied, and then pass
 * a filled global block to the system through SetBuffer. A caller who wants several formats side
 * by side must therefore keep it open around all the writes.
 */
#include "framework/Clipbrd.h"

#include "framework/Handles.h"
#include "framework/Messages.h"

#include <cstring>
#include <memory>

namespace {

// Japanese (LANG_JAPANESE, SUBLANG_DEFAULT): CF_TEXT on the clipboard is code page 932.
const LCID kJapaneseLocale = 0x0411;

// Owns a global memory block until it is handed to the clipboard.
struct GlobalBlock
{
    // SetClipboardData needs memory allocated with GMEM_MOVEABLE.
    explicit GlobalBlock(size_t size) : handle(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)) {}
    ~GlobalBlock()
    {
        if (handle)
            GlobalFree(handle);
    }
    HGLOBAL release()
    {
        HGLOBAL h = handle;
        handle = nullptr;
        return h;
    }
    HGLOBAL handle;
};

} // namespace

TClipboard::~TClipboard()
{
    if (FOpenRefCount > 0)
        CloseClipboard();
    DeallocateHWnd(FWindow);
}

void TClipboard::Open()
{
    if (FOpenRefCount == 0) {
        // The clipboard needs an owner window, or SetClipboardData fails after emptying it.
        if (!FWindow)
            FWindow = AllocateHWnd(nullptr);
        // Another program may hold the clipboard for a moment.
        bool opened = false;
        for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
            opened = OpenClipboard(FWindow) != 0;
            if (!opened)
                Sleep(10);
        }
        if (!opened)
            throw EClipboardException("Cannot open clipboard");
        FEmptied = false;
    }
    // Counted only after success, so an Open that throws needs no matching Close.
    ++FOpenRefCount;
}

void TClipboard::Close()
{
    if (FOpenRefCount == 0)
        return;
    if (--FOpenRefCount == 0)
        CloseClipboard();
}

void TClipboard::Clear()
{
    TClipboardScope scope(this);
    EmptyClipboard();
    FEmptied = true;
}

bool TClipboard::HasFormat(UINT Format) const
{
    return IsClipboardFormatAvailable(Format) != 0;
}

std::string TClipboard::AsText()
{
    const std::string bytes = FormatBytes(CF_TEXT);
    // The block can be larger than the text in it, so the text is cut at the first NUL; strnlen
    // stops at the end when there is none.
    return bytes.substr(0, strnlen(bytes.data(), bytes.size()));
}

void TClipboard::SetBuffer(UINT Format, const void* Data, size_t Size)
{
    GlobalBlock block(Size);
    if (!block.handle)
        throw EClipboardException("Out of memory for the clipboard");
    void* target = GlobalLock(block.handle);
    if (!target)
        throw EClipboardException("Out of memory for the clipboard");
    std::memcpy(target, Data, Size);
    GlobalUnlock(block.handle);
    // On failure the block is still ours, and its destructor frees it as the exception leaves.
    if (!SetClipboardData(Format, block.handle))
        RaiseLastOSError();
    block.release(); // the clipboard owns it now
}

void TClipboard::SetAsText(const std::string& Value)
{
    TClipboardScope scope(this);
    if (!FEmptied) {
        EmptyClipboard();
        FEmptied = true;
    }
    SetBuffer(CF_TEXT, Value.c_str(), Value.size() + 1);
    LCID locale = kJapaneseLocale;
    SetBuffer(CF_LOCALE, &locale, sizeof(locale));
}

std::string TClipboard::FormatBytes(UINT Format)
{
    TClipboardScope scope(this);
    HANDLE data = GetClipboardData(Format);
    if (!data)
        return std::string();
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes)
        return std::string();
    // Declared after scope, so the block is unlocked before the clipboard closes. The memory
    // belongs to the clipboard and is not freed here.
    TScopeExit unlock([data] { GlobalUnlock(data); });
    return std::string(bytes, GlobalSize(data));
}

void TClipboard::SetFormatBytes(UINT Format, const std::string& Bytes)
{
    TClipboardScope scope(this);
    if (!FEmptied) {
        EmptyClipboard();
        FEmptied = true;
    }
    SetBuffer(Format, Bytes.data(), Bytes.size());
}

TClipboard* Clipboard()
{
    static std::unique_ptr<TClipboard> clipboard = std::make_unique<TClipboard>();
    return clipboard.get();
}
