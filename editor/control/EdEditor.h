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

#include <algorithm>
#include <memory>
#include <string>

class TTextEditor;

using TDrawLineEvent = std::function<void(TObject* Sender, const std::string& LineStr, int X, int Y, int Index,
                                          RECT ARect, bool Selected)>;
using TSelectionChangeEvent = std::function<void(TObject* Sender, bool Selected)>;
using TRowChangeEvent = std::function<void(TObject* Sender, int OldRow, int NewRow)>;

enum TEditorScrollbarSumOption { tsFixSize, tsAutoSize };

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
    // The editor's Color.
    TColor RowBackColor() const { return Color(); }
    // Row marks are not compared between editors.
    virtual bool FindMarkDiffers(bool Value) const { return false; }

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

    // Empty hooks the later operations call.
    virtual void DoKeyRepeatEnd() {}
    virtual void ReservedHook() {}
    virtual void SetFindMarkVisible(bool Value) {}
    virtual void DoIMEChange() {}
    virtual void RepaintLeftbar();

    // Operations the extended editor overrides, with plain bodies until the control builds them.
    virtual void UpdateLeftbarWidth() {}
    virtual void InitCaretShape() {}
    virtual void DoTopColChange()
    {
        if (OnTopColChange)
            OnTopColChange(this);
    }
    // A scroll by Rows rows may be changed or refused (0).
    virtual int AdjustScrollRows(int Rows) { return Rows; }
    virtual int ClampTopRow(int Value) const { return std::clamp(Value, 0, ScreenStrings().Count()); }
    virtual int MaxTopRow() const { return std::max(0, ScreenStrings().Count() + VisibleRowCount() - 1); }
    virtual bool SelectionInactive() const
    {
        return !HandleAllocated() || (Selection().State != 2 && Selection().State != 3);
    }
    virtual bool PosInSelection(int Row, int Col) const { return false; }

    // --- Byte positions for the extended editor's search ---
    // The caret's byte in its row, and the byte of a column in a row (TAB fillers skipped).
    int CaretByte() const { return ByteOfColumn(FCaretRow, FCaretColumn); }
    int RowByteOfColumn(int Row, int Col) const { return ByteOfColumn(Row, Col); }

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
    std::unique_ptr<TRowParser> CreateParser() override;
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
    virtual void CreateBitmaps() {}
    virtual void FreeBitmaps() {}
    virtual void GetDelimiters() { FDelimiters = DefaultDelimiters(); }

    // By Sender's class: marks set the underline allowance, the view and fountains re-parse;
    // with a window layout and repaint follow.
    virtual void OptionChanged(TObject* Sender);
    virtual void DoChange();
    virtual void DoWordWrapChanged();
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;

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
