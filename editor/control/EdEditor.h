// The editor control: a window over the shared display rows. It answers the rows and the
// window-free operations through TEditorView and forwards its own operations of the same
// names to one TEditorOperations, so that descendants override them by those names. Text,
// rows, wrapping, parsing and undo work the same with or without a window; everything that
// paints, scrolls, places the caret or measures the font first asks HandleAllocated.
#pragma once

#include "editor/EditorLines.h"
#include "editor/EditorOperations.h"
#include "editor/EditorOptions.h"
#include "framework/Controls.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"

#include <algorithm>
#include <imm.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTextEditor;

// The unit's start-up: every file that includes this header counts one, so it runs once per
// process before the first editor is made (whatever the order of the files' start-ups) and
// is undone at exit by the last.
struct TEdEditorUnit
{
    TEdEditorUnit();
    ~TEdEditorUnit();
};
static const TEdEditorUnit EdEditorUnitStart;
// How many files of the process hold the start-up now.
int EdEditorUnitStarts();
// The drawing bound: the width of the virtual screen; no text is drawn beyond it.
int ScreenWidthBound();

using TDrawLineEvent = std::function<void(TObject* Sender, const std::string& LineStr, int X, int Y, int Index,
                                          RECT ARect, bool Selected)>;
using TSelectionChangeEvent = std::function<void(TObject* Sender, bool Selected)>;
using TRowChangeEvent = std::function<void(TObject* Sender, int OldRow, int NewRow)>;

enum TEditorScrollbarSumOption { tsFixSize, tsAutoSize };

// The editor's context menu: it knows its editor; its commands act on it. It makes no items:
// a host adds its own and gives them these operations as click handlers (EdEditorPopupMenu.cpp).
class TEditorPopupMenu : public TPopupMenu
{
public:
    TEditorPopupMenu(TComponent* AOwner, TTextEditor* Editor) : TPopupMenu(AOwner), FEditor(Editor) {}
    std::string ClassName() const override { return "TEditorPopupMenu"; }
    TTextEditor* Editor() const { return FEditor; }
    // The item whose check mark shows box mode; cleared when the item is freed.
    TMenuItem* BoxModeItem() const { return FBoxModeItem; }
    void SetBoxModeItem(TMenuItem* Value);

    // Sender is the clicked item; the mark operations take its Tag as the mark number, and a
    // Tag outside 0..15 does nothing.
    virtual void MarkItemClick(TObject* Sender);
    virtual void GotoMarkItemClick(TObject* Sender);
    virtual void UndoItemClick(TObject* Sender);
    virtual void RedoItemClick(TObject* Sender);
    virtual void CutItemClick(TObject* Sender);
    virtual void CopyItemClick(TObject* Sender);
    virtual void PasteItemClick(TObject* Sender);
    // The clipboard's text inserted as a box, whatever its format.
    virtual void BoxPasteItemClick(TObject* Sender);
    virtual void DeleteItemClick(TObject* Sender);
    virtual void SelectAllItemClick(TObject* Sender);
    // Toggles the box-mode item's check mark and the selection mode with it.
    virtual void BoxModeItemClick(TObject* Sender);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TTextEditor* FEditor;
    TMenuItem* FBoxModeItem = nullptr;
};

// Reads an input-method result: ImmGetCompositionStringA by default, replaced by tests
// (no input method under test can complete a composition).
using TCompositionStringReader = LONG (*)(HIMC Context, DWORD Index, LPVOID Buffer, DWORD Size);

// The editor's window part for its rows: repaints rows of the view. Nothing without a window
// or for a row outside the view.
class TEditorScreen
{
public:
    explicit TEditorScreen(TTextEditor& Editor) : FEditor(Editor) {}
    virtual ~TEditorScreen() = default;
    virtual void InvalidateRow(int Row);
    // Repaints the rows the rows' last change touched.
    virtual void Update();

protected:
    TTextEditor& FEditor;
};

class TTextEditor : public TCustomControl, public TEditorView
{
public:
    explicit TTextEditor(TComponent* AOwner);
    ~TTextEditor() override;
    std::string ClassName() const override { return "TTextEditor"; }
    const TPropList& PublishedProperties() const override;

    // The construction steps that call the virtual factories; run once by CreateTextEditor.
    virtual void AfterConstruction();

