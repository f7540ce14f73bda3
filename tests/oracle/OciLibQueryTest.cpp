// The query against the stand-in: parameters bound by name and by number, the master link,
// array execution with its per-row recovery, exact record counts, the column-list hook, and
// the dump program's dictionary queries walked its way.
#include "DictionaryDumpShared.h"
#include "OciDataSetFixture.h"
#include "StandinCallLog.h"
#include "TestFiles.h"

#include "framework/DBCtrls.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibQuery.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every test gets a fresh fixture, so the query names start at Query1 each time. Tests rely on
// this where they spell out a name in an expected message.
class OciQuery : public OciDataSet
{
protected:
    // A query of the fixture's owner on the fixture's database; Text's lines are split at LF.
    TOCIQuery* NewQuery(const std::string& Text = "")
    {
        // The query is handed to Owner on construction and is never deleted here; the tests use
        // the plain pointer.
        auto* query = new TOCIQuery(Owner.get());
        query->SetName("Query" + std::to_string(++FQueryCount));
        query->SetDatabaseName(DatabaseName);
        SetLines(query, Text);
        return query;
    }
    // The same with the checks set before the text.
    TOCIQuery* NewQuery(const std::string& Text, bool ParamCheck, bool MacroCheck)
    {
        // The query is still empty while its checks change, so the text is processed once, under
        // the final settings.
        TOCIQuery* query = NewQuery();
        query->SetParamCheck(ParamCheck);
        query->SetMacroCheck(MacroCheck);
        SetLines(query, Text);
        return query;
    }
    // Replaces the whole text. For "a\nb" the first pass adds "a" and moves to 2, the second finds
    // no LF and adds "b". An LF at the very end adds no empty last line, and an empty Text just
    // clears the list.
    static void SetLines(TOCIQuery* Query, const std::string& Text)
    {
        // The update block holds until the function returns, so the query sees one change rather
        // than the cleared list followed by each added line. Values of parameters that occur in
        // both texts can therefore be carried over.
        TStringsUpdate update(Query->SQL());
        Query->SQL()->Clear();
        size_t at = 0;
        while (at < Text.size()) {
            size_t end = Text.find('\n', at);
            if (end == std::string::npos)
                end = Text.size();
            Query->SQL()->Add(Text.substr(at, end - at));
            at = end + 1;
        }
    }
    // The first column of every row, walked from the first.
    static Lines Column(TDataSet* DataSet)
    {
        // Going back to the first row makes the result independent of where the caller left the
        // cursor. Afterwards the data set stands at its end.
        Lines values;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            values.push_back(DataSet->Fields()->Fields(0)->AsString());
        return values;
    }
    // Counts by walking, without asking RecordCount, so that the two can be compared. It also
    // leaves the data set at its end.
    static int Walked(TDataSet* DataSet) { return static_cast<int>(Column(DataSet).size()); }

private:
    // Incremented before use, so the first query is Query1.
    int FQueryCount = 0;
};

// --- Parameters

TEST_F(OciQuery, AQuotedMixedCaseNameIsBoundByName)
{
    // The quotes are not part of the parameter's name, but they make the name case-sensitive. The
    // rows of T25 pair a number N with the text "row N".
    TOCIQuery* q = NewQuery("select S from T25 where N = :\"Num\"");
    ASSERT_EQ(q->Params()->Count(), 1);
    TOciParam* p = q->Params()->Items(0);
    EXPECT_EQ(p->Name(), "Num");
    EXPECT_TRUE(p->IsCaseSensitive());
    q->ParamByName("Num")->SetValue(Variant(7));
    q->Open();
    EXPECT_EQ(Column(q), Lines{"row 7"});
}

TEST_F(OciQuery, ARepeatedNameIsOneParameterByNameAndOnePerPlaceByNumber)
{
    // The same text is used in both modes. By name one value fills both places, so 4 gives N >= 4
    // and N <= 4, a single row.
    const std::string text = "select N from T25 where N >= :a and N <= :a order by N";
    TOCIQuery* byName = NewQuery(text);
    ASSERT_EQ(byName->Params()->Count(), 1);
    byName->Params()->Items(0)->SetValue(Variant(4));
    byName->Open();
    EXPECT_EQ(Column(byName), Lines{"4"});

    TOCIQuery* byNumber = NewQuery();
    // The mode is set while the text is still empty, so the parameter list is built by number from
    // the start.
    byNumber->SetParamBindMode(pbByNumber);
    SetLines(byNumber, text);
    ASSERT_EQ(byNumber->Params()->Count(), 2);
    // Parameters by number follow their places in the text: 3 is the lower bound and 5 the upper,
    // which leaves 3, 4 and 5.
    byNumber->Params()->Items(0)->SetValue(Variant(3));
    byNumber->Params()->Items(1)->SetValue(Variant(5));
    byNumber->Open();
    EXPECT_EQ(Column(byNumber), (Lines{"3", "4", "5"}));
}

