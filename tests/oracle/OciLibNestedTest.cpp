// The nested data set against the stand-in: the cursor parameter of a PL/SQL block, and the
// cursor column of a master's rows, stored in the master's row and read again from there.
#include "OciDataSetFixture.h"

#include "framework/DB.h"
#include "oracle/OciLibMsg.h"
#include "oracle/OciLibNested.h"
#include "oracle/OciLibQuery.h"

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class OciNested : public OciDataSet
{
protected:
    TOCIQuery* NewQuery(const std::string& Text, TOCIParamBindMode Mode = pbByName)
    {
        auto* query = new TOCIQuery(Owner.get());
        query->SetName("Query" + std::to_string(++FCount));
        query->SetDatabaseName(DatabaseName);
        query->SetParamBindMode(Mode);
        query->SQL()->Add(Text);
        return query;
    }
    TOCINestedDataSet* NewNested()
    {
        auto* nested = new TOCINestedDataSet(Owner.get());
        nested->SetName("Nested" + std::to_string(++FCount));
        return nested;
    }
    // The first column of every row, walked from the first.
    static Lines Column(TDataSet* DataSet)
    {
        Lines values;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            values.push_back(DataSet->Fields()->Fields(0)->AsString());
        return values;
    }

private:
    int FCount = 0;
};

// --- On a cursor parameter

const char* const kBlock = "begin open :C for select N from T25 where N <= 3 order by N; end;";

// The block runs once for the nested data set's open, and the parent's switching after that
// run leaves the data set being opened alone: it opens once.
TEST_F(OciNested, TheBlockRunsOnceWhenTheNestedDataSetOpens)
{
    TOCIQuery* q = NewQuery(kBlock);
    q->ParamByName("C")->SetODataType(otCursor);
    TOCINestedDataSet* nested = NewNested();
    nested->SetParamDataSet(q);
    nested->SetParamName("C");
    EXPECT_EQ(q->NestedCount(), 1);
    EXPECT_EQ(nested->DatabaseName(), DatabaseName);
    int opens = 0;
    nested->SetAfterOpen([&](TDataSet*) { ++opens; });
    Standin("clearlog");
    nested->Open();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(CountCalls("OCIStmtExecute"), 1);
    EXPECT_EQ(Column(nested), (Lines{"1", "2", "3"}));
    EXPECT_FALSE(q->Active());
    // Opened again, the block runs again.
    nested->Close();
    EXPECT_FALSE(nested->Prepared());
    nested->Open();
    EXPECT_EQ(CountCalls("OCIStmtExecute"), 2);
    EXPECT_EQ(Column(nested), (Lines{"1", "2", "3"}));
}

TEST_F(OciNested, WithoutAValidParentItDoesNotOpen)
{
    TOCIQuery* q = NewQuery(kBlock);
    q->ParamByName("C")->SetODataType(otCursor);
    struct Case
    {
        TOCIQuery* Parent;
        const char* Name;
    } cases[] = {{q, "NOPE"}, {q, ""}, {nullptr, ""}};
    for (const Case& c : cases) {
        TOCINestedDataSet* nested = NewNested();
        nested->SetDatabaseName(DatabaseName);
        nested->SetParamDataSet(c.Parent);
        nested->SetParamName(c.Name);
        EXPECT_EQ(ErrorOf([&] { nested->Open(); }),
                  "EOCIDBError: " + nested->Name() + ": " + OciMsg(oaeNDSParentInfo))
            << c.Name;
        EXPECT_FALSE(nested->Active());
        delete nested;
    }
    EXPECT_EQ(q->NestedCount(), 0);
}

// C is read by the nested data set, D is the query's own rowset.
TEST_F(OciNested, LinkingUnlinkingAndFreeingDisconnectTheQuery)
{
    TOCIQuery* q = NewQuery("begin open :C for select N from T25 where N <= 2 order by N; "
                            "open :D for select S from T25 where N = 5; end;");
    q->ParamByName("C")->SetODataType(otCursor);
    q->ParamByName("D")->SetODataType(otCursor);
    q->Open();
    TOCINestedDataSet* nested = NewNested();
    nested->SetParamDataSet(q);
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Prepared());

    nested->SetParamName("C");
    q->Open();
    EXPECT_EQ(Column(q), (Lines{"row 5"}));
    // The query's open switched the nested data set on, over the same run of the block.
    EXPECT_TRUE(nested->Active());
    EXPECT_EQ(Column(nested), (Lines{"1", "2"}));
    nested->SetParamDataSet(nullptr);
    EXPECT_FALSE(nested->Active());
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Prepared());
    EXPECT_EQ(q->NestedCount(), 0);

    nested->SetParamDataSet(q);
    EXPECT_EQ(q->NestedCount(), 1);
    q->Open();
    EXPECT_TRUE(q->Active());
    delete nested;
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Prepared());
    EXPECT_EQ(q->NestedCount(), 0);
}

// A parameter assigned from the data set becomes a cursor that the data set reads: by name,
// or by its index under pbByNumber.
TEST_F(OciNested, AParameterAssignedFromTheDataSetIsItsCursor)
{
    struct Case
    {
        TOCIParamBindMode Mode;
        const char* Name;
    } cases[] = {{pbByName, "C"}, {pbByNumber, "0"}};
    for (const Case& c : cases) {
        TOCIQuery* q = NewQuery(kBlock, c.Mode);
        TOCINestedDataSet* nested = NewNested();
        TOciParam* param = q->Params()->Items(0);
        param->Assign(nested);
        EXPECT_EQ(param->ODataType(), otCursor);
        EXPECT_EQ(nested->ParamDataSet(), q);
        EXPECT_EQ(nested->ParamName(), c.Name);
        EXPECT_EQ(q->FindNested(param), nested);
        nested->Open();
        EXPECT_EQ(Column(nested), (Lines{"1", "2", "3"})) << c.Name;
        delete nested;
    }
    // Only a nested data set can read a cursor parameter.
    TOCIQuery* q = NewQuery(kBlock);
    TTextDataSet* plain = NewTextDataSet("select N from T25");
    EXPECT_EQ(ErrorOf([&] { q->Params()->Items(0)->Assign(plain); }).rfind("EConvertError: TOciParam ", 0),
              0u);
}

} // namespace
