/*
 * Byte-level text helpers for code page 932, together with two pieces of process-wide state: the
 * family's cursor numbers and a cache of dotted-line bitmaps. DrawDotLine asks GetDotLine, which
 * asks the collection's Line; that draws a bitmap on the first request for a pair of colours and
 * finds it again later. StartDotLines must have run first, or nothing is drawn. ForEachLine is the
 * one line scanner, and SplitLines and SplitTextToLines build on it.
 */
#include "editor/EdUtils.h"

#include "framework/SysUtils.h"

#include <algorithm>

namespace {

// The ideographic space of code page 932.
constexpr unsigned char kWideSpaceLead = 0x81, kWideSpaceTrail = 0x40;

bool IsWideSpaceAt(const std::string& S, size_t I)
{
    return I + 1 < S.size() && static_cast<unsigned char>(S[I]) == kWideSpaceLead &&
           static_cast<unsigned char>(S[I + 1]) == kWideSpaceTrail;
}

} // namespace

TCursor crRightArrow = crDefault;
TCursor crDragSelCopy = crDefault;

int FreeCursorIndex()
{
    // A number is free while it shows the same handle as crDefault. Each image must therefore be
    // stored before the next search, or the same number would be returned twice.
    const HCURSOR standard = ScreenCursors(crDefault);
    for (TCursor i = 1; i <= 32767; ++i)
        if (ScreenCursors(i) == standard)
            return i;
    return -1;
}

void LoadEditorCursors()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the loading, so a cursor that fails to load is not tried again.
    loaded = true;
    const HINSTANCE module = GetModuleHandleA(nullptr);
    auto load = [module](const char* Name, TCursor& Cursor) {
        HCURSOR handle = LoadCursorA(module, Name);
        // Without a resource no number is searched for, and Cursor keeps crDefault.
        const TCursor index = handle ? FreeCursorIndex() : -1;
        if (index <= 0)
            return;
        SetScreenCursors(index, handle);
        Cursor = index;
    };
    load("RightArrow", crRightArrow);
    load("DragSelCopy", crDragSelCopy);
    if (HCURSOR drag = LoadCursorA(module, "DragSel"))
        SetScreenCursors(crDrag, drag);
}

namespace {

std::unique_ptr<TDotLineCollection> gDotLines;

} // namespace

void TDotLineItem::DrawLine(TColor DotColor, TColor FillColor)
{
    FDotColor = DotColor;
    FFillColor = FillColor;
    if (!FBitmap)
        FBitmap = std::make_unique<TBitmap>();
    const int width = std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    FBitmap->SetSize(width, 1);
    TCanvas* canvas = FBitmap->Canvas();
    canvas->Brush()->SetColor(FillColor);
    canvas->FillRect(Rect(0, 0, width, 1));
    struct TWalk
    {
        HDC DC;
        COLORREF Dot;
        bool Set;
    } walk{canvas->Handle(), ColorToColorRef(DotColor), true};
    SetROP2(walk.DC, R2_COPYPEN);
    // LineDDA leaves out the end point, so X runs from 0 to width - 1. The callback captures
    // nothing, as a plain function pointer requires; its state travels through the LPARAM. Set
    // flips at each step: pixels 0, 2, 4 get the dot colour, while 1, 3, 5 keep the fill.
    LineDDA(0, 0, width, 0,
            [](int X, int Y, LPARAM Data) {
                auto* w = reinterpret_cast<TWalk*>(Data);
                if (w->Set)
                    SetPixel(w->DC, X, Y, w->Dot);
                w->Set = !w->Set;
            },
            reinterpret_cast<LPARAM>(&walk));
}

TDotLineItem* TDotLineCollection::Line(TColor DotColor, TColor FillColor)
{
    for (int i = 0; i < Count(); ++i) {
        TDotLineItem* item = Items(i);
        if (item->DotColor() == DotColor && item->FillColor() == FillColor)
            return item;
    }
    // The cast relies on the constructor's ItemsOf<TDotLineItem>(), which decides what Add
    // creates.
    auto* item = static_cast<TDotLineItem*>(Add());
    item->DrawLine(DotColor, FillColor);
    return item;
}

TDotLineCollection* DotLines() { return gDotLines.get(); }

void StartDotLines()
{
    // Starts are not counted: a second start keeps the existing cache, and a single FreeDotLines
    // drops it.
    if (!gDotLines)
        gDotLines = std::make_unique<TDotLineCollection>();
}

