// The statement handle's engine driven in-process over a scripted statement: binds, defines,
// array execution and fetch, and the piecewise transfer, as the OCI calls hand them over.
#include "EngineFixture.h"
#include "StandinStatement.h"

#include <cstring>
#include <functional>

using namespace Standin;

// The client version the engine serves here (each "oci.dll" variant has its own).
static int64_t TestClientVersion = 902000100;
// The engine calls this function by its qualified name, so it is defined outside the unnamed
// namespace. It reads the variable at each call, which lets a test change the client version while
// the program runs.
int64_t Standin::ClientVersion()
{
    return TestClientVersion;
}

namespace {

// Turns pairs of hex digits into bytes, so "955C" gives the two bytes of 表 whatever the encoding
// of the source. A single digit left at the end is ignored, and a pair that does not start with a
// hex digit makes std::stoi throw.
std::string Dbcs(const char* Hex)
{
    std::string r;
    for (const char* p = Hex; p[0] && p[1]; p += 2)
        r += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return r;
}

// --- Conversions to and from the external types

struct TOutCase
{
    const char* Name;
    TValue Value;
    // The type of the selected column, while Type below is the one the client asks for. Both
    // matter: the same text value converts to SQLT_INT from a VARCHAR2 column but is refused from
    // a DATE column.
    ub2 ColumnType;
    ub2 Type;
    // The client's buffer size in bytes; for SQLT_INT and SQLT_FLT it also chooses the width of
    // the number.
    sb4 Size;
    std::string Bytes; // expected, when Code is 0
    // The expected ORA number, or 0 when the conversion must succeed.
    sb4 Code;
};
void PrintTo(const TOutCase& C, std::ostream* Os) { *Os << C.Name; }

// Takes ints so that bytes above 127 can be listed without a narrowing error, and builds the
// string byte by byte so that zeros inside it are kept.
std::string Raw(std::initializer_list<int> Bytes)
{
    std::string r;
    for (int b : Bytes)
        r += static_cast<char>(b);
    return r;
}

// The bytes of V as they lie in memory, in the machine's own order, which is what a client's
// variable holds. It fits plain numbers only, not types that own memory.
template <typename T> std::string Native(T V)
{
    return std::string(reinterpret_cast<const char*>(&V), sizeof V);
}

class DefineConversion : public ::testing::TestWithParam<TOutCase> {};

TEST_P(DefineConversion, GivesTheServersBytesOrError)
{
    const TOutCase& c = GetParam();
    try {
        std::string bytes = ValueToExternal(c.Value, c.ColumnType, c.Type, c.Size);
        // Reached only when nothing was thrown, so a case that expects an error fails here if the
        // value is converted after all.
        EXPECT_EQ(c.Code, 0) << "converted";
        EXPECT_EQ(bytes, c.Bytes);
    } catch (const EOra& e) {
        EXPECT_EQ(e.Code, c.Code) << e.what();
    }
}

// An Oracle date takes seven bytes: century and year plus 100, month and day as they are, then
// hour, minute and second plus 1. So 2001-03-01 13:45:59 is 120, 101, 3, 1, 14, 46, 60, and
// midnight ends in 1, 1, 1. Dates as text follow year, month, day with two digits each. A half
// rounds away from zero, 2.5 giving 3. A number too wide for the buffer is 1455, text that is no
// number 1722, and a pair of types that do not convert 932.
INSTANTIATE_TEST_SUITE_P(
    Types, DefineConversion,
    ::testing::Values(
        TOutCase{"IntegerAsText", TValue::OfInteger(7), dtNumber, SQLT_CHR, 40, "7", 0},
        TOutCase{"FractionAsText", TValue::OfReal(0.5), dtNumber, SQLT_CHR, 40, ".5", 0},
        TOutCase{"NegativeFraction", TValue::OfReal(-0.5), dtNumber, SQLT_CHR, 40, "-.5", 0},
        TOutCase{"NoTrailingZero", TValue::OfReal(1.10), dtNumber, SQLT_CHR, 40, "1.1", 0},
        TOutCase{"LargeReal", TValue::OfReal(1.5e20), dtNumber, SQLT_CHR, 40, "150000000000000000000", 0},
        TOutCase{"SmallReal", TValue::OfReal(0.000125), dtNumber, SQLT_CHR, 40, ".000125", 0},
        TOutCase{"Int4", TValue::OfInteger(-42), dtNumber, SQLT_INT, 4, Native<int32_t>(-42), 0},
        TOutCase{"Int2", TValue::OfInteger(300), dtNumber, SQLT_INT, 2, Native<int16_t>(300), 0},
        TOutCase{"Int8", TValue::OfInteger(5000000000LL), dtNumber, SQLT_INT, 8, Native<int64_t>(5000000000LL), 0},
        TOutCase{"IntRounds", TValue::OfReal(2.5), dtNumber, SQLT_INT, 4, Native<int32_t>(3), 0},
        TOutCase{"Int1Overflows", TValue::OfInteger(300), dtNumber, SQLT_INT, 1, "", 1455},
        TOutCase{"Int4Overflows", TValue::OfInteger(5000000000LL), dtNumber, SQLT_INT, 4, "", 1455},
        TOutCase{"TextAsInt", TValue::OfText(" 12 "), dtVarchar2, SQLT_INT, 4, Native<int32_t>(12), 0},
        TOutCase{"NonNumericText", TValue::OfText("12a"), dtVarchar2, SQLT_INT, 4, "", 1722},
        TOutCase{"Float8", TValue::OfReal(2.25), dtNumber, SQLT_FLT, 8, Native<double>(2.25), 0},
        TOutCase{"Float4", TValue::OfInteger(3), dtNumber, SQLT_FLT, 4, Native<float>(3.0f), 0},
        TOutCase{"DateBytes", TValue::OfText("2001-03-01 13:45:59"), dtDate, SQLT_DAT, 7,
                 Raw({120, 101, 3, 1, 14, 46, 60}), 0},
        TOutCase{"DateAsText", TValue::OfText("2001-03-01 13:45:59"), dtDate, SQLT_CHR, 40, "01-03-01", 0},
        TOutCase{"TextAsDate", TValue::OfText("01-03-02"), dtVarchar2, SQLT_DAT, 7,
                 Raw({120, 101, 3, 2, 1, 1, 1}), 0},
        TOutCase{"DateAsInt", TValue::OfText("2001-03-01 13:45:59"), dtDate, SQLT_INT, 4, "", 932},
        TOutCase{"NumberAsDate", TValue::OfInteger(1), dtNumber, SQLT_DAT, 7, "", 932},
        TOutCase{"NumberAsRaw", TValue::OfInteger(1), dtNumber, SQLT_BIN, 10, "", 932},
        TOutCase{"RawAsHex", TValue::OfBlob(Raw({0x01, 0xAB})), dtRaw, SQLT_CHR, 10, "01AB", 0},
        TOutCase{"RawAsBytes", TValue::OfBlob(Raw({0x01, 0xAB})), dtRaw, SQLT_BIN, 10, Raw({0x01, 0xAB}), 0},
        TOutCase{"LongRaw", TValue::OfBlob(Raw({0, 0xFF})), dtLongRaw, SQLT_LBI, 10, Raw({0, 0xFF}), 0},
        TOutCase{"RawAsInt", TValue::OfBlob(Raw({1})), dtRaw, SQLT_INT, 4, "", 932},
        TOutCase{"CharPadded", TValue::OfText("AB"), dtChar, SQLT_AFC, 5, "AB   ", 0},
        TOutCase{"LongText", TValue::OfText(Dbcs("955C8E9A")), dtLong, SQLT_LNG, 100, Dbcs("955C8E9A"), 0},
        TOutCase{"LobLocatorNotYet", TValue::OfText("x"), dtClob, SQLT_CLOB, 8, "", 3001}));

// One value as a client's bind buffer holds it, and the engine's value or error it must give. For
// a case with an error code, the kind, text and value type are not looked at.
struct TInCase
{
    const char* Name;
    ub2 Type;
    std::string Bytes;
    // Stands for the indicator: when set, the result is null whatever the buffer holds.
    bool Null;
    TValue::TKind Kind;
    std::string Text; // the value's text (or bytes), integer or real as printed
    ub2 ValueType;
    sb4 Code;
};
void PrintTo(const TInCase& C, std::ostream* Os) { *Os << C.Name; }

// EngineTest is already a test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class BindConversion : public EngineTest, public ::testing::WithParamInterface<TInCase> {};

TEST_P(BindConversion, GivesTheEnginesValueOrError)
{
    const TInCase& c = GetParam();
    try {
        TValue v = ValueFromExternal(c.Type, c.Bytes.data(), static_cast<sb4>(c.Bytes.size()), c.Null);
        EXPECT_EQ(c.Code, 0) << "converted";
        EXPECT_EQ(v.Kind, c.Kind);
        EXPECT_EQ(Text(v), c.Text);
        // A null carries no type worth comparing, so the type is checked for real values only.
        if (!v.IsNull()) {
            EXPECT_EQ(v.Type, c.ValueType);
        }
    } catch (const EOra& e) {
        EXPECT_EQ(e.Code, c.Code) << e.what();
    }
}

// Empty text and empty raw become null even without the indicator, as Oracle treats them. A float
// with a whole value arrives as an integer, 3.0 as 3, and a CHAR keeps its trailing blank. Date
// bytes are checked part by part: 29 February is refused in 2001 with 1847 but accepted in 2000,
// and an hour byte of 25 means hour 24 and gives 1850.
INSTANTIATE_TEST_SUITE_P(
    Types, BindConversion,
    ::testing::Values(
        TInCase{"Text", SQLT_CHR, "abc", false, TValue::vkText, "abc", dtVarchar2, 0},
        TInCase{"EmptyTextIsNull", SQLT_CHR, "", false, TValue::vkNull, "", 0, 0},
        TInCase{"IndicatorNull", SQLT_CHR, "abc", true, TValue::vkNull, "", 0, 0},
        TInCase{"FixedChar", SQLT_AFC, "AB ", false, TValue::vkText, "AB ", dtChar, 0},
        TInCase{"Long", SQLT_LNG, Dbcs("83758362"), false, TValue::vkText, Dbcs("83758362"), dtLong, 0},
        TInCase{"Int1", SQLT_INT, Native<int8_t>(-5), false, TValue::vkInteger, "-5", dtNumber, 0},
        TInCase{"Int2", SQLT_INT, Native<int16_t>(-300), false, TValue::vkInteger, "-300", dtNumber, 0},
        TInCase{"Int4", SQLT_INT, Native<int32_t>(70000), false, TValue::vkInteger, "70000", dtNumber, 0},
        TInCase{"Int8", SQLT_INT, Native<int64_t>(-5000000000LL), false, TValue::vkInteger, "-5000000000", dtNumber, 0},
        TInCase{"Int3Bytes", SQLT_INT, "abc", false, TValue::vkNull, "", 0, 3001},
        TInCase{"Float8", SQLT_FLT, Native<double>(2.5), false, TValue::vkReal, "2.5", dtNumber, 0},
        TInCase{"WholeFloat", SQLT_FLT, Native<float>(3.0f), false, TValue::vkInteger, "3", dtNumber, 0},
        TInCase{"Date", SQLT_DAT, Raw({120, 101, 3, 1, 14, 46, 60}), false, TValue::vkText,
                "2001-03-01 13:45:59", dtDate, 0},
        TInCase{"DateBadMonth", SQLT_DAT, Raw({120, 101, 13, 1, 1, 1, 1}), false, TValue::vkNull, "", 0, 1843},
        TInCase{"DateBadDay", SQLT_DAT, Raw({120, 101, 2, 29, 1, 1, 1}), false, TValue::vkNull, "", 0, 1847},
        TInCase{"DateLeapDay", SQLT_DAT, Raw({120, 100, 2, 29, 1, 1, 1}), false, TValue::vkText,
                "2000-02-29 00:00:00", dtDate, 0},
        TInCase{"DateBadHour", SQLT_DAT, Raw({120, 101, 1, 1, 25, 1, 1}), false, TValue::vkNull, "", 0, 1850},
        TInCase{"DateZeroCentury", SQLT_DAT, Raw({0, 0, 0, 0, 0, 0, 0}), false, TValue::vkNull, "", 0, 1841},
        TInCase{"Raw", SQLT_BIN, Raw({0, 0xFF}), false, TValue::vkBlob, Raw({0, 0xFF}), dtRaw, 0},
        TInCase{"EmptyRawIsNull", SQLT_BIN, "", false, TValue::vkNull, "", 0, 0},
        TInCase{"LongRaw", SQLT_LBI, Raw({1}), false, TValue::vkBlob, Raw({1}), dtLongRaw, 0},
        TInCase{"UnknownType", 250, "x", false, TValue::vkNull, "", 0, 3001}));

// --- The engine over a scripted statement

// A statement whose rows and placeholders a test gives; it records the values it ran with
// and refuses a run whose first value is the text "bad" (ORA-00001).
class TScripted : public TSqlStatement
{
public:
    bool Query = true;
    bool Ddl = false;
    // One entry for each occurrence in the text, so a name used twice stands here twice and Run
    // gets a value for each.
    std::vector<TPlaceholder> Holders;
    std::vector<TColumnDesc> Cols;
    std::vector<std::vector<TValue>> Rows;
    // The values of each run that was not refused, in order; tests read from its size how far an
    // array execution came.
    std::vector<std::vector<TValue>> Runs;
    // Index of the next row to hand out; a run sets it back to the first.
    size_t At = 0;
    bool Open = false;
    uint64_t Affected = 1; // rows each DML run changes

