// The extended editor's base: extra marks, guide lines, file loading by wide file name and the
// slots of the search, painting and editing aids that its descendants fill in.
#pragma once

#include "editor/EdFountain.h"
#include "editor/control/EdEditor.h"
#include "framework/Handles.h"
#include "support/UniClasses.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTovikEditorBase;

// The unit's start-up, counted like the editor control's: it registers the input methods'
// reconversion messages once per process.
struct TTovikEditorBaseUnit
{
    TTovikEditorBaseUnit();
    ~TTovikEditorBaseUnit();
};
static const TTovikEditorBaseUnit TovikEditorBaseUnitStart;
// "MSIMEReconvert" and "Atok Message for ReconvertString"; 0 before the start-up.
UINT ReconvertMessage();
UINT AtokReconvertMessage();

enum TTovikExSearchOption {
    tvMatchCase,
    tvRegexp,
    tvFuzzy,
    tvWholeWord,
    tvFindArea,
    tvFastReplace,
    tvEscSeq,
    tvNextEditor,
    tvSelectAreaSearch,
};
// A set of TTovikExSearchOption: bit (1 << option).
using TTovikExSearchOptions = unsigned;
constexpr TTovikExSearchOptions ExSearchOption(TTovikExSearchOption Option) { return 1u << Option; }

// One hit of a search in a logical line.
struct FindHit
{
    int Start = 0; // 1-based byte
    int Length = 0;
    std::vector<std::string> Captures;
};
using TFindHits = std::vector<FindHit>;

// Sender, var IsNeedDraw.
using TTovikAllDrawEvent = std::function<void(TObject* Sender, bool& IsNeedDraw)>;

// The extra marks: 17 option objects, each reporting to this object, which reports to the
// editor.
class TTovikEditorExMarks : public TNotifyPersistent
{
public:
    TTovikEditorExMarks();
    std::string ClassName() const override { return "TTovikEditorExMarks"; }
    const TPropList& PublishedProperties() const override;
    // From another marks object: all 17 in one update; a SyntaxWordMark or CurrentLine left
    // without a colour gets its default back.
    void Assign(TPersistent* Source) override;

    TEditorMark* DBSpaceMark() const { return FDBSpaceMark.get(); }
    TEditorMark* SpaceMark() const { return FSpaceMark.get(); }
    TEditorMark* TabMark() const { return FTabMark.get(); }
    TEditorMark* FindMark() const { return FFindMark.get(); }
    TEditorMark* ParenMark() const { return FParenMark.get(); }
    TFountainColor* Hit() const { return FHit.get(); }
    TEditorMark* DoubleByte() const { return FDoubleByte.get(); }
    TEditorMark* HalfDoubleByte() const { return FHalfDoubleByte.get(); }
    TEditorMark* EvenLine() const { return FEvenLine.get(); }
    TEditorMark* SeigyoCode() const { return FSeigyoCode.get(); }
    TEditorMark* HalfAlpha() const { return FHalfAlpha.get(); }
    TEditorMark* HalfInteger() const { return FHalfInteger.get(); }
    TEditorMark* DeleteRowMark() const { return FDeleteRowMark.get(); }
    TEditorMark* PlatformDependent() const { return FPlatformDependent.get(); }
    TEditorMark* ErrorLine() const { return FErrorLine.get(); }
    TFountainColor* SyntaxWordMark() const { return FSyntaxWordMark.get(); }
    TEditorMark* CurrentLine() const { return FCurrentLine.get(); }
    // Each setter assigns.
    void SetDBSpaceMark(TEditorMark* Value) { FDBSpaceMark->Assign(Value); }
    void SetSpaceMark(TEditorMark* Value) { FSpaceMark->Assign(Value); }
    void SetTabMark(TEditorMark* Value) { FTabMark->Assign(Value); }
    void SetFindMark(TEditorMark* Value) { FFindMark->Assign(Value); }
    void SetParenMark(TEditorMark* Value) { FParenMark->Assign(Value); }
    void SetHit(TFountainColor* Value) { FHit->Assign(Value); }
    void SetDoubleByte(TEditorMark* Value) { FDoubleByte->Assign(Value); }
    void SetHalfDoubleByte(TEditorMark* Value) { FHalfDoubleByte->Assign(Value); }
    void SetEvenLine(TEditorMark* Value) { FEvenLine->Assign(Value); }
    void SetSeigyoCode(TEditorMark* Value) { FSeigyoCode->Assign(Value); }
    void SetHalfAlpha(TEditorMark* Value) { FHalfAlpha->Assign(Value); }
    void SetHalfInteger(TEditorMark* Value) { FHalfInteger->Assign(Value); }
    void SetDeleteRowMark(TEditorMark* Value) { FDeleteRowMark->Assign(Value); }
    void SetPlatformDependent(TEditorMark* Value) { FPlatformDependent->Assign(Value); }
    void SetErrorLine(TEditorMark* Value) { FErrorLine->Assign(Value); }
    void SetSyntaxWordMark(TFountainColor* Value) { FSyntaxWordMark->Assign(Value); }
    void SetCurrentLine(TEditorMark* Value) { FCurrentLine->Assign(Value); }

