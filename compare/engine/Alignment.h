// The aligned view of a comparison: both panes get one row per entry, row k of one pane
// belonging with row k of the other.
#pragma once

#include "compare/engine/DiffUnit.h"

#include <cstdint>
#include <vector>

enum TRowKind : uint8_t { rkEqual, rkAdd, rkModify, rkDelete };

struct TAlignedRow
{
    int32_t Left;  // line index in sequence 1, or -1 for a filler row
    int32_t Right; // line index in sequence 2, or -1 for a filler row
    TRowKind Kind;
    // The 1-based line number shown in the gutter; 0 for a filler row.
    int LeftNumber() const { return Left + 1; }
    int RightNumber() const { return Right + 1; }
};

// The rows for Chunks over sequences of Count1 lines: equal lines paired in order, added
// lines beside left fillers, deleted lines beside right fillers, modified lines paired.
// With DiffsOnly the equal rows are left out. The result is sized once.
std::vector<TAlignedRow> AlignRows(const std::vector<TDiffChunk>& Chunks, int Count1, bool DiffsOnly);
