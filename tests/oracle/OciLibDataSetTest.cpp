// The Oracle data set core against the stand-in: the database binding, field definitions and
// key fields, walking and record numbers, record counts, column information and the record
// buffer's calculated fields.
#include "OciDataSetFixture.h"

#include <string>
#include <vector>

namespace {

using OciDataSetCore = OciDataSet;

// A persistent string field of the data set.
TStringField* AddStringField(TDataSet* DataSet, const std::string& Name, int Size,
                             TFieldKind Kind = fkData)
{
    // Name, size and kind are set before SetDataSet, so the field is complete when it joins the
    // data set. The tests call this before Open, which then works with these fields.
    auto* field = new TStringField(DataSet);
    field->SetFieldName(Name);
    field->SetSize(Size);
    field->SetFieldKind(Kind);
    field->SetDataSet(DataSet);
    return field;
}

std::vector<std::string> FieldNames(TDataSet* DataSet)
{
    std::vector<std::string> names;
    for (int i = 0; i < DataSet->FieldCount(); ++i)
        names.push_back(DataSet->Fields()->Fields(i)->FieldName());
    return names;
}

// The values of S from the current record on, moving with Step until the end in that direction.
std::vector<std::string> Walk(TDataSet* DataSet, bool Forward, std::vector<int>* RecNos)
{
    // Needs an open data set with a field S. The field is looked up once, but its value is read
    // anew on each row. Record numbers are appended to RecNos, so a caller that walks twice has to
    // clear the vector in between.
    std::vector<std::string> values;
    TField* s = DataSet->FieldByName("S");
    // Eof and Bof turn true only when a move finds no further row, so the last row in the chosen
    // direction is still collected. A backward walk has to start after Last, since Bof is already
    // true right after an open.
    while (Forward ? !DataSet->Eof() : !DataSet->Bof()) {
        values.push_back(s->AsString());
        RecNos->push_back(DataSet->RecNo());
        if (Forward)
            DataSet->Next();
        else
            DataSet->Prior();
    }
    return values;
}

std::vector<std::string> Rows(int From, int To)
{
    // Counts down when From is greater than To: Rows(25, 1) runs from "row 25" to "row 1". Both
    // ends are included, so the result has at least one entry.
    std::vector<std::string> rows;
    for (int n = From; From <= To ? n <= To : n >= To; n += From <= To ? 1 : -1)
        rows.push_back("row " + std::to_string(n));
    return rows;
}

// --- Binding to the database

TEST_F(OciDataSetCore, AnEmptyNameMeansTheDatabaseNamedDefault)
{
    // Of another owner: only a free notification tells the data set of its end.
    auto other = std::make_unique<TOCIDatabase>(nullptr);
    other->SetDatabaseName("Default");
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25");
    // The data set starts out bound to the fixture's database, so the empty name below brings
    // about a real change of binding.
    EXPECT_EQ(dataSet->Database(), Database);
    dataSet->SetDatabaseName("");
    EXPECT_EQ(dataSet->Database(), other.get());
    // A database that goes away is forgotten, not kept as a dangling reference.
    other.reset();
    EXPECT_EQ(dataSet->Database(), nullptr);
}

TEST_F(OciDataSetCore, AnUnknownDatabaseLeavesTheDataSetInactiveAndUnattached)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25");
    dataSet->SetDatabaseName("NO_SUCH_DATABASE");
    EXPECT_EQ(ErrorOf([&] { dataSet->Open(); }),
              "EOCIDBError: OAE103/DB - DataBase [NO_SUCH_DATABASE] is unknown");
    EXPECT_FALSE(dataSet->Active());
    // A count left over from the failed open would make the next SetDatabaseName raise the "must
    // be inactive" error.
    EXPECT_EQ(dataSet->AttachCount(), 0);
    // Nothing holds a database: the name can be put right and the data set opened.
    dataSet->SetDatabaseName(DatabaseName);
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row 1");
}

