#include "framework/DB.h"
#include "framework/DBCtrls.h"

#include "FormatSettingsGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TValue = std::optional<std::string>; // a column's bytes in the field's buffer form

class TMemDataSet;

// Holds what is written until its write-back step stores it, as a LONG stream does.
class TMemBlobStream : public TStringStream, public TBlobWriteBack
{
public:
    TMemBlobStream(TMemDataSet* DataSet, TField* Field, std::string Value)
        : TStringStream(std::move(Value)), FDataSet(DataSet), FField(Field)
    {
    }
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
    ~TMemDataSet() override
    {
        Destroying();
        Close();
    }

    std::vector<std::vector<TValue>> Rows;
    std::vector<std::string> Log;
    bool FailOpen = false;
    bool FailInsert = false;
    bool FailWriteBack = false;
    int WriteBacks = 0;
    bool CursorOpen = false;
    int InfoQueries = 0;
    // What the last GetFieldData was given.
    size_t LastSize = 0;
    bool LastHadBuffer = false;

    int GetRecNo() override
    {
        return Active() && ActiveBuffer() ? static_cast<int>(RowOf(ActiveBuffer())) + 1 : -1;
    }
    int GetRecordCount() override { return static_cast<int>(Rows.size()); }
    bool BookmarkValid(const TBookmark& Bookmark) override
    {
        return Bookmark.size() == sizeof(int64_t) && Decode(Bookmark) < Rows.size();
    }

    bool GetFieldData(TField* Field, void* Buffer, size_t Size) override
    {
        LastSize = Size;
        LastHadBuffer = Buffer != nullptr;
        TValue Value = ValueOf(Field);
        if (!Value)
            return false;
        if (Buffer) {
            std::memset(Buffer, 0, Size);
            std::memcpy(Buffer, Value->data(), std::min(Size, Value->size()));
        }
        return true;
    }

    void SetFieldData(TField* Field, const void* Buffer) override
    {
        if (Field->Calculated()) {
            if (State() != dsCalcFields)
                DatabaseError("not calculating", this);
            char* Area = CalcBuffer() + GetRecordSize() + Field->Offset();
            Area[0] = Buffer ? 1 : 0;
            if (Buffer)
                std::memcpy(Area + 1, Buffer, Field->DataSize());
            return;
        }
        TValue Value;
        if (Buffer)
            Value = std::string(static_cast<const char*>(Buffer), Field->DataSize());
        Store(Field, Value);
    }

    // A write in an edit state; an empty value is null.
    void Store(TField* Field, TValue Value)
    {
        if (State() != dsInsert && State() != dsEdit)
            NotEditingError(this);
        if (Value && Value->empty())
            Value.reset();
        if (State() == dsInsert)
            FInserted[static_cast<size_t>(Field->FieldNo() - 1)] = Value;
        else
            Rows[RowOf(ActiveBuffer())][static_cast<size_t>(Field->FieldNo() - 1)] = Value;
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    }

    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override
    {
        if (Mode != bmRead)
            return new TMemBlobStream(this, Field, std::string());
        return new TStringStream(ValueOf(Field).value_or(std::string()));
    }

    using TDataSet::ActiveBuffer;

protected:
    TRecordBuffer AllocRecordBuffer() override { return new char[GetRecordSize() + CalcFieldsSize()](); }
    void FreeRecordBuffer(TRecordBuffer& Buffer) override
    {
        delete[] Buffer;
        Buffer = nullptr;
    }
    static constexpr size_t RecordSize = 16;
    size_t GetRecordSize() override { return RecordSize; }

    TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) override
    {
        int64_t Next = FCursor + (GetMode == gmNext ? 1 : GetMode == gmPrior ? -1 : 0);
        if (Next < 0) {
            FCursor = -1;
            return grBOF;
        }
        if (Next >= static_cast<int64_t>(Rows.size())) {
            FCursor = static_cast<int64_t>(Rows.size());
            return grEOF;
        }
        FCursor = Next;
        std::memcpy(Buffer, &FCursor, sizeof FCursor);
        Buffer[8] = bfCurrent;
        GetCalcFields(Buffer);
        return grOK;
    }

    void InternalOpen() override
    {
        Log.push_back("InternalOpen");
        CursorOpen = true;
        FieldDefs()->Update(); // the open has marked them out of date
        if (FailOpen)
            throw EDatabaseError("open failed");
        if (Fields()->Count() == 0 || DefaultFields())
            CreateFields();
        BindFields(true);
    }
    void InternalClose() override
    {
        Log.push_back("InternalClose");
        BindFields(false);
        DestroyDefaultFields();
        CursorOpen = false;
    }
    bool IsCursorOpen() override { return CursorOpen; }
    void InternalInitFieldDefs() override
    {
        ++InfoQueries;
        FieldDefs()->Clear();
        for (const auto& [Name, Type, Size] : Columns)
            FieldDefs()->Add(Name, Type, Size);
    }
    void InternalFirst() override { FCursor = -1; }
    void InternalLast() override { FCursor = static_cast<int64_t>(Rows.size()); }
    void InternalGotoBookmark(const TBookmark& Bookmark) override
    {
        FCursor = static_cast<int64_t>(Decode(Bookmark));
    }
    size_t BookmarkSize() override { return sizeof(int64_t); }
    void GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) override
    {
        Data.assign(Buffer, sizeof(int64_t));
    }
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) override
    {
        Buffer[8] = static_cast<char>(Flag);
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override
    {
        return static_cast<TBookmarkFlag>(Buffer[8]);
    }
    void ClearCalcFields(TRecordBuffer Buffer) override
    {
        std::memset(Buffer + GetRecordSize(), 0, CalcFieldsSize());
    }
    void InternalInsert() override
    {
        if (FailInsert)
            DatabaseError("insert failed", this);
        FInserted.assign(Columns.size(), std::nullopt);
    }
    void DoBeforeOpen() override { Log.push_back("BeforeOpen"); }
    void DoAfterOpen() override { Log.push_back("AfterOpen"); }
    void DoBeforeClose() override { Log.push_back("BeforeClose"); }
    void DoAfterClose() override { Log.push_back("AfterClose"); }
    void DoBeforeScroll() override { Log.push_back("BeforeScroll"); }
    void DoAfterScroll() override { Log.push_back("AfterScroll"); }

public:
    struct TColumn
    {
        std::string Name;
        TFieldType Type;
        int Size;
    };
    std::vector<TColumn> Columns;

private:
    TValue ValueOf(TField* Field) const
    {
        if (Field->Calculated()) {
            const char* Area = RecordBufferFor() + RecordSize + Field->Offset();
            if (Area[0] == 0)
                return std::nullopt;
            return std::string(Area + 1, Field->DataSize());
        }
        if (State() == dsInsert)
            return FInserted[static_cast<size_t>(Field->FieldNo() - 1)];
        TRecordBuffer Record = RecordBufferFor();
        if (!Record)
            return std::nullopt;
        return Rows[RowOf(Record)][static_cast<size_t>(Field->FieldNo() - 1)];
    }
    TRecordBuffer RecordBufferFor() const { return State() == dsCalcFields ? CalcBuffer() : ActiveBuffer(); }
    static size_t RowOf(TRecordBuffer Buffer)
    {
        int64_t Row = 0;
        std::memcpy(&Row, Buffer, sizeof Row);
        return static_cast<size_t>(Row);
    }
    static size_t Decode(const TBookmark& Bookmark)
    {
        int64_t Row = 0;
        std::memcpy(&Row, Bookmark.data(), std::min(Bookmark.size(), sizeof Row));
        return static_cast<size_t>(Row);
    }
    int64_t FCursor = -1;
    std::vector<TValue> FInserted;
};

void TMemBlobStream::WriteBack()
{
    ++FDataSet->WriteBacks;
    if (FDataSet->FailWriteBack)
        DatabaseError("write-back failed", FDataSet);
    FDataSet->Store(FField, DataString());
}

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
    for (int i = 1; i <= Count; ++i)
        Data->Rows.push_back({Bytes<int32_t>(i)});
    return Data;
}

TEST(DataSetTest, WalksForwardAndBackWithBofAndEof)
{
    auto Data = Numbered(25);
    Data->Open();
    TField* N = Data->FieldByName("n");
    std::vector<int> Seen;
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
    EXPECT_EQ(2, Data->FieldCount());
    EXPECT_EQ(nullptr, Data->FindField("Cur"));
}

