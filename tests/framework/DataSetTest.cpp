/*
 * Exercises the data set layer through an in-memory data set, TMemDataSet, whose rows, columns and
 * failure switches a test sets directly. The base class drives it through virtual steps: the
 * cursor index is copied into a record buffer, field reads find their row through that buffer, and
 * edits collect in a separate row until a post writes them back. TMemBlobStream takes the same
 * route for blob writes by way of its write-back step. The steps and their states are logged as
 * text, so that tests can compare the order of calls as well as the resulting rows. Parameterized
 * suites run one test body over tables of field types, error messages, failure points and ways to
 * leave a record.
 */
#include "framework/DB.h"
#include "framework/DBCtrls.h"

#include "FormatSettingsGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TValue = std::optional<std::string>; // a column's bytes in the field's buffer form

// Declared ahead because the stream keeps a pointer to the data set, while its WriteBack needs the
// complete class and is therefore defined after it.
class TMemDataSet;

// Holds what is written until its write-back step stores it, as a LONG stream does.
class TMemBlobStream : public TStringStream, public TBlobWriteBack
{
public:
    // The text goes to the base string stream; the data set and the field are kept as plain
    // pointers and must outlive the stream.
    TMemBlobStream(TMemDataSet* DataSet, TField* Field, std::string Value)
        : TStringStream(std::move(Value)), FDataSet(DataSet), FField(Field)
    {
    }
    // Called for the collected text to reach the data set; merely writing to the stream or
    // destroying it stores nothing through this class.
    void WriteBack() override;

private:
    TMemDataSet* FDataSet;
    TField* FField;
};

// An in-memory data set: rows of values, a record buffer holding the row index, the bookmark
// flag and the calculated fields. It also records what the base class asks of it.
class TMemDataSet : public TDataSet
{
public:
    explicit TMemDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) {}
    // The close happens here and not in a base destructor, because virtual calls made from a base
    // destructor no longer reach this class's InternalClose and its other overrides.
    ~TMemDataSet() override
    {
        Destroying();
        Close();
    }

    // One inner vector per record, one value per entry of Columns in the same order; std::nullopt
    // is null. A row shorter than Columns would be indexed past its end by ValueOf.
    std::vector<std::vector<TValue>> Rows;
    // Open, close and scroll calls in the order they came; edit steps go to Steps instead.
    std::vector<std::string> Log;
    bool FailOpen = false;
    bool FailInsert = false;
    bool FailPost = false;
    bool FailOldValue = false;
    bool Modifiable = true;
    // The edit steps the base class called, each with the state it was called in.
    std::vector<std::string> Steps;
    // Makes the blob stream's write-back throw after it has been counted in WriteBacks and before
    // anything is stored.
    bool FailWriteBack = false;
    int WriteBacks = 0;
    bool CursorOpen = false;
    // Counts how often the column definitions were asked for, which shows whether FieldDefs reused
    // what it had.
    int InfoQueries = 0;
    // What the last GetFieldData was given.
    size_t LastSize = 0;
    bool LastHadBuffer = false;

    // Record numbers count from 1, so row index 6 is record 7. A closed data set, or one without
    // an active buffer, gives -1.
    int GetRecNo() override
    {
        return Active() && ActiveBuffer() ? static_cast<int>(RowOf(ActiveBuffer())) + 1 : -1;
    }
    int GetRecordCount() override { return static_cast<int>(Rows.size()); }
    // The size is tested first because Decode also accepts short input: an empty bookmark would
    // decode to row 0. A negative index turns into a huge size_t and fails the comparison, as
    // index 99 does with 3 rows.
    bool BookmarkValid(const TBookmark& Bookmark) override
    {
        return Bookmark.size() == sizeof(int64_t) && Decode(Bookmark) < Rows.size();
    }

    // Answers whether the field has a value and, if a buffer is given, copies it. A null Buffer is
    // how a caller asks about null alone.
    bool GetFieldData(TField* Field, void* Buffer, size_t Size) override
    {
        // Recorded before the null test, so the last call leaves its trace even when it returns
        // false.
        LastSize = Size;
        LastHadBuffer = Buffer != nullptr;
        TValue Value = ValueOf(Field);
        if (!Value)
            return false;
        if (Buffer) {
            // Zero filling first means a value shorter than the buffer is followed by zero bytes,
            // which ends a text. A longer value is cut to Size: 10 stored characters never overrun
            // a smaller buffer.
            std::memset(Buffer, 0, Size);
            std::memcpy(Buffer, Value->data(), std::min(Size, Value->size()));
        }
        return true;
    }

    void SetFieldData(TField* Field, const void* Buffer) override
    {
        // Calculated fields have no column in Rows. They live in the record buffer behind the
        // fixed part and may be written only while the base class is calculating.
        if (Field->Calculated()) {
            if (State() != dsCalcFields)
                DatabaseError("not calculating", this);
            // Each calculated field has one flag byte at its offset, 0 for null and 1 for a value,
            // followed by DataSize bytes of data. ValueOf reads the same layout.
            char* Area = CalcBuffer() + GetRecordSize() + Field->Offset();
            Area[0] = Buffer ? 1 : 0;
            if (Buffer)
                std::memcpy(Area + 1, Buffer, Field->DataSize());
            return;
        }
        TValue Value;
        // The full DataSize is taken, so a short string is stored with whatever follows its zero
        // byte in the buffer. Buffer must therefore hold at least DataSize bytes.
        if (Buffer)
            Value = std::string(static_cast<const char*>(Buffer), Field->DataSize());
        Store(Field, Value);
    }

    // A write in an edit state (or to the new values of the record being edited); an empty
    // value is null. Edits go to a copy of the row until they are posted.
    void Store(TField* Field, TValue Value)
    {
        // While a new value is being written the state is dsNewValue, which by itself does not
        // tell whether a record is under edit; FEditing does.
        const bool NewValue = State() == dsNewValue && FEditing;
        if (State() != dsInsert && State() != dsEdit && !NewValue)
            NotEditingError(this);
        // This is how blob writes that clear a field become null: their stream is empty, and its
        // write-back passes an empty string.
        if (Value && Value->empty())
            Value.reset();
        // Field numbers count from 1, columns from 0.
        FEditRow[static_cast<size_t>(Field->FieldNo() - 1)] = Value;
        // Sent after the value is in FEditRow, so that a listener reading the field in an edit
        // state gets the new value.
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    }

    // The caller receives a new stream that the data set keeps no pointer to. A read stream holds
    // a copy of the value, empty for null; in the other modes the stream starts empty and does not
    // carry the old contents.
    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override
    {
        if (Mode != bmRead)
            return new TMemBlobStream(this, Field, std::string());
        return new TStringStream(ValueOf(Field).value_or(std::string()));
    }

    using TDataSet::ActiveBuffer;

