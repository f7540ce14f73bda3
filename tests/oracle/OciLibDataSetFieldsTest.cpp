// Field access of the Oracle data sets against the stand-in: the field each column type and
// data-format switch gives with its values, bookmarks, field writes and the column read's
// respect for the caller's buffer.
#include "OciDataSetFixture.h"

#include "oracle/OciLib.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs queries on T25 and TYPED through NewTextDataSet and compares what fields, bookmarks and raw
// column reads give back with fixed expectations. Three tests loop over a table of cases; the
// others walk one data set through a sequence of moves and writes and check position, value and
// state on the way. Format switches, rowset size and hand-made fields are set before Open, because
// the fields and blocks come into being there. Where a test changes the SQL of an open data set,
// it goes through Close, Unprepare, SetSQL and Open in that order.
class OciDataSetFields : public OciDataSet
{
protected:
    // T25 opened in blocks of ten rows, not yet moved.
    TTextDataSet* OpenT25(const std::string& Where = "")
    {
        // Where is pasted in as it is, so it has to be a whole WHERE clause or empty. The ORDER BY
        // makes N equal to the position of the row, which the tests use to tell where the cursor
        // stands.
        TTextDataSet* dataSet = NewTextDataSet("SELECT N, S FROM T25 " + Where + " ORDER BY N");
        // Rows 1 to 10 make the first block and 11 to 20 the second; the bookmark tests depend on
        // these borders.
        dataSet->FetchParams()->SetRowsetSize(10);
        dataSet->Open();
        return dataSet;
    }
    static int N(TDataSet* DataSet) { return DataSet->FieldByName("N")->AsInteger(); }
};

// --- Column types and data-format switches

enum TSwitch { swNone, swInteger, swBCD, swNumber, swFixedString, swNoTrim };

// One column of one TYPED row, read with one switch changed, and what its field must look like.
// Switches are not combined within a case.
struct TFieldCase
{
    const char* Name;
    const char* Column;
    TSwitch Switch;
    int Id;
    const char* ClassName;
    TFieldType DataType;
    // 0 means that the size is not compared, not that it must be 0.
    int Size;
    bool Required;
    // Compared for null rows too, where it is empty; IsNull then tells a null from an empty value.
    const char* AsString;
    bool IsNull;
};

