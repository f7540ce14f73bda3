// The side-by-side text pane of the result window: lines with their own background colours
// and gutter numbers in a fixed-pitch layout, a caret and a selection in character offsets,
// and scrolling by lines and columns. The lines live in TLines (DiffLines.h); painting,
// caret, mouse and scrolling are in DiffEditor.cpp, keys and editing in DiffEditorEdit.cpp.
#pragma once

#include "compare/DiffLines.h"

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TPaintLeftMarginEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, const RECT& Rect, int LineIndex, int Number)>;
using TDropFilesEvent = std::function<void(TObject* Sender, const std::string& FileName, bool& Handled)>;

class TDiffEdit : public TCustomControl, private TLinesObserver
{
public:
    static constexpr int LeftMargin = 4;
    static constexpr int TopMargin = 4;
    static constexpr int MinLongestLine = 60;
    // A column past every line's end: moves to it stop at the line's end.
    static constexpr int EndOfLine = 65535;

    explicit TDiffEdit(TComponent* AOwner);
    ~TDiffEdit() override;
    std::string ClassName() const override { return "TDiffEdit"; }

    TLines* Lines() const { return FLines.get(); }
    void SetColor(TColor Value) override;
    TColor ModifiedLineColor() const { return FModifiedLineColor; }
    void SetModifiedLineColor(TColor Value);
    bool AutoLineNum() const { return FAutoLineNum; }
    void SetAutoLineNum(bool Value);
    int GutterWidth() const { return FGutterWidth; }
    void SetGutterWidth(int Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    int TabCount() const { return FTabCount; }
    void SetTabCount(int Value);

    int TopLine() const { return FTopLine; }
    int LeftCol() const { return FLeftCol; }
    int VisibleLines() const { return FVisibleLines; }
    int VisibleColumns() const { return FVisibleCols; }
    int CharWidth() const { return FCharWidth; }
    int LineHeight() const { return FLineHeight; }
    int LongestLine() const { return FLongestLine; }
    int ScrollShift() const { return FScrollShift; }
    POINT CaretPt() const { return FCaretPt; }
    int CaretOffset() const { return FCaretOffset; }
    int Anchor() const { return FAnchor; }
    TUndo* Undo() { return &FUndo; }

    int SelStart() const { return std::min(FAnchor, FCaretOffset); }
    int SelLength() const { return std::abs(FCaretOffset - FAnchor); }
    void SetSelStart(int Value);
    void SetSelLength(int Value);

    POINT PosFromOffset(int Offset) const;
    int OffsetFromPos(POINT Pos) const;
    POINT PointToPos(int X, int Y) const;
    void SetCaret(POINT Pos, bool Collapse);
    void GotoPos(POINT Pos);
    void ScrollToLine(int Line);
    void ScrollToColumn(int Column);
    void ScrollCaretIntoView();
    void UpdateCaret();
    void UpdateScrollBars();

    // The selected bytes, lines joined by CR LF; "" without a selection.
    std::string SelText() const;
    // Removes the selected text (nothing when read-only) and puts the caret at its start.
    void DeleteSelection();
    // Replaces the selection with Text (CR LF, LF or CR break lines) and puts the caret
    // after it; nothing when read-only.
    void InsertText(const std::string& Text);
    // Clipboard (as text): Copy and Cut work read-only too; Cut then removes nothing.
    void Cut();
    void Copy();
    void Paste();

    const TNotifyEvent& OnScroll() const { return FOnScroll; }
    void SetOnScroll(TNotifyEvent Value) { FOnScroll = std::move(Value); }
    const TNotifyEvent& OnSelectionChange() const { return FOnSelectionChange; }
    void SetOnSelectionChange(TNotifyEvent Value) { FOnSelectionChange = std::move(Value); }
    const TNotifyEvent& OnCaretPtChange() const { return FOnCaretPtChange; }
    void SetOnCaretPtChange(TNotifyEvent Value) { FOnCaretPtChange = std::move(Value); }
    const TPaintLeftMarginEvent& OnPaintLeftMargin() const { return FOnPaintLeftMargin; }
    void SetOnPaintLeftMargin(TPaintLeftMarginEvent Value) { FOnPaintLeftMargin = std::move(Value); }
    const TDropFilesEvent& OnDropFiles() const { return FOnDropFiles; }
    void SetOnDropFiles(TDropFilesEvent Value);

    void WndProc(TMessage& Message) override;

protected:
    // A typed character: 7 deletes forward, 8 backward, 13 breaks the line, 9 and 32 to
    // 255 are inserted (a double-byte character comes as two calls).
    virtual void ProcessChar(char Ch);
    virtual void SelectionChanged();
    virtual void CaretPtChanged();
    // A dragged selection was dropped at the caret: the text moves there.
    virtual void DropSelection();
    void KeyDown(WORD& Key, TShiftState Shift) override;

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Paint() override;
    void Resize() override;
    void FontChanged() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyPress(char& Key) override;
    void DoEnter() override;
    void DoExit() override;

private:
    enum TMouseMode { mmNone, mmSelecting, mmDragging };

    // What TLines reports.
    TColor NewLineColor() const override { return Color(); }
    void LineLengthSeen(int Length) override;
    void LinesCleared() override;
    void LinesAssigning() override { FUndo.Clear(); }
    void LinesChanged() override;
    void LineFlagsChanged() override { Invalidate(); }

    void UpdateMetrics();
    void UpdatePageSize();
    int HorzLimit();
    int VertLimit() const;
    void SetTopLine(int Value);
    void SetLeftCol(int Value);
    void Scrolled();
    void WMVScroll(TMessage& Message);
    void WMHScroll(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMDropFiles(TMessage& Message);
    void PaintRow(int Row, int LineIndex, TColor GutterColor, bool HasFocus);
    int DisplayColumn(const std::string& Line, int X) const;
    int AutoGutterWidth() const;
    TColor LineBackground(const TDiffLineObj* Obj) const;
    void CreateCaretNow();
    void DestroyCaretNow();

    // Caret moves of the keyboard; each ends with FinishMove.
    void MoveVertical(int Line, bool Extend);
    void MoveHorizontal(int X, bool Wrap, bool RightVariant, bool Extend);
    void WordLeft(bool Extend);
    void WordRight(bool Extend);
    void FinishMove(bool Extend);
    // Step 1 of typing: an empty pane gets one empty line.
    void EnsureLine();
    void FinishEdit();
    TUndo::TEntry NewUndoEntry(int Kind, const std::string& Text, int Bytes) const;

    std::unique_ptr<TLines> FLines;
    TUndo FUndo;
    TColor FModifiedLineColor = 0xE0E0E0;
    bool FAutoLineNum = true;
    int FGutterWidth = 0;
    bool FReadOnly = false;
    bool FWantTabs = false;
    int FTabCount = 4;

    POINT FCaretPt{0, 0};
    int FAnchor = 0;
    int FCaretOffset = 0;
    int FDesiredCol = 0;
    int FTopLine = 0;
    int FLeftCol = 0;
    int FVisibleLines = 0;
    int FVisibleCols = 0;
    int FCharWidth = 8;
    int FLineHeight = 16;
    int FLongestLine = MinLongestLine;
    int FScrollShift = 0;
    TMouseMode FMouseMode = mmNone;
    bool FCaretCreated = false;
    bool FCaretShown = false;
    int FLastSelStart = 0;
    int FLastSelLength = 0;
    POINT FLastCaret{0, 0};

    TNotifyEvent FOnScroll, FOnSelectionChange, FOnCaretPtChange;
    TPaintLeftMarginEvent FOnPaintLeftMargin;
    TDropFilesEvent FOnDropFiles;
};

// Number of decimal digits of N (at least 1).
int DecimalDigits(int N);
