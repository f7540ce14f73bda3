// The toolbar library's stop with accessibility objects that a client never let go of: shows a
// toolbar view, answers one WM_GETOBJECT of its own without taking the object back (so the
// marshalled reference stays held) and marshals a viewer's object the same way, frees the
// view, then stops the library.
//   accexit OUTPUT
// OUTPUT gets "before V W" and "after V W" (the live view and viewer objects before and after
// the stop) and "uninitialized yes|no": whether the stop undid the initialization step's
// CoInitialize, which a new CoInitialize then answers with S_OK.
#include "ToolSupport.h"
#include "framework/Forms.h"
#include "ui/toolbar/TbrAcc.h"
#include "ui/toolbar/ToolbarStartup.h"

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

// A window that shows a view and passes WM_GETOBJECT to it.
class TExitHost : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;
    std::string ClassName() const override { return "TExitHost"; }
    TTbrView* View = nullptr;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_GETOBJECT && View && View->AnswerGetObject(Message))
            return;
        TCustomControl::WndProc(Message);
    }
};

std::string Counts()
{
    return std::to_string(TTbrViewAccObject::LiveObjects()) + " " +
           std::to_string(TTbrItemViewerAccObject::LiveObjects());
}

} // namespace

int main()
{
    std::vector<std::string> args = Arguments();
    if (args.empty()) {
        fprintf(stderr, "usage: accexit OUTPUT\n");
        return 2;
    }
    StartToolbarLibrary();
    Application->Initialize();

    auto* form = new TForm(nullptr);
    form->SetBounds(10, 10, 200, 80);
    auto* host = new TExitHost(nullptr);
    host->SetParent(form);
    auto* root = new TTbrCustomItem(nullptr);
    for (const char* caption : {"一", "二"}) {
        auto* item = new TTbrCustomItem(nullptr);
        item->SetCaption(caption);
        root->Add(item);
    }
    host->View = new TTbrView(nullptr, nullptr, root, host, true, false);
    form->Show();
    host->View->EnsurePositions();
    SendMessageA(host->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    LresultFromObject(__uuidof(IAccessible), 0, host->View->Viewers(0)->GetAccObject());

    delete host->View;
    host->View = nullptr;
    delete root;
    delete form;

    std::string out = "before " + Counts() + "\r\n";
    StopToolbarLibrary();
    out += "after " + Counts() + "\r\n";
    HRESULT again = CoInitialize(nullptr);
    out += std::string("uninitialized ") + (again == S_OK ? "yes" : "no") + "\r\n";
    if (SUCCEEDED(again))
        CoUninitialize();
    return WriteAll(args[0], out) ? 0 : 2;
}
