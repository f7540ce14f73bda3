// Registry access through one open key at a time.
#include "framework/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The leading backslash makes the path start at the root key instead of at the open one;
// CurrentPath reports it without that backslash.
const char kTestKey[] = "\\Software\\Lumvar Registry Test";

class Registry : public testing::Test
{
protected:
    // Clears what an interrupted run may have left. The result is ignored, since the key is often
    // not there.
    void SetUp() override { TRegistry().DeleteKey(kTestKey); }
    void TearDown() override { TRegistry().DeleteKey(kTestKey); }
};

TEST_F(Registry, WritesAndReadsValues)
{
    {
        TRegistry reg;
        EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
        // The second argument asks for a missing key to be created. With false the open fails,
        // which also shows that SetUp left no key.
        EXPECT_FALSE(reg.OpenKey(kTestKey, false));
        ASSERT_TRUE(reg.OpenKey(kTestKey, true));
        EXPECT_EQ(reg.CurrentPath(), "Software\\Lumvar Registry Test");
        reg.WriteString("Name", "\x95\x5C value"); // "表" ends in 0x5C
        reg.WriteString("Empty", "");
        reg.WriteInteger("Count", -3);
    }
    // A fresh object reads the values back after the writing one has gone.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    EXPECT_EQ(reg.Access(), static_cast<REGSAM>(KEY_READ));
    EXPECT_EQ(reg.ReadString("Name"), "\x95\x5C value");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    // A missing string reads as empty, just like a stored empty one, and ValueExists tells them
    // apart. A missing integer throws instead, as does a value of the wrong type.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_EQ(reg.ReadInteger("Count"), -3);
    EXPECT_TRUE(reg.ValueExists("Empty"));
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_EQ(reg.GetDataType("Name"), rdString);
    EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
    EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Count"), ERegistryException);
}

TEST_F(Registry, AReadOnlyKeyRefusesWrites)
{
    // SetUp has removed the key, so it must be made before it can be opened for reading.
    ASSERT_TRUE(TRegistry().CreateKey(kTestKey));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    EXPECT_THROW(reg.WriteString("X", "y"), ERegistryException);
}

TEST_F(Registry, RelativeKeysAndKeyNames)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kTestKey, true));
    // Creates both missing levels at once, and the trailing backslash does not appear in
    // CurrentPath.
    ASSERT_TRUE(reg.OpenKey("Sub A\\Deeper\\", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Lumvar Registry Test\\Sub A\\Deeper");
    // The leading backslash matters here: the open key is "Deeper", yet the new key lands directly
    // under the test key.
    ASSERT_TRUE(reg.CreateKey(std::string(kTestKey) + "\\KEY_Two"));
    EXPECT_TRUE(reg.KeyExists(std::string(kTestKey) + "\\Sub A"));
    EXPECT_FALSE(reg.KeyExists(std::string(kTestKey) + "\\Nope"));

    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    std::vector<std::string> names = reg.KeyNames();
    // Sorted so that the check does not depend on the order in which the keys are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"KEY_Two", "Sub A"}));
    TStringList list;
    // The old entry must be replaced, not kept: the count afterwards is 2 and not 3.
    list.Add("old");
    reg.GetKeyNames(&list);
    EXPECT_EQ(list.Count(), 2);

    reg.CloseKey();
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    // The key still has subkeys at this point, so the delete has to take the whole tree.
    EXPECT_TRUE(reg.DeleteKey(kTestKey));
    EXPECT_FALSE(reg.KeyExists(kTestKey));
}

} // namespace

// A name's code-page form may be longer than its count of UTF-16 characters, which is all the
// system says of the longest name.
TEST_F(Registry, EveryNameIsListedWhateverItsCharacters)
{
    // In a double-byte code page "日本" is 2 characters but 4 bytes, and the first name is 9
    // characters but 11 bytes. A buffer sized by the character count would be too short. The list
    // is already in byte order, to match the sorted results.
    const std::vector<std::string> names{"ORCL - 表ソ", "X", "日本"};
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kTestKey, true));
        for (const std::string& name : names) {
            ASSERT_TRUE(reg.CreateKey(std::string(kTestKey) + "\\" + name)) << name;
            // Each name is used for a subkey and for a value of the parent key, so both listings
            // can be compared with the same list.
            reg.WriteString(name, "v");
        }
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    for (std::vector<std::string> listed : {reg.KeyNames(), reg.ValueNames()}) {
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, names);
    }
}

TEST_F(Registry, IniStyleSectionsAndDefaults)
{
    {
        TRegIniFile ini(kTestKey);
        EXPECT_EQ(ini.ReadString("LOGIN", "Login0", "none"), "none"); // nothing created by a read
        EXPECT_FALSE(TRegistry().KeyExists(std::string(kTestKey) + "\\LOGIN"));
        ini.WriteString("LOGIN", "Login0", "SCOTT/TIGER@ORCL");
        ini.WriteInteger("BASYO", "Left", -20);
        ini.WriteBool("BASYO", "Flag", true);
    }
    {
        // Works on the section as an ordinary key, since each section is a subkey of the base
        // path.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(std::string(kTestKey) + "\\BASYO", false));
        reg.WriteInteger("Top", 33); // a DWORD written by another tool
        reg.WriteString("Bad", "x1");
    }
    TRegIniFile ini(std::string(kTestKey).substr(1)); // with or without the leading "\"
    struct Case
    {
        const char* section;
        const char* ident;
        int expected;
    };
    // The default is 7, which none of the stored numbers equals, so a 7 shows that the default was
    // used. That happens for text that is no number, a missing value and a missing section. A
    // DWORD reads as its number and a true flag as 1.
    const Case cases[] = {
        {"BASYO", "Left", -20}, {"BASYO", "Top", 33}, {"BASYO", "Bad", 7},
        {"BASYO", "Missing", 7}, {"NOSECTION", "Left", 7}, {"BASYO", "Flag", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger(c.section, c.ident, 7), c.expected) << c.section << "/" << c.ident;
    EXPECT_EQ(ini.ReadString("LOGIN", "Login0", ""), "SCOTT/TIGER@ORCL");
    EXPECT_TRUE(ini.ReadBool("BASYO", "Flag", false));
    EXPECT_FALSE(ini.ReadBool("BASYO", "Missing", false));
}

TEST_F(Registry, BinaryValuesAreReadWhole)
{
    // Bytes of every value, NULs included, and more than a first guess of a buffer holds.
    std::string data;
    // The bytes are i * 7 modulo 256. As 7 is odd, any 256 turns in a row give every byte value
    // once, and zero comes back at 0, 256, 512 and so on.
    for (int i = 0; i < 5000; ++i)
        data.push_back(static_cast<char>(i * 7));
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kTestKey, true));
        reg.WriteBinaryData("Blob", data.data(), static_cast<int>(data.size()));
        // An empty value still exists and must read as an empty string, where a missing one
        // throws.
        reg.WriteBinaryData("Empty", "", 0);
        reg.WriteString("Text", "abc");
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kTestKey));
    EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
    EXPECT_EQ(reg.GetDataSize("Blob"), 5000);
    EXPECT_EQ(reg.ReadBinaryData("Blob"), data);
    EXPECT_EQ(reg.ReadBinaryData("Empty"), "");
    // -1 marks a missing value, since 0 is the size of an empty one.
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    EXPECT_THROW(reg.ReadBinaryData("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("Text"), ERegistryException);
    // Fails because the key was opened for reading, although the value exists and has the right
    // type.
    EXPECT_THROW(reg.WriteBinaryData("Blob", "x", 1), ERegistryException);
}