    // Black on lime, no style.
    void SetSyntaxWordDefaults();

private:
    template <class T> std::unique_ptr<T> Child();

    std::unique_ptr<TEditorMark> FDBSpaceMark, FSpaceMark, FTabMark, FFindMark, FParenMark;
    std::unique_ptr<TFountainColor> FHit;
    std::unique_ptr<TEditorMark> FDoubleByte, FHalfDoubleByte, FEvenLine, FSeigyoCode, FHalfAlpha, FHalfInteger,
        FDeleteRowMark, FPlatformDependent, FErrorLine;
    std::unique_ptr<TFountainColor> FSyntaxWordMark;
    std::unique_ptr<TEditorMark> FCurrentLine;
};

// A guide line at a column.
class TVerticalLine : public TCollectionItem
{
public:
    std::string ClassName() const override { return "TVerticalLine"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Negative and unchanged values are ignored.
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    TColor FColor = clBlack;
    int FPosition = 0;
    bool FVisible = true;
};

// The guide lines of an editor, which owns them; a change repaints the editor.
class TVerticalLines : public TCollection
{
public:
    explicit TVerticalLines(TTovikEditorBase* AEditor)
        : TCollection(TCollection::ItemsOf<TVerticalLine>()), FEditor(AEditor)
    {
    }
    std::string ClassName() const override { return "TVerticalLines"; }
    TPersistent* GetOwner() const override;
    TVerticalLine* Items(int Index) const { return static_cast<TVerticalLine*>(TCollection::Items(Index)); }
    TVerticalLine* Add() override { return static_cast<TVerticalLine*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* Item) override;

private:
    TTovikEditorBase* FEditor;
};

// Make it with CreateTextEditor<T>.
class TTovikEditorBase : public TTextEditor
{
public:
    explicit TTovikEditorBase(TComponent* AOwner);
    ~TTovikEditorBase() override;
    std::string ClassName() const override { return "TTovikEditorBase"; }
    const TPropList& PublishedProperties() const override;
    void AfterConstruction() override;

