/*
 * Checks the converters between Shift-JIS, EUC-JP and JIS, the encoding detector, and the
 * functions for line breaks, character classes and whole words. Expected results are byte tables
 * written out here or texts made by iconv. The iconv texts come through Reference, which finds
 * their directory in JCONVERT_REFERENCES; Lines and CodeTable split them up. The Japanese literals
 * have to compile to Shift-JIS bytes, because they are passed as Shift-JIS input and cut by byte.
 * Many short inputs go through TGuardedText, so reading one byte too far crashes the test.
 */
#include "editor/jconvert.h"

#include "RepeatText.h"
#include "TestFiles.h"
#include "TextBeforeNoAccess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A read past the end of a text crashes instead of passing by luck.
using TGuardedText = TTextBeforeNoAccess;

// Writes bytes as spaced hex pairs, B6 DE for the two bytes $B6 $DE, so that a failure stays
// readable whatever code page the output uses.
std::string Hex(std::string_view S)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a signed byte from $80 up would give a negative index into digits.
    for (unsigned char c : S) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Equality of two byte strings that reports the first difference, not megabytes of both.
::testing::AssertionResult SameBytes(const std::string& Got, const std::string& Want)
{
    if (Got == Want)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < Got.size() && at < Want.size() && Got[at] == Want[at])
        ++at;
    // Shows up to eight equal bytes before the difference: at 100 the excerpt covers bytes 92 to
    // 115. It never starts beyond either text, which substr would answer with an exception.
    size_t from = at < 8 ? 0 : at - 8;
    return ::testing::AssertionFailure()
        << "sizes " << Got.size() << " and " << Want.size() << ", first difference at byte " << at
        << "\n  got:  " << Hex(std::string_view(Got).substr(from, 24))
        << "\n  want: " << Hex(std::string_view(Want).substr(from, 24));
}

// A reference text written by tests/editor/jconvert-references.sh at build time.
std::string Reference(const std::string& Name)
{
    const char* dir = std::getenv("JCONVERT_REFERENCES");
    // An unset or empty variable gives this marker as the text, which matches none of the expected
    // bytes or counts, so the tests that use it fail rather than pass on nothing.
    if (!dir || !*dir)
        return "<JCONVERT_REFERENCES not set>";
    return ReadFileBytes(IncludeTrailingPathDelimiter(dir) + Name);
}

// Splits at LF and drops what follows the last one, so a text of n line feeds gives n lines. A CR
// stays in its line.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t lf = Text.find('\n'); lf != std::string::npos; lf = Text.find('\n', from)) {
        lines.push_back(Text.substr(from, lf - from));
        from = lf + 1;
    }
    return lines;
}

// "CODE<TAB>HEX" lines: Shift-JIS code -> the bytes iconv gave for it.
std::map<unsigned, std::string> CodeTable(const std::string& Name)
{
    std::map<unsigned, std::string> table;
    for (const std::string& line : Lines(Reference(Name))) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::string bytes;
        // Takes two digits at a time and leaves a single last character out, so a CR at the line's
        // end does no harm. 8140, TAB, E38080 stores the bytes $E3 $80 $80 under $8140.
        for (size_t i = tab + 1; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::strtoul(line.substr(i, 2).c_str(), nullptr, 16));
        table[std::strtoul(line.substr(0, tab).c_str(), nullptr, 16)] = bytes;
    }
    return table;
}

// Lead byte first: $8740 gives $87 $40. A one-byte code would get a NUL in front, so this suits
// two-byte codes only.
std::string Code(unsigned SJis)
{
    return {static_cast<char>(SJis >> 8), static_cast<char>(SJis & 0xFF)};
}

// Changes the escape back to ASCII into the one to JIS-Roman. The length stays the same and a
// changed escape no longer matches, so the search can go on from the same place.
std::string ToRoman(std::string Jis)
{
    for (size_t at = Jis.find("\x1b(B"); at != std::string::npos; at = Jis.find("\x1b(B", at))
        Jis[at + 2] = 'J';
    return Jis;
}

// One word in the encodings under test. The JIS bytes are the EUC-JP ones less $80, $C6 $FC
// becoming $46 $7C or "F|", between an escape into the two-byte set and one out of it.
const std::string SJisNihongo = "日本語";
const std::string EucNihongo = "\xC6\xFC\xCB\xDC\xB8\xEC";
const std::string JisNihongo = "\x1b$BF|K\\8l\x1b(B";
const std::string JisRomanNihongo = "\x1b$BF|K\\8l\x1b(J";

// --- JIS X 0208 against iconv

struct TRoundTripCase
{
    const char* Name;
    const char* Prefix;
};

void PrintTo(const TRoundTripCase& C, std::ostream* Os) { *Os << C.Name; }

class JIS0208RoundTrip : public ::testing::TestWithParam<TRoundTripCase>
{
};

