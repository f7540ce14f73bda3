/*
 * Wraps the system's EDIT, STATIC, BUTTON and COMBOBOX windows as controls. Properties are kept in
 * fields, so they work before a window exists; CreateParams turns them into style bits, CreateWnd
 * sends the rest to the new window, and the edit and combo box save what the user changed in
 * DestroyWnd. Notifications come back to the control as CN_ messages, where WndProc updates the
 * stored copy first and then calls the event. Text is held twice, in the control and in the
 * window, and each path here keeps the two in step.
 */
#include "framework/StdCtrls.h"

#include "framework/Forms.h"
#include "framework/Handles.h"
#include "framework/SysUtils.h"

#include <windows.h>

#include <algorithm>

namespace {

// Folds only A to Z, independent of the locale; other bytes come back as they are.
char AsciiLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// The window's text, read back from the window.
std::string WindowText(HWND Wnd)
{
    // The length leaves out the terminating zero, hence one byte more in the buffer. It may also
    // be larger than the real text, so the string is cut to the count actually copied.
    int length = GetWindowTextLengthA(Wnd);
    std::string text(static_cast<size_t>(std::max(0, length)) + 1, '\0');
    int got = GetWindowTextA(Wnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(0, got)));
    return text;
}

} // namespace

// Walks the caption character by character, so that the second byte of a double-byte character is
// not taken for "&". "&&" is a literal ampersand and is skipped, a lone "&" at the end marks
// nothing, and the last marker wins: "&Save && &Exit" gives 'E', "A&&B" gives 0.
char CaptionAccelChar(const std::string& Caption)
{
    char result = 0;
    size_t n = Caption.size();
    for (size_t i = 0; i < n;) {
        if (CharLengthAt(Caption, i) == 2) {
            i += 2;
        } else if (Caption[i] == '&' && i + 1 < n) {
            if (Caption[i + 1] == '&') {
                i += 2;
            } else {
                // A double-byte character cannot be typed with Alt.
                int next = CharLengthAt(Caption, i + 1);
                result = next == 2 ? 0 : Caption[i + 1];
                // Steps over the "&" and the whole character behind it, 2 bytes or 3.
                i += 1 + next;
            }
        } else {
            ++i;
        }
    }
    return result;
}

// Zero on either side never matches, so a caption without a marker does not answer to a zero
// character. Case is ignored for A to Z only.
bool IsAccel(char Ch, const std::string& Caption)
{
    char accel = CaptionAccelChar(Caption);
    return accel != 0 && Ch != 0 && AsciiLower(accel) == AsciiLower(Ch);
}

// ---- TCustomEdit ---------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetControlStyle(csClickEvents | csDoubleClicks);
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

// The base fills Params first, then the system class and the edit's own bits go on top. Later
// setters change the live window by message, so these fields matter again whenever the window is
// made anew.
void TCustomEdit::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "EDIT");
    Params.Style |= ES_AUTOHSCROLL | ES_LEFT;
    Params.Style &= ~WS_CLIPCHILDREN;
    if (FPasswordChar)
        Params.Style |= ES_PASSWORD;
    if (FReadOnly)
        Params.Style |= ES_READONLY;
    // Only one of the two borders is used: a sunken edge with Ctl3D, otherwise a thin line.
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    FrameChanged();
}

// Changes the border on the live window instead of recreating it, so the text and selection are
// not disturbed. Both border bits are cleared first, because either may be set from an earlier
// state.
void TCustomEdit::FrameChanged()
{
    if (!FHandle)
        return;
    LONG_PTR style = GetWindowLongPtrA(FHandle, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_BORDER);
    LONG_PTR exStyle = GetWindowLongPtrA(FHandle, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            exStyle |= WS_EX_CLIENTEDGE;
        else
            style |= WS_BORDER;
    }
    SetWindowLongPtrA(FHandle, GWL_STYLE, style);
    SetWindowLongPtrA(FHandle, GWL_EXSTYLE, exStyle);
    // The system keeps the old frame until SWP_FRAMECHANGED makes it work the frame out again; the
    // other flags make it ignore the zero position and size.
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A new edit window starts with its own defaults, so the limit, password character, modified flag
// and selection are sent again from the fields. A limit of 0 means the edit's own maximum.
void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    if (FPasswordChar)
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<unsigned char>(FPasswordChar), 0);
    SendMessageA(FHandle, EM_SETMODIFY, FModified, 0);
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(FSelStart), static_cast<LPARAM>(FSelStart + FSelLength));
}

