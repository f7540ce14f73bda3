// Message table, raise routines and the small helpers of the access library.
#include "oracle/OciLib.h"
#include "oracle/OciLibUtil.h"

#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace {

// Code is the number handed to OciMsg and Expected the whole composed text. An empty Expected
// marks a code that has no entry in the table.
struct MsgCase
{
    int Code;
    const char* Expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as MsgCase. Without it a failing row would be shown as raw bytes instead of, say, OAE4.
void PrintTo(const MsgCase& C, std::ostream* Out)
{
    *Out << "OAE" << C.Code;
}

class OciMsgText : public testing::TestWithParam<MsgCase>
{
};

TEST_P(OciMsgText, ComposesCodeAreaAndText)
{
    // OciMsg leaves marks such as %s and %d as they are; filling them in is the work of the raise
    // routines tested further down.
    EXPECT_EQ(OciMsg(GetParam().Code), GetParam().Expected);
}

// The last three rows use codes without an entry, for which OciMsg returns an empty string instead
// of raising. In the row for 129 the literal is split before the final B because a hex escape
// swallows every hex digit after it, so \x81B would be read as one value too large for a char.
INSTANTIATE_TEST_SUITE_P(
    Table, OciMsgText,
    testing::Values(MsgCase{4, "OAE4/VAR - Index is out of array range"},
                    MsgCase{10, "OAE10/VAR - Data is to large for variable"},
                    MsgCase{13, "OAE13/STMT - Piece wiese operation for unknown variable"},
                    MsgCase{15, "OAE15/INIT - Entry point [%s] not found in OCI DLL"},
                    MsgCase{20, "OAE20/TX - Maximum length (%d) of transaction name exceeded - %d"},
                    MsgCase{62, "OAE62/DEADCRS - Can not delete/modify [rsEmpty, rsNew*Applyed, "
                                "rsDataSetBuffer] buffer"},
                    MsgCase{100, "OAE100/DB - DataBase must be active"},
                    MsgCase{105, "OAE105/DB - Too many close braces in names file after alias [%s]"},
                    MsgCase{129, "OAE129/Q - \x83\x86\x83j\x81[\x83N\x83L\x81[\x82\xCC\x8DX\x90V"
                                 "\x82\xCD\x83T\x83|\x81[\x83g\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82"
                                 "\xB9\x82\xF1\x81" "B"},
                    MsgCase{132, "OAE132/SP - Remote PL/SQL objects not supported (use TOCIQuery)"},
                    MsgCase{174, "OAE174/UPS - Can not use specified SQL for refresh command"},
                    MsgCase{1, ""}, MsgCase{9, ""}, MsgCase{175, ""}));

TEST(OciMsgTable, HoldsEveryCodeOnceInOrder)
{
    // ASSERT rather than EXPECT: with another count the walk below would say little. Adding or
    // removing a message means changing this number and the one at the end of the test.
    ASSERT_EQ(OciMsgCount(), 65);
    std::set<int> codes;
    for (int i = 0; i < OciMsgCount(); ++i) {
        const TOciMsgEntry& e = OciMsgTable()[i];
        if (i > 0) {
            // The strict comparison rules out a repeated code as well as a wrong order, so a new
            // message has to be inserted at its sorted place.
            EXPECT_LT(OciMsgTable()[i - 1].Code, e.Code);
        }
        codes.insert(e.Code);
        // rfind with start position 0 can match only at the very beginning, which makes it a
        // prefix test: it gives 0 if the text starts with, for example, "OAE4/VAR - " and npos
        // otherwise.
        EXPECT_EQ(OciMsg(e.Code).rfind("OAE" + std::to_string(e.Code) + "/" + e.Area + " - ", 0), 0u);
    }
    EXPECT_EQ(codes.size(), 65u);
}

// These texts are plain constants outside the message table, so they are compared directly and
// carry no OAE code or area.
TEST(OciMsgTable, LoaderMessagesWithoutCode)
{
    // "オラクル接続ソフトがインストールされていません。"
    EXPECT_STREQ(SOCINotInstalled, "\x83I\x83\x89\x83N\x83\x8B\x90\xDA\x91\xB1\x83\x5C\x83t\x83g"
                                   "\x82\xAA\x83" "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB3\x82\xEA"
                                   "\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81" "B");
    EXPECT_EQ(std::string(SOCIBadVersion).substr(0, 11), "Fenwrit8,XP");
    // Only the presence of the placeholder, with a blank before it, is required here; the wording
    // around it may change freely.
    EXPECT_NE(std::string(SOCILoadError).find(" %s"), std::string::npos);
    EXPECT_STREQ(SOCIUpdateCommands, "Lock;Unlock;Update;Insert;Delete;Refresh");
}

TEST(RaiseLibraryError, PrefixesTheComponentName)
{
    TComponent named(nullptr);
    named.SetName("OCIDatabase1");
    TComponent unnamed(nullptr);
    // A name is put in front with a colon and a blank. A component without a name and a null
    // component both give the bare text, so no stray ": " may appear.
    struct Case
    {
        TComponent* Component;
        std::string Expected;
    } cases[] = {
        {&named, "OCIDatabase1: OAE100/DB - DataBase must be active"},
        {&unnamed, "OAE100/DB - DataBase must be active"},
        {nullptr, "OAE100/DB - DataBase must be active"},
    };
    for (const Case& c : cases) {
        try {
            RaiseLibraryError(OciMsg(oaeDBMustBeActive), c.Component);
            // FAIL returns from the whole test, so the remaining cases do not run once a call
            // comes back without raising.
            FAIL() << "no exception";
        } catch (const EOCIDBError& e) {
            EXPECT_EQ(e.Message(), c.Expected);
            EXPECT_EQ(e.ClassName(), "EOCIDBError");
            // The stored text has no component name in front, even in the first case where the
            // exception's own message has one.
            EXPECT_EQ(OCILastLibraryError(), "OAE100/DB - DataBase must be active");
        }
    }
}

TEST(RaiseLibraryError, FormatsArgumentsAndIgnoresSurplusOnes)
{
    TComponent db(nullptr);
    db.SetName("DB");
    try {
        // The text has two %d marks, which take 64 and 70 in that order. The third argument finds
        // no mark and is dropped without an error.
        RaiseLibraryErrorFmt(&db, OciMsg(oaeTxGtridTooLong), 64, 70, std::string("extra"));
        FAIL() << "no exception";
    } catch (const EOCIErrorBase& e) {
        EXPECT_EQ(e.Message(), "DB: OAE18/TX - Maximum length (64) of GTRID exceeded - 70");
    }
    // EXPECT_THROW swallows the exception, so the next check reads the text the raise left behind.
    // That text is the formatted one, with X filled in, and it has replaced the message of the
    // raise before.
    EXPECT_THROW(RaiseLibraryErrorFmt(nullptr, OciMsg(oaeDBUnknown), std::string("X")), EOCIDBError);
    EXPECT_EQ(OCILastLibraryError(), "OAE103/DB - DataBase [X] is unknown");
}

struct MaskCase
{
    const char* Text;
    const char* Mask;
    bool IgnoreCase;
    bool Expected;
};

// PrintToString escapes bytes that cannot be printed, which keeps rows with double-byte characters
// readable in a failure report.
void PrintTo(const MaskCase& C, std::ostream* Out)
{
    *Out << "text " << testing::PrintToString(std::string(C.Text)) << " mask "
         << testing::PrintToString(std::string(C.Mask)) << (C.IgnoreCase ? " ignoring case" : "");
}

class MatchMaskTable : public testing::TestWithParam<MaskCase>
{
};

TEST_P(MatchMaskTable, Matches)
{
    const MaskCase& c = GetParam();
    // The wildcards and the escape are arguments of MatchMask, not fixed in it: here % stands for
    // any run of characters, _ for exactly one, and the backslash takes the meaning from the
    // wildcard after it.
    EXPECT_EQ(MatchMask(c.Text, c.Mask, c.IgnoreCase, '%', '_', '\\'), c.Expected)
        << "text [" << c.Text << "] mask [" << c.Mask << "]";
}

// Texts and masks longer than the matcher keeps on the stack (64 characters), and a text of 64
// characters in more bytes.
const std::string kLongText = std::string(100, 'A') + "Z";
// The rows below keep just the c_str() pointers of these strings, so the strings must live at
// namespace scope and stay unchanged while the tests run.
const std::string kUnderscores70 = std::string(70, '_');
const std::string kText70 = std::string(70, 'B');
const std::string kText69 = std::string(69, 'B');
// 32 single-byte and 32 double-byte characters make 64 characters in 96 bytes. Matching them with
// 64 underscores shows that _ counts characters, not bytes.
const std::string kWide64 = std::string(32, 'C') + [] {
    std::string s;
    for (int i = 0; i < 32; ++i)
        s += "\x83\x5C";
    return s;
}();
const std::string kUnderscores64 = std::string(64, '_');

// The pairs of 70 underscores against 70 and 69 letters check that the count stays exact beyond
// the stack limit, and the A%Y row that a long run taken by % still fails on a wrong last
// character.
INSTANTIATE_TEST_SUITE_P(
    Long, MatchMaskTable,
    testing::Values(MaskCase{kLongText.c_str(), "%Z", false, true},
                    MaskCase{kLongText.c_str(), "A%Y", false, false},
                    MaskCase{kText70.c_str(), kUnderscores70.c_str(), false, true},
                    MaskCase{kText69.c_str(), kUnderscores70.c_str(), false, false},
                    MaskCase{kWide64.c_str(), kUnderscores64.c_str(), false, true},
                    MaskCase{kWide64.c_str(), kUnderscores70.c_str(), false, false}));

// Some results are easy to break. An empty text matches "%" but not "%%". A mask that ends in a
// lone escape matches nothing, not even the same text. "A%__" needs at least three characters, so
// "AB" fails. "%\\%" means any run followed by a real percent sign: "50%" fits, while "a%b" does
// not because it ends in b.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchMaskTable,
    testing::Values(
        MaskCase{"ABC", "A%", false, true}, MaskCase{"ABC", "_B_", false, true},
        MaskCase{"ABC", "%C", false, true}, MaskCase{"AB", "A%C", false, false},
        MaskCase{"A%", "A\\%", false, true}, MaskCase{"ABC", "A\\%", false, false},
        MaskCase{"50%", "%\\%", false, true}, MaskCase{"%", "%\\%", false, true},
        MaskCase{"a%b", "%\\%", false, false}, MaskCase{"", "%", false, true},
        MaskCase{"", "A", false, false}, MaskCase{"A", "", false, false},
        MaskCase{"", "%%", false, false}, MaskCase{"ABC", "ABC", false, true},
        MaskCase{"ABC", "AB", false, false}, MaskCase{"AB", "ABC", false, false},
        MaskCase{"abc", "A%", false, false}, MaskCase{"abc", "A%", true, true},
        MaskCase{"ABC", "a_c", true, true}, MaskCase{"AXBXC", "A%B%C", false, true},
        MaskCase{"AXBXC", "A%_C", false, true}, MaskCase{"AB", "A%__", false, false},
        MaskCase{"A_B", "A\\_B", false, true}, MaskCase{"AxB", "A\\_B", false, false},
        MaskCase{"ABAB", "%AB", false, true}, MaskCase{"ABCB", "%B", false, true},
        MaskCase{"A\\", "A\\", false, false},
        // "ソ" ends in 0x5C: a trail byte is never the escape or a wildcard.
        MaskCase{"\x83\x5C" "A", "\x83\x5C" "A", false, true},
        MaskCase{"\x83\x5C" "%", "\x83\x5C" "%", false, true},
        MaskCase{"\x83\x5C" "B", "\x83\x5C_", false, true},
        MaskCase{"\x83\x5C", "_", false, true}, MaskCase{"\x83\x5C", "__", false, false},
        MaskCase{"X\x83\x5C", "%\x83\x5C", false, true}));

