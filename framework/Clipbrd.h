// The system clipboard. Text goes on it as CF_TEXT in code page 932 (with CF_LOCALE
// Japanese, so that the system converts it rightly for programs that read Unicode).
#pragma once

#include "framework/Classes.h"

#include <windows.h>

#include <string>

DECLARE_EXCEPTION(EClipboardException, Exception);

class TClipboard : public TPersistent
{
public:
    TClipboard() = default;
    ~TClipboard() override;
    std::string ClassName() const override { return "TClipboard"; }

    // Opens may nest; the clipboard is closed by the last Close.
    void Open();
    void Close();
    bool IsOpen() const { return FOpenRefCount > 0; }
    void Clear();
    bool HasFormat(UINT Format) const;
    // The text on the clipboard (up to its first NUL), or "" when it holds no text.
    std::string AsText();
    void SetAsText(const std::string& Value);
    // The bytes held under a format (a registered one too), "" when it is not there.
    std::string FormatBytes(UINT Format);
    // Puts the bytes under Format; within one opening beside the text, as for box text.
    void SetFormatBytes(UINT Format, const std::string& Bytes);

private:
    void SetBuffer(UINT Format, const void* Data, size_t Size);
    HWND FWindow = nullptr;
    int FOpenRefCount = 0;
    bool FEmptied = false;
};

// Opens the clipboard for a scope and closes it again on every path.
class TClipboardScope
{
public:
    explicit TClipboardScope(TClipboard* Clipboard) : FClipboard(Clipboard) { FClipboard->Open(); }
    ~TClipboardScope() { FClipboard->Close(); }
    TClipboardScope(const TClipboardScope&) = delete;
    TClipboardScope& operator=(const TClipboardScope&) = delete;

private:
    TClipboard* FClipboard;
};

// The process's clipboard object, created on first use.
TClipboard* Clipboard();
