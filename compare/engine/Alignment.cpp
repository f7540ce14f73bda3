/*
 * Walks the chunks, which must come in ascending order, with one cursor per sequence, l and r,
 * emitting the equal lines between chunks and then each chunk's own rows.
 */
#include "compare/engine/Alignment.h"

std::vector<TAlignedRow> AlignRows(const std::vector<TDiffChunk>& Chunks, int Count1, bool DiffsOnly)
{
    // Every line of sequence 1 gets one row, and every added line one more.
    size_t changed = 0, added = 0;
    for (const TDiffChunk& c : Chunks) {
        changed += static_cast<size_t>(c.Count);
        if (c.Kind == dkAdd)
            added += static_cast<size_t>(c.Count);
    }
    std::vector<TAlignedRow> rows;
    rows.reserve(DiffsOnly ? changed : static_cast<size_t>(Count1 > 0 ? Count1 : 0) + added);

    int l = 0, r = 0;
    for (const TDiffChunk& c : Chunks) {
        if (DiffsOnly) {
            // Skipped equal lines advance both cursors alike: with l = 2, r = 5 and a chunk at
            // Pos1 = 6, r becomes 9.
            r += c.Pos1 - l;
            l = c.Pos1;
        } else {
            for (; l < c.Pos1; ++l, ++r)
                rows.push_back({l, r, rkEqual});
        }
        switch (c.Kind) {
        case dkAdd:
            for (int j = 0; j < c.Count; ++j, ++r)
                rows.push_back({-1, r, rkAdd});
            l = c.Pos1;
            r = c.Pos2 + c.Count;
            break;
        case dkModify:
            for (int j = 0; j < c.Count; ++j)
                rows.push_back({c.Pos1 + j, r + j, rkModify});
            l = c.Pos1 + c.Count;
            r = c.Pos2 + c.Count;
            break;
        case dkDelete:
            for (int i = c.Pos1; i < c.Pos1 + c.Count; ++i)
                rows.push_back({i, -1, rkDelete});
            // Only l moves on: a deletion uses no line of sequence 2, and TDiff leaves Pos2 at 0
            // in delete chunks, so r cannot be taken from it.
            l = c.Pos1 + c.Count;
            break;
        }
    }
    if (!DiffsOnly)
        for (; l < Count1; ++l, ++r)
            rows.push_back({l, r, rkEqual});
    return rows;
}