TEST_F(OciQuery, ValuesOfSameNamedParametersSurviveANewText)
{
    TOCIQuery* q = NewQuery("select N from T25 where N = :a");
    // Written :a and looked up as A: a name without quotes is found in either case.
    q->ParamByName("A")->SetValue(Variant(9));
    // The new text keeps one old name, in another case, and adds a new one. The first must still
    // hold 9, the second must start as null.
    SetLines(q, "select S from T25 where N = :A or N = :b");
    ASSERT_EQ(q->Params()->Count(), 2);
    EXPECT_EQ(q->ParamByName("a")->Value().AsString(), "9");
    EXPECT_TRUE(q->ParamByName("B")->IsNull());
}

TEST_F(OciQuery, AMissingParameterNamesTheQuery)
{
    TOCIQuery* q = NewQuery("select N from T25 where N = :a");
    // ParamByName raises for an unknown name and puts the query's name in front of the message;
    // FindParam returns null for the same name.
    EXPECT_EQ(ErrorOf([&] { q->ParamByName("NOPE"); }),
              "EDatabaseError: " + q->Name() + ": パラメータ 'NOPE' が見つかりません");
    EXPECT_EQ(q->FindParam("nope"), nullptr);
    EXPECT_EQ(q->FindParam("a"), q->Params()->Items(0));
}

TEST_F(OciQuery, AMacroChangeExpandsAgainAndKeepsTheParameters)
{
    TOCIQuery* q = NewQuery("select count(*) from &tab where N <= :n");
    ASSERT_EQ(q->Macros()->Count(), 1);
    // The value is set before the macro has one, so it has to outlast both expansions that follow.
    q->ParamByName("N")->SetValue(Variant(4));
    // The address is kept to show that a macro change leaves the parameter object itself in place,
    // not merely an equal one.
    TOciParam* param = q->Params()->Items(0);
    q->MacroByName("TAB")->SetValue(Variant("T25"));
    // Each line of the processed text ends in a blank and an LF here, because both checks are on.
    EXPECT_EQ(q->ProcessedText(), "select count(*) from T25 where N <= :n \n");
    EXPECT_EQ(q->GetTableName(), "T25");
    EXPECT_EQ(q->Params()->Items(0), param) << "not rebuilt";
    q->Open();
    EXPECT_EQ(Column(q), Lines{"4"});
    // The subquery shifts each N up by one, while the parameter is still 4. N + 1 <= 4 holds for
    // the rows 1, 2 and 3, so the count falls from 4 to 3.
    q->MacroByName("TAB")->SetValue(Variant("(select N + 1 N from T25)"));
    // The statement changed, so the open rowset is closed and the prepared statement dropped; the
    // next Open prepares the new text.
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Prepared());
    EXPECT_EQ(q->Params()->Items(0), param);
    q->Open();
    EXPECT_EQ(Column(q), Lines{"3"});
}

