/*
 * Builds the editor control from its parts and carries changes to the screen. The rows are held by
 * shared pointer, so several editors can show the same text; each attaches itself to them and
 * detaches before letting go. A change of text goes through DoChange, which invalidates the
 * affected rows from the recorded change, while a changed option goes through OptionChanged, which
 * reparses, measures and repaints as the sender requires. Work on pixels is skipped without a
 * window handle. The parts come into being in AfterConstruction, and the rows must be there first.
 */
#include "editor/control/EdEditor.h"

#include "editor/EdUtils.h"
#include "framework/Streaming.h"

#include <algorithm>

namespace {

// Constant-initialised, so they hold before any file's start-up runs.
int gUnitStarts = 0;
int gScreenWidthBound = 0;

} // namespace

TEdEditorUnit::TEdEditorUnit()
{
    // Starts are counted: the first one does the set-up and the end of the last one undoes it, so
    // with three objects the second and third change nothing but the count.
    if (gUnitStarts++ == 0) {
        // The virtual screen spans all monitors, so the bound is their joint width.
        gScreenWidthBound = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        // Before the first editor's options copy the cursor numbers.
        LoadEditorCursors();
        StartDotLines();
    }
}

TEdEditorUnit::~TEdEditorUnit()
{
    if (--gUnitStarts == 0) {
        gScreenWidthBound = 0;
        FreeDotLines();
    }
}

int EdEditorUnitStarts() { return gUnitStarts; }
int ScreenWidthBound() { return gScreenWidthBound; }

// The bound is a stored number; a later change of the display shows in ScreenWidthBound after this
// call.
void TTextEditor::ReadScreenBound()
{
    gScreenWidthBound = GetSystemMetrics(SM_CXVIRTUALSCREEN);
}

void TEditorScreen::InvalidateRow(int Row)
{
    if (!FEditor.HandleAllocated() || FEditor.RowHeight() <= 0)
        return;
    const int top = FEditor.TopRow();
    // One row past the visible count is let through, for a row cut by the lower edge: with top row
    // 10 and 20 visible rows, rows 10 to 30 pass.
    if (Row < top || Row > top + FEditor.VisibleRowCount())
        return;
    RECT r = FEditor.ClientRect();
    // With the text starting at 5, rows 16 high and top row 10, row 12 covers 37 up to 53.
    r.top = FEditor.Operations().TextTop() + (Row - top) * FEditor.RowHeight();
    r.bottom = r.top + FEditor.RowHeight();
    // FALSE leaves the background unerased, so painting has to cover the whole rectangle.
    InvalidateRect(FEditor.Handle(), &r, FALSE);
}

void TEditorScreen::Update()
{
    if (!FEditor.HandleAllocated() || FEditor.RowHeight() <= 0)
        return;
    const TLastChange& change = FEditor.ScreenStrings().LastChange();
    const int visible = FEditor.VisibleRowCount();
    // Positive when rows were added and those below move down, negative when rows went.
    const int moved = change.RowsIn - change.RowsOut;
    // Without a record of what changed (a load, the end of an update), all of it.
    if (!change.Set || std::abs(moved) > visible) {
        // Begins at the top margin, so what lies above it is not repainted.
        RECT below = FEditor.ClientRect();
        below.top = FEditor.Operations().TextTop() - FEditor.Margin()->Top();
        InvalidateRect(FEditor.Handle(), &below, FALSE);
        return;
    }
    // The first row behind the change: FirstRow plus the larger of RowsIn and RowsParsed, as
    // parsing can alter rows past the edited ones. FirstRow 4, RowsIn 2 and RowsParsed 5 give 9,
    // so rows 4 to 8 are repainted.
    const int e = change.FirstRow + change.RowsIn + std::max(0, change.RowsParsed - change.RowsIn);
    const int last = FEditor.ScreenStrings().Count() - 1;
    for (int row = change.FirstRow; row < e; ++row)
        InvalidateRow(row);
    // Rows behind the change keep their content, so they are shifted on the screen instead of
    // being painted again.
    if (moved != 0)
        FEditor.ScrollRowsFrom(e, moved);
    // The change reaches the end of the text, so the two rows below it are repainted as well.
    if (e > last) {
        InvalidateRow(e);
        InvalidateRow(e + 1);
    }
    const TEditorLeftbar& bar = *FEditor.Leftbar();
    const int bottom = FEditor.TopRow() + visible;
    // In nmLine mode the bar is repainted from e downwards after any recorded change that gets
    // here; in other modes that takes moved rows with the end of the text in view.
    if (bar.ShowNumberMode() == nmLine || (moved != 0 && bottom >= last))
        FEditor.InvalidateLeftbar(e, bottom);
}