TEST(StrRPos, FindsTheLastOccurrence)
{
    EXPECT_EQ(StrRPos("abcabc", "bc"), 4u);
    EXPECT_EQ(StrRPos("abcabc", "abc"), 3u);
    EXPECT_EQ(StrRPos("abc", "abc"), 0u);
    // Occurrences may overlap: "aa" is found at 1 although the match at 0 shares a character with
    // it.
    EXPECT_EQ(StrRPos("aaa", "aa"), 1u);
    EXPECT_EQ(StrRPos("abc", "x"), std::string::npos);
    EXPECT_EQ(StrRPos("ab", "abc"), std::string::npos);
    EXPECT_EQ(StrRPos("", "a"), std::string::npos);
    // An empty search text counts as not found. std::string::rfind would return 1 here, so it
    // cannot simply take the place of StrRPos.
    EXPECT_EQ(StrRPos("a", ""), std::string::npos);
}

struct VersionCase
{
    const char* Text;
    // 64 bits are needed: the largest row gives 9999999999, and 22.1.0.0.0 already gives
    // 2201000000, above the signed 32-bit limit of 2147483647.
    int64_t Expected;
};

void PrintTo(const VersionCase& C, std::ostream* Out)
{
    *Out << testing::PrintToString(std::string(C.Text));
}

