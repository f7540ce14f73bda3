// Filtering a data set through its named filters, FindRecord, Locate, Lookup and Refresh,
// against a small EMP table of the stand-in.
#include "OciDataSetFixture.h"

#include "oracle/OciLibFilters.h"
#include "oracle/OciLibMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts six EMP rows in place for each test and checks which of them a filter, a search or a
// refresh leaves visible or current. Most checks compare IDs: Walk lists those that pass the
// filters in force, and Id names the current one. Filters set through the data set and filters
// added to its Filters list act together, and Locate uses a lookup filter from the same list. Walk
// leaves the cursor at the end, so a test that depends on a position moves there itself.
class OciFilter : public OciDataSet
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since Exec and NewTextDataSet come from it.
        OciDataSet::SetUp();
        Exec("CREATE TABLE EMP (ID NUMBER(4) NOT NULL, ENAME VARCHAR2(10), SAL NUMBER(7,2), "
             "DEPTNO NUMBER(2))");
        Exec("INSERT INTO EMP VALUES (1, 'SMITH', 800, 20)");
        Exec("INSERT INTO EMP VALUES (2, 'ALLEN', 1600, 30)");
        Exec("INSERT INTO EMP VALUES (3, 'SMITHSON', 1250, 30)");
        Exec("INSERT INTO EMP VALUES (4, 'JONES', 2975, 20)");
        // The null SAL is deliberate: no comparison on SAL accepts this row, while a Locate for
        // Null finds it.
        Exec("INSERT INTO EMP VALUES (5, 'BLAKE', NULL, 30)");
        Exec("INSERT INTO EMP VALUES (6, 'CLARK', 2450, 10)");
        // Left closed, so that a test can still set cached updates, fields or filters before it
        // opens the data set.
        DataSet = NewTextDataSet("SELECT ID, ENAME, SAL, DEPTNO FROM EMP ORDER BY ID");
    }
    int Id() { return DataSet->FieldByName("ID")->AsInteger(); }
    // The IDs of the records visible from the first on.
    std::string Walk()
    {
        std::string ids;
        // First puts the cursor at the first record that passes the filters. The result is empty
        // if none does, and the blank goes before each ID but the first.
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            ids += (ids.empty() ? "" : " ") + std::to_string(Id());
        return ids;
    }
    // Returns the bare message. Without an exception it returns "no error", so a missing refusal
    // shows up as a readable mismatch. Anything thrown that is not an Exception passes through.
    std::string MessageOf(const std::function<void()>& Fn)
    {
        try {
            Fn();
        } catch (const Exception& E) {
            return E.Message();
        }
        return "no error";
    }

    TTextDataSet* DataSet = nullptr;
};

} // namespace

// --- Filters

TEST_F(OciFilter, TheDataSetsFilterIsTheSysDefaultItem)
{
    DataSet->Open();
    DataSet->SetFilter("SAL > 1500");
    DataSet->SetFiltered(true);
    // Setting Filter and Filtered on the data set has created or filled this named item; both
    // sides show the same state.
    TOCIFilter* item = DataSet->Filters()->FindFilter("ocisysdefault");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text(), "SAL > 1500");
    EXPECT_TRUE(item->Active());
    // SAL is 1600, 2975 and 2450 in these rows; row 5 with its null drops out.
    EXPECT_EQ(Walk(), "2 4 6");
    // The item's settings go back to the data set's.
    item->SetActive(false);
    EXPECT_FALSE(DataSet->Filtered());
    EXPECT_EQ(Walk(), "1 2 3 4 5 6");
    item->SetOptions(foCaseInsensitive);
    EXPECT_EQ(DataSet->FilterOptions(), foCaseInsensitive);
    // Gone with its item.
    DataSet->Filters()->Delete(item->Index());
    // The data set keeps no copy of its own: with the item gone, the text is empty and the option
    // set a moment ago is back to 0.
    EXPECT_EQ(DataSet->Filter(), "");
    EXPECT_EQ(DataSet->FilterOptions(), 0u);
}