TTextEditor::TTextEditor(TComponent* AOwner) : TCustomControl(AOwner)
{
    // The size here, and the white colour and tab stop below, have to agree with the defaults in
    // PublishedProperties.
    SetBounds(Left(), Top(), 185, 89);
    SetCursor(crIBeam);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(static_cast<TColor>(0xFFFFFF));
    Font()->SetColor(clBlack);
    Font()->SetName("ＭＳ ゴシック");
    Font()->SetSize(12);
}

void TTextEditor::AfterConstruction()
{
    GetDelimiters();
    // The rows come first: the strings take the shared pointer, and the operations at the end keep
    // a reference to the rows.
    AttachRows(CreateScreenStrings());
    FLines = CreateEditorStrings();
    FScreen = CreateEditorScreen();
    FView = CreateViewInfo();
    FCaret = CreateCaret();
    FMarks = CreateMarks();
    FMargin = CreateMargin();
    FImagebar = CreateImagebar();
    FLeftbar = CreateLeftbar();
    FRuler = CreateRuler();
    CreateBitmaps();
    FSpeed = CreateSpeed();
    // In the designer the editor gets no popup menu of its own.
    if (!(ComponentState() & csDesigning))
        SetPopupMenu(CreatePopupMenu());
    FOperations = std::make_unique<TEditorOperations>(*FRows, *this);
}

TTextEditor::~TTextEditor()
{
    // Set before the fountain is released, so that UseFountain ends without reparsing or
    // repainting.
    FDestroying = true;
    // The handler registered with the fountain captures this editor, so it has to be gone before
    // the parts it would reach.
    SetFountain(nullptr);
    FScreen.reset();
    FView.reset();
    DetachRows();
    FLines.reset();
    FCaret.reset();
    FMarks.reset();
    FMargin.reset();
    FImagebar.reset();
    FLeftbar.reset();
    FRuler.reset();
    FreeBitmaps();
    FSpeed.reset();
    FOperations.reset();
}

// --- Factories ---

std::shared_ptr<TEditorScreenStrings> TTextEditor::CreateScreenStrings()
{
    return std::make_shared<TEditorScreenStrings>();
}

std::unique_ptr<TEditorStrings> TTextEditor::CreateEditorStrings()
{
    return std::make_unique<TEditorStrings>(this, FRows);
}

std::unique_ptr<TEditorScreen> TTextEditor::CreateEditorScreen()
{
    return std::make_unique<TEditorScreen>(*this);
}

std::unique_ptr<TEditorViewInfo> TTextEditor::CreateViewInfo()
{
    return Wired(CreateEditorViewInfo<TEditorViewInfo>(this));
}

std::unique_ptr<TEditorCaret> TTextEditor::CreateCaret() { return Wired(std::make_unique<TEditorCaret>()); }
std::unique_ptr<TEditorMarks> TTextEditor::CreateMarks() { return Wired(std::make_unique<TEditorMarks>()); }
std::unique_ptr<TEditorMargin> TTextEditor::CreateMargin() { return Wired(std::make_unique<TEditorMargin>()); }
std::unique_ptr<TEditorImagebar> TTextEditor::CreateImagebar() { return Wired(std::make_unique<TEditorImagebar>()); }
std::unique_ptr<TEditorLeftbar> TTextEditor::CreateLeftbar() { return Wired(std::make_unique<TEditorLeftbar>()); }
std::unique_ptr<TEditorRuler> TTextEditor::CreateRuler() { return Wired(std::make_unique<TEditorRuler>()); }
std::unique_ptr<TEditorSpeed> TTextEditor::CreateSpeed() { return std::make_unique<TEditorSpeed>(); }
TEditorPopupMenu* TTextEditor::CreatePopupMenu() { return new TEditorPopupMenu(this, this); }

void TTextEditor::CreateBitmaps()
{
    // A bitmap added to the structure has to be added to this list too, or its pointer stays
    // empty.
    for (auto* b : {&FBitmaps.Background, &FBitmaps.LeftbarEdge, &FBitmaps.RulerEdge, &FBitmaps.RulerGauge,
                    &FBitmaps.Ruler, &FBitmaps.RulerMark, &FBitmaps.RulerDigits, &FBitmaps.RulerDigitsColor,
                    &FBitmaps.RulerDigitsMark})
        *b = std::make_unique<TBitmap>();
}