    bool IsQuery() const override { return Query; }
    bool IsDdl() const override { return Ddl; }
    const std::vector<TPlaceholder>& Placeholders() const override { return Holders; }
    const std::vector<TColumnDesc>& Columns() const override { return Cols; }
    // A refused run throws before anything is recorded or reset, so Runs counts completed runs
    // only. A query returns 0, as its rows are counted when they are fetched; anything else
    // returns Affected.
    uint64_t Run(const std::vector<TValue>& Values) override
    {
        if (!Values.empty() && Values[0].Kind == TValue::vkText && Values[0].Bytes == "bad")
            throw EOra(1, {"SCOTT.PK"});
        Runs.push_back(Values);
        At = 0;
        Open = Query;
        return Query ? 0 : Affected;
    }
    // Gives the rows in order and closes itself after the last one, so further calls return false
    // until the next Run. Row is left as it was when there is nothing to give.
    bool Next(std::vector<TValue>& Row) override
    {
        if (!Open || At >= Rows.size()) {
            Open = false;
            return false;
        }
        // The row is copied, which leaves the script whole for another execution of the same
        // statement.
        Row = Rows[At++];
        return true;
    }
    void Close() override { Open = false; }
};

// Sets up a statement handle that already holds a TScripted, and an error handle, so each test
// needs to give only columns, placeholders and rows. The helpers call the engine the way the OCI
// entry points do.
class StatementEngine : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The variable outlives a test, and PiecesByVersion changes it, so each test starts from
        // the same version again.
        TestClientVersion = 902000100;
        // Counted after the base fixture is up and before this one makes its handles, so TearDown
        // can tell whether everything made in between has gone.
        Base = LiveCount();
        Stmt = new TStmt(OCI_HTYPE_STMT, nullptr);
        Register(Stmt);
        PrepareStatement(*Stmt, "scripted");
        auto sql = std::make_unique<TScripted>();
        // The plain pointer is taken before the move hands ownership to the statement; afterwards
        // the local is empty.
        Sql = sql.get();
        Stmt->Sql = std::move(sql);
        // Session and database are entered as those the statement was compiled for. Otherwise the
        // engine would have to compile the text "scripted", which is no SQL.
        Stmt->CompiledFor = &Session;
        Stmt->CompiledDb = Session.Db;
        Err = new TErr(OCI_HTYPE_ERROR, nullptr);
        Register(Err);
    }
    // Both handles must go before the count is compared, and the count is taken before the base
    // fixture takes its own things down. Sql points to freed memory once Stmt is released.
    void TearDown() override
    {
        Release(Stmt);
        Release(Err);
        EXPECT_EQ(LiveCount(), Base) << "the statement's binds, defines and descriptors are freed with it";
        EngineTest::TearDown();
    }

    // Each call starts with no records, as the entry points do.
    sword Execute(ub4 Iters, ub4 RowOff = 0, ub4 Mode = OCI_DEFAULT)
    {
        Clear();
        return ExecuteStatement(*Stmt, Session, Err, Iters, RowOff, Mode);
    }
    sword Fetch(ub4 Rows)
    {
        Clear();
        return FetchStatement(*Stmt, Err, Rows);
    }
    // The codes of the error handle's records, in order.
    std::vector<sb4> Codes() const
    {
        std::vector<sb4> codes;
        for (const TErrorRecord& r : Err->Records)
            codes.push_back(r.Code);
        return codes;
    }
    // Records pile up on the handle otherwise, and Codes would also list those of the call before.
    void Clear() { Err->Records.clear(); }
    // Position counts columns from 1. Value, Ind, Rlen and Rcode are the first elements of the
    // client's arrays; row i of a fetch goes to the value at i times Size and to element i of the
    // others. Each of the last three may be null when the client does not want it.
    TDefine* Define(ub4 Position, void* Value, sb4 Size, ub2 Type, sb2* Ind, ub2* Rlen,
                    ub2* Rcode, ub4 Mode = OCI_DEFAULT)
    {
        return DefineOf(*Stmt, Position, Value, Size, Type, Ind, Rlen, Rcode, Mode);
    }
    // Binds by name, written with its colon, or by position when Name is empty. PlaceholderName
    // brings the name to the form that Holder uses, so ":v" finds the placeholder V.
    TBind* Bind(const std::string& Name, ub4 Position, void* Value, sb4 Size, ub2 Type,
                sb2* Ind = nullptr, ub2* Alen = nullptr, ub4 Mode = OCI_DEFAULT)
    {
        return BindOf(*Stmt, Name.empty() ? Name : PlaceholderName(Name), Position, Value, Size,
                      Type, Ind, Alen, nullptr, 0, Mode);
    }
    // Columns must be described before the statement is executed, in the order of the select list.
    void Column(const char* Name, ub2 Type, ub2 Size)
    {
        TColumnDesc c;
        c.Name = Name;
        c.Type = Type;
        c.Size = Size;
        Sql->Cols.push_back(c);
    }
    // Name has no colon and is in upper case unless Quoted is set, the form in which placeholders
    // come out of the tokenizer.
    void Holder(const char* Name, bool Quoted = false)
    {
        TPlaceholder p;
        p.Name = Name;
        p.Quoted = Quoted;
        Sql->Holders.push_back(p);
    }

    size_t Base = 0;
    TStmt* Stmt = nullptr;
    // Owned by Stmt; kept here so that a test can change the script and look at the runs.
    TScripted* Sql = nullptr;
    TErr* Err = nullptr;
};

