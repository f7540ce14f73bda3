// The dump form in the test's own process, where its database can be made to fail while it
// disconnects: the comparison program waits for the dump program, so the close must go on.
#include "OciTestHome.h"

#include "TestFiles.h"
#include "dump/DumpForm.h"
#include "oracle/OciLibDatabase.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class DumpFormClose : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        MakeStandinHome("9.2");
        // The work file goes to a temporary folder of the test's own.
        Temp = Root + "temp";
        ASSERT_TRUE(ForceDirectories(Temp));
        for (const char* name : {"TEMP", "TMP"}) {
            char value[MAX_PATH] = {};
            GetEnvironmentVariableA(name, value, sizeof value);
            FSaved.emplace_back(name, value);
            SetEnvironmentVariableA(name, Temp.c_str());
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : FSaved)
            SetEnvironmentVariableA(name.c_str(), value.c_str());
        OciHomeTest::TearDown();
    }

    std::string Temp;

private:
    std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST_F(DumpFormClose, AFailingDisconnectIsShownAndTheFormStillCloses)
{
    std::unique_ptr<DumpProgram::TForm1> form(
        CreateForm<DumpProgram::TForm1>(nullptr, std::vector<std::string>{"SCOTT", "TIGER", "ORCL", "1", "7"}));
    ASSERT_TRUE(form->OCIDatabase1()->Connected());
    ASSERT_EQ(Reported, std::vector<std::string>{});
    // As when the server went during the dump and the session cannot be ended.
    form->OCIDatabase1()->SetAfterDisconnect(
        [](TObject*) { throw EDatabaseError("ORA-03113: end-of-file on communication channel"); });
    form->Show();
    for (int i = 0; i < 1000 && form->Visible(); ++i) {
        Application->ProcessMessages();
        Sleep(5);
    }
    EXPECT_FALSE(form->Visible()) << "the close was abandoned";
    EXPECT_FALSE(form->OCIDatabase1()->Connected());
    EXPECT_EQ(Reported, std::vector<std::string>{"ORA-03113: end-of-file on communication channel"});
    EXPECT_EQ(ReadFileBytes(Temp + "\\OraWork1.txt"), "");
    EXPECT_EQ(form->ExitCode(), 0);
}

} // namespace