// A value equal to the one set leaves the prepared statement alone; changes inside one update
// block of the macros are expanded once, when the block ends.
TEST_F(OciQuery, MacroValuesExpandOnlyWhenTheyChangeAndOncePerBlock)
{
    // Ten macros, M0 to M9, are appended to a condition that is complete without them, so those
    // with no value yet do no harm to the statement.
    std::string text = "select count(*) from T25 where N <= 25";
    for (int i = 0; i < 10; ++i)
        text += " &M" + std::to_string(i);
    TOCIQuery* q = NewQuery(text);
    ASSERT_EQ(q->Macros()->Count(), 10);
    q->MacroByName("M0")->SetValue(Variant("and N > 0"));
    q->Prepare();
    // Setting the value it already has must not count as a change, otherwise the statement would
    // be unprepared here.
    q->MacroByName("M0")->SetValue(Variant("and N > 0"));
    EXPECT_TRUE(q->Prepared()) << "the same value again";

    // From here the new values are stored but not expanded: until EndUpdate the processed text
    // stays as it was and the statement stays prepared.
    q->Macros()->BeginUpdate();
    for (int i = 0; i < 10; ++i)
        q->MacroByName("M" + std::to_string(i))->SetValue(Variant("and N > " + std::to_string(i)));
    EXPECT_TRUE(q->Prepared()) << "inside the block";
    EXPECT_EQ(q->ProcessedText().find("N > 9"), std::string::npos);
    q->Macros()->EndUpdate();
    EXPECT_FALSE(q->Prepared());
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(q->ProcessedText().find("and N > " + std::to_string(i)), std::string::npos) << i;
    q->Open();
    // The strictest of the ten conditions is N > 9. Together with N <= 25 it leaves the rows 10 to
    // 25, which are 16.
    EXPECT_EQ(Column(q), Lines{"16"});
}

// One combination of the two checks and the exact text the query is expected to send under it.
struct TLinesCase
{
    const char* Name;
    bool ParamCheck, MacroCheck;
    const char* Processed;
};

// GoogleTest finds this function by its parameter type and uses it to print a case in messages;
// without it the bytes of the struct would be shown.
void PrintTo(const TLinesCase& C, std::ostream* Os) { *Os << C.Name; }

class OciQueryLines : public OciQuery, public testing::WithParamInterface<TLinesCase> {};

// Either check sends the preprocessor's text (a CR becomes a blank); neither sends the lines
// joined by their LF alone.
TEST_P(OciQueryLines, TwoLinesReachTheServerAs)
{
    // The table name and the rows must be the same under all four combinations; only the line ends
    // of the processed text differ.
    const TLinesCase& c = GetParam();
    TOCIQuery* q = NewQuery("select N from T25\nwhere N = 2", c.ParamCheck, c.MacroCheck);
    EXPECT_EQ(q->ProcessedText(), c.Processed);
    EXPECT_EQ(q->GetTableName(), "T25");
    q->Open();
    EXPECT_EQ(Column(q), Lines{"2"});
}

// The case names become part of the test names, so they are kept unique and made of letters.
INSTANTIATE_TEST_SUITE_P(
    Query, OciQueryLines,
    testing::Values(TLinesCase{"BothChecks", true, true, "select N from T25 \nwhere N = 2 \n"},
                    TLinesCase{"ParamCheck", true, false, "select N from T25 \nwhere N = 2 \n"},
                    TLinesCase{"MacroCheck", false, true, "select N from T25 \nwhere N = 2 \n"},
                    TLinesCase{"NoCheck", false, false, "select N from T25\nwhere N = 2\n"}),
    [](const testing::TestParamInfo<TLinesCase>& I) { return std::string(I.param.Name); });

TEST_F(OciQuery, NothingIsProcessedInsideAnUpdateOfTheText)
{
    TOCIQuery* q = NewQuery("select N from T25 where N = :a");
    q->ParamByName("A")->SetValue(Variant(1));
    q->Open();
    {
        // The inner braces end the update: its destructor runs at the closing brace, and the
        // checks after it see the new text processed.
        TStringsUpdate update(q->SQL());
        q->SQL()->Clear();
        q->SQL()->Add("select S from T25 where N = :b");
        // Inside the block the query still works with its old text: the rowset stays open and the
        // old parameter can still be found.
        EXPECT_TRUE(q->Active());
        EXPECT_EQ(q->ProcessedText(), "select N from T25 where N = :a \n");
        EXPECT_NE(q->FindParam("A"), nullptr);
    }
    // Once the block ends, the change closes and unprepares the query and replaces parameter A
    // with B.
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Prepared());
    EXPECT_EQ(q->ProcessedText(), "select S from T25 where N = :b \n");
    EXPECT_EQ(q->FindParam("A"), nullptr);
    EXPECT_NE(q->FindParam("B"), nullptr);
}