    // --- Published properties ---
    bool AlwaysCaretHide() const { return FAlwaysCaretHide; }
    void SetAlwaysCaretHide(bool Value) { FAlwaysCaretHide = Value; }
    bool AutoWrap() const { return FAutoWrap; }
    TColor CobolColor() const { return FCobolColor; }
    void SetCobolColor(TColor Value) { FCobolColor = Value; }
    bool CobolMode() const { return FCobolMode; }
    void SetCobolMode(bool Value) { FCobolMode = Value; }
    bool DrawHitColor() const { return FDrawHitColor; }
    void SetDrawHitColor(bool Value) { FDrawHitColor = Value; }
    bool DrawHitUnderLine() const { return FDrawHitUnderLine; }
    void SetDrawHitUnderLine(bool Value) { FDrawHitUnderLine = Value; }
    TTovikEditorExMarks* ExMarks() const { return FExMarks.get(); }
    void SetExMarks(TTovikEditorExMarks* Value) { FExMarks->Assign(Value); }
    TTovikExSearchOptions ExSearchOptions() const { return FExSearchOptions; }
    void SetExSearchOptions(TTovikExSearchOptions Value) { SetExSearchOptionsCore(Value); }
    const std::string& FindString() const { return FFindString; }
    // A changed text repaints a showing control whose find marks are visible.
    void SetFindString(const std::string& Value);
    bool Kakko() const { return FExMarks->ParenMark()->Visible(); }
    void SetKakko(bool Value) { FExMarks->ParenMark()->SetVisible(Value); }
    bool KakkoBold() const { return FKakkoBold; }
    void SetKakkoBold(bool Value) { FKakkoBold = Value; }
    TColor KakkoColor() const { return FExMarks->ParenMark()->Color(); }
    void SetKakkoColor(TColor Value) { FExMarks->ParenMark()->SetColor(Value); }
    bool NulltoSpace() const { return FNulltoSpace; }
    void SetNulltoSpace(bool Value) { FNulltoSpace = Value; }
    bool ParenComment() const { return FParenComment; }
    void SetParenComment(bool Value) { FParenComment = Value; }
    TColor SeigyoBackColor() const { return FSeigyoBackColor; }
    void SetSeigyoBackColor(TColor Value) { FSeigyoBackColor = Value; }
    bool SmartIndent() const { return FSmartIndent; }
    void SetSmartIndent(bool Value) { FSmartIndent = Value; }
    bool UsePreview() const { return FUsePreview; }
    // Preview: no word wrap, no caret, no bracket marks; and back.
    void SetUsePreview(bool Value);
    TColor VerticalLineColor() const { return FVerticalLineColor; }
    // clNone is ignored; else the first guide line and every ruler-set line take the colour.
    void SetVerticalLineColor(TColor Value);
    TVerticalLines* VerticalLines() const { return FVerticalLines.get(); }
    void SetVerticalLines(TVerticalLines* Value) { FVerticalLines->Assign(Value); }
    // -8..8; kept for the stored form, used by nothing.
    int WheelRollLineCount() const { return FWheelRollLineCount; }
    void SetWheelRollLineCount(int Value) { FWheelRollLineCount = std::clamp(Value, -8, 8); }

    TNotifyEvent OnChangedAfter, OnFindMarkChanged, OnIMEChange, OnParenInfoChange, OnTripleClick;
    TTovikAllDrawEvent OnAllDrawEvent;

    // --- Guide lines set by clicks on the ruler (made on first use) ---
    TVerticalLines* RulerLines();
    bool HasRulerLines() const { return FRulerLines != nullptr; }

    // --- File state of the last load ---
    const std::wstring& LoadedFileName() const { return FLoadedFileName; }
    int FileCode() const { return FFileCode; }
    int DetectedCode() const { return FDetectedCode; }
    // 1 CR LF, 2 CR, 3 LF, 0 none.
    int LineBreak() const { return FLineBreak; }
    int LoadedLineCount() const { return FLoadedLineCount; }
    const std::wstring& ErrorText() const { return FErrorText; }
    const std::wstring& ShortErrorText() const { return FShortErrorText; }
    // The text as lines: SetTextStr, the last row without a line break when the text ends
    // with neither CR nor LF.
    void SetText(const std::string& Text);

    // --- Hit lists ---
    const TFindHits& FindHits() const { return FFindHits; }
    const TFindHits& SyntaxWordHits() const { return FSyntaxWordHits; }

