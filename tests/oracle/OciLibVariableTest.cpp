// Bind and define variables: the type table, values in and out per type and kind, index and
// definition checks, binding against the stand-in, and the trace text of values.
#include "OciLibSessionFixture.h"

#include <cstdio>
#include <cstring>

namespace {

// Gives the value's bytes in the machine's own order, so that one std::string column can carry an
// int16_t, an int32_t or a double in the tables below.
template <typename T> std::string Native(T V)
{
    return std::string(reinterpret_cast<const char*>(&V), sizeof V);
}

// Builds the string byte by byte because a literal passed as a C string would end at its first
// zero, and several rows have zeros inside.
std::string Bytes(std::initializer_list<int> List)
{
    std::string r;
    for (int b : List)
        r += static_cast<char>(b);
    return r;
}

// The milliseconds are zero on purpose: the seven-byte date stores whole seconds, and any fraction
// would be lost on the way back.
const TDateTime kLeapAfternoon = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0);

// --- Without a statement

struct TTypeCase
{
    const char* Name;
    TOCIVarDataType Type;
    ub4 DataSize;      // 0: the type's own
    int InrecDataSize; // 0: the default
    ub2 ExtType;
    // What DataSize reports after the setters ran. The size 0 of the LONG rows means no fixed
    // size, and those rows are piecewise.
    ub4 ExpectedSize;
    bool Piecewise;
};
void PrintTo(const TTypeCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibVariableType : public ::testing::TestWithParam<TTypeCase> {};

TEST_P(OciLibVariableType, SetsExternalTypeSizeAndPieces)
{
    const TTypeCase& c = GetParam();
    TOCIVariable v;
    if (c.InrecDataSize)
        v.SetInrecDataSize(c.InrecDataSize);
    // The type goes before the size because SetDataType brings a size of its own, 255 for a string
    // for instance, which the rows with DataSize 0 read back.
    v.SetDataType(c.Type);
    if (c.DataSize)
        v.SetDataSize(c.DataSize);
    EXPECT_EQ(v.ExtType(), c.ExtType);
    EXPECT_EQ(v.DataSize(), c.ExpectedSize);
    EXPECT_EQ(v.IsPiecewise(), c.Piecewise);
}

// A string becomes piecewise at 8000 bytes under the default in-record limit, and at 70000 even
// with the limit raised to 100000, as that no longer fits 16 bits. A LONG of 2000 bytes stays in
// the record. SmallInt takes 4 bytes like Integer, BCD travels as an 8-byte double, and cursors
// and LOBs take a whole pointer.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibVariableType,
    ::testing::Values(
        TTypeCase{"SmallInt", otSmallInt, 0, 0, SQLT_INT, 4, false},
        TTypeCase{"Integer", otInteger, 0, 0, SQLT_INT, 4, false},
        TTypeCase{"Float", otFloat, 0, 0, SQLT_FLT, 8, false},
        TTypeCase{"BCD", otBCD, 0, 0, SQLT_FLT, 8, false},
        TTypeCase{"Number", otNumber, 0, 0, SQLT_CHR, 40, false},
        TTypeCase{"String", otString, 0, 0, SQLT_CHR, 255, false},
        TTypeCase{"StringOverInrec", otString, 8000, 0, SQLT_CHR, 8000, true},
        TTypeCase{"StringBeyond16Bits", otString, 70000, 100000, SQLT_CHR, 70000, true},
        TTypeCase{"Char", otChar, 0, 0, SQLT_AFC, 255, false},
        TTypeCase{"Raw", otRaw, 0, 0, SQLT_BIN, 255, false},
        TTypeCase{"DateTime", otDateTime, 0, 0, SQLT_DAT, 7, false},
        TTypeCase{"LongOfAnySize", otLong, 0, 0, SQLT_LNG, 0, true},
        TTypeCase{"LongInRecord", otLong, 2000, 0, SQLT_LNG, 2000, false},
        TTypeCase{"LongBeyond16Bits", otLong, 70000, 100000, SQLT_LNG, 70000, true},
        TTypeCase{"LongRaw", otLongRaw, 0, 0, SQLT_LBI, 0, true},
        TTypeCase{"Cursor", otCursor, 0, 0, SQLT_RSET, sizeof(void*), false},
        TTypeCase{"DataSet", otNestedDataSet, 0, 0, SQLT_RSET, sizeof(void*), false},
        TTypeCase{"CLOB", otCLOB, 0, 0, SQLT_CLOB, sizeof(void*), false},
        TTypeCase{"BLOB", otBLOB, 0, 0, SQLT_BLOB, sizeof(void*), false},
        TTypeCase{"CFile", otCFile, 0, 0, SQLT_CFILE, sizeof(void*), false},
        TTypeCase{"BFile", otBFile, 0, 0, SQLT_BFILE, sizeof(void*), false},
        TTypeCase{"ROWID", otROWID, 0, 0, SQLT_CHR, 18, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(OciLibVariable, LongStringsWidenTheDefaultSize)
{
    TOCIVariable v;
    // The flag is set before the type, and the type then takes 4000 bytes in place of the 255 seen
    // in the table above.
    v.SetEnableLongString(true);
    v.SetDataType(otChar);
    EXPECT_EQ(v.DataSize(), 4000u);
}

struct TValueCase
{
    const char* Name;
    TOCIVarDataType Type;
    ub4 DataSize; // 0: the type's own
    bool Trim, Empty2Null;
    TOCIDataKind Kind;
    std::string In;    // what SetData is given, with its length
    int Oae;           // the library error SetData or GetData raises, 0 for none
    bool ConvertError; // GetData raises a conversion error
    std::string Out;   // what GetData writes with the same kind; "<null>" for null
};
void PrintTo(const TValueCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibVariableValue : public ::testing::TestWithParam<TValueCase> {};

TEST_P(OciLibVariableValue, GoesInAndComesOut)
{
    const TValueCase& c = GetParam();
    TOCIVariable v;
    v.SetDataType(c.Type);
    if (c.DataSize)
        v.SetDataSize(c.DataSize);
    v.SetStrsTrim(c.Trim);
    v.SetStrsEmpty2Null(c.Empty2Null);
    // The buffer is larger than the longest value of 255 bytes and filled with a mark. After the
    // read, everything past the reported length must still be '#', and for null the entire buffer.
    std::string out(300, '#');
    ub4 length = 0;
    std::string got;
    try {
        v.SetData(0, c.In.data(), c.Kind, static_cast<int64_t>(c.In.size()));
        // GetData returns false for null, which the table writes as "<null>" to keep it apart from
        // an empty string with length 0.
        got = v.GetData(0, out.data(), c.Kind, &length) ? out.substr(0, length) : "<null>";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), OciMsg(c.Oae));
        return;
    } catch (const EConvertError&) {
        EXPECT_TRUE(c.ConvertError);
        return;
    }
    // This point is reached when nothing was raised, so a row that expects an error fails here
    // rather than passing unnoticed.
    EXPECT_EQ(c.Oae, 0);
    EXPECT_FALSE(c.ConvertError);
    EXPECT_EQ(got, c.Out);
    // Nothing beyond what GetData says it wrote.
    EXPECT_EQ(out.find_first_not_of('#', c.Out == "<null>" ? 0 : length), std::string::npos);
}

// Trimming works at the end only: " 12 \r" keeps its leading blank, and "ab\t \a\n\r " loses
// characters back to the tab, which stops it. Char is trimmed first and then padded, so "AB\r\n"
// comes back as "AB" and three blanks. Currency is a 64-bit integer scaled by 10000: 25000 stands
// for 2.5 and -123456789 for -12345.6789.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibVariableValue,
    ::testing::Values(
        TValueCase{"StringKeepsItsEndWithoutTrim", otString, 0, false, false, dkNative, "ab \r\n", 0, false, "ab \r\n"},
        TValueCase{"StringTrimsBelLfCrBlankNotTab", otString, 0, true, false, dkNative, "ab\t \a\n\r ", 0, false, "ab\t"},
        TValueCase{"StringOfBlanksIsNullWithEmpty2Null", otString, 0, true, true, dkNative, " \r\n ", 0, false, "<null>"},
        TValueCase{"StringOfBlanksIsEmptyWithoutEmpty2Null", otString, 0, true, false, dkNative, " \r\n ", 0, false, ""},
        TValueCase{"EmptyStringIsNullWithEmpty2Null", otString, 0, false, true, dkNative, "", 0, false, "<null>"},
        TValueCase{"StringOfTheFullSize", otString, 0, false, false, dkNative, std::string(255, 'x'), 0, false, std::string(255, 'x')},
        TValueCase{"StringTooLarge", otString, 0, false, false, dkNative, std::string(256, 'x'), oaeVarDataTooLarge, false, ""},
        TValueCase{"CharIsPaddedToItsSize", otChar, 5, false, false, dkNative, "AB", 0, false, "AB   "},
        TValueCase{"CharIsAlwaysTrimmed", otChar, 5, false, false, dkNative, "AB\r\n", 0, false, "AB   "},
        TValueCase{"NumberIsAlwaysTrimmed", otNumber, 0, false, false, dkNative, " 12 \r", 0, false, " 12"},
        TValueCase{"LongTrimsOnlyWithTrim", otLong, 0, false, false, dkNative, "long \n", 0, false, "long \n"},
        TValueCase{"RawKeepsBlanks", otRaw, 0, true, false, dkNative, Bytes({1, ' ', 0}), 0, false, Bytes({1, ' ', 0})},
        TValueCase{"SmallInt", otSmallInt, 0, false, false, dkNative, Native<int16_t>(-2), 0, false, Native<int16_t>(-2)},
        TValueCase{"Integer", otInteger, 0, false, false, dkNative, Native<int32_t>(-70000), 0, false, Native<int32_t>(-70000)},
        TValueCase{"Float", otFloat, 0, false, false, dkNative, Native<double>(2.5), 0, false, Native<double>(2.5)},
        TValueCase{"CurrencyRoundTrip", otBCD, 0, false, false, dkField, Native<int64_t>(-123456789), 0, false, Native<int64_t>(-123456789)},
        TValueCase{"CurrencyOfADouble", otBCD, 0, false, false, dkVariant, Native<int64_t>(25000), 0, false, Native<int64_t>(25000)},
        TValueCase{"DateBytes", otDateTime, 0, false, false, dkNative, Bytes({120, 124, 2, 29, 14, 46, 31}), 0, false, Bytes({120, 124, 2, 29, 14, 46, 31})},
        TValueCase{"DateTime", otDateTime, 0, false, false, dkVariant, Native<double>(kLeapAfternoon), 0, false, Native<double>(kLeapAfternoon)},
        TValueCase{"DateMilliseconds", otDateTime, 0, false, false, dkField,
                   Native<double>(TimeStampToMSecs(DateTimeToTimeStamp(kLeapAfternoon))), 0, false,
                   Native<double>(TimeStampToMSecs(DateTimeToTimeStamp(kLeapAfternoon)))}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// NUMBER(19,4) holds values beyond the currency range; they raise instead of wrapping.
TEST(OciLibVariable, ACurrencyOutOfRangeRaisesInsteadOfWrapping)
{
    TOCIVariable v;
    v.SetDataType(otBCD);
    // Scaled by 10000, a 64-bit integer reaches about 922337203685477.58. The first two values lie
    // outside that range, while 900000000000000 becomes 9000000000000000000 and just fits.
    for (double value : {999999999999999.9999, -1e16, 900000000000000.0}) {
        // Storing succeeds for all three values because the variable holds them as doubles; the
        // range matters when they are read as currency.
        v.SetData(0, &value, dkNative);
        int64_t c = 0;
        if (value == 900000000000000.0) {
            ASSERT_TRUE(v.GetData(0, &c, dkField));
            EXPECT_EQ(c, 9000000000000000000LL);
        } else {
            EXPECT_THROW(v.GetData(0, &c, dkField), EConvertError) << value;
            EXPECT_THROW(v.GetData(0, &c, dkVariant), EConvertError) << value;
        }
    }
}

TEST(OciLibVariable, ARawFieldCarriesItsLengthInFront)
{
    TOCIVariable v;
    v.SetDataType(otRaw);
    // The first two bytes are the length, low byte first: 3, 0 means three data bytes. The final
    // 0x77 lies behind them and must not be taken, which is why SetData needs no length here.
    const std::string field = Bytes({3, 0, 0xAB, 0x00, 0xCD, 0x77});
    v.SetData(0, field.data(), dkField);
    std::string out(8, '#');
    ub4 length = 0;
    ASSERT_TRUE(v.GetData(0, out.data(), dkField, &length));
    // Read as a field, the reported length of 5 includes the two length bytes; the native read
    // below returns the three data bytes alone.
    EXPECT_EQ(out.substr(0, length), field.substr(0, 5));
    ASSERT_TRUE(v.GetData(0, out.data(), dkNative, &length));
    EXPECT_EQ(out.substr(0, length), Bytes({0xAB, 0x00, 0xCD}));
}

TEST(OciLibVariable, AnIndexOutsideTheArrayIsRefused)
{
    TOCIVariable v;
    v.SetDataType(otInteger);
    v.SetArrayLen(3);
    int32_t value = 1;
    // With three elements the valid indexes are 0 to 2, so 3 is the first one past the end and -1
    // the first one before the start.
    for (int index : {-1, 3, 100}) {
        // Wrapping the calls in functions lets each entry point meet each bad index in a try block
        // of its own, so one refusal does not hide the next.
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { v.EnsureElement(index); },
                 [&] { v.SetData(index, &value, dkNative); },
                 [&] { v.GetData(index, &value, dkNative); },
                 [&] { v.SetIsNull(index, true); }}) {
            try {
                call();
                ADD_FAILURE() << "index " << index << " passed";
            } catch (const EOCIDBError& e) {
                EXPECT_EQ(e.Message(), OciMsg(oaeVarIndexOutOfRange)) << index;
            }
        }
    }
    // The last valid index works, and storing there leaves element 0 without a value.
    v.SetData(2, &value, dkNative);
    EXPECT_TRUE(v.HasValue(2));
    EXPECT_FALSE(v.HasValue(0));
}

TEST(OciLibVariable, ADefinitionThatCannotWorkIsRefused)
{
    struct
    {
        const char* Name;
        TOCIVarDataType Type;
        ub4 Size; // set after the type unless ~0
        int ArrayLen;
        // Compared as a prefix, so a row may give the code alone, as "OAE7" does, or the whole
        // message.
        std::string Message;
    } cases[] = {
        {"NoType", otUnknown, ~0u, 1, "OAE7"},
        {"NoSize", otRaw, 0, 1, OciMsg(oaeVarBadValueSize)},
        {"NoElements", otInteger, ~0u, 0, OciMsg(oaeVarBadArrayLength)},
    };
    for (const auto& c : cases) {
        TOCIVariable v;
        v.SetName(":x");
        v.SetDataType(c.Type);
        // The size 0 is itself a case under test, so ~0u serves as the sign to leave the type's
        // own size alone.
        if (c.Size != ~0u)
            v.SetDataSize(c.Size);
        v.SetArrayLen(c.ArrayLen);
        try {
            // The setters accept a bad definition, and the check comes here. They are called
            // outside the try block, so an exception from one of them would fail the test.
            v.AllocElementHandles(true);
            ADD_FAILURE() << c.Name;
        } catch (const EOCIDBError& e) {
            EXPECT_EQ(e.Message().substr(0, c.Message.size()), c.Message) << c.Name;
        }
    }
    // This variable belongs to no statement, so Bind has nothing to work on. AppendPiece does work
    // without a statement for the piecewise string further down, but not for this integer.
    TOCIVariable unbound;
    unbound.SetDataType(otInteger);
    EXPECT_THROW(unbound.Bind(), EOCIDBError);
    EXPECT_THROW(unbound.AppendPiece(0, "x", 1), EOCIDBError);
}

TEST(OciLibVariable, TheBlockMatchesItsSizeAndChangesWithTheDefinition)
{
    // Guards around an attached block show every write inside it.
    TOCIVariable v;
    v.SetDataType(otString);
    v.SetDataSize(10);
    v.SetArrayLen(4);
    std::vector<unsigned char> memory(v.BufferSize() + 64, 0);
    std::fill(memory.end() - 32, memory.end(), 0xEE);
    // The block is attached after type, size and length are set, because a later change to the
    // definition lets go of it, as SetArrayLen(8) does below.
    v.AttachBuffer(memory.data());
    for (int i = 0; i < 4; ++i) {
        // Each text takes the full 10 bytes, so the last element reaches as far into the block as
        // a value can.
        std::string text(10, static_cast<char>('a' + i));
        v.SetData(i, text.data(), dkNative, 10);
    }
    EXPECT_EQ(Text(v, 3), std::string(10, 'd'));
    EXPECT_TRUE(std::all_of(memory.end() - 32, memory.end(), [](unsigned char c) { return c == 0xEE; }));
    size_t before = v.BufferSize();
    v.SetArrayLen(8);
    EXPECT_GT(v.BufferSize(), before);
    // The setter let go of the attached block: the next element comes in an own one.
    v.SetData(7, "x", dkNative, 1);
    EXPECT_EQ(Text(v, 7), "x");
}

// A value kept by reference is the caller's memory: the variable sees a later change of it.
TEST(OciLibVariable, APiecewiseValueByReferenceIsNotCopied)
{
    TOCIVariable v;
    v.SetDataType(otString);
    v.SetDataSize(8000);
    // The size of 8000 is what makes the string piecewise, and the rest of the test rests on that.
    ASSERT_TRUE(v.IsPiecewise());
    std::string source(6000, 'a');
    v.SetData(0, source.data(), dkReference, static_cast<int64_t>(source.size()));
    // Index 5999 is the last of the 6000 characters. The change shows up in the variable without
    // another SetData, so the caller has to keep the memory alive and unchanged for as long as it
    // is referred to.
    source[5999] = 'z';
    EXPECT_EQ(Text(v, 0), std::string(5999, 'a') + "z");
    // Growing it makes it the variable's own.
    v.AppendPiece(0, "!", 1);
    // After AppendPiece the variable has its own copy, so this write to the source no longer
    // reaches it.
    source[0] = 'q';
    EXPECT_EQ(Text(v, 0), std::string(5999, 'a') + "z!");
    // dkNative copies. The ten characters start with the q written just above, and the change to
    // source[1] that follows is not seen.
    v.SetData(0, source.data(), dkNative, 10);
    source[1] = 'q';
    EXPECT_EQ(Text(v, 0), "q" + std::string(9, 'a'));
}

struct TDateCase
{
    const char* Name;
    std::string Bytes;
    TDateTime Value;
};
void PrintTo(const TDateCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibDate : public ::testing::TestWithParam<TDateCase> {};

TEST_P(OciLibDate, ConvertsBothWays)
{
    const TDateCase& c = GetParam();
    // A time is a binary fraction of a day, so the comparison allows the few last bits that
    // EXPECT_DOUBLE_EQ tolerates. The bytes in the other direction must agree exactly.
    EXPECT_DOUBLE_EQ(OCIDateToDateTime(reinterpret_cast<const ub1*>(c.Bytes.data())), c.Value);
    ub1 back[7] = {};
    DateTimeToOCIDate(c.Value, back);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), 7), c.Bytes);
}