// The three rows cover a value that fits, a null, and a value longer than its buffer, all written
// by one call.
TEST_F(StatementEngine, ArrayFetchWritesEachRowAtItsStride)
{
    Column("NAME", dtVarchar2, 10);
    Column("N", dtNumber, 22);
    Sql->Rows = {{TValue::OfText("KING"), TValue::OfInteger(1)},
                 {TValue::OfNull(), TValue::OfInteger(2)},
                 {TValue::OfText("TOOLONGNAME"), TValue::OfInteger(3)}};
    char names[3][8];
    // The buffer and the arrays start with values the engine would not write here, so both a
    // missing write and a write too far show up.
    memset(names, '#', sizeof names);
    sb2 ind[3] = {9, 9, 9};
    ub2 rlen[3] = {9, 9, 9}, rcode[3] = {9, 9, 9};
    int32_t n[3] = {0, 0, 0};
    Define(1, names, 8, SQLT_CHR, ind, rlen, rcode);
    Define(2, n, 4, SQLT_INT, nullptr, nullptr, nullptr);
    // A value that is cut does not stop the fetch: all three rows arrive, and the call returns
    // success with one warning record.
    EXPECT_EQ(Execute(3), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(Codes(), std::vector<sb4>{1406});
    EXPECT_EQ(std::string(names[0], 4), "KING");
    EXPECT_EQ(names[0][4], '#'); // nothing past the value
    EXPECT_EQ(ind[0], 0);
    EXPECT_EQ(rlen[0], 4);
    EXPECT_EQ(rcode[0], 0);
    // With an indicator to receive it, a null is no error for the call; the column's return code
    // still says 1405.
    EXPECT_EQ(ind[1], -1);
    EXPECT_EQ(rcode[1], 1405);
    // Cut to the buffer; the indicator holds the full length.
    EXPECT_EQ(std::string(names[2], 8), "TOOLONGN");
    EXPECT_EQ(ind[2], 11);
    EXPECT_EQ(rlen[2], 8);
    EXPECT_EQ(rcode[2], 1406);
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(n[1], 2);
    EXPECT_EQ(n[2], 3);
    EXPECT_EQ(Stmt->RowCount, 3u);
}

TEST_F(StatementEngine, NullWithoutIndicatorFailsTheFetch)
{
    Column("NAME", dtVarchar2, 10);
    Sql->Rows = {{TValue::OfNull()}};
    char name[10];
    Define(1, name, sizeof name, SQLT_CHR, nullptr, nullptr, nullptr);
    // The same null without an indicator has no place to be reported, so the call itself fails
    // with 1405.
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1405});
}