TEST_F(OciDataSetCore, TheDatabaseIsHeldWhileOpenOrPrepared)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25");
    const std::string mustBeInactive = "EOCIDBError: DataSet1: OAE101/DB - DataBase must be inactive";
    dataSet->Open();
    // The open data set holds the database twice: Close gives up one hold and Unprepare the other,
    // so the count goes 2, 1, 0. The database still counts it as a single client.
    EXPECT_EQ(dataSet->AttachCount(), 2);
    EXPECT_EQ(Database->ClientCount(), 1);
    EXPECT_EQ(dataSet->OpenCounter(), 1);
    EXPECT_EQ(ErrorOf([&] { dataSet->SetDatabaseName("OTHER"); }), mustBeInactive);
    dataSet->Close();
    EXPECT_EQ(dataSet->AttachCount(), 1);
    // Closed but still prepared is enough to refuse a new name, because one hold remains.
    EXPECT_EQ(ErrorOf([&] { dataSet->SetDatabaseName("OTHER"); }), mustBeInactive);
    dataSet->Unprepare();
    EXPECT_EQ(dataSet->AttachCount(), 0);
    EXPECT_EQ(Database->ClientCount(), 0);
    // With no hold left the name is accepted, and merely setting it does not require a database
    // called OTHER to exist.
    dataSet->SetDatabaseName("OTHER");
    EXPECT_EQ(dataSet->DatabaseName(), "OTHER");
}

TEST_F(OciDataSetCore, AServerErrorReachesTheDataSetBeforeTheDatabase)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT X FROM NO_SUCH_TABLE");
    // Both handlers write to the same Errors list, this one with the prefix "data set: " and the
    // database's with "database: ", so the order of the entries is the order of the calls.
    dataSet->SetOnError([this](TObject*, std::unique_ptr<Exception>& E) {
        Errors.push_back("data set: " + E->Message());
    });
    // The handlers only see the error on its way; it still reaches the caller of Open.
    EXPECT_THROW(dataSet->Open(), EOCINativeError);
    ASSERT_EQ(Errors.size(), 2u);
    // rfind with start position 0 can match only at the beginning, which makes this a test for the
    // prefix.
    EXPECT_EQ(Errors[0].rfind("data set: ", 0), 0u) << Errors[0];
    EXPECT_NE(Errors[0].find("ORA-00942"), std::string::npos) << Errors[0];
    EXPECT_EQ(Errors[1].rfind("database: ", 0), 0u) << Errors[1];
    EXPECT_NE(Errors[1].find("ORA-00942"), std::string::npos) << Errors[1];
    EXPECT_FALSE(dataSet->Active());
    EXPECT_EQ(dataSet->AttachCount(), 0);
}

// --- Field definitions and keys

struct TNamesCase
{
    const char* Name;
    const char* Sql;
    std::vector<std::string> Fields;
};

TEST_F(OciDataSetCore, RepeatedColumnNamesGetANumberedSuffix)
{
    // The second A becomes A_1 and the third A_2. Where a column is already called A_1, the
    // repeated A has to skip that suffix and take A_2.
    const TNamesCase cases[] = {
        {"ThreeTimesTheSame", "SELECT N A, S A, N A FROM T25", {"A", "A_1", "A_2"}},
        {"TheSuffixAlreadyTaken", "SELECT N A, S A_1, N A FROM T25", {"A", "A_1", "A_2"}},
        {"NoRepeat", "SELECT N, S FROM T25", {"N", "S"}},
    };
    for (const TNamesCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextDataSet* dataSet = NewTextDataSet(c.Sql);
        dataSet->Open();
        EXPECT_EQ(FieldNames(dataSet), c.Fields);
        // An assertion that ends the test, because the loop below uses the definition index to
        // read c.Fields.
        ASSERT_EQ(dataSet->FieldDefs()->Count(), static_cast<int>(c.Fields.size()));
        for (int i = 0; i < dataSet->FieldDefs()->Count(); ++i) {
            EXPECT_EQ(dataSet->FieldDefs()->Items(i)->Name(), c.Fields[static_cast<size_t>(i)]);
            // Field numbers count from 1, while the items are indexed from 0.
            EXPECT_EQ(dataSet->FieldDefs()->Items(i)->FieldNo(), i + 1);
        }
        // No ROWID is selected and no field is marked as key, so there is nothing to build a key
        // from.
        EXPECT_EQ(dataSet->KeyFields(), "");
        delete dataSet;
    }
}

