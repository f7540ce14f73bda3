// Aliases of the client's names file.
#include "OciTestHome.h"

#include <ostream>

namespace {

// Turns the list into a vector, so that one comparison checks count, order and text.
std::vector<std::string> Items(const TStrings& List)
{
    std::vector<std::string> items;
    for (int i = 0; i < List.Count(); ++i)
        items.push_back(List[i]);
    return items;
}

struct AliasCase
{
    const char* Name;
    // A std::string and not a char pointer, because one case has a NUL inside its text.
    std::string Text;
    std::vector<std::string> Expected;
};

void PrintTo(const AliasCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class NamesFileScan : public testing::TestWithParam<AliasCase>
{
};

TEST_P(NamesFileScan, ListsTheAliasesAtDepthZero)
{
    // The scan only appends what it finds; the expected order is that of the text.
    TStringList list;
    ScanNamesFileAliases(GetParam().Text, &list);
    EXPECT_EQ(Items(list), GetParam().Expected);
}

// Only A.WORLD and C_1 stand outside parentheses. Names such as ADDRESS also precede an equals
// sign but lie deeper, and B is inside a comment.
const char kNested[] =
    "# names file\r\n"
    "A.WORLD =\r\n"
    "  (DESCRIPTION =\r\n"
    "    (ADDRESS_LIST =\r\n"
    "      (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))\r\n"
    "      (ADDRESS = (PROTOCOL = TCP)(HOST = db2)(PORT = 1521)))\r\n"
    "    (CONNECT_DATA = (SERVICE_NAME = orcl.world)))\r\n"
    "# B = (DESCRIPTION = (ADDRESS = (HOST = old)))\r\n"
    "C_1 = (DESCRIPTION = (ADDRESS = (HOST = c1)))\r\n";

// Quotes and comments hide parentheses from the depth count: if the three in '(((' were counted, Y
// would appear to be nested and be lost. The NUL case passes its length, 5 + 1 + 5 = 11, since
// otherwise the string would end at the NUL before the scan saw it.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, NamesFileScan,
    testing::Values(
        AliasCase{"Nested", kNested, {"A.WORLD", "C_1"}},
        AliasCase{"ParenInQuotes", "X = (D = (P = '((('))\r\nY = (a)\r\n", {"X", "Y"}},
        AliasCase{"ParenInComment", "X = (D = 1 # (((\r\n)\r\nY=(a)", {"X", "Y"}},
        AliasCase{"QuoteInComment", "# it's\r\nX=(a)\r\nZ=(b)", {"X", "Z"}},
        AliasCase{"HashInQuotes", "X=(a='#')\r\nY=(b)", {"X", "Y"}},
        AliasCase{"AliasCharacters", "my-db$1#x.dom = (a)\nq2=(b)", {"my-db$1#x.dom", "q2"}},
        AliasCase{"SeveralNames", "A, B.W = (x)\n9Z=(y)", {"A", "B.W", "9Z"}},
        AliasCase{"StopsAtNul", std::string("A=(x)\0B=(y)", 11), {"A"}},
        AliasCase{"LfOnlyComment", "#c\nA=(x)", {"A"}},
        AliasCase{"Empty", "", {}},
        // A double-byte character whose trail byte is a letter starts no alias.
        AliasCase{"DoubleByte", "\x83\x41=(a)\r\nB=(b)", {"B"}}),
    [](const testing::TestParamInfo<AliasCase>& info) { return info.param.Name; });

// A plain test may share the suite's name because the parameterised ones are registered under the
// prefix Fixtures/.
TEST(NamesFileScan, TooManyClosingParentheses)
{
    TStringList list;
    try {
        ScanNamesFileAliases("A=(x)\r\nB=(y))\r\nC=(z)", &list);
        FAIL() << "no error";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), "OAE105/DB - Too many close braces in names file after alias [B]");
    }
    // The extra parenthesis takes the depth below zero after B. The aliases found so far stay in
    // the list, and C is not reached.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A", "B"}));

    list.Clear();
    try {
        // With no alias read yet, the brackets in the message are empty.
        ScanNamesFileAliases(")", &list);
        FAIL() << "no error";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), "OAE105/DB - Too many close braces in names file after alias []");
    }
}

class NamesFileAliases : public OciHomeTest
{
};

TEST_F(NamesFileAliases, ReadsTheNamesFileTheLoaderFound)
{
    std::string home = MakeHome("home", "8.1.7");
    WriteFile(home + "\\Network\\Admin\\TNSNames.ora", kNested);
    SetPath({home + "\\Bin"});
    TStringList list;
    // An old entry, to show that reading replaces the list's contents.
    list.Add("stale");
    ReadNamesFileAliases(&list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A.WORLD", "C_1"}));
}

TEST_F(NamesFileAliases, ALocalHomeOffersLocalFirst)
{
    std::string home = MakeHome("home", "9.2");
    WriteFile(Root + "admin\\TNSNames.ora", "PROD = (x)\r\n");
    WriteKey("\\Software\\Oracle",
             {{"ORACLE_HOME", home}, {"PO8", "YES"}, {"TNS_ADMIN", Root + "admin\\"}});
    SetPath({home + "\\Bin"});
    SetOCIClientMode(2);
    TStringList list;
    ReadNamesFileAliases(&list);
    // TNS_ADMIN leads to a directory outside the home. The <LOCAL> entry is not in the file but is
    // put ahead of its aliases.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"<LOCAL>", "PROD"}));
}

TEST_F(NamesFileAliases, AMissingNamesFileGivesNoAliases)
{
    std::string home = MakeHome("home", "9.2");
    SetPath({home + "\\Bin"});
    TStringList list;
    list.Add("stale");
    // A missing file is not an error: the list is emptied and nothing is raised.
    ReadNamesFileAliases(&list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(NamesFileAliases, NoClientLeavesTheListAlone)
{
    SetOCIClientMode(2);
    TStringList list;
    list.Add("kept");
    // The client is looked for before the list is cleared, so the failure leaves the caller's
    // entries as they were.
    EXPECT_THROW(ReadNamesFileAliases(&list), EOCIDBError);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"kept"}));
}

} // namespace
