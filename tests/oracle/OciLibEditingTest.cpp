// Editing a data set: the update kinds each edit runs with their options, the lock marks, the
// permission check, the pending-updates guard, OnUpdateRecord and OnUpdateError, and cached
// updates. The writes go to an update object that records what it is asked to run.
#include "OciDataSetFixture.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibMsg.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

// Indexed by the numeric value of TOCISQLKind, so the order has to follow the enum. A kind added
// in the middle of the enum would shift the names in each expected trace below.
const char* const kKindNames[] = {"Lock", "Unlock", "Update", "Insert", "Delete", "Refresh"};

// Records each kind it runs as "Kind/options"; the kinds in Failing raise a database error
// (FailTimes times, -1 for always), with the server's code FailCode.
class TFakeUpdateObject : public TOCIUpdateObject
{
public:
    using TOCIUpdateObject::TOCIUpdateObject;
    bool NeedSQL(TOCISQLKind) override { return true; }
    void Execute(TOCISQLKind Kind) override
    {
        // The run is recorded before the failure is raised, so a failed attempt shows in the trace
        // too. That is how a retry can be seen as two entries of Update.
        Runs.push_back(std::string(kKindNames[Kind]) + "/" + std::to_string(Options()));
        if (InSQLKinds(Failing, Kind) && FailTimes != 0) {
            // A positive count wears off: with 1 the first run fails and the next one passes. The
            // default of -1 is not counted down, so the kind goes on failing until the test
            // changes Failing.
            if (FailTimes > 0)
                --FailTimes;
            EOCINativeError e("ORA-01555: fake failure");
            e.AddError("ORA-01555: fake failure", FailCode, 0);
            throw e;
        }
    }
    void ResetAll() override { ++Resets; }
    std::string Trace() const
    {
        std::string r;
        for (const std::string& s : Runs)
            r += (r.empty() ? "" : " ") + s;
        return r;
    }
    using TOCIUpdateObject::CheckPropertyChange;

    std::vector<std::string> Runs;
    // A bit set with one bit per kind, filled as 1u << skUpdate. Zero lets every kind pass.
    TOCISQLKinds Failing = 0;
    int FailTimes = -1;
    int FailCode = 1555;
    int Resets = 0;
};

class OciEditing : public OciDataSet
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        // The rows are ordered by N and N runs from 1 to 3, so a record number and its N are the
        // same at the start of a test.
        DataSet = NewTextDataSet("SELECT N, S FROM T25 WHERE N <= 3 ORDER BY N");
        Updater = new TFakeUpdateObject(Owner.get());
        DataSet->SetUpdateObject(Updater);
    }
    // Tests open through this helper so that the trace starts empty, whatever opening the data set
    // may have run.
    void Open()
    {
        DataSet->Open();
        Updater->Runs.clear();
    }
    // The trace of what Fn made the update object run.
    template <typename F> std::string RunsOf(F&& Fn)
    {
        Updater->Runs.clear();
        Fn();
        return Updater->Trace();
    }
    // The class name is put before the message so that a test can tell a library error from a
    // server error or an abort with one comparison. Exceptions outside the Exception family are
    // not caught and fail the test on their own.
    std::string MessageOf(const std::function<void()>& Fn)
    {
        try {
            Fn();
        } catch (const Exception& E) {
            return E.ClassName() + ": " + E.Message();
        }
        return "no error";
    }
    bool RowMarked(int RecNo)
    {
        // Record numbers start at 1 and the bookmark's row at 0, so RowMarked(1) looks at row 0.
        // It asks the cursor directly, which allows checking a record without moving the data set
        // to it.
        const TOCIBookmark row{0, RecNo - 1};
        return DataSet->Cursor()->GetRowMark(&row) != 0;
    }

    TTextDataSet* DataSet = nullptr;
    TFakeUpdateObject* Updater = nullptr;
};

// Both halves are needed: the class at the very start tells the library's error from
// EOCINativeError, and the message text tells a failed apply from the library's other errors.
bool ApplyFailed(const std::string& Message)
{
    return Message.rfind("EOCIDBError: ", 0) == 0 &&
           Message.find(OciMsg(oaeBufApplyFailed)) != std::string::npos;
}

} // namespace