// Read from a form: the text is processed once, when loading ends, and a stored Prepared
// takes effect then.
TEST_F(OciQuery, ALoadedQueryProcessesItsTextAtTheEnd)
{
    TOCIQuery* q = NewQuery();
    q->BeginLoading();
    SetLines(q, "select N from T25 &w");
    // While loading, this is merely remembered. The text has not been processed yet, so there is
    // nothing to prepare.
    q->SetPrepared(true);
    EXPECT_EQ(q->ProcessedText(), "");
    EXPECT_EQ(q->Macros()->Count(), 0);
    q->Loaded();
    // The macro has no value and expands to nothing. The blank before it and the blank of the line
    // end remain, hence two.
    EXPECT_EQ(q->ProcessedText(), "select N from T25  \n");
    EXPECT_NE(q->Macros()->FindMacro("W"), nullptr);
    EXPECT_TRUE(q->Prepared());
    q->Unprepare();
}

// --- PL/SQL blocks

// The block opens the cursor at the prepare and again at every open, with the values of then.
TEST_F(OciQuery, ACursorOfABlockIsTheRowset)
{
    TOCIQuery* q = NewQuery("BEGIN OPEN :c FOR select N from T25 where N <= :m order by N; END;");
    // The type is set by hand, since the text alone does not tell that :c is a cursor. It must be
    // in place before Open, which takes the rowset from this parameter.
    q->ParamByName("C")->SetODataType(otCursor);
    q->ParamByName("M")->SetValue(Variant(3));
    q->Open();
    EXPECT_EQ(Column(q), (Lines{"1", "2", "3"}));
    q->Close();
    // Close leaves the statement prepared. The block runs again at the next Open, so the new limit
    // gives five rows instead of three.
    q->ParamByName("M")->SetValue(Variant(5));
    q->Open();
    EXPECT_EQ(Column(q), (Lines{"1", "2", "3", "4", "5"}));
    q->Close();
    q->Unprepare();
}

TEST_F(OciQuery, ABlockWhoseCursorIsNestedHasNoRowset)
{
    TOCIQuery* q = NewQuery("BEGIN OPEN :c FOR select N from T25; END;");
    TOciParam* c = q->ParamByName("C");
    c->SetODataType(otCursor);
    TTextDataSet* nested = NewTextDataSet("select N from T25");
    EXPECT_EQ(q->NestedCount(), 0);
    // Registering hands the cursor of parameter C to another data set.
    q->RegisterNested("C", nested);
    // Registering the query with itself, under a name already in use, changes nothing: the count
    // stays 1 and C still leads to the first data set.
    q->RegisterNested("C", q);
    EXPECT_EQ(q->NestedCount(), 1);
    EXPECT_EQ(q->FindNested(c), nested);
    // The block's single cursor belongs to the nested data set, so nothing is left for the query
    // itself to open.
    EXPECT_EQ(ErrorOf([&] { q->Open(); }),
              "EOCIDBError: " + q->Name() + ": " + OciMsg(oaeDSOpenNoRowset));
    q->UnregisterNested("C");
    EXPECT_EQ(q->FindNested(c), nullptr);
    q->Unprepare();
}

// The dump program learns of server errors through the database's OnError only.
TEST_F(OciQuery, AServerErrorReachesTheDatabaseBeforeItIsRaised)
{
    TOCIQuery* q = NewQuery("select * from NO_SUCH_TABLE");
    size_t seen = 0;
    try {
        q->Open();
        ADD_FAILURE() << "opened";
    } catch (const EOCINativeError&) {
        // The count is taken inside the handler. An entry found here was written before the
        // exception arrived, which is the order the test is about.
        seen = Errors.size();
    }
    ASSERT_EQ(seen, 1u);
    EXPECT_NE(Errors[0].find("ORA-"), std::string::npos) << Errors[0];
    // A statement that failed to open must not pass for a prepared one.
    EXPECT_FALSE(q->Prepared());
}

TEST_F(OciQuery, NestedDataSetsFollowTheQuery)
{
    TOCIQuery* q = NewQuery("select N from T25");
    TTextDataSet* nested = NewTextDataSet("select S from T25");
    // The text has no parameter named X. The nested data set still opens and closes with the
    // query, so that does not depend on a cursor.
    q->RegisterNested("X", nested);
    q->Open();
    EXPECT_TRUE(nested->Active());
    q->Close();
    EXPECT_FALSE(nested->Active());
    q->UnregisterNested("X");
    q->Open();
    // After it is unregistered, the nested data set stays closed when the query opens again.
    EXPECT_FALSE(nested->Active());
}

// --- The master link

