// Wide text of the framework's controls.
//
// A control may have a wide store (TWideControlHelper): its wide caption and hint, kept in the
// unit's list sorted by control address, made on demand and freed with its control. The
// routines read a control's wide text from its Unicode window, its wide store or its ANSI
// text, whichever holds it. The unit's start-up makes the list of wide stores and a second,
// non-owning list of controls, and registers two global atoms with the names of the window
// properties that tie windows to controls; its exit undoes that.
#pragma once

#include "framework/Contnrs.h"
#include "framework/Controls.h"
#include "support/UniClasses.h"

#include <string>

class TWideControlHelper : public TWideComponentHelper
{
public:
    // Inserted into List at its sorted place; freed when Control is.
    TWideControlHelper(TControl* Control, TComponentList* List) : TWideComponentHelper(Control, List) {}
    std::string ClassName() const override { return "TWideControlHelper"; }

    // The stored values, to be read synced against the control's ANSI ones.
    std::wstring& Caption() { return FCaption; }
    void SetCaption(const std::wstring& Value) { FCaption = Value; }
    std::wstring& Hint() { return FHint; }
    void SetHint(const std::wstring& Value) { FHint = Value; }

private:
    std::wstring FCaption, FHint;
};

// The control's wide store; made when missing and Create is true (the library must have
// started), else nullptr.
TWideControlHelper* FindControlHelper(TControl* Control, bool Create);
// The control's wide text: its ANSI text widened where the wide functions are not used or
// its window is not a Unicode window; the text of its Unicode window; else its wide store's
// caption synced against its ANSI text, or that text widened without a store.
std::wstring GetControlWideText(TControl* Control);
// The wide store's hint synced against the ANSI hint (with the wide functions), else the ANSI
// hint widened.
std::wstring GetControlWideHint(TControl* Control);
// The wide hint of Control or of the first parent up the chain that has one; empty for none.
std::wstring GetNearestWideHint(TControl* Control);
// The part after the first "|", or the whole hint without one.
std::wstring GetLongHintPart(const std::wstring& Hint);

// The unit's start-up and exit (StartUnicodeLibrary runs them). A failing atom raises
// EOSError with the system's text, and the start-up is undone.
void StartUniControls();
void StopUniControls();