// --- Which kinds each edit runs, with which options

TEST_F(OciEditing, EachEditRunsItsKindsWithTheirOptionsAndEndsUnlocked)
{
    Open();
    // The number after the slash is the value of Options() at the time of the run. The lock is
    // taken by Edit, not by Post, so the row is held while the user types.
    EXPECT_EQ(RunsOf([&] { DataSet->Edit(); }), "Lock/1");
    EXPECT_TRUE(DataSet->GetRowLocked());
    // The row is locked already, so its apply takes no second lock.
    EXPECT_EQ(RunsOf([&] {
                  DataSet->FieldByName("S")->SetAsString("changed");
                  DataSet->Post();
              }),
              "Update/0 Unlock/3");
    EXPECT_FALSE(RowMarked(1));
    EXPECT_EQ(DataSet->FieldByName("S")->AsString(), "changed");

    DataSet->Last();
    // Delete has no edit phase before it, so it takes the lock, writes and unlocks within one
    // call. InsertRecord below goes through the same three steps, with options of its own.
    EXPECT_EQ(RunsOf([&] { DataSet->Delete(); }), "Lock/1 Delete/0 Unlock/11");
    EXPECT_EQ(DataSet->RecordCount(), 2);

    EXPECT_EQ(RunsOf([&] { DataSet->InsertRecord({Variant(40), Variant("added")}); }),
              "Lock/9 Insert/0 Unlock/3");
    EXPECT_EQ(RunsOf([&] { DataSet->RefreshRecord(); }), "Refresh/0");
    EXPECT_EQ(DataSet->State(), dsBrowse);
}

// A cancelled edit or new record must give its lock back (and with it the transaction a
// pessimistic lock began).
TEST_F(OciEditing, CancelUnlocksTheAbandonedEditAndNewRecord)
{
    Open();
    EXPECT_EQ(RunsOf([&] {
                  DataSet->Edit();
                  DataSet->FieldByName("S")->SetAsString("dropped");
                  DataSet->Cancel();
              }),
              "Lock/1 Unlock/1");
    EXPECT_FALSE(RowMarked(1));
    EXPECT_EQ(DataSet->FieldByName("S")->AsString(), "row 1");

    EXPECT_EQ(RunsOf([&] {
                  DataSet->Append();
                  DataSet->Cancel();
              }),
              "Lock/9 Unlock/9");
    EXPECT_EQ(DataSet->RecordCount(), 3);
}

// The lock of a new record is marked on the new record: post finds it and unlocks, and the
// record the data set stood on keeps no mark that would skip its next lock.
TEST_F(OciEditing, ANewRecordsLockIsMarkedOnTheNewRecord)
{
    Open();
    DataSet->Next();
    EXPECT_EQ(RunsOf([&] {
                  DataSet->Insert();
                  // Looked at between Insert and Post, while the lock is held: a mark on record 2,
                  // where the data set stood, would be a mark on the wrong row.
                  EXPECT_FALSE(RowMarked(2));
                  DataSet->FieldByName("N")->SetAsInteger(50);
                  DataSet->Post();
              }),
              "Lock/9 Insert/0 Unlock/3");
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(RowMarked(i)) << i;
    DataSet->First();
    // A leftover mark would make the data set believe that the row is locked already, and this
    // trace would be empty. Seeing the lock run again proves the mark is gone.
    EXPECT_EQ(RunsOf([&] { DataSet->Edit(); }), "Lock/1");
    DataSet->Cancel();
}

TEST_F(OciEditing, ANewRecordOfAnEmptyDataSetIsLockedAndUnlocked)
{
    // No row has a negative N, so the data set opens empty. Append then has no current record to
    // fall back on, and the lock mark can sit on the new record alone.
    DataSet->SetSQL("SELECT N, S FROM T25 WHERE N < 0");
    Open();
    EXPECT_EQ(RunsOf([&] {
                  DataSet->Append();
                  EXPECT_TRUE(DataSet->GetRowLocked());
                  DataSet->FieldByName("N")->SetAsInteger(60);
                  DataSet->Post();
              }),
              "Lock/9 Insert/0 Unlock/3");
    EXPECT_FALSE(DataSet->GetRowLocked());
    EXPECT_EQ(DataSet->RecordCount(), 1);
}