protected:
    // Layout: bytes 0 to 7 hold the row index, byte 8 the bookmark flag, and the calculated fields
    // start at byte 16. The trailing parentheses zero the buffer, so calculated fields begin as
    // null.
    TRecordBuffer AllocRecordBuffer() override { return new char[GetRecordSize() + CalcFieldsSize()](); }
    // Must match the new[] in AllocRecordBuffer; the caller's pointer is cleared along with it.
    void FreeRecordBuffer(TRecordBuffer& Buffer) override
    {
        delete[] Buffer;
        Buffer = nullptr;
    }
    static constexpr size_t RecordSize = 16;
    size_t GetRecordSize() override { return RecordSize; }

    // Moves the cursor by one, back by one or not at all, and fills Buffer if it lands on a row.
    // With 3 rows and the cursor at 2, gmNext gives 3, which is grEOF, and a following gmPrior
    // gives row 2 again.
    TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) override
    {
        int64_t Next = FCursor + (GetMode == gmNext ? 1 : GetMode == gmPrior ? -1 : 0);
        if (Next < 0) {
            // Parking the cursor just outside the rows, here and at the other end, keeps repeated
            // reads past an end from drifting further away.
            FCursor = -1;
            return grBOF;
        }
        if (Next >= static_cast<int64_t>(Rows.size())) {
            FCursor = static_cast<int64_t>(Rows.size());
            return grEOF;
        }
        FCursor = Next;
        // The index has to be in the buffer before GetCalcFields, because a calculation handler
        // reads the record's data fields through it.
        std::memcpy(Buffer, &FCursor, sizeof FCursor);
        Buffer[8] = bfCurrent;
        GetCalcFields(Buffer);
        return grOK;
    }

    // Sets CursorOpen before the point where it can fail, so a failed open leaves something for
    // InternalClose to undo.
    void InternalOpen() override
    {
        Log.push_back("InternalOpen");
        CursorOpen = true;
        FieldDefs()->Update(); // the open has marked them out of date
        if (FailOpen)
            throw EDatabaseError("open failed");
        // Fields are created from the definitions unless the data set already has persistent ones,
        // which are then just bound to their columns.
        if (Fields()->Count() == 0 || DefaultFields())
            CreateFields();
        BindFields(true);
    }
    // Undoes InternalOpen: fields are unbound while they still exist, then the default ones are
    // destroyed. Persistent fields stay attached for the next open.
    void InternalClose() override
    {
        Log.push_back("InternalClose");
        BindFields(false);
        DestroyDefaultFields();
        CursorOpen = false;
    }
    bool IsCursorOpen() override { return CursorOpen; }
    // Clearing first keeps a repeated update from adding the same columns twice. The order of
    // Columns decides the field numbers.
    void InternalInitFieldDefs() override
    {
        ++InfoQueries;
        FieldDefs()->Clear();
        for (const auto& [Name, Type, Size] : Columns)
            FieldDefs()->Add(Name, Type, Size);
    }
    // The cursor goes before the first row, not on it, so that the next gmNext read returns row 0.
    // InternalLast mirrors this with gmPrior.
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override { FCursor = static_cast<int64_t>(Rows.size()); }
    // Puts the cursor on the row itself, for a gmCurrent read. An index beyond the rows is not
    // refused here; that read would answer grEOF.
    void InternalGotoBookmark(const TBookmark& Bookmark) override
    {
        FCursor = static_cast<int64_t>(Decode(Bookmark));
    }
    size_t BookmarkSize() override { return sizeof(int64_t); }
    // A bookmark is the row index taken from the front of the buffer. It marks a position, not a
    // record, so after an insert or delete above it, it names a different record.
    void GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) override
    {
        Data.assign(Buffer, sizeof(int64_t));
    }
    // Shares byte 8 with GetRecord, which sets it to bfCurrent. InternalPost reads it to tell an
    // append from an insert.
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) override
    {
        Buffer[8] = static_cast<char>(Flag);
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override
    {
        return static_cast<TBookmarkFlag>(Buffer[8]);
    }
    // Zeroing the whole area also zeroes the flag bytes, which makes the calculated fields null
    // until a handler writes them.
    void ClearCalcFields(TRecordBuffer Buffer) override
    {
        std::memset(Buffer + GetRecordSize(), 0, CalcFieldsSize());
    }
    bool GetCanModify() override { return Modifiable; }
    // The step is logged before it can fail, and the failure comes before any change. The edit row
    // gets one null per column, so a new record starts out empty.
    void InternalInsert() override
    {
        Steps.push_back("InternalInsert:" + std::to_string(State()));
        if (FailInsert)
            DatabaseError("insert failed", this);
        FEditRow.assign(Columns.size(), std::nullopt);
        FInserting = true;
    }
    // Copies the stored row. Rows keeps the old values until the post, which is what OldValue
    // reads.
    void InternalEdit() override
    {
        Steps.push_back("InternalEdit:" + std::to_string(State()));
        FEditRow = Rows[RowOf(ActiveBuffer())];
        FEditing = true;
    }
    // Dropping the flags is enough: Rows was not touched, and the next edit or insert overwrites
    // FEditRow.
    void InternalCancel() override
    {
        Steps.push_back("InternalCancel:" + std::to_string(State()));
        FEditing = FInserting = false;
    }
    void InternalPost() override
    {
        Steps.push_back("InternalPost:" + std::to_string(State()));
        // Thrown before Rows or the flags change, so the pending values survive and the same post
        // can be tried again.
        if (FailPost)
            DatabaseError("post failed", this);
        if (State() == dsEdit) {
            Rows[RowOf(ActiveBuffer())] = FEditRow;
        } else {
            // An appended record goes last, an inserted one before the record the cursor is on.
            bool Appended = GetBookmarkFlag(ActiveBuffer()) == bfEOF;
            // The cursor can stand at -1 or one past the last row, so it is clamped to a valid
            // insertion point. With rows 1, 20, 3 and the cursor on index 1, a new 15 lands
            // between 1 and 20.
            int64_t At = Appended ? static_cast<int64_t>(Rows.size())
                                  : std::clamp<int64_t>(FCursor, 0, static_cast<int64_t>(Rows.size()));
            Rows.insert(Rows.begin() + At, FEditRow);
            // The cursor follows the record just stored, so that a reread shows it instead of the
            // one it pushed down.
            FCursor = At;
        }
        FEditing = FInserting = false;
    }
    // Marks Buffer and then posts. InternalPost looks at ActiveBuffer for the mark, so the two
    // must be the same buffer for an append to go last.
    void InternalAddRecord(TRecordBuffer Buffer, bool Append) override
    {
        Steps.push_back("InternalAddRecord:" + std::to_string(State()) + (Append ? ":append" : ""));
        SetBookmarkFlag(Buffer, Append ? bfEOF : bfInserted);
        InternalPost();
    }
    // Deletes by cursor, not by the active buffer, so the cursor must be on the record shown. The
    // index is left alone: after index 1 of 1, 2, 3 goes, it names 3; after the last row goes, it
    // equals the row count and reads as grEOF.
    void InternalDelete() override
    {
        Steps.push_back("InternalDelete:" + std::to_string(State()));
        Rows.erase(Rows.begin() + FCursor);
        FEditing = false;
    }
    // These six hooks only log and do not call the inherited versions. The edit, insert, post and
    // delete hooks are not overridden, so tests observe those through event handlers.
    void DoBeforeOpen() override { Log.push_back("BeforeOpen"); }
    void DoAfterOpen() override { Log.push_back("AfterOpen"); }
    void DoBeforeClose() override { Log.push_back("BeforeClose"); }
    void DoAfterClose() override { Log.push_back("AfterClose"); }
    void DoBeforeScroll() override { Log.push_back("BeforeScroll"); }
    void DoAfterScroll() override { Log.push_back("AfterScroll"); }

public:
    // What InternalInitFieldDefs passes on for one column.
    struct TColumn
    {
        std::string Name;
        TFieldType Type;
        int Size;
    };
    // Position decides the field number: Columns[0] is field 1. Change it together with Rows,
    // since both are indexed by the same number.
    std::vector<TColumn> Columns;

private:
    // Chooses where a value comes from: the calculated area, the pending edit row, or the stored
    // row. Both GetFieldData and read streams go through it, so they agree in every state.
    TValue ValueOf(TField* Field) const
    {
        if (Field->Calculated()) {
            const char* Area = RecordBufferFor() + RecordSize + Field->Offset();
            if (Area[0] == 0)
                return std::nullopt;
            return std::string(Area + 1, Field->DataSize());
        }
        const auto Column = static_cast<size_t>(Field->FieldNo() - 1);
        switch (State()) {
        case dsInsert:
        case dsEdit:
            return FEditRow[Column];
        case dsNewValue:
            // With nothing under edit the new value is simply the stored one.
            if (FEditing || FInserting)
                return FEditRow[Column];
            break;
        case dsOldValue:
            // Lets a test make the read fail while the state is temporarily dsOldValue, to see
            // that it is put back. The cast is needed because the error function takes a non-const
            // component.
            if (FailOldValue)
                DatabaseError("no old value", const_cast<TMemDataSet*>(this));
            // A record being inserted has no stored row, so its old values are null. For an edit
            // the stored row below still holds them.
            if (FInserting)
                return std::nullopt;
            break;
        default:
            break;
        }
        // No buffer means no record, and a field then reads as null.
        TRecordBuffer Record = RecordBufferFor();
        if (!Record)
            return std::nullopt;
        return Rows[RowOf(Record)][Column];
    }
    // During a calculation the record concerned is the one in the calculation buffer, which may
    // not be the active one, for example when Next is fetching a row.
    TRecordBuffer RecordBufferFor() const { return State() == dsCalcFields ? CalcBuffer() : ActiveBuffer(); }
    // Copies the bytes because the buffer is a plain char array. The buffer must not be null and
    // must have been filled by GetRecord, or still be zeroed.
    static size_t RowOf(TRecordBuffer Buffer)
    {
        int64_t Row = 0;
        std::memcpy(&Row, Buffer, sizeof Row);
        return static_cast<size_t>(Row);
    }
    // Copies at most the bytes there are and leaves the rest zero, so it never reads past a short
    // bookmark. Whether the result is a valid row is for the caller to check.
    static size_t Decode(const TBookmark& Bookmark)
    {
        int64_t Row = 0;
        std::memcpy(&Row, Bookmark.data(), std::min(Bookmark.size(), sizeof Row));
        return static_cast<size_t>(Row);
    }
    // -1 is before the first row, 0 to Rows.size() - 1 is on a row, and Rows.size() is after the
    // last.
    int64_t FCursor = -1;
    // The record being edited or inserted.
    std::vector<TValue> FEditRow;
    // Kept apart from State() because the state changes to dsOldValue or dsNewValue during such
    // reads, and ValueOf must still know what kind of edit is going on.
    bool FEditing = false, FInserting = false;
};

// Counts the attempt first, so failed ones show up too. Going through Store gives blobs the same
// edit-state check, null rule and change event as other fields.
void TMemBlobStream::WriteBack()
{
    ++FDataSet->WriteBacks;
    if (FDataSet->FailWriteBack)
        DatabaseError("write-back failed", FDataSet);
    FDataSet->Store(FField, DataString());
}

// Gives the raw memory of a value, the form GetFieldData copies into a field's buffer. It suits
// plain numeric types, not types holding pointers.
template <typename T>
std::string Bytes(T Value)
{
    return std::string(reinterpret_cast<const char*>(&Value), sizeof Value);
}

// A data set of one integer column numbered 1..Count.
std::unique_ptr<TMemDataSet> Numbered(int Count)
{
    auto Data = std::make_unique<TMemDataSet>();
    Data->Columns = {{"N", ftInteger, 0}};
    // The value equals the record number, so tests can compare N with RecNo directly. A Count of 0
    // leaves the column in place with no rows.
    for (int i = 1; i <= Count; ++i)
        Data->Rows.push_back({Bytes<int32_t>(i)});
    return Data;
}