// Century and year are stored plus 100, and hour, minute and second plus 1. So 120, 124, 2, 29,
// 14, 46, 31 reads as 2024-02-29 13:45:30. In a negative value the fraction still counts forward
// from midnight: -1.25 is 29 December 1899 at 6:00, stored as hour 7, not the evening before.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibDate,
    ::testing::Values(
        TDateCase{"LeapAfternoon", Bytes({120, 124, 2, 29, 14, 46, 31}), kLeapAfternoon},
        TDateCase{"Midnight", Bytes({119, 199, 12, 31, 1, 1, 1}), EncodeDate(1999, 12, 31)},
        TDateCase{"DayZero", Bytes({118, 199, 12, 30, 1, 1, 1}), 0},
        TDateCase{"BeforeDayZero", Bytes({118, 199, 12, 29, 7, 1, 1}), -1.25},
        TDateCase{"LastSecond", Bytes({199, 199, 12, 31, 24, 60, 60}),
                  EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0)}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(OciLibVariable, AZeroCenturyIsDateTimeZero)
{
    // Month and day 0 name no real date, yet the conversion returns 0 instead of raising. The
    // result cannot be told from midnight of 30 December 1899, the DayZero row above.
    const ub1 empty[7] = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(OCIDateToDateTime(empty), 0.0);
}