TEST_F(OciFilter, EveryActiveFilterMustAccept)
{
    struct Case
    {
        const char* Filter;
        TFilterOptions Options;
        const char* Named; // a second, named filter; nullptr for none
        const char* Ids;
    };
    // SAL > 1000 leaves 2 3 4 6, and DEPTNO = 30 holds for 2 3 5, so both together give 2 3. The
    // asterisk stands for any ending and finds SMITHSON besides SMITH.
    const Case cases[] = {
        {"SAL > 1000", 0, "DEPTNO = 30", "2 3"},
        {"SAL > 1000", 0, nullptr, "2 3 4 6"},
        // A case-insensitive filter ignores case also without partial compare.
        {"ENAME = 'smith'", foCaseInsensitive | foNoPartialCompare, nullptr, "1"},
        {"ENAME = 'smith'", foNoPartialCompare, nullptr, ""},
        {"ENAME = 'SMITH*'", 0, nullptr, "1 3"},
    };
    DataSet->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        // Drops the previous case's filters, including a "Dept" item, which would otherwise narrow
        // this case too.
        DataSet->Filters()->Clear();
        DataSet->SetFilter(c.Filter);
        DataSet->SetFilterOptions(c.Options);
        DataSet->SetFiltered(true);
        if (c.Named) {
            TOCIFilter* named = DataSet->Filters()->Add();
            named->SetName("Dept");
            named->SetText(c.Named);
            named->SetActive(true);
        }
        EXPECT_EQ(Walk(), c.Ids);
    }
}

TEST_F(OciFilter, AFilterThatRaisesHidesTheRestUntilChanged)
{
    DataSet->Open();
    bool raise = true;
    TOCIFilter* filter = DataSet->Filters()->Add();
    filter->SetName("Fragile");
    // Leaves the accept flag as it was passed in, and the rows before the failing one count as
    // accepted.
    filter->SetOnFilterRecord([&](TDataSet* D, bool&) {
        if (raise && D->FieldByName("ID")->AsInteger() == 3)
            throw EDatabaseError("broken record");
    });
    Reported.clear();
    filter->SetActive(true);
    // The exception at row 3 does not reach Walk. It ends the visible rows there, and 4 to 6 stay
    // hidden although the handler would not raise for them.
    EXPECT_EQ(Walk(), "1 2");
    EXPECT_TRUE(filter->Failed());
    // Reported once, not again for each row that follows.
    EXPECT_EQ(Reported, std::vector<std::string>{"broken record"});
    // A change clears the mark.
    raise = false;
    // The handler stays attached but no longer raises, so the new text alone decides.
    filter->SetText("ID > 1");
    EXPECT_EQ(Walk(), "2 3 4 5 6");
    EXPECT_EQ(Reported.size(), 1u);
}

TEST_F(OciFilter, OnlyFiltersUsedInApplyUpdatesLimitTheRowsApplied)
{
    std::vector<int> ids;
    // The handler ignores calls made before applying is set, which also keeps it from using
    // browsing while that is still null. browsingRead turns false as soon as one applied row finds
    // the browsing filter inactive.
    bool applying = false, browsingRead = true;
    TOCIFilter* browsing = nullptr;
    AllowEdits(DataSet);
    DataSet->SetOnUpdateRecord([&](TDataSet* D, TOCISQLKind Kind, TOCIUpdateAction& Action) {
        if (applying && Kind == skUpdate) {
            ids.push_back(D->FieldByName("ID")->NewValue().AsInteger());
            browsingRead = browsingRead && browsing->Active();
        }
        // Tells the data set that the handler has dealt with the row.
        Action = uaApplied;
    });
    DataSet->SetCachedUpdates(true);
    DataSet->Open();
    // Changes rows 1, 2 and 3, which leaves three cached updates.
    for (int i = 0; i < 3; ++i) {
        DataSet->Edit();
        DataSet->FieldByName("SAL")->SetAsFloat(100 + i);
        DataSet->Post();
        DataSet->Next();
    }
    TOCIFilter* applied = DataSet->Filters()->Add();
    applied->SetText("ID > 1");
    applied->SetUseInApplyUpdates(true);
    applied->SetActive(true);
    browsing = DataSet->Filters()->Add();
    browsing->SetText("ID < 3");
    browsing->SetActive(true);
    // While browsing, both filters count: ID > 1 and ID < 3 leave row 2.
    EXPECT_EQ(Walk(), "2");

    applying = true;
    DataSet->Cursor()->ApplyUpdates(nullptr);
    applying = false;
    // Row 3 is applied although the browsing filter hides it, and row 1 is held back by the filter
    // marked for applying.
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
    EXPECT_FALSE(browsingRead);
    // Switched off for the time of applying and then on again.
    EXPECT_TRUE(browsing->Active());
    // The row the filter passed over is still to be applied.
    EXPECT_TRUE(DataSet->UpdatesPending());
}

