// Stand-in Oracle homes for the loader tests: folders with the stand-in client library and a
// names file, registry entries under HKEY_LOCAL_MACHINE\Software\Oracle, and PATH. Everything
// is made by the fixture and removed again, the loader is reset before and after, and the
// Oracle key the prefix held before is put back as it was.
#pragma once

#include "framework/Forms.h"
#include "framework/Registry.h"
#include "framework/SysUtils.h"
#include "oracle/OciLib.h"

#include "TestIsolation.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Class and message of the exception Fn raised; "" when none.
template <typename F> std::string ErrorOf(F&& Fn)
{
    try {
        Fn();
    } catch (const Exception& e) {
        return e.ClassName() + ": " + e.Message();
    }
    return "";
}

class OciHomeTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The stand-in library of a client version folder ("8.1.7", "23.5", ...).
    static std::string StubLibrary(const std::string& Version);
    // Creates Root + Name with Bin\oci.dll of Version; returns the home folder.
    std::string MakeHome(const std::string& Name, const std::string& Version);
    static void WriteFile(const std::string& FileName, const std::string& Text);
    // Writes the values into the key (below HKEY_LOCAL_MACHINE), creating it.
    static void WriteKey(const std::string& Key, const std::map<std::string, std::string>& Values);
    // PATH := Entries joined by ";", followed by the PATH the test started with.
    void SetPath(const std::vector<std::string>& Entries);

    // A home with the stand-in client of Version on PATH, loaded, whose names file offers the
    // alias ORCL for the stand-in database <home>\orcl.db with the user SCOTT/TIGER.
    // Returns the database file.
    std::string MakeStandinHome(const std::string& Version, const std::string& Name = "standin");
    // Runs a command of the loaded stand-in's test control (see ocistub/StandinControl.h);
    // a failing command fails the test. Returns the reply.
    static std::string Standin(const std::string& Command);
    static int LiveHandles();
    // Runs standin-sql.exe in Root with the stand-in home on its DLL search path; anything but
    // exit code 0 fails the test with the runner's messages.
    void RunStandinSql(const std::string& Arguments);

    std::string Root;                 // with a blank in it and a trailing delimiter
    std::vector<std::string> Reported; // messages that reached Application's OnException

private:
    std::string FSavedPath;
    std::optional<TSetAsideKey> FSavedOracleKey;
};
