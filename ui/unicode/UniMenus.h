// Menu items with wide captions and hints, and the popup list that reports their hints.
//
// TUniMenuItem keeps a wide caption and hint beside the framework's ANSI ones (synced
// values: an ANSI text changed behind the wide one wins, except that a hot key the framework
// moved or added is carried into the wide caption). The framework builds the system items
// from the ANSI texts; after each change and each build the item writes its wide text into
// its system item with the wide menu functions (UpdateNativeString), so a string item shows
// characters that code page 932 has no form for. An owner-drawn item is drawn by the
// framework without its text, and the wide text is drawn over it.
//
// TUniPopupList reports the wide hint of the item under the menu selection as the
// application object's wide Hint. The unit's start-up makes one, recording the framework's
// popup list; nothing makes it the framework's list but a test.
#pragma once

#include "framework/ActnList.h"
#include "framework/Menus.h"

#include <windows.h>

#include <string>

// The text of a shortcut with the key's own name on the present keyboard layout: the
// framework's text for the keys it names alike everywhere (and without the wide functions),
// the key's character for digits and letters, the system's key name for the rest; the
// framework's modifier texts before it. Empty when the key has no name.
std::wstring WideShortCutToText(TShortCut ShortCut);

// Text without its "&"s; on a double-byte system a group "(&X)" goes whole.
std::wstring StripHotKeys(const std::wstring& Text);
// Equal apart from hot keys: with case / without case.
bool SameCaption(const std::wstring& A, const std::wstring& B);
bool SameCaptionText(const std::wstring& A, const std::wstring& B);
// Gives Dest the hot keys of Source where the two are the same apart from them and their
// ANSI forms differ; EUniInternalError when the ANSI forms still differ.
void SyncHotKeyPosition(const std::wstring& Source, std::wstring& Dest);

class TUniMenuItem : public TMenuItem
{
public:
    using TMenuItem::TMenuItem;
    std::string ClassName() const override { return "TUniMenuItem"; }

    // The wide caption; the framework's ANSI one stays TMenuItem::Caption.
    std::wstring Caption();
    void SetCaption(const std::wstring& Value);
    std::wstring Hint();
    void SetHint(const std::wstring& Value);
    // The keyboard layout of the last native update.
    HKL KeyboardLayout() const { return FKeyboardLayout; }
    // Set while the drawing swaps the caption out: changes are not the menu's then.
    bool IgnoreMenuChanged() const { return FIgnoreMenuChanged; }

    void Loaded() override;
    // A changed keyboard layout renames the shortcut keys: the native text is made again.
    void InitiateAction() override;
    void AdvancedDrawItem(TCanvas* ACanvas, const RECT& ARect, UINT State, bool TopLevel) override;
    void MeasureItem(TCanvas* ACanvas, int& Width, int& Height) override;

    // Writes the wide caption (and the shortcut's wide text) into the system item when that is
    // a string item that shows something else.
    void UpdateNativeString();
    // The wide caption in the text rectangle of the framework's item drawing.
    void DrawWideCaption(TCanvas* ACanvas, const RECT& ARect, bool Selected, bool TopLevel);
    // Draws (or with DT_CALCRECT measures) Text in the item's look; DrawTextW's result.
    int DrawItemText(TCanvas* ACanvas, const std::wstring& Text, UINT Flags, bool Selected, RECT& Rect);

    const TPropList& PublishedProperties() const override;
    void DefineProperties(TFiler* Filer) override;

protected:
    void MenuChanged(bool Rebuild) override;
    void SystemItemMade() override;
    TMenuActionLink* CreateActionLink() override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;

private:
    bool IsCaptionStored() const;
    bool IsHintStored() const;

    std::wstring FCaption, FHint;
    HKL FKeyboardLayout = nullptr;
    bool FIgnoreMenuChanged = false;
};

// The link of a TUniMenuItem: linked while the wide texts agree as well; a linked item takes
// the action's wide texts.
class TUniMenuActionLink : public TMenuActionLink
{
public:
    explicit TUniMenuActionLink(TUniMenuItem* AClient) : TMenuActionLink(AClient) {}
    std::string ClassName() const override { return "TUniMenuActionLink"; }

    bool IsCaptionLinked() const override;
    bool IsHintLinked() const override;
    void SetCaption(const std::string& Value) override;
    void SetHint(const std::string& Value) override;

private:
    TUniMenuItem* Item() const { return static_cast<TUniMenuItem*>(FClient); }
};

// Where the menu bar's first item needs it: UpdateNativeString of the menu's first visible
// top-level item when that is a TUniMenuItem.
void RefreshMenuBar(TMenu* Menu);

class TUniPopupList : public TPopupList
{
public:
    // Records the framework's popup list as it is now.
    TUniPopupList() : FSavedPopupList(PopupList) {}
    std::string ClassName() const override { return "TUniPopupList"; }

    TPopupList* SavedPopupList() const { return FSavedPopupList; }

protected:
    // WM_MENUSELECT: the application object's wide Hint becomes the long part of the
    // selected item's wide hint (empty for none); WM_ENTERMENULOOP: the saved list is the
    // framework's again and each menu's bar is refreshed. Then the framework's handling.
    void WndProc(TMessage& Message) override;

private:
    TPopupList* FSavedPopupList;
};

// The unit's popup list while the library runs, else nullptr.
extern TUniPopupList* UniPopupList;

// The unit's start-up and exit (StartUnicodeLibrary runs them). The exit gives the
// framework back the saved list when the unit's is the framework's.
void StartUniMenus();
void StopUniMenus();
