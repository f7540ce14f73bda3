// The statement data set against the stand-in: prepare and describe, the release, opening the
// rowset, and statements without rows executed with their per-row recovery.
#include "OciDataSetFixture.h"

#include "oracle/OciLibMsg.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using OciStmtDataSet = OciDataSet;
using Lines = std::vector<std::string>;

// An empty Part is found at position 0, so this check passes for any text. Tests whose cases use
// "" for no error therefore also compare error.empty() with the case.
bool Contains(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

// The sizes are compared first because Text.size() - End.size() is unsigned: with a Text shorter
// than End it would wrap to a huge position and compare would throw instead of returning false.
bool EndsWith(const std::string& Text, const std::string& End)
{
    return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// Builds the full text that ErrorOf gives for an error of the library: exception class, component
// name, then the message for Code. Tests compare it whole, so an error raised for another
// component does not match.
std::string LibraryError(TComponent* Component, int Code)
{
    return "EOCIDBError: " + Component->Name() + ": " + OciMsg(Code);
}

// --- Describe

struct TDescribeCase
{
    const char* Name;
    bool Switches; // every data-format switch on, else the defaults
    // Used twice: as the select list of the query and as the name expected of the field definition
    // and of the variable.
    const char* Column;
    TOCIVarDataType Type;
    int Size; // 0: not checked (the variable's own size)
    bool Nullable;
    int Precision, Scale;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure, in
// place of the bytes of the struct. The other case types of the tests below do the same.
void PrintTo(const TDescribeCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciStmtDescribe : public OciDataSet, public testing::WithParamInterface<TDescribeCase>
{
};

// Each case selects a single column, so one field definition and one define variable must come out
// of Prepare, and both must agree on type, name, size and position.
TEST_P(OciStmtDescribe, AColumnBecomesADescriptionAndADefineVariable)
{
    const TDescribeCase& c = GetParam();
    TTextDataSet* ds = NewTextDataSet(std::string("SELECT ") + c.Column + " FROM TYPED");
    // The switches decide which type a column is mapped to while Prepare describes it, so they are
    // set before that call. ID comes out as otFloat with the defaults and as otSmallInt with the
    // switches on.
    if (c.Switches) {
        TOCIDataFormat* f = ds->DataFormat();
        f->SetEnableInteger(true);
        f->SetEnableBCD(true);
        f->SetEnableNumber(true);
        f->SetEnableFixedString(true);
        f->SetEnableRequired(true);
    }
    ds->Prepare();
    ASSERT_EQ(ds->OCIFieldDefs()->Count(), 1);
    TOCIFieldDef* def = ds->OCIFieldDefs()->Items(0);
    EXPECT_EQ(def->Name(), c.Column);
    EXPECT_EQ(def->FieldNo(), 1);
    EXPECT_EQ(def->DataType(), c.Type);
    if (c.Size) {
        EXPECT_EQ(def->DataSize(), c.Size);
    }
    EXPECT_EQ(def->Nullable(), c.Nullable);
    EXPECT_EQ(def->Precision(), c.Precision);
    EXPECT_EQ(def->Scale(), c.Scale);
    // The flag covers the data set as a whole. With a single column it must be true exactly when
    // that column is a CLOB or a BLOB.
    EXPECT_EQ(ds->LobDefines(), c.Type == otCLOB || c.Type == otBLOB);

    ASSERT_NE(ds->Cursor(), nullptr);
    ASSERT_EQ(ds->Cursor()->DefineCount(), 1);
    // Defines counts from 1, as OCI positions do, while Items of the field definitions counts from
    // 0. Here Defines(1) and Items(0) belong to the same column.
    TOCIVariable* v = ds->Cursor()->Defines(1);
    EXPECT_EQ(v->Statement(), ds->RowsetHandle());
    EXPECT_EQ(v->VarType(), odDefine);
    EXPECT_EQ(v->DataType(), c.Type);
    EXPECT_EQ(v->Name(), c.Column);
    EXPECT_EQ(v->Position(), 1);
    if (c.Size) {
        EXPECT_EQ(static_cast<int>(v->DataSize()), c.Size);
    }
}

// With the switches on, the precision and scale of a NUMBER choose the type: precision 4 gives
// otSmallInt, 5 gives otInteger, 10 gives otBCD, and so does 15 with scale 2. A NUMBER declared
// without precision is described by Oracle as precision 0 and scale -127, and becomes otNumber.
// With the defaults, the numeric columns tried here are all otFloat.
INSTANTIATE_TEST_SUITE_P(
    Columns, OciStmtDescribe,
    testing::Values(
        TDescribeCase{"IdPlain", false, "ID", otFloat, 0, false, 4, 0},
        TDescribeCase{"IdSwitched", true, "ID", otSmallInt, 0, false, 4, 0},
        TDescribeCase{"Varchar", false, "V", otString, 30, true, 0, 0},
        TDescribeCase{"CharPlain", false, "C", otString, 5, true, 0, 0},
        TDescribeCase{"CharFixed", true, "C", otChar, 5, true, 0, 0},
        TDescribeCase{"Number5", true, "N5", otInteger, 0, true, 5, 0},
        TDescribeCase{"Number10", true, "N10", otBCD, 0, true, 10, 0},
        TDescribeCase{"Number15_2", true, "N15", otBCD, 0, true, 15, 2},
        TDescribeCase{"Number15_2Plain", false, "N15", otFloat, 0, true, 15, 2},
        TDescribeCase{"NumberPlain", false, "N", otFloat, 0, true, 0, -127},
        TDescribeCase{"NumberAsText", true, "N", otNumber, 0, true, 0, -127},
        TDescribeCase{"Date", false, "D", otDateTime, 0, true, 0, 0},
        TDescribeCase{"Raw", false, "R", otRaw, 16, true, 0, 0},
        TDescribeCase{"Long", false, "L", otLong, 0, true, 0, 0},
        TDescribeCase{"Clob", false, "CL", otCLOB, 0, true, 0, 0},
        TDescribeCase{"Blob", false, "BL", otBLOB, 0, true, 0, 0}),
    [](const testing::TestParamInfo<TDescribeCase>& I) { return std::string(I.param.Name); });

// ID is selected twice on purpose. Descriptions follow the position in the select list, so the
// repeated column keeps its own entry, with the same name and a field number of its own, and is
// not merged with the first.
TEST_F(OciStmtDataSet, EveryColumnOfTheSelectListIsDescribedInOrder)
{
    TTextDataSet* ds = NewTextDataSet("SELECT ID, V, ID, CL FROM TYPED");
    ds->Prepare();
    ASSERT_EQ(ds->OCIFieldDefs()->Count(), 4);
    Lines names;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ds->OCIFieldDefs()->Items(i)->FieldNo(), i + 1);
        names.push_back(ds->OCIFieldDefs()->Items(i)->Name());
        EXPECT_EQ(ds->Cursor()->Defines(i + 1)->Position(), i + 1);
    }
    EXPECT_EQ(names, (Lines{"ID", "V", "ID", "CL"}));
    // One LOB column among the four is enough to set the flag for the whole data set.
    EXPECT_TRUE(ds->LobDefines());
}

TEST_F(OciStmtDataSet, FetchAndFormatSettingsReachTheStatementAndItsVariables)
{
    TTextDataSet* ds = NewTextDataSet("SELECT V, L FROM TYPED");
    // The current settings are read and then inverted, so the test does not depend on the
    // defaults: a variable that ignored the data set's format would still show the old value.
    const bool trim = ds->DataFormat()->StrsTrim(), empty = ds->DataFormat()->StrsEmpty2Null();
    ds->DataFormat()->SetStrsTrim(!trim);
    ds->DataFormat()->SetStrsEmpty2Null(!empty);
    // Both sizes are set before Prepare, which hands them on. The record size goes to each define
    // variable and the piece size to the statement, and the differing numbers would show a mix-up.
    ds->FetchParams()->SetInrecDataSize(1234);
    ds->FetchParams()->SetPieceBuffSize(777);
    ds->Prepare();
    EXPECT_EQ(ds->RowsetHandle()->PieceBuffSize(), 777);
    for (int p = 1; p <= 2; ++p) {
        TOCIVariable* v = ds->Cursor()->Defines(p);
        EXPECT_EQ(v->StrsTrim(), !trim) << p;
        EXPECT_EQ(v->StrsEmpty2Null(), !empty) << p;
        EXPECT_EQ(v->InrecDataSize(), 1234) << p;
    }
}

// --- Prepare and unprepare

struct TKindCase
{
    const char* Name;
    const char* Sql;
    // The value StatementKind must give while prepared. It is 0 before Prepare and again after
    // Unprepare, whatever the SQL is.
    int Kind;
    // True when the statement returns rows. Just then Prepare creates a cursor and RowsetHandle
    // gives a statement.
    bool Rowset;
};

void PrintTo(const TKindCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciStmtKind : public OciDataSet, public testing::WithParamInterface<TKindCase>
{
};

TEST_P(OciStmtKind, APreparedStatementHasItsKindAndACursorOnlyForRows)
{
    const TKindCase& c = GetParam();
    TTextDataSet* ds = NewTextDataSet(c.Sql);
    EXPECT_EQ(ds->StatementKind(), 0);
    ds->Prepare();
    EXPECT_EQ(ds->StatementKind(), c.Kind);
    EXPECT_EQ(ds->Cursor() != nullptr, c.Rowset);
    EXPECT_EQ(ds->RowsetHandle() != nullptr, c.Rowset);
    ds->Unprepare();
    EXPECT_EQ(ds->StatementKind(), 0);
    EXPECT_EQ(ds->Cursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, OciStmtKind,
    testing::Values(TKindCase{"Select", "SELECT N FROM T25", 1, true},
                    TKindCase{"Update", "UPDATE T25 SET S = 'x'", 2, false},
                    TKindCase{"Delete", "DELETE FROM T25", 3, false},
                    TKindCase{"Insert", "INSERT INTO T25 VALUES (26, 'row 26')", 4, false}),
    [](const testing::TestParamInfo<TKindCase>& I) { return std::string(I.param.Name); });

// Each event records the attach count at the moment it fires, which fixes the order of steps: the
// data set attaches between BeforePrepare and AfterPrepare, and lets go between BeforeUnprepare
// and AfterUnprepare.
TEST_F(OciStmtDataSet, PreparingHoldsTheDatabaseUntilUnprepared)
{
    TTextDataSet* ds = NewTextDataSet("SELECT N FROM T25");
    Lines events;
    ds->SetBeforePrepare([&](TObject*) { events.push_back("before prepare " + std::to_string(ds->AttachCount())); });
    ds->SetAfterPrepare([&](TObject*) { events.push_back("after prepare " + std::to_string(ds->AttachCount())); });
    ds->SetBeforeUnprepare([&](TObject*) { events.push_back("before unprepare " + std::to_string(ds->AttachCount())); });
    ds->SetAfterUnprepare([&](TObject*) { events.push_back("after unprepare " + std::to_string(ds->AttachCount())); });
    // Taken as a baseline, so the checks hold whatever else is registered with the database:
    // Prepare must add one and Unprepare must take it away.
    const int connects = Database->ConnectCount();

    ds->Prepare();
    EXPECT_TRUE(ds->Prepared());
    EXPECT_EQ(Database->ConnectCount(), connects + 1);
    // A second Prepare changes nothing: the attach count stays 1 and no event fires, or the list
    // compared at the end would be longer. The second Unprepare below is held to the same rule.
    ds->Prepare();
    EXPECT_EQ(ds->AttachCount(), 1);
    ds->Unprepare();
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(Database->ConnectCount(), connects);
    ds->Unprepare();
    EXPECT_EQ(events, (Lines{"before prepare 0", "after prepare 1", "before unprepare 1",
                             "after unprepare 0"}));
    EXPECT_EQ(ds->Statement(), nullptr);
}

TEST_F(OciStmtDataSet, PrepareAndExecuteAreTracedToTheMonitor)
{
    TFakeMonitorSession session;
    Database->SetSQLMonitor(session.Client.get());
    // Want takes a mask with one bit for each trace category. Shifts bind tighter than the bitwise
    // or, so no parentheses are needed.
    session.Want(1 << smPrepare | 1 << smExecute);
    TTextDataSet* ds = NewTextDataSet("INSERT INTO T25 VALUES (26, 'row 26')");
    ds->Prepare();
    ds->ExecSQL(0, 0);
    ds->Unprepare();
    Lines ours;
    // Keeps the lines that name the table and drops those that contain OCI8, which leaves three
    // for the insert: prepare on, execute, prepare off.
    for (const std::string& line : session.Monitor.Lines)
        if (line.find("T25") != std::string::npos && line.find("OCI8") == std::string::npos)
            ours.push_back(line);
    ASSERT_EQ(ours.size(), 3u) << testing::PrintToString(session.Monitor.Lines);
    EXPECT_TRUE(EndsWith(ours[0], " On INSERT INTO T25 VALUES (26, 'row 26')")) << ours[0];
    EXPECT_TRUE(EndsWith(ours[1], " - INSERT INTO T25 VALUES (26, 'row 26')")) << ours[1];
    EXPECT_NE(ours[0].substr(0, 8), ours[1].substr(0, 8)) << "one category each";
    EXPECT_TRUE(EndsWith(ours[2], " Off INSERT INTO T25 VALUES (26, 'row 26')")) << ours[2];

    TTextDataSet* query = NewTextDataSet("SELECT N FROM T25");
    // Cleared so that the lines read next come from Open alone. Open must prepare and execute by
    // itself, and the text before the first colon must match that of the insert's prepare and
    // execute lines, in this order.
    session.Monitor.Lines.clear();
    query->Open();
    Lines opened;
    for (const std::string& line : session.Monitor.Lines)
        if (EndsWith(line, " - SELECT N FROM T25") || EndsWith(line, " - On SELECT N FROM T25"))
            opened.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(opened, (Lines{ours[0].substr(0, ours[0].find(':')), ours[1].substr(0, ours[1].find(':'))}));
}

// --- A failed prepare leaves nothing behind

struct TFailedPrepareCase
{
    const char* Name;
    const char* Sql;
    const char* Fault; // a stand-in fault set just before the prepare, or nullptr
    const char* Error; // a part of the message
};

void PrintTo(const TFailedPrepareCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciStmtFailedPrepare : public OciDataSet, public testing::WithParamInterface<TFailedPrepareCase>
{
};

TEST_P(OciStmtFailedPrepare, NothingStaysBehind)
{
    const TFailedPrepareCase& c = GetParam();
    TTextDataSet* ds = NewTextDataSet(c.Sql);
    Lines events;
    ds->SetAfterPrepare([&](TObject*) { events.push_back("after prepare"); });
    ds->SetOnError([&](TObject*, std::unique_ptr<Exception>& E) {
        Errors.push_back("data set: " + E->Message());
    });
    // Both counts are taken before the failure and compared after it, so a registration or an OCI
    // handle left over from a half-done prepare shows as a difference.
    const int connects = Database->ConnectCount();
    const int live = LiveHandles();
    if (c.Fault)
        Standin(c.Fault);

    const std::string error = ErrorOf([&] { ds->Prepare(); });
    EXPECT_TRUE(Contains(error, c.Error)) << error;
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(ds->Statement(), nullptr);
    EXPECT_EQ(ds->Cursor(), nullptr);
    EXPECT_EQ(ds->AttachCount(), 0);
    EXPECT_EQ(Database->ConnectCount(), connects) << "still registered with the database";
    EXPECT_EQ(Database->WaitCount(), 0);
    EXPECT_EQ(LiveHandles(), live);
    EXPECT_TRUE(events.empty());
    // The server's errors reach the data set before the database.
    if (std::string(c.Error).find("ORA-") != std::string::npos) {
        // The error passes through two handlers, and each adds an entry to Errors. The prefixes
        // tell which one ran first.
        ASSERT_EQ(Errors.size(), 2u);
        EXPECT_EQ(Errors[0].substr(0, 10), "data set: ");
        EXPECT_EQ(Errors[1].substr(0, 10), "database: ");
    }
    Standin("reset");
    // The same data set prepares once the statement can be.
    ds->SetSQL("SELECT N FROM T25");
    ds->Prepare();
    EXPECT_EQ(ds->AttachCount(), 1);
}

// The cases stop Prepare at different depths: a table that does not exist, the execute call used
// to describe the statement, and fetching a column's parameter. The faults return -1, which is
// OCI_ERROR, with code 3113, seen in the message as ORA-03113.
INSTANTIATE_TEST_SUITE_P(
    Failures, OciStmtFailedPrepare,
    testing::Values(
        TFailedPrepareCase{"MissingTable", "SELECT X FROM NOWHERE", nullptr,
                           "ORA-00942"},
        TFailedPrepareCase{"Describe", "SELECT N, S FROM T25", "fault OCIStmtExecute -1 3113",
                           "ORA-03113"},
        TFailedPrepareCase{"SecondColumn", "SELECT N, S FROM T25", "fault OCIParamGet -1 3113 1",
                           "ORA-03113"}),
    [](const testing::TestParamInfo<TFailedPrepareCase>& I) { return std::string(I.param.Name); });

// Setting an unknown name is accepted. The name is looked up when Prepare needs the database, and
// the error then quotes it.
TEST_F(OciStmtDataSet, AnUnknownDatabaseNameFailsThePrepare)
{
    TTextDataSet* ds = NewTextDataSet("SELECT N FROM T25");
    ds->SetDatabaseName("NoSuchDatabase");
    const std::string error = ErrorOf([&] { ds->Prepare(); });
    EXPECT_TRUE(EndsWith(error, OciLibDetail::FormatText(OciMsg(oaeDBUnknown).c_str(), "NoSuchDatabase")))
        << error;
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(ds->AttachCount(), 0);
}

TEST_F(OciStmtDataSet, TheStatementIsReleasedBeforeTheDatabaseDisconnects)
{
    TOCIDatabase* second = NewSilentDatabase("SCOTT/TIGER@ORCL", "OCIDatabase2");
    second->SetDatabaseName("Second");
    // Without a kept connection, the database disconnects when its last data set lets go. The test
    // needs this so that one Unprepare frees both the statement and the environment.
    second->SetKeepConnection(false);
    const int live = LiveHandles();
    TTextDataSet* ds = NewTextDataSet("SELECT N, S FROM T25");
    ds->SetDatabaseName("Second");
    ds->Prepare();
    EXPECT_TRUE(second->Connected());
    // Empties the call log, so the frees found below are those made by Unprepare.
    Standin("clearlog");
    ds->Unprepare();
    EXPECT_FALSE(second->Connected());
    // A statement freed after its environment would be a handle the client no longer knows.
    Lines frees;
    std::istringstream log(Standin("log"));
    // The number is the OCI handle type: 4 is a statement and 1 an environment. Frees of other
    // handle types are left out, as the order matters just between these two.
    for (std::string line; std::getline(log, line);)
        if (line == "OCIHandleFree 4" || line == "OCIHandleFree 1")
            frees.push_back(line);
    EXPECT_EQ(frees, (Lines{"OCIHandleFree 4", "OCIHandleFree 1"}));
    EXPECT_TRUE(Reported.empty()) << testing::PrintToString(Reported);
    EXPECT_EQ(LiveHandles(), live);
}

// A data set whose parameters fail to unbind: the release goes on.
class TBadUnbindDataSet : public TTextDataSet
{
public:
    using TTextDataSet::TTextDataSet;
    void UnbindParams() override { throw Exception("unbind failed"); }
    // Throws on deactivation alone, so a call with true passes and Prepare is not disturbed. The
    // two overrides throw different texts, which lets the test see the order of the release.
    void SetNestedActive(bool Active) override
    {
        if (!Active)
            throw Exception("nested failed");
    }
};

TEST_F(OciStmtDataSet, ErrorsOfTheReleaseAreShownAndTheReleaseGoesOn)
{
    const int live = LiveHandles();
    auto* ds = NewTextDataSet<TBadUnbindDataSet>("SELECT N, S FROM T25");
    ds->Prepare();
    // Called without ErrorOf: an exception that escaped Unprepare would fail the test. Both errors
    // must go to Reported instead, nested data sets first and parameters second, while the
    // statement, the cursor and the attachment are still released.
    ds->Unprepare();
    EXPECT_EQ(Reported, (Lines{"nested failed", "unbind failed"}));
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(ds->Statement(), nullptr);
    EXPECT_EQ(ds->Cursor(), nullptr);
    EXPECT_EQ(ds->AttachCount(), 0);
    EXPECT_EQ(LiveHandles(), live);
}

// --- Opening the rowset

struct TOpenCase
{
    const char* Name;
    int RowsetSize, FetchExact;
    bool Unidirectional;
    // The block size the cursor must end up with: RowsetSize when FetchExact is 0, else
    // FetchExact. With 10 and 25 it is 25.
    int CursorRowsetSize;
    bool AtEnd;
};

void PrintTo(const TOpenCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciStmtOpen : public OciDataSet, public testing::WithParamInterface<TOpenCase>
{
};

TEST_P(OciStmtOpen, TheCursorOpensWithTheFetchSettings)
{
    const TOpenCase& c = GetParam();
    TTextDataSet* ds = NewTextDataSet("SELECT N, S FROM T25 ORDER BY N");
    ds->FetchParams()->SetRowsetSize(c.RowsetSize);
    ds->FetchParams()->SetFetchExact(c.FetchExact);
    ds->SetUnidirectional(c.Unidirectional);
    ds->Open();
    ASSERT_TRUE(ds->Active());
    EXPECT_TRUE(ds->Prepared());
    // Two attachments are held: one by the prepare and one by the open. Close gives back the
    // second, and Disconnect gives back whatever is left.
    EXPECT_EQ(ds->AttachCount(), 2);
    EXPECT_EQ(ds->RowsAffected(), -1);
    TOCIDeadCursor* cursor = ds->Cursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->GetActive());
    EXPECT_EQ(cursor->Statement(), ds->RowsetHandle());
    EXPECT_EQ(cursor->RowsetSize(), c.CursorRowsetSize);
    EXPECT_EQ(cursor->Unidirectional(), c.Unidirectional);
    EXPECT_EQ(cursor->AtEnd(), c.AtEnd);
    EXPECT_EQ(ds->FieldByName("S")->AsString(), "row 1");

    ds->Close();
    EXPECT_FALSE(cursor->GetActive()) << "closed, still prepared";
    // Close keeps the cursor object, as it belongs to the prepared statement, so the pointer taken
    // above stays valid here and is the same one. It must not be used after Disconnect, which
    // unprepares.
    EXPECT_EQ(ds->Cursor(), cursor);
    EXPECT_EQ(ds->AttachCount(), 1);
    ds->Open();
    EXPECT_EQ(ds->FieldByName("N")->AsInteger(), 1);
    ds->Disconnect();
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(ds->AttachCount(), 0);
    EXPECT_EQ(Database->WaitCount(), 0);
}

// T25 holds 25 rows. A block of 10 or 7 leaves rows to fetch, so the cursor is not at its end
// after opening. An exact fetch of 25 brings them all at once and AtEnd is already true.
INSTANTIATE_TEST_SUITE_P(
    Settings, OciStmtOpen,
    testing::Values(TOpenCase{"Blocks", 10, 0, false, 10, false},
                    TOpenCase{"Unidirectional", 7, 0, true, 7, false},
                    TOpenCase{"Exact", 10, 25, false, 25, true}),
    [](const testing::TestParamInfo<TOpenCase>& I) { return std::string(I.param.Name); });

TEST_F(OciStmtDataSet, AnOpenWhoseExecuteFailsLeavesOnlyThePrepareAttached)
{
    TTextDataSet* ds = NewTextDataSet("SELECT N, S FROM T25");
    const int live = LiveHandles();
    // Prepared before the fault is set, because describing a query also calls OCIStmtExecute.
    // Otherwise the fault would fail the prepare and not the execution of the open.
    ds->Prepare();
    Standin("fault OCIStmtExecute -1 3113 0 2");
    std::vector<int> handles;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const std::string error = ErrorOf([&] { ds->Open(); });
        EXPECT_TRUE(Contains(error, "ORA-03113")) << attempt << ": " << error;
        EXPECT_FALSE(ds->Active()) << attempt;
        EXPECT_TRUE(ds->Prepared()) << attempt;
        EXPECT_EQ(ds->AttachCount(), 1) << attempt;
        EXPECT_EQ(Database->WaitCount(), 0) << attempt;
        handles.push_back(LiveHandles());
    }
    // The live handles after both failed attempts must be equal. A handle leaked by each failing
    // Open would make the second count larger.
    EXPECT_EQ(handles[0], handles[1]);
    ds->SetPrepared(false);
    EXPECT_EQ(ds->AttachCount(), 0);
    EXPECT_EQ(LiveHandles(), live);
    // With no attachment left, the data set accepts another database name.
    ds->SetDatabaseName("Other");
    EXPECT_EQ(ds->DatabaseName(), "Other");
}

TEST_F(OciStmtDataSet, PreparedCannotChangeWhileOpen)
{
    TTextDataSet* ds = NewTextDataSet("SELECT N FROM T25");
    ds->Open();
    const std::string inactive = ErrorOf([&] { ds->CheckInactive(); });
    // The text of CheckInactive serves as the expected error below. Were it empty, the next two
    // comparisons would pass when nothing was raised at all.
    ASSERT_NE(inactive, "");
    EXPECT_EQ(ErrorOf([&] { ds->SetPrepared(false); }), inactive);
    EXPECT_EQ(ErrorOf([&] { ds->ExecSQL(0, 0); }), inactive);
    EXPECT_TRUE(ds->Prepared());
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->AttachCount(), 2);
}

TEST_F(OciStmtDataSet, OpeningAStatementWithoutRowsIsRefused)
{
    TTextDataSet* ds = NewTextDataSet("INSERT INTO T25 VALUES (26, 'row 26')");
    EXPECT_EQ(ErrorOf([&] { ds->Open(); }), LibraryError(ds, oaeDSOpenNoRowset));
    EXPECT_FALSE(ds->Active());
    // Open prepares the statement before it finds that there is no rowset. That prepare stays,
    // hence one attachment, but the insert is not executed and row 26 does not exist.
    EXPECT_EQ(ds->AttachCount(), 1);
    EXPECT_EQ(Database->WaitCount(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T25 WHERE N = 26"), 0);
}

// A descendant that has no statement to give.
class TNoStatementDataSet : public TTextDataSet
{
public:
    using TTextDataSet::TTextDataSet;

protected:
    // Creates nothing, so the data set reaches its prepared state with no statement and no cursor
    // to open.
    void CreateStatement() override {}
};

TEST_F(OciStmtDataSet, WithoutAStatementOpenAbortsAndExecSQLIsRefused)
{
    auto* ds = NewTextDataSet<TNoStatementDataSet>("SELECT N FROM T25");
    // EAbort is the exception that ends an operation silently. ExecSQL, in contrast, answers with
    // a library error, and the attachment made by the prepare outlives both calls.
    EXPECT_EQ(ErrorOf([&] { ds->Open(); }), "EAbort: Operation aborted");
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ErrorOf([&] { ds->ExecSQL(0, 0); }), LibraryError(ds, oaeQExecWithRowset));
    EXPECT_EQ(ds->AttachCount(), 1);
}

// --- Loading from a form resource

struct TLoadCase
{
    const char* Name;
    const char* Sql;
    bool AbortBeforePrepare;
    const char* Error; // a part of the error Loaded raises, "" for none
    bool Prepared;
};

void PrintTo(const TLoadCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciStmtLoaded : public OciDataSet, public testing::WithParamInterface<TLoadCase>
{
};

// Between BeginLoading and Loaded, SetPrepared(true) is merely stored. Loaded carries it out, so
// an error of the prepare comes from Loaded and not from the setter.
TEST_P(OciStmtLoaded, PreparedIsAppliedWhenLoadingEnds)
{
    const TLoadCase& c = GetParam();
    TTextDataSet* ds = NewTextDataSet(c.Sql);
    ds->SetBeforePrepare([&](TObject*) {
        if (c.AbortBeforePrepare)
            Abort();
    });
    ds->BeginLoading();
    ds->SetPrepared(true);
    EXPECT_FALSE(ds->Prepared()) << "only remembered while loading";
    EXPECT_EQ(ds->AttachCount(), 0);
    const std::string error = ErrorOf([&] { ds->Loaded(); });
    EXPECT_EQ(error.empty(), !*c.Error) << error;
    EXPECT_TRUE(Contains(error, c.Error)) << error;
    EXPECT_EQ(ds->Prepared(), c.Prepared);
    EXPECT_EQ(ds->AttachCount(), c.Prepared ? 1 : 0);
    // The loading flag must be cleared even when Loaded raised or the prepare was aborted, or
    // later changes of Prepared would still be put off.
    EXPECT_EQ(ds->ComponentState() & csLoading, 0u);
    // Loading has ended: Prepared takes effect at once.
    ds->SetBeforePrepare(nullptr);
    // Needed for the case that did prepare. In the other two nothing is prepared and the call has
    // no effect.
    ds->Unprepare();
    ds->SetSQL("SELECT N FROM T25");
    ds->Prepare();
    EXPECT_TRUE(ds->Prepared());
}

INSTANTIATE_TEST_SUITE_P(
    Resources, OciStmtLoaded,
    testing::Values(TLoadCase{"Prepares", "SELECT N, S FROM T25", false, "", true},
                    TLoadCase{"AbortIsSwallowed", "SELECT N, S FROM T25", true, "", false},
                    TLoadCase{"ErrorPropagates", "SELECT X FROM NOWHERE", false, "ORA-00942", false}),
    [](const testing::TestParamInfo<TLoadCase>& I) { return std::string(I.param.Name); });

// --- Statements with and without rows

TEST_F(OciStmtDataSet, ARowsetIsRefusedWhereNoneIsWantedAndTheOtherWay)
{
    TTextDataSet* insert = NewTextDataSet("INSERT INTO T25 VALUES (26, 'row 26')");
    EXPECT_EQ(ErrorOf([&] { insert->OpenDescribe(); }), LibraryError(insert, oaeQDescribeNoRowset));
    TTextDataSet* select = NewTextDataSet("SELECT N FROM T25");
    // ExecSQL prepares the query before it can tell that it returns rows, so the refusal leaves
    // the data set prepared.
    EXPECT_EQ(ErrorOf([&] { select->ExecSQL(0, 0); }), LibraryError(select, oaeQExecWithRowset));
    EXPECT_EQ(select->AttachCount(), 1) << "prepared, and no longer executing";
    EXPECT_EQ(Database->WaitCount(), 0);
}

TEST_F(OciStmtDataSet, ExecSQLCountsTheRowsAndLetsTheDatabaseGo)
{
    TTextDataSet* ds = NewTextDataSet("UPDATE T25 SET S = 'x' WHERE N <= 5");
    EXPECT_EQ(ds->RowsAffected(), -1);
    const int opened = ds->OpenCounter();
    // The execution holds an attachment of its own while it runs and gives it back at the end. One
    // remains, that of the prepare which ExecSQL made on its own.
    EXPECT_TRUE(ds->ExecSQL(0, 0));
    EXPECT_EQ(ds->RowsAffected(), 5);
    EXPECT_EQ(ds->OpenCounter(), opened + 1);
    EXPECT_TRUE(ds->Prepared());
    EXPECT_EQ(ds->AttachCount(), 1);
    EXPECT_EQ(Database->WaitCount(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T25 WHERE S = 'x'"), 5);
}

// ExecSQL(0, 0) whose one execution fails once, and what the handler answers.
struct TExecCase
{
    const char* Name;
    bool Handler;
    TOCIExecAction Action;
    const char* Error; // a part of the error, "" for none
    // Compared just when no error is expected, since ExecSQL returns nothing when it raises.
    bool Result;
    // What the data set reports, which can differ from the rows really stored: after eaApplied it
    // is 1 while the table has no new row.
    int RowsAffected;
    int Rows; // rows with N = 26 afterwards
};

void PrintTo(const TExecCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciStmtExecError : public OciDataSet, public testing::WithParamInterface<TExecCase>
{
};

TEST_P(OciStmtExecError, TheHandlerDecidesWhatFollowsAFailedRow)
{
    const TExecCase& c = GetParam();
    TTextDataSet* ds = NewTextDataSet("INSERT INTO T25 VALUES (26, 'row 26')");
    Lines calls;
    if (c.Handler)
        ds->SetOnExecError([&](TOCIStatementDataSet* Sender, int Times, int Offset, EOCINativeError& E,
                               TOCIExecAction& Action) {
            EXPECT_EQ(Sender, ds);
            // The action arrives preset to eaReRaise, so a handler that leaves it alone gets the
            // same outcome as having no handler.
            EXPECT_EQ(Action, eaReRaise);
            calls.push_back(std::to_string(Times) + " " + std::to_string(Offset) + " " +
                            std::to_string(E.Errors(0).ErrorCode()));
            Action = c.Action;
        });
    ds->Prepare();
    Standin("fault OCIStmtExecute -1 60");
    // Starts as the opposite of the expected value, so the comparison below cannot pass unless
    // ExecSQL really assigned its result.
    bool result = !c.Result;
    const std::string error = ErrorOf([&] { result = ds->ExecSQL(0, 0); });
    EXPECT_EQ(error.empty(), !*c.Error) << error;
    EXPECT_TRUE(Contains(error, c.Error)) << error;
    if (!*c.Error) {
        EXPECT_EQ(result, c.Result);
    }
    EXPECT_EQ(ds->RowsAffected(), c.RowsAffected);
    // One call, with Times 0, Offset 0 and Oracle code 60. With eaRetry the second execution
    // succeeds, so the handler is not asked again.
    EXPECT_EQ(calls, c.Handler ? Lines{"0 0 60"} : Lines{});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T25 WHERE N = 26"), c.Rows);
    EXPECT_EQ(ds->AttachCount(), 1);
    EXPECT_EQ(Database->WaitCount(), 0);
}

// Retry stores the row and counts 1. Skip succeeds with 0, and applied succeeds with 1 although
// nothing was stored. Exit failure returns false without raising, while fail, abort and re-raise
// each end in an exception of their own.
INSTANTIATE_TEST_SUITE_P(
    Actions, OciStmtExecError,
    testing::Values(
        TExecCase{"RetryRunsTheRowAgain", true, eaRetry, "", true, 1, 1},
        TExecCase{"SkipSucceedsWithoutTheRow", true, eaSkip, "", true, 0, 0},
        TExecCase{"AppliedCountsTheRow", true, eaApplied, "", true, 1, 0},
        TExecCase{"ExitFailure", true, eaExitFailure, "", false, 0, 0},
        TExecCase{"Fail", true, eaFail, "EOCIDBError: DataSet1: OAE108/SDS - Statement execution failed", false, 0, 0},
        TExecCase{"AbortIsSilent", true, eaAbort, "EAbort", false, 0, 0},
        TExecCase{"ReRaise", true, eaReRaise, "ORA-00060", false, 0, 0},
        TExecCase{"NoHandler", false, eaReRaise, "ORA-00060", false, 0, 0}),
    [](const testing::TestParamInfo<TExecCase>& I) { return std::string(I.param.Name); });

// Inserts the five values of an array parameter; 100000 does not fit NUMBER(4).
class TArrayInsertDataSet : public TTextDataSet
{
public:
    using TTextDataSet::TTextDataSet;
    // Creates the array variable for the current statement. Type, name and array length are set
    // before the five values are filled in, and Bind comes last, when the variable is complete.
    void BindParams(bool ForOpen) override
    {
        FValues = std::make_unique<TOCIVariable>(Statement());
        FValues->SetVarType(odIn);
        FValues->SetDataType(otInteger);
        FValues->SetName(":N");
        FValues->SetArrayLen(5);
        const int32_t values[] = {26, 27, 100000, 29, 30};
        for (int i = 0; i < 5; ++i)
            FValues->SetData(i, &values[i], dkNative);
        FValues->Bind();
    }
    // Frees the variable that BindParams made; a later bind creates a new one.
    void UnbindParams() override { FValues.reset(); }

private:
    std::unique_ptr<TOCIVariable> FValues;
};

struct TStmtArrayCase
{
    const char* Name;
    bool Handler;
    TOCIExecAction Action;
    bool Raises;
    int RowsAffected;
    const char* Rows; // the N above 25 afterwards
};

void PrintTo(const TStmtArrayCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OciStmtExecArray : public OciDataSet, public testing::WithParamInterface<TStmtArrayCase>
{
};

TEST_P(OciStmtExecArray, AFailingRowIsSkippedAppliedOrRaised)
{
    const TStmtArrayCase& c = GetParam();
    auto* ds = NewTextDataSet<TArrayInsertDataSet>("INSERT INTO T25 VALUES (:N, 'new')");
    Lines calls;
    if (c.Handler)
        ds->SetOnExecError([&](TOCIStatementDataSet*, int Times, int Offset, EOCINativeError&,
                               TOCIExecAction& Action) {
            calls.push_back(std::to_string(Times) + " " + std::to_string(Offset));
            Action = c.Action;
        });
    bool result = false;
    // Runs five iterations from offset 0. The third value fails, so the handler sees Times 5 and
    // Offset 2, the index of that value counted from 0.
    const std::string error = ErrorOf([&] { result = ds->ExecSQL(5, 0); });
    EXPECT_EQ(!error.empty(), c.Raises) << error;
    EXPECT_EQ(result, !c.Raises);
    EXPECT_EQ(ds->RowsAffected(), c.RowsAffected);
    EXPECT_EQ(calls, c.Handler ? Lines{"5 2"} : Lines{});
    std::string rows;
    // Looks up each N singly, so the list comes out in ascending order. A number counts just when
    // it occurs exactly once: a row inserted twice by a wrong restart would be missing from the
    // list. 28 is not among the values and must not appear.
    for (int n = 26; n <= 30; ++n)
        if (Scalar("SELECT COUNT(*) FROM T25 WHERE N = " + std::to_string(n)) == 1)
            rows += (rows.empty() ? "" : " ") + std::to_string(n);
    EXPECT_EQ(rows, c.Rows);
}

// After skip or applied, execution resumes behind the failed row, so 29 and 30 are stored too.
// Skip reports 2 + 2 = 4 rows, and applied adds the failed one for 5. With no handler it stops at
// the failure: 26 and 27 stay, and 2 rows are reported.
INSTANTIATE_TEST_SUITE_P(
    Rows, OciStmtExecArray,
    testing::Values(TStmtArrayCase{"Skip", true, eaSkip, false, 4, "26 27 29 30"},
                    TStmtArrayCase{"Applied", true, eaApplied, false, 5, "26 27 29 30"},
                    TStmtArrayCase{"NoHandler", false, eaReRaise, true, 2, "26 27"}),
    [](const testing::TestParamInfo<TStmtArrayCase>& I) { return std::string(I.param.Name); });

} // namespace
