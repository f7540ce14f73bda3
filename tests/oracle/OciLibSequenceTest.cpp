// The sequence reader against the stand-in: a number kept until posted, CURRVAL and its
// fallback in a new session, the database's cache of readers, and a change of sequence or
// database reaching the server.
#include "OciDataSetFixture.h"

#include "oracle/OciLibSequence.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

class OciSequence : public OciDataSet
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        InstallOCISequenceHooks();
        Exec("CREATE SEQUENCE EMP_SEQ");
        Exec("CREATE SEQUENCE DEPT_SEQ START WITH 100");
        Standin("clearlog");
    }
    TOCISequence* NewSequence(const std::string& Name)
    {
        auto* sequence = new TOCISequence(Owner.get());
        sequence->SetDatabaseName(DatabaseName);
        sequence->SetSequenceName(Name);
        return sequence;
    }
    // The texts the stand-in was asked to prepare since the last clear.
    static std::vector<std::string> Prepared()
    {
        std::istringstream log(Standin("log"));
        std::vector<std::string> texts;
        const std::string call = "OCIStmtPrepare ";
        for (std::string line; std::getline(log, line);)
            if (line.rfind(call, 0) == 0)
                texts.push_back(line.substr(call.size()));
        return texts;
    }
};

TEST_F(OciSequence, ANumberIsKeptUntilPostedUnlessAutoPost)
{
    // Three next values with a post between the second and the third.
    struct TCase
    {
        const char* Sequence;
        bool AutoPost;
        std::vector<double> Values;
    };
    for (const TCase& c : {TCase{"EMP_SEQ", false, {1, 1, 2}}, TCase{"DEPT_SEQ", true, {100, 101, 102}}}) {
        SCOPED_TRACE(c.Sequence);
        Standin("clearlog");
        TOCISequence* sequence = NewSequence(c.Sequence);
        sequence->SetAutoPost(c.AutoPost);
        std::vector<double> values{sequence->NextValue(), sequence->NextValue()};
        sequence->Post();
        values.push_back(sequence->NextValue());
        EXPECT_EQ(values, c.Values);
        // Prepared once for all of them.
        EXPECT_EQ(Prepared(), std::vector<std::string>{"select " + std::string(c.Sequence) +
                                                       ".NEXTVAL from dual "});
        EXPECT_EQ(sequence->CurrentValue(), c.Values.back());
    }
}

TEST_F(OciSequence, CurrentValueInANewSessionIsTheNextValue)
{
    TOCISequence* sequence = NewSequence("EMP_SEQ");
    EXPECT_EQ(sequence->CurrentValue(), 1);
    EXPECT_EQ(sequence->CurrentValue(), 1);
    EXPECT_EQ(Prepared(), (std::vector<std::string>{"select EMP_SEQ.CURRVAL from dual ",
                                                     "select EMP_SEQ.NEXTVAL from dual "}));
    // The call log holds no error codes; the database's OnError saw the server's answer.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ORA-08002"), std::string::npos) << Errors[0];

    // The session has a current value now: another reader reads it without taking a number.
    Standin("clearlog");
    EXPECT_EQ(NewSequence("EMP_SEQ")->CurrentValue(), 1);
    EXPECT_EQ(Prepared(), std::vector<std::string>{"select EMP_SEQ.CURRVAL from dual "});
    // The number the fallback took is kept until posted.
    EXPECT_EQ(sequence->NextValue(), 1);
    sequence->Post();
    EXPECT_EQ(sequence->NextValue(), 2);
}

TEST_F(OciSequence, AMissingSequenceReachesTheCaller)
{
    TOCISequence* sequence = NewSequence("NO_SEQ");
    for (auto read : {&TOCISequence::NextValue, &TOCISequence::CurrentValue}) {
        try {
            (sequence->*read)();
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find("ORA-02289"), std::string::npos) << E.Message();
        }
    }
}

TEST_F(OciSequence, TheDatabaseKeepsOneReaderPerNameUntilDisconnect)
{
    TOCISequence* sequence = Database->GetSequence("EMP_SEQ");
    EXPECT_EQ(Database->GetSequence("emp_seq"), sequence);
    EXPECT_EQ(Database->SequenceCount(), 1);
    EXPECT_EQ(sequence->DatabaseName(), DatabaseName);
    EXPECT_EQ(sequence->SequenceName(), "EMP_SEQ");
    EXPECT_EQ(sequence->NextValue(), 1);
    EXPECT_EQ(sequence->NextValue(), 1);

    // Its statement stays prepared between calls, and goes with the connection.
    Database->Close();
    EXPECT_EQ(Database->SequenceCount(), 0);
    EXPECT_EQ(LiveHandles(), 0);
    Database->Open();
    EXPECT_EQ(Database->GetSequence("EMP_SEQ")->NextValue(), 2);
}

// A database that keeps no connection disconnects when the reader's statement, its last user,
// is unprepared: the reader, freed with the cache, must outlive its own call.
TEST_F(OciSequence, AReaderOutlivesTheDisconnectItsOwnCallCauses)
{
    auto* loose = NewSilentDatabase("SCOTT/TIGER@ORCL", "OCIDatabase3");
    loose->SetKeepConnection(false);
    for (int i = 0; i < 20; ++i) {
        // Each call connects through the reader's statement and ends in a new session.
        EXPECT_EQ(loose->GetSequence("EMP_SEQ")->CurrentValue(), i + 1);
        EXPECT_FALSE(loose->Connected());
        EXPECT_EQ(loose->SequenceCount(), 0);
    }
}

TEST_F(OciSequence, AnotherSequenceOrDatabaseIsReadAtOnce)
{
    // A second database whose schema has an EMP_SEQ of its own.
    auto* other = NewSilentDatabase("SYSTEM/MANAGER@ORCL", "OCIDatabase2");
    other->SetDatabaseName(DatabaseName + "_2");
    other->Open();
    {
        TOCIStatement statement(other->Environment());
        statement.Prepare("CREATE SEQUENCE EMP_SEQ START WITH 500");
        statement.Execute(other->Service(), 1, 0, false, true);
    }
    struct TCase
    {
        const char* Change;
        void (TOCISequence::*Set)(const std::string&);
        std::string Value;
        double Next;
    };
    for (const TCase& c : {TCase{"sequence", &TOCISequence::SetSequenceName, "DEPT_SEQ", 100},
                           TCase{"database", &TOCISequence::SetDatabaseName, DatabaseName + "_2", 500}}) {
        SCOPED_TRACE(c.Change);
        TOCISequence* sequence = NewSequence("EMP_SEQ");
        const double first = sequence->NextValue();
        (sequence->*c.Set)(c.Value);
        EXPECT_EQ(sequence->NextValue(), c.Next);
        EXPECT_EQ(sequence->CurrentValue(), c.Next);
        // And back: the value read from the other one is not handed out as this one's.
        (sequence->*c.Set)(c.Change == std::string("sequence") ? "EMP_SEQ" : DatabaseName);
        EXPECT_EQ(sequence->CurrentValue(), first);
    }
}

} // namespace
