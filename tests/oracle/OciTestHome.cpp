#include "OciTestHome.h"

#include "TestFiles.h"
#include "framework/Handles.h"
#include "ocistub/StandinControl.h"

namespace {

const char kOracleKey[] = "\\Software\\Oracle";

void DeleteOracleKey()
{
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(kOracleKey);
}

TRegistrySnapshot Snapshot(HKEY Parent, const std::string& Path)
{
    TRegistrySnapshot result;
    TKeyHandle key;
    if (RegOpenKeyExA(Parent, Path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS)
        return result;
    HKEY raw = key.Get();
    result.Exists = true;
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(raw, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values,
                         &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return result;
    for (DWORD i = 0; i < values; ++i) {
        std::string name(maxName + 1, '\0');
        std::string data(maxData, '\0');
        DWORD nameLen = maxName + 1, dataLen = maxData, type = 0;
        if (RegEnumValueA(raw, i, name.data(), &nameLen, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &dataLen) != ERROR_SUCCESS)
            continue;
        result.Values.push_back({name.substr(0, nameLen), type, data.substr(0, dataLen)});
    }
    for (DWORD i = 0; i < subkeys; ++i) {
        std::string name(maxSubkey + 1, '\0');
        DWORD nameLen = maxSubkey + 1;
        if (RegEnumKeyExA(raw, i, name.data(), &nameLen, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            result.Subkeys.push_back({name.substr(0, nameLen), Snapshot(raw, name.substr(0, nameLen))});
    }
    return result;
}

void Restore(HKEY Parent, const std::string& Path, const TRegistrySnapshot& Snap)
{
    TKeyHandle key;
    if (RegCreateKeyExA(Parent, Path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot restore registry key " << Path;
        return;
    }
    HKEY raw = key.Get();
    for (const auto& v : Snap.Values)
        RegSetValueExA(raw, v.Name.c_str(), 0, v.Type, reinterpret_cast<const BYTE*>(v.Data.data()),
                       static_cast<DWORD>(v.Data.size()));
    for (const auto& [name, sub] : Snap.Subkeys)
        Restore(raw, name, sub);
}

std::string EnvPath()
{
    char buffer[32768];
    DWORD len = GetEnvironmentVariableA("PATH", buffer, sizeof buffer);
    return len < sizeof buffer ? std::string(buffer, len) : std::string();
}

} // namespace

TRegistrySnapshot TRegistrySnapshot::Take(const std::string& Key)
{
    return Snapshot(HKEY_LOCAL_MACHINE, Key.substr(Key.find_first_not_of('\\')));
}

void TRegistrySnapshot::Put(const std::string& Key) const
{
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(Key);
    if (Exists)
        Restore(HKEY_LOCAL_MACHINE, Key.substr(Key.find_first_not_of('\\')), *this);
}

bool operator==(const TRegistrySnapshot::TValue& A, const TRegistrySnapshot::TValue& B)
{
    return A.Name == B.Name && A.Type == B.Type && A.Data == B.Data;
}

bool operator==(const TRegistrySnapshot& A, const TRegistrySnapshot& B)
{
    return A.Exists == B.Exists && A.Values == B.Values && A.Subkeys == B.Subkeys;
}

void OciHomeTest::SetUp()
{
    ResetOCIClient();
    FSavedPath = EnvPath();
    Root = GetTempDir() + "oci home " + IntToStr(static_cast<unsigned>(GetCurrentProcessId())) + "\\";
    RemoveTestTree(ExcludeTrailingPathDelimiter(Root));
    ASSERT_TRUE(ForceDirectories(Root));
    // Whatever the prefix holds (a demo home, say) is hidden from the test and put back.
    FSavedOracleKey = TRegistrySnapshot::Take(kOracleKey);
    DeleteOracleKey();
    Application->SetOnException(
        [this](TObject*, const Exception& E) { Reported.push_back(E.Message()); });
}

void OciHomeTest::TearDown()
{
    ResetOCIClient();
    Application->SetOnException(nullptr);
    SetEnvironmentVariableA("PATH", FSavedPath.c_str());
    FSavedOracleKey.Put(kOracleKey);
    RemoveTestTree(ExcludeTrailingPathDelimiter(Root));
}

std::string OciHomeTest::StubLibrary(const std::string& Version)
{
    return FullPathOf(TestExeDir() + "..\\ocistub\\" + Version + "\\oci.dll");
}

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
    SetPath({home + "\\Bin"});
    EnsureOCILoaded();
    std::string db = home + "\\orcl.db";
    Standin("reset");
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
    return StrToIntDef(Standin("live"), -1);
}