TEST_F(OciQuery, ADetailFollowsTheRowsOfItsMaster)
{
    TOCIQuery* master = NewQuery("select N from T25 where N <= 3 order by N");
    auto* source = new TDataSource(Owner.get());
    source->SetDataSet(master);
    // The detail gives its parameter no value of its own; it is filled from the master's field of
    // the same name, N.
    TOCIQuery* detail = NewQuery("select S from T25 where N = :N");
    detail->SetDataSource(source);
    master->Open();
    detail->Open();
    Lines seen;
    // The master was just opened and stands on its first row, so the loop does not call First.
    // Each Next makes the detail read again before its field is looked at.
    for (; !master->Eof(); master->Next())
        seen.push_back(detail->Fields()->Fields(0)->AsString());
    EXPECT_EQ(seen, (Lines{"row 1", "row 2", "row 3"}));
    // A master opened again is on its first row.
    master->Close();
    // Closing the master leaves the detail open; it catches up when the master opens again.
    EXPECT_TRUE(detail->Active());
    master->Open();
    EXPECT_EQ(detail->Fields()->Fields(0)->AsString(), "row 1");

    // A value given explicitly wins over the master's.
    detail->ParamByName("N")->SetValue(Variant(20));
    master->First();
    EXPECT_EQ(detail->Fields()->Fields(0)->AsString(), "row 20");
}

// A detail being edited leaves its edit mode before its master leaves the record it follows.
TEST_F(OciQuery, ADetailLeavesItsEditModeBeforeItsMasterMoves)
{
    TOCIQuery* master = NewQuery("select N from T25 where N <= 3 order by N");
    auto* source = new TDataSource(Owner.get());
    source->SetDataSet(master);
    TOCIQuery* detail = NewQuery("select S from T25 where N = :N");
    detail->SetDataSource(source);
    master->Open();
    detail->Open();
    AllowEdits(detail);
    std::vector<TDataSetState> seen;
    // The handler notes the detail's state at the moment the master is about to move. Finding
    // dsBrowse there proves that the edit had already ended, not that it ended during the move.
    master->SetBeforeScroll([&](TDataSet*) { seen.push_back(detail->State()); });
    detail->Edit();
    ASSERT_EQ(detail->State(), dsEdit);
    // Moves the master from row 1 to row 2.
    master->Next();
    EXPECT_EQ(seen, std::vector<TDataSetState>{dsBrowse});
    EXPECT_EQ(detail->Fields()->Fields(0)->AsString(), "row 2");

    detail->Edit();
    // The master need not move: checking its own browse mode is enough to end the detail's edit.
    master->CheckBrowseMode();
    EXPECT_EQ(detail->State(), dsBrowse);
    // A detail with a changed field is posted rather than cancelled.
    int posts = 0;
    // Counts posts. The Next that follows finds the detail in browse mode and must post nothing.
    detail->SetBeforePost([&](TDataSet*) { ++posts; });
    master->Next();
    EXPECT_EQ(posts, 0);
    detail->Edit();
    detail->Fields()->Fields(0)->SetAsString("changed");
    // The master is already on its third and last row, so this Next runs into the end. The
    // detail's change is posted all the same.
    master->Next();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(detail->State(), dsBrowse);
    // A closed detail has nothing to leave.
    detail->Close();
    master->Next();
    EXPECT_FALSE(detail->Active());
}

TEST_F(OciQuery, ACircularDataSourceIsRefused)
{
    // The message names Query1, so the query that is refused must be the first one the test
    // creates.
    const std::string circular = "EDatabaseError: Query1: データ間の循環参照は許されません";
    TOCIQuery* q1 = NewQuery("select N from T25");
    auto* own = new TDataSource(Owner.get());
    own->SetDataSet(q1);
    // The shortest circle: the query would follow a data source that shows the query itself.
    EXPECT_EQ(ErrorOf([&] { q1->SetDataSource(own); }), circular);

    TOCIQuery* q2 = NewQuery("select N from T25");
    q2->SetDataSource(own);
    auto* second = new TDataSource(Owner.get());
    second->SetDataSet(q2);
    // The longer circle: q1 would follow q2, which already follows q1. The check has to go along
    // the chain of data sources, not just compare the nearest data set.
    EXPECT_EQ(ErrorOf([&] { q1->SetDataSource(second); }), circular);
    // Neither refused assignment may leave a data source behind.
    EXPECT_EQ(q1->DataSource(), nullptr);
}

// --- Array execution

