// TOCISequence: reads NEXTVAL and CURRVAL of a sequence through a private query, and makes the
// readers of the database's sequence cache.
#include "oracle/OciLibSequence.h"

#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibQuery.h"

#include <utility>

namespace {

// Runs Fn, then Cleanup on every path; a failure of Fn wins over one of Cleanup.
template <typename F, typename C>
void WithCleanup(F&& Fn, C&& Cleanup)
{
    try {
        Fn();
    } catch (...) {
        try {
            Cleanup();
        } catch (...) {
        }
        throw;
    }
    Cleanup();
}

TOCISequencePtr NewCachedSequence(TOCICustomDatabase* Database, const std::string& Name)
{
    TOCISequencePtr sequence(new TOCISequence(nullptr), TOCISequence::ReleaseFromCache);
    sequence->SetDatabaseName(Database->DatabaseName());
    sequence->SetSequenceName(Name);
    return sequence;
}

const bool kHooksInstalled = (InstallOCISequenceHooks(), true);

} // namespace

void InstallOCISequenceHooks()
{
    OCIDatabaseHooks().NewSequence = NewCachedSequence;
}

TOCISequence::TOCISequence(TComponent* AOwner)
    : TComponent(AOwner), FQuery(std::make_unique<TOCIQuery>(nullptr))
{
    FQuery->SetDisconnectable(true);
    // The name is plain text here, neither parameters nor macros.
    FQuery->SetParamCheck(false);
    FQuery->SetMacroCheck(false);
}

TOCISequence::~TOCISequence() = default;

void TOCISequence::SetDatabaseName(const std::string& Value)
{
    if (Value == FDatabaseName)
        return;
    Forget();
    FDatabaseName = Value;
}

void TOCISequence::SetSequenceName(const std::string& Value)
{
    if (Value == FSequenceName)
        return;
    Forget();
    FSequenceName = Value;
}

// The query stays prepared for NEXTVAL between calls: a new name must not reach the old
// statement, nor a value read from the old sequence be handed out as one of the new.
void TOCISequence::Forget()
{
    FQuery->Close();
    FQuery->Unprepare();
    FNeedsFetch = true;
    FKeptValue = 0;
    FLastValue = 0;
}

void TOCISequence::SetUp(bool Next)
{
    FQuery->Unprepare();
    FQuery->SetDatabaseName(FDatabaseName);
    {
        TStringsUpdate update(FQuery->SQL());
        FQuery->SQL()->Clear();
        FQuery->SQL()->Add("select " + FSequenceName + "." + (Next ? "NEXTVAL" : "CURRVAL") +
                           " from dual");
    }
    FQuery->Prepare();
}

double TOCISequence::FetchFirstValue()
{
    FQuery->Open();
    return FQuery->Fields()->Fields(0)->AsFloat();
}

// A call's own unprepare can be the database's last detach: the disconnect empties the cache,
// which must not free the reader before the call is over.
class TOCISequence::TBusy
{
public:
    explicit TBusy(TOCISequence* Sequence) : FSequence(Sequence) { ++FSequence->FBusy; }
    ~TBusy()
    {
        if (--FSequence->FBusy == 0 && FSequence->FOrphaned)
            delete FSequence;
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TOCISequence* FSequence;
};

void TOCISequence::ReleaseFromCache(TOCISequence* Sequence)
{
    if (Sequence->FBusy > 0)
        Sequence->FOrphaned = true;
    else
        delete Sequence;
}

double TOCISequence::NextValue()
{
    TBusy busy(this);
    if (FNeedsFetch) {
        FKeptValue = FetchNextValue();
        FNeedsFetch = FAutoPost;
    }
    return FKeptValue;
}

double TOCISequence::TakeValue()
{
    TBusy busy(this);
    return FetchNextValue();
}

double TOCISequence::FetchNextValue()
{
    WithCleanup(
        [&] {
            if (!FQuery->Prepared())
                SetUp(true);
            FLastValue = FetchFirstValue();
        },
        [&] { FQuery->Close(); });
    return FLastValue;
}

double TOCISequence::CurrentValue()
{
    TBusy busy(this);
    if (FLastValue == 0) {
        try {
            WithCleanup(
                [&] {
                    SetUp(false);
                    FLastValue = FetchFirstValue();
                },
                [&] {
                    FNeedsFetch = true;
                    FQuery->Close();
                    FQuery->Unprepare();
                });
        } catch (const Exception&) {
            // No NEXTVAL in this session yet (ORA-08002): take one.
            return NextValue();
        }
    }
    return FLastValue;
}