TEST(OciLibVariable, BlanksOfACount)
{
    EXPECT_EQ(Blanks(3), "   ");
    EXPECT_EQ(Blanks(0), "");
    // A negative count is treated like zero, so callers may pass the result of a subtraction
    // unchecked.
    EXPECT_EQ(Blanks(-2), "");
}

// --- Against the stand-in

class OciLibVariableBind : public OciLibSession {};

// A type change frees the block and a new one of the same size may come back at the same
// address; the variable is bound again all the same.
TEST_F(OciLibVariableBind, ATypeChangeBindsAgain)
{
    Connect();
    Run("create table t (code char(5), n number)");
    Run("insert into t values ('AB', 2.5)");
    // Starting at -1 keeps a read that wrote nothing from passing as a count of 0.
    auto count = [](TOCIVariable& V) {
        int32_t n = -1;
        EXPECT_TRUE(V.GetData(0, &n, dkNative));
        return n;
    };

    auto s = Prepared("select count(*) from t where code = :p");
    auto rows = Define(s.get(), 1, otInteger);
    rows->Bind();
    // The column is char(5) and holds "AB" padded with three blanks, so the unpadded string
    // parameter finds no row at first.
    auto p = Param(s.get(), ":p", otString);
    SetText(*p, 0, "AB");
    p->Bind();
    s->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(count(*rows), 0); // a VARCHAR2 value compares without padding
    p->SetDataType(otChar); // the same 255 bytes, so the new block may take the old address
    // The value went with the old block when the type changed and has to be set again.
    SetText(*p, 0, "AB");
    // Emptying the log here leaves just the calls of the next Bind to be compared.
    Standin("clearlog");
    p->Bind();
    // After the name come the external type and the size: 96 is SQLT_AFC, the type of otChar, with
    // 255 bytes. An empty log would mean the variable took itself for already bound.
    EXPECT_EQ(LogLines("OCIBindByName"), std::vector<std::string>{"OCIBindByName :p 96 255 0 0"});
    s->Execute(Service.get(), 1, 0, false, false);
    // As a CHAR value the parameter is compared with blanks filled up on the shorter side, so the
    // same text now matches the row.
    EXPECT_EQ(count(*rows), 1);

    // The second half changes the size too, from a 4-byte integer to an 8-byte double. Left bound
    // as an integer, the parameter could not match 2.5, a value a double holds exactly.
    auto f = Prepared("select count(*) from t where n = :v");
    auto frows = Define(f.get(), 1, otInteger);
    frows->Bind();
    auto v = Param(f.get(), ":v", otInteger);
    int32_t two = 2;
    v->SetData(0, &two, dkNative);
    v->Bind();
    f->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(count(*frows), 0);
    v->SetDataType(otFloat);
    double twoAndAHalf = 2.5;
    v->SetData(0, &twoAndAHalf, dkNative);
    v->Bind();
    f->Execute(Service.get(), 1, 0, false, false);
    EXPECT_EQ(count(*frows), 1);
}