TEST_F(StatementEngine, FetchEndsWithNoDataAndTheRowsItDelivered)
{
    Column("N", dtNumber, 22);
    for (int i = 1; i <= 5; ++i)
        Sql->Rows.push_back({TValue::OfInteger(i)});
    int32_t n[3] = {};
    Define(1, n, 4, SQLT_INT, nullptr, nullptr, nullptr);
    EXPECT_EQ(Fetch(1), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{24338}) << "no fetch before an execute";
    // Zero iterations open the cursor without fetching, so the row count stays 0 and the first
    // Fetch starts at row 1.
    EXPECT_EQ(Execute(0), OCI_SUCCESS);
    EXPECT_EQ(Stmt->RowCount, 0u);
    EXPECT_EQ(Fetch(3), OCI_SUCCESS);
    EXPECT_EQ(n[2], 3);
    // Only rows 4 and 5 are left for the three asked for. They are delivered together with
    // OCI_NO_DATA, so a caller must look at the row count, which went from 3 to 5, before it takes
    // the call for empty.
    EXPECT_EQ(Fetch(3), OCI_NO_DATA);
    EXPECT_EQ(Codes(), std::vector<sb4>{1403});
    EXPECT_EQ(n[0], 4);
    EXPECT_EQ(n[1], 5);
    EXPECT_EQ(Stmt->RowCount, 5u);
    // The end was already reported, and a further fetch is a call out of sequence, not a second
    // "no data".
    EXPECT_EQ(Fetch(1), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1002});
}

TEST_F(StatementEngine, ExactFetchRefusesMoreRows)
{
    Column("N", dtNumber, 22);
    Sql->Rows = {{TValue::OfInteger(1)}, {TValue::OfInteger(2)}};
    int32_t n = 0;
    Define(1, &n, 4, SQLT_INT, nullptr, nullptr, nullptr);
    // One row is asked for and the script has two, which an exact fetch answers with 1422.
    EXPECT_EQ(Execute(1, 0, OCI_EXACT_FETCH), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1422});
    Sql->Rows.pop_back();
    // The failed execution leaves the statement usable: the same handle and define run again once
    // a single row is left.
    EXPECT_EQ(Execute(1, 0, OCI_EXACT_FETCH), OCI_SUCCESS);
    EXPECT_EQ(n, 1);
    Sql->Rows.clear();
    // No row at all gives the ordinary "no data" with 1403, not an error status.
    EXPECT_EQ(Execute(1, 0, OCI_EXACT_FETCH), OCI_NO_DATA);
    EXPECT_EQ(Codes(), std::vector<sb4>{1403});
}

