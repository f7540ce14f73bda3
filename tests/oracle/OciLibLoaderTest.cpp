// The client loader against the stand-in client library in stand-in Oracle homes.
#include "OciTestHome.h"

#include "oracle/OciLibUtil.h"

#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <ostream>

namespace {

// Checks which client library the loader picks and what it then reports: path, home, version,
// registry key, names file and bound entry points. The loader tests build homes from stub
// libraries, arrange PATH and the registry, choose a mode, and call EnsureOCILoaded before reading
// the results. Mode 0 tries the search path and then the registry, mode 1 tries a given file
// before the search path, and mode 2 uses registered homes, with PATH only ranking them. The
// arrangements must come before the load, because a loaded client stays until UnloadOCI. The last
// test turns to the fixture itself and checks that it hides existing registry keys and restores
// them.
const char kHome0[] = "\\Software\\Oracle\\HOME0";
const char kHome1[] = "\\Software\\Oracle\\HOME1";

void WriteHomeCounter(const std::string& Count)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // The assertion returns only from this helper, so after a failure here the calling test still
    // goes on.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Oracle\\All_Homes", true));
    reg.WriteString("HOME_COUNTER", Count);
}

class OciLoader : public OciHomeTest
{
};

TEST_F(OciLoader, ModeZeroLoadsOciDllFromTheSearchPath)
{
    std::string home = MakeHome("home a", "8.1.7");
    SetPath({home + "\\Bin"});
    EnsureOCILoaded();
    ASSERT_TRUE(OCILoaded());
    EXPECT_NE(OCILibraryHandle(), nullptr);
    // Paths are compared without regard to case, because the loader's spelling of the file name
    // varies: a home from the registry gives OCI.DLL.
    EXPECT_TRUE(SameText(OCILibraryPath(), home + "\\Bin\\oci.dll")) << OCILibraryPath();
    EXPECT_TRUE(SameText(OCIHomeFolder(), home)) << OCIHomeFolder();
    // The version packs two decimal digits for each part: 8.1.7 becomes 8 01 07 00 00.
    EXPECT_EQ(OCIClientVersion(), 801070000);
    EXPECT_TRUE(SameText(OCINamesFilePath(), home + "\\Network\\Admin\\TNSNames.ora"));
    EXPECT_EQ(OCIHomeKey(), "");
    EXPECT_FALSE(OCILocalFlag());
    EXPECT_TRUE(Reported.empty());
}

TEST_F(OciLoader, LoadsOncePerProcessUntilUnloaded)
{
    std::string home = MakeHome("home a", "9.2");
    SetPath({home + "\\Bin"});
    EnsureOCILoaded();
    HMODULE first = OCILibraryHandle();
    // A different client on PATH now makes no difference: the loaded one stays.
    std::string other = MakeHome("home b", "8.1.7");
    SetPath({other + "\\Bin"});
    EnsureOCILoaded();
    EXPECT_EQ(OCILibraryHandle(), first);
    EXPECT_EQ(OCIClientVersion(), 902000100);

    UnloadOCI();
    EXPECT_FALSE(OCILoaded());
    EXPECT_EQ(OCILibraryHandle(), nullptr);
    // A pointer left set would lead into a library that is no longer mapped.
    EXPECT_EQ(OCIHandleAlloc, nullptr);
    // The handle above could be cleared while the library stayed in memory. Asking Windows for the
    // module shows that it has left the process.
    EXPECT_EQ(GetModuleHandleA((home + "\\Bin\\oci.dll").c_str()), nullptr);
    // After unloading, PATH is consulted afresh, so this load takes the 8.1.7 client of home b.
    EnsureOCILoaded();
    EXPECT_EQ(OCIClientVersion(), 801070000);
}