class VersionToNumberTable : public testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionToNumberTable, Converts)
{
    EXPECT_EQ(VersionToNumber(GetParam().Text), GetParam().Expected) << GetParam().Text;
}

// Up to five parts take two decimal digits each, so 8.1.7.0.0 becomes 08 01 07 00 00, or
// 801070000. Parts left out count as zero, a sixth is dropped, and leading blanks are skipped. A
// blank after the number has begun ends it: "9. 2 .0" yields 900000000 with the 2 ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionToNumberTable,
    testing::Values(VersionCase{"8.1.7.0.0", 801070000}, VersionCase{"9.0.1.1.1", 900010101},
                    VersionCase{"8.0", 800000000}, VersionCase{"8", 800000000},
                    VersionCase{"8.0.5.0.0", 800050000},
                    VersionCase{"10.2.0.1.0 Production", 1002000100},
                    VersionCase{"  9.2.0.1.0  ", 902000100}, VersionCase{"9. 2 .0", 900000000},
                    VersionCase{"21.3.0.0.0", 2103000000}, VersionCase{"22.1.0.0.0", 2201000000},
                    VersionCase{"23.5.0.24.7", 2305002407}, VersionCase{"99.99.99.99.99", 9999999999},
                    VersionCase{"", 0}, VersionCase{"1.2.3.4.5.6", 102030405}));