TEST(DataSetTest, WalksForwardAndBackWithBofAndEof)
{
    auto Data = Numbered(25);
    Data->Open();
    // The column is called "N"; the lower-case lookup relies on field names ignoring case.
    TField* N = Data->FieldByName("n");
    std::vector<int> Seen;
    // Eof turns true only when Next finds no further record, so the last record is visited as well
    // and stays current.
    for (; !Data->Eof(); Data->Next())
        Seen.push_back(N->AsInteger());
    ASSERT_EQ(25u, Seen.size());
    EXPECT_EQ(1, Seen.front());
    EXPECT_EQ(25, Seen.back());
    EXPECT_EQ(25, Data->RecNo());

    Seen.clear();
    for (Data->Last(); !Data->Bof(); Data->Prior())
        Seen.push_back(N->AsInteger());
    ASSERT_EQ(25u, Seen.size());
    EXPECT_EQ(25, Seen.front());
    EXPECT_EQ(1, Seen.back());

    // MoveBy returns how many records were really passed, without a sign. From record 1, 10 steps
    // lead to 11; asking for -30 goes back to 1 and returns 10; asking for 100 stops at 25 and
    // returns 24.
    EXPECT_EQ(10, Data->MoveBy(10));
    EXPECT_EQ(11, N->AsInteger());
    EXPECT_EQ(10, Data->MoveBy(-30)); // stops at the first record
    EXPECT_TRUE(Data->Bof());
    EXPECT_EQ(1, Data->RecNo());
    EXPECT_EQ(24, Data->MoveBy(100));
    EXPECT_TRUE(Data->Eof());
    EXPECT_EQ(25, N->AsInteger());
}

TEST(DataSetTest, EmptyDataSetIsBofAndEof)
{
    // Both ends are true at once when there are no rows, a field reads as null because no record
    // stands behind it, and a move goes nowhere.
    auto Data = Numbered(0);
    Data->Open();
    EXPECT_TRUE(Data->Bof());
    EXPECT_TRUE(Data->Eof());
    EXPECT_TRUE(Data->IsEmpty());
    EXPECT_TRUE(Data->FieldByName("N")->IsNull());
    EXPECT_EQ(0, Data->MoveBy(1));
}

TEST(DataSetTest, OpenCloseAndScrollEventsComeInOrder)
{
    auto Data = Numbered(3);
    Data->Open();
    Data->Next();
    Data->Close();
    // The one pair of scroll events comes from Next; opening moves to the first record without
    // raising any.
    std::vector<std::string> Expected{"BeforeOpen", "InternalOpen", "AfterOpen",   "BeforeScroll",
                                      "AfterScroll", "BeforeClose", "InternalClose", "AfterClose"};
    EXPECT_EQ(Expected, Data->Log);
    EXPECT_EQ(dsInactive, Data->State());
    EXPECT_EQ(0, Data->FieldCount()); // default fields go with the cursor
}

TEST(DataSetTest, FailedOpenClosesTheCursorAndStaysInactive)
{
    auto Data = Numbered(3);
    Data->FailOpen = true;
    // The second round checks that the first failure left nothing behind that would change the
    // sequence. AfterOpen and the close events are absent because the data set never became
    // active.
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        SCOPED_TRACE(Attempt);
        Data->Log.clear();
        EXPECT_THROW(Data->Open(), EDatabaseError);
        EXPECT_FALSE(Data->Active());
        EXPECT_FALSE(Data->CursorOpen);
        std::vector<std::string> Expected{"BeforeOpen", "InternalOpen", "InternalClose"};
        EXPECT_EQ(Expected, Data->Log);
    }
    Data->FailOpen = false;
    Data->Open();
    EXPECT_EQ(1, Data->FieldByName("N")->AsInteger());
}

TEST(DataSetTest, FieldDefsUpdateReadsDefinitionsWithoutOpening)
{
    auto Data = Numbered(3);
    Data->Columns.push_back({"Name", ftString, 10});
    Data->Columns.push_back({"Cur", ftCursor, 0});
    // Update reaches InternalInitFieldDefs without InternalOpen, so the definitions are known
    // while the cursor stays closed.
    Data->FieldDefs()->Update();
    EXPECT_FALSE(Data->Active());
    EXPECT_FALSE(Data->CursorOpen);
    EXPECT_EQ(1, Data->InfoQueries);
    ASSERT_EQ(3, Data->FieldDefs()->Count());
    ASSERT_NE(nullptr, Data->FieldDefs()->Find("NAME"));
    EXPECT_EQ(2, Data->FieldDefs()->Find("name")->FieldNo());
    EXPECT_EQ(10, Data->FieldDefs()->Find("Name")->Size());
    EXPECT_EQ(nullptr, Data->FieldDefs()->Find("Other"));
    // A column without a field class has a definition and no field.
    Data->Rows.assign(1, {Bytes<int32_t>(1), std::string("x"), std::nullopt});
    Data->Open();
    EXPECT_EQ(3, Data->FieldDefs()->Count());
    // Three definitions give two fields, the ftCursor column having none.
    EXPECT_EQ(2, Data->FieldCount());
    EXPECT_EQ(nullptr, Data->FindField("Cur"));
}

TEST(DataSetTest, ErrorsNameTheComponent)
{
    auto Data = Numbered(1);
    // The name becomes the "Query1: " prefix of the messages checked below.
    Data->SetName("Query1");
    try {
        // The expected texts are double-byte Japanese given as bytes. Some literals are split
        // before a letter such as f or b, because it would otherwise be read as one more digit of
        // the hex escape before it.
        Data->CheckActive();
        FAIL() << "no error for a closed data set";
    } catch (const EDatabaseError& E) {
        // "データセットが開いていません"
        EXPECT_EQ("Query1: \x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xAA\x8AJ\x82\xA2\x82\xC4\x82\xA2\x82\xDC"
                  "\x82\xB9\x82\xF1",
                  E.Message());
    }
    Data->Open();
    try {
        Data->FieldByName("Missing");
        FAIL() << "no error for a missing field";
    } catch (const EDatabaseError& E) {
        // "項目 'Missing' が見つかりません"
        EXPECT_EQ("Query1: \x8D\x80\x96\xDA 'Missing' \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC"
                  "\x82\xB9\x82\xF1",
                  E.Message());
    }
    EXPECT_THROW(DatabaseError("plain"), EDatabaseError);
}

TEST(DataSetTest, BookmarksReturnToTheirRecord)
{
    auto Data = Numbered(25);
    Data->Open();
    // Six steps from record 1 give record 7, whose bookmark holds row index 6.
    Data->MoveBy(6);
    TBookmark Mark = Data->Bookmark();
    EXPECT_TRUE(Data->BookmarkValid(Mark));
    Data->Last();
    Data->GotoBookmark(Mark);
    EXPECT_EQ(7, Data->RecNo());
    EXPECT_EQ(7, Data->FieldByName("N")->AsInteger());
    // Shows that the cursor was moved along with the displayed record: the next one is 8, not
    // something after the last.
    Data->Next();
    EXPECT_EQ(8, Data->FieldByName("N")->AsInteger());
    Data->Close();
    EXPECT_TRUE(Data->Bookmark().empty());
}

TEST(DataSetTest, InsertWritesAndCancelReturns)
{
    auto Data = Numbered(5);
    Data->Open();
    Data->MoveBy(2);
    TField* N = Data->FieldByName("N");
    // A write while browsing is refused, so the stored row cannot change without an edit.
    EXPECT_THROW(N->SetAsInteger(9), EDatabaseError); // not in an edit state
    Data->Insert();
    EXPECT_EQ(dsInsert, Data->State());
    EXPECT_TRUE(N->IsNull());
    N->SetAsInteger(99);
    EXPECT_EQ(99, N->AsInteger());
    Data->Cancel();
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(3, N->AsInteger());
    EXPECT_EQ(5u, Data->Rows.size());
    // The insert and its cancel must not have moved the cursor; otherwise Next would skip or
    // repeat a record.
    Data->Next();
    EXPECT_EQ(4, N->AsInteger());

    Data->Edit();
    EXPECT_EQ(dsEdit, Data->State());
    Data->Cancel();
    EXPECT_EQ(dsBrowse, Data->State());
}

// A handler checking a value about to be written reads that value, not the stored one; a text
// is read up to its zero byte, never past the buffer it came in.
TEST(DataSetTest, AFieldReadsTheValueItValidates)
{
    auto Data = Numbered(5);
    Data->Open();
    TField* N = Data->FieldByName("N");
    std::vector<std::string> Seen;
    N->SetOnValidate([&](TField* F) { Seen.push_back(F->IsNull() ? "null" : F->AsString()); });
    int32_t Value = 42;
    // Validate hands the handler the pending value without storing it, so N still reads 1
    // afterwards; a null pointer stands for a null value.
    N->Validate(&Value);
    N->Validate(nullptr);
    EXPECT_EQ(Seen, (std::vector<std::string>{"42", "null"}));
    EXPECT_EQ(N->AsInteger(), 1);

    TStringField Text(nullptr);
    Text.SetSize(40);
    Text.SetOnValidate([&](TField* F) { Seen.push_back(F->AsString()); });
    // The field is declared for 40 bytes but this buffer has 4, so a read by declared size would
    // run past its end. The zero byte has to stop it.
    const char Short[] = "abc";
    Text.Validate(Short);
    EXPECT_EQ(Seen.back(), "abc");
}