TEST_F(OciLibVariableBind, AnUnchangedVariableIsNotBoundAgain)
{
    Connect();
    auto s = Prepared("select :p from dual");
    auto p = Param(s.get(), ":p", otString);
    SetText(*p, 0, "x");
    p->Bind();
    Standin("clearlog");
    p->Bind();
    // A new value goes into the block whose address the client already has from the first Bind, so
    // Execute can pick it up without another call.
    SetText(*p, 0, "y");
    p->Bind();
    EXPECT_TRUE(LogLines("OCIBindByName").empty());
}

struct TNameCase
{
    const char* Version;
    const char* Logged;
};
void PrintTo(const TNameCase& C, std::ostream* Os) { *Os << C.Version; }

// OciLibSession is already a test fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in testing::Test a second time.
class OciLibVariableQuotedName : public OciLibSession,
                                 public ::testing::WithParamInterface<TNameCase> {};

TEST_P(OciLibVariableQuotedName, BindsInQuotesFrom816)
{
    Connect(GetParam().Version);
    auto s = Prepared("select :\"MixedCase\" from dual");
    // The variable's name has no quotes although the placeholder in the SQL does. SetQuotedName
    // tells Bind about them, and the client version decides whether they are sent.
    auto p = Param(s.get(), ":MixedCase", otString);
    p->SetQuotedName(true);
    SetText(*p, 0, "x");
    Standin("clearlog");
    try {
        p->Bind();
    } catch (const EOCINativeError&) {
        // An old client cannot name the placeholder; what it was asked is what counts here.
    }
    EXPECT_EQ(LogLines("OCIBindByName"), std::vector<std::string>{GetParam().Logged});
}