TEST_F(StatementEngine, ACancelledCursorIsOutOfSequence)
{
    Column("N", dtNumber, 22);
    Sql->Rows = {{TValue::OfInteger(1)}, {TValue::OfInteger(2)}};
    int32_t n = 0;
    Define(1, &n, 4, SQLT_INT, nullptr, nullptr, nullptr);
    ASSERT_EQ(Execute(1), OCI_SUCCESS);
    EXPECT_EQ(Fetch(0), OCI_SUCCESS);
    EXPECT_FALSE(Sql->Open) << "fetching no rows closes the cursor";
    // A second row was still waiting, but after the cancel it can no longer be reached without a
    // new execute.
    EXPECT_EQ(Fetch(1), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1002});
}

TEST_F(StatementEngine, DefinesARefusedPairOrAMissingColumnBeforeWritingAnything)
{
    Column("D", dtDate, 7);
    Sql->Rows = {{TValue::OfText("2001-03-01 00:00:00")}};
    int32_t n = 77;
    Define(1, &n, 4, SQLT_INT, nullptr, nullptr, nullptr);
    // A DATE column cannot go into an integer. The pair is refused before any row is written,
    // which the untouched 77 shows.
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{932});
    EXPECT_EQ(n, 77);
    // Defining position 1 again replaces the refused pair, so that only position 2, which has no
    // column, is left to fail with 1007.
    Define(1, &n, 4, SQLT_CHR, nullptr, nullptr, nullptr);
    Define(2, &n, 4, SQLT_CHR, nullptr, nullptr, nullptr);
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1007});
}

TEST_F(StatementEngine, ArrayDmlStopsAtTheFailingIteration)
{
    Sql->Query = false;
    Holder("V");
    // Rows of 4 bytes: the size passed to Bind is also the step from one iteration's value to the
    // next. The lengths below leave out the ending NUL.
    char values[4][4] = {"a", "b", "bad", "d"};
    ub2 alen[4] = {1, 1, 3, 1};
    Bind(":v", 0, values, 4, SQLT_CHR, nullptr, alen);
    Sql->Affected = 3; // an update, say: the row count then counts rows, not iterations
    // Unlike a query, DML cannot be executed with zero iterations.
    EXPECT_EQ(Execute(0), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{24333});
    // The values "a" and "b" run and "bad" is refused, so "d" is not tried. After an error the row
    // count tells the iterations completed, 2, not the 6 rows they changed, and so points at the
    // failing one.
    EXPECT_EQ(Execute(4), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1});
    EXPECT_EQ(Stmt->RowCount, 2u) << "the iterations done before the failing one";
    ASSERT_EQ(Sql->Runs.size(), 2u);
    EXPECT_EQ(Sql->Runs[1][0].Bytes, "b");
    EXPECT_TRUE(Session.InTransaction) << "DML opens a transaction";
    // From an offset: iterations rowoff .. iters-1.
    Sql->Runs.clear();
    // Starting at index 1, only "b" runs before the failure, so the count is 1: it counts from the
    // offset, not from the start of the array.
    EXPECT_EQ(Execute(4, 1), OCI_ERROR);
    EXPECT_EQ(Stmt->RowCount, 1u);
    Sql->Runs.clear();
    // Index 3 is the only iteration, since Iters is the end of the range and not a number of
    // iterations. It succeeds, so the row count is the 3 rows changed.
    EXPECT_EQ(Execute(4, 3), OCI_SUCCESS);
    ASSERT_EQ(Sql->Runs.size(), 1u);
    EXPECT_EQ(Sql->Runs[0][0].Bytes, "d");
    EXPECT_EQ(Stmt->RowCount, 3u);
}

TEST_F(StatementEngine, ReadOnlyTransactionRefusesDml)
{
    Sql->Query = false;
    ASSERT_TRUE(BeginTransaction(&Session, OCI_TRANS_READONLY));
    // The refusal comes before the statement is run, as the empty list of runs shows.
    EXPECT_EQ(Execute(1), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1456});
    EXPECT_TRUE(Sql->Runs.empty());
}

// Placeholders, the binds made for them, and either the error code or the value each placeholder
// must receive.
struct TBindCase
{
    const char* Name;
    std::vector<std::pair<const char*, bool>> Holders; // name, quoted
    // The order matters, since binds are made in it; a bind by position has an empty name, and one
    // by name has position 0.
    std::vector<std::pair<std::string, ub4>> Binds;    // by name (":x") or by position
    sb4 Code;
    std::vector<std::string> Values; // what each placeholder got
};
void PrintTo(const TBindCase& C, std::ostream* Os) { *Os << C.Name; }

class BindMatch : public StatementEngine, public ::testing::WithParamInterface<TBindCase> {};

TEST_P(BindMatch, ServesThePlaceholders)
{
    const TBindCase& c = GetParam();
    Sql->Query = false;
    for (const auto& [name, quoted] : c.Holders)
        Holder(name, quoted);
    std::vector<std::string> values;
    // Bind is given the address of each string's characters. If the vector grew and moved its
    // strings, short ones kept inside the string object would move too and the earlier binds would
    // point to freed memory.
    values.reserve(c.Binds.size());
    for (const auto& [name, position] : c.Binds) {
        // Each bind's value is its own name, or "p" and its position, so the values that reach Run
        // tell which bind served which placeholder.
        values.push_back(name.empty() ? "p" + std::to_string(position) : name);
        Bind(name, position, values.back().data(), static_cast<sb4>(values.back().size()), SQLT_CHR);
    }
    sword st = Execute(1);
    if (c.Code) {
        EXPECT_EQ(st, OCI_ERROR);
        EXPECT_EQ(Codes(), std::vector<sb4>{c.Code});
        return;
    }
    ASSERT_EQ(st, OCI_SUCCESS) << (Codes().empty() ? 0 : Codes()[0]);
    ASSERT_EQ(Sql->Runs.size(), 1u);
    std::vector<std::string> got;
    for (const TValue& v : Sql->Runs[0])
        got.push_back(v.Bytes);
    EXPECT_EQ(got, c.Values);
}

