// A form with a menu bar that gets the form's messages, as the programs' forms route them.
#pragma once

#include "framework/Forms.h"
#include "framework/Menus.h"

#include <string>

namespace harness {

class TMenuTestForm : public TForm
{
public:
    explicit TMenuTestForm(TComponent* AOwner) : TForm(AOwner), Menu(new TMainMenu(this)) {}

    TMenuItem* Add(TMenuItem* Parent, const std::string& Caption, TShortCut Key = scNone)
    {
        auto* item = new TMenuItem(this);
        item->SetCaption(Caption);
        item->SetShortCut(Key);
        Parent->Add(item);
        return item;
    }

    TMainMenu* Menu;

protected:
    void CreateWnd() override
    {
        TForm::CreateWnd();
        Menu->SetWindow(FHandle);
    }
    void WndProc(TMessage& Message) override
    {
        if (!IsDestroying() && Menu && Menu->DispatchMessage(Message))
            return;
        TForm::WndProc(Message);
    }
};

} // namespace harness