TEST(DataSetTest, ErrorsNameTheComponent)
{
    auto Data = Numbered(1);
    Data->SetName("Query1");
    try {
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
    Data->MoveBy(6);
    TBookmark Mark = Data->Bookmark();
    EXPECT_TRUE(Data->BookmarkValid(Mark));
    Data->Last();
    Data->GotoBookmark(Mark);
    EXPECT_EQ(7, Data->RecNo());
    EXPECT_EQ(7, Data->FieldByName("N")->AsInteger());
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
    Data->Next();
    EXPECT_EQ(4, N->AsInteger());

    Data->Edit();
    EXPECT_EQ(dsEdit, Data->State());
    Data->Cancel();
    EXPECT_EQ(dsBrowse, Data->State());
}

// Nine calculated strings of 8 000 bytes take some 72 000 bytes: beyond 16 bits.
TEST(DataSetTest, LargeCalculatedFieldsKeepTheirOwnPlace)
{
    auto Data = Numbered(3);
    constexpr int Count = 9, Size = 8000;
    std::vector<std::unique_ptr<TStringField>> Calc;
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
    auto Text = [](int Row, int Field) {
        return std::string(Size, static_cast<char>('A' + Field)) + std::to_string(Row);
    };
    Data->SetOnCalcFields([&](TDataSet*) {
        int Row = N->AsInteger();
        for (int i = 0; i < Count; ++i)
            Calc[static_cast<size_t>(i)]->SetAsString(Text(Row, i).substr(0, Size - 1) + "!");
    });
    Data->Open();
    EXPECT_EQ(static_cast<size_t>(Count) * (Size + 2), Data->CalcFieldsSize());
    EXPECT_EQ(static_cast<size_t>(Count - 1) * (Size + 2), Calc.back()->Offset());
    for (int Row = 1; !Data->Eof(); Data->Next(), ++Row)
        for (int i = 0; i < Count; ++i) {
            SCOPED_TRACE("row " + std::to_string(Row) + " field " + std::to_string(i));
            EXPECT_EQ(Text(Row, i).substr(0, Size - 1) + "!", Calc[static_cast<size_t>(i)]->AsString());
        }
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
    Data->SetOnCalcFields([&](TDataSet* Set) {
        EXPECT_EQ(dsCalcFields, Set->State());
        if (Fail)
            throw Exception("calc failed");
        C->SetAsInteger(N->AsInteger() * 10);
    });
    Data->Open();
    EXPECT_EQ(10, C->AsInteger());
    Fail = true;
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
    EXPECT_EQ("ABCDE", S->AsString());
    EXPECT_EQ(S->DataSize(), Data->LastSize);
    EXPECT_FALSE(S->IsNull());
    EXPECT_FALSE(Data->LastHadBuffer);
}

struct FieldCase
{
    const char* Name;
    TFieldType Type;
    int Size;
    TValue Data;
    const char* ClassName;
    const char* Text;
};

void PrintTo(const FieldCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class FieldTypeTest : public ::testing::TestWithParam<FieldCase>
{
};

double MSecs(TDateTime Value)
{
    return TimeStampToMSecs(DateTimeToTimeStamp(Value));
}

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
    Changes = 0;
    Data->Next();
    EXPECT_EQ(1, Changes);
    Data->DisableControls();
    Data->Next();
    Data->Next();
    EXPECT_EQ(1, Changes);
    Data->EnableControls();
    EXPECT_EQ(2, Changes);
    Data.reset(); // the source lets go of a data set that is freed
    EXPECT_EQ(nullptr, Source.DataSet());
}

// A link that settles its own edits when the data set is about to leave its record.
class TBrowseCheckLink : public TDataLink
{
public:
    int Checks = 0;

protected:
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
    EXPECT_EQ(1, Link.Checks);
    Data->Last();
    Data->First();
    EXPECT_EQ(3, Link.Checks);
    Data->Insert();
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
    for (int i = 0; i < 1000; ++i)
        Long1 += "\x8a\xbf\x8e\x9a" + std::to_string(i % 10) + "\r\n";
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
    Memo.SetDataSource(nullptr);
    EXPECT_EQ("", Memo.Text());
    Data.Close();
}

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
    auto Logger = [&Log](const char* Name) {
        return [&Log, Name](TDataSet* Set) { Log.push_back(Name + std::string(":") + std::to_string(Set->State())); };
    };
    Data->SetBeforeEdit(Logger("BeforeEdit"));
    Data->SetAfterEdit(Logger("AfterEdit"));
    Data->SetBeforeInsert(Logger("BeforeInsert"));
    Data->SetAfterInsert(Logger("AfterInsert"));
    Data->SetBeforeCancel(Logger("BeforeCancel"));
    Data->SetAfterCancel(Logger("AfterCancel"));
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
    Data->MoveBy(2);
    GetParam().Arrange(*Data);
    EXPECT_THROW(Data->Insert(), EDatabaseError);
    EXPECT_EQ(dsBrowse, Data->State());
    EXPECT_EQ(3, Data->RecNo());
    EXPECT_EQ(3, Data->FieldByName("N")->AsInteger());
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
    std::string Text(10000, 'x');
    Text += "\r\n\x8a\xbf";
    TMemDataSet Data;
    Data.Columns = {{"M", ftMemo, 0}};
    Data.Rows = {{std::string("old")}};
    Data.Open();
    auto* Memo = static_cast<TBlobField*>(Data.FieldByName("M"));
    Data.Edit();
    Data.FailWriteBack = true;
    EXPECT_THROW(GetParam().Write(Memo, Text), EDatabaseError);
    EXPECT_EQ(1, Data.WriteBacks);
    EXPECT_EQ("old", Memo->AsString());
    Data.FailWriteBack = false;
    GetParam().Write(Memo, Text);
    EXPECT_EQ(2, Data.WriteBacks);
    EXPECT_EQ(GetParam().Null, Memo->IsNull());
    EXPECT_EQ(GetParam().Null ? std::string() : Text, Memo->AsString());
    TStringStream Saved;
    Memo->SaveToStream(&Saved);
    EXPECT_EQ(Memo->AsString(), Saved.DataString());
    Data.Cancel();
}

} // namespace