TEST_F(OciDataSetCore, TheRowidBecomesTheOnlyKeyWhenNoFieldIsOne)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, ROWID, S FROM T25");
    dataSet->Open();
    EXPECT_EQ(dataSet->RowidFieldNo(), 2);
    EXPECT_EQ(dataSet->FieldDefs()->Find("ROWID")->Size(), 18);
    TField* rowid = dataSet->FieldByName("ROWID");
    // Without a field marked pfInKey the selected ROWID takes the key's place. It becomes
    // read-only and its provider flags are reduced to pfInKey alone.
    EXPECT_EQ(dataSet->KeyFields(), "ROWID");
    EXPECT_TRUE(rowid->ReadOnly());
    EXPECT_EQ(rowid->ProviderFlags(), static_cast<TProviderFlags>(pfInKey));
    EXPECT_EQ(dataSet->FieldByName("N")->Origin(), "N");
    dataSet->Close();
    // The key list belongs to the open data set and is empty again after the close.
    EXPECT_EQ(dataSet->KeyFields(), "");
}

TEST_F(OciDataSetCore, AFieldMarkedAsKeyKeepsTheRowidOutOfTheKey)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, ROWID, S FROM T25");
    // The mark has to be set before Open, since that is when the key fields are determined.
    AddStringField(dataSet, "N", 40)->SetProviderFlags(pfInWhere | pfInKey);
    TStringField* rowid = AddStringField(dataSet, "ROWID", 18);
    dataSet->Open();
    EXPECT_EQ(dataSet->KeyFields(), "N");
    // As the ROWID was not taken as key, its field keeps its own settings and stays writable.
    EXPECT_FALSE(rowid->ReadOnly());
}

TEST_F(OciDataSetCore, AChangedDataFormatSwitchAsksForNewDefinitions)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25");
    dataSet->Open();
    // The definitions stay valid across a plain close, so it is the changed switch that must clear
    // Updated.
    EXPECT_TRUE(dataSet->FieldDefs()->Updated());
    dataSet->Close();
    // Turning the switch to the opposite of its present value makes a real change whatever its
    // default is.
    dataSet->DataFormat()->SetEnableInteger(!dataSet->DataFormat()->EnableInteger());
    EXPECT_FALSE(dataSet->FieldDefs()->Updated());
}

// --- Walking and record numbers

TEST_F(OciDataSetCore, WalksForwardAndBackOverSeveralBlocks)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 ORDER BY N");
    // With rowsets of 10 the 25 rows arrive as 10, 10 and 5, so each walk crosses two block
    // borders.
    dataSet->FetchParams()->SetRowsetSize(10);
    dataSet->Open();
    std::vector<int> recNos;
    EXPECT_EQ(Walk(dataSet, true, &recNos), Rows(1, 25));
    std::vector<int> expected;
    for (int n = 1; n <= 25; ++n)
        expected.push_back(n);
    EXPECT_EQ(recNos, expected);
    // The forward walk ended at Eof. Last puts the data set on row 25 with Bof false, where the
    // backward walk can begin.
    dataSet->Last();
    recNos.clear();
    EXPECT_EQ(Walk(dataSet, false, &recNos), Rows(25, 1));
    EXPECT_EQ(recNos, std::vector<int>(expected.rbegin(), expected.rend()));
}

// Start, Target and Expected are record numbers counted from 1. Expected equal to Start stands for
// a jump that is refused without an error.
struct TRecNoCase
{
    const char* Name;
    bool FetchAllFirst; // every row fetched before the jump
    int Start, Target, Expected;
};