    // --- Virtual operations, in slot order ---
    // A copy of the file's bytes; an empty stream and Success False on any failure.
    virtual std::unique_ptr<TUniMemoryStream> OpenFileStream(const std::wstring& FileName, bool& Success);
    virtual std::unique_ptr<TTovikEditorExMarks> CreateExMarks();
    // "CRLF", "CR" or "LF"; an unknown kind becomes CR LF.
    virtual std::string GetLineBreakName();
    virtual std::wstring GetCharCodeName();
    virtual std::string GetAllText();
    // After a save: the file must exist (no lines) or hold bytes (lines).
    virtual bool CheckSavedFile(const std::wstring& FileName);
    // Whether a bracket at the point (or at Row and 1-based byte Col) takes part in matching.
    virtual bool IsParenCountable(POINT Point);
    virtual bool IsParenCountableAt(POINT Point, int Row, int Col, bool UseRowCol);
    virtual bool IsCommentToken(int Kind);
    virtual bool GetAutoWrap() { return FAutoWrap; }
    // 1-based position of the first or last match in Text, 0 for none.
    virtual int FindFirstIn(const std::string& Text, int& Length) { return Length = 0; }
    virtual int FindLastIn(const std::string& Text, int& Length) { return Length = 0; }
    // The hits of Row's logical line.
    virtual int CollectFindHits(int Row) { return 0; }
    virtual int CollectSyntaxWordHits(int Row) { return 0; }
    // Painting's search: at least the hits of Row's logical line that reach its rows First to
    // Last (the part a paint covers); an engine that cannot bound its search takes the line.
    virtual int CollectFindHitsIn(int Row, int First, int Last) { return CollectFindHits(Row); }
    // The text of Row's logical line around its rows First to Last with Margin bytes more on
    // either side where the line has them, widened to whole rows; Base is its offset in the
    // line, [From, To) the offsets of the rows First to Last. False when the rows are not there.
    bool LineTextAround(int Row, int First, int Last, int Margin, std::string& Text, int& Base, int& From, int& To);
    virtual void ClearFindHits();
    virtual void GetSelectedLines(TStrings* List);
    virtual void PaintRowMarks(RECT Rect, int X, bool Selected, int Row, const std::string& RowText, int Y);
    virtual void DoParenInfoChange();
    virtual void DrawDBSpaceMark(int X, int Y, bool LeftVisible);
    virtual void DrawHitUnderline(int X1, int X2, int Y);
    virtual void DrawHitText(int X, int Y, const std::string& Text);
    virtual void DrawLineNumber(RECT Rect, int Row);
    virtual void DrawMarkedChar(int X, int Y, char Ch, TColor Color, bool Selected);
    virtual void DrawRowBackground(RECT Rect, int X, int Row, const std::string& RowText, int Y, TColor Color);
    virtual void DrawSelectedRow(RECT Rect, int X, int Row, const std::string& RowText, int Y, TColor Color);
    // Col: the bracket's display column.
    virtual void DrawParen(int X, int Y, const std::string& Text, bool Selected, int Row, int Col);
    virtual void DrawPlatformDependentChar(int X, int Y, const std::string& Text);
    virtual void DrawSpaceMark(int X, int Y, bool Selected);
    virtual void DrawVerticalLine(TVerticalLine* Line);
    virtual void DrawVerticalLines();
    virtual void DrawZeroMark(int X, int Y);
    virtual void DrawDoubleByteChar(int X, int Y, const std::string& Text, bool Selected);
    virtual void CleanUpLines(bool ExpandTabs, bool TrimTrailing);
    virtual void SetAutoWrap(bool Value);
    virtual void UpdateAutoWrap();
    virtual void SetExSearchOptionsCore(TTovikExSearchOptions Value) { FExSearchOptions = Value; }
    // Every line followed by CR LF, at position 0.
    virtual std::unique_ptr<TUniMemoryStream> GetLinesStream();
    // The same, but the last line ends with CR LF only when the text ends with a line break.
    virtual std::unique_ptr<TUniMemoryStream> GetTextStream();
    virtual bool FindNextHit();
    virtual bool FindPrevHit();
    virtual bool UsesHitList(const std::string& Text) { return true; }
    virtual bool IsFindHitAt(int Row, int Col);
    virtual bool IsSyntaxWordAt(int Row, int Col);
    // Code: a character-code number, 9 to detect; Limit: bytes from the start, 0 for all.
    // Never raises; a failed load leaves Lines as they were and sets the error texts.
    virtual bool LoadFromFileEx(const std::wstring& FileName, uint8_t Code, int32_t Limit);
    virtual bool ReplaceSelection(const std::string& Text) { return true; }
    virtual int ReplaceAllText(const std::string& Text, bool FromStart) { return 0; }
    virtual int ReplaceOneByOne(const std::string& Text, bool Prompt) { return 0; }
    virtual int ReplaceInSelection(const std::string& Text, bool Whole) { return 0; }
    virtual bool FindNext(const std::string& Text);
    virtual bool FindPrev(const std::string& Text);
    virtual int SelectedLineCount();
    virtual void ClearRowMarks();
    virtual void UpdateBookmarkRows();
    virtual void SetSelectedLines(TStrings* List);
    virtual void SortSelectedLines(bool Ascending);

