// Small services of the editor family: code-page-932 character tests, set tests, line
// splitting and blank handling, the family's cursors and its cache of dotted lines.
#pragma once

#include "framework/Classes.h"
#include "framework/Controls.h"
#include "framework/Graphics.h"

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A set of byte values.
using TByteSet = std::bitset<256>;

// The bytes that start a double-byte character in the ANSI code page (the framework's rule).
const TByteSet& LeadBytes();

// 1-based Index; S is walked from its start. A lead byte at the end of S has no trail and is
// a single byte, so it is no lead byte here.
bool IsDBCSLeadByteAt(const std::string& S, int Index);
bool IsDBCSTrailByteAt(const std::string& S, int Index);
// The byte at 1-based Index, #0 outside S.
char CharAt(const std::string& S, int Index);
// Occurrences of Ch in the first min(size, N) bytes.
int CountChar(const std::string& S, char Ch, int N);
// True when S is not empty and occurs in Set starting at one of Set's character boundaries.
bool IsInCharSet(std::string_view S, const std::string& Set);

// The editor family's own cursors: the start-up that loads them into free cursor slots sets
// these; until then they are the default cursor.
extern TCursor crRightArrow;
extern TCursor crDragSelCopy;

// --- The family's own cursors ---
// The first cursor number from 1 to 32767 whose screen cursor is still the default; -1 when
// every one is taken.
int FreeCursorIndex();
// Once per process: the program's cursor resources "RightArrow" and "DragSelCopy" go into
// free cursor numbers (crRightArrow, crDragSelCopy) and "DragSel" becomes crDrag's image. A
// program without them keeps the default cursors.
void LoadEditorCursors();

// --- Dotted lines ---
// A dotted line one pixel high and as wide as the virtual screen: every other pixel, the
// first one included, in the dot colour, the others in the fill colour.
class TDotLineItem : public TCollectionItem
{
public:
    std::string ClassName() const override { return "TDotLineItem"; }
    TColor DotColor() const { return FDotColor; }
    TColor FillColor() const { return FFillColor; }
    TBitmap* Bitmap() const { return FBitmap.get(); }
    // Sizes the bitmap to the virtual screen and draws the line in these colours.
    void DrawLine(TColor DotColor, TColor FillColor);

private:
    TColor FDotColor = clBlack;
    TColor FFillColor = clWhite;
    std::unique_ptr<TBitmap> FBitmap;
};

// The lines drawn so far, one per pair of colours.
class TDotLineCollection : public TCollection
{
public:
    TDotLineCollection() : TCollection(ItemsOf<TDotLineItem>()) {}
    std::string ClassName() const override { return "TDotLineCollection"; }
    TDotLineItem* Items(int Index) const { return static_cast<TDotLineItem*>(TCollection::Items(Index)); }
    // The line of these colours, made and drawn when there is none.
    TDotLineItem* Line(TColor DotColor, TColor FillColor);
};

// The family's cache of dotted lines, made by the editor control unit's first start and freed
// by its last stop (StartDotLines, FreeDotLines); nullptr outside that time.
TDotLineCollection* DotLines();
void StartDotLines();
void FreeDotLines();
// The cached bitmap of these colours (nullptr without the cache).
TBitmap* GetDotLine(TColor DotColor, TColor FillColor);
// Copies the cached line's pixels 0 to X2 - X1 - 1 to row Y of Canvas from X1 up to X2
// (excluded, as GDI ends its lines); nothing without the cache or for X2 <= X1.
void DrawDotLine(TCanvas* Canvas, int X1, int Y, TColor FillColor, TColor DotColor, int X2);

inline int Max(int A, int B) { return A >= B ? A : B; }
inline int Min(int A, int B) { return A <= B ? A : B; }

// Lines end at CR LF, CR or LF (LF CR is two ends); a final break adds no empty line.
// With StopAtNul the text ends at its first NUL byte; text built from stored rows keeps
// its NUL bytes.
std::vector<std::string> SplitLines(std::string_view Text, bool StopAtNul);
// The same, each line handed to Line in order.
void ForEachLine(std::string_view Text, bool StopAtNul, const std::function<void(std::string_view)>& Line);
// Lines is cleared and receives the lines of Text up to its first NUL.
void SplitTextToLines(const std::string& Text, TStrings* Lines);
// Blanks (1) and ideographic spaces (2) up to the first other character; -1 for "".
int LeadingSpaceWidth(const std::string& S);
// S without its leading control bytes, blanks and ideographic spaces.
std::string TrimLeftBlanks(const std::string& S);
