// Standard controls over the system's ANSI EDIT, BUTTON and STATIC window classes: edits,
// labels, group boxes, push buttons, check boxes and radio buttons. Their notifications
// come back to them reflected from the parent (CN_COMMAND); Enter, Esc, Tab and Alt+letter
// are handled as dialog keys by the form.
#pragma once

#include "framework/Controls.h"

#include <memory>
#include <string>

// A single-line edit. Text follows the window's text on every change (EN_CHANGE);
// SelStart and SelLength read the window while it exists, counted as the system edit
// counts them (Wine's counts characters, so they are byte positions only in ASCII text).
class TCustomEdit : public TWinControl
{
public:
    explicit TCustomEdit(TComponent* AOwner);
    std::string ClassName() const override { return "TCustomEdit"; }

    void SetText(const std::string& Value) override;
    int SelStart();
    void SetSelStart(int Value);
    int SelLength();
    void SetSelLength(int Value);
    std::string SelText();
    void SelectAll();
    void Clear() { SetText(""); }
    // 0 means no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    // 0 shows the text; any other byte is shown in place of every character.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool Modified();
    void SetModified(bool Value);
    // The frame: with bsSingle a sunken 3-D edge (Ctl3D, the default) or a flat line;
    // nothing with bsNone. Changed on the window as it is, by a frame change.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    virtual void Change();
    void Ctl3DChanged() override { FrameChanged(); }

private:
    void FrameChanged();

    TBorderStyle FBorderStyle = bsSingle;
    int FMaxLength = 0;
    char FPasswordChar = 0;
    // A lead byte typed as WM_CHAR, waiting for its trail byte.
    unsigned char FLeadByte = 0;
    bool FReadOnly = false;
    bool FModified = false;
    int FSelStart = 0;
    int FSelLength = 0;
    TNotifyEvent FOnChange;
};

class TEdit : public TCustomEdit
{
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TEdit"; }
};

// A multi-line edit: Text holds its lines with CR LF between them. WordWrap (on by default)
// breaks lines at the control's width; without it lines scroll sideways. Changing either
// property makes the window again.
class TMemo : public TCustomEdit
{
public:
    explicit TMemo(TComponent* AOwner);
    std::string ClassName() const override { return "TMemo"; }

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
};

// Static text that draws itself: its STATIC window is owner-drawn, and the WM_DRAWITEM its
// parent receives comes back as CN_DRAWITEM, which lays the background (with Transparent what
// the parent erases behind the label, else Color) and draws the caption through DoDrawText.
// Disabled text is embossed. "&" marks its mnemonic, which focuses FocusControl. AutoSize (on
// by default) sizes it to its text by DoDrawText with DT_CALCRECT; with WordWrap the width is
// kept and lines break at words.
class TLabel : public TWinControl
{
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;
    std::string ClassName() const override { return "TLabel"; }

    const std::string& Caption() const { return TControl::Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    void SetText(const std::string& Value) override;
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    // Shows "&" as it is instead of marking the mnemonic.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // The DC being drawn into or measured on; no DC outside DoDrawText.
    TCanvas* Canvas() const { return FCanvas.get(); }

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void FontChanged() override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    // Draws the caption into Rect on Canvas, or with DT_CALCRECT measures it into Rect: a
    // blank is measured for "" and, with ShowAccelChar, for a lone "&", so it takes one line.
    virtual void DoDrawText(RECT& Rect, UINT Flags);
    // The DrawText flags of the label's wrapping and alignment.
    UINT TextFlags() const;

private:
    void CNDrawItem(const DRAWITEMSTRUCT& Item);
    void Changed();

    std::unique_ptr<TCanvas> FCanvas;
    TWinControl* FFocusControl = nullptr;
    bool FShowAccelChar = true;
    bool FTransparent = false;
    bool FWordWrap = false;
    TAlignment FAlignment = taLeftJustify;
};

// A captioned frame that holds other controls.
class TGroupBox : public TWinControl
{
public:
    explicit TGroupBox(TComponent* AOwner);
    std::string ClassName() const override { return "TGroupBox"; }
    const std::string& Caption() const { return TControl::Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }

protected:
    void CreateParams(TCreateParams& Params) override;
};

// Base of the BUTTON-class controls: click notification and mnemonic.
class TButtonControl : public TWinControl
{
public:
    explicit TButtonControl(TComponent* AOwner);
    std::string ClassName() const override { return "TButtonControl"; }
    const std::string& Caption() const { return TControl::Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }

