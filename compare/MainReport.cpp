// The result window's comparison report, saved through the hidden report editor. Apart from
// Main.cpp: the editor's row kinds and the aligned view's share a name.
// The report walks the chunks the shown view was built from, a copy the window keeps, never
// the engine's list, which a cancelled or running comparison empties.
#include "compare/Main.h"

#include "editor/extended/TovikEditorEx.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Line Index of Lines; nothing outside them, so chunks of other lines read nothing.
std::string_view LineAt(const TTextLines& Lines, int Index)
{
    return Index >= 0 && Index < Lines.Count() ? Lines.Line(Index) : std::string_view();
}

// A report cell: marker, "|", the line's bytes, blanks up to 68 bytes (a longer cell is kept).
void AppendCell(std::string& Out, const char* Marker, std::string_view Line)
{
    constexpr size_t CellWidth = 68;
    const size_t start = Out.size();
    Out += Marker;
    Out += '|';
    Out += Line;
    const size_t width = Out.size() - start;
    if (width < CellWidth)
        Out.append(CellWidth - width, ' ');
}

// The report's lines, handed to Add one by one: the chunks' walk over the two sources, or
// with no chunks to go by (Chunks nullptr) the lines paired by index over the longer side.
void WalkReport(const std::vector<TDiffChunk>* Chunks, const TTextLines& Left, const TTextLines& Right,
                const std::function<void(const std::string&)>& Add)
{
    std::string line;
    auto row = [&](int L, const char* LeftMarker, int R, const char* RightMarker) {
        line.clear();
        AppendCell(line, LeftMarker, LineAt(Left, L));
        line += " || ";
        AppendCell(line, RightMarker, LineAt(Right, R));
        Add(line);
    };
    if (!Chunks) {
        const int count = std::max(Left.Count(), Right.Count());
        for (int i = 0; i < count; ++i)
            row(i, "  ", i, "  ");
        return;
    }
    int l = 0, r = 0;
    for (const TDiffChunk& c : *Chunks) {
        for (; l < c.Pos1; ++l, ++r)
            row(l, "  ", r, "  ");
        switch (c.Kind) {
        case dkAdd:
            for (int j = 0; j < c.Count; ++j)
                row(-1, "  ", r + j, " R");
            r = c.Pos2 + c.Count;
            l = c.Pos1;
            break;
        case dkModify:
            for (int j = 0; j < c.Count; ++j)
                row(c.Pos1 + j, " L", r + j, " R");
            l = c.Pos1 + c.Count;
            r = c.Pos2 + c.Count;
            break;
        case dkDelete:
            for (int j = 0; j < c.Count; ++j)
                row(c.Pos1 + j, " L", -1, "  ");
            l = c.Pos1 + c.Count;
            break;
        }
    }
    for (; l < Left.Count(); ++l, ++r)
        row(l, "  ", r, "  ");
}

} // namespace

void TMainForm::CreateReportEditor()
{
    TovikEditorEx1 = CreateTextEditor<TTovikEditorEx>(this);
    TTovikEditorEx* e = TovikEditorEx1;
    e->SetName("TovikEditorEx1");
    e->SetVisible(false);
    e->SetWordWrap(true);
    e->WrapOption()->SetWrapByte(20);
    e->SetUndoListMax(64);
    e->Font()->SetName("FixedSys");
    e->Font()->SetHeight(-12);
    e->Font()->SetCharset(SHIFTJIS_CHARSET);
    e->SetHitStyle(hsSelect);
    e->Leftbar()->SetVisible(false);
    e->Ruler()->SetVisible(false);
    e->SetRowMargin(3);
    e->SetScrollbarSumOption(tsAutoSize);
    e->ExMarks()->Hit()->SetBkColor(clYellow);
    e->Lines()->Add("TovikEditorEx1");
}

// ---- Report ------------------------------------------------------------------------------

void TMainForm::mnuSaveReportClick(TObject*)
{
    const bool chosen = SaveDialogExecute ? SaveDialogExecute(SaveDialog1) : SaveDialog1->Execute();
    if (chosen)
        SaveReport(SaveDialog1->FileName());
}

void TMainForm::SaveReport(const std::string& FileName)
{
    // Only a comparison's chunks describe the loaded lines; a reload ends it.
    const std::vector<TDiffChunk>* chunks = FCompared ? &FShownChunks : nullptr;
    TEditorStrings* lines = TovikEditorEx1->Lines();
    lines->Clear();
    // Room for the wrapped rows at once: rows added one by one move the list again and again,
    // each move holding the old and the new block. A row keeps at least WrapByte - 1 bytes but
    // at a line's end (TABs can make more rows; the list then grows as it would).
    if (TovikEditorEx1->WordWrap()) {
        const size_t perRow = static_cast<size_t>(std::max(1, TovikEditorEx1->WrapOption()->WrapByte() - 1));
        size_t rows = 0;
        WalkReport(chunks, *FLeftSource, *FRightSource, [&](const std::string& Line) { rows += Line.size() / perRow + 1; });
        TovikEditorEx1->ScreenStrings().SetCapacity(static_cast<int>(std::min<size_t>(rows, INT_MAX / 2)));
    }
    {
        TStringsUpdate update(lines);
        WalkReport(chunks, *FLeftSource, *FRightSource, [lines](const std::string& Line) { lines->Add(Line); });
    }
    lines->SaveToFile(FileName);
}
