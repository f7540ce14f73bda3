#include "framework/DB.h"
#include "framework/DBCtrls.h"

#include "FormatSettingsGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TValue = std::optional<std::string>; // a column's bytes in the field's buffer form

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
        TValue Value;
        if (Field->Calculated()) {
            const char* Area = RecordBufferFor() + GetRecordSize() + Field->Offset();
            if (Area[0] == 0)
                return false;
            Value = std::string(Area + 1, Field->DataSize());
        } else if (State() == dsInsert) {
            Value = FInserted[static_cast<size_t>(Field->FieldNo() - 1)];
        } else {
            TRecordBuffer Record = RecordBufferFor();
            if (!Record)
                return false;
            Value = Rows[RowOf(Record)][static_cast<size_t>(Field->FieldNo() - 1)];
        }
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
        if (State() != dsInsert && State() != dsEdit)
            DatabaseError("not editing", this);
        TValue Value;
        if (Buffer)
            Value = std::string(static_cast<const char*>(Buffer), Field->DataSize());
        if (State() == dsInsert)
            FInserted[static_cast<size_t>(Field->FieldNo() - 1)] = Value;
        else
            Rows[RowOf(ActiveBuffer())][static_cast<size_t>(Field->FieldNo() - 1)] = Value;
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    }

    TStream* CreateBlobStream(TField* Field, TBlobStreamMode) override
    {
        TValue Value = Rows[RowOf(ActiveBuffer())][static_cast<size_t>(Field->FieldNo() - 1)];
        return new TStringStream(Value.value_or(std::string()));
    }

    using TDataSet::ActiveBuffer;

protected:
    TRecordBuffer AllocRecordBuffer() override { return new char[GetRecordSize() + CalcFieldsSize()](); }
    void FreeRecordBuffer(TRecordBuffer& Buffer) override
    {
        delete[] Buffer;
        Buffer = nullptr;
    }
    size_t GetRecordSize() override { return 16; }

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
        InternalInitFieldDefs();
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
    void InternalInsert() override { FInserted.assign(Columns.size(), std::nullopt); }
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
    Memo.SetDataSource(nullptr);
    EXPECT_EQ("", Memo.Text());
    Data.Close();
}

} // namespace