// Nine calculated strings of 8 000 bytes take some 72 000 bytes: beyond 16 bits.
TEST(DataSetTest, LargeCalculatedFieldsKeepTheirOwnPlace)
{
    auto Data = Numbered(3);
    constexpr int Count = 9, Size = 8000;
    std::vector<std::unique_ptr<TStringField>> Calc;
    // Closing destroys the default field N that this open created, so the persistent N added below
    // does not clash with it.
    Data->Open();
    Data->Close();
    Data->Columns = {{"N", ftInteger, 0}};
    auto N = std::make_unique<TIntegerField>(nullptr);
    N->SetFieldName("N");
    N->SetDataSet(Data.get());
    for (int i = 0; i < Count; ++i) {
        Calc.push_back(std::make_unique<TStringField>(nullptr));
        Calc.back()->SetFieldName("C" + std::to_string(i));
        Calc.back()->SetSize(Size);
        Calc.back()->SetFieldKind(fkCalculated);
        Calc.back()->SetDataSet(Data.get());
    }
    // With the substr and "!" used by the callers, a value is 7,999 copies of the field's own
    // letter and one "!", exactly 8,000 characters. A wrong offset would show up as another
    // field's letter.
    auto Text = [](int Row, int Field) {
        return std::string(Size, static_cast<char>('A' + Field)) + std::to_string(Row);
    };
    Data->SetOnCalcFields([&](TDataSet*) {
        int Row = N->AsInteger();
        for (int i = 0; i < Count; ++i)
            Calc[static_cast<size_t>(i)]->SetAsString(Text(Row, i).substr(0, Size - 1) + "!");
    });
    Data->Open();
    // Each field takes 8,000 bytes plus 2, one of them the null flag: 9 * 8,002 = 72,018. The last
    // field starts at 8 * 8,002 = 64,016 and ends beyond 65,535, where a 16-bit offset would wrap
    // around.
    EXPECT_EQ(static_cast<size_t>(Count) * (Size + 2), Data->CalcFieldsSize());
    EXPECT_EQ(static_cast<size_t>(Count - 1) * (Size + 2), Calc.back()->Offset());
    for (int Row = 1; !Data->Eof(); Data->Next(), ++Row)
        for (int i = 0; i < Count; ++i) {
            SCOPED_TRACE("row " + std::to_string(Row) + " field " + std::to_string(i));
            EXPECT_EQ(Text(Row, i).substr(0, Size - 1) + "!", Calc[static_cast<size_t>(i)]->AsString());
        }
    // Closed here because the fields are declared after Data and so are destroyed before it; its
    // destructor would otherwise be the one to close it.
    Data->Close();
}

TEST(DataSetTest, CalcStateIsRestoredWhenTheHandlerFails)
{
    auto Data = Numbered(3);
    auto C = std::make_unique<TIntegerField>(nullptr);
    C->SetFieldName("C");
    C->SetFieldKind(fkCalculated);
    auto N = std::make_unique<TIntegerField>(nullptr);
    N->SetFieldName("N");
    N->SetDataSet(Data.get());
    C->SetDataSet(Data.get());
    bool Fail = false;
    // The handler runs from GetRecord through GetCalcFields, in the state that allows writes to
    // calculated fields.
    Data->SetOnCalcFields([&](TDataSet* Set) {
        EXPECT_EQ(dsCalcFields, Set->State());
        if (Fail)
            throw Exception("calc failed");
        C->SetAsInteger(N->AsInteger() * 10);
    });
    Data->Open();
    EXPECT_EQ(10, C->AsInteger());
    Fail = true;
    // The exception passes out through Next. If the state stayed at dsCalcFields, later reads
    // would use the calculation buffer instead of the active record.
    EXPECT_THROW(Data->Next(), Exception);
    EXPECT_EQ(dsBrowse, Data->State());
}

TEST(DataSetTest, FieldReadsPassTheBufferSize)
{
    auto Data = std::make_unique<TMemDataSet>();
    Data->Columns = {{"S", ftString, 5}};
    Data->Rows = {{std::string("ABCDEFGHIJ")}}; // more than the field holds
    Data->Open();
    TField* S = Data->FieldByName("S");
    // The stored value has 10 characters but the column holds 5; GetFieldData never copies more
    // than the size it is told.
    EXPECT_EQ("ABCDE", S->AsString());
    EXPECT_EQ(S->DataSize(), Data->LastSize);
    EXPECT_FALSE(S->IsNull());
    // IsNull asked without a buffer, so the null test copies no data.
    EXPECT_FALSE(Data->LastHadBuffer);
}

// One column value in buffer form, with the field class it should produce and the text it should
// read as. Data without a value tests null.
struct FieldCase
{
    const char* Name;
    TFieldType Type;
    int Size;
    TValue Data;
    const char* ClassName;
    const char* Text;
};

// Lets GoogleTest print the case's name instead of the bytes of the struct.
void PrintTo(const FieldCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class FieldTypeTest : public ::testing::TestWithParam<FieldCase>
{
};

// The buffer form of a date-time field is a double counting milliseconds, not the TDateTime value
// itself.
double MSecs(TDateTime Value)
{
    return TimeStampToMSecs(DateTimeToTimeStamp(Value));
}

// Some forms need knowing: the BCD value is an integer scaled by 10,000, so 1234500 reads as
// 123.45; variable bytes start with a two-byte length, here 3; a date at midnight is shown without
// a time. 0.1 + 0.2 is not exactly 0.3 in binary, so its text shows the rounding.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldTypeTest,
    ::testing::Values(
        FieldCase{"String", ftString, 30, std::string("\x93\xfa\x96\x7b  "), "TStringField", "\x93\xfa\x96\x7b  "},
        FieldCase{"FixedChar", ftFixedChar, 5, std::string("ab   "), "TFixedCharField", "ab   "},
        FieldCase{"Smallint", ftSmallint, 0, Bytes<int16_t>(-123), "TSmallintField", "-123"},
        FieldCase{"Integer", ftInteger, 0, Bytes<int32_t>(2000000000), "TIntegerField", "2000000000"},
        FieldCase{"WholeFloat", ftFloat, 0, Bytes<double>(12.0), "TFloatField", "12"},
        FieldCase{"Float", ftFloat, 0, Bytes<double>(0.1 + 0.2), "TFloatField", "0.3"},
        FieldCase{"BCD", ftBCD, 0, Bytes<int64_t>(1234500), "TBCDField", "123.45"},
        FieldCase{"Midnight", ftDateTime, 0, Bytes<double>(MSecs(EncodeDate(2024, 2, 29))),
                  "TDateTimeField", "2024/02/29"},
        FieldCase{"DateTime", ftDateTime, 0,
                  Bytes<double>(MSecs(EncodeDateTime(2024, 2, 29, 13, 5, 9, 0))), "TDateTimeField",
                  "2024/02/29 13:05:09"},
        FieldCase{"VarBytes", ftVarBytes, 16, Bytes<uint16_t>(3) + "\x01\x02\x03", "TVarBytesField",
                  "\x01\x02\x03"},
        FieldCase{"Memo", ftMemo, 0, std::string("line\r\nnext"), "TMemoField", "line\r\nnext"},
        FieldCase{"Blob", ftBlob, 0, std::string("\0\1", 2), "TBlobField", ""},
        FieldCase{"Clob", ftOraClob, 0, std::string("text"), "TMemoField", "text"},
        FieldCase{"NullString", ftString, 10, std::nullopt, "TStringField", ""},
        FieldCase{"NullFloat", ftFloat, 0, std::nullopt, "TFloatField", ""},
        FieldCase{"NullDateTime", ftDateTime, 0, std::nullopt, "TDateTimeField", ""}),
    [](const ::testing::TestParamInfo<FieldCase>& Info) { return std::string(Info.param.Name); });

TEST_P(FieldTypeTest, ReadsItsBufferForm)
{
    TFormatSettingsGuard Settings;
    // The expected date, time and decimal texts depend on these settings, so they are set here and
    // not taken from the machine's locale.
    SetShortDateFormat("yyyy/mm/dd");
    SetLongTimeFormat("hh:nn:ss");
    SetDecimalSeparator('.');
    const FieldCase& Case = GetParam();
    TMemDataSet Data;
    Data.Columns = {{"F", Case.Type, Case.Size}};
    Data.Rows = {{Case.Data}};
    Data.Open();
    TField* Field = Data.FieldByName("F");
    EXPECT_EQ(Case.ClassName, Field->ClassName());
    EXPECT_EQ(Case.Type, Field->DataType());
    EXPECT_EQ(!Case.Data.has_value(), Field->IsNull());
    EXPECT_EQ(!Case.Data.has_value(), Field->Value().IsNull());
    // The blob starts with a zero byte, which would end a const char* at once, so its expected
    // text is compared with an explicit length of 2.
    if (Case.Type == ftBlob)
        EXPECT_EQ(std::string("\0\1", 2), Field->AsString());
    else
        EXPECT_EQ(Case.Text, Field->AsString());
}

TEST(DataSetTest, DataEventsWaitWhileControlsAreDisabled)
{
    auto Data = Numbered(5);
    TDataSource Source(nullptr);
    int Changes = 0;
    Source.SetOnDataChange([&](TObject*, TField*) { ++Changes; });
    Source.SetDataSet(Data.get());
    Data->Open();
    // Opening may notify the source too; the count starts from the first move.
    Changes = 0;
    Data->Next();
    EXPECT_EQ(1, Changes);
    Data->DisableControls();
    Data->Next();
    Data->Next();
    EXPECT_EQ(1, Changes);
    Data->EnableControls();
    // Two moves were held back, yet just one notification follows when the controls are enabled
    // again: 1 + 1 = 2.
    EXPECT_EQ(2, Changes);
    Data.reset(); // the source lets go of a data set that is freed
    EXPECT_EQ(nullptr, Source.DataSet());
}