// A bind by name serves every placeholder of that name, while a position serves a single
// occurrence. With A twice, position 1 alone leaves the second unbound, which is 1008. Where both
// apply the position wins: ":a" and position 2 give ":a" and "p2". A bind that matches no
// placeholder is 1036, and an unquoted :x does not match the quoted "x" because it is folded to X
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindMatch,
    ::testing::Values(
        TBindCase{"OneNameServesEveryOccurrence", {{"A", false}, {"B", false}, {"A", false}},
                  {{":a", 0}, {":B", 0}}, 0, {":a", ":B", ":a"}},
        TBindCase{"PositionsCountOccurrences", {{"A", false}, {"A", false}},
                  {{"", 1}, {"", 2}}, 0, {"p1", "p2"}},
        TBindCase{"OnePositionLeavesTheOtherUnbound", {{"A", false}, {"A", false}},
                  {{"", 1}}, 1008, {}},
        TBindCase{"UnboundName", {{"A", false}, {"B", false}}, {{":a", 0}}, 1008, {}},
        TBindCase{"NameNotInStatement", {{"A", false}}, {{":a", 0}, {":zz", 0}}, 1036, {}},
        TBindCase{"PositionBeyondThePlaceholders", {{"A", false}}, {{"", 2}}, 1036, {}},
        TBindCase{"QuotedNameKeepsItsCase", {{"x", true}}, {{":\"x\"", 0}}, 0, {":\"x\""}},
        TBindCase{"UnquotedDoesNotMatchLowerCase", {{"x", true}}, {{":x", 0}}, 1036, {}},
        TBindCase{"NumberedPlaceholderByName", {{"1", false}}, {{":1", 0}}, 0, {":1"}},
        TBindCase{"PositionBeforeName", {{"A", false}, {"A", false}}, {{":a", 0}, {"", 2}}, 0,
                  {":a", "p2"}}));

TEST_F(StatementEngine, BindingAgainReplacesTheEarlierBind)
{
    Sql->Query = false;
    Holder("A");
    char first[] = "one", second[] = "two";
    TBind* b = Bind(":a", 0, first, 3, SQLT_CHR);
    // ":a" and ":A" are one name, so the second call returns the same bind handle with the new
    // buffer in place of the old.
    EXPECT_EQ(Bind(":A", 0, second, 3, SQLT_CHR), b);
    ASSERT_EQ(Execute(1), OCI_SUCCESS);
    EXPECT_EQ(Sql->Runs[0][0].Bytes, "two");
}

// --- Pieces

class StatementPieces : public StatementEngine
{
protected:
    // What the engine says about the piece it wants next: the bind or define, the direction, the
    // iteration counted from 0, and whether a value begins.
    struct TPieceInfo
    {
        THandle* Handle;
        ub4 Type;
        ub1 InOut;
        ub4 Iteration;
        ub1 Piece;
    };
    TPieceInfo Info()
    {
        TPieceInfo i{};
        void* h = nullptr;
        // Starts at a value other than the expected 0, so the check below shows that the engine
        // really wrote it.
        ub4 index = 9;
        EXPECT_EQ(GetPieceInfo(*Stmt, Err, &h, &i.Type, &i.InOut, &i.Iteration, &index, &i.Piece),
                  OCI_SUCCESS);
        EXPECT_EQ(index, 0u);
        i.Handle = static_cast<THandle*>(h);
        return i;
    }
    // Answers the engine's request with a buffer. For a define, Alen holds the room on the way in
    // and the length of the piece once it has been fetched; for a bind it holds the length of the
    // data given.
    sword Give(THandle* H, void* Buf, ub4* Alen, ub1 Piece, void* Ind, ub2* Rcode)
    {
        TPieceGiven g;
        g.Buf = Buf;
        g.Alen = Alen;
        g.Piece = Piece;
        g.Ind = Ind;
        g.Rcode = Rcode;
        return SetPieceInfo(*H, Err, g);
    }

    // Fetches every value of a dynamic define in pieces of Room bytes: the pieces' sizes
    // and codes, the joined values, and the indicators as the client left them.
    struct TFetched
    {
        std::vector<size_t> Sizes;
        std::vector<ub1> Pieces;
        std::vector<ub4> Iterations;
        std::vector<std::string> Values;
        sb2 Ind[4] = {9, 9, 9, 9};
        sword Status = OCI_SUCCESS;
    };
    // Repeats the client's loop: Execute returns OCI_NEED_DATA, Info says which piece is due, Give
    // supplies a buffer, and calling Execute again carries the fetch on. It ends at the first
    // other status, which is kept for the test. Iteration must stay below 4, the size of the
    // indicator and return code arrays.
    TFetched FetchPieces(ub4 Rows, ub4 Room)
    {
        TFetched f;
        std::vector<char> buffer(Room);
        ub2 rcode[4] = {};
        sword st = Execute(Rows);
        while (st == OCI_NEED_DATA) {
            TPieceInfo i = Info();
            EXPECT_EQ(i.Type, OCI_HTYPE_DEFINE);
            EXPECT_EQ(i.InOut, OCI_PARAM_OUT);
            // A first piece starts a new value. A null also comes as a first piece, so it leaves
            // an empty entry in its place.
            if (i.Piece == OCI_FIRST_PIECE)
                f.Values.emplace_back();
            f.Pieces.push_back(i.Piece);
            f.Iterations.push_back(i.Iteration);
            ub4 len = Room;
            // As the library does: the addresses moved back by the iteration on clients
            // that index them, so that the client's element lands on the first slot.
            ub4 back = ClientVersion() > 801059999 ? i.Iteration : 0;
            // For iteration 1 on the newer client the address passed is that of element 0, and the
            // engine's own step of one reaches element 1. On the older client element 1 is passed
            // as it is, and the engine must not step again.
            EXPECT_EQ(Give(i.Handle, buffer.data(), &len, i.Piece, f.Ind + i.Iteration - back,
                           rcode + i.Iteration - back),
                      OCI_SUCCESS);
            // Called with the same number of rows: this goes on with the fetch under way instead
            // of starting a new one. The length and the buffer are read only after it returns.
            st = Execute(Rows);
            f.Sizes.push_back(len);
            f.Values.back().append(buffer.data(), len);
        }
        f.Status = st;
        return f;
    }
};

