// Shared main of every test executable.
#include <gtest/gtest.h>
#include <windows.h>

// Every 8-bit text of the system is code page 932; the run must be set up for it
// (LC_ALL=ja_JP.UTF-8 under Wine), or the double-byte tests prove nothing.
TEST(Platform, AnsiCodePageIs932)
{
    EXPECT_EQ(GetACP(), 932u);
}

int main(int argc, char** argv)
{
    // A crashing test must not wait on a Wine error dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