TEST_F(OciLoader, BoundEntryPointsAnswer)
{
    SetOCIClientMode(1);
    SetOCIClientPath(StubLibrary("23.5"));
    EnsureOCILoaded();
    // A fatal check, because the next step calls through this pointer.
    ASSERT_NE(OCIHandleAlloc, nullptr);
    void* handle = nullptr;
    // A null parent is refused by the library itself, so this answer shows that the call reached
    // it through the bound pointer.
    EXPECT_EQ(OCIHandleAlloc(nullptr, &handle, 1, 0, nullptr), OCI_INVALID_HANDLE);
}

TEST_F(OciLoader, ModeOneTakesTheGivenLibraryBeforeTheSearchPath)
{
    // The two homes hold different versions, so the version alone tells which library was loaded.
    std::string onPath = MakeHome("on path", "9.2");
    std::string given = MakeHome("given", "8.0.5");
    SetPath({onPath + "\\Bin"});
    SetOCIClientMode(1);
    SetOCIClientPath(given + "\\Bin\\oci.dll");
    EnsureOCILoaded();
    EXPECT_TRUE(SameText(OCILibraryPath(), given + "\\Bin\\oci.dll")) << OCILibraryPath();
    EXPECT_EQ(OCIClientVersion(), 800050000);
    // Clients before 8.1 keep their network files in Net80.
    EXPECT_TRUE(SameText(OCINamesFilePath(), given + "\\Net80\\Admin\\TNSNames.ora"));
}

TEST_F(OciLoader, ModeOneWithAMissingFileFallsBackToTheSearchPath)
{
    std::string onPath = MakeHome("on path", "9.2");
    SetPath({onPath + "\\Bin"});
    SetOCIClientMode(1);
    SetOCIClientPath(Root + "nowhere\\oci.dll");
    EnsureOCILoaded();
    EXPECT_TRUE(SameText(OCILibraryPath(), onPath + "\\Bin\\oci.dll"));
}

TEST_F(OciLoader, ModeTwoSkipsTheSearchPathAndTakesTheRegistryHome)
{
    std::string onPath = MakeHome("on path", "9.2");
    std::string registered = MakeHome("registered", "23.5");
    // Both homes are in PATH with 9.2 first, so a search by name would load 9.2. Getting 23.5
    // shows that the registry decided.
    SetPath({onPath + "\\Bin", registered + "\\Bin"});
    WriteHomeCounter("1");
    WriteKey(kHome0, {{"ORACLE_HOME", registered}});
    SetOCIClientMode(2);
    EnsureOCILoaded();
    EXPECT_TRUE(SameText(OCILibraryPath(), registered + "\\Bin\\OCI.DLL")) << OCILibraryPath();
    EXPECT_TRUE(SameText(OCIHomeKey(), kHome0)) << OCIHomeKey();
    EXPECT_EQ(OCIClientVersion(), 2305002407);
    EXPECT_TRUE(SameText(OCINamesFilePath(), registered + "\\Network\\Admin\\TNSNames.ora"));
}

TEST_F(OciLoader, ModeZeroFallsBackToTheRegistry)
{
    std::string registered = MakeHome("registered", "8.1.7");
    // The home's bin folder is in PATH, but written so that "oci.dll" is not found by name.
    SetPath({registered + "\\Bin\\"});
    // With oci.dll gone, the search by name finds nothing in this home. The stub copied to
    // client.dll can be reached only through the ORAOCI value.
    DeleteFileA((registered + "\\Bin\\oci.dll").c_str());
    CopyFileA(StubLibrary("8.1.7").c_str(), (registered + "\\Bin\\client.dll").c_str(), FALSE);
    WriteKey("\\Software\\Oracle", {{"ORACLE_HOME", registered + "\\"},
                                    {"ORAOCI", registered + "\\Bin\\client.dll"}});
    EnsureOCILoaded();
    EXPECT_TRUE(SameText(OCILibraryPath(), registered + "\\Bin\\client.dll"));
    EXPECT_EQ(OCIHomeKey(), "\\Software\\Oracle");
    // ORACLE_HOME was written with a trailing backslash, and the reported folder has none.
    EXPECT_EQ(OCIHomeFolder(), registered);
}

