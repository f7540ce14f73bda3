// Streams as hexadecimal lines in ini files and as binary registry values.
#include "editor/EdStreamUtils.h"

#include "framework/IniFiles.h"
#include "framework/SysUtils.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Value i is i * 37 + 1 cut to a byte: 0x01, 0x26, 0x4B and so on. As 37 is odd, no value repeats
// within 256 bytes, so swapped lines show. A shorter result is a prefix of a longer one, which
// lets tests cut expected lines out with substr.
std::string Bytes(int Count)
{
    std::string bytes;
    for (int i = 0; i < Count; ++i)
        bytes += static_cast<char>(i * 37 + 1);
    return bytes;
}

// Encodes without the code under test, so expected text does not depend on it. The loop variable
// is unsigned because a negative char would index before the table; 0xAB gives 10 and 11, "AB".
std::string HexOf(const std::string& Bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : Bytes) {
        hex += Digits[b >> 4];
        hex += Digits[b & 15];
    }
    return hex;
}

std::vector<std::string> LinesOf(TStrings& Lines)
{
    std::vector<std::string> result;
    for (int i = 0; i < Lines.Count(); ++i)
        result.push_back(Lines[i]);
    return result;
}

// Takes the whole buffer from its start, whatever the stream's position, so callers need not
// rewind after a write.
std::string StreamBytes(TMemoryStream& Stream)
{
    return std::string(static_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size()));
}

// Every key of Section, "name=value", as the file holds them.
std::vector<std::string> SectionOf(const std::string& FileName, const std::string& Section)
{
    TIniFile ini(FileName);
    TStringList keys;
    ini.ReadSection(Section, &keys);
    std::vector<std::string> result;
    for (int i = 0; i < keys.Count(); ++i)
        result.push_back(keys[i] + "=" + ini.ReadString(Section, keys[i], ""));
    return result;
}

} // namespace

TEST(HexLines, EncodesThirtyTwoBytesToALine)
{
    struct Case
    {
        int Size;
        std::vector<int> LineLengths;
    };
    // A line holds 32 bytes as 64 digits and the last holds the rest: 70 bytes give 64, 64 and 2 *
    // 6 = 12. No bytes give no line, not an empty one.
    for (Case c : {Case{0, {}}, Case{1, {2}}, Case{32, {64}}, Case{33, {64, 2}}, Case{70, {64, 64, 12}}}) {
        std::string bytes = Bytes(c.Size);
        TStringStream stream(bytes);
        TStringList lines;
        // Must be gone afterwards: the encoder replaces the list's contents, or lengths would
        // start with 9.
        lines.Add("left over");
        StreamToHexLines(&stream, &lines);
        std::vector<int> lengths;
        std::string joined;
        for (int i = 0; i < lines.Count(); ++i) {
            lengths.push_back(static_cast<int>(lines[i].size()));
            joined += lines[i];
        }
        EXPECT_EQ(lengths, c.LineLengths) << c.Size << " bytes";
        EXPECT_EQ(joined, HexOf(bytes)) << c.Size << " bytes";

        TMemoryStream back;
        HexLinesToStream(&lines, &back);
        EXPECT_EQ(StreamBytes(back), bytes) << c.Size << " bytes";
    }
}

TEST(HexLines, ReadsFromTheStreamsPosition)
{
    TStringStream stream(std::string("\x01\x02\xAB\xFF", 4));
    stream.SetPosition(2);
    TStringList lines;
    StreamToHexLines(&stream, &lines);
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"ABFF"}));
}