// A data set that notes the parent-scroll events it gets, with its parent's state then.
class TNestedMemDataSet : public TMemDataSet
{
public:
    using TMemDataSet::TMemDataSet;
    std::vector<TDataSetState> ParentStates;
    // The parent's state is noted before the event is passed on. The data set must have a
    // DataSetField here, since it is used without a check.
    void DataEvent(TDataEvent Event, intptr_t Info = 0) override
    {
        if (Event == deParentScroll)
            ParentStates.push_back(DataSetField()->DataSet()->State());
        TMemDataSet::DataEvent(Event, Info);
    }
};

TEST(DataSetTest, ANestedDataSetHearsItsParentScrollAndClose)
{
    auto Parent = Numbered(3);
    Parent->Columns.push_back({"L", ftDataSet, 0});
    // Adds the value for the new column, so that each row again has as many values as there are
    // columns.
    for (auto& Row : Parent->Rows)
        Row.push_back(std::nullopt);
    // Created without an owner and deleted by hand further down, to test that both sides forget
    // it.
    auto* Field = new TDataSetField(nullptr);
    Field->SetFieldName("L");
    Field->SetDataSet(Parent.get());
    EXPECT_TRUE(Field->Value().IsNull());
    // Serves only as a source of columns and rows, because Numbered cannot create the derived
    // class.
    auto Child = Numbered(2);
    auto Nested = std::make_unique<TNestedMemDataSet>();
    Nested->Columns = Child->Columns;
    Nested->Rows = Child->Rows;
    Nested->SetDataSetField(Field);
    EXPECT_EQ(Nested.get(), Field->NestedDataSet());
    EXPECT_EQ(std::vector<TDataSet*>{Nested.get()}, Parent->NestedDataSets());

    Parent->Open();
    Parent->Next(); // an inactive nested data set hears nothing
    EXPECT_TRUE(Nested->ParentStates.empty());
    Nested->Open();
    Parent->Next();
    Parent->First();
    Parent->DisableControls();
    Parent->Next(); // held with the data events, and sent as the change that ends them
    EXPECT_EQ(2u, Nested->ParentStates.size());
    Parent->EnableControls();
    Parent->Insert();
    Parent->Cancel();
    Parent->Close();
    // In order: Next, First, the held move released by EnableControls, Insert, Cancel and Close.
    // The nested data set sees the state the parent has reached by then, so Insert shows as
    // dsInsert and Close as dsInactive.
    EXPECT_EQ((std::vector<TDataSetState>{dsBrowse, dsBrowse, dsBrowse, dsInsert, dsBrowse,
                                          dsInactive}),
              Nested->ParentStates);

    // Either side freed, the other forgets it.
    Nested.reset();
    EXPECT_EQ(nullptr, Field->NestedDataSet());
    EXPECT_TRUE(Parent->NestedDataSets().empty());
    auto Again = std::make_unique<TNestedMemDataSet>();
    Again->SetDataSetField(Field);
    delete Field;
    EXPECT_EQ(nullptr, Again->DataSetField());
    EXPECT_TRUE(Parent->NestedDataSets().empty());
    // Letting go a second time, after the field's deletion has already cleared the link, has to be
    // accepted.
    Again->SetDataSetField(nullptr);
}

TEST(DataSetTest, ADataSetColumnGetsADataSetField)
{
    auto Parent = Numbered(1);
    Parent->Columns.push_back({"L", ftDataSet, 0});
    Parent->Rows[0].push_back(std::nullopt);
    Parent->Open();
    TField* Field = Parent->FieldByName("L");
    EXPECT_EQ("TDataSetField", Field->ClassName());
    EXPECT_EQ(ftDataSet, Field->DataType());
    // The class name check above justifies the cast. A field created for the column starts without
    // a nested data set.
    EXPECT_EQ(nullptr, static_cast<TDataSetField*>(Field)->NestedDataSet());
}

// A link that settles its own edits when the data set is about to leave its record.
class TBrowseCheckLink : public TDataLink
{
public:
    int Checks = 0;

protected:
    // Counts the request and settles nothing, so the totals below are purely the number of times
    // the data set asked.
    void CheckBrowseMode() override { ++Checks; }
};

TEST(DataSetTest, ALinkIsAskedToSettleBeforeTheDataSetLeavesItsRecord)
{
    auto Data = Numbered(5);
    TDataSource Source(nullptr);
    Source.SetDataSet(Data.get());
    TBrowseCheckLink Link;
    Link.SetDataSource(&Source);
    Data->Open();
    Data->Next();
    // Still 1 after Open and Next: opening leaves no record and so does not ask.
    EXPECT_EQ(1, Link.Checks);
    Data->Last();
    Data->First();
    EXPECT_EQ(3, Link.Checks);
    Data->Insert();
    // Insert leaves the current record and asks once more; the Cancel that follows does not, as
    // the later count of 4 confirms.
    EXPECT_EQ(4, Link.Checks);
    Data->Cancel();
    // Nothing reaches a link while the controls wait, or a link of a disabled source.
    Data->DisableControls();
    Data->Next();
    Data->EnableControls();
    EXPECT_EQ(4, Link.Checks);
    Source.SetEnabled(false);
    Data->Close();
    Data->Open();
    Data->Next();
    EXPECT_EQ(4, Link.Checks);
    Link.SetDataSource(nullptr);
}

TEST(DBMemoTest, ShowsTheFieldOfEachRecord)
{
    // Long texts with line breaks and double-byte characters.
    std::string Long1, Long2;
    // Each line has 4 bytes of text, a digit and a line break, so this text is 7,000 bytes long.
    for (int i = 0; i < 1000; ++i)
        Long1 += "\x8a\xbf\x8e\x9a" + std::to_string(i % 10) + "\r\n";
    // Seven bytes a round; the loop ends at 40,005 bytes, more than a signed 16-bit length can
    // hold.
    while (Long2.size() < 40000)
        Long2 += "abc\x82\xa0\r\n";
    TMemDataSet Data;
    Data.Columns = {{"ID", ftInteger, 0}, {"DATA_DEFAULT", ftMemo, 0}};
    Data.Rows = {{Bytes<int32_t>(1), Long1}, {Bytes<int32_t>(2), Long2}, {Bytes<int32_t>(3), std::nullopt}};
    TDataSource Source(nullptr);
    Source.SetDataSet(&Data);
    TDBMemo Memo(nullptr);
    Memo.SetDataSource(&Source);
    Memo.SetDataField("DATA_DEFAULT");
    EXPECT_EQ("", Memo.Text()); // closed: no field
    Data.Open();
    EXPECT_EQ(Long1, Memo.Text());
    Data.Next();
    EXPECT_EQ(Long2, Memo.Text());
    Data.Next();
    EXPECT_EQ("", Memo.Text());
    Data.First();
    EXPECT_EQ(Long1, Memo.Text());
    Data.Insert();
    EXPECT_EQ("", Memo.Text()); // the new record has no value yet
    Data.Cancel();
    EXPECT_EQ(Long1, Memo.Text());
    // Detached while Data is still open, so the empty text comes from losing the source and not
    // from a close.
    Memo.SetDataSource(nullptr);
    EXPECT_EQ("", Memo.Text());
    Data.Close();
}

// Raise must throw an EDatabaseError on an open data set of three records named "Query1"; Expected
// is the message in bytes.
struct MessageCase
{
    const char* Name;
    std::function<void(TMemDataSet&)> Raise;
    const char* Expected;
};

