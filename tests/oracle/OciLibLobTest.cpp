// LOB locators against the stand-in: a CLOB read in characters, locators never filled, a
// temporary LOB, which locators are freed, and the calls each client version makes.
#include "OciLibSessionFixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using TCalls = std::vector<std::string>;

// 10 characters in 17 bytes: seven double-byte ones, then three single-byte.
const char kJapanese[] = "あいうえお漢字ABC";

// The tests share one statement and one define variable: Fetch builds both, Locator reads the
// locator's pointer out of the variable, and that pointer is usable only while Column lives.
class OciLibLob : public OciLibSession
{
protected:
    // The entry points called since the last "clearlog" whose names start with Prefix.
    static TCalls Calls(const std::string& Prefix)
    {
        TCalls calls;
        for (const std::string& line : LogLines(Prefix))
            calls.push_back(line.substr(0, line.find(' ')));
        return calls;
    }
    void TearDown() override
    {
        // The variable goes before the statement it was bound to, and both go before the base
        // class's TearDown, because the statement was made on its Env.
        Column.reset();
        Statement.reset();
        OciLibSession::TearDown();
    }

    void MakeTable()
    {
        Run("CREATE TABLE TL (ID NUMBER(4), CL CLOB, BL BLOB)");
        Run(std::string("INSERT INTO TL VALUES (1, '") + kJapanese + "', NULL)");
        Run("INSERT INTO TL VALUES (2, NULL, NULL)");
    }

    // Fetches column Column (otCLOB or otBLOB) of the row with Id into Column.
    void Fetch(const std::string& Name, TOCIVarDataType Type, int Id)
    {
        Statement = std::make_unique<TOCIStatement>(Env.get());
        Statement->Prepare("SELECT " + Name + " FROM TL WHERE ID = " + std::to_string(Id));
        Column = std::make_unique<TOCIVariable>();
        Column->SetVarType(odDefine);
        Column->SetDataType(Type);
        Column->SetPosition(1);
        Column->BindTo(Statement.get());
        // Executing with a count of 1 also brings in the row, so Column can be read at index 0
        // with no separate fetch.
        Statement->Execute(Service.get(), 1, 0, false, false);
    }
    void* Locator()
    {
        void* locator = nullptr;
        Column->GetData(0, &locator, dkNative);
        return locator;
    }

    std::unique_ptr<TOCIStatement> Statement;
    std::unique_ptr<TOCIVariable> Column;
};

TEST_F(OciLibLob, AClobIsMeasuredAndReadInCharacters)
{
    Connect();
    MakeTable();
    Fetch("CL", otCLOB, 1);
    ASSERT_TRUE(Column->HasValue(0));
    TOCIIntLocator lob(Service.get(), Locator());
    EXPECT_TRUE(lob.IsInit());
    EXPECT_EQ(lob.Length(), 10u);

    char buffer[32] = {};
    ub4 amount = 4;
    // Offset and amount count characters, starting at 1, while the buffer size counts bytes:
    // characters 3 to 6 are うえお漢, 8 bytes, and the zeroed buffer ends the string.
    lob.Read(3, amount, buffer, sizeof buffer);
    EXPECT_EQ(amount, 4u);
    EXPECT_EQ(std::string(buffer), "うえお漢");

    amount = 10;
    std::string all(32, '\0');
    lob.Read(1, amount, all.data(), static_cast<ub4>(all.size()));
    // c_str() stops at the first zero byte, so the 17 bytes read are compared without the 15 bytes
    // of padding left in the string of 32.
    EXPECT_EQ(all.c_str(), std::string(kJapanese));
}

TEST_F(OciLibLob, ALocatorNeverFilledIsNoValue)
{
    Connect();
    MakeTable();
    {
        TOCIIntLocator fresh(Service.get());
        Standin("clearlog");
        EXPECT_FALSE(fresh.IsInit());
        EXPECT_EQ(fresh.Length(), 0u);
        // One query comes from IsInit and one from Length, which asks the same question first and
        // returns 0 without calling for a length.
        EXPECT_EQ(Calls("OCILob"), (TCalls{"OCILobLocatorIsInit", "OCILobLocatorIsInit"}));
    }
    // A define's locator before any fetch, and after fetching a null.
    Statement = std::make_unique<TOCIStatement>(Env.get());
    Statement->Prepare("SELECT CL FROM TL WHERE ID = 2");
    Column = std::make_unique<TOCIVariable>();
    Column->SetVarType(odDefine);
    Column->SetDataType(otCLOB);
    Column->SetPosition(1);
    Column->BindTo(Statement.get());
    EXPECT_FALSE(Column->HasValue(0));
    Statement->Execute(Service.get(), 1, 0, false, false);
    EXPECT_FALSE(Column->HasValue(0));
}

TEST_F(OciLibLob, ATemporaryLobIsWrittenTrimmedMeasuredAndReleasedBeforeItsDescriptor)
{
    Connect();
    {
        TOCIIntLocator clob(Service.get(), false, SQLT_CLOB);
        EXPECT_TRUE(clob.IsTemporary());
        ub4 amount = 10;
        // The amount is 10 characters but the size is 17 bytes, the array less its closing zero.
        clob.Write(1, amount, kJapanese, sizeof kJapanese - 1);
        EXPECT_EQ(clob.Length(), 10u);
        clob.Trim(6);
        EXPECT_EQ(clob.Length(), 6u);
        char buffer[32] = {};
        amount = 6;
        clob.Read(1, amount, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), "あいうえお漢");

        TOCIIntLocator blob(Service.get(), true, SQLT_BLOB);
        // A zero byte and the pair 81 5C, one character in Shift-JIS, show that a BLOB is counted
        // in plain bytes: 4 are written and 3 stay after the trim.
        const char bytes[] = {'\x00', '\x81', '\x5C', '\xFF'};
        amount = 4;
        blob.Write(1, amount, bytes, 4);
        blob.Trim(3);
        EXPECT_EQ(blob.Length(), 3u);
        // Cleared last in the block so that only the destructors are logged. They run in reverse
        // order, blob and then clob, each freeing its temporary LOB while its descriptor still
        // exists.
        Standin("clearlog");
    }
    EXPECT_EQ(Calls("OCI"), (TCalls{"OCILobFreeTemporary", "OCIDescriptorFree",
                                    "OCILobFreeTemporary", "OCIDescriptorFree"}));
}

