// The dump form in the test's own process, where its database can be made to fail while it
// disconnects: the comparison program waits for the dump program, so the close must go on.
#include "OciTestHome.h"

#include "TestFiles.h"
#include "dump/DumpForm.h"
#include "dump/EdProp.h"
#include "framework/Streaming.h"
#include "editor/EditorLines.h"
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
    // The work file is whole, but an error was shown: the run failed.
    EXPECT_EQ(form->ExitCode(), 1);
}

// Each of the form's six dump routines runs its own kind into the line buffer; SCOTT owns
// nothing, so each leaves its title between the rules and the kind's empty ending.
TEST_F(DumpFormClose, EachDumpRoutineWritesItsKind)
{
    // Kind 7 dumps nothing: the buffer is left to the routines.
    std::unique_ptr<DumpProgram::TForm1> form(
        CreateForm<DumpProgram::TForm1>(nullptr, std::vector<std::string>{"SCOTT", "TIGER", "ORCL", "1", "7"}));
    ASSERT_TRUE(form->OCIDatabase1()->Connected());
    using TRoutine = void (DumpProgram::TForm1::*)();
    const std::string rule(65, '-');
    struct Case
    {
        TRoutine Routine;
        const char* Title;
        bool EmptyEnding; // two empty lines after the rows
    };
    const Case cases[] = {
        {&DumpProgram::TForm1::DumpTableColumns, "TABLE COLUMNS", true},
        {&DumpProgram::TForm1::DumpIndexColumns, "INDEX COLUMNS", true},
        {&DumpProgram::TForm1::DumpTables, "TABLE", true},
        {&DumpProgram::TForm1::DumpSource, "SOURCE", true},
        {&DumpProgram::TForm1::DumpViews, "View", false},
        {&DumpProgram::TForm1::DumpTriggers, "Trigger", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        form->Editor1Lines().Clear();
        (form.get()->*c.Routine)();
        std::string expected = rule + "\r\n" + c.Title + "\r\n" + rule + "\r\n";
        if (c.EmptyEnding)
            expected += "\r\n\r\n";
        EXPECT_EQ(form->Editor1Lines().Text(), expected);
    }
    EXPECT_EQ(Reported, std::vector<std::string>{});
    EXPECT_EQ(form->ExitCode(), 0);
}

// Editor1 is the editor control, hidden on the 0 by 0 form, holding the buffer's values.
TEST_F(DumpFormClose, Editor1IsATextEditorThatTakesTheErrors)
{
    std::unique_ptr<DumpProgram::TForm1> form(
        CreateForm<DumpProgram::TForm1>(nullptr, std::vector<std::string>{"SCOTT", "TIGER", "ORCL", "1", "7"}));
    TTextEditor* editor = form->Editor1();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Owner(), form.get());
    EXPECT_EQ(editor->Parent(), form.get());
    EXPECT_EQ(&form->Editor1Lines(), editor->Lines());
    EXPECT_TRUE(editor->ReadOnly());
    EXPECT_FALSE(editor->WordWrap());
    EXPECT_EQ(editor->WrapOption()->WrapByte(), 80);
    EXPECT_EQ(editor->UndoListMax(), 64);
    EXPECT_EQ(editor->Font()->Name(), "FixedSys");
    // The run (kind 7: no dump) began with an empty buffer.
    EXPECT_EQ(editor->Lines()->Text(), "");
    std::unique_ptr<Exception> error = std::make_unique<Exception>("ORA-00001: stand-in error");
    form->OCIDatabase1()->OnError()(form->OCIDatabase1(), error);
    EXPECT_EQ(editor->Lines()->Text(), "ORA-00001: stand-in error\r\n");
}

// EditorProp1 is owned by the form and stays at the holder's defaults: nothing reads it.
TEST_F(DumpFormClose, EditorProp1IsAHolderAtItsDefaults)
{
    std::unique_ptr<DumpProgram::TForm1> form(
        CreateForm<DumpProgram::TForm1>(nullptr, std::vector<std::string>{"SCOTT", "TIGER", "ORCL", "1", "7"}));
    TEditorProp* holder = form->EditorProp1();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Owner(), form.get());
    std::unique_ptr<TEditorProp> fresh(CreateStoreComponent<TEditorProp>(nullptr));
    auto streamed = [](TEditorProp* H) {
        TMemoryStream stream;
        WriteComponent(&stream, H);
        return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    };
    EXPECT_EQ(streamed(holder), streamed(fresh.get()));
}

} // namespace