    // --- Search and replace framework ---
    // The logical line of Row (its rows joined) without its line break; whether it has one.
    std::string LogicalLineText(int Row) const;
    bool LogicalLineHasBreak(int Row) const;
    // Byte (Row, Byte) counted from its logical line's start; from the text's start, line
    // breaks counted 2.
    int LineByteOf(int Row, int Byte) const;
    int64_t TextOffsetOf(int Row, int Byte) const;
    // Bytes of the selection or hit, 0 without one; its text (stream selections).
    int SelectionBytes() const;
    std::string SelectedText() const;
    // Every match of the search text in Text replaced; Text itself while the plain searches
    // are disabled.
    std::string ReplaceInString(const std::string& Replacement, const std::string& Text, int& Count);
    // The same line by line; every line of the result ends with CR LF.
    std::string ReplaceLineByLine(const std::string& Replacement, const std::string& Text, int& Count);
    // Set while a regular expression spans lines: the plain searches then find nothing.
    bool PlainSearchDisabled() const { return FPlainSearchDisabled; }

    // --- Search area (tvSelectAreaSearch) ---
    // Filled from the selection when the option is set, or when a search starts with the
    // option and no area; emptied when the option is dropped. Positions are (first row of
    // the logical line, 0-based byte in it); without an area the option finds nothing.
    bool HasSearchArea() const { return FSearchArea.Set; }
    void FillSearchArea();
    void ClearSearchArea() { FSearchArea.Set = false; }
    // Whether the span from (BeginRow, Begin) to (EndRow, End), exclusive, starts or ends
    // inside the area.
    bool InSearchArea(int BeginRow, int Begin, int EndRow, int End) const;
    bool InSearchArea(int LineRow, int Begin, int End) const { return InSearchArea(LineRow, Begin, LineRow, End); }

    // --- Overrides of the control ---
    void InitCaretShape() override;
    bool FindMarkDiffers(bool Value) const override { return Value != FExMarks->FindMark()->Visible(); }
    void SetFindMarkVisible(bool Value) override;
    int AdjustScrollRows(int Rows) override;
    int ClampTopRow(int Value) const override;
    int MaxTopRow() const override;
    bool SelectionInactive() const override;
    void ClearSelection() override;
    bool PosInSelection(int Row, int Col) const override;
    void DoIMEChange() override;

