// Opens the result window on two text files and compares them:
//   ResultView FILE1 FILE2
#include "compare/Main.h"

#include "framework/Forms.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Application->Initialize();
    Application->SetTitle("VozuRove");
    try {
        TResultSources sources = TResultSources::FromCommandLine();
        // The dump program's work files belong to the comparison program, not to this viewer.
        sources.WorkFile1.clear();
        sources.WorkFile2.clear();
        TMainForm* form = CreateForm<TMainForm>(Application, sources);
        Application->SetMainForm(form);
        form->SetOnDestroy([](TObject*) { Application->Terminate(); });
        form->Show();
        Application->Run();
    } catch (...) {
        Application->HandleCurrentException(nullptr);
        return 1;
    }
    return 0;
}