// Must read the window before the base destroys it. Together with CreateWnd this carries the
// modified flag and the selection across a RecreateWnd.
void TCustomEdit::DestroyWnd()
{
    if (FHandle) {
        FModified = SendMessageA(FHandle, EM_GETMODIFY, 0, 0) != 0;
        FSelStart = SelStart();
        FSelLength = SelLength();
    }
    TWinControl::DestroyWnd();
}

void TCustomEdit::SetText(const std::string& Value)
{
    // Compared before the base call, which replaces the stored text.
    bool changed = Value != TControl::Text();
    TWinControl::SetText(Value); // the window reports its change itself (EN_CHANGE)
    // Without a window no EN_CHANGE will come, so the selection is adjusted and Change called
    // here. A start of 10 with a new text of 4 characters becomes 4, so the saved selection never
    // lies past the end.
    if (!HandleAllocated()) {
        FSelStart = std::min(FSelStart, static_cast<int>(Value.size()));
        FSelLength = 0;
        if (changed)
            Change();
    }
}

int TCustomEdit::SelStart()
{
    if (!HandleAllocated())
        return FSelStart;
    DWORD start = 0, end = 0;
    // The two pointers receive full 32-bit positions; the message's return value has only 16 bits
    // for each.
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

// Moving the start also drops the selection, with or without a window, so set the start first and
// the length after it.
void TCustomEdit::SetSelStart(int Value)
{
    Value = std::max(0, Value);
    if (!HandleAllocated()) {
        FSelStart = std::min(Value, static_cast<int>(TControl::Text().size()));
        FSelLength = 0;
        return;
    }
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(Value), static_cast<LPARAM>(Value));
}

int TCustomEdit::SelLength()
{
    if (!HandleAllocated())
        return FSelLength;
    DWORD start = 0, end = 0;
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int Value)
{
    int start = SelStart();
    Value = std::max(0, Value);
    if (!HandleAllocated()) {
        // Cut to what is left of the text: with "hello" and start 3, a length of 10 becomes 2.
        FSelLength = std::min(Value, static_cast<int>(TControl::Text().size()) - start);
        return;
    }
    SendMessageA(FHandle, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + Value));
}

// Start and length come from the window, the characters from the stored copy. Both numbers are
// held within that copy, so substr cannot throw: 5 characters, start 4 and length 3 give the last
// character only.
std::string TCustomEdit::SelText()
{
    const std::string& text = TControl::Text();
    int start = std::min(SelStart(), static_cast<int>(text.size()));
    int length = std::min(SelLength(), static_cast<int>(text.size()) - start);
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(0, length)));
}

void TCustomEdit::SelectAll()
{
    if (!HandleAllocated()) {
        FSelStart = 0;
        FSelLength = static_cast<int>(TControl::Text().size());
        return;
    }
    // A start of 0 with an end of -1 is the edit's way of saying the whole text.
    SendMessageA(FHandle, EM_SETSEL, 0, -1);
}

void TCustomEdit::SetMaxLength(int Value)
{
    FMaxLength = std::max(0, Value);
    if (HandleAllocated())
        SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SetPasswordChar(char Value)
{
    if (Value == FPasswordChar)
        return;
    FPasswordChar = Value;
    if (HandleAllocated()) {
        // The cast through unsigned char keeps characters above 127 from turning into a negative,
        // sign-extended value.
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<unsigned char>(Value), 0);
        Invalidate();
    }
}

void TCustomEdit::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETREADONLY, Value, 0);
}

// Typing sets the flag inside the window, so the field is current only while there is no window.
bool TCustomEdit::Modified()
{
    if (HandleAllocated())
        return SendMessageA(FHandle, EM_GETMODIFY, 0, 0) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool Value)
{
    FModified = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, EM_SETMODIFY, Value, 0);
}

void TCustomEdit::Change()
{
    if (FOnChange)
        FOnChange(this);
}

void TCustomEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_CHAR && !IsDestroying()) {
        // A double-byte character typed into an ANSI window comes as two WM_CHAR bytes, which
        // the system edit would take as two characters: it is inserted whole instead.
        auto c = static_cast<unsigned char>(Message.WParam);
        // This test comes before IsLeadByte, because the second byte of a pair may itself lie in
        // the lead-byte range. FLeadByte holds the first byte between the two messages.
        if (FLeadByte) {
            char pair[3] = {static_cast<char>(FLeadByte), static_cast<char>(c), '\0'};
            FLeadByte = 0;
            Message.Result = 0;
            // EM_REPLACESEL changes even a read-only edit, so FReadOnly has to be checked here.
            // TRUE lets the user undo the insertion, and the call goes straight to the system
            // procedure.
            if (!FReadOnly && HandleAllocated())
                CallWindowProcA(DefWndProc(), FHandle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pair));
            return;
        }
        if (IsLeadByte(c)) {
            FLeadByte = c;
            Message.Result = 0;
            return;
        }
    }
    if (Message.Msg == CN_COMMAND && !IsDestroying()) {
        if (HIWORD(Message.WParam) == EN_CHANGE && HandleAllocated()) {
            // TControl::SetText stores only the copy; calling the edit's own SetText would write
            // the text back to the window while the user types. The copy is updated first, so an
            // OnChange handler reads the new text.
            TControl::SetText(WindowText(FHandle));
            Change();
        }
        Message.Result = 0;
        return;
    }
    TWinControl::WndProc(Message);
}