INSTANTIATE_TEST_SUITE_P(Clients, OciLibVariableQuotedName,
                         ::testing::Values(TNameCase{"8.0.5", "OCIBindByName :MixedCase 1 255 0 0"},
                                           TNameCase{"8.1.7", "OCIBindByName :\"MixedCase\" 1 255 0 0"}),
                         [](const auto& Info) {
                             // Dots are not allowed in test names, so the versions are spelled out
                             // by hand. A third row would need a branch of its own, as it would
                             // otherwise share the name v8_1_7.
                             return std::string(Info.param.Version) == "8.0.5" ? "v8_0_5" : "v8_1_7";
                         });

TEST_F(OciLibVariableBind, TableArgumentsGoOnlyToBlocks)
{
    Connect();
    // The variable is set up alike in all three cases and just the SQL differs. For a block,
    // whether it starts with BEGIN or DECLARE, the array length 5 is passed on; for a select the
    // same position holds 0. The 3 and 4 before it are the integer type and its size.
    struct
    {
        const char* Sql;
        const char* Logged;
    } cases[] = {
        {"BEGIN :x := 1; END;", "OCIBindByName :x 3 4 5 0"},
        {"DECLARE y NUMBER; BEGIN :x := 1; END;", "OCIBindByName :x 3 4 5 0"},
        {"select :x from dual", "OCIBindByName :x 3 4 0 0"},
    };
    for (const auto& c : cases) {
        auto s = Prepared(c.Sql);
        auto x = Param(s.get(), ":x", otInteger, 5);
        x->SetIsPLSQLTable(true);
        Standin("clearlog");
        x->Bind();
        EXPECT_EQ(LogLines("OCIBindByName"), std::vector<std::string>{c.Logged}) << c.Sql;
    }
}