    // --- Editing aids, clipboard and reconversion (TovikEditorBaseAids.cpp) ---
    // Renews the bracket match around the caret and repaints what it changed; Paint runs it
    // before the rows are drawn, DoCaretMoved after every caret move. The match it leaves is
    // FBracket: Shown, the opening bracket at display row OpenRow, 1-based byte OpenCol, text
    // OpenText, the closing one at CloseRow, CloseCol, CloseText.
    void UpdateBracketMatch();
    // Matches the bracket at 1-based byte I of Row into FBracket; false without a bracket
    // there or without a partner within 1000 rows.
    bool FindMatch(int Row, int I);
    // The shown match; false when none shows.
    bool MatchedBrackets(int& OpenRow, int& OpenCol, int& CloseRow, int& CloseCol) const;
    // Columns that fit the window's width, as AutoWrap wraps them.
    int WindowColumnCount() const;
    // The last row carrying mark 0-9 when UpdateBookmarkRows ran, -1 for none.
    int BookmarkRow(int Mark) const { return Mark >= 0 && Mark < 10 ? FBookmarkRows[Mark] : -1; }
    // The input method's reconversion requests are answered (on after construction).
    bool Reconversion() const { return FReconversion; }
    void SetReconversion(bool Value) { FReconversion = Value; }
    bool TripleClicks() const { return FTripleClicks; }
    void SetTripleClicks(bool Value) { FTripleClicks = Value; }
    // Whether the last SelectTokenAtCaret selected something.
    bool TokenSelected() const { return FTokenSelected; }
    void SelectTokenAtCaret() override;
    void SelectAll() override;
    void CopyToClipboard() override;
    void PasteFromClipboard() override;
    void ReconvertSelection() override;
    void DoCaretMoved() override;
    // Posted by Enter after a line that ends with "{": one indentation step follows the break.
    static constexpr UINT WM_BRACEINDENT = 0x8064;

protected:
    void WndProc(TMessage& Message) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) override;

private:
    bool BraceIndentAllowed() const;
    bool CloseBrace();
    void BraceIndent();
    // Token kind at 1-based byte Byte of Row, through the active fountain; 0 for none.
    int TokenKindAtByte(int Row, int Byte, int& BracketItem);
    int FBracketRuns = 0;
    int FBookmarkRows[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int FCaretRowSeen = -1;
    bool FTokenSelected = false;

public:
    // --- Row painting: marks, find hits and guide lines ---
    void DoDrawLine(const std::string& LineStr, int X, int Y, int Index, RECT ARect, bool Selected) override;
    void PaintImagebar(int FirstRow, int LastRow) override;
    void DrawEofMark(int X, int Y, TColor BkColor) override;
    void DrawUnderline() override;
    void EraseRulerMark() override;
    // End marks of selected rows: the cell first filled with the selection (or hit) background.
    void DrawSelRetMark(int X, int Y, TColor Color) override;
    void DrawSelWrapMark(int X, int Y, TColor Color) override;
    // The COBOL lines and the ruler-set lines, as painting draws them after the rows.
    void DrawCobolLines();
    void DrawRulerLines(bool RulerOnly);
    // The bracket-match state shows a bracket at this row and byte (0-based in the row).
    bool IsShownBracketAt(int Row, int Byte) const;
    // An unselected row in one pass where it can (PaintRowAtOnce), else the control's row
    // followed by the marks.
    void PaintRow(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y) override;

protected:
    void DoChange() override;
    void DoTopColChange() override;

    // --- Row painting ---
    void Paint() override;
    bool MouseDownHook() override;
    bool MouseUpHook() override;
    void MouseUpHandled() override;
    // The point lies in the ruler and ruler clicks are taken.
    bool PointInRuler(POINT Point) const;
    // Toggles a ruler-set guide line at a column above 0.
    void ToggleRulerLine(int Column);

    // --- Search and replace framework ---
    // Text as the searches compare it, and the first match in it at or after From (1-based
    // position and length, or 0): one text searched on from hit to hit is never copied again.
    virtual std::string SearchableText(const std::string& Text) { return Text; }
    virtual int FindFirstAt(const std::string& Searchable, size_t From, int& Length) { return Length = 0; }
    // The first hit of Row's logical line that starts after Byte, the last that starts at or
    // before it; the limit of long lines without word wrap applies.
    virtual bool NextHitInLine(int Row, int Byte, FindHit& Hit);
    virtual bool PrevHitInLine(int Row, int Byte, FindHit& Hit);
    // Selection cleared, caret Start bytes behind LineRow's start, Length bytes selected.
    void SelectHit(int LineRow, int64_t Start, int Length);
    // Where FindNextHit and FindPrevHit start: the caret's row (in range) and its byte in its
    // logical line, with hsCaret behind (forwards) or at (backwards) the hit; False without
    // rows.
    bool CaretLinePosition(bool Forward, int& Row, int& Byte) const;
    bool PlainFindForward();
    bool PlainFindBackward();
    // A search's result: a hit of some length becomes a selection.
    bool HitFound(bool Found);
    // Focus when the control can take it; a hidden one refuses and the search goes on.
    void TakeFocus();
    bool HitAt(TFindHits& Hits, int Row, int Col);
    bool TextEndsWithBreak() const;
    // The text replaced whole; a final CR LF is dropped when the current text has none.
    void SetWholeText(std::string Text);
    // Text in place of the selection, as a box in box mode; a selection that did not end
    // with a line break gets none.
    void InsertReplacedSelection(std::string Text, bool EndedWithBreak);
    // Lines updates bracketed while the control is not visible.
    class TLinesUpdate
    {
    public:
        explicit TLinesUpdate(TTovikEditorBase* Editor) : FLines(Editor->Visible() ? nullptr : Editor->Lines())
        {
            if (FLines)
                FLines->BeginUpdate();
        }
        ~TLinesUpdate()
        {
            if (FLines)
                FLines->EndUpdate();
        }
        TLinesUpdate(const TLinesUpdate&) = delete;
        TLinesUpdate& operator=(const TLinesUpdate&) = delete;

    private:
        TEditorStrings* FLines;
    };
    bool FPlainSearchDisabled = false;
    // Called as a search starts: an area is taken from the selection when the option asks
    // for one and none is set.
    void StartAreaSearch();
    struct TSearchArea
    {
        bool Set = false;
        int StartRow = 0, StartByte = 0, EndRow = 0, EndByte = 0;
    };
    TSearchArea FSearchArea;

    // Bracket-match state.
    struct TBracketMatch
    {
        int OpenRow = -1, OpenCol = -1, CloseRow = -1, CloseCol = -1;
        std::string OpenText, CloseText;
        bool Shown = false;
        bool Stale = true;
        int RepaintFirst = -1, RepaintLast = -1;
    };
    TBracketMatch FBracket;
    TFindHits FFindHits;
    TFindHits FSyntaxWordHits;
    std::string FSyntaxWordPattern;
    bool FSyntaxWordSearch = false;
    std::unique_ptr<TStringList> FWorkList;
    // Triple clicks: the rectangle and tick count of the last double click.
    RECT FDblClickRect{};
    DWORD FDblClickTick = 0;
    bool FTripleClicks = true;
    bool FReconversion = true;
    bool FRulerClicks = true;
    // Redraw is off while above 0.
    int FUpdateSuspended = 0;
    // A select-all keeps the caret it found until the selection is cleared.
    struct TSelectAllState
    {
        bool Pending = false;
        int Row = 0, Col = 0, TopRow = 0;
    };
    TSelectAllState FSelectAll;

private:
    // --- Row painting ---
    // Within one paint the hits of a logical line are searched once and kept for its rows.
    const TFindHits& PaintFindHits(int Row);
    bool PaintHitAt(int Row, int Col);
    // Pixel x of a column of the rows; the right pixel limit of marks in a row rectangle.
    int ColumnX(int Col) const;
    int RightLimit(const RECT& Rect) const;
    // Runs Draw on the painting DC, else on the window's.
    void OnDC(const std::function<void(HDC)>& Draw);
    void DrawGuideLine(HDC DC, int X, int Top, int Bottom, TColor Color);
    // One or two bytes in a cell of their columns, on a background.
    void DrawMarkCell(int X, int Y, const std::string& Text, TColor Color, TColor BkColor, TFontStyles Style);
    // Runs of neighbouring marks, as DrawMarkedChar and DrawSpaceMark draw them one by one.
    void DrawMarkedRun(int X, int Y, const std::string& Text, TColor Color, bool Selected);
    void DrawSpaceRun(int X, int Y, int Count, bool Selected);
    // The row of the view whose top is at client y Y.
    int RowAtY(int Y) const
    {
        return RowHeight() > 0 ? TopRow() + (Y - Operations().TextTop()) / RowHeight() : TopRow();
    }
    // The marked runs of one colour in a row (left to right) in one text call.
    struct TMarkRun
    {
        int X;
        std::string Text;
    };
    void DrawMarkedRuns(int Y, const std::vector<TMarkRun>& Runs, TColor Color, bool Selected);
    void DrawAllGuideLines();
    // A matched bracket's background (DrawParen's rule).
    TColor ParenBackColor(bool Selected, int Row, int Col);
    // The row as the control's row pass and the marks over it would leave it, composed per
    // character first so that each cell's text is drawn once; false, before drawing anything,
    // where the composition does not hold (see its conditions).
    bool PaintRowAtOnce(const RECT& Rect, int X, TFountainParser* Parser, int Row, const std::string& Text, int Y);
    // A pen of one paint, made on first use and deleted at the paint's end.
    HPEN PaintPen(TColor Color, int Width);
    struct TPaintPen
    {
        COLORREF Color;
        int Width;
        TGdiObject Pen;
    };
    std::vector<TPaintPen> FPaintPens;
    int FPaintClientRight = 0;
    // A row whose offset in its line LineByteOf found within this paint.
    mutable int FPaintLineRow = -1, FPaintLineOffset = 0;
    bool FPainting = false;
    int FPaintHitsRow = -1, FPaintHitsEnd = -1, FPaintHitsMaxLength = 0;
    TFindHits FPaintHits;
    // Byte offset of a row in its logical line, carried from row to row while painting.
    int PaintRowOffset(int Row);
    int FPaintOffsetRow = -1, FPaintOffset = 0;

    // Decodes the file into Text; the steps of a load before anything reaches Lines.
    bool DecodeFile(const std::wstring& FileName, int Code, int32_t Limit, std::string& Text);
    std::unique_ptr<TUniMemoryStream> LinesStream(bool FinalBreak);

    std::unique_ptr<TTovikEditorExMarks> FExMarks;
    std::unique_ptr<TVerticalLines> FVerticalLines;
    std::unique_ptr<TVerticalLines> FRulerLines;
    bool FAlwaysCaretHide = false;
    bool FAutoWrap = false;
    TColor FCobolColor = clSilver;
    bool FCobolMode = false;
    bool FDrawHitColor = true;
    bool FDrawHitUnderLine = true;
    TTovikExSearchOptions FExSearchOptions = 0;
    std::string FFindString;
    bool FKakkoBold = false;
    bool FNulltoSpace = true;
    bool FParenComment = true;
    TColor FSeigyoBackColor = clBlack;
    bool FSmartIndent = true;
    bool FUsePreview = false;
    TColor FVerticalLineColor = clSilver;
    int FWheelRollLineCount = 0;

    std::wstring FLoadedFileName;
    int FFileCode = 0;
    int FDetectedCode = 0;
    int FLineBreak = 0;
    int FLoadedLineCount = 0;
    std::wstring FErrorText;
    std::wstring FShortErrorText;
    bool FUtf7Detection = false;
};