void TTextEditor::FreeBitmaps()
{
    // Assigning an empty structure drops the pointers and with them the bitmaps.
    FBitmaps = TBitmaps();
}

// --- Storage ---

// Stream defaults: BorderStyle bsSingle, Color white, TabStop True, the rest as constructed.
const TPropList& TTextEditor::PublishedProperties() const
{
    using C = TTextEditor;
    // Built on the first call and shared by all editors. The lambdas present Lines and
    // ReserveWordList as TStrings*, the type their setters take; ReserveWordList itself returns a
    // TStringList*.
    static const TPropList List = InheritProperties(TCustomControl::PublishedProperties(), {
        EnumProp<C>("Align", &C::Align, &C::SetAlign,
                    {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}, alNone),
        EnumProp<C>("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, {"bsNone", "bsSingle"}, bsSingle),
        ObjectProp<C>("Caret", &C::Caret, &C::SetCaretOptions),
        IntegerProp<C>("Color", &C::Color, &C::SetColor, 0xFFFFFF),
        BoolProp<C>("Ctl3D", &C::Ctl3D, &C::SetCtl3D, true),
        BoolProp<C>("Enabled", &C::Enabled, &C::SetEnabled, true),
        ObjectProp<C>("Font", &C::Font, &C::SetFont),
        IntegerProp<C>("Height", &C::Height, &C::SetHeight, 89),
        EnumProp<C>("HitStyle", &C::HitStyle, &C::SetHitStyle, {"hsSelect", "hsDraw", "hsCaret"}, hsSelect),
        ObjectProp<C>("Imagebar", &C::Imagebar, &C::SetImagebar),
        EnumProp<C>("ImeMode", &C::ImeMode, &C::SetImeMode,
                    {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata",
                     "imKata", "imChinese", "imSHanguel", "imHanguel"},
                    imDontCare),
        IntegerProp<C>("Left", &C::Left, &C::SetLeft, 0),
        ObjectProp<C>("Leftbar", &C::Leftbar, &C::SetLeftbar),
        ObjectProp<C>("Lines", [](C& E) -> TStrings* { return E.Lines(); }, &C::SetLines),
        ObjectProp<C>("Margin", &C::Margin, &C::SetMargin),
        ObjectProp<C>("Marks", &C::Marks, &C::SetMarks),
        BoolProp<C>("ParentFont", &C::ParentFont, &C::SetParentFont, false),
        BoolProp<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly, false),
        ObjectProp<C>("ReserveWordList", [](C& E) -> TStrings* { return E.ReserveWordList(); },
                      &C::SetReserveWordList),
        IntegerProp<C>("RowMargin", &C::RowMargin, &C::SetRowMargin, 0),
        ObjectProp<C>("Ruler", &C::Ruler, &C::SetRuler),
        EnumProp<C>("ScrollBars", &C::ScrollBars, &C::SetScrollBars,
                    {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, ssNone),
        EnumProp<C>("ScrollbarSumOption", &C::ScrollbarSumOption, &C::SetScrollbarSumOption,
                    {"tsFixSize", "tsAutoSize"}, tsAutoSize),
        ObjectProp<C>("Speed", &C::Speed, &C::SetSpeed),
        BoolProp<C>("TabStop", &C::TabStop, &C::SetTabStop, true),
        IntegerProp<C>("Top", &C::Top, &C::SetTop, 0),
        IntegerProp<C>("UndoListMax", &C::UndoListMax, &C::SetUndoListMax, 64),
        ObjectProp<C>("View", &C::View, &C::SetView),
        BoolProp<C>("Visible", &C::Visible, &C::SetVisible, true),
        BoolProp<C>("WantReturns", &C::WantReturns, &C::SetWantReturns, true),
        BoolProp<C>("WantTabs", &C::WantTabs, &C::SetWantTabs, true),
        IntegerProp<C>("Width", &C::Width, &C::SetWidth, 185),
        BoolProp<C>("WordWrap", &C::WordWrap, &C::SetWordWrap, false),
        ObjectProp<C>("WrapOption", &C::WrapOption, &C::SetWrapOption),
    });
    return List;
}

// --- Rows ---

void TTextEditor::AttachRows(std::shared_ptr<TEditorScreenStrings> Rows)
{
    FRows = std::move(Rows);
    FRows->Attach(this);
}

void TTextEditor::DetachRows()
{
    if (!FRows)
        return;
    // Other editors may keep the rows alive, so they must forget this editor before its pointer is
    // dropped.
    FRows->Detach(this);
    FRows.reset();
}

void TTextEditor::SetLines(TStrings* Value)
{
    FLines->Assign(Value);
}

void TTextEditor::ShareScreenStrings(TTextEditor* Other)
{
    // Held before detaching: when the rows are already ours, detaching would free them.
    if (!Other || Other->FRows == FRows)
        return;
    std::shared_ptr<TEditorScreenStrings> rows = Other->FRows;
    // The selection belongs to the old rows, so it is cleared while they are still attached.
    ClearSelection();
    DetachRows();
    AttachRows(rows);
    // The strings object stays and is pointed at the new rows, so pointers to it remain good. The
    // operations hold the rows by reference and have to be built anew.
    FLines->SetRows(FRows);
    FOperations = std::make_unique<TEditorOperations>(*FRows, *this);
    // The new text may be shorter than the old one, which could leave a caret outside it.
    FRows->KeepCaretsInside();
    SetCaretColumn(FCaretColumn);
    RefreshLayout();
}

// --- Properties ---

int TTextEditor::UndoListMax() const
{
    return FRows->UndoObj().UndoListMax();
}

void TTextEditor::SetUndoListMax(int Value)
{
    // The limit is kept with the rows, so editors that share them share it too. Values below 64
    // become 64.
    FRows->UndoObj().SetUndoListMax(std::max(Value, 64));
}

void TTextEditor::SetReadOnly(bool Value)
{
    // A change during a drag of the selection is ignored, not postponed.
    if (SelDragging() || Value == FReadOnly)
        return;
    FReadOnly = Value;
    if (Value && FSelection.State == 2)
        RestoreDefaultCursor();
}

void TTextEditor::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // The border is a window style that CreateParams sets, so a new value needs a new window.
    RecreateWnd();
}