TEST_F(OciDataSetCore, SetRecNoMovesInsideAndStaysPutBeyondTheRows)
{
    // Rows 1 to 10 are there after the open, so 7 needs no fetch and 17 needs the second block.
    // Record 30 lies beyond row 25: the jump fetches in vain and has to return to 3, whether or
    // not the rows were all fetched before.
    const TRecNoCase cases[] = {
        {"InsideTheFirstBlock", false, 1, 7, 7},
        {"IntoAnUnfetchedBlock", false, 3, 17, 17},
        {"BackIntoAFetchedBlock", true, 22, 4, 4},
        {"BeyondTheRowsFetchedSoFar", false, 3, 30, 3},
        {"BeyondTheLastRowOfAFinishedQuery", true, 3, 30, 3},
        {"Zero", false, 3, 0, 3},
    };
    for (const TRecNoCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 ORDER BY N");
        dataSet->FetchParams()->SetRowsetSize(10);
        dataSet->Open();
        if (c.FetchAllFirst)
            dataSet->Last();
        dataSet->SetRecNo(c.Start);
        ASSERT_EQ(dataSet->RecNo(), c.Start);
        int scrolls = 0;
        // Attached only after the move to Start, so that the count covers the tested jump alone.
        dataSet->SetAfterScroll([&](TDataSet*) { ++scrolls; });
        EXPECT_NO_THROW(dataSet->SetRecNo(c.Target));
        EXPECT_EQ(dataSet->RecNo(), c.Expected);
        EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row " + std::to_string(c.Expected));
        // A refused jump must not report a scroll either, even if rows were fetched on the way.
        EXPECT_EQ(scrolls, c.Expected == c.Start ? 0 : 1);
        // The cursor is where the data set shows it.
        dataSet->Next();
        // After a refused jump from 3 to 30 the fetching has gone on to row 25, yet Next has to
        // give row 4. A cursor left at the end would show up here, though RecNo looked right.
        EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row " + std::to_string(c.Expected + 1));
        delete dataSet;
    }
}

