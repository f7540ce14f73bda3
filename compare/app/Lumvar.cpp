// The comparison program: the start form, and from it the dump program and the result window.
#include "compare/Unit1.h"
// The editor control's unit starts with the program, as the hidden report editor needs it.
#include "editor/control/EdEditor.h"
#include "ui/ControlLibraries.h"

#include "framework/Forms.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Stopped after the start form is freed below, before the framework's application goes.
    TControlLibraries libraries;
    Application->Initialize();
    Application->SetTitle("Lumvar");
    TForm1* form = nullptr;
    try {
        form = CreateForm<TForm1>(Application);
        Application->SetMainForm(form);
        form->Show();
        Application->Run();
    } catch (...) {
        Application->HandleCurrentException(nullptr);
    }
    // Freed here, before the process ends: destroying the form writes its settings.
    delete form;
    return 0;
}