TEST(VersionToNumber, ModernClientsCompareAboveOldOnes)
{
    // In a signed 32-bit number 2305002407 would wrap to a negative value, and the newest client
    // would compare below the oldest.
    EXPECT_GT(VersionToNumber("23.5.0.24.7"), ociVersion90101);
    EXPECT_GT(VersionToNumber("22.0"), ociVersion80);
    EXPECT_GT(VersionToNumber("23.5"), VersionToNumber("21.9"));
}

TEST(VersionToNumber, RejectsPartsThatAreNoNumbers)
{
    EXPECT_THROW(VersionToNumber("8.x.7"), EConvertError);
    // An empty part between two dots raises, whereas a wholly empty text is accepted above and
    // gives 0.
    EXPECT_THROW(VersionToNumber("8..7"), EConvertError);
    EXPECT_THROW(VersionToNumber("$8.1"), EConvertError);
}

TEST(NormalizeName, UpperCasesOrUnquotes)
{
    // Blanks around the name go first, then a pair of enclosing quotes is removed and the case
    // inside is kept. Without such a pair the name is upper-cased, and a quote in the middle or a
    // single one on its own stays.
    struct Case
    {
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"  emp_table  ", "EMP_TABLE"}, {"\"Mixed Case\"", "Mixed Case"},
        {" \"keep\" ", "keep"},          {"\"", "\""},
        {"", ""},                        {"a\"b", "A\"B"},
        {"\x95\x5C" "b", "\x95\x5C" "B"}, // "表": its trail byte is no letter to change
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeName(c.Name), c.Expected) << c.Name;
}