TEST(HexLines, DecodesPairsAndIgnoresAnOddLastCharacter)
{
    struct Case
    {
        const char* Line;
        std::string Bytes;
    };
    // A pair with a character that is no hex digit becomes one zero byte as a whole: "4G" gives
    // 00, not 04, and decoding goes on with "42". The explicit lengths 3 and 2 keep that zero from
    // ending the expected strings.
    for (Case c : {Case{"abcdef", "\xAB\xCD\xEF"}, Case{"0aF0", "\x0A\xF0"}, Case{"41zz42", std::string("A\0B", 3)},
                   Case{"4G42", std::string("\0B", 2)}, Case{"41424", "AB"}, Case{"4", ""}, Case{"", ""}}) {
        TStringList lines;
        lines.Add(c.Line);
        TMemoryStream stream;
        HexLinesToStream(&lines, &stream);
        EXPECT_EQ(StreamBytes(stream), c.Bytes) << c.Line;
    }
}

// Gives a test its own scratch directory and ini file. file is built from dir, so dir has to be
// declared first. Read fills a fresh stream, so its result comes from the file alone.
struct IniStorage : testing::Test
{
    TScratchDir dir{"ed-ini"};
    std::string file = dir.File("settings.ini");

    void Write(const std::string& Bytes, const std::string& Name = "Fountain")
    {
        TStringStream stream(Bytes);
        WriteStreamToIni(&stream, file, "Editor", Name);
    }
    std::string Read(const std::string& Name = "Fountain")
    {
        TMemoryStream stream;
        ReadStreamFromIni(&stream, file, "Editor", Name);
        return StreamBytes(stream);
    }
};

TEST_F(IniStorage, AShorterStreamDeletesTheSurplusLinesOnly)
{
    {
        TIniFile ini(file);
        ini.WriteString("Editor", "Other", "kept");
        ini.WriteString("Other", "Fountain_d2", "kept too");
    }
    // Shares the prefix "Fountain" with the name written next, so its keys would be lost if
    // surplus lines were picked by that prefix alone.
    Write("\x01", "Fountain2");
    const std::vector<std::string> others{"Other=kept", "Fountain2_c=1", "Fountain2_d0=01"};
    Write(Bytes(70));
    EXPECT_EQ(SectionOf(file, "Editor"),
              (std::vector<std::string>{"Other=kept", "Fountain2_c=1", "Fountain2_d0=01", "Fountain_c=3",
                                        "Fountain_d0=" + HexOf(Bytes(32)),
                                        "Fountain_d1=" + HexOf(Bytes(64).substr(32)),
                                        "Fountain_d2=" + HexOf(Bytes(70).substr(64))}));
    EXPECT_EQ(Read(), Bytes(70));

    Write("\x10\x20");
    EXPECT_EQ(SectionOf(file, "Editor"),
              (std::vector<std::string>{"Other=kept", "Fountain2_c=1", "Fountain2_d0=01", "Fountain_c=1",
                                        "Fountain_d0=1020"}));
    EXPECT_EQ(SectionOf(file, "Other"), (std::vector<std::string>{"Fountain_d2=kept too"}));
    EXPECT_EQ(Read(), "\x10\x20");

    // An empty stream stores no count either: both _c and the last _d key go.
    Write("");
    EXPECT_EQ(SectionOf(file, "Editor"), others);
    EXPECT_EQ(Read(), "");
    EXPECT_EQ(Read("Fountain2"), "\x01");
}

TEST_F(IniStorage, ANameWithoutACountReadsNothing)
{
    Write(Bytes(40), "Stored");
    EXPECT_EQ(Read("Fountain"), "");
    EXPECT_EQ(Read("Stored"), Bytes(40));
}

TEST_F(IniStorage, AMissingLineBelowTheCountReadsAsEmpty)
{
    Write(Bytes(70));
    TIniFile(file).DeleteKey("Editor", "Fountain_d1");
    // The count still says 3, so reading goes on past the gap: 32 bytes from d0, none for d1 and 6
    // from d2.
    EXPECT_EQ(Read(), Bytes(32) + Bytes(70).substr(64));
}