    // --- Sub-objects ---
    TEditorStrings* Lines() const { return FLines.get(); }
    // Assigns the lines; the rows are rebuilt.
    void SetLines(TStrings* Value);
    TEditorScreenStrings& ScreenStrings() const { return *FRows; }
    TEditorScreen* Screen() const { return FScreen.get(); }
    TEditorViewInfo* View() const { return FView.get(); }
    TEditorCaret* Caret() const { return FCaret.get(); }
    TEditorMarks* Marks() const { return FMarks.get(); }
    TEditorMargin* Margin() const { return FMargin.get(); }
    TEditorImagebar* Imagebar() const { return FImagebar.get(); }
    TEditorLeftbar* Leftbar() const { return FLeftbar.get(); }
    TEditorRuler* Ruler() const { return FRuler.get(); }
    TEditorSpeed* Speed() const { return FSpeed.get(); }
    // Each option setter assigns.
    void SetView(TEditorViewInfo* Value) { FView->Assign(Value); }
    void SetCaretOptions(TEditorCaret* Value) { FCaret->Assign(Value); }
    void SetMarks(TEditorMarks* Value) { FMarks->Assign(Value); }
    void SetMargin(TEditorMargin* Value) { FMargin->Assign(Value); }
    void SetImagebar(TEditorImagebar* Value) { FImagebar->Assign(Value); }
    void SetLeftbar(TEditorLeftbar* Value) { FLeftbar->Assign(Value); }
    void SetRuler(TEditorRuler* Value) { FRuler->Assign(Value); }
    void SetSpeed(TEditorSpeed* Value) { FSpeed->Assign(Value); }
    TEditorOperations& Operations() const { return *FOperations; }