struct PathOrderCase
{
    std::vector<std::string> PathHomes; // home names in PATH order
    const char* Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const PathOrderCase& C, std::ostream* Out)
{
    *Out << "PATH";
    for (const std::string& home : C.PathHomes)
        *Out << " " << home;
}

class OciLoaderPathOrder : public OciHomeTest, public testing::WithParamInterface<PathOrderCase>
{
};

TEST_P(OciLoaderPathOrder, TheHomeEarliestInPathWins)
{
    std::string a = MakeHome("home a", "9.2");
    std::string b = MakeHome("home b", "23.5");
    std::string c = MakeHome("home c", "8.1.7");
    WriteHomeCounter("2");
    WriteKey(kHome0, {{"ORACLE_HOME", a}});
    // Home b has a trailing backslash here and "\\BIN\\" in PATH, so matching the two must ignore
    // both letter case and the closing separator.
    WriteKey(kHome1, {{"ORACLE_HOME", b + "\\"}, {"PO8", "yes"}});
    WriteKey("\\Software\\Oracle\\KEY_OraClient", {{"ORACLE_HOME", c}, {"ORAOCI", c + "\\Bin\\oci.dll"}});
    // KEY_ homes whose Bin holds OCI.DLL are taken before any PATH order: hide c's.
    MoveFileA((c + "\\Bin\\oci.dll").c_str(), (c + "\\Bin\\oci.dll.moved").c_str());
    // ORAOCI now names the moved file, so home c can still be loaded when PATH order picks it.
    WriteKey("\\Software\\Oracle\\KEY_OraClient", {{"ORAOCI", c + "\\Bin\\oci.dll.moved"}});
    std::vector<std::string> entries;
    // For "home b", "home a" the PATH becomes b's BIN and then a's bin. Home b must win although
    // HOME0 names a, so the order of the registry keys does not decide.
    for (const std::string& name : GetParam().PathHomes)
        entries.push_back(Root + name + (name == "home b" ? "\\BIN\\" : "\\bin"));
    SetPath(entries);
    SetOCIClientMode(2);
    EnsureOCILoaded();
    std::string expected = Root + GetParam().Expected;
    EXPECT_TRUE(SameText(OCIHomeFolder(), expected)) << OCIHomeFolder();
    // Of the three homes only b carries the PO8 value, and the local flag must follow the home
    // chosen.
    EXPECT_EQ(OCILocalFlag(), std::string(GetParam().Expected) == "home b");
}

// In the last case "elsewhere" is a PATH entry that belongs to no registered home. It is passed
// over, and home a comes before home c.
INSTANTIATE_TEST_SUITE_P(
    Orders, OciLoaderPathOrder,
    testing::Values(PathOrderCase{{"home a", "home b"}, "home a"},
                    PathOrderCase{{"home b", "home a"}, "home b"},
                    PathOrderCase{{"home c", "home b", "home a"}, "home c"},
                    PathOrderCase{{"home b"}, "home b"},
                    PathOrderCase{{"elsewhere", "home a", "home c"}, "home a"}));

TEST_F(OciLoader, AKeyHomeWithItsLibraryInBinIsTakenFirst)
{
    std::string a = MakeHome("home a", "9.2");
    std::string keyed = MakeHome("keyed", "23.5");
    WriteHomeCounter("1");
    WriteKey(kHome0, {{"ORACLE_HOME", a}});
    WriteKey("\\Software\\Oracle\\KEY_OraDb23", {{"ORACLE_HOME", keyed + "\\"}});
    // PATH names only home a, which is also the counted home, yet the KEY_ home must win.
    SetPath({a + "\\bin"});
    SetOCIClientMode(2);
    EnsureOCILoaded();
    EXPECT_TRUE(SameText(OCILibraryPath(), keyed + "\\Bin\\OCI.DLL")) << OCILibraryPath();
    EXPECT_EQ(OCIHomeFolder(), keyed);
    EXPECT_TRUE(SameText(OCINamesFilePath(), keyed + "\\Network\\Admin\\TNSNames.ora"));
}