void FreeDotLines() { gDotLines.reset(); }

TBitmap* GetDotLine(TColor DotColor, TColor FillColor)
{
    return gDotLines ? gDotLines->Line(DotColor, FillColor)->Bitmap() : nullptr;
}

void DrawDotLine(TCanvas* Canvas, int X1, int Y, TColor FillColor, TColor DotColor, int X2)
{
    TBitmap* line = GetDotLine(DotColor, FillColor);
    if (!line || !Canvas || X2 <= X1)
        return;
    // A longer span is cut to the bitmap: with a width of 1920, X1 = 10 and X2 = 3000 the line
    // ends before 1930.
    const int width = std::min(X2 - X1, line->Width());
    Canvas->CopyRect(Rect(X1, Y, X1 + width, Y + 1), line->Canvas(), Rect(0, 0, width, 1));
}

const TByteSet& LeadBytes()
{
    static const TByteSet set = [] {
        TByteSet s;
        for (int b = 0; b < 256; ++b)
            s[b] = IsLeadByte(static_cast<unsigned char>(b));
        return s;
    }();
    return set;
}

bool IsDBCSLeadByteAt(const std::string& S, int Index)
{
    return ByteType(S, Index) == mbLeadByte;
}

bool IsDBCSTrailByteAt(const std::string& S, int Index)
{
    return ByteType(S, Index) == mbTrailByte;
}

char CharAt(const std::string& S, int Index)
{
    if (Index < 1 || static_cast<size_t>(Index) > S.size())
        return '\0';
    return S[Index - 1];
}

int CountChar(const std::string& S, char Ch, int N)
{
    // A negative N is caught before the cast, which would turn -1 into a huge count and take in
    // all of S.
    size_t end = N < 0 ? 0 : std::min(S.size(), static_cast<size_t>(N));
    int count = 0;
    for (size_t i = 0; i < end; ++i)
        count += S[i] == Ch;
    return count;
}

bool IsInCharSet(std::string_view S, const std::string& Set)
{
    if (S.empty())
        return false;
    std::string_view set(Set);
    // Stepping by whole characters keeps a trail byte such as 5Ch from matching a backslash in S.
    for (size_t i = 0; i < set.size(); i += CharLengthAt(set, i))
        if (set.compare(i, S.size(), S) == 0)
            return true;
    return false;
}

void ForEachLine(std::string_view Text, bool StopAtNul, const std::function<void(std::string_view)>& Line)
{
    if (StopAtNul)
        Text = Text.substr(0, Text.find('\0'));
    // CR and LF are never trail bytes in code page 932, so a byte search finds every break.
    size_t start = 0, n = Text.size();
    while (start < n) {
        size_t brk = Text.find_first_of("\r\n", start);
        if (brk == std::string_view::npos)
            brk = n;
        // The view points into Text, so a callback that keeps the line must copy it, as SplitLines
        // does. "a\r\n\nb" gives "a", "" and "b".
        Line(Text.substr(start, brk - start));
        if (brk < n && Text[brk] == '\r' && brk + 1 < n && Text[brk + 1] == '\n')
            ++brk;
        start = brk + 1;
    }
}

std::vector<std::string> SplitLines(std::string_view Text, bool StopAtNul)
{
    std::vector<std::string> lines;
    ForEachLine(Text, StopAtNul, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void SplitTextToLines(const std::string& Text, TStrings* Lines)
{
    TStringsUpdate update(Lines);
    Lines->Clear();
    for (auto& line : SplitLines(Text, true))
        Lines->Add(line);
}

int LeadingSpaceWidth(const std::string& S)
{
    if (S.empty())
        return -1;
    int width = 0;
    size_t i = 0;
    while (i < S.size()) {
        if (S[i] == ' ') {
            ++width;
            ++i;
        } else if (IsWideSpaceAt(S, i)) {
            width += 2;
            i += 2;
        } else {
            break;
        }
    }
    // Two blanks and one ideographic space give 4. A tab ends the count, although TrimLeftBlanks
    // removes it.
    return width;
}

std::string TrimLeftBlanks(const std::string& S)
{
    size_t i = 0;
    while (i < S.size()) {
        // The cast matters where char is signed: a lead byte such as 81h would be negative and
        // pass as a control byte.
        if (static_cast<unsigned char>(S[i]) <= ' ')
            ++i;
        else if (IsWideSpaceAt(S, i))
            i += 2;
        else
            break;
    }
    return S.substr(i);
}
