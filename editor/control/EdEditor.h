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

#include <memory>
#include <string>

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
// Which scroll bars the window shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The editor's context menu: it knows its editor; its commands act on it.
class TEditorPopupMenu : public TPopupMenu
{
public:
    TEditorPopupMenu(TComponent* AOwner, TTextEditor* Editor) : TPopupMenu(AOwner), FEditor(Editor) {}
    std::string ClassName() const override { return "TEditorPopupMenu"; }
    TTextEditor* Editor() const { return FEditor; }

private:
    TTextEditor* FEditor;
};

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
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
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
    // The editor's Color.
    TColor RowBackColor() const { return Color(); }
    // Row marks are not compared between editors.
    virtual bool FindMarkDiffers() const { return false; }

    // Shows and edits Other's rows; nothing when they are this editor's already.
    void ShareScreenStrings(TTextEditor* Other);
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
    virtual void RepaintLeftbar();

    // --- TEditorView ---
    void ClearSelection() override;
    void HideCaret() override { ++FCaretLocks; }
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
    int LeftbarWidth() const override { return 0; }
    void PointToRowCol(POINT Point, int& Row, int& Col) const override;
    POINT CaretPoint() const override;
    void HideUnderline() override { ++FUnderlineLocks; }
    void ShowUnderline() override;
    bool IsRawRow(int Row) const override { return false; }
    void RowMarksChanged(int Row) override { InvalidateRow(Row); }
    bool TokenMove(int& Row, int& Byte, bool Forward) override { return false; }
    TEditorHitStyle HitStyle() const override { return FHitStyle; }
    void ScrollCaret() override {}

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
    // Then metrics, ranges and the bitmaps of the bars and the ruler.
    void CreateWnd() override;
    void FontChanged() override;
    void ColorChanged() override;
    void Ctl3DChanged() override;

    // Set while the mouse drags the selection: ReadOnly holds still then.
    virtual bool SelDragging() const { return false; }
    // The left bar's digit columns for the rows as they are: min(8, max(Column, digits)).
    int LeftbarDigits() const;

    struct TBitmaps
    {
        std::unique_ptr<TBitmap> Background, LeftbarEdge, RulerEdge, RulerGauge, Ruler, RulerMark, RulerDigits,
            RulerDigitsColor, RulerDigitsMark;
    };
    TBitmaps FBitmaps;

    // Later operations the core calls; painting, caret and scrolling give them their work.
    virtual void UpdateMetrics() {}
    virtual void UpdateScrollRanges() {}
    virtual void UpdateLeftbarWidth() {}
    virtual void InitLeftbarEdge() {}
    virtual void InitBackground() {}
    virtual void InitRuler() {}
    virtual void UpdateCaret() {}
    virtual void ScrollToCaret() {}
    virtual void SetCaretPosition() {}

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
    TScrollStyle FScrollBars = ssNone;
    bool FWantReturns = true;
    bool FWantTabs = true;
    int FLeftbarDigits = 0;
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
};

// A new T (a TTextEditor) with its factories run.
template <class T, class... Args>
T* CreateTextEditor(TComponent* AOwner, Args&&... args)
{
    std::unique_ptr<T> editor(new T(AOwner, std::forward<Args>(args)...));
    editor->AfterConstruction();
    return editor.release();
}
