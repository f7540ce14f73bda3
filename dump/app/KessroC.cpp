// The dump program: started by the comparison program once for each side, it dumps one
// schema's dictionary into the side's work file and ends.
#include "dump/DumpForm.h"

#include "framework/Forms.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Application->Initialize();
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
    return exitCode;
}
