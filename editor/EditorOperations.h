// The editor's text operations, free of any window: text geometry, typing, block editing,
// row marks, undo, caret moves and tokens. They work on the shared rows and reach the editor
// only through TEditorView, so tests drive them without a window and the control forwards
// its operations of the same names here.
#pragma once

#include "editor/EdFountain.h"
#include "editor/EditorOptions.h"
#include "editor/EditorScreen.h"

#include <cstdint>
#include <string>
#include <string_view>

// A parser of the base character classes, made without a fountain: no reserved words, no
// brackets, no colours.
class TTokenParser : public TFountainParser
{
public:
    TTokenParser();
    bool IsReserveWord() override { return false; }
    bool IsBracketStart() override { return false; }
    TFountainColor* TokenColor() override { return nullptr; }
};

// Nothing is drawn beyond this column and the caret cannot pass it.
constexpr int MaxDrawColumn = 32768;

class TEditorOperations
{
public:
    TEditorOperations(TEditorScreenStrings& Rows, TEditorView& View) : FRows(Rows), FView(View) {}

    // --- Geometry ---
    // Display width of S's leading blanks (space, TAB, ideographic space); -1 for "".
    int LeadingBlankWidth(std::string_view S) const;
    std::string LeadingBlanks(std::string_view S) const;
    // LeadingBlanks of the nearest line above Row's line whose first row is not empty.
    std::string IndentOfPreviousLine(int Row) const;
    // Byte offset within its logical line of the character at column Col of Row; -1 outside.
    int LineOffsetOf(int Row, int Col) const;
    int RowWidth(int Row) const;
    std::string ExpandedRow(int Row) const;
    // Left edge of the text in client pixels, and the top of the text area.
    int TextLeft() const;
    int TextTop() const;

    // --- Text changes (each one ReplaceRows) ---
    // Typing at the caret or over the selection.
    void InsertText(const std::string& S);
    // Replaces the selection by S, or inserts S at the caret.
    void SetSelText(const std::string& S);
    // Pastes the lines of S as a rectangle.
    void PasteBox(const std::string& S);
    // Removes the selected part (stream or box) and puts the caret at its start.
    void DeleteSelection();
    // The selection's rows without the selected part; each row's Position is the 1-based
    // byte where the cut was. Never splits a double-byte character or a TAB.
    void SelectionCut(TEditorStringList& Cut) const;
    void IndentTab();
    void IndentBlank();
    void IndentSoftTab();
    void Unindent();
    void TabKey(bool Blank);

    // --- Marks, undo, row queries ---
    void PutRowMark(int Row, int Mark);
    void DeleteRowMark(int Row, int Mark);
    void GotoRowMark(int Mark);
    bool CanUndo() const { return FRows.UndoObj().CanUndo(); }
    bool CanRedo() const { return FRows.UndoObj().CanRedo(); }
    void Undo();
    void Redo();
    TRowKind RowKind(int Row) const;
    std::string RowText(int Row) const;
    int LineOfRow(int Row) const;
    int64_t TextLength() const;
    int CurrentLineNumber() const;
    int CaretLineColumn() const;

    // --- Scroll measures ---
    // Widest visible row (tab-expanded), counted no further than MaxDrawColumn + 1; with word
    // wrap at least WrapByte.
    int VisibleMaxWidth() const;
    static int VisibleRowCountOf(int Height, int TextTop, int RowHeight, bool HScrollBar, int HScrollBarHeight);
    static int HScrollRangeOf(bool WordWrap, int WrapByte, bool HScrollMax, int LeftColumn, int VisibleColumns,
                              int MaxWidth);
    static int HScrollMaxOf(int Range, int VisibleColumns);

    // --- Caret moves ---
    void KeyLeft(TShiftState Shift);
    void KeyRight(TShiftState Shift);
    void KeyUp(TShiftState Shift);
    void KeyDown(TShiftState Shift);

    // --- Tokens ---
    // Row and byte of the character at a client point.
    bool PosToRowByte(POINT Point, int& Row, int& Col) const;
    bool TokenAtPos(POINT Point, bool UseFountain, std::string& Token, bool WithBrackets, int& Kind);
    void SelectTokenAtPos(POINT Point, bool UseFountain, bool WithBrackets);
    void SelectTokenAtPos(POINT Point) { SelectTokenAtPos(Point, false, false); }
    void SelectTokenAtCaret() { SelectTokenAtPos(FView.CaretPoint(), false, false); }
    int TokenKindAt(POINT Point);
    void TokenAt(POINT Point, std::string& Token);

private:
    struct TFoundToken
    {
        int LineRow = 0;
        int Start = 0;
        int Length = 0;
        int Kind = 0;
        std::string Text;
    };
    enum TBlockOp { boTab, boBlank, boSoftTab, boUnindent };

    TWrapRules Rules() const;
    // Byte of column Col in Row: the column less the TAB fillers before it (beyond the end
    // the extra columns count as bytes).
    int ByteOfColumn(int Row, int Col) const;
    int ColumnOfByte(int Row, int Byte) const;
    // Bytes from the start of row From to the start of row To (line ends counted 2).
    int64_t BytesBetween(int From, int To) const;
    // The row ReplaceRows keeps in place when it changes Row: the caret is counted from it.
    int StableRowAbove(int Row) const;
    // The byte where a box column goes into a row: never inside a character.
    int BoxPlace(const std::string& Text, int Column) const;
    bool HasSelection() const { return FView.Selection().State == 2; }
    bool IsLineStart(int Row) const;
    // Rows from the selection's first to its last (within the text).
    int SelectionRowCount() const;
    // Replaces the selection or inserts at the caret; Typing applies the free-caret and
    // overwrite rules of typing.
    void ReplaceText(const std::string& S, bool Typing);
    void BlockOperation(TBlockOp Op);
    void BoxBlockOperation(TBlockOp Op);
    bool FindToken(POINT Point, bool UseFountain, bool WithBrackets, TFoundToken& Found);
    void SetRowMarkBit(int Row, int Mark, bool On);
    int FirstRowWithMark(int Mark) const;
    void Extend(TShiftState Shift);
    // The caret to the word-wise position the editor finds, when it finds one.
    void TokenMoveCaret(bool Forward);

    TEditorScreenStrings& FRows;
    TEditorView& FView;
};
