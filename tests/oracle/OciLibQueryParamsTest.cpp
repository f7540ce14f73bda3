// A query's parameter values against every road that unprepares the query: a value sent in
// pieces (LONG, LONG RAW, a string beyond the in-record size) must reach the server whole on
// the next execute, and a new text must carry it into the same-named parameter.
#include "OciDataSetFixture.h"

#include "oracle/OciLibQuery.h"
#include "oracle/OciLibTrans.h"

#include <ostream>
#include <string>

namespace {

enum TValueKind { vkLong, vkLongRaw, vkLongString };
enum TRoad { rdUnprepare, rdNewText, rdMacro, rdDisconnect, rdMaxCursors, rdTransactionManager };

const char* KindName(TValueKind Kind)
{
    static const char* const names[] = {"Long", "LongRaw", "LongString"};
    return names[Kind];
}

const char* RoadName(TRoad Road)
{
    static const char* const names[] = {"Unprepare", "NewText", "Macro",
                                        "Disconnect", "MaxCursors", "TransactionManager"};
    return names[Road];
}

// Longer than the 4000-byte piece buffer, so that the value also comes back in pieces.
std::string ValueOf(TValueKind Kind)
{
    std::string v;
    if (Kind == vkLongRaw) {
        for (int i = 0; i < 9000; ++i)
            v += static_cast<char>((i * 7) & 0xFF);
    } else {
        const std::string line = "ロング text\r\n";
        while (v.size() < (Kind == vkLong ? 9000u : 6000u))
            v += line;
        // Trailing line ends would be trimmed on the way back.
        v += "end";
    }
    return v;
}

std::string ShownValue(const Variant& V)
{
    return V.IsNull() || V.IsEmpty() ? "<null>" : V.AsString();
}

class OciQueryParamRoads : public OciDataSet,
                           public testing::WithParamInterface<std::tuple<TValueKind, TRoad>>
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        Exec("CREATE TABLE LT (ID NUMBER(4) NOT NULL, L LONG)");
        Exec("CREATE TABLE LR (ID NUMBER(4) NOT NULL, R LONG RAW)");
    }

    TOCIQuery* NewQuery(const std::string& Text)
    {
        auto* query = new TOCIQuery(Owner.get());
        query->SetName("Query" + std::to_string(++FQueryCount));
        query->SetDatabaseName(DatabaseName);
        query->SQL()->SetText(Text);
        return query;
    }

    static void SetValue(TOCIQuery* Query, TValueKind Kind, const std::string& Value)
    {
        TOciParam* p = Query->ParamByName("V");
        switch (Kind) {
        case vkLong: p->SetLongText(Value); break;
        case vkLongRaw:
            p->SetODataType(otLongRaw);
            p->SetValue(Variant(Value));
            break;
        case vkLongString: p->SetValue(Variant(Value)); break;
        }
    }

    // Unprepares Query the way Road does.
    void Take(TRoad Road, TOCIQuery* Query, const std::string& Table)
    {
        switch (Road) {
        case rdUnprepare: Query->Unprepare(); break;
        case rdNewText:
            Query->SQL()->SetText("insert into &TAB\r\nvalues (:id, :v)");
            break;
        case rdMacro: Query->MacroByName("TAB")->SetValue(Variant(AnsiLowerCase(Table))); break;
        case rdDisconnect: Database->SetConnected(false); break;
        case rdMaxCursors: {
            // Opened twice, the keeper is used more than Query, which goes first.
            TOCIQuery* keeper = NewQuery("select N from T25");
            keeper->SetDisconnectable(true);
            for (int i = 0; i < 2; ++i) {
                keeper->Open();
                keeper->Close();
            }
            // A limit of 0 keeps the one most used.
            Database->SetMaxCursors(0);
            NewQuery("select S from T25")->Open();
            Database->SetMaxCursors(-1);
            EXPECT_TRUE(keeper->Prepared());
            break;
        }
        case rdTransactionManager: {
            auto* manager = new TOCITransactionManager(Owner.get());
            manager->SetDatabaseName(DatabaseName);
            Query->SetTransactionManager(manager);
            break;
        }
        }
    }

    // The column of the row ID as the server holds it; "<null>" for null.
    std::string Stored(const std::string& Table, int Id)
    {
        TOCIQuery* q = NewQuery("select " + std::string(Table == "LT" ? "L" : "R") + " from " +
                                Table + " where ID = " + std::to_string(Id));
        q->Open();
        EXPECT_FALSE(q->Eof());
        TField* field = q->Fields()->Fields(0);
        std::string value = ShownValue(field->Value());
        q->Close();
        return value;
    }

private:
    int FQueryCount = 0;
};

TEST_P(OciQueryParamRoads, APieceValueReachesTheServerAfterTheRoad)
{
    const auto [kind, road] = GetParam();
    const std::string table = kind == vkLongRaw ? "LR" : "LT";
    const std::string value = ValueOf(kind);
    TOCIQuery* q = NewQuery("insert into &TAB values (:ID, :V)");
    q->SetDisconnectable(true);
    q->MacroByName("TAB")->SetValue(Variant(table));
    q->ParamByName("ID")->SetValue(Variant(1));
    SetValue(q, kind, value);
    ASSERT_TRUE(q->ParamByName("V")->Variable()->IsPiecewise());
    q->ExecSQL();
    ASSERT_TRUE(q->Prepared());

    Take(road, q, table);
    EXPECT_FALSE(q->Prepared());
    EXPECT_EQ(ShownValue(q->ParamByName("V")->Value()), value) << "held by the parameter";
    q->ParamByName("ID")->SetValue(Variant(2));
    q->ExecSQL();

    EXPECT_EQ(Stored(table, 1), value);
    EXPECT_EQ(Stored(table, 2), value) << "the second execute";
    EXPECT_TRUE(Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, OciQueryParamRoads,
    testing::Combine(testing::Values(vkLong, vkLongRaw, vkLongString),
                     testing::Values(rdUnprepare, rdNewText, rdMacro, rdDisconnect, rdMaxCursors,
                                     rdTransactionManager)),
    [](const testing::TestParamInfo<std::tuple<TValueKind, TRoad>>& Info) {
        return std::string(KindName(std::get<0>(Info.param))) + "_" +
               RoadName(std::get<1>(Info.param));
    });

} // namespace