// ---- TMemo ---------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner)
{
    SetBounds(Left(), Top(), 185, 89);
}

void TMemo::CreateParams(TCreateParams& Params)
{
    // A multi-line edit wraps exactly when ES_AUTOHSCROLL is absent, and TCustomEdit has just set
    // that bit, so it is taken out again for wrapping. With wrapping on, ssBoth gives only the
    // vertical bar.
    TCustomEdit::CreateParams(Params);
    Params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (FWordWrap)
        Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    // A wrapping memo has no line to scroll sideways to.
    if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrap)
        Params.Style |= WS_HSCROLL;
}

void TMemo::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    // Wrapping is fixed when the window is created, so a change needs a new window; DestroyWnd and
    // CreateWnd of TCustomEdit carry the selection over.
    RecreateWnd();
}

void TMemo::SetScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    RecreateWnd();
}

// ---- TLabel --------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>())
{
    SetControlStyle(csClickEvents | csDoubleClicks);
    SetBounds(0, 0, 65, 17);
    SetAutoSize(true);
}

TLabel::~TLabel() = default;

void TLabel::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "STATIC");
    // Owner drawing makes the system ask for each paint, which arrives in WndProc as CN_DRAWITEM.
    Params.Style |= SS_OWNERDRAW;
    Params.Style &= ~WS_CLIPCHILDREN;
}

void TLabel::SetText(const std::string& Value)
{
    TWinControl::SetText(Value);
    AdjustSize();
}

// The label asks to be told when the other control is freed, and Notification then clears the
// pointer; without that WndProc would use a dead control. The old registration is taken back
// first, so setting the same control twice leaves just one.
void TLabel::SetFocusControl(TWinControl* Value)
{
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

// For properties that alter both the size and the look; those that alter only the look call
// Invalidate alone.
void TLabel::Changed()
{
    AdjustSize();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool Value)
{
    if (Value == FShowAccelChar)
        return;
    FShowAccelChar = Value;
    Changed();
}

void TLabel::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    Changed();
}

void TLabel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Invalidate();
}

void TLabel::FontChanged()
{
    TWinControl::FontChanged();
    AdjustSize();
}

UINT TLabel::TextFlags() const
{
    // Indexed by the alignment's number, so the order must follow TAlignment: left, right, centre.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    return DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | alignments[FAlignment];
}

