/*
 * Wraps the system's colour, font and save dialogs and its message box. Each Execute fills the
 * system structure from the object's fields, runs the dialog modally and copies the choice back
 * only if the user confirmed, so cancelling leaves the fields as they were. Two process-wide hooks
 * can step in: one is called as a colour or font dialog initialises, the other replaces the
 * message box altogether.
 */
#include "framework/Dialogs.h"

#include "framework/Forms.h"

#include <commdlg.h>

#include <algorithm>

namespace {

TDialogOpenHook gDialogHook;
TMessageBoxHook gMessageBoxHook;

// Installed in the colour and font dialogs. Returning 0 leaves each message to the dialog's own
// handling.
UINT_PTR CALLBACK DialogHookProc(HWND Dialog, UINT Msg, WPARAM, LPARAM)
{
    if (Msg == WM_INITDIALOG && gDialogHook)
        CallAtBoundary(nullptr, [&] { gDialogHook(Dialog); });
    return 0;
}

void LogFontFromFont(TFont* Font, LOGFONTA& Log)
{
    Log = LOGFONTA{};
    Log.lfHeight = Font->Height();
    Log.lfWeight = (Font->Style() & fsBold) ? FW_BOLD : FW_NORMAL;
    Log.lfItalic = (Font->Style() & fsItalic) ? TRUE : FALSE;
    Log.lfUnderline = (Font->Style() & fsUnderline) ? TRUE : FALSE;
    Log.lfStrikeOut = (Font->Style() & fsStrikeOut) ? TRUE : FALSE;
    Log.lfCharSet = static_cast<BYTE>(Font->Charset());
    Log.lfPitchAndFamily = Font->Pitch() == fpFixed ? FIXED_PITCH : Font->Pitch() == fpVariable ? VARIABLE_PITCH
                                                                                               : DEFAULT_PITCH;
    // Copies at most LF_FACESIZE - 1 characters and always ends with a NUL, so a longer name is
    // cut.
    lstrcpynA(Log.lfFaceName, Font->Name().c_str(), LF_FACESIZE);
}

} // namespace

void SetCommonDialogHook(TDialogOpenHook Hook)
{
    gDialogHook = std::move(Hook);
}

// The owner is disabled while the dialog is open, so the calling thread's active window is
// preferred; without one, the application's window serves.
HWND TCommonDialog::OwnerWindow()
{
    HWND active = GetActiveWindow();
    return active ? active : Application->Handle();
}

// ---- TColorDialog ------------------------------------------------------------------------

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner)
{
    for (COLORREF& c : FCustomColors)
        c = RGB(255, 255, 255);
}

bool TColorDialog::Execute()
{
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = OwnerWindow();
    cc.rgbResult = ColorToColorRef(FColor);
    // The dialog reads and updates this array in place, so custom colours last from one Execute to
    // the next.
    cc.lpCustColors = FCustomColors;
    // CC_RGBINIT makes the dialog start from rgbResult, and without CC_ENABLEHOOK it would ignore
    // lpfnHook.
    cc.Flags = CC_RGBINIT | CC_ENABLEHOOK | (FFullOpen ? CC_FULLOPEN : 0);
    cc.lpfnHook = DialogHookProc;
    if (!ChooseColorA(&cc))
        return false;
    FColor = static_cast<TColor>(cc.rgbResult & 0xFFFFFF);
    return true;
}

// ---- TFontDialog -------------------------------------------------------------------------

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute()
{
    LOGFONTA log;
    LogFontFromFont(FFont.get(), log);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = OwnerWindow();
    // The same structure carries the initial font in, thanks to CF_INITTOLOGFONTSTRUCT, and the
    // chosen font out.
    cf.lpLogFont = &log;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
    if (FFixedPitchOnly)
        cf.Flags |= CF_FIXEDPITCHONLY;
    if (FEffects)
        cf.Flags |= CF_EFFECTS;
    cf.rgbColors = ColorToColorRef(FFont->Color());
    cf.lpfnHook = DialogHookProc;
    if (!ChooseFontA(&cf))
        return false;
    FFont->SetName(log.lfFaceName);
    FFont->SetHeight(log.lfHeight);
    TFontStyles style = 0;
    // The weight is reduced to bold or not: 900 becomes bold, 600 becomes normal.
    if (log.lfWeight >= FW_BOLD)
        style |= fsBold;
    if (log.lfItalic)
        style |= fsItalic;
    if (log.lfUnderline)
        style |= fsUnderline;
    if (log.lfStrikeOut)
        style |= fsStrikeOut;
    FFont->SetStyle(style);
    FFont->SetCharset(log.lfCharSet);
    // Only with CF_EFFECTS does the dialog offer a colour, so otherwise the font keeps its own.
    if (FEffects)
        FFont->SetColor(static_cast<TColor>(cf.rgbColors & 0xFFFFFF));
    return true;
}

// ---- Message boxes -----------------------------------------------------------------------

void SetMessageBoxHook(TMessageBoxHook Hook)
{
    gMessageBoxHook = std::move(Hook);
}

// An installed hook supplies the result itself and no box appears.
int ShowMessageBox(const std::string& Text, const std::string& Caption, UINT Flags)
{
    if (gMessageBoxHook)
        return gMessageBoxHook(Text, Caption, Flags);
    HWND active = GetActiveWindow();
    return MessageBoxA(active ? active : Application->Handle(), Text.c_str(), Caption.c_str(), Flags);
}

void ShowMessage(const std::string& Text)
{
    ShowMessageBox(Text, Application->Title(), MB_OK);
}

// ---- TSaveDialog -------------------------------------------------------------------------

bool TSaveDialog::Execute()
{
    // The filter as the system wants it: "|" becomes NUL, the list ends with two NULs.
    std::string filter = FFilter;
    // "Text|*.txt" becomes "Text", NUL, "*.txt", and the append below adds the two closing NULs.
    std::replace(filter.begin(), filter.end(), '|', '\0');
    filter.append(2, '\0');
    std::string name(MAX_PATH * 4, '\0');
    // The buffer is both the suggested name and the place for the answer. Copying at most size - 1
    // characters keeps its last byte NUL.
    FFileName.copy(name.data(), std::min(FFileName.size(), name.size() - 1));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerWindow();
    ofn.lpstrFilter = FFilter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | (FOverwritePrompt ? OFN_OVERWRITEPROMPT : 0) |
                (FHideReadOnly ? OFN_HIDEREADONLY : 0);
    if (!GetSaveFileNameA(&ofn))
        return false;
    // Assigning through c_str() stops at the first NUL and drops the rest of the buffer.
    FFileName = name.c_str();
    return true;
}