TEST_F(OciFilter, AFilterOnACalculatedFieldAndAnExactCountWalk)
{
    // Made by hand along with YEARLY, because Walk reads ID and the calculation reads SAL.
    for (const char* name : {"ID", "SAL"}) {
        auto* field = new TFloatField(DataSet);
        field->SetFieldName(name);
        field->SetDataSet(DataSet);
    }
    auto* yearly = new TFloatField(DataSet);
    yearly->SetFieldName("YEARLY");
    yearly->SetFieldKind(fkCalculated);
    yearly->SetDataSet(DataSet);
    DataSet->SetOnCalcFields([](TDataSet* D) {
        TField* sal = D->FieldByName("SAL");
        // A null SAL leaves YEARLY null, so row 5 fails the filter instead of counting as 0.
        if (!sal->IsNull())
            D->FieldByName("YEARLY")->SetAsFloat(12 * sal->AsFloat());
    });
    DataSet->SetRecordCountMode(cmExactOnOpen);
    // Row 3 sits on the border: 12 * 1250 is exactly 15000 and does not pass. Row 2 passes with 12
    // * 1600 = 19200.
    DataSet->SetFilter("YEARLY > 15000");
    DataSet->SetFiltered(true);
    DataSet->Open();
    EXPECT_TRUE(DataSet->CalcFieldsInFilter());
    // The exact count covers the filtered rows, so the calculated field must already have its
    // values while Open counts.
    EXPECT_EQ(DataSet->RecordCount(), 3);
    EXPECT_EQ(Walk(), "2 4 6");
}

// --- FindRecord, Locate, Lookup

TEST_F(OciFilter, FindRecordUsesTheFilterWithoutSwitchingItOn)
{
    // Only the text is set; Filtered stays off throughout the test.
    DataSet->SetFilter("DEPTNO = 30");
    DataSet->Open();
    EXPECT_TRUE(DataSet->FindFirst());
    EXPECT_EQ(Id(), 2);
    EXPECT_TRUE(DataSet->FindNext());
    EXPECT_EQ(Id(), 3);
    EXPECT_FALSE(DataSet->Filtered());
    // Navigation is unfiltered again.
    DataSet->Next();
    // Row 4 has DEPTNO 20, so a filter left on by FindNext would have skipped it.
    EXPECT_EQ(Id(), 4);
    EXPECT_TRUE(DataSet->FindLast());
    EXPECT_EQ(Id(), 5);
    // Row 6 has DEPTNO 10, so nothing matches after row 5. The cursor stays, and Found reports the
    // failure.
    EXPECT_FALSE(DataSet->FindNext());
    EXPECT_FALSE(DataSet->Found());
    EXPECT_EQ(Id(), 5);
    EXPECT_TRUE(DataSet->FindPrior());
    EXPECT_EQ(Id(), 3);
    EXPECT_TRUE(DataSet->Found());
}

TEST_F(OciFilter, LocateFindsTheFirstRecordWithTheKeyValues)
{
    struct Case
    {
        const char* Keys;
        Variant Values;
        TLocateOptions Options;
        const char* Filter; // the user's filter, or ""
        int Id;             // 0: not found, the record stays
    };
    // With the filter DEPTNO = 30, an exact SMITH finds nothing, as row 1 is in department 20; as
    // a partial key it finds SMITHSON in row 3. With several key fields the values follow the
    // order in which the fields are named, and all of them must match the same row.
    const Case cases[] = {
        {"ENAME", Variant("SMITH"), 0, "", 1},
        {"ENAME", Variant("SMITH"), 0, "DEPTNO = 30", 0},
        {"ENAME", Variant("SMITH"), loPartialKey, "DEPTNO = 30", 3},
        {"ENAME", Variant("smith"), loCaseInsensitive, "", 1},
        {"ENAME", Variant("smith"), 0, "", 0},
        {"ENAME", Variant("smiths"), loCaseInsensitive | loPartialKey, "", 3},
        {"ENAME;DEPTNO", VarArrayOf({Variant("SMITHSON"), Variant(30)}), 0, "", 3},
        {"DEPTNO;ENAME", VarArrayOf({Variant(30), Variant("BLAKE")}), 0, "", 5},
        {"DEPTNO;ENAME", VarArrayOf({Variant(20), Variant("BLAKE")}), 0, "", 0},
        {"SAL", Variant::Null(), 0, "", 5},
        {"ID", Variant(4), 0, "", 4},
    };
    DataSet->Open();
    for (const Case& c : cases) {
        // Arrays and nulls are shown as dots rather than turned into a string.
        SCOPED_TRACE(std::string(c.Keys) + " " +
                     (c.Values.IsArray() || VarIsNull(c.Values) ? "..." : c.Values.AsString()) +
                     " " + c.Filter);
        DataSet->SetFiltered(false);
        DataSet->SetFilter(c.Filter);
        // An empty filter text stays switched off.
        DataSet->SetFiltered(*c.Filter != 0);
        // Starts behind every expected match, so Locate has to search from the first record and
        // not just ahead of the cursor.
        DataSet->Last();
        const int before = Id();
        EXPECT_EQ(DataSet->Locate(c.Keys, c.Values, c.Options), c.Id != 0);
        EXPECT_EQ(Id(), c.Id != 0 ? c.Id : before);
        // The internal lookup filter must be off again whether or not a record was found, or it
        // would hide rows from later moves.
        EXPECT_FALSE(DataSet->Filters()->SysLookup()->Active());
    }
}