// Serves both measuring and painting: with DT_CALCRECT in Flags, Rect is changed to the size
// needed and nothing is drawn.
void TLabel::DoDrawText(RECT& Rect, UINT Flags)
{
    std::string text = TControl::Text();
    // Empty text, or a lone "&" taken as a marker, would measure no height; the added space gives
    // one line's height. It is added only while measuring.
    if ((Flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&")))
        text += ' ';
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    Flags = DrawTextBiDiModeFlags(Flags);
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetStyle(bsClear);
    // Disabled text is drawn twice to look engraved: a light copy one pixel right and down, then
    // the dark one at the true place. The light copy must come first, or it would cover the dark
    // one.
    if (!Enabled()) {
        OffsetRect(&Rect, 1, 1);
        FCanvas->Font()->SetColor(clBtnHighlight);
        FCanvas->DrawTextEx(text, Rect, Flags);
        OffsetRect(&Rect, -1, -1);
        FCanvas->Font()->SetColor(clBtnShadow);
    }
    FCanvas->DrawTextEx(text, Rect, Flags);
}

// Measures the text on a borrowed screen DC, so it works before the label has a window. Without
// wrapping both sizes come from the text; with wrapping the width stays, so a width of 100 and two
// lines of 13 pixels give 100 by 26.
bool TLabel::CanAutoSize(int& NewWidth, int& NewHeight)
{
    if (IsDestroying())
        return false;
    // Making the font's handle may throw: the screen's DC and the canvas must still let go.
    TWindowDC dc;
    FCanvas->SetHandle(dc.Get());
    // Declared after dc and therefore destroyed before it: the canvas lets go of the DC first, and
    // only then is the DC released.
    struct Detach
    {
        TCanvas* Canvas;
        ~Detach() { Canvas->SetHandle(nullptr); }
    } detach{FCanvas.get()};
    // NewWidth comes in as the width asked for, which wrapping keeps.
    RECT r{0, 0, FWordWrap ? std::max(1, NewWidth) : 0, 0};
    DoDrawText(r, DT_CALCRECT | TextFlags());
    if (!FWordWrap)
        NewWidth = r.right - r.left;
    NewHeight = r.bottom - r.top;
    return true;
}

void TLabel::CNDrawItem(const DRAWITEMSTRUCT& Item)
{
    // The DC is lent only for this message, so Detach takes it off the shared canvas on every way
    // out, exceptions included.
    FCanvas->SetHandle(Item.hDC);
    struct Detach
    {
        TCanvas* Canvas;
        ~Detach() { Canvas->SetHandle(nullptr); }
    } detach{FCanvas.get()};
    RECT r = Item.rcItem;
    // A transparent label shows its parent's background; when EraseParentBackground reports false,
    // the label's own colour is painted as for an opaque one.
    if (!FTransparent || !EraseParentBackground(this, Item.hDC)) {
        FCanvas->Brush()->SetStyle(bsSolid);
        FCanvas->Brush()->SetColor(Color());
        FCanvas->FillRect(r);
    }
    DoDrawText(r, TextFlags());
}

void TLabel::WndProc(TMessage& Message)
{
    if (!IsDestroying()) {
        switch (Message.Msg) {
        // A label passes its accelerator on: the character must match the caption and the linked
        // control must be able to take focus. A result of 1 tells the sender that the character
        // was used.
        case CM_DIALOGCHAR:
            Message.Result = 0;
            if (FFocusControl && FShowAccelChar && Enabled() &&
                IsAccel(static_cast<char>(Message.WParam), TControl::Text()) && FFocusControl->CanFocus()) {
                FFocusControl->SetFocus();
                Message.Result = 1;
            }
            return;
        case CN_DRAWITEM:
            CNDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
            Message.Result = 1;
            return;
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
            // The base handles the change first, so the repaint shows the new state.
            TWinControl::WndProc(Message);
            Invalidate();
            return;
        default: break;
        }
    }
    TWinControl::WndProc(Message);
}

// ---- TGroupBox -----------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
    // csAcceptsControls marks it as a container. It is a system button by class only: deriving
    // from TWinControl, it has none of the click handling of TButtonControl.
    SetControlStyle(csAcceptsControls | csClickEvents | csDoubleClicks);
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "BUTTON");
    Params.Style |= BS_GROUPBOX;
}

// ---- TButtonControl ------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner)
{
    // The system button captures the mouse and reports the click itself (BN_CLICKED).
    SetControlStyle(csDoubleClicks);
    SetTabStop(true);
}

void TButtonControl::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "BUTTON");
    Params.Style &= ~WS_CLIPCHILDREN;
}

void TButtonControl::WndProc(TMessage& Message)
{
    if (!IsDestroying()) {
        switch (Message.Msg) {
        // A mouse click and an accelerator both end in Clicked, so a press from either side has
        // the same effect. Other notifications are answered with 0 and go no further.
        case CN_COMMAND:
            Message.Result = 0;
            if (HIWORD(Message.WParam) == BN_CLICKED)
                Clicked();
            return;
        case CM_DIALOGCHAR:
            Message.Result = 0;
            if (IsAccel(static_cast<char>(Message.WParam), TControl::Text()) && CanFocus()) {
                // Focus moves first, so the control being left can finish its exit handling before
                // the click runs.
                SetFocus();
                Clicked();
                Message.Result = 1;
            }
            return;
        default: break;
        }
    }
    TWinControl::WndProc(Message);
}

// ---- TButton -------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 75, 25);
}