void TTextEditor::Ctl3DChanged()
{
    // CreateParams looks at Ctl3D for a single border alone; without one the window would come out
    // the same.
    if (FBorderStyle == bsSingle)
        RecreateWnd();
}

void TTextEditor::SetImageDigits(TImageList* Value)
{
    SetImageList(FImageDigits, Value);
}

void TTextEditor::SetImageMarks(TImageList* Value)
{
    SetImageList(FImageMarks, Value);
}

void TTextEditor::SetImageList(TImageList*& Field, TImageList* Value)
{
    if (Value == Field)
        return;
    // The other property may hold the same list: its notification stays then.
    TImageList* other = &Field == &FImageDigits ? FImageMarks : FImageDigits;
    if (Field && Field != other)
        Field->RemoveFreeNotification(this);
    Field = Value;
    if (Value)
        Value->FreeNotification(this);
    if (FImagebar->Visible())
        Repaint();
}

TStringList* TTextEditor::ReserveWordList() const
{
    // This is the list of the view's own fountain, even while another one set by SetFountain is
    // active.
    return FView->Fountain()->ReserveWordList();
}

void TTextEditor::SetReserveWordList(TStrings* Value)
{
    TStringList* list = ReserveWordList();
    // An equal list returns early and saves parsing the whole text again.
    if (!Value || list->Equals(Value))
        return;
    list->Assign(Value);
    FRows->ReparseAll();
    Repaint();
}

void TTextEditor::SetScrollbarSumOption(TEditorScrollbarSumOption Value)
{
    if (FScrollbarSumOption == Value)
        return;
    FScrollbarSumOption = Value;
    RefreshLayout();
}

void TTextEditor::SetbHScrollMax(bool Value)
{
    if (FHScrollMax == Value)
        return;
    FHScrollMax = Value;
    RefreshLayout();
}

void TTextEditor::SetHitStyle(TEditorHitStyle Value)
{
    if (FHitStyle == Value)
        return;
    // Cleared first, while the style it was made with still applies.
    if (FSelection.State != 0)
        ClearSelection();
    FHitStyle = Value;
}

TFountain* TTextEditor::ActiveFountain() const
{
    // A fountain set from outside goes before the view's own. Early in construction and late in
    // destruction there is no view, and the result is null.
    if (FFountain)
        return FFountain;
    return FView ? FView->Fountain() : nullptr;
}

void TTextEditor::SetFountain(TFountain* Value)
{
    if (FFountain == Value)
        return;
    if (FFountain) {
        FFountain->Notifier()->RemoveHandler(this);
        FFountain->RemoveFreeNotification(this);
    }
    UseFountain(Value);
}