// The column decides the field class, not the value: 1234567890 would fit 32 bits, yet N10 stays a
// TFloatField under swInteger, while N5 becomes a TIntegerField. Likewise swBCD leaves NS and
// swNumber leaves F10 a float. Pairs on the same row show what a switch does, as with C, which
// reads "ab" by default and "ab   ", filled to its size of 5, under swFixedString. The expected
// strings are plain char pointers and end at the first zero byte, so a binary value listed here
// must not contain one.
const TFieldCase kFieldCases[] = {
    {"IdNotNull", "ID", swNone, 1, "TFloatField", ftFloat, 0, true, "1", false},
    {"IdAsSmallint", "ID", swInteger, 1, "TSmallintField", ftSmallint, 0, true, "1", false},
    {"VarcharTrimmed", "V", swNone, 1, "TStringField", ftString, 30, false, "ＡＢＣ漢字", false},
    {"VarcharUntrimmed", "V", swNoTrim, 1, "TStringField", ftString, 30, false, "ＡＢＣ漢字 ",
     false},
    {"VarcharTrailingBlanks", "V", swNoTrim, 3, "TStringField", ftString, 30, false, "trail   ",
     false},
    {"VarcharNull", "V", swNone, 2, "TStringField", ftString, 30, false, "", true},
    {"CharAsString", "C", swNone, 1, "TStringField", ftString, 5, false, "ab", false},
    {"CharFixed", "C", swFixedString, 1, "TFixedCharField", ftFixedChar, 5, false, "ab   ",
     false},
    {"CharNull", "C", swFixedString, 2, "TFixedCharField", ftFixedChar, 5, false, "", true},
    {"Number5AsFloat", "N5", swNone, 1, "TFloatField", ftFloat, 0, false, "12345", false},
    {"Number5AsInteger", "N5", swInteger, 1, "TIntegerField", ftInteger, 0, false, "12345",
     false},
    {"Number5Negative", "N5", swInteger, 3, "TIntegerField", ftInteger, 0, false, "-1", false},
    {"Number10TooWideForInteger", "N10", swInteger, 1, "TFloatField", ftFloat, 0, false,
     "1234567890", false},
    {"Number10AsBCD", "N10", swBCD, 1, "TBCDField", ftBCD, 8, false, "1234567890", false},
    {"Number15AsFloat", "N15", swNone, 1, "TFloatField", ftFloat, 0, false, "12345.67", false},
    {"Number15AsBCD", "N15", swBCD, 1, "TBCDField", ftBCD, 8, false, "12345.67", false},
    {"Number15Fraction", "N15", swBCD, 3, "TBCDField", ftBCD, 8, false, "-0.5", false},
    {"Number15Null", "N15", swBCD, 2, "TBCDField", ftBCD, 8, false, "", true},
    {"NumberAsFloat", "N", swNone, 1, "TFloatField", ftFloat, 0, false, "12", false},
    {"NumberAsText", "N", swNumber, 3, "TStringField", ftString, 40, false, "3.25", false},
    // FLOAT(p) is a NUMBER of precision p and scale -127, NUMBER(*,2) one of precision 38.
    {"FloatAsFloat", "F", swNone, 1, "TFloatField", ftFloat, 0, false, "1234.5678", false},
    {"FloatAsText", "F", swNumber, 3, "TStringField", ftString, 40, false, "-.25", false},
    {"FloatNull", "F", swNumber, 2, "TStringField", ftString, 40, false, "", true},
    {"Float10Rounded", "F10", swNumber, 1, "TFloatField", ftFloat, 0, false, "123500", false},
    {"ScaleOnlyNotBCD", "NS", swBCD, 1, "TFloatField", ftFloat, 0, false, "12.35", false},
    {"ScaleOnlyAsText", "NS", swNumber, 3, "TStringField", ftString, 40, false, "-7", false},
    {"Date", "D", swNone, 1, "TDateTimeField", ftDateTime, 0, false, "2020/02/29 13:45:30",
     false},
    {"DateAtMidnight", "D", swNone, 3, "TDateTimeField", ftDateTime, 0, false, "2020/03/01",
     false},
    {"DateNull", "D", swNone, 2, "TDateTimeField", ftDateTime, 0, false, "", true},
    {"Raw", "R", swNone, 1, "TVarBytesField", ftVarBytes, 16, false, "\xC0\xFF\xEE", false},
    {"RawNull", "R", swNone, 2, "TVarBytesField", ftVarBytes, 16, false, "", true},
    {"Long", "L", swNone, 1, "TMemoField", ftMemo, 0, false, "ロング\r\ntext", false},
    {"LongNull", "L", swNone, 2, "TMemoField", ftMemo, 0, false, "", true},
    {"Clob", "CL", swNone, 1, "TMemoField", ftOraClob, 0, false, "クロブ text", false},
    {"ClobNull", "CL", swNone, 2, "TMemoField", ftOraClob, 0, false, "", true},
    {"Blob", "BL", swNone, 1, "TBlobField", ftOraBlob, 0, false, "\x01\x02\xFF", false},
    {"BlobNull", "BL", swNone, 2, "TBlobField", ftOraBlob, 0, false, "", true},
};

// Changes one property from its default and leaves the rest alone, so a case tests a single
// switch. Has to run before Open, which builds the fields from these settings.
void ApplySwitch(TOCIDataFormat* Format, TSwitch Switch)
{
    switch (Switch) {
    case swNone: break;
    case swInteger: Format->SetEnableInteger(true); break;
    case swBCD: Format->SetEnableBCD(true); break;
    case swNumber: Format->SetEnableNumber(true); break;
    case swFixedString: Format->SetEnableFixedString(true); break;
    // The one switch that turns something off: trimming is on by default, which is why
    // VarcharTrimmed loses the final blank that VarcharUntrimmed keeps.
    case swNoTrim: Format->SetStrsTrim(false); break;
    }
}

// Builds a new data set for each case, so that neither a switch nor a field is carried into the
// next one.
TEST_F(OciDataSetFields, EachColumnTypeGivesItsFieldAndValue)
{
    for (const TFieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.Name);
        TTextDataSet* dataSet = NewTextDataSet(std::string("SELECT ") + c.Column +
                                               " FROM TYPED WHERE ID = " + std::to_string(c.Id));
        ApplySwitch(dataSet->DataFormat(), c.Switch);
        dataSet->Open();
        // Stops the test if it fails, since the checks below read field 0.
        ASSERT_EQ(dataSet->FieldCount(), 1);
        TField* field = dataSet->Fields()->Fields(0);
        EXPECT_EQ(field->ClassName(), c.ClassName);
        EXPECT_EQ(field->DataType(), c.DataType);
        if (c.Size > 0)
            EXPECT_EQ(field->Size(), c.Size);
        EXPECT_EQ(field->Required(), c.Required);
        EXPECT_EQ(field->AsString(), c.AsString);
        EXPECT_EQ(field->IsNull(), c.IsNull);
        // Freed within the loop, so that the data sets do not pile up over the whole table.
        delete dataSet;
    }
}