TEST_P(JIS0208RoundTrip, EveryConverterAgreesWithIconv)
{
    const std::string prefix = GetParam().Prefix;
    const std::string euc = Reference(prefix + ".euc"), sjis = Reference(prefix + ".sjis"),
                      jis = Reference(prefix + ".jis");
    // Stops here when the references are missing, since the comparisons below would say nothing
    // useful. 6879 characters of two bytes already make 13758.
    ASSERT_GT(sjis.size(), 13000u);
    if (prefix == "x0208-lines") {
        EXPECT_EQ(Lines(sjis).size(), 6879u);
    }

    EXPECT_TRUE(SameBytes(SJisToEuc(sjis), euc));
    EXPECT_TRUE(SameBytes(SJisToJis(sjis, false), jis));
    EXPECT_TRUE(SameBytes(EucToSJis(euc), sjis));
    EXPECT_TRUE(SameBytes(JisToSJis(jis), sjis));
    EXPECT_TRUE(SameBytes(JisToEuc(jis), euc));
    EXPECT_TRUE(SameBytes(EucToJis(euc, false), jis));
    // The flag only changes which escape ends a section, so iconv's text with its escapes
    // rewritten is the expected one.
    EXPECT_TRUE(SameBytes(SJisToJis(sjis, true), ToRoman(jis)));
    EXPECT_TRUE(SameBytes(EucToJis(euc, true), ToRoman(jis)));
}