    // --- Properties ---
    TFountain* Fountain() const { return FFountain; }
    void SetFountain(TFountain* Value);
    void SetReadOnly(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    int UndoListMax() const;
    // Below 64 becomes 64.
    void SetUndoListMax(int Value);
    bool WordWrap() const { return FRows->WordWrap(); }
    void SetWordWrap(bool Value) { FRows->SetWordWrap(Value); }
    TEditorWrapOption* WrapOption() const { return &FRows->WrapOption(); }
    void SetWrapOption(TEditorWrapOption* Value) { FRows->WrapOption().Assign(Value); }
    int RowMargin() const { return FRowMargin; }
    void SetRowMargin(int Value) { FRowMargin = Value; }
    TEditorScrollbarSumOption ScrollbarSumOption() const { return FScrollbarSumOption; }
    void SetScrollbarSumOption(TEditorScrollbarSumOption Value);
    bool bHScrollMax() const { return FHScrollMax; }
    void SetbHScrollMax(bool Value);
    void SetHitStyle(TEditorHitStyle Value);
    // A change recreates the window.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    // Stored with free notification; the image bar repaints when visible.
    TImageList* ImageDigits() const { return FImageDigits; }
    void SetImageDigits(TImageList* Value);
    TImageList* ImageMarks() const { return FImageMarks; }
    void SetImageMarks(TImageList* Value);
    // The view fountain's reserved words; a different list re-parses every row.
    TStringList* ReserveWordList() const;
    void SetReserveWordList(TStrings* Value);
    // Row marks are not compared between editors.
    virtual bool FindMarkDiffers(bool Value) const { return false; }


    // After reading: re-wrap, re-parse, not modified.
    void Loaded() override;

    // --- Events ---
    TNotifyEvent OnCaretMoved, OnChange, OnSelectionModeChange, OnTopColChange, OnTopRowChange, OnWordWrapChanged;
    TDrawLineEvent OnDrawLine;
    TSelectionChangeEvent OnSelectionChange;
    TRowChangeEvent OnRowChange;

    // --- Operations forwarded to the window-free operations ---
    virtual bool PosToRowByte(POINT Point, int& Row, int& Col) const { return FOperations->PosToRowByte(Point, Row, Col); }
    virtual bool TokenAtPos(POINT Point, bool UseFountain, std::string& Token, bool WithBrackets, int& Kind)
    {
        return FOperations->TokenAtPos(Point, UseFountain, Token, WithBrackets, Kind);
    }
    virtual void SelectTokenAtPos(POINT Point, bool UseFountain, bool WithBrackets)
    {
        FOperations->SelectTokenAtPos(Point, UseFountain, WithBrackets);
    }
    void SelectTokenAtPos(POINT Point) { SelectTokenAtPos(Point, false, false); }
    virtual void PutRowMark(int Row, int Mark) { FOperations->PutRowMark(Row, Mark); }
    virtual void DeleteRowMark(int Row, int Mark) { FOperations->DeleteRowMark(Row, Mark); }
    virtual void GotoRowMark(int Mark) { FOperations->GotoRowMark(Mark); }
    virtual bool CanUndo() const { return FOperations->CanUndo(); }
    virtual bool CanRedo() const { return FOperations->CanRedo(); }
    virtual void Undo() { FOperations->Undo(); }
    virtual void Redo() { FOperations->Redo(); }
    virtual void KeyLeft(TShiftState Shift) { FOperations->KeyLeft(Shift); }
    virtual void KeyRight(TShiftState Shift) { FOperations->KeyRight(Shift); }
    virtual void KeyUp(TShiftState Shift) { FOperations->KeyUp(Shift); }
    virtual void KeyDown(TShiftState Shift) { FOperations->KeyDown(Shift); }
    using TWinControl::KeyDown;
    using TWinControl::KeyUp;
    virtual void IndentTab() { FOperations->IndentTab(); }
    virtual void IndentBlank() { FOperations->IndentBlank(); }
    virtual void Unindent() { FOperations->Unindent(); }
    virtual void SetSelText(const std::string& S) { FOperations->SetSelText(S); }
    virtual int CurrentLineNumber() const { return FOperations->CurrentLineNumber(); }
    int Row() const { return FCaretRow; }
    void SetRow(int Value) { SetCaretRow(Value); }
    int Col() const { return FCaretColumn; }
    void SetCol(int Value) { SetCaretColumn(Value); }

    // The event operations: each fires its event when assigned.
    virtual void DoCaretMoved();
    virtual void DoDrawLine(const std::string& LineStr, int X, int Y, int Index, RECT ARect, bool Selected);
    virtual void DoSelectionChange(bool Selected);
    virtual void DoSelectionModeChange();
    virtual void DoTopColChange();
    virtual void DoTopRowChange();
    virtual void DoRowChange(int OldRow, int NewRow);

    // Empty hooks the later operations call.
    virtual void DoKeyRepeatEnd() {}
    virtual void ReservedHook() {}
    virtual void SetFindMarkVisible(bool Value) {}
    virtual void DoIMEChange() {}

    // --- Further operations a descendant overrides by name ---
    // The token at the caret selected, without the fountain's rules and without brackets.
    virtual void SelectTokenAtCaret() { SelectTokenAtPos(CaretPoint(), false, false); }
    // The fountain's token at a client point, brackets included: its kind, or its text.
    int TokenKindAt(POINT Point);
    void TokenAt(POINT Point, std::string& Token);
    // A row's background: the editor's Color.
    virtual TColor RowBackColor(int Row) const { return Color(); }
    // Shows and edits Other's rows; nothing when they are this editor's already.
    virtual void ShareScreenStrings(TTextEditor* Other);
    // The line-number bar over the rows First to Last painted again.
    virtual void RepaintLeftbar(int First, int Last) { InvalidateLeftbar(First, Last); }
    // The end marks of a selected row, in the selection's text colour.
    virtual void DrawSelRetMark(int X, int Y, TColor Color) { DrawRetMark(X, Y, Color); }
    virtual void DrawSelWrapMark(int X, int Y, TColor Color) { DrawWrapMark(X, Y, Color); }
    virtual void DrawSelHideMark(int X, int Y, TColor Color) { DrawHideMark(X, Y, Color); }

protected:
    // The ruler's bitmaps: their width (the drawing bound and two periods), sized, the digit
    // font and its coloured copies, the edge, the gauge.
    virtual int RulerBitmapWidth() const;
    virtual void SizeRulerBitmaps();
    virtual void InitRulerDigits();
    virtual void ColorRulerDigits();
    virtual void InitRulerEdge();
    virtual void InitRulerGauge();
    // The text area follows a left bar grown by DX pixels (narrowed when negative).
    virtual void ScrollForLeftbar(int DX);

public:

    // --- Scrolling and the edit-control messages (EdEditorScroll.cpp) ---
    TScrollStyle ScrollBars() const { return FScrollBars; }
    // Shows the window's scroll bars of the style and recomputes metrics and ranges.
    void SetScrollBars(TScrollStyle Value);
    // The vertical bar's largest value: with a page of the visible rows its thumb reaches
    // TopRow = row count.
    virtual int MaxTopRow() const;
    virtual int ClampTopRow(int Value) const;
    // A subclass may change or veto a scroll by rows.
    virtual int AdjustScrollRows(int Rows) { return Rows; }
    int VisibleMaxWidth() const { return FOperations->VisibleMaxWidth(); }
    // The largest column the view scrolls to, the horizontal extent and the largest TopCol.
    int LargestColumn() const;
    int HScrollRange() const;
    int HScrollMax() const;
    void UpdateScrollRanges();
    void ScrollRows(int Rows);
    void ScrollPage(int Rows);
    // Moves the pixels of ScrollRect (clipped to ClipRect) by DX, DY and paints what is
    // uncovered at once.
    virtual void ScrollText(int DX, int DY, const RECT* ScrollRect, const RECT* ClipRect);
    // The text's horizontal pixel offset: TopCol × column width.
    int TextOffset() const { return FTextOffset; }
    // Byte positions of the saved text (CR LF behind every rkLineEnd row).
    int64_t RowPosition(int Row) const;
    // The row that holds a position and the byte in it; below 0 counts as 0, beyond the
    // text as its end.
    void PositionToRowByte(int64_t Position, int& Row, int& Byte) const;

    // --- Keyboard, characters and the input method (EdEditorKeys.cpp) ---
    bool SmartHome() const { return FSmartHome; }
    void SetSmartHome(bool Value) { FSmartHome = Value; }
    bool KeepIndent() const { return FKeepIndent; }
    void SetKeepIndent(bool Value) { FKeepIndent = Value; }
    // The reading of the last input-method result and whether it was not empty.
    virtual bool HasResultReading() const { return FHasResultReading; }
    const std::string& ResultReading() const { return FResultReading; }
    virtual void ReconvertSelection() {}
    // Places the composition window at the caret with the control's font; deferred while a
    // key repeats.
    void MoveCompositionWindow();
    // The reader used from now on (nullptr: the system's); the previous one is returned.
    static TCompositionStringReader SetCompositionStringReader(TCompositionStringReader Reader);


    // --- Byte positions for the extended editor's search ---
    // The caret's byte in its row, and the byte of a column in a row (TAB fillers skipped).
    int CaretByte() const { return ByteOfColumn(FCaretRow, FCaretColumn); }
    int RowByteOfColumn(int Row, int Col) const { return ByteOfColumn(Row, Col); }

    // --- TEditorView ---
    void ClearSelection() override;
    void HideCaret() override { LockCaret(); }
    void ShowCaret() override;
    void BeginLinesUpdate() override;
    void EndLinesUpdate() override;
    int CaretRow() const override { return FCaretRow; }
    void SetCaretRow(int Value) override;
    int CaretColumn() const override { return FCaretColumn; }
    void SetCaretColumn(int Value) override;
    int TopRow() const override { return FTopRow; }
    void SetTopRow(int Value) override;
    void SetCaretByte(int Row, int Offset) override;
    void RowsChanged() override { DoChange(); }
    void InvalidateRow(int Row) override { FScreen->InvalidateRow(Row); }
    void RefreshLayout() override;
    void WordWrapChanged() override { DoWordWrapChanged(); }
    bool Loading() const override { return (ComponentState() & csLoading) != 0; }
    bool Destroying() const override { return (ComponentState() & csDestroying) != 0 || FDestroying; }
    bool Focused() const override { return TWinControl::Focused(); }
    bool InitBracketsFull() const override { return FSpeed->InitBracketsFull(); }
    int RowHeight() const override { return FRowHeight; }
    int TabSpaceCount() const override { return FCaret->TabSpaceCount(); }
    const TByteSet& Delimiters() const override { return FDelimiters; }
    // One parser, renewed when the active fountain changes.
    TRowParser* CreateParser() override;
    TEditorCaret& CaretOptions() const override { return *FCaret; }
    TEditorMargin& MarginOptions() const override { return *FMargin; }
    TEditorRuler& RulerOptions() const override { return *FRuler; }
    TEditorLeftbar& LeftbarOptions() const override { return *FLeftbar; }
    TEditorImagebar& ImagebarOptions() const override { return *FImagebar; }
    TEditorSpeed& SpeedOptions() const override { return *FSpeed; }
    // Fountain, else the view's.
    TFountain* ActiveFountain() const override;
    bool ReadOnly() const override { return FReadOnly; }
    bool Overwrite() const override { return FOverwrite; }
    bool SkipEmptyRows() const override { return FSkipEmptyRows; }
    int SpaceIndentMode() const override { return FSpaceIndentMode; }
    bool KeyRepeating() const override { return FKeyRepeating; }
    void SetCaret(int Row, int Col) override;
    const TEditorSelection& Selection() const override { return FSelection; }
    void SetSelection(const TEditorSelection& Value) override;
    void StartSelection() override;
    void ExtendSelection() override;
    void SetSelLength(int Bytes) override;
    void DeleteSelection() override { FOperations->DeleteSelection(); }
    int VisibleRowCount() const override;
    int LeftbarWidth() const override;
    void PointToRowCol(POINT Point, int& Row, int& Col) const override;
    POINT CaretPoint() const override;
    void HideUnderline() override;
    void ShowUnderline() override;
    bool IsRawRow(int Row) const override { return false; }
    void RowMarksChanged(int Row) override;
    bool TokenMove(int& Row, int& Byte, bool Forward) override;
    TEditorHitStyle HitStyle() const override { return FHitStyle; }
    void ScrollCaret() override;

    // --- Mouse, selection dragging and the mouse cursors (EdEditorMouse.cpp) ---
    // Left presses within 100 ms after the focus came are ignored, and moves with the button
    // held do nothing meanwhile. Off after construction.
    bool FocusClickSuppression() const { return FFocusClickSuppression; }
    void SetFocusClickSuppression(bool Value) { FFocusClickSuppression = Value; }
    // The clock the suppression reads, in milliseconds (GetTickCount unless a test sets one).
    void SetTickSource(std::function<DWORD()> Value) { FTickSource = std::move(Value); }
    // 0 none, 1 armed (the press fell inside a draggable selection), 2 dragging.
    int DragState() const { return FDragState; }
    bool SelectionDragArmed() const { return FDragState == 1; }
    bool SelectionDragging() const { return FDragState == 2; }
    // The left button went down on the control and has not come up (nor lost the capture).
    bool MouseButtonHeld() const { return FButtonHeld; }
    // 0 default, 1 left margin, 2 top margin, 3 in selection, 4 drag, 5 drag copy.
    int CursorKind() const { return FCursorKind; }
    void SetCursorKind(int Kind);
    // The default cursor as the control's cursor again (cursor kind 0).
    void RestoreDefaultCursor();
    // Ends an armed or running drag as Escape does: nothing moves, the selection goes.
    void CancelSelectionDrag();
    // While dragging: the drag-copy cursor with Ctrl down, else the drag cursor.
    void UpdateDragCursor(bool CtrlDown);
    // Inserts a copy of the selected text at the caret and ends the selection.
    virtual void DropCopy();
    // Moves the selected text to the caret as one undoable change of the rows it touches.
    virtual void DropMove();
    // The messages the mouse watches before the window procedure's filter (focus, capture,
    // the keys of a running drag); true when the message is done.
    bool MouseMessage(TMessage& Message);

    // A context menu asked for from the keyboard opens at the caret.
    POINT KeyboardPopupPoint() const override { return CaretPoint(); }

protected:
    // A subclass takes a press or a release by answering true; MouseUpHandled completes it.
    virtual bool MouseDownHook() { return false; }
    virtual bool MouseUpHook() { return false; }
    virtual void MouseUpHandled() {}
    // The client point of the press or release the hooks are asked about.
    POINT MouseHookPoint() const { return FMouseHookPoint; }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // Row and display column under a client point; above the text area the row before the
    // top row. Round takes the nearer column boundary.
    void MouseRowCol(int X, int Y, bool Round, int& Row, int& Col) const;
    bool PointInDraggableSelection(int X, int Y) const;
    // SetCaret, and a free caret past the row's end.
    void MouseSetCaret(int Row, int Col);
    // Whole rows from the first row-selected row to Row.
    void SelectRows(int Row);
    // The caret placed at the end of Row's selection in whole rows.
    void RowSelectionEnd(int Row, int& CaretRow, int& CaretCol) const;
    void EndDrag();
    bool CtrlDown() const;

    bool FFocusClickSuppression = false;
    bool FFocusClickArmed = false;
    DWORD FFocusTick = 0;
    std::function<DWORD()> FTickSource = [] { return GetTickCount(); };
    POINT FPressPoint{};
    POINT FMouseHookPoint{};
    int FDragState = 0;
    bool FRowSelecting = false;
    int FRowSelectFirst = 0;
    int FRowSelectEnd = 0;
    bool FRowSelectLastNoLineEnd = false;
    bool FInSelection = false;
    bool FButtonHeld = false;
    // The real button-up is on its way: its capture release is no loss.
    bool FReleasing = false;
    int FCursorKind = 0;

protected:
    // Factories: a descendant's object is used everywhere.
    virtual std::shared_ptr<TEditorScreenStrings> CreateScreenStrings();
    virtual std::unique_ptr<TEditorStrings> CreateEditorStrings();
    virtual std::unique_ptr<TEditorScreen> CreateEditorScreen();
    virtual std::unique_ptr<TEditorViewInfo> CreateViewInfo();
    virtual std::unique_ptr<TEditorCaret> CreateCaret();
    virtual std::unique_ptr<TEditorMarks> CreateMarks();
    virtual std::unique_ptr<TEditorMargin> CreateMargin();
    virtual std::unique_ptr<TEditorImagebar> CreateImagebar();
    virtual std::unique_ptr<TEditorLeftbar> CreateLeftbar();
    virtual std::unique_ptr<TEditorRuler> CreateRuler();
    virtual std::unique_ptr<TEditorSpeed> CreateSpeed();
    // Owned by the editor as a component.
    virtual TEditorPopupMenu* CreatePopupMenu();
    // The nine off-screen bitmaps, empty until painting sizes and fills them.
    virtual void CreateBitmaps();
    virtual void FreeBitmaps();
    virtual void GetDelimiters() { FDelimiters = DefaultDelimiters(); }

    // By Sender's class: marks set the underline allowance, the view and fountains re-parse;
    // with a window layout and repaint follow.
    virtual void OptionChanged(TObject* Sender);
    virtual void DoChange();
    virtual void DoWordWrapChanged();
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    // Without a window name; the caption follows by WM_SETTEXT.
    void CreateWindowHandle(const TCreateParams& Params) override;
    void ColorChanged() override;
    void Ctl3DChanged() override;

    // Set while the mouse drags the selection: ReadOnly holds still then.
    virtual bool SelDragging() const { return false; }

    struct TBitmaps
    {
        std::unique_ptr<TBitmap> Background, LeftbarEdge, RulerEdge, RulerGauge, Ruler, RulerMark, RulerDigits,
            RulerDigitsColor, RulerDigitsMark;
    };
    TBitmaps FBitmaps;

    // Later operations the core calls; painting, caret and scrolling give them their work.
    virtual void InitLeftbarEdge();
    virtual void InitBackground();
    virtual void InitRuler();

    // --- Scrolling, keyboard and the input method ---
    void WndProc(TMessage& Message) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;
    void DefaultHandler(TMessage& Message) override;

    // Wires an option object's OnChange to OptionChanged with the object as sender.
    template <class T>
    std::unique_ptr<T> Wired(std::unique_ptr<T> Option)
    {
        T* sender = Option.get();
        Option->SetOnChange([this, sender](TObject*) { OptionChanged(sender); });
        return Option;
    }

private:
    TWrapRules Rules() const;
    void AttachRows(std::shared_ptr<TEditorScreenStrings> Rows);
    void DetachRows();
    // Stores the fountain, joins its notifier, re-parses and repaints.
    void UseFountain(TFountain* Value);
    void SetImageList(TImageList*& Field, TImageList* Value);
    void Repaint();
    int ColumnOfByte(int Row, int Byte) const;
    int ByteOfColumn(int Row, int Col) const;

    std::shared_ptr<TEditorScreenStrings> FRows;
    std::unique_ptr<TEditorStrings> FLines;
    std::unique_ptr<TEditorScreen> FScreen;
    std::unique_ptr<TEditorViewInfo> FView;
    std::unique_ptr<TEditorCaret> FCaret;
    std::unique_ptr<TEditorMarks> FMarks;
    std::unique_ptr<TEditorMargin> FMargin;
    std::unique_ptr<TEditorImagebar> FImagebar;
    std::unique_ptr<TEditorLeftbar> FLeftbar;
    std::unique_ptr<TEditorRuler> FRuler;
    std::unique_ptr<TEditorSpeed> FSpeed;
    std::unique_ptr<TEditorOperations> FOperations;
    TByteSet FDelimiters;
    TFountain* FFountain = nullptr;
    // The one parser the rows get while the active fountain stays.
    TFountain* FParserFountain = nullptr;
    std::unique_ptr<TFountainParser> FParser;
    TImageList* FImageDigits = nullptr;
    TImageList* FImageMarks = nullptr;
    TBorderStyle FBorderStyle = bsNone;
    bool FWantReturns = true;
    bool FWantTabs = true;
    TEditorSelection FSelection;
    TEditorHitStyle FHitStyle = hsSelect;
    TEditorScrollbarSumOption FScrollbarSumOption = tsAutoSize;
    bool FHScrollMax = true;
    int FRowMargin = 0;
    int FRowHeight = 0;
    int FCaretRow = 0;
    int FCaretColumn = 0;
    int FTopRow = 0;
    int FCaretLocks = 0;
    int FUnderlineLocks = 0;
    int FLinesUpdates = 0;
    bool FReadOnly = false;
    bool FOverwrite = false;
    bool FSkipEmptyRows = true;
    int FSpaceIndentMode = 0;
    bool FKeyRepeating = false;
    bool FModified = false;
    bool FDestroying = false;

    // --- Scrolling and the edit-control messages ---
    bool ScrollMessage(TMessage& Message);
    bool EditMessage(TMessage& Message);
    void WMVScroll(TMessage& Message);
    void WMHScroll(TMessage& Message);
    void WMGetText(TMessage& Message);
    void WMCharFromPos(TMessage& Message);
    void ReadScreenBound();
    TScrollStyle FScrollBars = ssNone;
    int FTextOffset = 0;
    bool FUpdatingRanges = false;

    // --- Keyboard, characters and the input method ---
    // Swallows what must not reach a control whose left button is held or whose
    // selection is dragged; true when the message is done.
    bool FilterMessage(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMKeyUp(TMessage& Message);
    void WMChar(TMessage& Message);
    void WMImeComposition(TMessage& Message);
    void WMImeNotify(TMessage& Message);
    void TypeBytes(const std::string& Bytes);
    void DeleteKey();
    void BackspaceKey();
    void TabCharKey(TShiftState Shift);
    void SpaceKey(TShiftState Shift);
    void EnterKey(TShiftState Shift);
    bool SelectionHoldsLineBreak() const;
    void EndHit();
    // Puts Text in place of Rows rows from First (one undo step) and the caret Offset bytes
    // behind the start of First.
    void ReplaceLine(int First, int Rows, const std::string& Text, int Offset);
    void UnindentAtCaret();
    void EndPendingInput();
    void DoDeferredCompositionMove();
    void PlaceCompositionWindow();
    bool FSmartHome = false;
    bool FKeepIndent = false;
    bool FLeftHeld = false;
    bool FHasResultReading = false;
    std::string FResultReading;
    int FPendingComposition = 0;
    std::string FPendingResult;
    int FHeldLead = -1;
    int FCandidateLocks = 0;
    bool FCompositionMoveDeferred = false;


    // --- Caret, selection and clipboard (EdEditorCaret.cpp) ---
public:
    int TopCol() const { return FTopCol; }
    virtual void SetTopCol(int Value);
    void SetOverwrite(bool Value);
    virtual void LockCaret();
    virtual void UnlockCaret();
    virtual void HideEditorCaret();
    virtual void ShowEditorCaret();
    virtual bool CaretOutOfView() const;
    virtual void SetCaretPosition();
    virtual void InitCaretShape();
    virtual void ScrollToCaret();
    virtual void UpdateCaret();
    // The system caret is shown.
    bool CaretShown() const { return FCaretShown; }
    // The row and column under a client point; Round: the column boundary nearer to it.
    void PointToRowCol(POINT Point, int& Row, int& Col, bool Round) const;
    // From the anchor to the caret; repaints what changed and reports the range.
    virtual void UpdateSelection();
    bool BoxMode() const { return FSelection.BoxMode; }
    void SetBoxMode(bool Value);
    // Byte counts of the saved text (a line end counts 2).
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    std::string SelText() const;
    // The selected rows (box) or lines (stream).
    void GetSelStrings(TStrings* List) const;
    virtual void HitToSelection();
    virtual void CopyToClipboard();
    virtual void PasteFromClipboard();
    void Cut();
    void Delete() { DeleteSelection(); }
    virtual void SelectAll();
    virtual bool PosInSelection(int Row, int Col) const;
    virtual bool CanDragSelection() const;
    virtual bool SelectionInactive() const;
    // Searches the rows for Pattern (so* options) from the selection or the caret; True when
    // a hit was found and selected.
    virtual bool FindText(const std::string& Pattern, int Options);
    // The clipboard formats of box text.
    static UINT BoxClipboardFormat();
    static UINT MSDevColumnFormat();
    static bool HasBoxClipboard();

protected:
    void DoEnter() override;
    void DoExit() override;
    // Column normalisation after a caret move; Direction < 0 left, > 0 right.
    void NormalizeColumn(int Direction, bool RowChanged);
    // The mouse drags a selection: the free-row rule does not apply.
    bool FMouseDrag = false;
    // A caret move outside ScrollToCaret's reach: normalisation does not update the caret.
    int FCaretBatch = 0;

private:
    int RowLength(int Row) const;
    int RowEndColumn(int Row) const;
    // Offset bytes behind the start of Row, walked down the rows as SetCaretByte does: the
    // row it falls in and the byte in that row.
    void RowByteOf(int& Row, int& Offset) const;
    // Of a box row: the first byte and the byte behind the characters whose first column
    // lies between the box edges.
    void BoxBytes(int Row, int& Start, int& End) const;
    std::string BoxRowText(int Row) const;
    void RepaintSelectionRows(int FirstRow, int LastRow);
    // Repaints what differs between two drawn selections of one mode.
    void RepaintSelectionChange(const TEditorSelection& Old, const TEditorSelection& New);
    void RepaintSelectionCells(int Row, int FromCol, int ToCol);
    int FTopCol = 0;
    int FPrevRow = 0;
    int FKeepColumn = 0;
    bool FKeepColumnSet = false;
    bool FCaretShown = false;
    int FHitCaretWidth = 0;

    // --- Layout and painting (EdEditorPaint.cpp) ---
public:
    int ColWidth() const { return FColWidth; }
    int CharHeight() const { return FCharHeight; }
    int VisibleColCount() const;
    // Digit columns of the left bar.
    int LeftbarColumn() const { return FLeftbarColumn; }
    // Rows are drawn token by token with transparent backgrounds (an italic font or fountain).
    bool PerTokenMode() const { return FPerToken; }
    // Recomputes the metrics from the font and the options (with a window).
    virtual void UpdateMetrics();
    virtual void UpdateImagebarWidth();
    virtual void UpdateLeftbarColumn();
    virtual void UpdateLeftbarWidth();
    virtual void UpdateRulerHeight();
    virtual void InvalidateLeftbar(int FirstRow, int LastRow);
    // The rows from Row down moved by Rows (down when positive) in the rows: their pixels follow
    // (the image bar with them, the left bar not) and what is uncovered is repainted.
    virtual void ScrollRowsFrom(int Row, int Rows);
    virtual void PaintLeftbar(int FirstRow, int LastRow);
    virtual void PaintImagebar(int FirstRow, int LastRow);
    virtual void PaintRuler();
    virtual void DrawRulerNumbers(HDC DC, int FirstCol, int LastCol, TColor Color, TColor BkColor);
    virtual void DrawRulerMark();
    virtual void EraseRulerMark();
    virtual void PaintRow(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y);
    virtual void PaintRowBackground(const RECT& Rect, int X, int Row, const std::string& Text, int Y);
    virtual void PaintSelectedRow(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text,
                                  int Y);
    virtual void DrawTextOut(const RECT& Rect, int X, UINT Options, const std::string& Text, int Y);
    virtual void DrawEofMark(int X, int Y, TColor BkColor);
    virtual void DrawRetMark(int X, int Y, TColor Color);
    virtual void DrawWrapMark(int X, int Y, TColor Color);
    virtual void DrawHideMark(int X, int Y, TColor Color);
    virtual void DrawUnderline();
    virtual void EraseUnderline();
    // Bottom of the caret row's character cell, where its underline runs.
    virtual int UnderlineTop() const;

protected:
    void CreateWnd() override;
    void Resize() override;
    void FontChanged() override;
    void Paint() override;

    // The left bar's width follows the digits of its largest number.
    void FollowLeftbarDigits();
    // A font of the control's with another style.
    HFONT StyledFont(TFontStyles Style);
    // Each token of the row with its first and end column, in order, until Visit answers false.
    void WalkTokens(TFountainParser* Parser, int Row, const std::string& Text,
                    const std::function<bool(int Col, int EndCol, TFountainColor* Color)>& Visit);
    // The mark behind a row's text: line end, wrap, end of file or the hidden rest.
    // Selected: the selection's variants in MarkColor.
    void DrawEndMark(int Row, const std::string& Text, int X, int Y, TColor MarkColor, TColor BkColor, bool Selected);

private:
    // Client rectangle of a row of the view.
    RECT RowRect(int Row) const;
    // Pixel x of column 0 of the rows.
    int ColumnZeroX() const { return FOperations->TextLeft() - FTopCol * FColWidth; }
    // The row's tokens drawn over the background; Selected: only the font style changes.
    void PaintTokens(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y,
                     TColor SelectedColor);
    // The unselected row drawn in runs of equal colours, each glyph once; false where the
    // background-then-tokens road must draw it (per-token mode, no parser, a row too wide).
    bool PaintRowRuns(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y);
    // The ruler's numbers drawn anew when the period start at or left of TopCol changes.
    void UpdateRulerNumbers();
    int FRulerBase = -1;
    int FColWidth = 0;
    int FCharHeight = 0;
    int FLeftbarColumn = 0;
    int FLeftbarWidthPx = 0;
    int FImagebarWidthPx = 0;
    bool FPerToken = false;
    // The advance table handed to every text output: one column width per byte of the longest
    // text drawn (32 768 columns and the trail byte of a character cut there: 32 769 entries).
    std::vector<int> FAdvance;
    TFont FStyledFonts[16];
    // The row whose underline is drawn, -1 when none is.
    int FUnderlineRow = -1;
    int FRulerMarkCol = -1;
};

// A new T (a TTextEditor) with its factories run.
template <class T, class... Args>
T* CreateTextEditor(TComponent* AOwner, Args&&... args)
{
    std::unique_ptr<T> editor(new T(AOwner, std::forward<Args>(args)...));
    editor->AfterConstruction();
    return editor.release();
}