struct NamesFileCase
{
    const char* Version;
    std::map<std::string, std::string> Values; // "~" stands for the test root
    const char* Expected;                       // below the test root
};

void PrintTo(const NamesFileCase& C, std::ostream* Out)
{
    *Out << C.Version;
    for (const auto& [name, value] : C.Values)
        *Out << " " << name << "=" << value;
}

class OciLoaderNamesFile : public OciHomeTest, public testing::WithParamInterface<NamesFileCase>
{
};

TEST_P(OciLoaderNamesFile, FollowsTheHomeKey)
{
    std::string home = MakeHome("home", GetParam().Version);
    std::map<std::string, std::string> values{{"ORACLE_HOME", home}};
    // The pair is copied, so replacing "~" leaves the shared parameter as it was: "~net admin"
    // becomes the test root followed by "net admin".
    for (auto [name, value] : GetParam().Values) {
        if (!value.empty() && value[0] == '~')
            value = Root + value.substr(1);
        values[name] = value;
    }
    // An empty counter must not keep the loader from HOME0: the cases with TNS_ADMIN, NETWORK or
    // NET80 can pass only if that key is read.
    WriteHomeCounter("");
    WriteKey(kHome0, values);
    SetPath({home + "\\Bin"});
    SetOCIClientMode(2);
    EnsureOCILoaded();
    EXPECT_EQ(OCINamesFilePath(), Root + GetParam().Expected);
}

// The cases fix the precedence. TNS_NAMES gives the whole file path and beats TNS_ADMIN, which
// gives the folder and beats NETWORK. With both NETWORK and NET80 set, the 23.5 client follows
// NETWORK and the 8.0.5 client NET80, each with Admin added. A trailing backslash on a folder
// makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Variants, OciLoaderNamesFile,
    testing::Values(
        NamesFileCase{"8.1.7", {}, "home\\Network\\Admin\\TNSNames.ora"},
        NamesFileCase{"8.0.5", {}, "home\\Net80\\Admin\\TNSNames.ora"},
        NamesFileCase{"9.2", {{"TNS_ADMIN", "~net admin\\"}}, "net admin\\TNSNames.ora"},
        NamesFileCase{"9.2", {{"TNS_ADMIN", "~net admin"}}, "net admin\\TNSNames.ora"},
        NamesFileCase{"9.2", {{"TNS_NAMES", "~x\\my.ora"}, {"TNS_ADMIN", "~y"}}, "x\\my.ora"},
        NamesFileCase{"23.5", {{"NETWORK", "~net\\"}, {"NET80", "~n80"}}, "net\\Admin\\TNSNames.ora"},
        NamesFileCase{"8.0.5", {{"NETWORK", "~net"}, {"NET80", "~n80\\"}}, "n80\\Admin\\TNSNames.ora"},
        NamesFileCase{"9.2", {{"TNS_ADMIN", "~a"}, {"NETWORK", "~net"}}, "a\\TNSNames.ora"}));

struct LoaderVersionCase
{
    const char* Folder;
    // 64 bits are needed: 2305002407 for the 23.5 client is above the largest signed 32-bit value,
    // 2147483647.
    int64_t Version;
    int Bound;
};

void PrintTo(const LoaderVersionCase& C, std::ostream* Out)
{
    *Out << C.Folder;
}

class OciLoaderVersions : public OciHomeTest, public testing::WithParamInterface<LoaderVersionCase>
{
};

