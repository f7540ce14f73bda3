// Opens a text file in the editor control, filling a form with scroll bars, line numbers and
// the ruler, for a person to scroll and type in; nothing is saved.
//   EditorTry FILE
#include "editor/control/EdEditor.h"

#include "framework/Forms.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

// The first argument in the ANSI code page; empty when there is none.
std::string FirstArgument()
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string result;
    if (args && count > 1) {
        const int size = WideCharToMultiByte(CP_ACP, 0, args[1], -1, nullptr, 0, nullptr, nullptr);
        result.resize(size_t(size > 0 ? size - 1 : 0));
        WideCharToMultiByte(CP_ACP, 0, args[1], -1, result.data(), size, nullptr, nullptr);
    }
    LocalFree(args);
    return result;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Application->Initialize();
    Application->SetTitle("EditorTry");
    try {
        const std::string file = FirstArgument();
        TForm* form = CreateForm<TForm>(Application);
        Application->SetMainForm(form);
        form->SetText(file.empty() ? "EditorTry" : file);
        form->SetBounds(40, 40, 800, 600);
        form->SetOnDestroy([](TObject*) { Application->Terminate(); });
        TTextEditor* editor = CreateTextEditor<TTextEditor>(form);
        editor->SetParent(form);
        editor->SetAlign(alClient);
        editor->SetScrollBars(ssBoth);
        editor->Leftbar()->SetVisible(true);
        editor->Ruler()->SetVisible(true);
        if (!file.empty())
            editor->Lines()->LoadFromFile(file);
        form->Show();
        editor->SetFocus();
        Application->Run();
    } catch (...) {
        Application->HandleCurrentException(nullptr);
        return 1;
    }
    return 0;
}
