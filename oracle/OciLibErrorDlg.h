// The error dialog: shows a server error (EOCINativeError) with its server messages one by one.
// The first database that connects without being silent installs it (InstallErrorDialog
// through OCIDatabaseHooks()) as the application's exception handler; from then on it shows
// every unhandled server error, modally. Other exceptions, and a server error raised while one
// is shown or while the application terminates, go to the handler that was there before, or
// without one to the application's own exception box.
//
// The form is built in code from the themed controls. It opens collapsed: the details panel
// (lowest of the bottom panels) hidden and the client area ending at its top, so the button
// panel stays in view. Expanded, the details show one server message: its code padded to five
// digits, the object named between its first parentheses, and its text; Back and Next page.
// The right-anchored buttons follow the right edge by the framework's anchors; the object field
// and the message text are widened with the client area.
//
// The unit owns the one dialog: UninstallErrorDialog, run by the program that registered the
// hook before the application object goes, puts the previous handler back and frees it.
#pragma once

#include "framework/ExtCtrls.h"
#include "framework/Forms.h"

#include <functional>
#include <memory>
#include <string>

class EOCINativeError;
class TThmToolWindow;
class TThmButton;
class TThmTovikLabel;
class TThmTovikEdit;
class TThmTovikMemo;

class TOciLibErrorFrm : public TForm
{
public:
    explicit TOciLibErrorFrm(TComponent* AOwner);
    ~TOciLibErrorFrm() override;
    std::string ClassName() const override { return "TOciLibErrorFrm"; }

    TThmToolWindow* BasicPanel = nullptr;
    TThmToolWindow* IconPanel = nullptr;
    TPaintBox* IconImage = nullptr;
    TThmTovikLabel* ErrorText = nullptr;
    TThmToolWindow* ButtonPanel = nullptr;
    TThmButton* DetailsBtn = nullptr;
    TThmButton* OKBtn = nullptr;
    TThmToolWindow* DetailsPanel = nullptr;
    TThmTovikLabel* NativeLabel = nullptr;
    TThmTovikEdit* NativeResult = nullptr;
    TThmTovikLabel* Label1 = nullptr;
    TThmTovikEdit* ServerObject = nullptr;
    TThmTovikMemo* DbMessageText = nullptr;
    TThmButton* BackBtn = nullptr;
    TThmButton* NextBtn = nullptr;

    // Shows the error modally; the error is forgotten however the showing ends.
    void ShowError(const EOCINativeError& Error);
    // The application's exception handler while the dialog is installed.
    void ApplicationException(TObject* Sender, const Exception& E);

    // The error being shown; nullptr while hidden.
    const EOCINativeError* Error() const { return FError.get(); }
    int MessageIndex() const { return FMessageIndex; }
    const TExceptionEvent& PreviousHandler() const { return FPreviousHandler; }
    void SetPreviousHandler(TExceptionEvent Value) { FPreviousHandler = std::move(Value); }

    void DetailsBtnClick(TObject* Sender);
    void BackBtnClick(TObject* Sender);
    void NextBtnClick(TObject* Sender);
    void FormResize(TObject* Sender);

private:
    void ToggleDetails();
    void ShowMessageAt(int Index);
    void IconImagePaint(TObject* Sender);

    std::unique_ptr<EOCINativeError> FError;
    int FMessageIndex = 0;
    int FFullHeight = 0;
    int FLastWidth = 0;
    bool FToggling = false;
    std::string FDetailsCaption;
    TExceptionEvent FPreviousHandler;
};

// The installed dialog; nullptr before InstallErrorDialog and after UninstallErrorDialog.
TOciLibErrorFrm* OciLibErrorFrm();
// Makes the dialog and installs its handler, when there is no dialog yet.
void InstallErrorDialog();
// Restores the handler that was there before and frees the dialog; nothing without one.
void UninstallErrorDialog();
// Sets OCIDatabaseHooks().InstallErrorDialog to InstallErrorDialog.
void InstallOciLibErrorDialog();

// For tests: runs inside ShowError right before the form is shown (nullptr: nothing), so that
// a test can make the showing fail.
void SetOciLibErrorShowHook(std::function<void()> Hook);