struct TolerantCase
{
    const char* Name;
    Variant A, B;
    bool Equal;
};

void PrintTo(const TolerantCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class VarEqualTolerantTable : public testing::TestWithParam<TolerantCase>
{
};

TEST_P(VarEqualTolerantTable, Compares)
{
    const TolerantCase& c = GetParam();
    EXPECT_EQ(VarEqualTolerant(c.A, c.B), c.Equal);
    // The swapped call requires the comparison to be symmetric, so a tolerance taken from one side
    // only would show.
    EXPECT_EQ(VarEqualTolerant(c.B, c.A), c.Equal);
}

const TDateTime kNoon = 45351.5; // 2024-02-29 12:00
// A TDateTime counts days, so one second is 1/86400 of its unit.
const double kSecond = 1.0 / 86400;

// Dates have a tolerance of their own: 0.9 seconds is about 0.00001 days and still counts as
// equal, although plain doubles already differ at 0.000000001. The rows fix the limits only
// roughly, between 0.9 and 1.1 seconds and between 1e-11 and 1e-9. Null and empty each equal
// themselves but not one another.
INSTANTIATE_TEST_SUITE_P(
    Cases, VarEqualTolerantTable,
    testing::Values(
        // The framework's equality calls these equal; a changed type is a change.
        TolerantCase{"IntegerAgainstDouble", Variant(1), Variant(1.0), false},
        TolerantCase{"SmallintAgainstInteger", Variant::FromSmallint(7), Variant(7), false},
        TolerantCase{"SameIntegers", Variant(42), Variant(42), true},
        TolerantCase{"OtherIntegers", Variant(42), Variant(43), false},
        TolerantCase{"DatesPointNineSecondsApart", Variant::FromDate(kNoon),
                     Variant::FromDate(kNoon + 0.9 * kSecond), true},
        TolerantCase{"DatesOnePointOneSecondsApart", Variant::FromDate(kNoon),
                     Variant::FromDate(kNoon + 1.1 * kSecond), false},
        TolerantCase{"DoublesTenToMinusElevenApart", Variant(1.0), Variant(1.0 + 1e-11), true},
        TolerantCase{"DoublesTenToMinusNineApart", Variant(1.0), Variant(1.0 + 1e-9), false},
        TolerantCase{"SameSingles", Variant::FromSingle(0.1f), Variant::FromSingle(0.1f), true},
        TolerantCase{"OtherSingles", Variant::FromSingle(0.1f), Variant::FromSingle(0.2f), false},
        TolerantCase{"NullAgainstNull", Variant::Null(), Variant::Null(), true},
        TolerantCase{"NullAgainstEmpty", Variant::Null(), Variant(), false},
        TolerantCase{"EmptyAgainstEmpty", Variant(), Variant(), true},
        TolerantCase{"NullAgainstValue", Variant::Null(), Variant(0), false},
        TolerantCase{"SameStrings", Variant("\x93\xfa\x96\x7b"), Variant("\x93\xfa\x96\x7b"), true},
        TolerantCase{"StringsByCase", Variant("abc"), Variant("ABC"), false},
        TolerantCase{"StringAgainstNumber", Variant("1"), Variant(1), false}),
    [](const testing::TestParamInfo<TolerantCase>& Info) { return std::string(Info.param.Name); });

} // namespace