// A lock that fails leaves the record in browse, unmarked, and the next edit locks again.
TEST_F(OciEditing, AFailedLockLeavesNoEditAndNoMark)
{
    Open();
    Updater->Failing = 1u << skLock;
    // One failure is enough: the first Edit meets it and the second Edit, after the count has worn
    // off, must lock afresh. Had the failed lock left a mark, the second trace would come out
    // empty.
    Updater->FailTimes = 1;
    EXPECT_NE(MessageOf([&] { DataSet->Edit(); }).find("fake failure"), std::string::npos);
    EXPECT_EQ(DataSet->State(), dsBrowse);
    EXPECT_FALSE(RowMarked(1));
    EXPECT_EQ(DataSet->FieldByName("S")->AsString(), "row 1");
    EXPECT_EQ(RunsOf([&] { DataSet->Edit(); }), "Lock/1");
    DataSet->Cancel();
}

// --- Permission, modifiability and the guard

TEST_F(OciEditing, AnOperationLeftOutOfAllowedOperationsIsRefusedByName)
{
    struct Case
    {
        TOCISQLKind Kind;
        std::function<void(TDataSet*)> Run;
        const char* Name;
    };
    const Case cases[] = {
        {skUpdate, [](TDataSet* D) { D->Edit(); }, "Update"},
        {skInsert, [](TDataSet* D) { D->Append(); }, "Insert"},
        {skDelete, [](TDataSet* D) { D->Delete(); }, "Delete"},
        {skRefresh, [](TDataSet* D) { static_cast<TOCIDataSet*>(D)->RefreshRecord(); }, "Refresh"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // One kind is taken out per round and the rest stay allowed, so the refusal can come from
        // the missing bit alone.
        DataSet->SetAllowedOperations(kAllSQLKinds & ~(1u << c.Kind));
        const std::string expected = "EOCIDBError: " + DataSet->Name() + ": OAE119/DS - Can not " +
                                     c.Name + ". It is disabled";
        EXPECT_EQ(MessageOf([&] { c.Run(DataSet); }), expected);
        EXPECT_EQ(DataSet->State(), dsBrowse);
        EXPECT_EQ(DataSet->RecordCount(), 3);
        // The trace must be empty, not even holding a lock: the permission is checked before the
        // update object is asked for anything. It is not cleared between rounds, so a stray run
        // would show in the later ones too.
        EXPECT_EQ(Updater->Trace(), "");
    }
}

TEST_F(OciEditing, CanModifyWantsAWriterAndNotReadOnly)
{
    EXPECT_FALSE(DataSet->CanModify()); // inactive
    Open();
    EXPECT_TRUE(DataSet->CanModify());
    DataSet->SetUpdateObject(nullptr);
    EXPECT_FALSE(DataSet->CanModify());
    // A handler counts as a writer just as an update object does, so either of them makes the data
    // set modifiable. ReadOnly overrules both, as the last check shows.
    DataSet->SetOnUpdateRecord([](TDataSet*, TOCISQLKind, TOCIUpdateAction& A) { A = uaApplied; });
    EXPECT_TRUE(DataSet->CanModify());
    DataSet->Close();
    DataSet->SetReadOnly(true);
    DataSet->Open();
    EXPECT_FALSE(DataSet->CanModify());
}

TEST_F(OciEditing, TheUpdateSideCannotChangeWhileAnEditIsOpen)
{
    Open();
    auto* other = new TFakeUpdateObject(Owner.get());
    const std::string pending = "EOCIDBError: " + DataSet->Name() + ": " + OciMsg(oaeUpdPending);
    DataSet->Edit();
    // A change in the middle of an edit would let one object take the lock and another one write
    // the row or give the lock back. Clearing a handler to null is refused in the same way as
    // setting a new object.
    EXPECT_EQ(MessageOf([&] { DataSet->SetUpdateObject(other); }), pending);
    EXPECT_EQ(MessageOf([&] { DataSet->SetOnUpdateRecord(nullptr); }), pending);
    EXPECT_EQ(MessageOf([&] { DataSet->SetOnUpdateError(nullptr); }), pending);
    // The update object's own properties are under the same guard: it asks the data set it is
    // bound to, and so raises the error under the data set's name.
    EXPECT_EQ(MessageOf([&] { Updater->CheckPropertyChange(); }), pending);
    EXPECT_EQ(DataSet->UpdateObject(), Updater);
    DataSet->Cancel();
    // In browse the change is free; the old object drops its statements and is unbound.
    DataSet->SetUpdateObject(other);
    EXPECT_EQ(Updater->Resets, 1);
    EXPECT_EQ(Updater->DataSet(), nullptr);
    EXPECT_EQ(other->DataSet(), DataSet);
}

TEST_F(OciEditing, CloseMakesTheUpdateObjectDropItsStatements)
{
    Open();
    DataSet->Close();
    EXPECT_EQ(Updater->Resets, 1);
}

// --- OnUpdateRecord and OnUpdateError

TEST_F(OciEditing, AnOnUpdateRecordThatDecidesNothingFailsThePost)
{
    Open();
    std::vector<TOCISQLKind> kinds;
    DataSet->SetOnUpdateRecord([&](TDataSet*, TOCISQLKind Kind, TOCIUpdateAction& A) {
        kinds.push_back(Kind);
        // Locks are answered and the update is not, so the handler returns without a decision for
        // skUpdate. The post has to fail then, or a change that nobody wrote would look saved.
        if (Kind != skUpdate)
            A = uaApplied;
    });
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("x");
    const std::string message = MessageOf([&] { DataSet->Post(); });
    EXPECT_TRUE(ApplyFailed(message)) << message;
    EXPECT_EQ(DataSet->State(), dsEdit);
    // The first lock comes from Edit and the second from Post. With a handler the lock is offered
    // again at post, unlike the update object's road above, where the row mark suppresses it. No
    // unlock follows, as the record stays in edit.
    EXPECT_EQ(kinds, (std::vector<TOCISQLKind>{skLock, skLock, skUpdate}));
    EXPECT_EQ(Updater->Trace(), ""); // the handler replaces the update object
    DataSet->Cancel();
}

// What OnUpdateError answers to a failing update decides how the post ends; a handler that
// answers nothing must not pass the failure off as success.
TEST_F(OciEditing, OnUpdateErrorsAnswerDecidesThePost)
{
    struct Case
    {
        const char* Name;
        bool Answer;
        TOCIUpdateAction Action;
        const char* Outcome; // "ok", "abort" or "fail"
        const char* Runs;
    };
    // In Retry the single failure is spent on the first Update, so the second one passes. Skip
    // unlocks as if the row had been written, without a second Update. Abort and Fail leave the
    // record in edit and locked, so their traces end without an unlock.
    const Case cases[] = {
        {"Retry", true, uaRetry, "ok", "Lock/1 Update/0 Update/0 Unlock/3"},
        {"Skip", true, uaSkip, "ok", "Lock/1 Update/0 Unlock/3"},
        {"Abort", true, uaAbort, "abort", "Lock/1 Update/0"},
        {"Fail", true, uaFail, "fail", "Lock/1 Update/0"},
        {"NoAnswer", false, uaFail, "fail", "Lock/1 Update/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        Updater->Failing = 1u << skUpdate;
        // Set in each round because the round before used the failure up. One failure also keeps
        // the Retry case from looping without end.
        Updater->FailTimes = 1;
        std::vector<std::string> seen;
        DataSet->SetOnUpdateError(
            [&](TOCIDataSet* D, EDatabaseError& E, TOCIUpdateAction& A, TOCISQLKind Kind) {
                seen.push_back(std::string(kKindNames[Kind]) + ":" + std::to_string(A) + ":" +
                               (E.Message().find("fake failure") != std::string::npos ? "E" : "?"));
                EXPECT_EQ(D, DataSet);
                if (c.Answer)
                    A = c.Action;
            });
        DataSet->Edit();
        DataSet->FieldByName("S")->SetAsString("x");
        const std::string message = MessageOf([&] { DataSet->Post(); });
        if (std::string(c.Outcome) == "ok") {
            EXPECT_EQ(message, "no error");
            EXPECT_EQ(DataSet->State(), dsBrowse);
        } else {
            if (std::string(c.Outcome) == "abort")
                EXPECT_EQ(message, "EAbort: Operation aborted");
            else
                EXPECT_TRUE(ApplyFailed(message)) << message;
            EXPECT_EQ(DataSet->State(), dsEdit);
            DataSet->Cancel();
            // The lock is given back by the Cancel just above, not by the failed post. Its entry
            // is taken off so that the table can describe the post alone.
            Updater->Runs.pop_back(); // the cancel's unlock
        }
        EXPECT_EQ(Updater->Trace(), c.Runs);
        // Called once, with uaFail as the starting answer.
        EXPECT_EQ(seen, std::vector<std::string>{"Update:0:E"});
        DataSet->Close();
        DataSet->SetOnUpdateError(nullptr);
    }
}

TEST_F(OciEditing, AnExceptionInOnUpdateErrorIsShownAndFails)
{
    Open();
    Updater->Failing = 1u << skUpdate;
    DataSet->SetOnUpdateError([](TOCIDataSet*, EDatabaseError&, TOCIUpdateAction& A, TOCISQLKind) {
        // The answer is set before the throw on purpose: a handler that breaks must not have its
        // half-made decision used. The post fails as if nothing had been answered, and the
        // handler's own error goes to the application instead of the caller.
        A = uaSkip;
        throw Exception("handler broke");
    });
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("x");
    Reported.clear();
    const std::string message = MessageOf([&] { DataSet->Post(); });
    EXPECT_TRUE(ApplyFailed(message)) << message;
    // Shown by the application's exception handler.
    EXPECT_EQ(Reported, std::vector<std::string>{"handler broke"});
    DataSet->Cancel();
}

TEST_F(OciEditing, AnErrorWithoutAHandlerPropagatesAsItIs)
{
    Open();
    Updater->Failing = 1u << skUpdate;
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("x");
    // rfind with position 0 tests for a prefix. Without a handler the caller gets the server's
    // error class and text unchanged, not the library's apply error.
    EXPECT_EQ(MessageOf([&] { DataSet->Post(); }).rfind("EOCINativeError: ORA-01555", 0), 0u);
    EXPECT_EQ(DataSet->State(), dsEdit);
    DataSet->Cancel();
}

// The server's "no data" while deleting means another user removed the row already.
TEST_F(OciEditing, DeletingARowAlreadyGoneSucceedsQuietly)
{
    Open();
    Updater->Failing = 1u << skDelete;
    Updater->FailCode = 100;
    EXPECT_EQ(MessageOf([&] { DataSet->Delete(); }), "no error");
    // The same failure under another code is an error again, so it is the code that makes the
    // first delete succeed and not a general tolerance of failed deletes.
    Updater->FailCode = 1555;
    EXPECT_NE(MessageOf([&] { DataSet->Delete(); }), "no error");
}

// --- Cached updates

// A cached delete of a row another user removed already is applied: the record stays gone,
// where a refusal would bring back a row the table no longer has.
TEST_F(OciEditing, ACachedDeleteOfARowAlreadyGoneIsApplied)
{
    DataSet->SetCachedUpdates(true);
    Open();
    const int before = DataSet->RecordCount();
    DataSet->Delete();
    Updater->Failing = 1u << skDelete;
    Updater->FailCode = 100;
    EXPECT_EQ(MessageOf([&] {
                  // The two calls are separate steps: ApplyUpdates runs the writes through the
                  // update object, and CommitUpdates then drops the changes from the cache, so
                  // that UpdatesPending turns false.
                  DataSet->Cursor()->ApplyUpdates(nullptr);
                  DataSet->Cursor()->CommitUpdates(nullptr);
              }),
              "no error");
    EXPECT_FALSE(DataSet->UpdatesPending());
    DataSet->Resync(0);
    EXPECT_EQ(DataSet->RecordCount(), before - 1);
}

TEST_F(OciEditing, CachedChangesAreWrittenWhenTheCursorAppliesThem)
{
    DataSet->SetCachedUpdates(true);
    Open();
    EXPECT_EQ(RunsOf([&] {
                  DataSet->Edit();
                  DataSet->FieldByName("S")->SetAsString("cached");
                  DataSet->Post();
                  DataSet->Next();
                  DataSet->Delete();
                  DataSet->AppendRecord({Variant(70), Variant("new")});
              }),
              "Lock/1 Unlock/3 Lock/1 Unlock/11 Lock/9 Unlock/3");
    EXPECT_TRUE(DataSet->UpdatesPending());
    DataSet->First();
    EXPECT_EQ(DataSet->UpdateStatus(), usModified);
    DataSet->Last();
    EXPECT_EQ(DataSet->UpdateStatus(), usInserted);

    EXPECT_EQ(RunsOf([&] {
                  DataSet->Cursor()->ApplyUpdates(nullptr);
                  DataSet->Cursor()->CommitUpdates(nullptr);
              }),
              "Lock/0 Update/0 Lock/0 Delete/0 Lock/8 Insert/0");
    EXPECT_FALSE(DataSet->UpdatesPending());
    DataSet->Resync(0);
    DataSet->First();
    EXPECT_EQ(DataSet->UpdateStatus(), usUnmodified);
    EXPECT_EQ(DataSet->FieldByName("S")->AsString(), "cached");
}

TEST_F(OciEditing, ACachedRowWhoseErrorIsLeftUndecidedEndsTheApplyWithOAE64)
{
    DataSet->SetCachedUpdates(true);
    Open();
    Updater->Failing = 1u << skUpdate;
    // The empty handler leaves the answer at uaFail. In the trace below, Lock/1 and Unlock/3 come
    // from the cached edit, and Lock/0 and Update/0 from the apply that stops at this row.
    DataSet->SetOnUpdateError([](TOCIDataSet*, EDatabaseError&, TOCIUpdateAction&, TOCISQLKind) {});
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("cached");
    DataSet->Post();
    const std::string message = MessageOf([&] { DataSet->Cursor()->ApplyUpdates(nullptr); });
    EXPECT_TRUE(ApplyFailed(message)) << message;
    EXPECT_EQ(Updater->Trace(), "Lock/1 Unlock/3 Lock/0 Update/0");
}

TEST_F(OciEditing, PendingCachedUpdatesGuardTheUpdateSide)
{
    DataSet->SetCachedUpdates(true);
    Open();
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("cached");
    // An open edit alone is no pending update when they are cached.
    DataSet->SetOnUpdateError(nullptr);
    DataSet->Post();
    EXPECT_EQ(MessageOf([&] { DataSet->SetUpdateObject(nullptr); }),
              "EOCIDBError: " + DataSet->Name() + ": " + OciMsg(oaeUpdPending));
    // Dropping the cached changes lifts the guard: with nothing left to write, the update object
    // can be removed.
    DataSet->Cursor()->CancelUpdates(nullptr);
    DataSet->SetUpdateObject(nullptr);
    EXPECT_EQ(DataSet->UpdateObject(), nullptr);
}

TEST_F(OciEditing, TheDatabasesJournalHoldsTheChangesOfTheDefaultArea)
{
    Database->SetCachedUpdates(true);
    DataSet->SetCachedUpdates(true);
    Open();
    // Both the database and the data set have caching switched on here. The cursor then shares the
    // database's journal, so one list holds the changes of the data sets that use the default
    // area.
    EXPECT_EQ(DataSet->Cursor()->Journal(), Database->UpdatesJournal());
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("journal");
    DataSet->Post();
    EXPECT_EQ(Database->UpdatesJournal()->Count(), 1);
    // A data set of its own area keeps its changes to itself.
    DataSet->Cursor()->CancelUpdates(nullptr);
    // The pending change was cancelled before the area is switched, so the shared journal starts
    // this half empty. The later count of 0, next to UpdatesPending being true, shows that the new
    // change is kept by the data set itself.
    DataSet->SetCachedUpdatesArea(caDataSet);
    EXPECT_EQ(DataSet->Cursor()->Journal(), nullptr);
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("own");
    DataSet->Post();
    EXPECT_EQ(Database->UpdatesJournal()->Count(), 0);
    EXPECT_TRUE(DataSet->UpdatesPending());
    DataSet->Cursor()->CancelUpdates(nullptr);
}

TEST_F(OciEditing, CachedUpdatesOverALobColumnAreRefused)
{
    DataSet->SetSQL("SELECT ID, CL FROM TYPED");
    DataSet->SetCachedUpdates(true);
    // The refusal comes from Open, when the columns are known, and not from setting the property.
    // The data set must then be left inactive rather than open without caching.
    const std::string message = MessageOf([&] { DataSet->Open(); });
    EXPECT_NE(message.find(OciMsg(oaeCrsCachedWithBlob)), std::string::npos) << message;
    EXPECT_FALSE(DataSet->Active());
}

TEST_F(OciEditing, SwitchingCachedUpdatesOffWhileActiveWritesAtOnceAgain)
{
    DataSet->SetCachedUpdates(true);
    Open();
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("dropped");
    DataSet->SetCachedUpdates(false); // cancels the edit first
    EXPECT_EQ(DataSet->State(), dsBrowse);
    EXPECT_FALSE(DataSet->Cursor()->CachedUpdates());
    EXPECT_EQ(DataSet->FieldByName("S")->AsString(), "row 1");
    EXPECT_EQ(RunsOf([&] {
                  DataSet->Edit();
                  // The trace holds an Update again between lock and unlock, so the switch took
                  // effect without closing the data set.
                  DataSet->FieldByName("S")->SetAsString("now");
                  DataSet->Post();
              }),
              "Lock/1 Update/0 Unlock/3");
    EXPECT_FALSE(DataSet->UpdatesPending());
}

// --- Record comparison

TEST_F(OciEditing, RecordsCompareByTheirSameNamedDataFields)
{
    Open();
    // The columns are selected in the opposite order, so the comparison can succeed just by
    // matching field names, not positions.
    auto* other = NewTextDataSet("SELECT S, N FROM T25 WHERE N <= 3 ORDER BY N");
    other->Open();
    EXPECT_TRUE(DataSet->CompareRecord(other, dsBrowse, dsBrowse));
    other->Next();
    EXPECT_FALSE(DataSet->CompareRecord(other, dsBrowse, dsBrowse));
    // A field the other lacks is passed over; a LOB column is not compared.
    auto* typed = NewTextDataSet("SELECT T25.N, T25.S, TYPED.CL FROM T25, TYPED WHERE T25.N = 1 AND TYPED.ID = 1");
    typed->Open();
    // Compared in both directions, because either side may be the one with the extra CL column,
    // and a field found on one side alone must not make the records differ.
    EXPECT_TRUE(DataSet->CompareRecord(typed, dsBrowse, dsBrowse));
    EXPECT_TRUE(typed->CompareRecord(DataSet, dsBrowse, dsBrowse));
}

TEST_F(OciEditing, ACachedChangeComparesByItsOldOrNewValue)
{
    DataSet->SetCachedUpdates(true);
    Open();
    auto* other = NewTextDataSet("SELECT N, S FROM T25 WHERE N <= 3 ORDER BY N");
    other->Open();
    DataSet->Edit();
    DataSet->FieldByName("S")->SetAsString("cached");
    DataSet->Post();
    // The other data set still reads the stored value, as the change has not been written. So the
    // old value matches it, while the new value does not. A plain dsBrowse compares the current
    // value, which is the changed one.
    EXPECT_TRUE(DataSet->CompareRecord(other, dsOldValue, dsBrowse));
    EXPECT_FALSE(DataSet->CompareRecord(other, dsNewValue, dsBrowse));
    EXPECT_FALSE(DataSet->CompareRecord(other, dsBrowse, dsBrowse));
    DataSet->Cursor()->CancelUpdates(nullptr);
}
