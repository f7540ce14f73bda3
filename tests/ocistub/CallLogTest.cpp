// The stand-in's call log: off unless a test turns it on, so that a long-running client does
// not keep a line for every call it makes.
#include "StandinEngine.h"

#include <gtest/gtest.h>

using namespace Standin;

namespace {

std::string Log()
{
    std::string reply;
    EXPECT_EQ(Control("log", reply), 0);
    return reply;
}

void Command(const std::string& Text)
{
    std::string reply;
    EXPECT_EQ(Control(Text, reply), 0) << reply;
}

void Call(const char* Name)
{
    sword status = OCI_SUCCESS;
    BeginCall(Name, "", nullptr, status);
}

TEST(CallLog, KeepsNothingUntilTurnedOn)
{
    Command("reset");
    for (int i = 0; i < 100000; ++i)
        Call("OCIStmtFetch");
    EXPECT_EQ(Log(), "");
    Command("log on");
    Call("OCIStmtExecute");
    Call("OCIStmtFetch");
    EXPECT_EQ(Log(), "OCIStmtExecute\nOCIStmtFetch\n");
    Command("clearlog");
    Call("OCIStmtFetch");
    EXPECT_EQ(Log(), "OCIStmtFetch\n");
    Command("log off");
    Call("OCIStmtFetch");
    EXPECT_EQ(Log(), "OCIStmtFetch\n");
    Command("log on");
    Command("reset"); // back to the state the library loads in
    Call("OCIStmtFetch");
    EXPECT_EQ(Log(), "");
}

} // namespace
