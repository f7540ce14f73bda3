// Line difference engine: a shortest edit script between two sequences of line hashes,
// found by the linear-space, bidirectional O(ND) method. No window in here: the host runs
// its message queue through MessagePump and drives the progress report from its own timer
// (ProgressTick every ProgressInterval milliseconds while Comparing).
#pragma once

#include "framework/Classes.h"

#include <cstdint>
#include <functional>
#include <vector>

enum TDiffKind : uint8_t { dkAdd = 0, dkDelete = 1, dkModify = 2 };

// dkAdd: lines Pos2.. of sequence 2 stand before line Pos1 of sequence 1.
// dkDelete: lines Pos1.. of sequence 1 have no counterpart (Pos2 is 0).
// dkModify: lines Pos1+i and Pos2+i correspond and differ.
struct TDiffChunk
{
    TDiffKind Kind;
    int32_t Pos1;
    int32_t Pos2;
    int32_t Count;
};

using TDiffProgressEvent = std::function<void(TObject* Sender, int Percent)>;
// Runs the caller's message queue once; called once per search step.
using TMessagePump = std::function<void()>;
// A high-resolution counter reading (QueryPerformanceCounter by default).
using TCounterRead = std::function<int64_t()>;

class TDiff : public TComponent
{
public:
    // Longest sequence the engine accepts.
    static constexpr int MaxLength = 0xFFFFFF;

    explicit TDiff(TComponent* AOwner);
    ~TDiff() override;
    std::string ClassName() const override { return "TDiff"; }

    // True when the chunk list holds the complete script; False (and no chunks) when a
    // sequence is absent, a length is out of range, or the comparison was cancelled.
    bool Compare(const uint32_t* Seq1, const uint32_t* Seq2, int Len1, int Len2);
    // Stops the running comparison at its next search step.
    void Cancel() { FCancelled = true; }
    bool Comparing() const { return FComparing; }

    int ChunkCount() const { return static_cast<int>(FChunks.size()); }
    TDiffChunk GetChunk(int Index) const;
    const std::vector<TDiffChunk>& Chunks() const { return FChunks; }

    // The interval the host's progress timer should tick at while Comparing.
    unsigned ProgressInterval() const { return FProgressInterval; }
    void SetProgressInterval(unsigned Value) { FProgressInterval = Value; }
    // One progress report: OnProgress with the percentage of the running comparison.
    // Nothing outside a comparison, without a counter or without OnProgress.
    void ProgressTick();
    const TDiffProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TDiffProgressEvent Value) { FOnProgress = std::move(Value); }
    // The message pump; none by default. A test or a program without windows can count or
    // replace it.
    const TMessagePump& MessagePump() const { return FMessagePump; }
    void SetMessagePump(TMessagePump Value) { FMessagePump = std::move(Value); }
    // The clock of the progress report; empty: no counter, no reports.
    void SetCounter(TCounterRead Value) { FCounter = std::move(Value); }

private:
    bool DiffRange(int x0, int y0, int x1, int y1);
    void AddStep(int x, int y);
    void DeleteStep(int x);
    void FlushModify();
    void FlushAdd();
    void FlushDelete();
    void ClearPending();
    int32_t& Fwd(int k);
    int32_t& Bwd(int k);

    std::vector<TDiffChunk> FChunks;
    const uint32_t* A = nullptr;
    const uint32_t* B = nullptr;
    int FMaxD = 0;
    // Diagonal vectors; FF and FR point at diagonal 0 inside their storage, which spans
    // diagonals -(MaxD+1)..MaxD+1.
    std::vector<int32_t> FFStore, FRStore;
    int32_t* FF = nullptr;
    int32_t* FR = nullptr;

    TDiffChunk FPendAdd{}, FPendDelete{}, FPendModify{};
    bool FHasAdd = false, FHasDelete = false, FHasModify = false;

    bool FCancelled = false;
    bool FComparing = false;
    unsigned FProgressInterval = 1000;
    TCounterRead FCounter;
    int64_t FStartTime = 0, FMeetTime = 0, FCurrentTime = 0;
    int FTotal = 0;
    int FFurthestForward = 0, FNearestBackward = 0;
    TDiffProgressEvent FOnProgress;
    TMessagePump FMessagePump;
};
