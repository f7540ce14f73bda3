#include "compare/engine/DiffUnit.h"

#include <windows.h>

#include <cstdio>

namespace {

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

int64_t Counter()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

} // namespace

TDiff::TDiff(TComponent* AOwner) : TComponent(AOwner)
{
    LARGE_INTEGER freq;
    if (QueryPerformanceFrequency(&freq))
        FCounter = Counter;
}

TDiff::~TDiff() = default;

TDiffChunk TDiff::GetChunk(int Index) const
{
    if (Index < 0 || Index >= ChunkCount()) {
        char msg[64];
        snprintf(msg, sizeof msg, "List index out of bounds (%d)", Index);
        throw EListError(msg);
    }
    return FChunks[Index];
}

bool TDiff::Compare(const uint32_t* Seq1, const uint32_t* Seq2, int Len1, int Len2)
{
    // Messages run inside the search; a comparison started from one of them would pull
    // the vectors from under the running one.
    if (FComparing)
        return false;
    FChunks.clear();
    ClearPending();
    if (!Seq1 || !Seq2)
        return false;
    // The corner cells of a range lie at diagonal N, so a length beyond the cap of the
    // vectors' half-width cannot be searched.
    if (Len1 < 0 || Len2 < 0 || Len1 > MaxLength || Len2 > MaxLength)
        return false;

    FMaxD = Min(Max(Len1, Len2), MaxLength);
    FChunks.reserve(static_cast<size_t>(Max(FMaxD, 1024) / 32) * 4);
    FTotal = Len1;
    FFurthestForward = 0;
    FNearestBackward = Len1;
    A = Seq1;
    B = Seq2;
    FComparing = true;

    struct Cleanup
    {
        TDiff* d;
        ~Cleanup()
        {
            d->FFStore = {};
            d->FRStore = {};
            d->FF = d->FR = nullptr;
            d->A = d->B = nullptr;
            d->FComparing = false;
        }
    } cleanup{this};

    bool result = false;
    try {
        FStartTime = FCounter ? FCounter() : 0;
        FMeetTime = 0;

        // Diagonals -(MaxD+1)..MaxD+1: a range reads one cell beyond its lowest diagonal -M.
        const size_t cells = 2 * static_cast<size_t>(FMaxD + 1) + 1;
        FFStore.resize(cells);
        FRStore.resize(cells);
        FF = FFStore.data() + FMaxD + 1;
        FR = FRStore.data() + FMaxD + 1;
        FCancelled = false;

        int h = 0;
        while (h < Len1 && h < Len2 && A[h] == B[h])
            ++h;
        int e1 = Len1, e2 = Len2;
        while (e1 > h && e2 > h && A[e1 - 1] == B[e2 - 1]) {
            --e1;
            --e2;
        }
        result = (e1 == h && e2 == h) ? true : DiffRange(h, h, e1, e2);

        FlushModify();
        FlushAdd();
        FlushDelete();
    } catch (...) {
        FChunks.clear();
        ClearPending();
        throw;
    }
    if (!result)
        FChunks.clear();
    return result;
}

// The vectors' cells by diagonal. A checked build bounds-checks every access, so a test
// sees a read or write beside the vectors as an error.
#ifdef LUMVAR_CHECKED_VECTORS
int32_t& TDiff::Fwd(int k) { return FFStore.at(static_cast<size_t>(k + FMaxD + 1)); }
int32_t& TDiff::Bwd(int k) { return FRStore.at(static_cast<size_t>(k + FMaxD + 1)); }
#else
inline int32_t& TDiff::Fwd(int k) { return FF[k]; }
inline int32_t& TDiff::Bwd(int k) { return FR[k]; }
#endif