TEST_P(OciLoaderVersions, BindTheEntryPointsOfTheClientVersion)
{
    const LoaderVersionCase& c = GetParam();
    SetOCIClientMode(1);
    SetOCIClientPath(StubLibrary(c.Folder));
    EnsureOCILoaded();
    EXPECT_EQ(OCIClientVersion(), c.Version);
    EXPECT_EQ(OCIBoundEntryCount(), c.Bound);
    // The message is evaluated only when the check fails, that is when Reported holds an entry, so
    // front() is not called on an empty list.
    EXPECT_TRUE(Reported.empty()) << Reported.front();
    // Version 8.1 is the dividing line. Below it the environment is made with OCIInitialize and
    // OCIEnvInit, from it on with OCIEnvCreate, and the pointers of the other way stay null.
    const bool v81 = c.Version >= ociVersion81;
    EXPECT_EQ(OCIEnvCreate != nullptr, v81);
    EXPECT_EQ(OCIInitialize != nullptr, !v81);
    EXPECT_EQ(OCIEnvInit != nullptr, !v81);
    EXPECT_EQ(OCIReset != nullptr, v81);
    EXPECT_EQ(OCILobOpen != nullptr, v81);
    EXPECT_EQ(OCILobFileOpen != nullptr, !v81);
    EXPECT_EQ(OCILobCreateTemporary != nullptr, v81);
    // This entry point has an upper limit as well: it is bound for 8.1.7 but not for 8.0.5, 9.2 or
    // 23.5.
    EXPECT_EQ(OCIDirPathStreamToStream != nullptr, v81 && c.Version < ociVersion90101);
    EXPECT_NE(OCIStmtFetch, nullptr);
    EXPECT_NE(OCIDescribeAny, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Clients, OciLoaderVersions,
                         testing::Values(LoaderVersionCase{"8.0.5", 800050000, 54},
                                         LoaderVersionCase{"8.1.7", 801070000, 70},
                                         LoaderVersionCase{"9.2", 902000100, 69},
                                         LoaderVersionCase{"23.5", 2305002407, 69}));

TEST_F(OciLoader, AMissingEntryPointIsReportedAndBindingGoesOn)
{
    SetOCIClientMode(1);
    SetOCIClientPath(StubLibrary("8.1.7-missing"));
    EnsureOCILoaded();
    EXPECT_TRUE(OCILoaded());
    // Fatal, because the next two checks index into the list.
    ASSERT_EQ(Reported.size(), 2u);
    EXPECT_EQ(Reported[0], "OAE15/INIT - Entry point [OCIPasswordChange] not found in OCI DLL");
    EXPECT_EQ(Reported[1], "OAE15/INIT - Entry point [OCILobTrim] not found in OCI DLL");
    // The complete 8.1.7 client binds 70 entry points, and two are absent here.
    EXPECT_EQ(OCIBoundEntryCount(), 68);
    EXPECT_EQ(OCIPasswordChange, nullptr);
    EXPECT_EQ(OCILobTrim, nullptr);
    EXPECT_NE(OCILobWrite, nullptr);
    EXPECT_NE(OCILobIsTemporary, nullptr);
}

TEST_F(OciLoader, NoHomeInTheRegistry)
{
    // No Oracle key is written in this test and the fixture hides existing ones, so mode 2 has no
    // home to find.
    SetOCIClientMode(2);
    // The exception is caught by hand because its message is checked too. FAIL ends the test if
    // the load succeeds.
    try {
        EnsureOCILoaded();
        FAIL() << "loaded";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), SOCINotInstalled);
    }
    EXPECT_FALSE(OCILoaded());
}

TEST_F(OciLoader, AClientOlderThanEightIsRefused)
{
    SetOCIClientMode(1);
    SetOCIClientPath(StubLibrary("7.3.4"));
    try {
        EnsureOCILoaded();
        FAIL() << "loaded";
    } catch (const EOCIDBError& e) {
        EXPECT_EQ(e.Message(), SOCIBadVersion);
    }
    EXPECT_FALSE(OCILoaded());
    // A refused client must leave nothing behind: neither the loaded state nor a bound pointer.
    EXPECT_EQ(OCIHandleAlloc, nullptr);
}