void TButton::CreateParams(TCreateParams& Params)
{
    TButtonControl::CreateParams(Params);
    Params.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool Value)
{
    if (Value == FDefault)
        return;
    FDefault = Value;
    if (!HandleAllocated())
        return;
    // An owner-drawn button keeps its type and draws the default frame itself.
    if ((GetWindowLongA(FHandle, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW)
        Invalidate();
    else
        SendMessageA(FHandle, BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click()
{
    // The form gets the result before the click handler runs, so a handler can still change it,
    // for instance back to mrNone to keep the dialog open.
    if (FModalResult != mrNone)
        if (TCustomForm* form = GetParentForm(this))
            form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_DIALOGKEY && !IsDestroying()) {
        Message.Result = 0;
        WORD key = static_cast<WORD>(Message.WParam);
        bool act = false;
        if (key == VK_RETURN) {
            // Enter is for the focused button, else for the default one.
            TWinControl* focused = FindControl(GetFocus());
            // With the focus on another TButton the default button stays quiet and that button
            // takes Enter itself. With the focus in an edit or a check box, or on no control, the
            // default one acts.
            act = focused == this || (FDefault && dynamic_cast<TButton*>(focused) == nullptr);
        } else if (key == VK_ESCAPE) {
            act = FCancel;
        }
        // A hidden or disabled button cannot take focus and so does not act, and Result stays 0 to
        // show that the key is still free.
        if (act && CanFocus()) {
            Click();
            Message.Result = 1;
        }
        return;
    }
    TButtonControl::WndProc(Message);
}

// ---- TBitBtn -------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetSpacing(int Value)
{
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& Params)
{
    TButton::CreateParams(Params);
    // The type set by TButton is cleared and replaced, so the window no longer knows whether the
    // button is the default one; CNDrawItem asks Default() instead.
    Params.Style = (Params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TBitBtn::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_DRAWITEM && !IsDestroying()) {
        CNDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
        Message.Result = 1;
        return;
    }
    TButton::WndProc(Message);
}

// Draws from the outside in: frame, button face, glyph with caption, and last the focus rectangle,
// each over the one before.
void TBitBtn::CNDrawItem(const DRAWITEMSTRUCT& Item)
{
    TCanvas canvas;
    canvas.SetHandle(Item.hDC);
    RECT r = Item.rcItem;
    bool pushed = (Item.itemState & ODS_SELECTED) != 0;
    bool focused = (Item.itemState & ODS_FOCUS) != 0;
    if (Default() || focused) {
        canvas.Brush()->SetColor(clBlack);
        canvas.FrameRect(r);
        // The face is drawn one pixel smaller, so that it does not paint over the black frame.
        InflateRect(&r, -1, -1);
    }
    DrawFrameControl(Item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

    canvas.Font()->Assign(Font());
    if (Item.itemState & ODS_DISABLED)
        canvas.Font()->SetColor(clGrayText);
    const std::string& caption = Caption();
    canvas.TextExtent(caption); // selects the font
    RECT text{0, 0, 0, 0};
    // Measured with the same DT_SINGLELINE handling of "&" as the drawing below, so a marker adds
    // no width and the caption stays centred.
    if (!caption.empty())
        DrawTextA(Item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    int glyphWidth = FGlyph->Width(), glyphHeight = FGlyph->Height();
    // The gap counts only when there are both a glyph and a caption, so either one alone is
    // centred exactly.
    int spacing = glyphWidth > 0 && !caption.empty() ? FSpacing : 0;
    int total = glyphWidth + spacing + (text.right - text.left);
    int shift = pushed ? 1 : 0;
    // Glyph, gap and caption are centred as one block. On a button 75 wide, a glyph of 16, a gap
    // of 4 and a caption of 30 make 50: x is (75 - 50) / 2 = 12 and the caption starts at 32.
    // Pushed, everything moves one pixel right and down.
    int x = (Item.rcItem.left + Item.rcItem.right - total) / 2 + shift;
    int middle = (Item.rcItem.top + Item.rcItem.bottom) / 2 + shift;
    if (glyphWidth > 0)
        DrawGlyph(&canvas, x, middle - glyphHeight / 2);
    if (!caption.empty()) {
        int textHeight = text.bottom - text.top;
        RECT at{x + glyphWidth + spacing, middle - textHeight / 2, 0, 0};
        at.right = at.left + (text.right - text.left);
        at.bottom = at.top + textHeight;
        // Without this the letters would be drawn on boxes of the background colour over the
        // button face.
        SetBkMode(Item.hDC, TRANSPARENT);
        DrawTextA(Item.hDC, caption.c_str(), static_cast<int>(caption.size()), &at, DT_SINGLELINE);
    }
    if (focused) {
        RECT f = Item.rcItem;
        InflateRect(&f, -4, -4);
        DrawFocusRect(Item.hDC, &f);
    }
}

void TBitBtn::DrawGlyph(TCanvas* Canvas, int X, int Y)
{
    // A glyph is a few hundred pixels: drawn one by one, without the transparent colour.
    int width = FGlyph->Width(), height = FGlyph->Height();
    // The bottom left pixel gives the transparent colour, so every pixel of that colour is left
    // out, also inside the picture. It is read before Bits, so the memory already holds what was
    // drawn.
    TColor transparent = FGlyph->Pixel(0, height - 1); // also flushes pending drawing
    const uint32_t* bits = FGlyph->Bits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = bits[static_cast<size_t>(y) * width + x];
            // The bitmap keeps red in the high byte, TColor in the low one, so red and blue change
            // places: 0xFF8040 becomes 0x4080FF. The mask also drops the top byte.
            TColor c = static_cast<TColor>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
            if (c != transparent)
                Canvas->SetPixel(X + x, Y + y, c);
        }
}

// ---- TCheckBox -----------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 97, 17);
}

namespace {

// Translates the control's state into the number BM_SETCHECK expects.
WPARAM CheckOf(TCheckBoxState State)
{
    return State == cbChecked ? BST_CHECKED : State == cbGrayed ? BST_INDETERMINATE : BST_UNCHECKED;
}

} // namespace

void TCheckBox::CreateParams(TCreateParams& Params)
{
    TButtonControl::CreateParams(Params);
    // Three states in the window always: the grayed state can be set from code.
    Params.Style |= BS_3STATE;
}

void TCheckBox::CreateWnd()
{
    TButtonControl::CreateWnd();
    // A new window starts unchecked, so the stored state is sent again.
    SendMessageA(FHandle, BM_SETCHECK, CheckOf(FState), 0);
}

void TCheckBox::SetState(TCheckBoxState Value)
{
    FState = Value;
    if (HandleAllocated())
        SendMessageA(FHandle, BM_SETCHECK, CheckOf(Value), 0);
}

// Only Clicked reads this, so a box that is already grayed stays so until it is next pressed or
// set.
void TCheckBox::SetAllowGrayed(bool Value)
{
    FAllowGrayed = Value;
}

// Goes unchecked, checked, grayed, unchecked when grayed is allowed, otherwise only between the
// first two; a grayed state set from code goes to unchecked. The state changes before Click, so
// the handler reads the new one.
void TCheckBox::Clicked()
{
    if (FState == cbUnchecked)
        SetState(cbChecked);
    else if (FState == cbChecked && FAllowGrayed)
        SetState(cbGrayed);
    else
        SetState(cbUnchecked);
    Click();
}

// ---- TRadioButton --------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 113, 17);
    // SetChecked moves the tab stop along with the mark, so Tab reaches the chosen button rather
    // than each one in turn.
    SetTabStop(false);
}

void TRadioButton::CreateParams(TCreateParams& Params)
{
    TButtonControl::CreateParams(Params);
    Params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::CreateWnd()
{
    TButtonControl::CreateWnd();
    SendMessageA(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The group is the radio buttons directly on the same parent. Checking B while A is checked sets B
// first, then clears A by a nested call; that call passes false and so does not walk the group
// again. A button checked before it has a parent clears no others.
void TRadioButton::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    SetTabStop(Value);
    if (HandleAllocated())
        SendMessageA(FHandle, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (Value && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
                other->SetChecked(false);
}

void TRadioButton::Clicked()
{
    // Pressing a button that is already checked changes nothing, but Click still runs.
    SetChecked(true);
    Click();
}

// ---- TComboBox -----------------------------------------------------------------------------

namespace {

// Name of the window property that leads from the inner edit's handle back to its TComboBox.
const char kComboProp[] = "LumvarComboBox";

} // namespace

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>())
{
    SetControlStyle(csClickEvents | csDoubleClicks);
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    FItems->SetDuplicates(dupAccept);
    // Each change of the list reaches the window through ItemsChanged. The lambda holds this,
    // which is why the destructor takes it off before the members go.
    FItems->SetOnChange([this](TObject*) { ItemsChanged(); });
}

TComboBox::~TComboBox()
{
    FItems->SetOnChange(nullptr);
}

void TComboBox::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "COMBOBOX");
    Params.Style &= ~WS_CLIPCHILDREN;
    Params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL;
    switch (FStyle) {
    case csSimple: Params.Style |= CBS_SIMPLE; break;
    case csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    default: Params.Style |= CBS_DROPDOWN; break;
    }
    // The window's height takes in the list that drops down.
    if (FStyle != csSimple)
        Params.Height = Height() + std::max(1, FDropDownCount) * 16 + 2;
}

// The items go in before the text, since choosing an item puts its own text in the edit; the
// stored text, which may match no item, has to win.
void TComboBox::CreateWnd()
{
    TWinControl::CreateWnd();
    FillWindow();
    SetWindowTextA(FHandle, TControl::Text().c_str());
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (FStyle != csDropDownList && GetComboBoxInfo(FHandle, &info) && info.hwndItem &&
        info.hwndItem != FHandle) {
        FEditHandle = info.hwndItem;
        // The property is set before the procedure is replaced, because EditWndProc finds its
        // combo box through it.
        SetPropA(FEditHandle, kComboProp, this);
        FEditDefProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(FEditHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditWndProc)));
        SendMessageA(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(FSelStart, FSelStart + FSelLength));
    }
}

// Reads the index and selection while the window still lives; FillWindow and CreateWnd put them
// back in a new one. The edit then gets its own procedure back, so messages sent during
// destruction no longer reach this object.
void TComboBox::DestroyWnd()
{
    if (FHandle) {
        FItemIndex = ItemIndex();
        FSelStart = SelStart();
        FSelLength = SelLength();
    }
    if (FEditHandle && IsWindow(FEditHandle) && FEditDefProc) {
        SetWindowLongPtrA(FEditHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FEditDefProc));
        RemovePropA(FEditHandle, kComboProp);
    }
    FEditHandle = nullptr;
    FEditDefProc = nullptr;
    TWinControl::DestroyWnd();
}