bool TDiff::DiffRange(int x0, int y0, int x1, int y1)
{
    if (x1 == x0) {
        for (int y = y0; y < y1; ++y)
            AddStep(x0, y);
        return true;
    }
    if (y1 == y0) {
        for (int x = x0; x < x1; ++x)
            DeleteStep(x);
        return true;
    }

    const int N = x1 - x0;
    const int M = y1 - y0;
    const int delta = N - M;
    const bool oddDelta = (delta & 1) != 0;
    Fwd(0) = x0;
    Bwd(delta) = x1;
    Fwd(N) = x1;
    Bwd(N) = x1;
    // Both passes may look one diagonal below -M; what an earlier range left there
    // would send the search outside this range.
    Fwd(-(M + 1)) = x0;
    Bwd(-(M + 1)) = x0;

    for (int D = 1; D <= FMaxD; ++D) {
        if (FMessagePump)
            FMessagePump();
        if (FCancelled)
            return false;

        // Forward pass.
        int k = -D;
        while (k < -M)
            k += 2;
        int hi = Min(D, N - 1);
        for (; k <= hi; k += 2) {
            int x;
            if (k == -D || (k < D && Fwd(k - 1) < Fwd(k + 1)))
                x = Fwd(k + 1);
            else
                x = Fwd(k - 1) + 1;
            int y = x - x0 + y0 - k;
            while (x < x1 && y < y1 && A[x] == B[y]) {
                ++x;
                ++y;
            }
            Fwd(k) = x;
            FFurthestForward = Max(FFurthestForward, x);
            if (oddDelta && delta - D < k && k < delta + D && Fwd(k) >= Bwd(k)) {
                const int sx = x, sy = y;
                while (x > x0 && y > y0 && A[x - 1] == B[y - 1]) {
                    --x;
                    --y;
                }
                bool result = DiffRange(x0, y0, x, y);
                if (result)
                    result = DiffRange(sx, sy, x1, y1);
                return result;
            }
        }

        // Backward pass.
        k = delta - D;
        while (k < -M)
            k += 2;
        hi = Min(delta + D, N - 1);
        for (; k <= hi; k += 2) {
            int x;
            if (k == delta + D || (k != delta - D && Bwd(k + 1) > Bwd(k - 1)))
                x = Bwd(k - 1);
            else
                x = Bwd(k + 1) - 1;
            int y = x - x0 + y0 - k;
            while (x > x0 && y > y0 && A[x - 1] == B[y - 1]) {
                --x;
                --y;
            }
            Bwd(k) = x;
            FNearestBackward = Min(FNearestBackward, x);
            if (!oddDelta && -D <= k && k <= D && Fwd(k) >= Bwd(k)) {
                if (x1 == x0 + 1 && y1 == y0 + 1) {
                    AddStep(x0, y0);
                    DeleteStep(x0);
                    return true;
                }
                if (!DiffRange(x0, y0, x, y))
                    return false;
                while (x < x1 && y < y1 && A[x] == B[y]) {
                    ++x;
                    ++y;
                }
                return DiffRange(x, y, x1, y1);
            }
        }
    }
    return false;
}

// Single-line steps arrive in ascending order and grow the pending runs; n added lines
// followed by m deleted lines at one place pair up into Min(n, m) modified lines.
void TDiff::AddStep(int x, int y)
{
    if (FHasAdd && FPendAdd.Pos1 == x && FPendAdd.Pos2 + FPendAdd.Count == y) {
        ++FPendAdd.Count;
        return;
    }
    if (FHasAdd) {
        FlushModify();
        FlushAdd();
    } else if (FHasDelete) {
        FlushModify();
        FlushDelete();
    }
    FPendAdd = {dkAdd, x, y, 1};
    FHasAdd = true;
}

void TDiff::DeleteStep(int x)
{
    if (FHasDelete) {
        if (FPendDelete.Pos1 + FPendDelete.Count == x) {
            ++FPendDelete.Count;
        } else {
            FlushModify();
            FlushDelete();
            FPendDelete = {dkDelete, x, 0, 1};
            FHasDelete = true;
        }
    } else if (FHasAdd && FPendAdd.Pos1 == x) {
        if (FHasModify && FPendModify.Pos1 + FPendModify.Count == x) {
            ++FPendModify.Count;
        } else {
            FlushModify();
            FPendModify = {dkModify, x, FPendAdd.Pos2, 1};
            FHasModify = true;
        }
        if (FPendAdd.Count == 1) {
            FHasAdd = false;
        } else {
            --FPendAdd.Count;
            ++FPendAdd.Pos1;
            ++FPendAdd.Pos2;
        }
    } else if (FHasAdd) {
        FlushModify();
        FlushAdd();
        FPendDelete = {dkDelete, x, 0, 1};
        FHasDelete = true;
    } else {
        FPendDelete = {dkDelete, x, 0, 1};
        FHasDelete = true;
    }
}

void TDiff::FlushModify()
{
    if (FHasModify) {
        FChunks.push_back(FPendModify);
        FHasModify = false;
    }
}

void TDiff::FlushAdd()
{
    if (FHasAdd) {
        FChunks.push_back(FPendAdd);
        FHasAdd = false;
    }
}

void TDiff::FlushDelete()
{
    if (FHasDelete) {
        FChunks.push_back(FPendDelete);
        FHasDelete = false;
    }
}

void TDiff::ClearPending()
{
    FHasAdd = FHasDelete = FHasModify = false;
}

void TDiff::ProgressTick()
{
    if (!FComparing || !FCounter || !FOnProgress)
        return;
    int percent;
    if (FFurthestForward < FNearestBackward) {
        // First phase: how much of sequence 1 the two searches have left between them.
        percent = FTotal > 0
                      ? static_cast<int>(static_cast<int64_t>(FTotal - (FNearestBackward - FFurthestForward)) * 46 / FTotal)
                      : 0;
    } else {
        // Afterwards the time to the meeting is taken as 46 per cent of the whole.
        if (FMeetTime == 0)
            FMeetTime = FCounter();
        FCurrentTime = FCounter();
        const int64_t span = FMeetTime - FStartTime;
        percent = span > 0 ? static_cast<int>((FCurrentTime - FStartTime) * 46 / span) : 46;
    }
    FOnProgress(this, percent);
}
