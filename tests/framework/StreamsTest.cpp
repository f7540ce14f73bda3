/*
 * Runs memory, file and string streams through positions, sizes, short reads, share modes, error
 * texts and saves that fail. File tests work in scratch folders and compare raw bytes, with NULs
 * and double-byte characters in the data so that any text translation would show. A guard object
 * hooks file writes and refuses those that exceed a given room, which plays a full disk without
 * filling one. The failed-save test relies on the guard's lifetime: inside its block saves must
 * fail, after it the same saves must work.
 */
#include "framework/Classes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::string ReadAll(TStream& Stream)
{
    // The size comes from the current position, so the caller chooses the start by seeking first;
    // at the end of the stream the result is empty.
    std::string bytes(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    Stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The names of the files in Folder, sorted.
std::vector<std::string> FilesIn(const std::string& Folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // The asterisk is put right behind Folder, so Folder has to end in a path delimiter. Without
    // one the search would run in the parent folder.
    HANDLE find = FindFirstFileA((Folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        // FindFirstFileA has already delivered an entry, so data is used before the next one is
        // fetched. The attribute test also drops "." and "..".
        do
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(data.cFileName);
        while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // The system promises no order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// While it lives, file streams find a disk with Room bytes left.
class TFullDisk
{
public:
    explicit TFullDisk(int Room) : FRoom(Room)
    {
        // The hook holds this object's address, which is why copying is deleted. A non-zero result
        // is the error the write fails with, and a refused write uses up no room: with 4 left, 9
        // bytes are refused and 4 still remain.
        SetFileWriteFault([this](const std::string&, int Count) -> DWORD {
            if (Count > FRoom)
                return ERROR_DISK_FULL;
            FRoom -= Count;
            return 0;
        });
    }
    // The hook must go with the object, or later writes would call into a dead guard.
    ~TFullDisk() { SetFileWriteFault(nullptr); }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

private:
    int FRoom;
};

} // namespace

TEST(MemoryStream, WriteSeekRead)
{
    TMemoryStream stream;
    stream.WriteBuffer("hello world", 11);
    EXPECT_EQ(stream.Size(), 11);
    EXPECT_EQ(stream.Position(), 11);
    EXPECT_EQ(stream.Seek(-5, soFromEnd), 6);
    EXPECT_EQ(ReadAll(stream), "world");
    // Reading "world" left the position at 11, so 11 - 100 is cut to 0.
    EXPECT_EQ(stream.Seek(-100, soFromCurrent), 0); // never before the start

    // Writing behind the end fills the gap with zeros.
    stream.SetPosition(13);
    // The size is 11 and the position 13, so bytes 11 and 12 become zero, "!" lands at 13 and the
    // size grows to 14.
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 14),
              std::string("hello world\0\0!", 14));

    // The position stood at 14 and is pulled back to the new end.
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
    // The read above moved to the end. Going back to 1 leaves two bytes, so asking for three tests
    // a partly filled read and not an empty one.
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
        // 5 << 30 is 5368709120, more than 32 bits hold; a cut value would come back as
        // 1073741824.
        EXPECT_EQ(in.Seek(farPos, soBeginning), farPos);
        EXPECT_EQ(in.Position(), farPos);
        char c;
        EXPECT_EQ(in.Read(&c, 1), 0);

        TMemoryStream copy;
        // Starting at 3 shows that a count of 0 rewinds the source: 7 bytes are copied, not the 4
        // that are left.
        in.SetPosition(3);
        EXPECT_EQ(copy.CopyFrom(&in, 0), 7); // 0: all of it, from the start
        EXPECT_EQ(std::string(static_cast<const char*>(copy.Memory()), 7),
                  std::string("\x95\x5C\0tail", 7));
        // The full copy left the source at its end, so even one more byte is a short read.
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
    // Both streams are closed here; the file holds the two bytes left by SetSize and nothing of
    // the refused "x".
    EXPECT_EQ(ReadFileBytes(file), "\x95\x5C");
}

TEST(FileStream, ShareModesAreEnforced)
{
    TScratchDir dir("share");
    std::string file = dir.File("shared.txt");
    WriteFileBytes(file, "x");
    TFileStream reader(file, fmOpenRead | fmShareDenyWrite);
    // The writer's own mode denies nothing; it is the mode of the reader, still open, that keeps
    // it out.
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
    // The two reasons differ because the scratch folder exists but "none" does not: a missing file
    // against a missing path.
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
            // The handler catches the common base class, so the class name has to tell the two
            // errors apart.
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
    // This is longer than the file, so a size of 4 after loading proves that the old content is
    // replaced and not just overwritten.
    in.WriteBuffer("old content", 11);
    in.LoadFromFile(file);
    EXPECT_EQ(in.Size(), 4);
    EXPECT_EQ(in.Position(), 0);
    EXPECT_EQ(ReadAll(in), "abc\x81");
}

// A save replaces the file only once the new content is written whole: on a full disk the old
// file stays as it was and no new or partial file is left. The error names the file.
TEST(FileStream, AFailedSaveKeepsTheOldFile)
{
    TScratchDir dir("full-disk");
    TStringList list;
    list.Add("new \x95\x5C");
    list.Add("second");
    TMemoryStream memory;
    memory.WriteBuffer("new bytes", 9);
    // One way of saving, with the bytes a successful save must leave in the file.
    struct Road
    {
        const char* Name;
        std::function<void(const std::string&)> Save;
        std::string Saved;
    };
    const Road roads[] = {
        {"string list", [&](const std::string& File) { list.SaveToFile(File); }, "new \x95\x5C\r\nsecond\r\n"},
        {"memory stream", [&](const std::string& File) { memory.SaveToFile(File); }, "new bytes"},
    };
    // The old name holds a character whose second byte is 0x5C, the backslash code, so path
    // handling that goes byte by byte would split it.
    const std::string old = dir.File("old-\x83\x5C.txt"), fresh = dir.File("new.txt");
    for (const Road& road : roads) {
        SCOPED_TRACE(road.Name);
        WriteFileBytes(old, "old content\r\n");
        {
            // Neither content fits: the list needs 16 bytes and the memory stream 9.
            TFullDisk full(4);
            for (const std::string& file : {old, fresh}) {
                try {
                    road.Save(file);
                    ADD_FAILURE() << "a full disk must fail the save of " << file;
                } catch (const EWriteError& e) {
                    EXPECT_EQ(e.Message(), "Cannot write file \"" + file + "\". " + SysErrorMessage(ERROR_DISK_FULL));
                }
            }
        }
        EXPECT_EQ(ReadFileBytes(old), "old content\r\n");
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"old-\x83\x5C.txt"});
        // The guard is gone, so the same save now succeeds, and again no extra file stays behind.
        road.Save(old);
        EXPECT_EQ(ReadFileBytes(old), road.Saved);
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"old-\x83\x5C.txt"});
    }
    // A read-only file is not replaced.
    SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_THROW(list.SaveToFile(old), EFCreateError);
    SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The memory stream was the last road to save, so its bytes must still be there.
    EXPECT_EQ(ReadFileBytes(old), roads[1].Saved);

    // A stream of its own names its file too, on the system's full device as on a full disk.
    try {
        // Under Wine drive Z: is the root of the host, so this is the Unix device /dev/full, which
        // opens but refuses data. No guard lives here; the error comes from the system.
        TFileStream device("Z:\\dev\\full", fmOpenWrite);
        device.WriteBuffer("x", 1);
        ADD_FAILURE() << "a full device must fail the write";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"Z:\\dev\\full\". " + SysErrorMessage(ERROR_DISK_FULL));
    }
    // With no room at all a single byte is refused, while creating the empty file below still
    // works because the hook only sees writes.
    TFullDisk full(0);
    TFileStream stream(fresh, fmCreate);
    try {
        stream.WriteBuffer("x", 1);
        ADD_FAILURE() << "a full disk must fail the write";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"" + fresh + "\". " + SysErrorMessage(ERROR_DISK_FULL));
    }
}

TEST(StringStream, ReadsAndWritesItsString)
{
    TStringStream stream("abcdef");
    EXPECT_EQ(stream.ReadString(2), "ab");
    // Writing overwrites from the position on and inserts nothing: "cd" becomes "XY" and the
    // length stays 6.
    stream.WriteString("XY");
    EXPECT_EQ(stream.DataString(), "abXYef");
    // A count of -1 takes all that is left, and a read at the end gives an empty string without an
    // error.
    EXPECT_EQ(stream.ReadString(-1), "ef");
    EXPECT_EQ(stream.ReadString(5), "");
    stream.SetSize(3);
    EXPECT_EQ(stream.DataString(), "abX");
}