void TComboBox::SetStyle(TComboBoxStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    RecreateWnd();
}

// Rebuilds the window's list in the order of FItems. No sort style is set, so an index means the
// same item on both sides.
void TComboBox::FillWindow()
{
    if (!FHandle)
        return;
    SendMessageA(FHandle, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < FItems->Count(); ++i) {
        std::string item = FItems->Strings(i);
        SendMessageA(FHandle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    if (FItemIndex >= 0 && FItemIndex < FItems->Count())
        SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

// After any change of the list the old index may point at another item, so the choice is dropped
// instead of guessed.
void TComboBox::ItemsChanged()
{
    FItemIndex = -1;
    if (!FHandle)
        return;
    // Emptying the list empties the edit too: the text stays as it was.
    std::string text = WindowText(FHandle);
    FillWindow();
    if (FStyle != csDropDownList)
        SetWindowTextA(FHandle, text.c_str());
}

int TComboBox::ItemIndex()
{
    if (!FHandle)
        return FItemIndex;
    // The system answers -1 when nothing is chosen, the same value the field uses.
    return static_cast<int>(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
}

// An index outside the list means no choice. With a window the text is read back from it; without
// one, -1 leaves the stored text alone. Setting the index from code does not call Change, as
// CB_SETCURSEL sends no notification.
void TComboBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    FItemIndex = Value;
    if (FHandle) {
        SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
        TControl::SetText(WindowText(FHandle));
    } else if (Value >= 0) {
        TControl::SetText(FItems->Strings(Value));
    }
}

// Finds the first item that begins with Prefix, ignoring case, or -1. The window searches from the
// top because of the start index -1; without a window the loop does the same, so with "Apple" and
// "Banana" the prefix "ba" gives 1.
int TComboBox::FindString(const std::string& Prefix)
{
    if (FHandle) {
        LRESULT found = SendMessageA(FHandle, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(Prefix.c_str()));
        return found == CB_ERR ? -1 : static_cast<int>(found);
    }
    for (int i = 0; i < FItems->Count(); ++i) {
        std::string item = FItems->Strings(i);
        // The size test keeps the comparison from reading past the end of a shorter item.
        if (item.size() >= Prefix.size() &&
            CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item.data(), static_cast<int>(Prefix.size()),
                           Prefix.data(), static_cast<int>(Prefix.size())) == CSTR_EQUAL)
            return i;
    }
    return -1;
}

// Stores the copy first and then writes the window. Without a window the saved selection is pulled
// back inside the new text, as the edit does.
void TComboBox::SetText(const std::string& Value)
{
    TControl::SetText(Value);
    if (!FHandle) {
        FSelStart = std::min(FSelStart, static_cast<int>(Value.size()));
        FSelLength = 0;
        return;
    }
    SetWindowTextA(FHandle, Value.c_str());
}

int TComboBox::SelStart()
{
    if (!FHandle)
        return FSelStart;
    DWORD start = 0, end = 0;
    SendMessageA(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

void TComboBox::SetSelStart(int Value)
{
    Value = std::max(0, Value);
    if (!FHandle) {
        FSelStart = std::min(Value, static_cast<int>(TControl::Text().size()));
        FSelLength = 0;
        return;
    }
    // Both ends travel in one parameter, 16 bits each; equal ends place the caret without a
    // selection.
    SendMessageA(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

int TComboBox::SelLength()
{
    if (!FHandle)
        return FSelLength;
    DWORD start = 0, end = 0;
    SendMessageA(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TComboBox::SetSelLength(int Value)
{
    int start = SelStart();
    Value = std::max(0, Value);
    if (!FHandle) {
        // Held to what remains after the start: 6 characters with start 4 allow at most 2.
        FSelLength = std::min(Value, static_cast<int>(TControl::Text().size()) - start);
        return;
    }
    SendMessageA(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(start, start + Value));
}

std::string TComboBox::SelText()
{
    const std::string& text = TControl::Text();
    int start = std::min(SelStart(), static_cast<int>(text.size()));
    int length = std::min(SelLength(), static_cast<int>(text.size()) - start);
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(0, length)));
}

// The order matters: SetSelStart drops any selection, and SetSelLength then measures from the new
// start.
void TComboBox::SelectAll()
{
    SetSelStart(0);
    SetSelLength(static_cast<int>(TControl::Text().size()));
}

// In the styles with an edit, the keyboard focus lies in that inner window and not in the combo
// box, so both handles count.
bool TComboBox::Focused() const
{
    HWND focus = GetFocus();
    return focus && (focus == FHandle || focus == FEditHandle);
}

void TComboBox::Change()
{
    if (FOnChange)
        FOnChange(this);
}

void TComboBox::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_COMMAND && !IsDestroying()) {
        Message.Result = 0;
        switch (HIWORD(Message.WParam)) {
        case CBN_EDITCHANGE:
            TControl::SetText(WindowText(FHandle));
            Change();
            break;
        case CBN_SELCHANGE: {
            // The edit shows the chosen item only after this notification.
            int index = ItemIndex();
            // Taken from the list, since the window would still give the old text; a Change
            // handler thus already sees the new one.
            if (index >= 0 && index < FItems->Count())
                TControl::SetText(FItems->Strings(index));
            Change();
            break;
        }
        default: break;
        }
        return;
    }
    TWinControl::WndProc(Message);
}

// The system calls this for the inner edit, and the property tells which combo box it belongs to.
// Once the property is removed, messages get default handling only.
LRESULT CALLBACK TComboBox::EditWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    auto* combo = static_cast<TComboBox*>(GetPropA(Wnd, kComboProp));
    if (!combo)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // Copied first, because handling a message may clear the field, as WM_NCDESTROY does. The last
    // line needs it when CallAtBoundary reports false.
    WNDPROC def = combo->FEditDefProc;
    LRESULT result = 0;
    if (CallAtBoundary(combo, [&] { result = combo->EditMessage(Msg, WParam, LParam); }))
        return result;
    return def ? CallWindowProcA(def, Wnd, Msg, WParam, LParam) : 0;
}

void TComboBox::MouseLeft()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    if (under && (under == FHandle || under == FEditHandle)) {
        // Moved between the box and its edit: still inside; the window under the cursor
        // reports the next leave.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, under, 0};
        TrackMouseEvent(&track);
        return;
    }
    TWinControl::MouseLeft();
}

// The inner edit is a separate window whose keys, focus and mouse messages do not pass through
// WndProc. They are turned into the combo box's own events here, so that it behaves as one
// control.
LRESULT TComboBox::EditMessage(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Kept in locals, so that forward still works when a handler causes the fields to be cleared.
    HWND edit = FEditHandle;
    WNDPROC def = FEditDefProc;
    auto forward = [&](WPARAM w) { return CallWindowProcA(def, edit, Msg, w, LParam); };
    if (IsDestroying())
        return forward(WParam);
    switch (Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(WParam);
        DoKeyDown(key, KeyboardShiftState());
        // The handler may change the key: 0 swallows it, and another value goes to the edit in
        // place of the one pressed.
        return key == 0 ? 0 : forward(key);
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = static_cast<WORD>(WParam);
        DoKeyUp(key, KeyboardShiftState());
        return key == 0 ? 0 : forward(key);
    }
    case WM_CHAR: {
        char key = static_cast<char>(WParam);
        DoKeyPress(key);
        // The cast keeps bytes above 127 positive, as the edit expects them.
        return key == 0 ? 0 : forward(static_cast<unsigned char>(key));
    }
    case WM_SETFOCUS: {
        // The edit handles the focus first, so the handlers run when it already has the caret;
        // losing the focus follows the same order.
        LRESULT result = forward(WParam);
        if (TCustomForm* form = GetParentForm(this))
            form->FocusChanged(this);
        Perform(CM_FOCUSCHANGED);
        Perform(CM_ENTER);
        DoEnter();
        return result;
    }
    case WM_KILLFOCUS: {
        LRESULT result = forward(WParam);
        Perform(CM_FOCUSCHANGED);
        Perform(CM_EXIT);
        DoExit();
        return result;
    }
    case WM_MOUSEMOVE:
        TrackMouseEnter(edit);
        return forward(WParam);
    case WM_MOUSELEAVE:
        MouseLeft();
        return forward(WParam);
    // The last message a window receives. It also covers an edit destroyed without DestroyWnd:
    // procedure and property are taken off and the fields cleared, so nothing later uses the dead
    // handle.
    case WM_NCDESTROY:
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(def));
        RemovePropA(edit, kComboProp);
        FEditHandle = nullptr;
        FEditDefProc = nullptr;
        return CallWindowProcA(def, edit, Msg, WParam, LParam);
    default:
        return forward(WParam);
    }
}
