// Opens a text file in the editor control, filling a form with scroll bars, line numbers and
// the ruler, for a person to scroll, type and use the mouse and context menu in; nothing is
// saved.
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

// The host's items of the editor's context menu: the system gives it none.
void FillContextMenu(TTextEditor* Editor)
{
    auto* menu = dynamic_cast<TEditorPopupMenu*>(Editor->PopupMenu());
    if (!menu)
        return;
    auto add = [menu](TMenuItem* Parent, const std::string& Caption, void (TEditorPopupMenu::*Click)(TObject*),
                      intptr_t Tag = 0) {
        auto* item = new TMenuItem(menu);
        item->SetCaption(Caption);
        item->SetTag(Tag);
        if (Click)
            item->SetOnClick([menu, Click](TObject* Sender) { (menu->*Click)(Sender); });
        Parent->Add(item);
        return item;
    };
    TMenuItem* root = menu->Items();
    add(root, "&Undo", &TEditorPopupMenu::UndoItemClick);
    add(root, "&Redo", &TEditorPopupMenu::RedoItemClick);
    add(root, "-", nullptr);
    add(root, "Cu&t", &TEditorPopupMenu::CutItemClick);
    add(root, "&Copy", &TEditorPopupMenu::CopyItemClick);
    add(root, "&Paste", &TEditorPopupMenu::PasteItemClick);
    add(root, "Paste as bo&x", &TEditorPopupMenu::BoxPasteItemClick);
    add(root, "&Delete", &TEditorPopupMenu::DeleteItemClick);
    add(root, "-", nullptr);
    add(root, "Select &all", &TEditorPopupMenu::SelectAllItemClick);
    menu->SetBoxModeItem(add(root, "&Box selection", &TEditorPopupMenu::BoxModeItemClick));
    add(root, "-", nullptr);
    TMenuItem* marks = add(root, "&Mark", nullptr);
    TMenuItem* jumps = add(root, "&Go to mark", nullptr);
    for (int m = 0; m < 10; ++m) {
        add(marks, std::to_string(m), &TEditorPopupMenu::MarkItemClick, m);
        add(jumps, std::to_string(m), &TEditorPopupMenu::GotoMarkItemClick, m);
    }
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
        FillContextMenu(editor);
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