// --- Bookmarks

TEST_F(OciDataSetFields, BookmarksFindTheirRowsAcrossBlocks)
{
    TTextDataSet* dataSet = OpenT25();
    // The cursor starts on row 1, so moves of 2, 2 and 10 lead to rows 3, 5 and 15: two bookmarks
    // in the first block and one in the second.
    dataSet->MoveBy(2);
    TBookmark third = dataSet->Bookmark();
    dataSet->MoveBy(2);
    TBookmark fifth = dataSet->Bookmark();
    dataSet->MoveBy(10);
    TBookmark fifteenth = dataSet->Bookmark();
    ASSERT_EQ(N(dataSet), 15);

    dataSet->GotoBookmark(third);
    EXPECT_EQ(N(dataSet), 3);
    dataSet->GotoBookmark(fifteenth);
    EXPECT_EQ(N(dataSet), 15);
    // Goes to the last block first, so that the way back to row 5 crosses block borders.
    dataSet->Last();
    dataSet->GotoBookmark(fifth);
    EXPECT_EQ(N(dataSet), 5);
    // A bookmark taken again on the same row equals the saved one.
    EXPECT_EQ(dataSet->Bookmark(), fifth);

    struct TCompareCase
    {
        const char* Name;
        TBookmark A, B;
        // Just the sign counts; the size of the result is left open.
        int Sign;
    };
    // An empty bookmark ranks after a present one, and two empty ones are equal. Otherwise the
    // order is that of the rows, within a block as well as between blocks.
    const TCompareCase cases[] = {
        {"BothAbsent", {}, {}, 0},
        {"FirstAbsent", {}, third, 1},
        {"SecondAbsent", third, {}, -1},
        {"Same", fifth, fifth, 0},
        {"EarlierInTheSameBlock", third, fifth, -1},
        {"LaterInTheSameBlock", fifth, third, 1},
        {"EarlierBlock", fifth, fifteenth, -1},
        {"LaterBlock", fifteenth, third, 1},
    };
    for (const TCompareCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int result = dataSet->CompareBookmarks(c.A, c.B);
        // Reduces any result to -1, 0 or 1: for 7 it gives 1 - 0, for -7 it gives 0 - 1.
        EXPECT_EQ((result > 0) - (result < 0), c.Sign);
    }
}

TEST_F(OciDataSetFields, BookmarkValidOnlyWhileItsBlockExists)
{
    TTextDataSet* dataSet = OpenT25();
    TBookmark first = dataSet->Bookmark();
    // Moving to the end brings in the later blocks, so both bookmarks have a block when they are
    // checked.
    dataSet->Last();
    TBookmark last = dataSet->Bookmark();
    EXPECT_TRUE(dataSet->BookmarkValid(first));
    EXPECT_TRUE(dataSet->BookmarkValid(last));

    // Opened again on five rows: one block of the three is left.
    dataSet->Close();
    dataSet->Unprepare();
    dataSet->SetSQL("SELECT N, S FROM T25 WHERE N <= 5 ORDER BY N");
    dataSet->Open();
    // Validity depends on the block and not on the query: a bookmark from the first result still
    // counts in the second, because a first block exists again.
    EXPECT_TRUE(dataSet->BookmarkValid(first));
    EXPECT_FALSE(dataSet->BookmarkValid(last));
    // A string that does not have the form of a bookmark is turned down with false, not with an
    // exception.
    EXPECT_FALSE(dataSet->BookmarkValid(TBookmark("short")));
    // The checks did not move the cursor from where Open put it.
    EXPECT_EQ(N(dataSet), 1);

    dataSet->Close();
    // A closed data set has no blocks left, so even the first row's bookmark fails.
    EXPECT_FALSE(dataSet->BookmarkValid(first));
}

// --- Writing fields

