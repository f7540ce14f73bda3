// The dump program: started by the comparison program once for each side, it dumps one
// schema's dictionary into the side's work file and ends. The work file is written whatever
// happens; the exit code tells a caller whether the run showed an error (1) or not (0).
#include "dump/DumpForm.h"

#include "framework/Forms.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Application->Initialize();
    // Every error reaches the screen through the application; any of them fails the run,
    // also one that a window procedure or the message loop caught.
    bool errorShown = false;
    Application->SetOnException([&errorShown](TObject*, const Exception& E) {
        errorShown = true;
        Application->ShowException(E);
    });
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
    return errorShown ? 1 : exitCode;
}