TEST_F(OciLibLob, EveryCallIsTracedUnderItsCheckName)
{
    // A 9.2 client is needed here because with 8.0.5 opening, asking and closing an internal LOB
    // make no call to trace.
    Connect("9.2", true);
    MakeTable();
    Fetch("CL", otCLOB, 1);
    void* locator = Locator();
    Traced->Want(1 << smVendor);
    {
        TOCIIntLocator lob(Service.get(), locator);
        lob.Open(true);
        lob.IsOpen();
        lob.Close();
        char buffer[8];
        ub4 amount = 1;
        lob.Read(1, amount, buffer, sizeof buffer);
        TOCIIntLocator temporary(Service.get(), false, SQLT_BLOB);
        temporary.IsTemporary();
        temporary.Write(1, amount, "x", 1);
        temporary.Trim(0);
        temporary.Assign(lob.Handle());
    }
    std::vector<std::string> names;
    for (const std::string& line : Traced->Monitor.Lines)
        names.push_back(line.substr(line.find("OCI8 - ") + 7));
    // Only one descriptor is allocated and freed, as lob borrows the define's locator. The
    // temporary one is still freed as temporary after Assign has copied over it.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "OCILobOpen", "OCILobIsOpen", "OCILobClose", "OCILobRead",
                         "OCIDescriptorAlloc(OCI_DTYPE_LOB)", "OCILOBCreateTemporary",
                         "OCILOBIsTemporary", "OCILobWrite", "OCILobTrim", "OCILobAssign",
                         "OCILOBFreeTemporary", "OCIDescriptorFree(OCI_DTYPE_LOB)"}));
}

TEST_F(OciLibLob, ABorrowedLocatorIsNeverFreed)
{
    Connect();
    MakeTable();
    Fetch("CL", otCLOB, 1);
    void* locator = Locator();
    Standin("clearlog");
    {
        TOCIIntLocator borrowed(Service.get(), locator);
        EXPECT_FALSE(borrowed.OwnsHandle());
    }
    EXPECT_EQ(Calls("OCIDescriptorFree"), TCalls{});
    // Still the define's, and still whole.
    TOCIIntLocator again(Service.get(), locator);
    EXPECT_EQ(again.Length(), 10u);
}

TEST_F(OciLibLob, AssignCopiesALocator)
{
    Connect();
    MakeTable();
    Fetch("CL", otCLOB, 1);
    TOCIIntLocator copy(Service.get());
    copy.Assign(Locator());
    EXPECT_EQ(copy.Length(), 10u);
}

struct SplitCase
{
    const char* Version;
    TCalls Internal; // opening, asking and closing a CLOB
    bool InternalOpenAfterClose;
    TCalls External; // opening a file locator that was never set
};

// GoogleTest finds this by argument lookup and prints the version in its messages instead of the
// raw bytes of the struct.
void PrintTo(const SplitCase& C, std::ostream* Os)
{
    *Os << C.Version;
}

class OciLibLobVersion : public OciLibLob, public testing::WithParamInterface<SplitCase>
{
};

TEST_P(OciLibLobVersion, OpensAndClosesWithTheCallsOfTheClient)
{
    const SplitCase& c = GetParam();
    Connect(c.Version);
    MakeTable();
    Fetch("CL", otCLOB, 1);
    TOCIIntLocator lob(Service.get(), Locator());
    Standin("clearlog");
    lob.Open(true);
    EXPECT_TRUE(lob.IsOpen());
    lob.Close();
    // With 8.0.5 the answer stays true even after Close, and it is given without a call; with 9.2
    // the client is asked again.
    EXPECT_EQ(lob.IsOpen(), c.InternalOpenAfterClose);
    EXPECT_FALSE(lob.IsTemporary());
    EXPECT_EQ(Calls("OCILob"), c.Internal);

    TOCIExtLocator file(Service.get());
    Standin("clearlog");
    try {
        file.Open(true);
        ADD_FAILURE() << "no error";
    } catch (const EOCINativeError& e) {
        ASSERT_GE(e.ErrorCount(), 1);
        EXPECT_EQ(e.Errors(0).ErrorCode(), 22275);
    }
    EXPECT_EQ(Calls("OCILob"), c.External);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OciLibLobVersion,
    testing::Values(
        // Internal LOBs need no opening there and always count as open.
        SplitCase{"8.0.5", {}, true, {"OCILobFileOpen"}},
        SplitCase{"9.2",
                  {"OCILobOpen", "OCILobIsOpen", "OCILobClose", "OCILobIsOpen", "OCILobIsTemporary"},
                  false,
                  {"OCILobOpen"}}),
    [](const testing::TestParamInfo<SplitCase>& I) {
        // Test names may hold only letters, digits and underscores, so the dotted version cannot
        // be used. The first digit decides, and a further case needs a name of its own here, as
        // names must be unique.
        return I.param.Version[0] == '8' ? std::string("Client805") : std::string("Client92");
    });

} // namespace