TEST_F(OciDataSetCore, AFetchErrorOnTheWayToARecordNumberPropagatesAndTheRecordStays)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 ORDER BY N");
    dataSet->FetchParams()->SetRowsetSize(10);
    dataSet->Open();
    dataSet->SetRecNo(3);
    // Set after the first block has come, so the fault meets the fetch of rows 11 to 20 that the
    // jump to 15 needs. Error 3113 is reported as ORA-03113.
    Standin("fault OCIStmtFetch -1 3113");
    try {
        dataSet->SetRecNo(15);
        ADD_FAILURE() << "the fetch error was swallowed";
    } catch (const EOCINativeError& e) {
        EXPECT_NE(e.Message().find("ORA-03113"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(dataSet->RecNo(), 3);
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row 3");
    // Row 4 lies in the block already fetched, so moving on from the kept record needs no server
    // call.
    dataSet->Next();
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row 4");
    // The fault was used up by the failed call, so the same jump now succeeds: the error has not
    // marked the query as finished.
    dataSet->SetRecNo(15);
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row 15");
}

TEST_F(OciDataSetCore, EveryFetchEndsTheWaitItStarted)
{
    int shown = 0, hidden = 0;
    OCIDatabaseHooks().ShowBreakWindow = [&](TOCICustomDatabase*) { ++shown; };
    OCIDatabaseHooks().HideBreakWindow = [&](TOCICustomDatabase*) { ++hidden; };
    // A silent database shows no wait at all, and the hooks would not be called.
    Database->SetSilentMode(false);
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 ORDER BY N");
    dataSet->Open();
    dataSet->SetRecNo(12);
    dataSet->Last();
    dataSet->First();
    while (!dataSet->Eof())
        dataSet->Next();
    // A wait left open by one of the fetches would keep this count above zero.
    EXPECT_EQ(Database->WaitCount(), 0);
    // Without this check the comparison below would also hold if neither hook had been called.
    EXPECT_GT(shown, 0);
    EXPECT_EQ(hidden, shown);
}

// --- Record counts

TEST_F(OciDataSetCore, TheFetchedCountIsWhatCameSoFar)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 ORDER BY N");
    dataSet->FetchParams()->SetRowsetSize(10);
    dataSet->Open();
    // Only the first rowset of 10 has come with the open; Last fetches the remaining 15.
    EXPECT_EQ(dataSet->RecordCount(), 10);
    dataSet->Last();
    EXPECT_EQ(dataSet->RecordCount(), 25);
}

TEST_F(OciDataSetCore, TheWalkingCountKeepsThePositionAlsoAfterAnError)
{
    auto* dataSet = NewTextDataSet<TUnsequencedDataSet>("SELECT N, S FROM T25 ORDER BY N");
    dataSet->FetchParams()->SetRowsetSize(10);
    // In this mode the count goes to the end of the rows and back, so it has to restore both the
    // record shown and the cursor beneath it.
    dataSet->SetRecordCountMode(cmExactAllways);
    std::vector<std::string> events;
    dataSet->SetBeforeRecordCount([&](TDataSet*) { events.push_back("before"); });
    dataSet->SetAfterRecordCount([&](TDataSet*) { events.push_back("after"); });
    dataSet->Open();
    dataSet->SetRecNo(3);
    // Gives all 25 although only the first 10 rows were fetched when the count began.
    EXPECT_EQ(dataSet->RecordCount(), 25);
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(dataSet->RecNo(), 3);
    dataSet->Next();
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row 4");

    // Every row is fetched now: a fresh open meets the fault on its way to the end.
    dataSet->Close();
    dataSet->Open();
    dataSet->SetRecNo(3);
    // The first block is there already, so the fault meets the count on its way past row 10. The
    // position has to be restored on this path as well.
    Standin("fault OCIStmtFetch -1 3113");
    EXPECT_THROW(dataSet->RecordCount(), EOCINativeError);
    EXPECT_EQ(dataSet->RecNo(), 3);
    dataSet->Next();
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row 4");
}

TEST_F(OciDataSetCore, AnExactCountOnOpenIsTakenOnceUntilTheClose)
{
    auto* dataSet = NewTextDataSet<TUnsequencedDataSet>("SELECT N, S FROM T25 ORDER BY N");
    dataSet->FetchParams()->SetRowsetSize(10);
    dataSet->SetRecordCountMode(cmExactOnOpen);
    int counts = 0;
    dataSet->SetBeforeRecordCount([&](TDataSet*) { ++counts; });
    dataSet->Open();
    // The count is taken inside Open, and the data set still ends up on row 1.
    EXPECT_EQ(counts, 1);
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "row 1");
    // Takes away rows 21 to 25 behind the open data set. RecordCount keeps to the 25 taken at the
    // open, and only the next open counts 20.
    Exec("DELETE FROM T25 WHERE N > 20");
    EXPECT_EQ(dataSet->RecordCount(), 25);
    dataSet->Close();
    dataSet->Open();
    EXPECT_EQ(dataSet->RecordCount(), 20);
}

TEST_F(OciDataSetCore, OpenExactFetchesThatManyRows)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 WHERE N <= 5 ORDER BY N");
    dataSet->OpenExact(5);
    EXPECT_EQ(dataSet->FetchParams()->FetchExact(), 5);
    std::vector<int> recNos;
    EXPECT_EQ(Walk(dataSet, true, &recNos), Rows(1, 5));
    // The data set is still open from the first call, so this one is refused and must leave
    // FetchExact at 5.
    EXPECT_THROW(dataSet->OpenExact(7), EDatabaseError);
    EXPECT_EQ(dataSet->FetchParams()->FetchExact(), 5);
    dataSet->Close();
    // More rows than asked for is the server's error; the data set stays closed.
    EXPECT_THROW(dataSet->OpenExact(2), EOCINativeError);
    EXPECT_FALSE(dataSet->Active());
}

// --- Column information

struct TColumnCase
{
    const char* Name;
    int FieldNo;
    const char* Column; // nullptr: not found
    TOCIVarDataType Type;
    int Size;
};