TEST_F(OciDataSetFields, WritesOutsideTheEditStatesAndToReadOnlyFieldsAreRefused)
{
    TTextDataSet* dataSet = OpenT25();
    AllowEdits(dataSet);
    TField* s = dataSet->FieldByName("S");
    // The data set is still browsing here, and that alone refuses the write.
    EXPECT_EQ(ErrorOf([&] { s->SetAsString("changed"); }),
              "EDatabaseError: DataSet1: データセットが編集または挿入モードではありません");
    EXPECT_EQ(s->AsString(), "row 1");

    s->SetReadOnly(true);
    // With the state now right for writing, the read-only flag is the one remaining reason to
    // refuse.
    dataSet->Edit();
    EXPECT_EQ(ErrorOf([&] { s->SetAsString("changed"); }),
              "EDatabaseError: DataSet1: 項目 'S' は変更できません");
    s->SetDisplayLabel("Text");
    // Clear counts as a write. The message names the field by its display label once that is set,
    // 'Text' instead of 'S'.
    EXPECT_EQ(ErrorOf([&] { s->Clear(); }),
              "EDatabaseError: DataSet1: 項目 'Text' は変更できません");
    EXPECT_EQ(s->AsString(), "row 1");
    dataSet->Cancel();
}

TEST_F(OciDataSetFields, AnInsertedValueIsReadBackAndCancelForgetsIt)
{
    TTextDataSet* dataSet = OpenT25();
    AllowEdits(dataSet);
    // Row 4 rather than row 1, so that the return after Cancel cannot be mistaken for a jump to
    // the start.
    dataSet->MoveBy(3);
    std::vector<std::string> changes;
    TField* s = dataSet->FieldByName("S");
    // Reads the field inside the handler, which shows that the new value is already in place when
    // OnChange runs.
    s->SetOnChange([&](TField* Sender) { changes.push_back(Sender->AsString()); });
    std::vector<std::string> validated;
    s->SetOnValidate([&](TField* Sender) { validated.push_back(Sender->FieldName()); });

    dataSet->Insert();
    EXPECT_TRUE(s->IsNull());
    EXPECT_TRUE(dataSet->FieldByName("N")->IsNull());
    s->SetAsString("新しい行");
    dataSet->FieldByName("N")->SetAsInteger(99);
    EXPECT_EQ(s->AsString(), "新しい行");
    EXPECT_EQ(N(dataSet), 99);
    // One write gives one call of each handler. Setting N adds nothing, as both handlers belong to
    // S.
    EXPECT_EQ(changes, std::vector<std::string>{"新しい行"});
    EXPECT_EQ(validated, std::vector<std::string>{"S"});
    // The validation handler is the field's own again.
    ASSERT_TRUE(s->OnValidate());

    dataSet->Cancel();
    EXPECT_EQ(dataSet->State(), dsBrowse);
    EXPECT_EQ(N(dataSet), 4);
    EXPECT_EQ(s->AsString(), "row 4");
}

TEST_F(OciDataSetFields, AFailingValidationLeavesTheValueAndTheHandler)
{
    TTextDataSet* dataSet = OpenT25();
    AllowEdits(dataSet);
    TField* s = dataSet->FieldByName("S");
    int calls = 0;
    // Throws on each call, so the counter shows whether the handler is still attached after the
    // first failure.
    s->SetOnValidate([&](TField*) {
        ++calls;
        throw EDatabaseError("refused");
    });
    dataSet->Insert();
    EXPECT_EQ(ErrorOf([&] { s->SetAsString("x"); }), "EDatabaseError: refused");
    EXPECT_TRUE(s->IsNull());
    // A handler lost through the first exception would let this write pass and leave the count at
    // 1.
    EXPECT_EQ(ErrorOf([&] { s->SetAsString("y"); }), "EDatabaseError: refused");
    EXPECT_EQ(calls, 2);
    dataSet->Cancel();
}