void PrintTo(const MessageCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class DataSetMessageTest : public ::testing::TestWithParam<MessageCase>
{
};

// The texts other data sets raise too, byte for byte, after the component's name.
INSTANTIATE_TEST_SUITE_P(
    Messages, DataSetMessageTest,
    ::testing::Values(
        // "項目 'FieldNo=3' が見つかりません"
        MessageCase{"FieldNotFound", [](TMemDataSet& D) { FieldNotFoundError("FieldNo=3", &D); },
                    "Query1: \x8D\x80\x96\xDA 'FieldNo=3' \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
        // "データセットが編集または挿入モードではありません"
        MessageCase{"NotEditing", [](TMemDataSet& D) { D.FieldByName("N")->SetAsInteger(1); },
                    "Query1: \x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xAA\x95\xD2\x8FW\x82\xDC\x82\xBD\x82\xCD"
                    "\x91}\x93\xFC\x83\x82\x81[\x83h\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
        MessageCase{"NotEditingUnnamed", [](TMemDataSet&) { NotEditingError(nullptr); },
                    "\x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xAA\x95\xD2\x8FW\x82\xDC\x82\xBD\x82\xCD"
                    "\x91}\x93\xFC\x83\x82\x81[\x83h\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
        // "項目 'N' は変更できません"
        MessageCase{"ReadOnly", [](TMemDataSet& D) { FieldReadOnlyError("N", &D); },
                    "Query1: \x8D\x80\x96\xDA 'N' \x82\xCD\x95\xCF\x8DX\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"},
        // "データセットが開いている間はこの操作はできません"
        MessageCase{"Open", [](TMemDataSet& D) { D.SetObjectView(true); },
                    "Query1: \x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xAA\x8AJ\x82\xA2\x82\xC4\x82\xA2\x82\xE9"
                    "\x8A\xD4\x82\xCD\x82\xB1\x82\xCC\x91\x80\x8D\xEC\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"},
        // "レコードが見つかりません"
        MessageCase{"BadBookmark", [](TMemDataSet& D) { D.GotoBookmark(Bytes<int64_t>(99)); },
                    "Query1: \x83\x8C\x83R\x81[\x83h\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1"}),
    [](const ::testing::TestParamInfo<MessageCase>& Info) { return std::string(Info.param.Name); });

TEST_P(DataSetMessageTest, RaisesTheLayersText)
{
    auto Data = Numbered(3);
    Data->SetName("Query1");
    Data->Open();
    try {
        // In the bookmark case the value has the right length but names row 99 of 3, so it is the
        // range that gets refused.
        GetParam().Raise(*Data);
        FAIL() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(GetParam().Expected, E.Message());
    }
    // Whatever failed, the data set still shows a record.
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_FALSE(Data->IsEmpty());
}

TEST(DataSetTest, EditInsertAndCancelFireTheirEvents)
{
    auto Data = Numbered(3);
    std::vector<std::string> Log;
    // The handler keeps a reference to the log and the name pointer, so the names must be literals
    // or live equally long. The number is the data set's state: 1 is browsing, 2 editing, 3
    // inserting.
    auto Logger = [&Log](const char* Name) {
        return [&Log, Name](TDataSet* Set) { Log.push_back(Name + std::string(":") + std::to_string(Set->State())); };
    };
    Data->SetBeforeEdit(Logger("BeforeEdit"));
    Data->SetAfterEdit(Logger("AfterEdit"));
    Data->SetBeforeInsert(Logger("BeforeInsert"));
    Data->SetAfterInsert(Logger("AfterInsert"));
    Data->SetBeforeCancel(Logger("BeforeCancel"));
    Data->SetAfterCancel(Logger("AfterCancel"));
    // Runs after the empty row exists and the state is dsInsert, but before AfterInsert. That is
    // why it can write defaults, and why they vanish with the cancel.
    Data->SetOnNewRecord([&](TDataSet* Set) {
        Log.push_back("OnNewRecord:" + std::to_string(Set->State()));
        Set->FieldByName("N")->SetAsInteger(42); // a default for the new record
    });
    Data->Open();
    Data->Edit();
    Data->Cancel();
    Data->Insert();
    EXPECT_EQ(42, Data->FieldByName("N")->AsInteger());
    Data->Cancel();
    std::vector<std::string> Expected{"BeforeEdit:1", "AfterEdit:2", "BeforeCancel:2", "AfterCancel:1",
                                      "BeforeInsert:1", "OnNewRecord:3", "AfterInsert:3",
                                      "BeforeCancel:3", "AfterCancel:1"};
    EXPECT_EQ(Expected, Log);
    EXPECT_EQ(1, Data->FieldByName("N")->AsInteger());
}

// Arrange makes one point of the insert throw: before it starts, inside the data set's own step,
// or after the edit row exists. The last one needs the most undoing.
struct InsertFailure
{
    const char* Name;
    std::function<void(TMemDataSet&)> Arrange;
};

void PrintTo(const InsertFailure& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class InsertFailureTest : public ::testing::TestWithParam<InsertFailure>
{
};

INSTANTIATE_TEST_SUITE_P(
    Steps, InsertFailureTest,
    ::testing::Values(
        InsertFailure{"BeforeInsert",
                      [](TMemDataSet& D) { D.SetBeforeInsert([](TDataSet*) { throw EDatabaseError("no"); }); }},
        InsertFailure{"InternalInsert", [](TMemDataSet& D) { D.FailInsert = true; }},
        InsertFailure{"OnNewRecord",
                      [](TMemDataSet& D) { D.SetOnNewRecord([](TDataSet*) { throw EDatabaseError("no"); }); }}),
    [](const ::testing::TestParamInfo<InsertFailure>& Info) { return std::string(Info.param.Name); });

// A failed insert leaves the data set browsing the record it was on, with no half-made record.
TEST_P(InsertFailureTest, LeavesTheRecordShown)
{
    auto Data = Numbered(5);
    Data->Open();
    // Starts on record 3, away from both ends, so that a cursor off by one in either direction
    // would be noticed.
    Data->MoveBy(2);
    GetParam().Arrange(*Data);
    EXPECT_THROW(Data->Insert(), EDatabaseError);
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(3, Data->RecNo());
    EXPECT_EQ(3, Data->FieldByName("N")->AsInteger());
    // RecNo and N come from the buffer; this move checks the cursor as well.
    Data->Next();
    EXPECT_EQ(4, Data->FieldByName("N")->AsInteger());
}

TEST(DataSetTest, FieldDefsAreReadOncePerOpen)
{
    auto Data = Numbered(2);
    Data->FieldDefs()->Update();
    Data->FieldDefs()->Update(); // already up to date
    EXPECT_EQ(1, Data->InfoQueries);
    Data->FieldDefs()->SetUpdated(false);
    Data->FieldDefs()->Update();
    EXPECT_EQ(2, Data->InfoQueries);
    Data->Columns.push_back({"S", ftString, 4});
    Data->Rows = {{Bytes<int32_t>(1), std::string("abcd")}};
    Data->Open(); // reads the definitions afresh
    // Open counts one more query because it marks the definitions out of date and InternalOpen
    // then updates them; the Update after it finds them current.
    EXPECT_EQ(3, Data->InfoQueries);
    EXPECT_EQ(2, Data->FieldDefs()->Count());
    Data->FieldDefs()->Update();
    EXPECT_EQ(3, Data->InfoQueries);
    Data->Close();
    Data->FieldDefs()->Update(); // the closed data set may have changed
    EXPECT_EQ(4, Data->InfoQueries);
}

TEST(DataSetTest, FieldByNumberFindsDataFieldsOnly)
{
    auto Data = Numbered(1);
    Data->Columns.push_back({"S", ftString, 4});
    Data->Columns.push_back({"Cur", ftCursor, 0});
    Data->Rows = {{Bytes<int32_t>(1), std::string("abcd"), std::nullopt}};
    // Attached before the data fields, so a lookup by position in the field list would give
    // different answers from one by column number.
    auto C = std::make_unique<TIntegerField>(nullptr);
    C->SetFieldName("C");
    C->SetFieldKind(fkCalculated);
    C->SetDataSet(Data.get());
    auto N = std::make_unique<TIntegerField>(nullptr);
    N->SetFieldName("N");
    N->SetDataSet(Data.get());
    auto S = std::make_unique<TStringField>(nullptr);
    S->SetFieldName("S");
    S->SetDataSet(Data.get());
    Data->Open();
    EXPECT_EQ(N.get(), Data->FieldByNumber(1));
    EXPECT_EQ(S.get(), Data->FieldByNumber(2));
    EXPECT_EQ(nullptr, Data->FieldByNumber(3)); // a column without a field
    EXPECT_EQ(nullptr, Data->FieldByNumber(0)); // not the calculated field
    EXPECT_EQ(nullptr, Data->FieldByNumber(-1));
    Data->Close();
}

TEST(DataSetTest, BlockReadBrowsesInItsOwnState)
{
    auto Data = Numbered(3);
    // Set before opening, so the data set opens straight into dsBlockRead, which then takes the
    // place of dsBrowse: a cancelled edit returns to it until the size is set back to 0.
    Data->SetBlockReadSize(10);
    Data->Open();
    EXPECT_EQ(dsBlockRead, Data->State());
    Data->Next();
    EXPECT_EQ(2, Data->FieldByName("N")->AsInteger());
    Data->Edit();
    Data->Cancel();
    EXPECT_EQ(dsBlockRead, Data->State());
    Data->SetBlockReadSize(0);
    EXPECT_EQ(dsBrowse, Data->State());
}

// One way of writing a blob field. Null says that the written text is ignored and the field must
// end up null.
struct BlobWriter
{
    const char* Name;
    std::function<void(TBlobField*, const std::string&)> Write;
    bool Null; // writes no value
};

void PrintTo(const BlobWriter& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class BlobWriteBackTest : public ::testing::TestWithParam<BlobWriter>
{
};

INSTANTIATE_TEST_SUITE_P(
    Writers, BlobWriteBackTest,
    ::testing::Values(
        BlobWriter{"AsString", [](TBlobField* F, const std::string& V) { F->SetAsString(V); }, false},
        BlobWriter{"LoadFromStream",
                   [](TBlobField* F, const std::string& V) {
                       TStringStream Source(V);
                       Source.Seek(0, soEnd); // the whole stream is loaded wherever it stands
                       F->LoadFromStream(&Source);
                   },
                   false},
        BlobWriter{"Value", [](TBlobField* F, const std::string& V) { F->SetValue(Variant(V)); }, false},
        BlobWriter{"NullValue", [](TBlobField* F, const std::string&) { F->SetValue(Variant::Null()); }, true},
        BlobWriter{"Clear", [](TBlobField* F, const std::string&) { F->Clear(); }, true}),
    [](const ::testing::TestParamInfo<BlobWriter>& Info) { return std::string(Info.param.Name); });

// Blob writes are stored by the stream's write-back step, whose failure reaches the writer.
TEST_P(BlobWriteBackTest, StoresThroughTheWriteBack)
{
    // 10,004 bytes with a line break and a double-byte character, to show that the text passes
    // through uncut and unconverted.
    std::string Text(10000, 'x');
    Text += "\r\n\x8a\xbf";
    TMemDataSet Data;
    Data.Columns = {{"M", ftMemo, 0}};
    Data.Rows = {{std::string("old")}};
    Data.Open();
    // The cast holds because a memo column gets a TMemoField, which is a blob field.
    auto* Memo = static_cast<TBlobField*>(Data.FieldByName("M"));
    Data.Edit();
    Data.FailWriteBack = true;
    EXPECT_THROW(GetParam().Write(Memo, Text), EDatabaseError);
    EXPECT_EQ(1, Data.WriteBacks);
    // The write-back threw before Store, so the edit row still has the value copied by Edit.
    EXPECT_EQ("old", Memo->AsString());
    Data.FailWriteBack = false;
    GetParam().Write(Memo, Text);
    EXPECT_EQ(2, Data.WriteBacks);
    // The null writers send an empty stream, which Store turns into null; the data set stays in
    // edit throughout, so this reads the edit row.
    EXPECT_EQ(GetParam().Null, Memo->IsNull());
    EXPECT_EQ(GetParam().Null ? std::string() : Text, Memo->AsString());
    TStringStream Saved;
    Memo->SaveToStream(&Saved);
    EXPECT_EQ(Memo->AsString(), Saved.DataString());
    Data.Cancel();
}

// The N column of every row, in order.
std::vector<int> Numbers(const TMemDataSet& Data)
{
    std::vector<int> Result;
    for (const auto& Row : Data.Rows) {
        // -1 stands for null. Values are read straight from Rows, so a pending edit does not
        // appear here until it is posted.
        int32_t N = -1;
        if (Row[0])
            std::memcpy(&N, Row[0]->data(), sizeof N);
        Result.push_back(N);
    }
    return Result;
}

TEST(DataSetPostTest, PostStoresAnEditAndAnInsertAndShowsTheRecord)
{
    auto Data = Numbered(3);
    std::vector<std::string> Events;
    Data->SetBeforePost([&](TDataSet* Set) { Events.push_back("BeforePost:" + std::to_string(Set->State())); });
    Data->SetAfterPost([&](TDataSet* Set) { Events.push_back("AfterPost:" + std::to_string(Set->State())); });
    Data->Open();
    TField* N = Data->FieldByName("N");
    Data->Next();
    Data->Edit();
    N->SetAsInteger(20);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Numbers(*Data)); // nothing stored before the post
    Data->Post();
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_FALSE(Data->Modified());
    EXPECT_EQ(std::vector<int>({1, 20, 3}), Numbers(*Data));
    EXPECT_EQ(20, N->AsInteger());

    Data->Insert();
    N->SetAsInteger(15);
    Data->Post();
    // The insert was started on record 2, so 15 goes in at index 1 and pushes 20 down.
    EXPECT_EQ(std::vector<int>({1, 15, 20, 3}), Numbers(*Data));
    EXPECT_EQ(15, N->AsInteger()); // the posted record is shown
    EXPECT_EQ(2, Data->RecNo());
    Data->Next();
    EXPECT_EQ(20, N->AsInteger());

    std::vector<std::string> Expected{"BeforePost:2", "AfterPost:1", "BeforePost:3", "AfterPost:1"};
    EXPECT_EQ(Expected, Events);
    // The edit and insert steps run while still browsing; the post steps run while still in the
    // edit state, which is how InternalPost tells the two apart.
    std::vector<std::string> Steps{"InternalEdit:1", "InternalPost:2", "InternalInsert:1", "InternalPost:3"};
    EXPECT_EQ(Steps, Data->Steps);
    // Only a record being edited is posted.
    EXPECT_THROW(Data->Post(), EDatabaseError);
}

TEST(DataSetPostTest, AFailedPostKeepsTheRecordInItsEditState)
{
    auto Data = Numbered(3);
    Data->Open();
    TField* N = Data->FieldByName("N");
    Data->Edit();
    N->SetAsInteger(10);
    Data->FailPost = true;
    EXPECT_THROW(Data->Post(), EDatabaseError);
    // State, modified flag and value all survive, so clearing the cause and calling Post again is
    // enough.
    EXPECT_EQ(dsEdit, Data->State());
    EXPECT_TRUE(Data->Modified());
    EXPECT_EQ(10, N->AsInteger());
    Data->FailPost = false;
    Data->Post();
    EXPECT_EQ(std::vector<int>({10, 2, 3}), Numbers(*Data));
}

TEST(DataSetPostTest, AppendAddsAfterTheLastRecord)
{
    auto Data = Numbered(3);
    Data->Open();
    TField* N = Data->FieldByName("N");
    // The new record's buffer carries the bfEOF flag, which makes InternalPost ignore the cursor
    // and add at the end.
    Data->Append();
    EXPECT_EQ(dsInsert, Data->State());
    EXPECT_TRUE(N->IsNull());
    N->SetAsInteger(4);
    Data->Post();
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4}), Numbers(*Data));
    EXPECT_EQ(4, N->AsInteger());
    EXPECT_EQ(4, Data->RecNo());
    // A cancelled append leaves the record it started from.
    Data->First();
    Data->Next();
    Data->Append();
    N->SetAsInteger(5);
    Data->Cancel();
    EXPECT_EQ(2, N->AsInteger());
    EXPECT_EQ(4u, Data->Rows.size());
    // On an empty data set too.
    auto Empty = Numbered(0);
    Empty->Open();
    Empty->Append();
    Empty->FieldByName("N")->SetAsInteger(7);
    Empty->Post();
    EXPECT_EQ(std::vector<int>({7}), Numbers(*Empty));
    EXPECT_FALSE(Empty->IsEmpty());
}

TEST(DataSetPostTest, InsertRecordAndAppendRecordStoreTheirValues)
{
    auto Data = std::make_unique<TMemDataSet>();
    Data->Columns = {{"N", ftInteger, 0}, {"S", ftString, 10}};
    Data->Rows = {{Bytes<int32_t>(1), std::string("one")}, {Bytes<int32_t>(3), std::string("three")}};
    Data->SetOnNewRecord([](TDataSet* Set) { Set->FieldByName("S")->SetAsString("default"); });
    Data->Open();
    Data->Next();
    // Values are assigned to the fields by position, on top of what OnNewRecord set. A value left
    // out keeps the default, while an explicit null replaces it.
    Data->InsertRecord({Variant(2), Variant("two")});
    Data->AppendRecord({Variant(4)});   // S keeps the new record's default
    Data->AppendRecord({Variant(5), Variant::Null()});
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5}), Numbers(*Data));
    // Compared as a C string because the stored value has the field's full buffer length,
    // including the bytes after the zero.
    EXPECT_STREQ("two", Data->Rows[1][1]->c_str());
    EXPECT_STREQ("default", Data->Rows[3][1]->c_str());
    EXPECT_FALSE(Data->Rows[4][1].has_value());
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(5, Data->FieldByName("N")->AsInteger());
    // InternalAddRecord calls InternalPost itself, so each record logs three steps. The 3 is
    // dsInsert, the state the record is stored in.
    std::vector<std::string> Steps{"InternalInsert:1", "InternalAddRecord:3", "InternalPost:3",
                                   "InternalInsert:1", "InternalAddRecord:3:append", "InternalPost:3",
                                   "InternalInsert:1", "InternalAddRecord:3:append", "InternalPost:3"};
    EXPECT_EQ(Steps, Data->Steps);

    // A value the field cannot take leaves nothing behind.
    Data->Steps.clear();
    EXPECT_THROW(Data->InsertRecord({Variant("x")}), Exception);
    EXPECT_THROW(Data->AppendRecord({Variant(6), Variant("s"), Variant(7)}), Exception); // no third field
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(5u, Data->Rows.size());
    EXPECT_EQ(5, Data->FieldByName("N")->AsInteger());
    // Both failures come after InternalInsert, while the fields are being set: "x" is no integer,
    // and three values do not fit two fields. The cancel step removes the begun record, and no add
    // step is reached.
    std::vector<std::string> Cancelled{"InternalInsert:1", "InternalCancel:3", "InternalInsert:1",
                                       "InternalCancel:3"};
    EXPECT_EQ(Cancelled, Data->Steps);
}

