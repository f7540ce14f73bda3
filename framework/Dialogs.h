// The system's colour and font dialogs, and message boxes.
#pragma once

#include "framework/Classes.h"
#include "framework/Graphics.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

// Called with every common dialog's window when it opens (tests close it from here).
using TDialogOpenHook = std::function<void(HWND Dialog)>;
void SetCommonDialogHook(TDialogOpenHook Hook);

class TCommonDialog : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TCommonDialog"; }
    // Shows the dialog modally; true when the user chose OK.
    virtual bool Execute() = 0;

protected:
    // The window that owns the dialog: the active window of the thread, else the application's.
    static HWND OwnerWindow();
};

class TColorDialog : public TCommonDialog
{
public:
    explicit TColorDialog(TComponent* AOwner);
    std::string ClassName() const override { return "TColorDialog"; }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    // Opens with the custom-colour part shown.
    bool FullOpen() const { return FFullOpen; }
    void SetFullOpen(bool Value) { FFullOpen = Value; }
    bool Execute() override;

private:
    TColor FColor = clBlack;
    bool FFullOpen = false;
    COLORREF FCustomColors[16];
};

class TFontDialog : public TCommonDialog
{
public:
    explicit TFontDialog(TComponent* AOwner);
    ~TFontDialog() override;
    std::string ClassName() const override { return "TFontDialog"; }

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool FixedPitchOnly() const { return FFixedPitchOnly; }
    void SetFixedPitchOnly(bool Value) { FFixedPitchOnly = Value; }
    // Offers colour, underline and strike-out.
    bool Effects() const { return FEffects; }
    void SetEffects(bool Value) { FEffects = Value; }
    bool Execute() override;

private:
    std::unique_ptr<TFont> FFont;
    bool FFixedPitchOnly = false;
    bool FEffects = true;
};

// The system's save dialog (GetSaveFileNameA).
class TSaveDialog : public TCommonDialog
{
public:
    using TCommonDialog::TCommonDialog;
    std::string ClassName() const override { return "TSaveDialog"; }

    // The chosen name; the initial one before Execute.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    // Added to a name typed without an extension (no dot).
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
    // Pairs of description and pattern, separated by "|": "Text|*.txt|All|*.*".
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    // Asks before replacing an existing file.
    bool OverwritePrompt() const { return FOverwritePrompt; }
    void SetOverwritePrompt(bool Value) { FOverwritePrompt = Value; }
    // Hides the read-only check box.
    bool HideReadOnly() const { return FHideReadOnly; }
    void SetHideReadOnly(bool Value) { FHideReadOnly = Value; }
    bool Execute() override;

private:
    std::string FFileName, FDefaultExt, FFilter;
    bool FOverwritePrompt = false;
    bool FHideReadOnly = false;
};

// A message box owned by the active window. Tests can answer it instead of a user.
using TMessageBoxHook = std::function<int(const std::string& Text, const std::string& Caption, UINT Flags)>;
void SetMessageBoxHook(TMessageBoxHook Hook);
int ShowMessageBox(const std::string& Text, const std::string& Caption, UINT Flags);
// A message with an OK button, titled with the application's title.
void ShowMessage(const std::string& Text);
