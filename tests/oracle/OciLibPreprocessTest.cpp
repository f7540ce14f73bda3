// The SQL preprocessor: parameters and macros found and expanded, comments, literals and
// quoted names skipped, the updating table and the ORDER position, for every combination of
// the query's checks.
#include "oracle/OciLibQuery.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// How the query calls the preprocessor: with new collections for the checks that are on
// (the query's macros giving the values), expanding only (the query's own collections,
// creating nothing), or to find the table and ORDER position alone.
enum TPrepMode { mBoth, mParamsOnly, mMacrosOnly, mNeither, mExpandOnly };

// One row of the table: an input text, the way of calling, and all that the call must give back.
// Rows are filled by position, so the order of the fields matters, and a new field belongs at the
// end with a default or every row has to change.
struct PrepCase
{
    const char* Name;
    std::string Text;
    TPrepMode Mode;
    // Parameters in order, a case-sensitive one in double quotes; macros created.
    std::string Params, Macros;
    // Table is the text as it stands after expansion, with the double quotes or parentheses around
    // it kept; it is empty when no table is found, as for "select 1 fromdual".
    std::string Processed, Table;
    // Both positions count from 1, and -1 means no ORDER outside parentheses. OrderPos is in the
    // processed text, SourceOrderPos in Text, so they part when a macro before ORDER changes the
    // length: in ShorteningMacro the 11 characters of &tabname_xx become the single T, giving 39
    // against 49.
    int OrderPos, SourceOrderPos;
    // By name, a repeated reference gives one parameter; by number, each reference gives its own,
    // so :x and :X yield "X" or "X,X". Rows that leave out the last two fields get these defaults.
    TOCIParamBindMode Bind = pbByName;
    char MacroChar = '&';
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PrepCase. Without it a failing case would be shown as a dump of the bytes of the struct.
void PrintTo(const PrepCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// Flattens the collection into one string, so that a single comparison checks the count, order,
// names and case sensitivity together. An empty collection gives "".
std::string ParamNames(TOciParams& Params)
{
    std::string names;
    for (int i = 0; i < Params.Count(); ++i) {
        TOciParam* param = Params.Items(i);
        // The quotes keep :"Name" apart from a plain name, which is expected in upper case: the
        // first is listed as "Name" within quotes, :name as NAME.
        const char* quote = param->IsCaseSensitive() ? "\"" : "";
        names.append(i ? "," : "").append(quote).append(param->Name()).append(quote);
    }
    return names;
}

// Lists the names from index From on, which lets the caller skip macros it put in itself. When
// From equals the count the loop does not run and the result is empty.
std::string MacroNames(TOCIMacros& Macros, int From)
{
    std::string names;
    for (int i = From; i < Macros.Count(); ++i)
        names.append(i > From ? "," : "").append(Macros.Items(i)->Name());
    return names;
}

// The query's macros: one that keeps the length of its reference's name, one that shortens
// the text and one that lengthens it.
void AddQueryMacros(TOCIMacros& Macros)
{
    // The macro character goes with the name, so even TAB shortens the text: &tab has four
    // characters and EMP three. The table's expected positions and texts depend on these values.
    const char* values[][2] = {{"TAB", "EMP"}, {"TABNAME_XX", "T"}, {"LONG", "a_much_longer_name"}};
    for (auto& v : values) {
        TOCIMacro* macro = Macros.Add();
        macro->SetName(v[0]);
        macro->SetValue(Variant(v[1]));
    }
}
// Must equal the number of rows in values above. Too small, and the query's own macros would be
// reported as additions in every case; too large, and a macro really added could be missed.
constexpr int kQueryMacros = 3;

// Each CR is replaced by one blank and not removed, so the length stays the same and ORDER is at
// 19 in both texts: 8 characters, CR LF, 6 characters, CR LF.
const std::string kLines = "select *\r\nfrom t\r\norder by 1\r\n";
const std::string kLinesProcessed = "select * \nfrom t \norder by 1 \n";

// A macro the query doesn't know expands to nothing but is still listed as created, as NOTHING is.
// Matching ignores case across quoting: after :"Name", a plain :name adds no second parameter by
// name, and &"tab" takes the value of TAB while its new macro keeps the lower-case name.
const PrepCase kCases[] = {
    // Parameters.
    {"OneNameByName", "select * from EMP where ENAME = :name", mBoth, "NAME", "",
     "select * from EMP where ENAME = :name", "EMP", -1, -1},
    {"RepeatedByName", "select * from t where a = :x or b = :X", mBoth, "X", "",
     "select * from t where a = :x or b = :X", "t", -1, -1},
    {"RepeatedByNumber", "select * from t where a = :x or b = :X", mBoth, "X,X", "",
     "select * from t where a = :x or b = :X", "t", -1, -1, pbByNumber},
    {"QuotedMixedCase", "select * from t where a = :\"Name\" and b = :name", mBoth,
     "\"Name\"", "", "select * from t where a = :\"Name\" and b = :name", "t", -1, -1},
    {"QuotedNameToEnd", "select :\"ab", mBoth, "\"ab\"", "", "select :\"ab", "", -1, -1},
    {"AssignmentIsNoParameter", "begin :r := 1; x:=2; end;", mBoth, "R", "",
     "begin :r := 1; x:=2; end;", "", -1, -1},
    {"NameBytes", "select :a#$9_z, :1 from dual", mBoth, "A#$9_Z,1", "",
     "select :a#$9_z, :1 from dual", "dual", -1, -1},
    // Comments, literals and quoted names hide references and keywords.
    {"LiteralWithDoubledQuote", "select 'it''s -- :no' from t where a = :yes", mBoth, "YES", "",
     "select 'it''s -- :no' from t where a = :yes", "t", -1, -1},
    {"QuotedNameHidesColon", "select \"a:b\" from t", mBoth, "", "", "select \"a:b\" from t", "t",
     -1, -1},
    {"BlockComment", "select /* from x :p &tab order */ a from t", mBoth, "", "",
     "select /* from x :p &tab order */ a from t", "t", -1, -1},
    {"LineCommentEndsAtLF", "a -- :x\n:y", mBoth, "Y", "", "a -- :x\n:y", "", -1, -1},
    {"LineCommentEndsAtCR", "select a -- :x\r\nfrom t where b = :y", mBoth, "Y", "",
     "select a -- :x \nfrom t where b = :y", "t", -1, -1},
    // The table and ORDER.
    {"OrderBy", "select * from emp order by 1", mBoth, "", "", "select * from emp order by 1",
     "emp", 19, 19},
    {"SubqueryTable", "select * from (select 1 from dual order by 1) x", mBoth, "", "",
     "select * from (select 1 from dual order by 1) x", "(select 1 from dual order by 1)", -1,
     -1},
    {"OrderAfterParenthesis", "select * from (t)order by 1", mBoth, "", "",
     "select * from (t)order by 1", "(t)", 18, 18},
    {"FromWithoutSeparator", "select 1 fromdual", mBoth, "", "", "select 1 fromdual", "", -1, -1},
    {"OrderInLongerWord", "select orders from t order by 1", mBoth, "", "",
     "select orders from t order by 1", "t", 22, 22},
    {"OrderAtEnd", "select * from t order", mBoth, "", "", "select * from t order", "t", 17, 17},
    {"QuotedTable", "select * from \"My Tab\" t", mBoth, "", "", "select * from \"My Tab\" t",
     "\"My Tab\"", -1, -1},
    {"TableEndsAtComma", "select * from a, b", mBoth, "", "", "select * from a, b", "a", -1, -1},
    {"TabsAndUpperCase", "SELECT *\tFROM\t\tEMP\tWHERE 1 = 1", mBoth, "", "",
     "SELECT *\tFROM\t\tEMP\tWHERE 1 = 1", "EMP", -1, -1},
    {"NothingAfterFrom", "select * from ", mBoth, "", "", "select * from ", "", -1, -1},
    {"EndsInFrom", "select * from", mBoth, "", "", "select * from", "", -1, -1},
    {"Empty", "", mBoth, "", "", "", "", -1, -1},
    // Macros.
    {"MacroTable", "select * from &tab", mBoth, "", "TAB", "select * from EMP", "EMP", -1, -1},
    {"QuotedMacroName", "select * from &\"tab\" x", mBoth, "", "tab", "select * from EMP x",
     "EMP", -1, -1},
    {"UndefinedMacroRemoved", "select * from t &nothing", mBoth, "", "NOTHING",
     "select * from t ", "t", -1, -1},
    {"ShorteningMacro", "select * from &tabname_xx where a = 1 and b = 2 order by c", mBoth, "",
     "TABNAME_XX", "select * from T where a = 1 and b = 2 order by c", "T", 39, 49},
    {"LengtheningMacro", "select * from &long order by c", mBoth, "", "LONG",
     "select * from a_much_longer_name order by c", "a_much_longer_name", 34, 21},
    {"MacroAndParameter", "select &tab.x from &tab where a = :a", mBoth, "A", "TAB",
     "select EMP.x from EMP where a = :a", "EMP", -1, -1},
    {"OtherMacroChar", "select * from %tab where a & b", mBoth, "", "TAB",
     "select * from EMP where a & b", "EMP", -1, -1, pbByName, '%'},
    {"ExpandOnly", "select &cols from &tab order by 1", mExpandOnly, "", "",
     "select  from EMP order by 1", "EMP", 18, 24},
    {"MacrosWithoutParams", "select * from &tab where a = :a", mMacrosOnly, "", "TAB",
     "select * from EMP where a = :a", "EMP", -1, -1},
    {"ParamsWithoutMacros", "select * from &tab where a = :a", mParamsOnly, "A", "",
     "select * from &tab where a = :a", "&tab", -1, -1},
    {"ScanOnly", "select * from &tab where a = :a order by 1", mNeither, "", "",
     "select * from &tab where a = :a order by 1", "&tab", 33, 33},
    // A name never ends inside a double-byte character: 燿 is E0 A0, a lead byte that is a
    // name byte and a trail byte that is not.
    {"DoubleByteNames", "select :x燿 from t &y燿", mBoth, "X燿", "Y燿", "select :x燿 from t ", "t", -1,
     -1},
    // Lines joined with CR LF: every CR becomes a blank, under every combination of checks.
    {"LineEndsAfterFrom", "select *\r\nfrom\r\n t\r\n", mBoth, "", "", "select * \nfrom \n t \n", "t",
     -1, -1},
    {"LinesBoth", kLines, mBoth, "", "", kLinesProcessed, "t", 19, 19},
    {"LinesParamsOnly", kLines, mParamsOnly, "", "", kLinesProcessed, "t", 19, 19},
    {"LinesMacrosOnly", kLines, mMacrosOnly, "", "", kLinesProcessed, "t", 19, 19},
    {"LinesNeither", kLines, mNeither, "", "", kLinesProcessed, "t", 19, 19},
    {"LinesExpandOnly", kLines, mExpandOnly, "", "", kLinesProcessed, "t", 19, 19},
};

// The fixture is empty because each case builds its own collections in the test body, so nothing
// carries over from one row to the next.
class PreprocessTest : public testing::TestWithParam<PrepCase>
{
};

TEST_P(PreprocessTest, FindsParametersMacrosTableAndOrder)
{
    const PrepCase& c = GetParam();
    TOCIMacros queryMacros;
    AddQueryMacros(queryMacros);
    // The query's parameters are passed in expand-only mode alone, while newParams stays out of
    // that call. Keeping the two apart shows which collection a parameter was added to.
    TOciParams queryParams, newParams;
    TOCIMacros newMacros;
    const bool byName = c.Bind == pbByName;
    TOCIPreprocessed result;
    if (c.Mode == mExpandOnly) {
        // The query's macros are passed twice, as the collection to work on and as the source of
        // values. With both creation flags false, the unknown &cols must vanish from the text
        // without being added.
        result = PreprocessSQL(c.Text, &queryParams, &queryMacros, &queryMacros, byName, false,
                               false, c.MacroChar);
    } else {
        // A null collection turns off that kind of reference, which then stays in the text as
        // written: without macros, &tab itself is the table.
        TOciParams* params = c.Mode == mBoth || c.Mode == mParamsOnly ? &newParams : nullptr;
        TOCIMacros* macros = c.Mode == mBoth || c.Mode == mMacrosOnly ? &newMacros : nullptr;
        // The flags follow from the pointers, but in the opposite order: the collections come
        // parameters first, the flags macros first. Swapping the two flags would still compile.
        result = PreprocessSQL(c.Text, params, macros, &queryMacros, byName, macros != nullptr,
                               params != nullptr, c.MacroChar);
    }
    EXPECT_EQ(ParamNames(newParams), c.Params);
    EXPECT_EQ(queryParams.Count(), 0);
    EXPECT_EQ(MacroNames(newMacros, 0), c.Macros);
    EXPECT_EQ(MacroNames(queryMacros, kQueryMacros), "") << "the query's macros are not added to";
    EXPECT_EQ(result.Text, c.Processed);
    EXPECT_EQ(result.TableName, c.Table);
    EXPECT_EQ(result.OrderPos, c.OrderPos);
    EXPECT_EQ(result.SourceOrderPos, c.SourceOrderPos);
    // Every macro created here must start as a string, including one with no counterpart in the
    // query. The loop does nothing for cases that create none.
    for (int i = 0; i < newMacros.Count(); ++i)
        EXPECT_EQ(newMacros.Items(i)->MacroType(), mtString);
}

INSTANTIATE_TEST_SUITE_P(Texts, PreprocessTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PrepCase>& Info) {
                             // The row's name becomes the last part of the test's name, so it must
                             // be unique in the table and hold only letters, digits and
                             // underscores, as GoogleTest demands.
                             return std::string(Info.param.Name);
                         });

TEST(PreprocessParamsTest, DesignTimeParametersAreInputs)
{
    for (bool designing : {false, true}) {
        TOciParams params;
        PreprocessSQL("select :a, :b from dual", &params, nullptr, nullptr, true, false, true, '&',
                      designing);
        // An assertion that ends the test, since the loop below would otherwise check too few or
        // too many parameters.
        ASSERT_EQ(params.Count(), 2);
        for (int i = 0; i < params.Count(); ++i)
            EXPECT_EQ(params.Items(i)->OParamType(), designing ? odIn : odUnknown)
                << "designing " << designing;
    }
}

TEST(PreprocessParamsTest, ExistingParameterIsNotAddedAgainByName)
{
    TOciParams params;
    // The name is stored in upper case, the form an unquoted :a is given, so :a finds it and only
    // B is appended after it.
    params.Add()->SetName("A");
    PreprocessSQL("select :a, :b from dual", &params, nullptr, nullptr, true, false, true, '&');
    EXPECT_EQ(ParamNames(params), "A,B");
}

TEST(PreprocessMacrosTest, MacroOfTheNewCollectionGivesNothingWithoutTheQuerys)
{
    // A macro already in the new collection with a value, but unknown to the query's
    // collection: the query's collection decides, so the reference goes.
    TOCIMacros queryMacros, newMacros;
    TOCIMacro* stale = newMacros.Add();
    stale->SetName("M");
    stale->SetValue(Variant("x"));
    const TOCIPreprocessed result =
        PreprocessSQL("select &m from t", nullptr, &newMacros, &queryMacros, true, true, false, '&');
    // Two blanks remain, the one before and the one after the removed reference.
    EXPECT_EQ(result.Text, "select  from t");
    // The macro already there is matched by name, so &m neither adds a second M nor removes the
    // first.
    EXPECT_EQ(newMacros.Count(), 1);
}

} // namespace
