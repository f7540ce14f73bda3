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

// The provider reaches the block's query: its scalar parameters of a plain direction come out,
// values go back to them by name, and executing runs the block.
TEST_F(OciNested, ProviderOperationsReachTheBlocksQuery)
{
    TOCIQuery* q = NewQuery("begin open :C for select N from T25 where N <= :TOP order by N; end;");
    q->ParamByName("C")->SetODataType(otCursor);
    q->ParamByName("C")->SetParamType(ptOutput);
    q->ParamByName("TOP")->SetDataType(ftInteger);
    q->ParamByName("TOP")->SetParamType(ptInput);
    q->ParamByName("TOP")->SetValue(Variant(3));
    TOCINestedDataSet* nested = NewNested();
    EXPECT_EQ(nested->PSGetParams(), nullptr);
    nested->SetParamDataSet(q);
    nested->SetParamName("C");

    TParams* params = nested->PSGetParams();
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->Count(), 1);
    EXPECT_EQ(params->Items(0)->Name(), "TOP");
    EXPECT_EQ(params->Items(0)->ParamType(), ptInput);
    EXPECT_EQ(params->Items(0)->Value().AsInteger(), 3);

    TParams given;
    given.CreateParam(ftInteger, "top", ptInput)->SetValue(Variant(2));
    nested->PSSetParams(&given);
    EXPECT_EQ(q->ParamByName("TOP")->Value().AsInteger(), 2);
    given.CreateParam(ftInteger, "NOPE", ptInput)->SetValue(Variant(1));
    EXPECT_NE(ErrorOf([&] { nested->PSSetParams(&given); }).find("'NOPE'"), std::string::npos);

    Standin("clearlog");
    nested->PSExecute();
    EXPECT_EQ(CountCalls("OCIStmtExecute"), 1);
    nested->Open();
    EXPECT_EQ(Column(nested), (Lines{"1", "2"}));
}

// --- On a cursor column

// ORDERS 1..Count (ids as text '1', '2', ...) with the lines of each: order 1 pear and apple,
// order 3 fig, and with Count above 3 every further order two lines.
class OciNestedColumn : public OciNested
{
protected:
    void MakeOrders(int Count)
    {
        Exec("create table ORDERS (ID varchar2(4), CUSTOMER varchar2(10))");
        Exec("create table LINES (ORDER_ID varchar2(4), ITEM varchar2(10))");
        for (int i = 1; i <= Count; ++i)
            Exec("insert into ORDERS values ('" + std::to_string(i) + "', 'c" + std::to_string(i) + "')");
        Exec("insert into LINES values ('1', 'pear')");
        Exec("insert into LINES values ('1', 'apple')");
        Exec("insert into LINES values ('3', 'fig')");
        for (int i = 4; i <= Count; ++i) {
            Exec("insert into LINES values ('" + std::to_string(i) + "', 'a" + std::to_string(i) + "')");
            Exec("insert into LINES values ('" + std::to_string(i) + "', 'b" + std::to_string(i) + "')");
        }
    }
    // The master of orders with persistent fields ID and ITEMS (the lines' cursor), and the
    // nested data set on ITEMS.
    void MakeMaster(int Count = 3)
    {
        MakeOrders(Count);
        Master = NewQuery("select o.ID, cursor(select l.ITEM from LINES l where l.ORDER_ID = o.ID "
                          "order by l.ITEM) ITEMS from ORDERS o order by to_number(o.ID)");
        Id = new TStringField(Master);
        Id->SetFieldName("ID");
        Id->SetSize(4);
        Id->SetDataSet(Master);
        Items = new TDataSetField(Master);
        Items->SetFieldName("ITEMS");
        Items->SetDataSet(Master);
        Detail = NewNested();
        Detail->SetDataSetField(Items);
    }
    // Fetches of the nested cursors since the log was cleared.
    static int CursorFetches()
    {
        std::string log = Standin("log");
        int n = 0;
        for (size_t at = 0; (at = log.find("OCIStmtFetch", at)) != std::string::npos; ++at) {
            const size_t end = log.find('\n', at);
            n += log.substr(at, end - at).find(" cursor ") != std::string::npos;
        }
        return n;
    }
    // Bytes in use on the C runtime's heap.
    static size_t HeapInUse()
    {
        _HEAPINFO info{};
        size_t used = 0;
        while (_heapwalk(&info) == _HEAPOK)
            if (info._useflag == _USEDENTRY)
                used += info._size;
        return used;
    }

    TOCIQuery* Master = nullptr;
    TStringField* Id = nullptr;
    TDataSetField* Items = nullptr;
    TOCINestedDataSet* Detail = nullptr;
};

