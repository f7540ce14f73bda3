// The sequence reader: values of an Oracle sequence read with a small query of its own. A
// fetched value is kept until Post, so that every reader of one record sees the same number.
// Data sets share the database's reader and keep their records' numbers themselves
// (TakeValue): a kept number would reach every data set that asks before the post.
#pragma once

#include "framework/Classes.h"

#include <memory>
#include <string>

class TOCIQuery;

class TOCISequence : public TComponent
{
public:
    explicit TOCISequence(TComponent* AOwner);
    ~TOCISequence() override;
    std::string ClassName() const override { return "TOCISequence"; }

    // --- Published properties
    // A change of either forgets the value and the statement prepared for the old one.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    const std::string& SequenceName() const { return FSequenceName; }
    void SetSequenceName(const std::string& Value);
    // Every NextValue fetches a new number, as if posted after each.
    bool AutoPost() const { return FAutoPost; }
    void SetAutoPost(bool Value) { FAutoPost = Value; }

    // The number fetched since the last Post, fetching one when there is none.
    double NextValue();
    // A new number for a caller that keeps it itself: never the one NextValue keeps, which
    // stays kept.
    double TakeValue();
    // The value last read; without one, the session's CURRVAL, or a new number when the
    // sequence has none in this session yet.
    double CurrentValue();
    // The next NextValue fetches a new number.
    void Post() { FNeedsFetch = true; }

    // The database cache's release: a reader inside a call is freed when the call ends.
    static void ReleaseFromCache(TOCISequence* Sequence);

private:
    class TBusy;
    void SetUp(bool Next);
    double FetchFirstValue();
    double FetchNextValue();
    void Forget();

    std::string FDatabaseName, FSequenceName;
    bool FAutoPost = false;
    std::unique_ptr<TOCIQuery> FQuery;
    bool FNeedsFetch = true;
    // The number NextValue keeps; the value last read, of either kind.
    double FKeptValue = 0;
    double FLastValue = 0;
    int FBusy = 0;
    bool FOrphaned = false;
};

// The database's sequence-cache hook (NewSequence), installed when this unit is linked, and
// again by whoever resets the hooks.
void InstallOCISequenceHooks();