void TTextEditor::UseFountain(TFountain* Value)
{
    // A new fountain may come at a freed one's address: the kept parser goes with the old.
    FParser.reset();
    FParserFountain = nullptr;
    FFountain = Value;
    if (FFountain) {
        // Registered under this editor's address, which SetFountain uses to remove it.
        FFountain->Notifier()->AddHandler(this, [this](TObject*) { OptionChanged(FFountain); });
        FFountain->FreeNotification(this);
    }
    // Before AfterConstruction there are no rows to parse.
    if (Destroying() || !FRows)
        return;
    FRows->ReparseAll();
    Repaint();
}

TRowParser* TTextEditor::CreateParser()
{
    TFountain* fountain = ActiveFountain();
    // The parser is kept until the active fountain changes. The editor owns it, so a pointer
    // returned here must not be used after that; without a fountain it is null.
    if (fountain != FParserFountain || !FParser) {
        FParser = fountain ? fountain->CreateParser() : nullptr;
        FParserFountain = fountain;
    }
    return FParser.get();
}

// --- Changes ---

void TTextEditor::OptionChanged(TObject* Sender)
{
    // The underline takes one unit of the margin while it is visible.
    if (dynamic_cast<TEditorMarks*>(Sender))
        FMargin->SetUnderline(FMarks->Underline()->Visible() ? 1 : 0);
    // Done even without a window, because the parsed state belongs to the rows and not to the
    // screen.
    if (dynamic_cast<TEditorViewInfo*>(Sender) || dynamic_cast<TFountain*>(Sender))
        FRows->ReparseAll();
    if (!HandleAllocated())
        return;
    UpdateMetrics();
    UpdateScrollRanges();
    // The prepared bitmaps are redrawn just for the part that changed; the left bar also needs its
    // column and width worked out before them.
    if (dynamic_cast<TEditorLeftbar*>(Sender)) {
        UpdateLeftbarColumn();
        UpdateLeftbarWidth();
        InitLeftbarEdge();
        InitBackground();
    } else if (dynamic_cast<TEditorMargin*>(Sender) || dynamic_cast<TEditorRuler*>(Sender)) {
        InitRuler();
        InitBackground();
    } else if (dynamic_cast<TEditorImagebar*>(Sender)) {
        InitBackground();
    }
    Repaint();
    if (dynamic_cast<TEditorCaret*>(Sender)) {
        // New caret options empty the undo list, for other editors on the same rows as well.
        FRows->UndoObj().Clear();
        UpdateCaret();
    } else {
        // New metrics can move the caret's place on the screen, so it is scrolled into view and
        // positioned again.
        ScrollToCaret();
        SetCaretPosition();
    }
}

void TTextEditor::DoChange()
{
    // In the designer a wrapped text is wrapped and parsed as a whole on each change, before the
    // screen looks at the rows.
    if ((ComponentState() & csDesigning) && WordWrap()) {
        FRows->WrapAll();
        FRows->ReparseAll();
    }
    FScreen->Update();
    FollowLeftbarDigits();
    UpdateScrollRanges();
    // Without a recorded change, as after a load, the text does not count as modified and OnChange
    // stays silent.
    if (FRows->LastChange().Set) {
        FModified = true;
        if (OnChange)
            OnChange(this);
    }
}

void TTextEditor::DoWordWrapChanged()
{
    if (OnWordWrapChanged)
        OnWordWrapChanged(this);
}

void TTextEditor::DoCaretMoved()
{
    if (OnCaretMoved)
        OnCaretMoved(this);
}

void TTextEditor::DoDrawLine(const std::string& LineStr, int X, int Y, int Index, RECT ARect, bool Selected)
{
    if (OnDrawLine)
        OnDrawLine(this, LineStr, X, Y, Index, ARect, Selected);
}

void TTextEditor::DoSelectionChange(bool Selected)
{
    if (OnSelectionChange)
        OnSelectionChange(this, Selected);
}

void TTextEditor::DoSelectionModeChange()
{
    if (OnSelectionModeChange)
        OnSelectionModeChange(this);
}

void TTextEditor::DoTopColChange()
{
    if (OnTopColChange)
        OnTopColChange(this);
}

void TTextEditor::DoTopRowChange()
{
    if (OnTopRowChange)
        OnTopRowChange(this);
}

void TTextEditor::DoRowChange(int OldRow, int NewRow)
{
    if (OnRowChange)
        OnRowChange(this, OldRow, NewRow);
}

