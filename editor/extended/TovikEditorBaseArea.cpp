// The search area: the part of the text a search with tvSelectAreaSearch keeps its hits in.
#include "editor/extended/TovikEditorBase.h"

#include <utility>

void TTovikEditorBase::FillSearchArea()
{
    const TEditorSelection& s = Selection();
    FSearchArea.Set = s.State == 2 || s.State == 3;
    if (!FSearchArea.Set)
        return;
    const TEditorScreenStrings& rows = ScreenStrings();
    // Rows are brought to the first row of their logical line and bytes are counted from that
    // line's start, so positions on different wrapped rows of one line compare in text order.
    FSearchArea.StartRow = rows.LineStartRow(s.StartRow);
    FSearchArea.StartByte = LineByteOf(s.StartRow, s.StartByte);
    FSearchArea.EndRow = rows.LineStartRow(s.EndRow);
    FSearchArea.EndByte = LineByteOf(s.EndRow, s.EndByte + 1);
}

void TTovikEditorBase::StartAreaSearch()
{
    if ((ExSearchOptions() & ExSearchOption(tvSelectAreaSearch)) && !FSearchArea.Set)
        FillSearchArea();
}

bool TTovikEditorBase::InSearchArea(int BeginRow, int Begin, int EndRow, int End) const
{
    if (!FSearchArea.Set)
        return false;
    const std::pair<int, int> first{FSearchArea.StartRow, FSearchArea.StartByte},
        last{FSearchArea.EndRow, FSearchArea.EndByte}, begin{BeginRow, Begin}, end{EndRow, End};
    // Either end inside is enough: with an area of bytes 10 to 20, a hit at 8 to 12 counts, one at
    // 20 to 22 does not.
    return (first <= begin && begin < last) || (first < end && end <= last);
}