TEST_F(OciLibVariableBind, CursorElementsAreStatementHandlesOfTheirOwn)
{
    Connect();
    auto s = Prepared("BEGIN OPEN :c FOR select 1 from dual; END;");
    auto c = Param(s.get(), ":c", otCursor, 2);
    c->SetVarType(odOut);
    // Taken after the statement and the variable exist, so the difference below counts the element
    // handles alone.
    const int before = LiveHandles();
    c->AllocElementHandles(true);
    EXPECT_EQ(LiveHandles(), before + 2);
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_TRUE(c->GetData(0, &first, dkNative));
    EXPECT_TRUE(c->GetData(1, &second, dkNative));
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // A handle that belongs to someone else is stored but never freed here.
    void* foreign = nullptr;
    ASSERT_EQ(OCIHandleAlloc(Env->Handle(), &foreign, OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
    // The foreign handle replaces the one allocated for element 1, which is freed: two own handles
    // and the foreign one would be three, less the replaced one gives the two expected next.
    c->SetExternalValue(1, &foreign, dkNative);
    EXPECT_EQ(LiveHandles(), before + 2);
    c->FreeBuffer();
    // FreeBuffer releases the handle of element 0 and leaves the foreign one, which is the one
    // still counted. The test allocated it and frees it itself.
    EXPECT_EQ(LiveHandles(), before + 1);
    EXPECT_EQ(OCIHandleFree(foreign, OCI_HTYPE_STMT), OCI_SUCCESS);
}

// Each element of a handle type holds a whole pointer: ten handles in an attached block stay
// apart and nothing is written past the block.
TEST_F(OciLibVariableBind, HandleElementsFillTheirBlockAndNoMore)
{
    Connect();
    auto s = Prepared("BEGIN OPEN :c FOR select 1 from dual; END;");
    auto c = Param(s.get(), ":c", otCursor, 10);
    // The 32 guard bytes begin right where the block ends, so a write even one byte too far
    // changes them.
    std::vector<unsigned char> memory(c->BufferSize() + 32, 0);
    std::fill(memory.end() - 32, memory.end(), 0xEE);
    c->AttachBuffer(memory.data());
    const int before = LiveHandles();
    // The block has to be attached first, since the handles are stored into it.
    c->AllocElementHandles(true);
    EXPECT_EQ(LiveHandles(), before + 10);
    std::vector<void*> handles;
    for (int i = 0; i < 10; ++i) {
        void* h = nullptr;
        EXPECT_TRUE(c->GetData(i, &h, dkNative));
        handles.push_back(h);
    }
    std::sort(handles.begin(), handles.end());
    // After sorting, equal handles would be neighbours and std::unique would return an earlier
    // position than the end. Sorting also brings a null to the front, so the check of the first
    // handle covers all ten.
    EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
    EXPECT_NE(handles.front(), nullptr);
    EXPECT_TRUE(std::all_of(memory.end() - 32, memory.end(), [](unsigned char b) { return b == 0xEE; }));
    // The vector is declared after the variable and so is destroyed before it. Freeing here lets
    // go of the handles while the attached memory still exists.
    c->FreeBuffer();
    EXPECT_EQ(LiveHandles(), before);
}

// Ten locators in one define, one a row: the client writes a whole pointer per element.
TEST_F(OciLibVariableBind, ALobDefineGetsALocatorEachRow)
{
    Connect();
    Run("create table t (n number, c clob)");
    // Row i gets a text of i + 1 characters, so each length is different and tells which row a
    // locator belongs to. Row 5 is null.
    for (int i = 0; i < 10; ++i)
        Run("insert into t values (" + std::to_string(i) + ", " +
            (i == 5 ? std::string("null") : "'" + std::string(static_cast<size_t>(i + 1), 'x') + "'") +
            ")");
    auto s = Prepared("select c from t order by n");
    auto c = Define(s.get(), 1, otCLOB, 10);
    std::vector<unsigned char> memory(c->BufferSize() + 32, 0);
    std::fill(memory.end() - 32, memory.end(), 0xEE);
    c->AttachBuffer(memory.data());
    // The client fetches a LOB into a locator that already exists, so all ten must be allocated
    // before Bind and Execute.
    c->AllocElementHandles(true);
    c->Bind();
    // The count of 10 has Execute fetch the rows straight into the ten elements, with no separate
    // fetch call.
    s->Execute(Service.get(), 10, 0, false, false);
    EXPECT_EQ(s->RowsProcessed(), 10);
    std::vector<void*> locators;
    for (int i = 0; i < 10; ++i) {
        void* l = nullptr;
        EXPECT_EQ(c->GetData(i, &l, dkNative), i != 5) << i;
        // The null row is included as well: whatever GetData leaves in l for it must differ from
        // the other nine.
        locators.push_back(l);
        if (i == 5)
            continue;
        ub4 length = 0;
        // Asking the client library directly proves that the pointer is a working locator for its
        // own row; element 3, for example, must report 4 characters.
        ASSERT_EQ(OCILobGetLength(static_cast<OCISvcCtx*>(Service->Handle()),
                                  static_cast<OCIError*>(Env->Error()->Handle()),
                                  static_cast<OCILobLocator*>(l), &length),
                  OCI_SUCCESS);
        EXPECT_EQ(length, static_cast<ub4>(i + 1));
    }
    std::sort(locators.begin(), locators.end());
    EXPECT_EQ(std::unique(locators.begin(), locators.end()), locators.end());
    EXPECT_TRUE(std::all_of(memory.end() - 32, memory.end(), [](unsigned char b) { return b == 0xEE; }));
    // As in the test before, the locators go while the attached memory is still there.
    c->FreeBuffer();
}

TEST_F(OciLibVariableBind, AnOutBindTakesTheBlocksValue)
{
    Connect();
    auto s = Prepared("BEGIN :x := 6 * 7; :s := 'a' || 'bc'; END;");
    auto x = Param(s.get(), ":x", otInteger);
    // The direction is set before Bind. No value is put in, as the block supplies it when Execute
    // runs.
    x->SetVarType(odOut);
    auto t = Param(s.get(), ":s", otString);
    t->SetVarType(odOut);
    x->Bind();
    t->Bind();
    s->Execute(Service.get(), 1, 0, false, false);
    int32_t value = 0;
    ASSERT_TRUE(x->GetData(0, &value, dkNative));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(Text(*t, 0), "abc");
}

// The server opens a cursor into the bound handle; a statement around it fetches its rows.
TEST_F(OciLibVariableBind, ACursorOpenedByABlockIsFetchedAsARefCursor)
{
    Connect();
    Run("create table t (n number)");
    // Gives the rows 10, 20 and 30, so the third element fetched below has to be 30.
    for (int i = 1; i <= 3; ++i)
        Run("insert into t values (" + std::to_string(i * 10) + ")");
    auto s = Prepared("BEGIN OPEN :c FOR select n from t order by n; END;");
    auto c = Param(s.get(), ":c", otCursor);
    c->SetVarType(odOut);
    c->Bind();
    s->Execute(Service.get(), 1, 0, false, false);
    void* handle = nullptr;
    ASSERT_TRUE(c->GetData(0, &handle, dkNative));
    {
        // The statement borrows the handle and does not own it. The inner scope destroys it before
        // the variable is asked for the handle again.
        TOCIStatement cursor(Env.get(), handle);
        EXPECT_TRUE(cursor.IsRefCursor());
        EXPECT_FALSE(cursor.OwnsHandle());
        auto n = Define(&cursor, 1, otInteger, 10);
        n->Bind();
        // Ten rows are asked for and three exist, so the fetch runs into the end and Eof is
        // already true after Execute.
        cursor.Execute(Service.get(), 10, 0, false, false);
        EXPECT_EQ(cursor.RowsProcessed(), 3);
        EXPECT_TRUE(cursor.Eof());
        int32_t last = 0;
        ASSERT_TRUE(n->GetData(2, &last, dkNative));
        EXPECT_EQ(last, 30);
    }
    // The cursor's handle is the variable's: still there until the variable goes.
    void* again = nullptr;
    // The same pointer must come back, which shows that destroying the borrowing statement left
    // the variable's element alone.
    EXPECT_TRUE(c->GetData(0, &again, dkNative));
    EXPECT_EQ(again, handle);
}

struct TTextCase
{
    const char* Name;
    TOCIVarDataType Type;
    std::string In; // nothing for null
    bool Null;
    std::string Text;
};
void PrintTo(const TTextCase& C, std::ostream* Os) { *Os << C.Name; }

class OciLibVariableText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(OciLibVariableText, RendersTheValueForTheTrace)
{
    const TTextCase& c = GetParam();
    TOCIVariable v;
    v.SetDataType(c.Type);
    // Types of fixed size keep their own size. The others get 2000 bytes, because the text of 1025
    // characters would not fit into the default of 255.
    v.SetDataSize(c.Type == otDateTime || c.Type == otInteger || c.Type == otSmallInt ||
                          c.Type == otFloat
                      ? v.DataSize()
                      : 2000);
    // A null pointer stores null, whatever length comes with it.
    v.SetData(0, c.Null ? nullptr : c.In.data(), dkNative, static_cast<int64_t>(c.In.size()));
    EXPECT_EQ(v.ValueAsText(0), c.Text);
}

// Strings are cut after 1024 characters and raw values after 512 bytes, which are again 1024 hex
// digits. A value exactly at the limit is shown whole. A cut one gets a note in front and " ..."
// at the end, inside the quotes for a string. Quotes within the text are not doubled, so the
// result is for reading and not for use as SQL.
INSTANTIATE_TEST_SUITE_P(
    Table, OciLibVariableText,
    ::testing::Values(
        TTextCase{"Null", otString, "", true, "NULL"},
        TTextCase{"SmallInt", otSmallInt, Native<int16_t>(-7), false, "-7"},
        TTextCase{"Integer", otInteger, Native<int32_t>(123456), false, "123456"},
        TTextCase{"Float", otFloat, Native<double>(2.5), false, "2.5"},
        TTextCase{"Number", otNumber, "12.50", false, "12.50"},
        TTextCase{"String", otString, "it's", false, "'it's'"},
        TTextCase{"StringOf1024", otString, std::string(1024, 'q'), false, "'" + std::string(1024, 'q') + "'"},
        TTextCase{"StringOf1025", otString, std::string(1025, 'q'), false,
                  "(truncated at 1024) '" + std::string(1024, 'q') + " ...'"},
        TTextCase{"Raw", otRaw, Bytes({0x0A, 0xFF, 0x00}), false, "0AFF00"},
        TTextCase{"RawOf513", otRaw, std::string(513, '\xAB'), false,
                  "(truncated at 512) " + [] {
                      std::string hex;
                      for (int i = 0; i < 512; ++i)
                          hex += "AB";
                      return hex;
                  }() + " ..."},
        TTextCase{"DateTime", otDateTime, Bytes({120, 124, 2, 29, 14, 46, 31}), false,
                  "2024/02/29 13:45:30"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(OciLibVariableBind, AHandleRendersAsItsWholePointer)
{
    Connect();
    auto s = Prepared("BEGIN OPEN :c FOR select 1 from dual; END;");
    auto c = Param(s.get(), ":c", otCursor);
    void* handle = nullptr;
    // The handle is there although the test calls neither AllocElementHandles nor Bind first.
    ASSERT_TRUE(c->GetData(0, &handle, dkNative));
    char expected[32];
    // The address is written as 16 upper-case hex digits with leading zeros, so 0x1A2B would
    // appear as 0000000000001A2B. With the 8 characters of "<HANDLE>" and the closing zero that
    // makes 25 bytes, which fit into the 32. The cast to unsigned long long is needed to agree
    // with the format.
    snprintf(expected, sizeof expected, "<HANDLE>%016llX",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    EXPECT_EQ(c->ValueAsText(0), expected);
}

} // namespace