TEST_F(StatementPieces, LongValueComesInPiecesCutAtTheBuffer)
{
    Column("TEXT", dtLong, 0);
    // 10 000 bytes with 表 (95 5C) across the first 4000-byte boundary.
    std::string value = std::string(3999, 'a') + Dbcs("955C") + std::string(5999, 'b');
    ASSERT_EQ(value.size(), 10000u);
    Sql->Rows = {{TValue::OfText(value)}};
    // No buffer is given here; OCI_DYNAMIC_FETCH makes the engine ask for one piece by piece, and
    // the size is only an upper limit.
    Define(1, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH);
    TFetched f = FetchPieces(1, 4000);
    EXPECT_EQ(f.Status, OCI_SUCCESS);
    // The cut is made by bytes, not by characters: 95 ends the first piece and 5C begins the
    // second. The client has to join the pieces before it reads the text.
    EXPECT_EQ(f.Sizes, (std::vector<size_t>{4000, 4000, 2000}));
    // The last piece is announced like the one before it; the client learns that the value is
    // complete from the status of the next call.
    EXPECT_EQ(f.Pieces, (std::vector<ub1>{OCI_FIRST_PIECE, OCI_NEXT_PIECE, OCI_NEXT_PIECE}));
    ASSERT_EQ(f.Values.size(), 1u);
    EXPECT_EQ(f.Values[0], value);
    EXPECT_EQ(f.Ind[0], 0);
    EXPECT_EQ(Stmt->RowCount, 1u);
}

TEST_F(StatementPieces, NullLongGivesIndicatorMinusOneAndNoBytes)
{
    Column("TEXT", dtLong, 0);
    Sql->Rows = {{TValue::OfNull()}};
    Define(1, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH);
    TFetched f = FetchPieces(1, 4000);
    EXPECT_EQ(f.Status, OCI_SUCCESS);
    // A null still takes one turn, with a piece of length 0, so that the client has given an
    // indicator to receive the -1.
    EXPECT_EQ(f.Sizes, std::vector<size_t>{0});
    EXPECT_EQ(f.Ind[0], -1);
}

struct TVersionCase
{
    const char* Name;
    // The engine treats indicator addresses differently above 801059999, so the two versions used
    // lie on either side of that number.
    int64_t Version;
};
void PrintTo(const TVersionCase& C, std::ostream* Os) { *Os << C.Name; }

class PiecesByVersion : public StatementPieces, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(PiecesByVersion, TwoLongRowsInOneFetchReachTheirIndicators)
{
    // Must come after SetUp, which sets the version back, and before the first execute.
    TestClientVersion = GetParam().Version;
    Column("N", dtNumber, 22);
    Column("TEXT", dtLong, 0);
    // The second row has a null, so writing to the wrong indicator element would show either as a
    // lost -1 or as a changed neighbour.
    Sql->Rows = {{TValue::OfInteger(1), TValue::OfText("first")},
                 {TValue::OfInteger(2), TValue::OfNull()}};
    int32_t n[2] = {};
    Define(1, n, 4, SQLT_INT, nullptr, nullptr, nullptr);
    Define(2, nullptr, 0x7FFFFFFF, SQLT_LNG, nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH);
    TFetched f = FetchPieces(2, 4000);
    EXPECT_EQ(f.Status, OCI_SUCCESS);
    EXPECT_EQ(f.Iterations, (std::vector<ub4>{0, 1}));
    EXPECT_EQ(f.Values, (std::vector<std::string>{"first", ""}));
    EXPECT_EQ(f.Ind[0], 0);
    EXPECT_EQ(f.Ind[1], -1);
    EXPECT_EQ(f.Ind[2], 9) << "nothing written beyond the caller's element";
    // The ordinary define of the same row is filled as well, although the fetch stopped for pieces
    // in between.
    EXPECT_EQ(n[1], 2);
    EXPECT_EQ(Stmt->RowCount, 2u);
}

INSTANTIATE_TEST_SUITE_P(Clients, PiecesByVersion,
                         ::testing::Values(TVersionCase{"Client805", 800050000},
                                           TVersionCase{"Client92", 902000100}));