TEST_F(OciLoader, ALibraryWithoutVersionInformationIsALoadError)
{
    SetOCIClientMode(1);
    SetOCIClientPath(StubLibrary("noversion"));
    try {
        EnsureOCILoaded();
        FAIL() << "loaded";
    } catch (const EOCIDBError& e) {
        std::string prefix = SOCILoadError;
        // The load error is a format text, so only its fixed part before "%s" is compared. Without
        // a "%s" in it, erase would throw std::out_of_range.
        prefix.erase(prefix.find("%s"));
        EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
    }
    EXPECT_FALSE(OCILoaded());
}

TEST_F(OciLoader, ARegisteredLibraryThatCannotBeLoadedIsALoadError)
{
    std::string home = MakeHome("home", "8.1.7");
    SetPath({home + "\\Bin"});
    // The home does have an oci.dll in Bin, and PATH leads to it. An ORAOCI value naming an absent
    // file must still end in an error, not in a quiet fallback.
    WriteKey("\\Software\\Oracle", {{"ORACLE_HOME", home}, {"ORAOCI", home + "\\Bin\\gone.dll"}});
    SetOCIClientMode(2);
    EXPECT_THROW(EnsureOCILoaded(), EOCIDBError);
    EXPECT_FALSE(OCILoaded());
}

// Every key under HKEY_LOCAL_MACHINE\Software\Oracle refuses writing while this lives, as the
// machine's keys do for a standard user: a loader that opens one for writing fails to find it.
class TReadOnlyOracleKeys
{
public:
    // The access list leaves everyone reading plus the right to change the list itself. Without
    // that second right the destructor could not open the keys to give full access again.
    TReadOnlyOracleKeys() { Apply("Software\\Oracle", "D:P(A;;KRWD;;;WD)"); }
    ~TReadOnlyOracleKeys() { Apply("Software\\Oracle", "D:P(A;;KA;;;WD)"); }

private:
    // RegSetKeySecurity changes a single key, so the subkeys are reached by recursion and are set
    // before their parent.
    static void Apply(const std::string& Path, const char* Sddl)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Path.c_str(), 0, KEY_READ | WRITE_DAC, &key) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot open " << Path;
            return;
        }
        std::vector<std::string> children;
        // A registry key name has at most 255 characters, which leaves room for the terminator.
        char name[256];
        for (DWORD i = 0;; ++i) {
            // The call takes the buffer's capacity in len and returns the name's length there, so
            // len must be reset for each subkey.
            DWORD len = sizeof name;
            if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            children.emplace_back(name, len);
        }
        // The names are gathered completely before any subkey is changed, so the enumeration by
        // index is not disturbed.
        for (const std::string& child : children)
            Apply(Path + "\\" + child, Sddl);
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorA(Sddl, SDDL_REVISION_1, &sd, nullptr)) {
            EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS) << Path;
            // The conversion allocates the descriptor, and the caller must release it with
            // LocalFree.
            LocalFree(sd);
        }
        RegCloseKey(key);
    }
};

struct ReadOnlyCase
{
    // It also becomes the suffix of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* Name;
    const char* HomeKey;   // the key that names the home, below HKEY_LOCAL_MACHINE
    const char* NamesFile; // below the test root
};