// A hand-edited count must not make a read or a write walk keys that are not there: the read
// gives the lines present, and the next write leaves exactly its own keys.
TEST_F(IniStorage, ADamagedCountWalksOnlyTheKeysPresent)
{
    struct Case
    {
        const char* Count;
        std::string Read;
    };
    // A count that is no number, negative or zero reads nothing although d0 and d1 exist. The huge
    // one stops at the keys found, giving 12 34 from d0 and 56 from d1.
    for (Case c : {Case{"abc", ""}, Case{"-5", ""}, Case{"0", ""}, Case{"2000000000", "\x12\x34\x56"}}) {
        // The expected key order depends on the order of first writing, so each case starts
        // without the file.
        DeleteFileA(file.c_str());
        {
            TIniFile ini(file);
            ini.WriteString("Editor", "Fountain_c", c.Count);
            ini.WriteString("Editor", "Fountain_d0", "1234");
            ini.WriteString("Editor", "Fountain_d1", "56");
            // Resembles a line key, but index 1 is written "d1", not "d01". Like "dx" it has to
            // survive the write, whereas d1 is removed as surplus.
            ini.WriteString("Editor", "Fountain_d01", "77");
            ini.WriteString("Editor", "Fountain_dx", "88");
        }
        EXPECT_EQ(Read(), c.Read) << c.Count;
        Write("\xAB");
        EXPECT_EQ(SectionOf(file, "Editor"),
                  (std::vector<std::string>{"Fountain_c=1", "Fountain_d0=AB", "Fountain_d01=77", "Fountain_dx=88"}))
            << c.Count;
    }
}

TEST_F(IniStorage, ARefusedWriteReachesTheCaller)
{
    std::string missing = dir.File("no such folder\\settings.ini");
    TStringStream stream("\x01");
    EXPECT_THROW(WriteStreamToIni(&stream, missing, "Editor", "Fountain"), EIniFileException);
}

// A key of the test's own, removed with everything under it.
struct RegistryStorage : testing::Test
{
    // The process id keeps overlapping test runs on separate keys. CurrentPath() is compared with
    // this path, which therefore has no leading backslash.
    std::string keyPath = "Software\\LumvarTests\\EdStreamUtils" + IntToStr(static_cast<unsigned long>(GetCurrentProcessId()));

    void TearDown() override
    {
        TRegistry reg;
        reg.DeleteKey("\\" + keyPath);
        reg.DeleteKey("\\Software\\LumvarTests");
    }
    void Put(const std::string& SubKey, const std::string& Value, const std::string& Bytes)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\" + keyPath + "\\" + SubKey, true));
        reg.WriteBinaryData(Value, Bytes.data(), static_cast<int>(Bytes.size()));
    }
    std::string Read(const std::string& SubKey, const std::string& Value)
    {
        TMemoryStream stream;
        ReadStreamFromRegistry(&stream, keyPath, SubKey, Value);
        return StreamBytes(stream);
    }
};

TEST_F(RegistryStorage, ReadsABinaryValueWhole)
{
    // Long enough to hold zero bytes, the first at index 83 (83 * 37 + 1 = 3072 = 12 * 256), where
    // a read that took the value as text would stop.
    std::string bytes = Bytes(5000);
    Put("Fountain", "Data", bytes);
    EXPECT_EQ(Read("Fountain", "Data"), bytes);
    EXPECT_EQ(Read("Fountain", "Missing"), "");
    EXPECT_EQ(Read("Missing", "Data"), "");
}

TEST_F(RegistryStorage, RestoresTheCurrentKey)
{
    Put("Fountain", "Data", "\x01\x02");
    TStreamReg reg(keyPath);
    ASSERT_EQ(reg.CurrentPath(), keyPath);
    for (const char* value : {"Data", "Missing"}) {
        TMemoryStream stream;
        ReadStreamFromRegistry(&reg, &stream, "Fountain", value);
        EXPECT_EQ(reg.CurrentPath(), keyPath) << value;
        // KeyExists looks below the current key, so this would fail if reg were still inside
        // "Fountain".
        EXPECT_TRUE(reg.KeyExists("Fountain")) << value << ": back in the parent key";
    }
}