INSTANTIATE_TEST_SUITE_P(Iconv, JIS0208RoundTrip,
                         ::testing::Values(TRoundTripCase{"OnePerLine", "x0208-lines"},
                                           TRoundTripCase{"OneLongLine", "x0208-long"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Rows outside JIS X 0208

TEST(JConvertExtensionRows, NecRowsRoundTripThroughAllThreeEncodings)
{
    const auto cp932 = CodeTable("cp932-utf8.tsv");
    int checked = 0;
    for (const auto& [code, utf8] : cp932) {
        if (!(code >= 0x8740 && code <= 0x879C) && !(code >= 0xED40 && code <= 0xEEFC))
            continue;
        SCOPED_TRACE(Hex(Code(code)));
        const std::string sjis = Code(code), euc = SJisToEuc(sjis), jis = SJisToJis(sjis, false);
        ASSERT_EQ(euc.size(), 2u);
        EXPECT_GE(static_cast<unsigned char>(euc[0]), 0xA1);
        EXPECT_GE(static_cast<unsigned char>(euc[1]), 0xA1);
        EXPECT_EQ(EucToSJis(euc), sjis);
        EXPECT_EQ(JisToSJis(jis), sjis);
        EXPECT_EQ(JisToEuc(jis), euc);
        EXPECT_EQ(EucToJis(euc, false), jis);
        ++checked;
    }
    // An empty or short table would pass the loop unnoticed; the sum is 83 codes from $87xx and
    // 374 from $EDxx and $EExx.
    EXPECT_EQ(checked, 83 + 374);
}

TEST(JConvertExtensionRows, RowThirteenGoesWhereEucJpMsPutsIt)
{
    int confirmed = 0, folded = 0;
    for (const auto& [code, eucms] : CodeTable("row13-eucms.tsv")) {
        SCOPED_TRACE(Hex(Code(code)));
        const std::string euc = SJisToEuc(Code(code));
        // $AD is row 13 in EUC-JP, $2D plus $80. Where iconv stays in that row its answer is taken
        // as it is.
        if (eucms.size() == 2 && static_cast<unsigned char>(eucms[0]) == 0xAD) {
            EXPECT_EQ(euc, eucms);
            ++confirmed;
        } else {
            // iconv folds these into row 2; by the arithmetic they stay in row 13 ($2D), in
            // the column of their trail byte among the valid trail bytes $40-$7E, $80-$9E.
            unsigned trail = code & 0xFF;
            // Trail $7F is not used, so trails above it move down by one: for $8790 the column is
            // $90 - $40 - 1 = $4F, and $ADA1 + $4F gives $ADF0.
            unsigned column = trail - 0x40 - (trail > 0x7F ? 1 : 0);
            EXPECT_EQ(euc, Code(0xADA1 + column));
            ++folded;
        }
    }
    EXPECT_EQ(confirmed, 74);
    EXPECT_EQ(folded, 9);
}

TEST(JConvertExtensionRows, IbmExtensionsBecomeTheirNecPartners)
{
    const auto cp932 = CodeTable("cp932-utf8.tsv");
    int checked = 0;
    for (const auto& [code, utf8] : cp932) {
        if (code < 0xFA40)
            continue;
        SCOPED_TRACE(Hex(Code(code)));
        // Going to EUC-JP and back does not return the same code: the pair reached belongs to
        // another Shift-JIS code for the same character.
        const std::string partner = EucToSJis(SJisToEuc(Code(code)));
        ASSERT_EQ(partner.size(), 2u);
        const unsigned p = static_cast<unsigned char>(partner[0]) << 8 | static_cast<unsigned char>(partner[1]);
        EXPECT_LT(p, 0xF040u);
        ASSERT_TRUE(cp932.count(p)) << Hex(partner);
        EXPECT_EQ(Hex(cp932.at(p)), Hex(utf8));
        EXPECT_EQ(SJisToJis(Code(code), false), SJisToJis(partner, false));
        ++checked;
    }
    EXPECT_EQ(checked, 388);

    // 髙 before あ no longer takes the あ with it.
    const std::string text = "\xFB\xFC\x82\xA0";
    // Two bytes in, two bytes out for each character, so the last two must be あ again and the
    // first two the partner of $FBFC.
    const std::string back = EucToSJis(SJisToEuc(text));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back.substr(2), "あ");
    EXPECT_EQ(Hex(cp932.at(0xFBFC)), Hex(cp932.at(static_cast<unsigned char>(back[0]) << 8
                                                   | static_cast<unsigned char>(back[1]))));
}

TEST(JConvertExtensionRows, UserDefinedAreaGivesTheGetaMark)
{
    int checked = 0;
    for (const auto& [code, utf8] : CodeTable("cp932-utf8.tsv")) {
        // Lead bytes $F0 to $F9, ten of them, with 188 trails each ($40 to $7E and $80 to $FC)
        // make the 1880 codes counted below.
        if (code < 0xF040 || code > 0xF9FC)
            continue;
        SCOPED_TRACE(Hex(Code(code)));
        EXPECT_EQ(SJisToEuc(Code(code)), "\xA2\xAE");
        EXPECT_EQ(SJisToJis(Code(code), false), "\x1b$B\x22\x2E\x1b(B");
        ++checked;
    }
    EXPECT_EQ(checked, 1880);
}

// --- Half-width katakana

TEST(JConvertKana, AllSixtyThreeAgreeWithIconv)
{
    const std::string sjis = Reference("kana.sjis");
    EXPECT_TRUE(SameBytes(SJisToEuc(sjis), Reference("kana.euc")));
    EXPECT_TRUE(SameBytes(EucToSJis(Reference("kana.euc")), sjis));

    const auto kana = Lines(sjis), jis = Lines(Reference("kana.jis"));
    // $A1 to $DF are 63 codes. Both sizes are checked before the loop, which indexes the two lists
    // together.
    ASSERT_EQ(kana.size(), 63u);
    ASSERT_EQ(jis.size(), 63u);
    for (size_t i = 0; i < kana.size(); ++i) {
        SCOPED_TRACE(Hex(kana[i]));
        // iconv has no full-width form for the two marks; they are row 1's ゛ and ゜.
        std::string want = kana[i] == "\xDE" ? "\x1b$B\x21\x2B\x1b(B"
                         : kana[i] == "\xDF" ? "\x1b$B\x21\x2C\x1b(B"
                                             : jis[i];
        // SJisToJis writes half-width kana in their full-width form, and the way through EUC-JP
        // has to give the same bytes.
        EXPECT_EQ(Hex(SJisToJis(kana[i], false)), Hex(want));
        EXPECT_EQ(Hex(EucToJis(SJisToEuc(kana[i]), false)), Hex(want));
    }
}

TEST(JConvertKana, VoicingMarksMergeIntoTheKanaBeforeThem)
{
    struct TMerge
    {
        const char* Half;
        const char* Full;
    };
    // Two bytes per full-width character, one per half-width one, marks apart.
    const TMerge merges[] = {
        {"ｳｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ", "ヴガギグゲゴザジズゼゾダヂヅデドバビブベボ"},
        {"ﾊﾋﾌﾍﾎ", "パピプペポ"},
    };
    for (int m = 0; m < 2; ++m) {
        const std::string half = merges[m].Half, full = merges[m].Full, mark = m == 0 ? "ﾞ" : "ﾟ";
        for (size_t i = 0; i < half.size(); ++i) {
            // Byte 1 of the first list is ｶ; with the mark ﾞ it must give what ガ, at byte 2 of
            // Full, gives alone.
            const std::string sjis = half.substr(i, 1) + mark, want = SJisToJis(full.substr(2 * i, 2), false);
            SCOPED_TRACE(Hex(sjis));
            EXPECT_EQ(Hex(SJisToJis(sjis, false)), Hex(want));
            EXPECT_EQ(Hex(EucToJis(SJisToEuc(sjis), false)), Hex(want));
        }
    }

    // Where kana and mark have no combined form, the mark stays a character of its own, and so
    // does a mark that follows another mark.
    const TMerge apart[] = {{"ｱﾞ", "ア゛"}, {"ﾜﾞ", "ワ゛"}, {"ｶﾟ", "カ゜"}, {"ﾏﾟ", "マ゜"}, {"ﾞﾞ", "゛゛"}};
    for (const TMerge& c : apart) {
        SCOPED_TRACE(c.Full);
        const std::string want = SJisToJis(c.Full, false);
        EXPECT_EQ(Hex(SJisToJis(c.Half, false)), Hex(want));
        EXPECT_EQ(Hex(EucToJis(SJisToEuc(c.Half), false)), Hex(want));
    }
}

TEST(JConvertKana, AKanaAsTheLastByteIsReadAlone)
{
    const std::string want = SJisToJis("カ", false);
    // Merging a voicing mark means looking at the byte after a kana. Here none follows, and the
    // page behind the text makes such a look crash.
    TGuardedText sjis("\xB6"), euc("\x8E\xB6");
    EXPECT_EQ(Hex(SJisToJis(sjis.View(), false)), Hex(want));
    EXPECT_EQ(Hex(EucToJis(euc.View(), false)), Hex(want));
    EXPECT_EQ(SJisToEuc(sjis.View()), "\x8E\xB6");
    EXPECT_EQ(EucToSJis(euc.View()), "\xB6");
}

// --- Detection

struct TDetectCase
{
    const char* Name;
    std::string Text;
    int Code;
};

void PrintTo(const TDetectCase& C, std::ostream* Os) { *Os << C.Name; }

class DetectJCodeTable : public ::testing::TestWithParam<TDetectCase>
{
};

TEST_P(DetectJCodeTable, GivesTheCode)
{
    TGuardedText text(GetParam().Text);
    EXPECT_EQ(DetectJCode(text.View()), GetParam().Code);
}

const std::string EucHiraganaPair = "\xA4\xA2";   // あ in EUC-JP, ､｢ in Shift-JIS

// Twenty bytes $B0 read as ten EUC-JP characters or as twenty half-width kana, and the answer
// stays open. Twenty pairs $B0 $A1 are undecided too, but with hiragana for two of the twenty they
// count as EUC-JP. Among JIS texts the returning escape used more often decides: two ( B against
// one ( J give jcJIS, while one against one gives jcJISRoman. The cases that end in half a
// character show that a cut at the end can change the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectJCodeTable,
    ::testing::Values(
        TDetectCase{"Empty", "", jcNone},
        TDetectCase{"AsciiOnly", "SELECT * FROM DUAL;\r\n", jcNone},
        TDetectCase{"Nul", std::string("abc\0\x82\xA0", 6), jcBinary},
        TDetectCase{"ShiftJisWord", SJisNihongo, jcSJIS},
        TDetectCase{"EucWord", EucNihongo, jcEUC},
        TDetectCase{"JisReturningWithB", JisNihongo, jcJIS},
        TDetectCase{"JisReturningWithJ", JisRomanNihongo, jcJISRoman},
        TDetectCase{"JisNeverReturning", "\x1b$BF|K\\8l", jcJISRoman},
        TDetectCase{"JisMoreOftenB", JisNihongo + JisRomanNihongo + JisNihongo, jcJIS},
        TDetectCase{"JisAsOftenJAsB", JisNihongo + JisRomanNihongo, jcJISRoman},
        TDetectCase{"Utf7", "+ZeVnLIqe-", jcUTF7},
        TDetectCase{"HalfWidthKana", "ｱｲｳ", jcSJIS},
        TDetectCase{"EucHiragana", "\xA4\xA2\xA4\xA4", jcEUC},
        TDetectCase{"OneAmbiguousPair", "\xB0\xA1", jcEUC},
        TDetectCase{"TwentyB0", std::string(20, '\xB0'), jcEUCOrSJIS},
        TDetectCase{"BothWithoutHiragana", Repeat("\xB0\xA1", 20), jcEUCOrSJIS},
        TDetectCase{"BothWithHiraganaPerTen", Repeat("\xB0\xA1", 9) + EucHiraganaPair + Repeat("\xB0\xA1", 9) + EucHiraganaPair, jcEUC},
        TDetectCase{"ShiftJisLoneLeadAtEnd", "\x93\xFA\x96\x7B\x93", jcNone},
        TDetectCase{"EucLoneLeadAtEnd", "a\xC6\xFC\xCB", jcSJIS},
        TDetectCase{"EucKanaPrefixAtEnd", "\xC6\xFC\xCB\xDC\x8E", jcNone},
        TDetectCase{"Euc0212CutAtEnd", "\xC6\xFC\x8F\xA2", jcSJIS},
        TDetectCase{"EscDollarAtEnd", "abc\x1b$", jcNone},
        TDetectCase{"EscAtEnd", "abc\x1b", jcNone},
        TDetectCase{"JisHalfPairAtEnd", "\x1b$B0", jcNone},
        TDetectCase{"AsciiBetweenKanaKeepsToggle", "ｱaｲ", jcSJIS},
        TDetectCase{"Byte80ResetsKana", "ｱ\x80ｲ", jcNone},
        TDetectCase{"ShiftOutSkipsToEscape", "\x1b$B0!\x0e\x01\x02\x1b$B0!0!\x1b(B", jcJIS},
        TDetectCase{"Jis0212Escape", "\x1b$(D0!0!\x1b(B", jcJIS}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(JConvertCounts, EachCountFollowsItsRules)
{
    struct TCountCase
    {
        const char* Name;
        std::string Text;
        int E, S, J;
        bool Roman;
        int U;
    };
    // Half-width kana count by twos, so ｱaｲ is one Shift-JIS character. A three-byte EUC-JP
    // character counts once: $8F $A2 $B7 $C6 $FC is two. The word of three characters written
    // three times gives 9. The eight base64 characters of ZeVnLIqe are 48 bits, three UTF-16
    // units; an open run still counts when a later run is closed by a minus, giving 6, but a run
    // cut by the end gives 0.
    const TCountCase cases[] = {
        {"kana toggle survives ASCII", "ｱaｲ", 0, 1, 0, true, 0},
        {"kana toggle cleared by $A0", "ｱ\xA0ｲｳ", 1, 1, 0, true, 0},
        {"invalid Shift-JIS pair", "\x93\xFA\x81\x0A\x93\xFA", 0, 1, 0, true, 0},
        {"EUC 0212 character", "\x8F\xA2\xB7\xC6\xFC", 2, 0, 0, true, 0},
        {"JIS ( J and ( B counted apart", JisNihongo + JisRomanNihongo + JisRomanNihongo, 0, 0, 9, true, 0},
        {"JIS invalid byte in a section", "\x1b$B0!0\r\n0!\x1b(B", 0, 0, 0, false, 0},
        {"JIS after SI passes over all", "\x1b$B0!\x0f\x01\x1b$B0!\x1b(B", 0, 0, 2, false, 0},
        {"JIS unknown escape passed over", "\x1b$B0!\x1bX0!\x1b(B", 0, 0, 1, false, 0},
        {"UTF-7 run closed by -", "+ZeVnLIqe- ok", 0, 0, 0, true, 3},
        {"UTF-7 open run carries over", "+ZeVnLIqe.+ZeVnLIqe-", 0, 0, 0, true, 6},
        {"UTF-7 run cut by the end", "+ZeVnLIqe", 0, 0, 0, true, 0},
        {"UTF-7 unit outside the ranges", "+AAE-", 0, 0, 0, true, 0},
        {"UTF-7 backslash", "+ZeVnLIqe-\\", 0, 0, 0, true, 0},
    };
    for (const TCountCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuardedText text(c.Text);
        // Starts as the opposite of the expected value, so a CountJISChars that left it alone
        // would fail.
        bool roman = !c.Roman;
        EXPECT_EQ(CountEUCChars(text.View()), c.E);
        EXPECT_EQ(CountSJISChars(text.View()), c.S);
        EXPECT_EQ(CountJISChars(text.View(), roman), c.J);
        EXPECT_EQ(roman, c.Roman);
        EXPECT_EQ(CountUTF7Chars(text.View()), c.U);
    }
}

TEST(JConvertCounts, TieBreakDecidesByTheFirstTellingByte)
{
    struct TTieCase
    {
        const char* Name;
        std::string Text;
        int S, Code;
    };
    // The last two cases have the same four bytes with one hiragana in them: that is enough
    // against 10 but not against 20. The literal for kana then ASCII is split in two, because a
    // hex escape would take the a as another digit.
    const TTieCase cases[] = {
        {"ASCII only", "abc", 0, 0},
        {"Shift-JIS only lead", "\x88\x9F", 1, jcSJIS},
        {"EUC-only lead", "\xF0\xA1", 1, jcEUC},
        {"$8E then kana", "\x8E\xB1", 0, jcEUC},
        {"$8E then kanji trail", "\x8E\x40", 1, jcSJIS},
        {"$E0 then $FD", "\xE0\xFD", 1, jcEUC},
        {"$E0 then $40", "\xE0\x40", 1, jcSJIS},
        {"kana then $F0", "\xB0\xF0", 1, jcEUC},
        {"kana then ASCII", "\xB0" "a", 1, jcSJIS},
        {"kana, $E0, then $FE", "\xB0\xE0\xFE", 1, jcEUC},
        {"kana, $E0, then $81", "\xB0\xE0\x81", 1, jcSJIS},
        {"undecided, hiragana enough", "\xB0\xA1" + EucHiraganaPair, 10, jcEUC},
        {"undecided, too few hiragana", "\xB0\xA1" + EucHiraganaPair, 20, jcEUCOrSJIS},
    };
    for (const TTieCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuardedText text(c.Text);
        EXPECT_EQ(TieBreakEUCSJIS(text.View(), c.S), c.Code);
    }
}

// A character that starts on the last byte the detector examines is read whole.
TEST(JConvertCounts, TheLimitDoesNotCutTheCharacterStartingAtIt)
{
    const size_t size = JCodeDetectLimit * 3 / 2;
    struct TLimitCase
    {
        const char* Name;
        std::string Text;
        std::string Char;   // the character at the limit
        int Code;
    };
    std::string jis = JisNihongo + "\r\n\x1b$B";   // pairs from an odd offset on
    // The 17 bytes so far put each pair on an odd offset, just as the single a does in the other
    // two texts, so a pair straddles an even limit.
    jis += Repeat("0!", (size - jis.size()) / 2) + "\x1b(B\r\n";
    const TLimitCase cases[] = {
        {"EUC-JP", std::string("a") + Repeat(EucNihongo.substr(0, 2), size / 2), EucNihongo.substr(0, 2), jcEUC},
        {"Shift-JIS", std::string("a") + Repeat(SJisNihongo.substr(0, 2), size / 2), SJisNihongo.substr(0, 2), jcSJIS},
        {"JIS", jis, "0!", jcJIS},
    };
    for (const TLimitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Proves that the layout puts a character across the limit; otherwise the case would test
        // nothing.
        ASSERT_EQ(c.Text.substr(JCodeDetectLimit - 1, 2), c.Char);
        EXPECT_EQ(DetectJCode(c.Text), c.Code);
    }
}

// --- Broken input

enum class TConverter { JisToEuc, JisToSJis, EucToSJis, SJisToEuc, EucToJis, SJisToJis };

struct TBrokenCase
{
    const char* Name;
    TConverter Converter;
    std::string Input;
    std::string Output;
};

void PrintTo(const TBrokenCase& C, std::ostream* Os) { *Os << C.Name; }

std::string Convert(TConverter Converter, std::string_view Text)
{
    // The two converters with JIS output get False for the Roman flag, so expected sections end in
    // ESC ( B.
    switch (Converter) {
    case TConverter::JisToEuc: return JisToEuc(Text);
    case TConverter::JisToSJis: return JisToSJis(Text);
    case TConverter::EucToSJis: return EucToSJis(Text);
    case TConverter::SJisToEuc: return SJisToEuc(Text);
    case TConverter::EucToJis: return EucToJis(Text, false);
    case TConverter::SJisToJis: return SJisToJis(Text, false);
    }
    return {};
}

class JConvertBrokenInput : public ::testing::TestWithParam<TBrokenCase>
{
};

TEST_P(JConvertBrokenInput, GivesItsDefinedOutput)
{
    TGuardedText text(GetParam().Input);
    EXPECT_EQ(Hex(Convert(GetParam().Converter, text.View())), Hex(GetParam().Output));
}

using C = TConverter;
// The geta mark $222E in a section of its own, which JIS output holds in place of a character that
// is not carried over.
const std::string JisGetaSection = "\x1b$B\x22\x2E\x1b(B";

// A lead byte without a valid trail gives one ? and the byte after it is read afresh, so $81 $0A
// keeps its line feed. $8F $A2 at the end gives two, one for each byte. An escape cut by the end
// disappears without a mark. A character of JIS X 0212 becomes one geta mark in Shift-JIS output,
// and in JIS output made from EUC-JP, its three EUC-JP bytes taken together; from JIS to EUC-JP it
// is kept as $8F $A2 $B7.
INSTANTIATE_TEST_SUITE_P(
    Cases, JConvertBrokenInput,
    ::testing::Values(
        // Incomplete characters and escapes at the end.
        TBrokenCase{"SJisLoneLeadToEuc", C::SJisToEuc, "a\x82", "a?"},
        TBrokenCase{"SJisLoneLeadToJis", C::SJisToJis, "a\x82", "a?"},
        TBrokenCase{"EucLoneLeadToSJis", C::EucToSJis, "a\xA4", "a?"},
        TBrokenCase{"EucLoneLeadToJis", C::EucToJis, "a\xA4", "a?"},
        TBrokenCase{"EucLoneKanaPrefixToSJis", C::EucToSJis, "a\x8E", "a?"},
        TBrokenCase{"EucLoneKanaPrefixToJis", C::EucToJis, "a\x8E", "a?"},
        TBrokenCase{"EucCut0212ToSJis", C::EucToSJis, "a\x8F\xA2", "a??"},
        TBrokenCase{"EucCut0212ToJis", C::EucToJis, "a\x8F\xA2", "a??"},
        TBrokenCase{"EscAloneToEuc", C::JisToEuc, "ab\x1b", "ab"},
        TBrokenCase{"EscAloneToSJis", C::JisToSJis, "ab\x1b", "ab"},
        TBrokenCase{"EscDollarToEuc", C::JisToEuc, "ab\x1b$", "ab"},
        TBrokenCase{"EscDollarToSJis", C::JisToSJis, "ab\x1b$", "ab"},
        TBrokenCase{"Esc0212CutToEuc", C::JisToEuc, "\x1b$BF|\x1b$(", "\xC6\xFC"},
        TBrokenCase{"Esc0212CutToSJis", C::JisToSJis, "\x1b$BF|\x1b$(", "\x93\xFA"},
        TBrokenCase{"HalfPairAtEndToEuc", C::JisToEuc, "\x1b$B0!0", "\xB0\xA1?"},
        TBrokenCase{"HalfPairAtEndToSJis", C::JisToSJis, "\x1b$B0!0", "\x88\x9F?"},
        TBrokenCase{"KanaThenKanaPrefixToJis", C::EucToJis, "\x8E\xB6\x8E", "\x1b$B\x25\x2B\x1b(B?"},
        // Invalid pairs keep line breaks and the alignment of what follows.
        TBrokenCase{"SJisLeadBeforeLfToEuc", C::SJisToEuc, "\x81\x0A", "?\x0A"},
        TBrokenCase{"SJisLeadBeforeLfToJis", C::SJisToJis, "\x81\x0A", "?\x0A"},
        TBrokenCase{"SJisInvalidBytesToEuc", C::SJisToEuc, "\x80\x82\xA0\xA0\x82\xA0\xFD\xFE\xFF\x82\xA0",
                    "?\xA4\xA2?\xA4\xA2???\xA4\xA2"},
        TBrokenCase{"SJisInvalidBytesToJis", C::SJisToJis, "\x80\x82\xA0\xA0\x82\xA0\xFD\xFE\xFF\x82\xA0",
                    "?\x1b$B\x24\x22\x1b(B?\x1b$B\x24\x22\x1b(B???\x1b$B\x24\x22\x1b(B"},
        TBrokenCase{"EucLeadBeforeLfToSJis", C::EucToSJis, "\xA4\x0A\xA4\xA2", "?\x0A\x82\xA0"},
        TBrokenCase{"EucLeadBeforeLfToJis", C::EucToJis, "\xA4\x0A\xA4\xA2", "?\x0A\x1b$B\x24\x22\x1b(B"},
        TBrokenCase{"EucKanaPrefixBeforeLfToSJis", C::EucToSJis, "\x8E\x0A\xA4\xA2", "?\x0A\x82\xA0"},
        TBrokenCase{"EucKanaPrefixBeforeLfToJis", C::EucToJis, "\x8E\x0A\xA4\xA2", "?\x0A\x1b$B\x24\x22\x1b(B"},
        TBrokenCase{"EucInvalidLeadToSJis", C::EucToSJis, "\x85\xA4\xA2\x9F", "?\x82\xA0?"},
        TBrokenCase{"EucInvalidLeadToJis", C::EucToJis, "\x85\xA4\xA2\x9F", "?\x1b$B\x24\x22\x1b(B?"},
        TBrokenCase{"JisCrLfInSectionToSJis", C::JisToSJis, "\x1b$B0!\r\n0\"\x1b(B", "\x88\x9F\r\n\x88\xA0"},
        TBrokenCase{"JisCrLfInSectionToEuc", C::JisToEuc, "\x1b$B0!\r\n0\"\x1b(B", "\xB0\xA1\r\n\xB0\xA2"},
        TBrokenCase{"JisOddByteBeforeEscToSJis", C::JisToSJis, "\x1b$B0!0\x1b(Bz", "\x88\x9F?z"},
        TBrokenCase{"JisOddByteBeforeEscToEuc", C::JisToEuc, "\x1b$B0!0\x1b(Bz", "\xB0\xA1?z"},
        // JIS X 0212 characters are taken whole.
        TBrokenCase{"Euc0212ToSJis", C::EucToSJis, "\x8F\xA2\xB7" + EucNihongo + "\r\n", "\x81\xAC" + SJisNihongo + "\r\n"},
        TBrokenCase{"Euc0212ToJis", C::EucToJis, "\x8F\xA2\xB7" + EucNihongo + "\r\n",
                    "\x1b$B\x22\x2E" + JisNihongo.substr(3, 6) + "\x1b(B\r\n"},
        TBrokenCase{"EucIbmKanjiToSJis", C::EucToSJis, "\x8F\xF4\xFB" "a", "\x81\xAC" "a"},
        TBrokenCase{"EucIbmKanjiToJis", C::EucToJis, "\x8F\xF4\xFB" "a", JisGetaSection + "a"},
        TBrokenCase{"Jis0212ToSJis", C::JisToSJis, "\x1b$(D\x22\x37\x1b$BF|\x1b(B\r\n", "\x81\xAC\x93\xFA\r\n"},
        TBrokenCase{"Jis0212ToEuc", C::JisToEuc, "\x1b$(D\x22\x37\x1b$BF|\x1b(B\r\n", "\x8F\xA2\xB7\xC6\xFC\r\n"},
        // Codes outside the JIS rows.
        TBrokenCase{"UserDefinedToEuc", C::SJisToEuc, "\xF0\x40\x82\xA0", "\xA2\xAE\xA4\xA2"},
        TBrokenCase{"UserDefinedToJis", C::SJisToJis, "\xF9\xFC", JisGetaSection},
        TBrokenCase{"IbmKanjiToEuc", C::SJisToEuc, "\xFB\xFC\x82\xA0", "\xFC\xE2\xA4\xA2"},
        TBrokenCase{"IbmKanjiToJis", C::SJisToJis, "\xFB\xFC\x82\xA0", "\x1b$B\x7C\x62\x24\x22\x1b(B"},
        // JIS X 0201 katakana.
        TBrokenCase{"JisKanaToSJis", C::JisToSJis, "\x1b(I6^1\x1b(B6", "\xB6\xDE\xB1" "6"},
        TBrokenCase{"JisKanaToEuc", C::JisToEuc, "\x1b(I6^1\x1b(B6", "\x8E\xB6\x8E\xDE\x8E\xB1" "6"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// --- Small tables

TEST(ConvertJCode, ConvertsEachDetectedCodeToEachTarget)
{
    struct TSource
    {
        const char* Name;
        std::string Text;
    };
    // Only texts detected as one of the four codes in word are converted; ASCII, a NUL, UTF-7 and
    // undecidable text must come back unchanged.
    const TSource sources[] = {
        {"ASCII", "abc"}, {"NUL", std::string("a\0b", 3)}, {"JIS ( J", JisRomanNihongo},
        {"JIS ( B", JisNihongo}, {"EUC-JP", EucNihongo}, {"Shift-JIS", SJisNihongo},
        {"UTF-7", "+ZeVnLIqe-"}, {"undecidable", std::string(20, '\xB0')},
    };
    // The word in each target; JIS stays as it is written when the target is JIS too.
    const std::map<int, std::string> word = {
        {jcJISRoman, JisRomanNihongo}, {jcJIS, JisNihongo}, {jcEUC, EucNihongo}, {jcSJIS, SJisNihongo}};
    for (const TSource& s : sources) {
        const int code = DetectJCode(s.Text);
        for (int target : {jcJISRoman, jcJIS, jcEUC, jcSJIS}) {
            SCOPED_TRACE(std::string(s.Name) + " to " + std::to_string(target));
            const bool isWord = word.count(code) != 0;
            // JIS with one returning escape is not rewritten for the other, so this pair of codes
            // expects the source text too.
            const bool bothJis = (code == jcJIS || code == jcJISRoman) && (target == jcJIS || target == jcJISRoman);
            const std::string want = isWord && !bothJis ? word.at(target) : s.Text;
            EXPECT_EQ(Hex(ConvertJCode(s.Text, target)), Hex(want));
        }
    }
    EXPECT_EQ(ConvertJCode(SJisNihongo, 7), SJisNihongo);
}

TEST(LineBreakKind, TheFirstBreakDecides)
{
    // 0 is no break, 1 CR LF, 2 a CR alone and 3 LF. A CR followed by b gives 2 although a CR LF
    // comes later, and a CR as the last byte counts as alone.
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"abc", 0}, {"a\r\nb\nc", 1}, {"a\rb\r\n", 2}, {"a\r", 2}, {"a\nb\r\n", 3}, {"\n", 3},
    };
    for (const auto& [text, kind] : cases) {
        SCOPED_TRACE(Hex(text));
        EXPECT_EQ(LineBreakKind(text), kind);
    }
}

TEST(CharClassAt, ClassBoundaries)
{
    struct TClassCase
    {
        const char* Name;
        std::string Text;
        // Counted in bytes from 1, so 0 and size + 1 lie outside and give '0'.
        int Pos;
        char Class;
    };
    // A position on a trail byte gets the class of the whole character: position 3 of aソ is $5C, a
    // backslash on its own, yet gives '4'. After the a in a $82 $9F $89 $9F each of the four bytes
    // could be a lead, so only the bytes before tell that position 3 is a trail ('5') and position
    // 4 a lead ('6').
    const TClassCase cases[] = {
        {"before the text", "a", 0, '0'},
        {"beyond the text", "a", 2, '0'},
        {"NUL", std::string("a\0b", 3), 2, '0'},
        {"letter", "a", 1, '1'},
        {"digit", "9", 1, '1'},
        {"underscore", "_", 1, '1'},
        {"control byte", "\x01", 1, '1'},
        {"space", " ", 1, '0'},
        {"tab", "\t", 1, '0'},
        {"minus", "-", 1, '0'},
        {"vertical bar", "|", 1, '0'},
        {"grave", "`", 1, '0'},
        {"backslash", "\\", 1, '0'},
        {"tilde", "~", 1, '0'},
        {"byte $80", "\x80", 1, '0'},
        {"byte $A0", "\xA0", 1, '0'},
        {"half-width full stop", "\xA1", 1, '0'},
        {"half-width corner bracket", "\xA2", 1, '2'},
        {"half-width comma", "\xA4", 1, '0'},
        {"half-width middle dot", "\xA5", 1, '0'},
        {"half-width kana", "ｱ", 1, '2'},
        {"half-width semi-voicing mark", "\xDF", 1, '2'},
        {"lone lead at the end", "a\xE0", 2, '0'},
        {"ideographic space", "\x81\x40", 1, '0'},
        {"iteration mark", "\x81\x52", 2, '0'},
        {"last symbol", "\x81\xA4", 1, '0'},
        {"below full-width digits", "\x82\x4E", 1, '0'},
        {"full-width zero", "０", 1, '3'},
        {"full-width z", "ｚ", 2, '3'},
        {"after full-width z", "\x82\x9B", 1, '0'},
        {"first hiragana", "ぁ", 1, '5'},
        {"last hiragana", "ん", 2, '5'},
        {"after hiragana", "\x82\xF2", 1, '0'},
        {"first katakana", "ァ", 1, '4'},
        {"last katakana", "ヶ", 2, '4'},
        {"after katakana", "\x83\x97", 1, '0'},
        {"before kanji", "\x88\x9E", 1, '0'},
        {"first kanji", "亜", 2, '6'},
        {"trail byte $5C", "aソ", 3, '4'},
        {"trail byte after lead-valued run", "a\x82\x9F\x89\x9F", 3, '5'},
        {"lead after lead-valued run", "a\x82\x9F\x89\x9F", 4, '6'},
        {"lead after a trail of lead value", "ぁあ", 3, '5'},
        {"trail after lead-valued run", "ぁ\x89\x9F" "a", 4, '6'},
    };
    for (const TClassCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuardedText text(c.Text);
        EXPECT_EQ(CharClassAt(text.View(), c.Pos), c.Class);
    }
}

TEST(IsWholeWord, WordsEndWhereTheClassChanges)
{
    struct TWordCase
    {
        const char* Name;
        std::string Text;
        // Both in bytes, Start from 1: in 亜あいう亜 the hiragana begin at byte 3 and take 6.
        int Start, Length;
        bool Whole;
    };
    // A run is whole when the class differs on both sides. あいう stands between kanji and passes; ア
    // after ソ does not, both being katakana. In ソab the byte before a is $5C, but it belongs to a
    // katakana, so the letters are a word. A Start outside the text gives False.
    const TWordCase cases[] = {
        {"hiragana between kanji", "亜あいう亜", 3, 6, true},
        {"letters inside a word", "abcdef", 2, 3, false},
        {"word between blanks", "abc def", 5, 3, true},
        {"word at the start", "abc def", 1, 3, true},
        {"prefix of a word", "abc def", 5, 2, false},
        {"katakana after ソ", "ソア", 3, 2, false},
        {"katakana after ソ then kanji", "ソア亜", 1, 4, true},
        {"letters after ソ", "ソab", 3, 2, true},
        {"start below 1", "abc", 0, 1, false},
        {"start beyond the text", "abc", 4, 1, false},
    };
    for (const TWordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuardedText text(c.Text);
        EXPECT_EQ(IsWholeWord(text.View(), c.Start, c.Length), c.Whole);
    }
}

} // namespace