TEST_F(OciFilter, KeyValuesMustMatchTheKeyFields)
{
    DataSet->Open();
    // Row 2, so that a failed Locate that moved the cursor would be noticed.
    DataSet->Next();
    // One value too few as an array, the same as a plain value, which counts as 1, and one value
    // too many.
    for (const Variant& values : {VarArrayOf({Variant("SMITH")}), Variant("SMITH"),
                                  VarArrayOf({Variant("SMITH"), Variant(20), Variant(1)})}) {
        SCOPED_TRACE(values.IsArray() ? values.ArrayCount() : 1);
        EXPECT_EQ(MessageOf([&] { DataSet->Locate("ENAME;DEPTNO", values, 0); }),
                  "DataSet1: Number of key values (" +
                      std::to_string(values.IsArray() ? values.ArrayCount() : 1) +
                      ") does not match number of key fields (2)");
        EXPECT_EQ(Id(), 2);
        // The exception must not leave the data set in its locating state, nor, as checked after
        // the loop, a half-built expression in the lookup filter.
        EXPECT_FALSE(DataSet->InLocate());
    }
    EXPECT_EQ(DataSet->Filters()->SysLookup()->Expression(), nullptr);
    // The data set still works.
    EXPECT_TRUE(DataSet->Locate("ENAME;DEPTNO", VarArrayOf({Variant("SMITH"), Variant(20)}), 0));
    EXPECT_EQ(Id(), 1);
}

TEST_F(OciFilter, LookupReadsTheFoundRecordAndStaysWhereItIs)
{
    DataSet->Open();
    DataSet->Next();
    EXPECT_EQ(DataSet->Lookup("ID", Variant(4), "ENAME").AsString(), "JONES");
    // Several result fields come back as an array in the order in which they are named.
    Variant both = DataSet->Lookup("ENAME", Variant("CLARK"), "ID;SAL");
    ASSERT_TRUE(both.IsArray());
    ASSERT_EQ(both.ArrayCount(), 2);
    EXPECT_EQ(both.ArrayElement(0).AsInteger(), 6);
    EXPECT_EQ(both.ArrayElement(1).AsDouble(), 2450);
    // No match gives Null, not an exception.
    EXPECT_TRUE(VarIsNull(DataSet->Lookup("ENAME", Variant("NOBODY"), "ID")));
    EXPECT_EQ(Id(), 2);
    // The cursor goes back to the active record before it moves.
    DataSet->Next();
    // Moving on from the records last looked up would lead somewhere other than row 3.
    EXPECT_EQ(Id(), 3);
}

// --- Refresh

TEST_F(OciFilter, RefreshComesBackToTheRowByItsRowid)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT ROWID, N, S FROM T25 ORDER BY N");
    dataSet->Open();
    // The key was not set here: selecting ROWID is enough to make it the key that Refresh searches
    // by.
    ASSERT_EQ(dataSet->KeyFields(), "ROWID");
    dataSet->MoveBy(4);
    // Changed by a separate statement, so the data set sees the new text only by reading again.
    Exec("UPDATE T25 SET S = 'changed' WHERE N = 5");
    dataSet->Refresh();
    EXPECT_EQ(dataSet->FieldByName("N")->AsInteger(), 5);
    EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "changed");
    Exec("DELETE FROM T25 WHERE N = 5");
    dataSet->Refresh();
    // The row to come back to is gone, so Refresh ends on the first record.
    EXPECT_EQ(dataSet->FieldByName("N")->AsInteger(), 1);
}

TEST_F(OciFilter, RefreshIsRefusedWhileCachedUpdatesArePending)
{
    AllowEdits(DataSet);
    DataSet->SetCachedUpdates(true);
    DataSet->Open();
    DataSet->Next();
    DataSet->Edit();
    DataSet->FieldByName("ENAME")->SetAsString("CHANGED");
    DataSet->Post();
    // Reading again would lose the posted but unapplied change, so Refresh refuses before it
    // touches anything: the checks below find the data set open, the edit kept and the cursor on
    // row 2.
    EXPECT_EQ(MessageOf([&] { DataSet->Refresh(); }),
              "DataSet1: " + OciMsg(oaeUpdPending));
    EXPECT_TRUE(DataSet->Active());
    EXPECT_TRUE(DataSet->UpdatesPending());
    EXPECT_EQ(DataSet->FieldByName("ENAME")->AsString(), "CHANGED");
    EXPECT_EQ(Id(), 2);
}