struct TArrayCase
{
    const char* Name;
    // Without a handler, Action is not used at all.
    bool Handler;
    // What the handler answers for the row that failed.
    TOCIExecAction Action;
    bool Raises;
    // Compared only when the call returns, since a raised error leaves no result.
    bool Result;
    // What the query reports, which can differ from the rows stored: a row answered with eaApplied
    // is counted although the table does not hold it.
    int RowsAffected;
    const char* Rows; // N of the table's rows, in order
};

// Shows the name of the case in test messages.
void PrintTo(const TArrayCase& C, std::ostream* Os) { *Os << C.Name; }

class OciQueryArray : public OciQuery, public testing::WithParamInterface<TArrayCase> {};

// Five rows inserted at once; the third repeats the first's key.
TEST_P(OciQueryArray, TheThirdRowBreaksAUniqueKey)
{
    const TArrayCase& c = GetParam();
    Exec("CREATE TABLE UQ (N NUMBER(4), K NUMBER(4), CONSTRAINT UQ_K UNIQUE (K))");
    TOCIQuery* q = NewQuery("insert into UQ (N, K) values (:n, :k)");
    // The third key repeats the first, so the row with N = 3 breaks the constraint while the two
    // rows before it are accepted.
    const int keys[] = {1, 2, 1, 4, 5};
    TOciParam* n = q->ParamByName("N");
    TOciParam* k = q->ParamByName("K");
    for (TOciParam* p : {n, k}) {
        p->SetODataType(otInteger);
        // The length must be set on both parameters before the loop below, which fills the places
        // 0 to 4.
        p->SetArrayLen(5);
    }
    for (int i = 0; i < 5; ++i) {
        n->SetValueAt(Variant(i + 1), i);
        k->SetValueAt(Variant(keys[i]), i);
    }
    if (c.Handler)
        q->SetOnExecError([&](TOCIStatementDataSet*, int, int, EOCINativeError&, TOCIExecAction& A) {
            // The answer goes back through the reference parameter; the statement reads it after
            // the handler returns.
            A = c.Action;
        });
    bool result = false;
    // The qualified name picks the base class's ExecSQL, which takes the number of rows and the
    // offset of the first: five rows from place 0.
    const std::string error = ErrorOf([&] { result = q->TOCIStatementDataSet::ExecSQL(5, 0); });
    EXPECT_EQ(error != "", c.Raises) << error;
    // This message is the component's own. Without a handler the error is raised too, but its text
    // is not compared.
    if (c.Action == eaFail && c.Handler) {
        EXPECT_EQ(error, "EOCIDBError: " + q->Name() + ": " + OciMsg(oaeSDSExecFailed));
    }
    if (!c.Raises) {
        EXPECT_EQ(result, c.Result);
    }
    EXPECT_EQ(q->RowsAffected(), c.RowsAffected);
    // A second query reads the table back, so the stored rows are checked apart from the reported
    // count.
    TOCIQuery* rows = NewQuery("select N from UQ order by N");
    rows->Open();
    std::string seen;
    // Each value is followed by a blank, so the expected strings end in one too.
    for (const std::string& v : Column(rows))
        seen += v + " ";
    EXPECT_EQ(seen, c.Rows);
}

// After the failure in row 3, Skip and Applied both go on with rows 4 and 5. Skip reports 2 + 2 =
// 4 rows, Applied counts the failed one as well and reports 5. In the other two cases the work
// stops with the two rows before it.
INSTANTIATE_TEST_SUITE_P(
    Query, OciQueryArray,
    testing::Values(TArrayCase{"NoHandler", false, eaReRaise, true, false, 2, "1 2 "},
                    TArrayCase{"Skip", true, eaSkip, false, true, 4, "1 2 4 5 "},
                    TArrayCase{"Applied", true, eaApplied, false, true, 5, "1 2 4 5 "},
                    TArrayCase{"Fail", true, eaFail, true, false, 2, "1 2 "}),
    [](const testing::TestParamInfo<TArrayCase>& I) { return std::string(I.param.Name); });

// --- Exact record counts

struct TCountCase
{
    const char* Name;
    const char* Text;   // lines split at LF
    const char* Macros; // "NAME=value" lines split at LF
    bool Checks;        // ParamCheck and MacroCheck
    int Rows;
};

// Shows the name of the case in test messages.
void PrintTo(const TCountCase& C, std::ostream* Os) { *Os << C.Name; }