TEST_F(StatementPieces, DataAtExecBindTakesOneOrSeveralPieces)
{
    Sql->Query = false;
    Holder("A");
    Holder("B");
    // No data is given at bind time; OCI_DATA_AT_EXEC makes the execute stop and ask for it.
    Bind(":a", 0, nullptr, 8000, SQLT_CHR, nullptr, nullptr, OCI_DATA_AT_EXEC);
    Bind(":b", 0, nullptr, 8000, SQLT_LNG, nullptr, nullptr, OCI_DATA_AT_EXEC);
    char whole[] = "whole";
    const char* parts[] = {"one", "two", "three"};
    sb2 ind = 0;
    ub2 rcode = 0;
    sword st = Execute(1);
    std::vector<ub1> pieces;
    int part = 0;
    while (st == OCI_NEED_DATA) {
        TPieceInfo i = Info();
        EXPECT_EQ(i.Type, OCI_HTYPE_BIND);
        EXPECT_EQ(i.InOut, OCI_PARAM_IN);
        EXPECT_EQ(i.Iteration, 0u);
        pieces.push_back(i.Piece);
        auto* b = static_cast<TBind*>(i.Handle);
        if (b->Name == "A") {
            ub4 len = 5;
            // The engine asks for a first piece, and the client may answer at once that it is the
            // last, which completes the value.
            EXPECT_EQ(Give(b, whole, &len, OCI_LAST_PIECE, &ind, &rcode), OCI_SUCCESS);
        } else {
            ub4 len = static_cast<ub4>(strlen(parts[part]));
            // The client marks its pieces itself: "one" is the first, "two" a next one and "three"
            // the last.
            ub1 code = part == 0 ? OCI_FIRST_PIECE : part == 2 ? OCI_LAST_PIECE : OCI_NEXT_PIECE;
            EXPECT_EQ(Give(b, const_cast<char*>(parts[part]), &len, code, &ind, &rcode), OCI_SUCCESS);
            ++part;
        }
        st = Execute(1);
    }
    EXPECT_EQ(st, OCI_SUCCESS);
    // One request for A and three for B. The engine asks for a next piece each time because it
    // cannot know which will be the last.
    EXPECT_EQ(pieces, (std::vector<ub1>{OCI_FIRST_PIECE, OCI_FIRST_PIECE, OCI_NEXT_PIECE,
                                        OCI_NEXT_PIECE}));
    // The statement runs once, after both values are complete; the calls that only collected
    // pieces ran nothing.
    ASSERT_EQ(Sql->Runs.size(), 1u);
    EXPECT_EQ(Sql->Runs[0][0].Bytes, "whole");
    EXPECT_EQ(Sql->Runs[0][1].Bytes, "onetwothree");
    EXPECT_EQ(Sql->Runs[0][1].Type, dtLong);
}

TEST_F(StatementPieces, PieceCallsOutOfTurnAreRefused)
{
    void* h = nullptr;
    // No execute has asked for data, so there is no piece to tell about and the call is out of
    // sequence.
    EXPECT_EQ(GetPieceInfo(*Stmt, Err, &h, nullptr, nullptr, nullptr, nullptr, nullptr), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1002});
    Clear();
    Column("N", dtNumber, 22);
    int32_t n = 0;
    TDefine* d = Define(1, &n, 4, SQLT_INT, nullptr, nullptr, nullptr);
    ub4 len = 4;
    // The define has an ordinary buffer and no fetch is waiting for a piece, so an offered one is
    // refused.
    EXPECT_EQ(Give(d, &n, &len, OCI_FIRST_PIECE, nullptr, nullptr), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{1002});
}

TEST_F(StatementEngine, DescriptorsBelongToTheStatement)
{
    Column("NAME", dtVarchar2, 10);
    TParam* p = nullptr;
    // Before an execute or a describe the columns are not known, so no descriptor can be given.
    EXPECT_EQ(ParamOf(*Stmt, Err, 1, p), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{24338});
    Clear();
    ASSERT_EQ(Execute(1, 0, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
    EXPECT_TRUE(Sql->Runs.empty()) << "a describe runs nothing";
    ASSERT_EQ(ParamOf(*Stmt, Err, 1, p), OCI_SUCCESS);
    EXPECT_EQ(p->Column.Name, "NAME");
    EXPECT_EQ(p->Parent, Stmt);
    TParam* again = nullptr;
    EXPECT_EQ(ParamOf(*Stmt, Err, 1, again), OCI_SUCCESS);
    // Asking again for the same position returns the existing descriptor, not a second one.
    EXPECT_EQ(again, p);
    // The statement has a single column, so position 2 has no descriptor.
    EXPECT_EQ(ParamOf(*Stmt, Err, 2, p), OCI_ERROR);
    EXPECT_EQ(Codes(), std::vector<sb4>{24334});
    // A descriptor freed by the caller leaves the statement.
    Release(again);
    // The freed descriptor must leave the statement's list, or releasing the statement in TearDown
    // would meet a pointer to freed memory.
    EXPECT_TRUE(Stmt->Params.empty());
}

struct TDisplayCase
{
    const char* Name;
    ub2 Type;
    ub2 Size;
    // 0 means that no precision was declared; the width is then the fixed 40, whatever the scale.
    sb2 Precision;
    sb1 Scale;
    ub2 Display;
};
void PrintTo(const TDisplayCase& C, std::ostream* Os) { *Os << C.Name; }

class DisplayWidth : public ::testing::TestWithParam<TDisplayCase> {};

// The library sizes its text buffers by the display size: it must hold the longest text.
TEST_P(DisplayWidth, HoldsTheLongestText)
{
    const TDisplayCase& c = GetParam();
    TColumnDesc d;
    d.Type = c.Type;
    d.Size = c.Size;
    d.Precision = c.Precision;
    d.Scale = c.Scale;
    EXPECT_EQ(DisplaySize(d), c.Display);
}

// A number needs its digits, a sign and, with a positive scale, a decimal point: NUMBER(7,2) takes
// 7 + 1 + 1 = 9. Where the scale exceeds the precision the zeros after the point count too, so
// NUMBER(2,5) takes 5 + 2 = 7. A negative scale adds zeros in front of where the point would be:
// NUMBER(3,-2) takes 3 + 2 + 1 = 6. Raw doubles, as each byte becomes two hex digits, and a date
// needs the 8 characters of "01-03-01".
INSTANTIATE_TEST_SUITE_P(
    Types, DisplayWidth,
    ::testing::Values(TDisplayCase{"BareNumber", dtNumber, 22, 0, -127, 40},
                      TDisplayCase{"Integer", dtNumber, 22, 0, 0, 40},
                      TDisplayCase{"Number5", dtNumber, 22, 5, 0, 6},   // -99999
                      TDisplayCase{"Number7_2", dtNumber, 22, 7, 2, 9}, // -99999.99
                      TDisplayCase{"Number2_5", dtNumber, 22, 2, 5, 7}, // -.00099
                      TDisplayCase{"Number3_m2", dtNumber, 22, 3, -2, 6}, // -99900
                      TDisplayCase{"Varchar", dtVarchar2, 30, 0, 0, 30},
                      TDisplayCase{"Date", dtDate, 7, 0, 0, 8},
                      TDisplayCase{"RawAsHex", dtRaw, 16, 0, 0, 32}));

} // namespace