void TTextEditor::Loaded()
{
    TCustomControl::Loaded();
    // Wrapping changes the division into rows, so it comes before the parsing of those rows.
    if (WordWrap())
        FRows->WrapAll();
    FRows->ReparseAll();
    // Filling the text from the stream is no edit, whatever the steps before have set.
    FModified = false;
}

void TTextEditor::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    // As SetFountain(none): the rows lose the states of the fountain that goes.
    // A fountain that goes has lost its notifier already: only its use ends here.
    if (Operation != opRemove)
        return;
    if (AComponent == FFountain)
        UseFountain(nullptr);
    // One list may serve both properties, so each is tested by itself and a single repaint
    // follows.
    if (AComponent == FImageDigits || AComponent == FImageMarks) {
        if (AComponent == FImageDigits)
            FImageDigits = nullptr;
        if (AComponent == FImageMarks)
            FImageMarks = nullptr;
        Repaint();
    }
}

void TTextEditor::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    // Without these class styles Windows does not invalidate the whole client area on a change of
    // size, so what must be redrawn then has to be invalidated explicitly.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTextEditor::CreateWindowHandle(const TCreateParams& Params)
{
    // The window is created with an empty caption and receives the text through an ANSI WM_SETTEXT
    // once the handle exists.
    TCreateParams params = Params;
    params.Caption.clear();
    TCustomControl::CreateWindowHandle(params);
    if (HandleAllocated() && !Params.Caption.empty())
        SendMessageA(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Params.Caption.c_str()));
}

void TTextEditor::ColorChanged()
{
    TCustomControl::ColorChanged();
    if (!HandleAllocated())
        return;
    // These prepared bitmaps depend on the colour, so they are redrawn before the repaint.
    InitLeftbarEdge();
    InitRuler();
    InitBackground();
    Repaint();
}

void TTextEditor::RefreshLayout()
{
    if (!HandleAllocated())
        return;
    UpdateMetrics();
    UpdateScrollRanges();
    Repaint();
}

int TTextEditor::TokenKindAt(POINT Point)
{
    std::string token;
    int kind = 0;
    TokenAtPos(Point, true, token, true, kind);
    return kind;
}

void TTextEditor::TokenAt(POINT Point, std::string& Token)
{
    int kind = 0;
    TokenAtPos(Point, true, Token, true, kind);
}

void TTextEditor::Repaint()
{
    // During a lines update the request is dropped; EndLinesUpdate makes up for it with one full
    // repaint.
    if (HandleAllocated() && FLinesUpdates == 0)
        InvalidateRect(Handle(), nullptr, FALSE);
}

// --- Caret and selection ---

TWrapRules TTextEditor::Rules() const
{
    TWrapRules rules = FRows->WrapRules();
    rules.TabSpaceCount = TabSpaceCount();
    // Points at this editor's own field, so the returned rules must not outlive the editor.
    rules.Delimiters = &FDelimiters;
    return rules;
}

int TTextEditor::ColumnOfByte(int Row, int Byte) const
{
    if (Row < 0 || Row >= FRows->Count())
        return 0;
    std::string_view text = FRows->Text(Row);
    // A negative offset counts as 0, and one past the end gives the width of the whole row.
    return DisplayWidth(std::string_view(text).substr(0, std::clamp<size_t>(std::max(Byte, 0), 0, text.size())), Rules());
}

int TTextEditor::ByteOfColumn(int Row, int Col) const
{
    if (Row < 0 || Row >= FRows->Count())
        return Col;
    const std::string a = ColumnAttributes(FRows->Text(Row), Rules());
    int fillers = 0;
    // Columns marked '3' have no byte of their own and are subtracted: when three of the first
    // five are fillers, column 5 gives byte 2. Columns past the end of the text count one byte
    // each, so the result can exceed its length.
    for (int c = 0; c < Col && c < static_cast<int>(a.size()); ++c)
        fillers += a[c] == '3';
    return Col - fillers;
}

void TTextEditor::BeginLinesUpdate()
{
    // Updates nest, and the outermost one alone hides the caret and the underline.
    if (FLinesUpdates++ == 0) {
        HideCaret();
        HideUnderline();
    }
}

void TTextEditor::EndLinesUpdate()
{
    // A call without a matching begin is ignored, so the count cannot fall below 0.
    if (FLinesUpdates == 0 || --FLinesUpdates > 0)
        return;
    ShowUnderline();
    ShowCaret();
    // The count is 0 by now, which the repaint in here needs to take effect.
    RefreshLayout();
}