void PrintTo(const ReadOnlyCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class OciLoaderReadOnly : public OciHomeTest, public testing::WithParamInterface<ReadOnlyCase>
{
};

TEST_P(OciLoaderReadOnly, FindsTheHomeInKeysThatRefuseWriting)
{
    std::string home = MakeHome("home", "9.2");
    WriteHomeCounter("1");
    WriteKey(GetParam().HomeKey, {{"ORACLE_HOME", home}, {"TNS_ADMIN", Root + "net admin"}});
    SetPath({home + "\\Bin"});
    SetOCIClientMode(2);
    {
        // The inner block gives write access back before the fixture's tear-down has to remove
        // these keys. This holds even if the assertion returns early, since the destructor still
        // runs.
        TReadOnlyOracleKeys locked;
        // A key opened for writing would have failed here, and the home been missed.
        ASSERT_NO_THROW(EnsureOCILoaded());
    }
    EXPECT_TRUE(SameText(OCILibraryPath(), home + "\\Bin\\OCI.DLL")) << OCILibraryPath();
    EXPECT_TRUE(SameText(OCINamesFilePath(), Root + GetParam().NamesFile)) << OCINamesFilePath();
}

// Both keys carry the same TNS_ADMIN value, but only the counted home follows it. A home found
// through a KEY_ name gets the default names file below its own folder.
INSTANTIATE_TEST_SUITE_P(Homes, OciLoaderReadOnly,
                         testing::Values(ReadOnlyCase{"CountedHome", kHome0, "net admin\\TNSNames.ora"},
                                         ReadOnlyCase{"KeyHome", "\\Software\\Oracle\\KEY_OraDb92",
                                                      "home\\Network\\Admin\\TNSNames.ora"}),
                         [](const testing::TestParamInfo<ReadOnlyCase>& Info) { return Info.param.Name; });

} // namespace

namespace {

// The home fixture's set-up and tear-down around a body, as a test run does them.
class HomeFixtureRun : public OciHomeTest
{
public:
    // TestBody is pure virtual in GoogleTest's base class, so an empty one is needed before the
    // fixture can be created by hand.
    void TestBody() override {}
    // A failed assertion in Body returns only from Body, so TearDown still runs and the registry
    // is restored.
    void Around(const std::function<void()>& Body)
    {
        SetUp();
        Body();
        TearDown();
    }
};

TEST(OciHomeFixture, HidesWhatThePrefixHoldsAndPutsItBack)
{
    const std::string oracle = "\\Software\\Oracle";
    // This test's own plantings go again, and whatever the prefix held comes back.
    TSetAsideKey outer(HKEY_LOCAL_MACHINE, oracle.substr(1));
    // What a demo run leaves behind: a registered home, with values of several kinds.
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // Creating the deepest key first creates KEY_Demo as well, so the later opens pass false
        // and would fail if it were absent.
        ASSERT_TRUE(reg.OpenKey(oracle + "\\KEY_Demo\\Extra", true));
        reg.WriteInteger("Count", 7);
        ASSERT_TRUE(reg.OpenKey(oracle + "\\KEY_Demo", false));
        reg.WriteString("ORACLE_HOME", "C:\\demo home");
        reg.WriteExpandString("TNS_ADMIN", "%TEMP%\\admin");
        ASSERT_TRUE(reg.OpenKey(oracle, false));
        // An empty name addresses the default value of the key, which a copy of the named values
        // alone would miss.
        reg.WriteString("", "default value");
    }

    HomeFixtureRun run;
    run.Around([&] {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // During a test the prefix must look as if Oracle had never been registered. The HOME0
        // planted next must not outlive the tear-down.
        EXPECT_FALSE(reg.KeyExists(oracle));
        ASSERT_TRUE(reg.OpenKey(oracle + "\\HOME0", true));
        reg.WriteString("ORACLE_HOME", "C:\\test home");
    });

    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists(oracle + "\\HOME0"));
    ASSERT_TRUE(reg.OpenKeyReadOnly(oracle));
    EXPECT_EQ(reg.ReadString(""), "default value");
    ASSERT_TRUE(reg.OpenKeyReadOnly(oracle + "\\KEY_Demo"));
    EXPECT_EQ(reg.ReadString("ORACLE_HOME"), "C:\\demo home");
    EXPECT_EQ(reg.GetDataType("ORACLE_HOME"), rdString);
    // The type is checked because a restore that wrote plain strings would keep the text but lose
    // the expansion of %TEMP%.
    EXPECT_EQ(reg.GetDataType("TNS_ADMIN"), rdExpandString);
    ASSERT_TRUE(reg.OpenKeyReadOnly(oracle + "\\KEY_Demo\\Extra"));
    EXPECT_EQ(reg.ReadInteger("Count"), 7);
}

} // namespace