class OciQueryCount : public OciQuery, public testing::WithParamInterface<TCountCase> {};

// The exact count comes from a separate statement built from the query's text. It must agree with
// the rows the query really delivers, whatever the macros do to the length of that text.
TEST_P(OciQueryCount, TheCountIsTheRowsWalked)
{
    const TCountCase& c = GetParam();
    TOCIQuery* q = NewQuery(c.Text, c.Checks, c.Checks);
    if (*c.Macros) {
        TStringList macros;
        macros.SetText(c.Macros);
        for (int i = 0; i < macros.Count(); ++i)
            q->MacroByName(macros.Names(i))->SetValue(Variant(macros.Values(macros.Names(i))));
    }
    // Must be set before Open, which is when the count is taken.
    q->SetRecordCountMode(cmExactOnOpen);
    q->Open();
    // Asked before the walk, so the number cannot come from rows fetched along the way.
    EXPECT_EQ(q->RecordCount(), c.Rows);
    EXPECT_EQ(Walked(q), c.Rows);
}

// T25 holds N from 1 to 25: N > 5 leaves 20, 1 < N < 10 leaves 8, or 7 without the 4. A macro
// value shorter or longer than its name shifts the place of the "order by", which has to be found
// in the expanded text.
INSTANTIATE_TEST_SUITE_P(
    Query, OciQueryCount,
    testing::Values(
        TCountCase{"NoOrder", "select * from T25 where N > 5", "", true, 20},
        TCountCase{"Order", "select * from T25 where N > 5 order by N desc", "", true, 20},
        TCountCase{"ShorterMacro",
                   "select * from &tabname_xx where N > 1 and N < 10 order by N", "TABNAME_XX=T25",
                   true, 8},
        TCountCase{"LongerMacro", "select * from &t where N > 1 and N < 10 order by N",
                   "T=T25 x", true, 8},
        TCountCase{"MuchLongerMacro", "select * from &t where N > 1 and N < 10 order by N",
                   "T=(select N, S from T25 where N <> 4 and S is not null)", true, 7},
        TCountCase{"CrLfLines", "select *\nfrom T25\nwhere N <= 7\norder by N", "", true, 7},
        TCountCase{"CrLfLinesWithoutChecks", "select *\nfrom T25\nwhere N <= 7\norder by N", "",
                   false, 7},
        TCountCase{"OrderWithoutChecks", "select * from T25 where N > 22 order by 1", "", false, 3}),
    [](const testing::TestParamInfo<TCountCase>& I) { return std::string(I.param.Name); });

TEST_F(OciQuery, ATextWithoutChecksHasItsOwnTableAndOrder)
{
    // The first text is processed with both checks on, so the query already has a table name and
    // an order position when the checks go off.
    TOCIQuery* q = NewQuery("select * from T25 order by 1");
    EXPECT_EQ(q->GetTableName(), "T25");
    q->SetParamCheck(false);
    q->SetMacroCheck(false);
    SetLines(q, "select * from TYPED where ID = 1");
    EXPECT_EQ(q->ProcessedText(), "select * from TYPED where ID = 1\n");
    EXPECT_EQ(q->GetTableName(), "TYPED");
    // The new text has no order, and -1 says so. The position of the old text would cut this one
    // in the wrong place when the count statement is built.
    EXPECT_EQ(q->OrderPos(), -1);
    q->SetRecordCountMode(cmExactOnOpen);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1);
}

TEST_F(OciQuery, TheCountStatementHasThreeLines)
{
    TOCIQuery* q = NewQuery("select * from T25 order by N");
    q->SetRecordCountMode(cmExactOnOpen);
    // Cleared just before Open, so the log holds nothing but what opening the query causes.
    Standin("clearlog");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 25);
    // The query is prepared first, then the count. The count wraps the same select in a subquery
    // with its "order by N" taken out, as the order has no effect on the number of rows.
    EXPECT_EQ(TransactionCalls(Standin("log")),
              "OCIStmtPrepare select * from T25 order by N  \n"
              "OCIStmtPrepare select count(*) from (  select * from T25   )  \n");
}

// --- Unidirectional

TEST_F(OciQuery, UnidirectionalStopsFetchingAll)
{
    TOCIQuery* q = NewQuery("select N from T25");
    // Set first, so that the next call has something to turn off.
    q->FetchParams()->SetFetchAll(true);
    q->SetUnidirectional(true);
    EXPECT_FALSE(q->FetchParams()->FetchAll());
    EXPECT_TRUE(q->Unidirectional());
}