TEST_F(OciNestedColumn, ShowsTheLinesOfTheCurrentOrderAndReusesThemOnTheWayBack)
{
    MakeMaster();
    EXPECT_EQ(Items->NestedDataSet(), Detail);
    EXPECT_EQ(Detail->DatabaseName(), DatabaseName);
    Master->Open();
    Standin("clearlog");
    Detail->Open();
    EXPECT_TRUE(Detail->SharesParentCursor());
    EXPECT_EQ(Column(Detail), (Lines{"apple", "pear"}));
    EXPECT_GT(CursorFetches(), 0);
    Master->Next();
    EXPECT_EQ(Id->AsString(), "2");
    EXPECT_TRUE(Detail->Active());
    EXPECT_TRUE(Detail->IsEmpty());
    Master->Next();
    EXPECT_EQ(Column(Detail), (Lines{"fig"}));

    Standin("clearlog");
    Master->First();
    EXPECT_EQ(Column(Detail), (Lines{"apple", "pear"}));
    Master->Next();
    Master->Next();
    EXPECT_EQ(Column(Detail), (Lines{"fig"}));
    EXPECT_EQ(CursorFetches(), 0);
    EXPECT_EQ(CountCalls("OCIStmtExecute"), 0);
    // An exact count walks the rows.
    Detail->SetRecordCountMode(cmExactAllways);
    Master->First();
    EXPECT_EQ(Detail->RecordCount(), 2);
}

// A record being inserted has no lines: the nested data set closes, takes nothing while the
// insert lasts, and comes back with the lines stored in the order it showed.
TEST_F(OciNestedColumn, TheMastersInsertStateTakesNoStoredCursor)
{
    MakeMaster();
    AllowEdits(Master);
    Master->Open();
    Detail->Open();
    EXPECT_EQ(Column(Detail), (Lines{"apple", "pear"}));
    Standin("clearlog");
    Master->Insert();
    EXPECT_FALSE(Detail->Active());
    EXPECT_TRUE(Detail->RememberedActive());
    EXPECT_THROW(Detail->Open(), EAbort);
    EXPECT_FALSE(Detail->Active());
    Master->Cancel();
    EXPECT_TRUE(Detail->Active());
    EXPECT_EQ(Column(Detail), (Lines{"apple", "pear"}));
    EXPECT_EQ(CursorFetches(), 0);
}

TEST_F(OciNestedColumn, FollowsItsMasterClosedAndOpenedAgain)
{
    MakeMaster();
    Master->Open();
    Detail->Open();
    Master->Next();
    Master->Next();
    EXPECT_EQ(Column(Detail), (Lines{"fig"}));
    Master->Close();
    EXPECT_FALSE(Detail->Active());
    EXPECT_FALSE(Detail->Prepared());
    Master->Open();
    EXPECT_EQ(Id->AsString(), "1");
    Detail->Open();
    EXPECT_EQ(Column(Detail), (Lines{"apple", "pear"}));
    // Closed with its master, it comes back at the master's first scroll.
    Master->Close();
    Master->Open();
    EXPECT_FALSE(Detail->Active());
    Master->Next();
    Master->Next();
    EXPECT_TRUE(Detail->Active());
    EXPECT_EQ(Column(Detail), (Lines{"fig"}));
}

// A fetch out of sequence while following the master closes the nested data set and goes no
// further; another error reaches the master's caller.
TEST_F(OciNestedColumn, AFetchOutOfSequenceOnTheMastersScrollClosesIt)
{
    MakeMaster();
    Master->Open();
    Detail->Open();
    Standin("fault OCIStmtFetch -1 1002");
    Master->Next();
    EXPECT_EQ(Id->AsString(), "2");
    EXPECT_FALSE(Detail->Active());
    Master->Next(); // closed by the error, it stays closed
    EXPECT_FALSE(Detail->Active());
    Detail->Open();
    EXPECT_EQ(Column(Detail), (Lines{"fig"}));
    Standin("fault OCIStmtFetch -1 1555");
    EXPECT_NE(ErrorOf([&] { Master->Prior(); }).find("ORA-01555"), std::string::npos);
    EXPECT_FALSE(Detail->Active());
}

// Each order's cursor stays in the master's row with its statement and define variables, and
// goes with the row: walking every order and closing leaves no handle and no memory behind.
TEST_F(OciNestedColumn, AWalkedMasterLeavesNothingBehindWhenClosed)
{
    MakeMaster(60);
    auto walk = [&] {
        Master->Open();
        Detail->Open();
        int orders = 0;
        for (; !Master->Eof(); Master->Next()) {
            ++orders;
            if (orders > 3)
                EXPECT_EQ(Column(Detail), (Lines{"a" + Id->AsString(), "b" + Id->AsString()}));
        }
        // Back over the stored cursors.
        for (Master->First(); !Master->Eof(); Master->Next()) {
            if (Id->AsString() == "1") {
                EXPECT_EQ(Column(Detail), (Lines{"apple", "pear"}));
            }
        }
        EXPECT_EQ(orders, 60);
        Master->Close();
        EXPECT_FALSE(Detail->Active());
    };
    // The call log would grow with every call.
    Standin("log off");
    Standin("clearlog");
    walk(); // the caches of a first run stay
    const int handles = LiveHandles();
    const size_t memory = HeapInUse();
    walk();
    EXPECT_EQ(LiveHandles(), handles);
    const size_t after = HeapInUse();
    EXPECT_LE(after, memory + 1024) << after - memory << " bytes more";
}

} // namespace