// A calculated field lives in each record buffer: its value and its null flag follow the
// record through the window in both directions, and only the calculation writes it.
TEST_F(OciDataSetFields, CalculatedValuesFollowTheirRecords)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N FROM T25 WHERE N <= 12 ORDER BY N");
    // Twelve rows in blocks of five give blocks of 5, 5 and 2, so the walk crosses two borders
    // each way.
    dataSet->FetchParams()->SetRowsetSize(5);
    auto* n = new TFloatField(dataSet);
    n->SetFieldName("N");
    n->SetDataSet(dataSet);
    // The query has no column TWICE, so this field has to be made by hand before Open.
    auto* twice = new TIntegerField(dataSet);
    twice->SetFieldName("TWICE");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(dataSet);
    // Odd rows leave the field null.
    dataSet->SetOnCalcFields([&](TDataSet*) {
        // Odd rows write nothing, so a value left in a buffer by another record would show up as a
        // field that is not null.
        if (n->AsInteger() % 2 == 0)
            twice->SetAsInteger(2 * n->AsInteger());
    });
    dataSet->Open();

    auto check = [&](int Row) {
        SCOPED_TRACE("row " + std::to_string(Row));
        // Leaves the lambda on failure, not the test; the walk goes on with the next row.
        ASSERT_EQ(n->AsInteger(), Row);
        EXPECT_EQ(twice->IsNull(), Row % 2 == 1);
        EXPECT_EQ(twice->AsString(), Row % 2 == 1 ? "" : std::to_string(2 * Row));
    };
    int row = 1;
    // Next past row 12 sets Eof, after row has been raised to 13.
    for (; !dataSet->Eof(); dataSet->Next())
        check(row++);
    EXPECT_EQ(row, 13);
    // Counts down from 13, so the first check expects row 12 and the last one row 1.
    for (dataSet->Last(); !dataSet->Bof(); dataSet->Prior())
        check(--row);
    EXPECT_EQ(ErrorOf([&] { twice->SetAsInteger(1); }),
              "EDatabaseError: DataSet1: データセットが編集または挿入モードではありません");
}

// --- Reading a column into a buffer of a known size

TEST_F(OciDataSetFields, AColumnReadStaysInsideTheCallersBuffer)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT V, C, L, R FROM TYPED WHERE ID = 3");
    // Keeps the three trailing blanks of V, which the expected bytes include.
    dataSet->DataFormat()->SetStrsTrim(false);
    dataSet->Open();
    // The numbers are kept for the second query below, which selects the same columns in the same
    // order.
    const int v = dataSet->FieldByName("V")->FieldNo();
    const int l = dataSet->FieldByName("L")->FieldNo();
    const int r = dataSet->FieldByName("R")->FieldNo();

    struct TReadCase
    {
        const char* Name;
        int FieldNo;
        size_t Size;
        std::string Expected; // the bytes written, the rest of the buffer untouched
    };
    // Text gets its closing zero within the given size: 4 bytes hold "tra" and the zero, while 31
    // take all 8 characters and the zero. Expected strings with a zero byte state their length, or
    // they would end there. The raw value starts with a two-byte length, here 1, and a size of 2
    // leaves no room for the data.
    const TReadCase cases[] = {
        {"TextCutToFitWithItsZero", v, 4, std::string("tra\0", 4)},
        {"TextThatFits", v, 31, std::string("trail   \0", 9)},
        {"NoRoomAtAll", v, 0, ""},
        // A LONG value is read through its stream only: nothing lands in a buffer.
        {"LongValue", l, 4, ""},
        {"RawCutAfterItsLength", r, 2, std::string("\x01\x00", 2)},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Larger than the largest size in the table, 31, so that a write past the given size lands
        // on a '#' and is seen.
        std::string buffer(64, '#');
        // True means that the column has a value, not that bytes were copied: it holds for size 0
        // and for the LONG as well.
        EXPECT_TRUE(dataSet->GetFieldData(c.FieldNo, buffer.data(), c.Size));
        EXPECT_EQ(buffer.substr(0, c.Expected.size()), c.Expected);
        EXPECT_EQ(buffer.substr(c.Expected.size()), std::string(64 - c.Expected.size(), '#'));
    }

    // Without a buffer only the question of a value is answered.
    EXPECT_TRUE(dataSet->GetFieldData(l, nullptr, 0));
    dataSet->Close();
    dataSet->Unprepare();
    dataSet->SetSQL("SELECT V, C, L, R FROM TYPED WHERE ID = 2");
    dataSet->Open();
    // Row 2 holds nulls, and the same question is now answered with false.
    EXPECT_FALSE(dataSet->GetFieldData(v, nullptr, 0));
    EXPECT_FALSE(dataSet->GetFieldData(l, nullptr, 0));
    EXPECT_TRUE(dataSet->FieldByName("L")->IsNull());
}

TEST_F(OciDataSetFields, ABlobStreamForAColumnWithoutOneIsRefused)
{
    TTextDataSet* dataSet = NewTextDataSet("SELECT N FROM T25");
    dataSet->Open();
    TField* n = dataSet->FieldByName("N");
    n->SetDisplayLabel("Number");
    // The delete would free the stream if one came back, so a failing test does not leak it. A
    // numeric column is refused even for reading.
    EXPECT_EQ(ErrorOf([&] { delete dataSet->CreateBlobStream(n, bmRead); }),
              "EOCIDBError: DataSet1: OAE120/BLOB - BLOB field [Number] readonly");
}

} // namespace