TEST(DataSetPostTest, DeleteRemovesTheRecordAndShowsTheNextOne)
{
    auto Data = Numbered(3);
    std::vector<std::string> Events;
    Data->SetBeforeDelete([&](TDataSet* Set) { Events.push_back("BeforeDelete:" + std::to_string(Set->State())); });
    Data->SetAfterDelete([&](TDataSet* Set) { Events.push_back("AfterDelete:" + std::to_string(Set->State())); });
    Data->Open();
    TField* N = Data->FieldByName("N");
    Data->Next();
    Data->Delete();
    EXPECT_EQ(std::vector<int>({1, 3}), Numbers(*Data));
    // Removing index 1 leaves the cursor on 3, which moved into its place.
    EXPECT_EQ(3, N->AsInteger());
    // The last record: its predecessor is shown. A record being edited is deleted too.
    Data->Edit();
    // The cursor now equals the row count, so there is no next record and 1 is shown.
    Data->Delete();
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(std::vector<int>({1}), Numbers(*Data));
    EXPECT_EQ(1, N->AsInteger());
    // A record being inserted is only cancelled.
    Data->Insert();
    Data->Delete();
    EXPECT_EQ(std::vector<int>({1}), Numbers(*Data));
    Data->Delete();
    EXPECT_TRUE(Data->IsEmpty());
    // Three pairs for four calls of Delete: the one made while inserting raised no delete events.
    // The 2 shows that BeforeDelete runs before the edit state is left.
    std::vector<std::string> Expected{"BeforeDelete:1", "AfterDelete:1", "BeforeDelete:2", "AfterDelete:1",
                                      "BeforeDelete:1", "AfterDelete:1"};
    EXPECT_EQ(Expected, Events);
    try {
        Data->Delete();
        FAIL() << "an empty data set deleted a record";
    } catch (const EDatabaseError& E) {
        // "空のデータセットではこの操作はできません"
        EXPECT_EQ("\x8B\xF3\x82\xCC\x83" "f\x81[\x83^\x83Z\x83" "b\x83g\x82\xC5\x82\xCD\x82\xB1\x82\xCC"
                  "\x91\x80\x8D\xEC\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
                  E.Message());
    }
}

