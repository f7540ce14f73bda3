#include "dump/WorkFile.h"

#include "framework/System.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Sets an environment variable for one test and puts the old value back.
class TEnvGuard
{
public:
    TEnvGuard(const char* name, const std::string& value) : FName(name)
    {
        char buffer[32768];
        DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
        FHad = n > 0 && n < sizeof buffer;
        if (FHad)
            FOld.assign(buffer, n);
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~TEnvGuard() { SetEnvironmentVariableA(FName, FHad ? FOld.c_str() : nullptr); }

private:
    const char* FName;
    std::string FOld;
    bool FHad = false;
};

} // namespace

TEST(MakeLoginStr, Table)
{
    struct Case
    {
        const char* user;
        const char* password;
        const char* host;
        const char* expected;
    };
    const Case cases[] = {
        {"scott", "tiger", "", "scott/tiger"},
        {"scott", "tiger", "orcl", "scott/tiger@orcl"},
        {"", "tiger", "orcl", ""},
        {"scott", "", "orcl", ""},
        {"", "", "", ""},
        {" a ", " b ", " c ", " a / b @ c "}, // nothing trimmed
        {"\x83\x86\x81\x5B\x83\x55", "p@ss", "host/x", "\x83\x86\x81\x5B\x83\x55/p@ss@host/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeLoginStr(c.user, c.password, c.host), c.expected)
            << c.user << "|" << c.password << "|" << c.host;
}

TEST(WorkFileName, NameWithinTempPath)
{
    struct Case
    {
        const char* temp;
        int side;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\TEMP", 1, "C:\\TEMP\\OraWork1.txt"},
        {"C:\\TEMP\\", 1, "C:\\TEMP\\OraWork1.txt"},
        {"C:\\TEMP\\", 2, "C:\\TEMP\\OraWork2.txt"},
        {"C:\\TEMP", 0, "C:\\TEMP\\OraWork0.txt"},
        {"C:\\TEMP", 12, "C:\\TEMP\\OraWork12.txt"},
        {"C:\\TEMP", -3, "C:\\TEMP\\OraWork-3.txt"},
        // "表" ends in $5C as its trail byte: that is no delimiter.
        {"C:\\\x95\x5C", 1, "C:\\\x95\x5C\\OraWork1.txt"},
        {"C:\\\x95\x5C\\", 1, "C:\\\x95\x5C\\OraWork1.txt"},
        // A lone lead byte at the end is one byte.
        {"C:\\a\x95", 1, "C:\\a\x95\\OraWork1.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkFileNameIn(c.temp, c.side), c.expected) << c.temp << " " << c.side;
}

TEST(WorkFileName, UsesSystemTempPath)
{
    char temp[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof temp, temp);
    ASSERT_GT(n, 0u);
    std::string expected(temp, n);
    if (expected.back() != '\\')
        expected += '\\';
    EXPECT_EQ(WorkFileName(1), expected + "OraWork1.txt");
    EXPECT_EQ(WorkFileName(2), expected + "OraWork2.txt");
}

TEST(WorkFileName, TempPathLongerThanClassicBuffer)
{
    // Fewer than MAX_PATH characters, but more than 257 bytes in code page 932.
    std::string longTemp = "C:\\";
    while (longTemp.size() < 400)
        longTemp += "\x93\xFA\x96\x7B\x95\x5C\x8E\xA6\x83\x74\x83\x48\x83\x8B\x83\x5F\\";
    TEnvGuard tmp("TMP", longTemp);
    TEnvGuard temp("TEMP", longTemp);
    EXPECT_EQ(WorkFileName(2), longTemp + "OraWork2.txt");
}

// The system cannot give a temporary path longer than a path may be: then there is no work
// file, rather than one in the root of the current drive.
TEST(WorkFileName, NoTemporaryFolderIsAnError)
{
    std::string tooLong = "C:\\" + std::string(300, 'a');
    TEnvGuard tmp("TMP", tooLong);
    TEnvGuard temp("TEMP", tooLong);
    char buffer[MAX_PATH + 1];
    ASSERT_EQ(GetTempPathA(sizeof buffer, buffer), 0u) << "the system call did not fail";
    try {
        WorkFileName(1);
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        // The system's reason reaches the user.
        EXPECT_EQ(e.Message().rfind("Cannot find the temporary folder. ", 0), 0u) << e.Message();
    }
}

TEST(WorkFileName, AnEmptyTempPathIsAnError)
{
    for (const std::string& temp : {std::string(), std::string("\0C:\\TEMP", 8)})
        EXPECT_THROW(WorkFileNameIn(temp, 1), EOSError) << testing::PrintToString(temp);
}