// --- The column list of GetObjectsList

TEST_F(OciQuery, TheColumnListComesFromTheQuery)
{
    // The hook must be installed before GetObjectsList is asked for columns.
    InstallOCIQueryHooks();
    TStringList list;
    Database->GetObjectsList(DatabaseName, &list, false, 6, "T25");
    EXPECT_EQ(list.Text(), "N\r\nS\r\n");
    Standin("clearlog");
    // The same list is used again and its old contents are replaced: N and S appear once. Passing
    // true adds ROWID and ROWNUM behind the table's columns.
    Database->GetObjectsList(DatabaseName, &list, true, 6, "T25");
    EXPECT_EQ(list.Text(), "N\r\nS\r\nROWID\r\nROWNUM\r\n");
    // The condition 1 = 0 is never true, so the statement delivers the description of the columns
    // without any row.
    EXPECT_EQ(TransactionCalls(Standin("log")), "OCIStmtPrepare select * from T25 where 1 = 0 \n");
}

// --- The dump program's dictionary queries

class OciQueryDump : public OciDatabase, public testing::WithParamInterface<TDumpCase> {};

// As the dump program runs them: a silent database fetching everything at open, one query
// without a database name of its own, its text cleared and added, walked field by field, and
// DATA_DEFAULT read through a memo on a data source.
TEST_P(OciQueryDump, RowsMatchTheGoldenFile)
{
    const TDumpCase& c = GetParam();
    // A fatal failure inside a helper returns from that helper only; the surrounding macro makes
    // the test stop as well.
    ASSERT_NO_FATAL_FAILURE(RunStandinSql("--create NODB"));
    ASSERT_NO_FATAL_FAILURE(
        RunStandinSql("SYSTEM/MANAGER@NODB \"" + TestExeDir() + "demo\\" + c.Script + "\""));
    TOCIDatabase* database = NewSilentDatabase("SCOTT/TIGER@NODB", "Default");
    database->SetDatabaseName("Default");
    database->DefaultFetchParams()->SetFetchExact(-1);
    database->SetConnected(true);

    // Made directly rather than like the other queries of this file, because no database name may
    // be set on it.
    auto* query = new TOCIQuery(Owner.get());
    query->SetName("Query1");
    query->FetchParams()->SetFetchExact(-1);
    auto* source = new TDataSource(Owner.get());
    source->SetDataSet(query);
    auto* memo = new TDBMemo(Owner.get());
    memo->SetDataSource(source);
    // The field is named before the query has a text; the memo can find it once the query is open.
    memo->SetDataField("DATA_DEFAULT");

    query->Close();
    query->SQL()->Clear();
    // Kinds count from 1 and the array from 0.
    query->SQL()->Add(DumpStatements[c.Kind - 1]);
    query->Open();
    std::vector<std::vector<std::string>> rows;
    Lines memoTexts, defaults;
    // Open leaves the query on its first row, and the loop moves on only after the row and the
    // memo have been read.
    while (!query->Eof()) {
        std::vector<std::string> row;
        for (int i = 0; i < query->FieldCount(); ++i)
            row.push_back(query->Fields()->Fields(i)->AsString());
        // Only for kind 1 is the last column compared with the memo. The memo's text is taken
        // before Next, while it still shows the same row.
        if (c.Kind == 1) {
            memoTexts.push_back(memo->Text());
            defaults.push_back(row.back());
        }
        rows.push_back(row);
        query->Next();
    }
    const std::string golden =
        ReadFileBytes(TestExeDir() + "golden\\" + c.Schema + "-kind" + std::to_string(c.Kind) + ".txt");
    // LONG columns, memo fields read through their stream, are cut as strings are.
    EXPECT_EQ(rows, GoldenRows(golden, static_cast<size_t>(query->FieldCount())));
    // For the other kinds both lists are empty and thus equal.
    EXPECT_EQ(memoTexts, defaults);
    // The database is silent, so a server error would show up in this list.
    EXPECT_EQ(Errors, Lines{});
}

INSTANTIATE_TEST_SUITE_P(Demo, OciQueryDump, testing::ValuesIn(DumpCases()), DumpCaseName);

} // namespace