// Leaving the record posts what was changed and cancels what was not, whatever leaves it.
struct LeaveCase
{
    const char* Name;
    std::function<void(TMemDataSet&)> Leave;
};

void PrintTo(const LeaveCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class CheckBrowseModeTest : public ::testing::TestWithParam<LeaveCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Ways, CheckBrowseModeTest,
    ::testing::Values(LeaveCase{"CheckBrowseMode", [](TMemDataSet& D) { D.CheckBrowseMode(); }},
                      LeaveCase{"Next", [](TMemDataSet& D) { D.Next(); }},
                      LeaveCase{"First", [](TMemDataSet& D) { D.First(); }},
                      LeaveCase{"Insert", [](TMemDataSet& D) {
                                    // The insert is the step that leaves the record; the cancel
                                    // after it removes the new empty one, so that rows and state
                                    // can be compared as for the other ways.
                                    D.Insert();
                                    D.Cancel();
                                }}),
    [](const ::testing::TestParamInfo<LeaveCase>& Info) { return std::string(Info.param.Name); });

TEST_P(CheckBrowseModeTest, PostsAModifiedRecordAndCancelsAnUnmodifiedOne)
{
    auto Data = Numbered(3);
    Data->Open();
    TField* N = Data->FieldByName("N");
    Data->Edit();
    EXPECT_FALSE(Data->Modified());
    N->SetAsInteger(10);
    EXPECT_TRUE(Data->Modified());
    GetParam().Leave(*Data);
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(std::vector<int>({10, 2, 3}), Numbers(*Data));

    Data->First();
    Data->Steps.clear();
    Data->Edit();
    GetParam().Leave(*Data);
    EXPECT_EQ(dsBrowse, Data->State());
    // InternalEdit is the first step and the cancel must be the second. Some ways add further
    // steps, so the count has just a lower bound.
    ASSERT_GE(Data->Steps.size(), 2u);
    EXPECT_EQ("InternalCancel:2", Data->Steps[1]);

    // A new record with a value is posted, one without is dropped.
    Data->First();
    Data->Insert();
    // Zero is a value and not null, so the record counts as modified and is stored in front of 10.
    N->SetAsInteger(0);
    GetParam().Leave(*Data);
    EXPECT_EQ(std::vector<int>({0, 10, 2, 3}), Numbers(*Data));
    Data->First();
    Data->Insert();
    GetParam().Leave(*Data);
    EXPECT_EQ(4u, Data->Rows.size());
}

TEST(DataSetPostTest, CancelAndPostClearModified)
{
    auto Data = Numbered(3);
    Data->Open();
    Data->Insert();
    EXPECT_FALSE(Data->Modified());
    Data->FieldByName("N")->SetAsInteger(5);
    EXPECT_TRUE(Data->Modified());
    Data->Cancel();
    EXPECT_FALSE(Data->Modified());
    Data->Edit();
    Data->FieldByName("N")->SetAsInteger(5);
    Data->Post();
    EXPECT_FALSE(Data->Modified());
    // A new edit starts unmodified, even right after one that was posted.
    Data->Edit();
    EXPECT_FALSE(Data->Modified());
    Data->Cancel();
    EXPECT_EQ(usUnmodified, Data->UpdateStatus());
}

TEST(DataSetPostTest, CancelAndInsertRunTheirStepInTheRightState)
{
    auto Data = Numbered(3);
    Data->Open();
    Data->Edit();
    Data->Cancel();
    Data->Insert();
    Data->Cancel();
    Data->Append();
    Data->Cancel();
    // The cancel step still sees the edit or insert state, 2 or 3, and the insert step still sees
    // browsing. Append uses the same InternalInsert as Insert.
    std::vector<std::string> Expected{"InternalEdit:1",   "InternalCancel:2", "InternalInsert:1",
                                      "InternalCancel:3", "InternalInsert:1", "InternalCancel:3"};
    EXPECT_EQ(Expected, Data->Steps);
}

struct RefusalCase
{
    const char* Name;
    std::function<void(TMemDataSet&)> Change;
};

void PrintTo(const RefusalCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class CanModifyTest : public ::testing::TestWithParam<RefusalCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Operations, CanModifyTest,
    ::testing::Values(RefusalCase{"Edit", [](TMemDataSet& D) { D.Edit(); }},
                      RefusalCase{"Insert", [](TMemDataSet& D) { D.Insert(); }},
                      RefusalCase{"Append", [](TMemDataSet& D) { D.Append(); }},
                      RefusalCase{"Delete", [](TMemDataSet& D) { D.Delete(); }},
                      RefusalCase{"InsertRecord", [](TMemDataSet& D) { D.InsertRecord({Variant(9)}); }},
                      RefusalCase{"AppendRecord", [](TMemDataSet& D) { D.AppendRecord({Variant(9)}); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& Info) { return std::string(Info.param.Name); });

TEST_P(CanModifyTest, RefusesADataSetThatCannotBeModified)
{
    auto Data = Numbered(3);
    Data->SetName("Query1");
    Data->Modifiable = false;
    // Counts the Before events. A refusal has to come ahead of them, so no handler acts on a
    // change that will not take place.
    int Before = 0;
    Data->SetBeforeEdit([&](TDataSet*) { ++Before; });
    Data->SetBeforeInsert([&](TDataSet*) { ++Before; });
    Data->SetBeforeDelete([&](TDataSet*) { ++Before; });
    Data->Open();
    Data->Next();
    try {
        GetParam().Change(*Data);
        FAIL() << "a read-only data set was changed";
    } catch (const EDatabaseError& E) {
        // "読み取り専用データセットは変更できません"
        EXPECT_EQ("Query1: \x93\xC7\x82\xDD\x8E\xE6\x82\xE8\x90\xEA\x97p\x83" "f\x81[\x83^\x83Z\x83"
                  "b\x83g\x82\xCD\x95\xCF\x8DX\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
                  E.Message());
    }
    EXPECT_EQ(0, Before);
    // No internal step ran either, so there is nothing to cancel afterwards.
    EXPECT_TRUE(Data->Steps.empty());
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(2, Data->FieldByName("N")->AsInteger());
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Numbers(*Data));
}

TEST(DataSetPostTest, OldAndNewValuesOfAnEditedRecord)
{
    auto Data = std::make_unique<TMemDataSet>();
    Data->Columns = {{"N", ftInteger, 0}, {"S", ftString, 10}};
    Data->Rows = {{Bytes<int32_t>(1), std::string("one")}};
    auto C = std::make_unique<TIntegerField>(nullptr);
    C->SetFieldName("C");
    C->SetFieldKind(fkCalculated);
    // As in the calculated-field test above, the default fields of this open are destroyed by the
    // close, which makes room for persistent fields of the same names.
    Data->Open();
    Data->Close();
    auto N = std::make_unique<TIntegerField>(nullptr);
    N->SetFieldName("N");
    N->SetDataSet(Data.get());
    auto S = std::make_unique<TStringField>(nullptr);
    S->SetFieldName("S");
    S->SetSize(10);
    S->SetDataSet(Data.get());
    C->SetDataSet(Data.get());
    Data->SetOnCalcFields([&](TDataSet*) { C->SetAsInteger(N->AsInteger() * 10); });
    Data->Open();
    // While browsing both values come from the stored row.
    EXPECT_EQ(Variant(1), N->OldValue());
    EXPECT_EQ(Variant(1), N->NewValue());
    Data->Edit();
    N->SetAsInteger(2);
    EXPECT_EQ(Variant(1), N->OldValue());
    EXPECT_EQ(Variant(2), N->NewValue());
    EXPECT_EQ(Variant("one"), S->OldValue());
    EXPECT_TRUE(C->OldValue().IsNull()); // no column behind a calculated field
    EXPECT_EQ(dsEdit, Data->State());
    // Written in the dsNewValue state, which Store accepts because FEditing is set. The state must
    // be dsEdit again afterwards, and the value lands in the edit row.
    S->SetNewValue(Variant("uno"));
    EXPECT_EQ(dsEdit, Data->State());
    EXPECT_EQ("uno", S->AsString());
    EXPECT_EQ(Variant("one"), S->OldValue());
    // A read that fails puts the state back as well.
    Data->FailOldValue = true;
    EXPECT_THROW(N->OldValue(), EDatabaseError);
    EXPECT_EQ(dsEdit, Data->State());
    Data->FailOldValue = false;
    Data->Post();
    // The post replaced the stored row, so the old value is now 2.
    EXPECT_EQ(Variant(2), N->OldValue());
    // A new record has no old values.
    Data->Insert();
    N->SetAsInteger(3);
    // FInserting makes ValueOf answer null for the old value, while the new one comes from the
    // edit row.
    EXPECT_TRUE(N->OldValue().IsNull());
    EXPECT_EQ(Variant(3), N->NewValue());
    EXPECT_EQ(dsInsert, Data->State());
    Data->Cancel();
}

TEST(DataSetPostTest, FieldsCarryTheirAutoGenerateKind)
{
    TIntegerField Field(nullptr);
    EXPECT_EQ(arNone, Field.AutoGenerateValue());
    Field.SetAutoGenerateValue(arAutoInc);
    EXPECT_EQ(arAutoInc, Field.AutoGenerateValue());
    Field.SetAutoGenerateValue(arDefault);
    EXPECT_EQ(arDefault, Field.AutoGenerateValue());
    // An old value is read through the data set's state, so a field without a data set has to
    // raise an error and not return null.
    EXPECT_THROW(Field.OldValue(), EDatabaseError); // no data set
}

} // namespace