TEST_F(OciDataSetCore, ColumnInfoByFieldNumber)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25");
    dataSet->Open();
    const TColumnCase cases[] = {
        {"SecondColumn", 2, "S", otString, 20},
        {"Zero", 0, nullptr, otUnknown, 0},
        {"BeyondTheColumns", 3, nullptr, otUnknown, 0},
        {"NoFieldOfThatNumber", -1, nullptr, otUnknown, 0},
    };
    // Field numbers count from 1, so with two columns both 0 and 3 are out of range. The error
    // names the data set and the number asked for.
    for (const TColumnCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string name;
        TOCIVarDataType type = otUnknown;
        int size = 0;
        if (c.Column) {
            dataSet->ColumnInfo(c.FieldNo, name, type, size);
            EXPECT_EQ(name, c.Column);
            EXPECT_EQ(type, c.Type);
            EXPECT_EQ(size, c.Size);
        } else {
            EXPECT_EQ(ErrorOf([&] { dataSet->ColumnInfo(c.FieldNo, name, type, size); }),
                      "EDatabaseError: DataSet1: 項目 'FieldNo=" + std::to_string(c.FieldNo) +
                          "' が見つかりません");
        }
    }
}

TEST_F(OciDataSetCore, ResettingTheLobsNeedsAnActiveDataSetAndKeepsTheState)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, CL FROM TYPED ORDER BY ID");
    // The data set has not been opened yet, so there is no row whose locators could be replaced.
    EXPECT_THROW(dataSet->ResetLobs(), EDatabaseError);
    dataSet->Open();
    TField* clob = dataSet->FieldByName("CL");
    ASSERT_EQ(clob->AsString(), "クロブ text");
    dataSet->ResetLobs();
    EXPECT_EQ(dataSet->State(), dsBrowse);
    // The row shown has fresh locators, to be filled by a refresh; the next row keeps its own.
    EXPECT_EQ(clob->AsString(), "");
    dataSet->Next();
    // The second row's CLOB is NULL, which must stay distinct from the empty text of the reset
    // row.
    EXPECT_TRUE(clob->IsNull());
    dataSet->Next();
    // The third row holds a single space, which must not be trimmed to an empty text.
    EXPECT_EQ(clob->AsString(), " ");
}

// --- The record buffer

TEST_F(OciDataSetCore, LargeCalculatedFieldsStayIntact)
{
    // Nine fields of 8000 bytes: the calculated part alone is larger than 16 bits can count.
    TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 WHERE N <= 3 ORDER BY N");
    TStringField* s = AddStringField(dataSet, "S", 20);
    std::vector<TStringField*> calculated;
    // The names run from C0 to C8, and 9 times 8000 makes 72000 bytes, more than the 65535 a
    // 16-bit size can hold.
    for (int i = 0; i < 9; ++i)
        calculated.push_back(
            AddStringField(dataSet, std::to_string(i).insert(0, 1, 'C'), 8000, fkCalculated));
    // Builds exactly 8000 characters that differ by row and field: for "row 1" and 0 it is "row 1
    // 0 " followed by 7992 times 'a'. A field written at a wrong offset or over its neighbour
    // therefore shows up in the comparison.
    auto value = [](const std::string& Row, int I) {
        std::string text = Row + " " + std::to_string(I) + " ";
        return text + std::string(8000 - text.size(), static_cast<char>('a' + I));
    };
    // Reads S of the record being calculated, so values carried over from another row's buffer
    // would be noticed.
    dataSet->SetOnCalcFields([&](TDataSet*) {
        for (int i = 0; i < 9; ++i)
            calculated[static_cast<size_t>(i)]->SetAsString(value(s->AsString(), i));
    });
    dataSet->Open();
    // Next runs in the loop's step, so after the third row it finds no more and sets Eof.
    for (int n = 1; n <= 3; ++n, dataSet->Next()) {
        SCOPED_TRACE(n);
        ASSERT_EQ(s->AsString(), "row " + std::to_string(n));
        EXPECT_EQ(dataSet->RecNo(), n);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(calculated[static_cast<size_t>(i)]->AsString(), value(s->AsString(), i));
    }
    EXPECT_TRUE(dataSet->Eof());
}

} // namespace
