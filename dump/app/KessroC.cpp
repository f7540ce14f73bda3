// The dump program: started by the comparison program once for each side, it dumps one
// schema's dictionary into the side's work file and ends. The work file is written whatever
// happens; the exit code tells a caller whether the run showed an error (1) or not (0).
#include "dump/DumpForm.h"
#include "oracle/OciLibErrorDlg.h"
#include "ui/ControlLibraries.h"

#include "framework/Forms.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Stopped when the main routine ends, before the framework's application goes.
    TControlLibraries libraries;
    Application->Initialize();
    // Every error reaches the screen through the application; any of them fails the run,
    // also one that a window procedure or the message loop caught.
    bool errorShown = false;
    Application->SetOnException([&errorShown](TObject*, const Exception& E) {
        errorShown = true;
        Application->ShowException(E);
    });
    // After the handler above, which an installed error dialog keeps as the one before it.
    // The program's database is silent and never installs it.
    InstallOciLibErrorDialog();
    int exitCode = 0;
    try {
        auto* form = CreateForm<DumpProgram::TForm1>(Application, DumpProgram::CommandLineArguments());
        Application->SetMainForm(form);
        form->Show();
        Application->Run();
        exitCode = form->ExitCode();
    } catch (...) {
        Application->HandleCurrentException(nullptr);
        exitCode = 1;
    }
    // The dialog is made of themed controls: it goes before the themed layer stops.
    UninstallErrorDialog();
    return errorShown ? 1 : exitCode;
}