    void WndProc(TMessage& Message) override;

protected:
    // BN_CLICKED from the window (a click, the space bar, or BM_CLICK).
    virtual void Clicked() { Click(); }
    void CreateParams(TCreateParams& Params) override;
};

class TButton : public TButtonControl
{
public:
    explicit TButton(TComponent* AOwner);
    std::string ClassName() const override { return "TButton"; }

    // Enter anywhere in the form clicks the default button (unless another button has the
    // focus); Esc clicks the cancel button.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // Set on the parent form when the button is clicked.
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    void Click() override;
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

// A push button that draws itself (owner-drawn): a glyph left of its caption, the two
// centred together, in the button's own font. The glyph's bottom-left pixel gives the colour
// that stays transparent.
class TBitBtn : public TButton
{
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;
    std::string ClassName() const override { return "TBitBtn"; }

    // Drawn as it is when the button paints; call Invalidate after changing it.
    TBitmap* Glyph() const { return FGlyph.get(); }
    // Pixels between the glyph and the caption.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    void CNDrawItem(const DRAWITEMSTRUCT& Item);
    void DrawGlyph(TCanvas* Canvas, int X, int Y);

    std::unique_ptr<TBitmap> FGlyph;
    int FSpacing = 4;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// With AllowGrayed a click goes from unchecked to checked to grayed; State can be grayed
// without it.
class TCheckBox : public TButtonControl
{
public:
    explicit TCheckBox(TComponent* AOwner);
    std::string ClassName() const override { return "TCheckBox"; }
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);

protected:
    void Clicked() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
};

// Checking one radio button unchecks the others of the same parent. Only the checked one
// is a tab stop.
class TRadioButton : public TButtonControl
{
public:
    explicit TRadioButton(TComponent* AOwner);
    std::string ClassName() const override { return "TRadioButton"; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);

protected:
    void Clicked() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;

private:
    bool FChecked = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// A combo box over the system's ANSI COMBOBOX class. Items live in a string list of the
// control and are copied into the window whenever they change; Sorted keeps that list
// sorted (so the window's order is the list's order). Text follows the edit on every change
// (CBN_EDITCHANGE) and a chosen item (CBN_SELCHANGE), both of which fire OnChange; setting
// Text fires nothing. Keys and focus of the inner edit are the combo box's own: OnKeyDown,
// OnKeyPress, the form's key preview and its active control see them.
class TComboBox : public TWinControl
{
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    std::string ClassName() const override { return "TComboBox"; }

    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    bool Sorted() const { return FItems->Sorted(); }
    void SetSorted(bool Value) { FItems->SetSorted(Value); }
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    // -1 when no item is selected.
    int ItemIndex();
    void SetItemIndex(int Value);
    // The first item that begins with Prefix (ignoring case) from the start of the list, or -1.
    int FindString(const std::string& Prefix);

    void SetText(const std::string& Value) override;
    // The selection of the edit part.
    int SelStart();
    void SetSelStart(int Value);
    int SelLength();
    void SetSelLength(int Value);
    std::string SelText();
    void SelectAll();
    // The window of the edit part (nullptr for csDropDownList or without a window).
    HWND EditHandle() const { return FEditHandle; }
    bool Focused() const;

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    virtual void Change();
    // The mouse has left only when it is over neither the box nor its edit.
    void MouseLeft() override;

private:
    static LRESULT CALLBACK EditWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT EditMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
    void ItemsChanged();
    void FillWindow();

    std::unique_ptr<TStringList> FItems;
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
    int FItemIndex = -1;
    int FSelStart = 0;
    int FSelLength = 0;
    HWND FEditHandle = nullptr;
    WNDPROC FEditDefProc = nullptr;
    TNotifyEvent FOnChange;
};

// The mnemonic of a caption: the byte after the last single "&" (double-byte characters
// are skipped whole, "&&" is a literal ampersand), or 0 when there is none.
char CaptionAccelChar(const std::string& Caption);
// True when Ch is the mnemonic of Caption (ASCII letters compared without case).
bool IsAccel(char Ch, const std::string& Caption);
