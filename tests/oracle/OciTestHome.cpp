/*
 * Builds client homes in a folder and the registry, and talks to the client library loaded from
 * them. SetUp saves PATH and makes Root, on which MakeHome, SetPath and RunStandinSql rely.
 * MakeStandinHome goes the whole way: files first, then PATH, then the load, then commands sent
 * through Standin to the library now in memory. TearDown resets the client before it restores PATH
 * and deletes the folder.
 */
#include "OciTestHome.h"

#include "TestFiles.h"
#include "framework/Handles.h"
#include "ocistub/StandinControl.h"

namespace {

const char kOracleKey[] = "Software\\Oracle";

// GetEnvironmentVariableA returns the length without the terminator when the value fits, but the
// size it needs when it does not. A result of 32768 or more therefore means the buffer holds no
// usable text, and the answer is empty, as for an unset PATH.
std::string EnvPath()
{
    char buffer[32768];
    DWORD len = GetEnvironmentVariableA("PATH", buffer, sizeof buffer);
    return len < sizeof buffer ? std::string(buffer, len) : std::string();
}

} // namespace

void OciHomeTest::SetUp()
{
    ResetOCIClient();
    FSavedPath = EnvPath();
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, so leftovers are removed before the folder is made.
    Root = GetTempDir() + "oci home " + IntToStr(static_cast<unsigned>(GetCurrentProcessId())) + "\\";
    RemoveTestTree(ExcludeTrailingPathDelimiter(Root));
    ASSERT_TRUE(ForceDirectories(Root));
    // Whatever the prefix holds (a demo home, say) is hidden from the test and put back.
    FSavedOracleKey.emplace(HKEY_LOCAL_MACHINE, kOracleKey);
    Application->SetOnException(
        [this](TObject*, const Exception& E) { Reported.push_back(E.Message()); });
}

void OciHomeTest::TearDown()
{
    // The client goes first and the folder last, because Windows does not delete a DLL file while
    // it is loaded.
    ResetOCIClient();
    // The handler captured this fixture's address, so it must not outlive the test.
    Application->SetOnException(nullptr);
    SetEnvironmentVariableA("PATH", FSavedPath.c_str());
    FSavedOracleKey.reset();
    RemoveTestTree(ExcludeTrailingPathDelimiter(Root));
}

std::string OciHomeTest::StubLibrary(const std::string& Version)
{
    return FullPathOf(TestExeDir() + "..\\ocistub\\" + Version + "\\oci.dll");
}

// gtest's ASSERT_ macros return without a value, so a function with a result uses EXPECT_ and the
// home's path comes back even after a failed copy.
std::string OciHomeTest::MakeHome(const std::string& Name, const std::string& Version)
{
    std::string home = Root + Name;
    EXPECT_TRUE(ForceDirectories(home + "\\Bin"));
    std::string source = StubLibrary(Version);
    EXPECT_TRUE(CopyFileA(source.c_str(), (home + "\\Bin\\oci.dll").c_str(), FALSE))
        << "no stand-in library " << source;
    return home;
}

void OciHomeTest::WriteFile(const std::string& FileName, const std::string& Text)
{
    ASSERT_TRUE(ForceDirectories(ExtractFilePath(FileName)));
    HANDLE file = CreateFileA(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << FileName;
    DWORD put = 0;
    ::WriteFile(file, Text.data(), static_cast<DWORD>(Text.size()), &put, nullptr);
    // Closed before the check below, which may leave the function.
    CloseHandle(file);
    ASSERT_EQ(put, Text.size());
}

void OciHomeTest::WriteKey(const std::string& Key, const std::map<std::string, std::string>& Values)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(Key, true)) << Key;
    for (const auto& [name, value] : Values)
        reg.WriteString(name, value);
}

// Starts from the saved PATH and not the current one, so calls replace each other: A, then B,
// leaves "B;" and the saved PATH. Entries stand in front so that their DLLs are found first.
void OciHomeTest::SetPath(const std::vector<std::string>& Entries)
{
    std::string path;
    for (const std::string& e : Entries)
        path += e + ";";
    path += FSavedPath;
    SetEnvironmentVariableA("PATH", path.c_str());
}

std::string OciHomeTest::MakeStandinHome(const std::string& Version, const std::string& Name)
{
    std::string home = MakeHome(Name, Version);
    // "8.0.5" puts the names file in Net80\Admin, "23.5" in Network\Admin. Both are two levels
    // below the home, so ..\..\orcl.db leads to the same place.
    bool before81 = Version == "8.0.5" || Version == "7.3.4";
    std::string admin = home + (before81 ? "\\Net80" : "\\Network") + "\\Admin\\";
    WriteFile(admin + "TNSNames.ora",
              "# stand-in databases\r\n"
              "ORCL =\r\n"
              "  (DESCRIPTION =\r\n"
              "    (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\r\n"
              "    (CONNECT_DATA = (SERVICE_NAME = ORCL))\r\n"
              "    (STANDIN_DB = ..\\..\\orcl.db)\r\n"
              "  )\r\n"
              "NODB = (DESCRIPTION = (STANDIN_DB = missing.db))\r\n");
    // PATH has to be set before the load, and the load has to precede Standin, which looks up its
    // entry point in the loaded library.
    SetPath({home + "\\Bin"});
    EnsureOCILoaded();
    std::string db = home + "\\orcl.db";
    Standin("reset");
    Standin("log on"); // the tests read what they caused
    Standin("create \"" + db + "\"");
    Standin("user \"" + db + "\" SCOTT TIGER");
    return db;
}

std::string OciHomeTest::Standin(const std::string& Command)
{
    auto control = reinterpret_cast<TStandinControl>(
        reinterpret_cast<void*>(GetProcAddress(OCILibraryHandle(), "StandinControl")));
    if (!control) {
        ADD_FAILURE() << "no stand-in client loaded";
        return std::string();
    }
    char reply[8192] = {};
    int rc = control(Command.c_str(), reply, sizeof reply);
    EXPECT_EQ(rc, 0) << Command << ": " << reply;
    return reply;
}

int OciHomeTest::LiveHandles()
{
    // -1 marks a reply that is not a number, so it cannot pass for zero handles.
    return StrToIntDef(Standin("live"), -1);
}

void OciHomeTest::RunStandinSql(const std::string& Arguments)
{
    std::string log = Root + "standin-sql.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    TFileHandle output(CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(output) << log;
    std::string command = "\"" + FullPathOf(TestExeDir() + "..\\ocistub\\tools\\standin-sql.exe") +
                          "\" " + Arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = output.Get();
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessRetrying(nullptr, command.data(), TRUE, DETACHED_PROCESS, nullptr, Root.c_str(),
                                         &startup, &process);
    // Read at once, before building the failure message makes calls that could change it.
    DWORD error = GetLastError();
    ASSERT_TRUE(started) << command << "\n" << SysErrorMessage(error) << " (" << error << ")\n" << ReadFileBytes(log);
    TKernelHandle processHandle(process.hProcess), thread(process.hThread);
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
        ADD_FAILURE() << command << " did not end";
    }
    // Stays 1 if the exit code cannot be fetched, which then counts as a failure.
    DWORD exit = 1;
    GetExitCodeProcess(process.hProcess, &exit);
    output.Reset();
    ASSERT_EQ(exit, 0u) << command << "\n" << ReadFileBytes(log);
}
