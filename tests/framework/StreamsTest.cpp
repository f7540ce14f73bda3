#include "framework/Classes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

std::string ReadAll(TStream& Stream)
{
    std::string bytes(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    Stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(MemoryStream, WriteSeekRead)
{
    TMemoryStream stream;
    stream.WriteBuffer("hello world", 11);
    EXPECT_EQ(stream.Size(), 11);
    EXPECT_EQ(stream.Position(), 11);
    EXPECT_EQ(stream.Seek(-5, soFromEnd), 6);
    EXPECT_EQ(ReadAll(stream), "world");
    EXPECT_EQ(stream.Seek(-100, soFromCurrent), 0); // never before the start

    // Writing behind the end fills the gap with zeros.
    stream.SetPosition(13);
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 14),
              std::string("hello world\0\0!", 14));

    stream.SetSize(5);
    EXPECT_EQ(stream.Position(), 5);
    stream.SetPosition(0);
    EXPECT_EQ(ReadAll(stream), "hello");
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, ShortReadRaisesReadError)
{
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    stream.SetPosition(1);
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    stream.SetPosition(1);
    try {
        stream.ReadBuffer(buffer, 3);
        FAIL() << "a short read must fail";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

TEST(FileStream, CreateWriteReopenAndCopy)
{
    TScratchDir dir("streams");
    std::string file = dir.File("data.bin");
    {
        TFileStream out(file, fmCreate);
        out.WriteBuffer("\x95\x5C\0tail", 7);
        EXPECT_EQ(out.Size(), 7);
        EXPECT_EQ(out.FileName(), file);
    }
    {
        TFileStream in(file, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(in.Size(), 7);
        // Positions are 64-bit: seeking farPos behind the end does not change the file.
        const int64_t farPos = int64_t(5) << 30;
        EXPECT_EQ(in.Seek(farPos, soBeginning), farPos);
        EXPECT_EQ(in.Position(), farPos);
        char c;
        EXPECT_EQ(in.Read(&c, 1), 0);

        TMemoryStream copy;
        in.SetPosition(3);
        EXPECT_EQ(copy.CopyFrom(&in, 0), 7); // 0: all of it, from the start
        EXPECT_EQ(std::string(static_cast<const char*>(copy.Memory()), 7),
                  std::string("\x95\x5C\0tail", 7));
        EXPECT_THROW(copy.CopyFrom(&in, 1), EReadError);
    }
    {
        TFileStream rw(file, fmOpenReadWrite | fmShareDenyNone);
        rw.SetSize(2);
        rw.SetPosition(0);
        EXPECT_EQ(ReadAll(rw), "\x95\x5C");
        // A write to a stream opened for reading only fails as a whole.
        TFileStream ro(file, fmOpenRead | fmShareDenyNone);
        EXPECT_THROW(ro.WriteBuffer("x", 1), EWriteError);
    }
    EXPECT_EQ(ReadFileBytes(file), "\x95\x5C");
}

TEST(FileStream, ShareModesAreEnforced)
{
    TScratchDir dir("share");
    std::string file = dir.File("shared.txt");
    WriteFileBytes(file, "x");
    TFileStream reader(file, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW({ TFileStream writer(file, fmOpenWrite | fmShareDenyNone); }, EFOpenError);
    TFileStream second(file, fmOpenRead | fmShareDenyNone); // reading is still allowed
    EXPECT_EQ(second.Size(), 1);
}

TEST(FileStream, OpenAndCreateErrors)
{
    TScratchDir dir("stream-errors");
    struct Case
    {
        std::string file;
        unsigned mode;
        std::string prefix;
        std::string reason;
    };
    const Case cases[] = {
        {dir.File("missing.txt"), fmOpenRead, "Cannot open file", SysErrorMessage(ERROR_FILE_NOT_FOUND)},
        {dir.File("none\\new.txt"), fmCreate, "Cannot create file", SysErrorMessage(ERROR_PATH_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        try {
            TFileStream stream(c.file, c.mode);
            ADD_FAILURE() << c.file;
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), c.prefix + " \"" + c.file + "\". " + c.reason);
            EXPECT_EQ(e.ClassName(), c.mode == fmCreate ? "EFCreateError" : "EFOpenError");
        }
    }
}

TEST(MemoryStream, SaveAndLoadFile)
{
    TScratchDir dir("memstream");
    std::string file = dir.File("m.bin");
    TMemoryStream out;
    out.WriteBuffer("abc\x81", 4);
    out.SaveToFile(file);
    TMemoryStream in;
    in.WriteBuffer("old content", 11);
    in.LoadFromFile(file);
    EXPECT_EQ(in.Size(), 4);
    EXPECT_EQ(in.Position(), 0);
    EXPECT_EQ(ReadAll(in), "abc\x81");
}

TEST(StringStream, ReadsAndWritesItsString)
{
    TStringStream stream("abcdef");
    EXPECT_EQ(stream.ReadString(2), "ab");
    stream.WriteString("XY");
    EXPECT_EQ(stream.DataString(), "abXYef");
    EXPECT_EQ(stream.ReadString(-1), "ef");
    EXPECT_EQ(stream.ReadString(5), "");
    stream.SetSize(3);
    EXPECT_EQ(stream.DataString(), "abX");
}
