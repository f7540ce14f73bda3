// LONG and LOB streams of data-set fields against the stand-in: long values read whole and
// through a data-aware memo, a CLOB read in pieces, emptied, resized and written, the checks
// that refuse a stream, and write-back failures that reach the writer.
#include "OciDataSetFixture.h"

#include "framework/DBCtrls.h"
#include "oracle/OciLib.h"
#include "oracle/OciLibParams.h"
#include "oracle/OciLibStreams.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Count bytes of lines with CR LF and double-byte text.
std::string LongText(size_t Count)
{
    std::string text;
    for (int line = 1; text.size() < Count; ++line)
        text += "行 " + std::to_string(line) + " ロング値\r\n";
    text.resize(Count);
    return text;
}

// Equal texts; else their sizes and the first byte where they part (the values are long).
testing::AssertionResult Same(const std::string& Actual, const std::string& Expected)
{
    if (Actual == Expected)
        return testing::AssertionSuccess();
    size_t at = 0;
    while (at < Actual.size() && at < Expected.size() && Actual[at] == Expected[at])
        ++at;
    return testing::AssertionFailure() << Actual.size() << " bytes instead of " << Expected.size()
                                       << ", parting at byte " << at;
}

std::string ReadAll(TStream* Stream)
{
    std::string value(static_cast<size_t>(Stream->Size()), '\0');
    Stream->SetPosition(0);
    if (!value.empty())
        Stream->ReadBuffer(value.data(), value.size());
    return value;
}

class OciStreams : public OciDataSet
{
protected:
    void SetUp() override
    {
        OciDataSet::SetUp();
        Exec("CREATE TABLE LT (ID NUMBER(4), L LONG)");
        Exec("CREATE TABLE CT (ID NUMBER(4), CL CLOB)");
        Exec("CREATE TABLE VT (ID NUMBER(4), V VARCHAR2(4000))");
    }

    std::unique_ptr<TStream> Stream(TDataSet* DataSet, const std::string& Field,
                                    TBlobStreamMode Mode)
    {
        return std::unique_ptr<TStream>(
            DataSet->CreateBlobStream(DataSet->FieldByName(Field), Mode));
    }

    // The one CLOB value of CT as a new select reads it.
    std::string StoredClob()
    {
        TTextDataSet* check = NewTextDataSet("SELECT CL FROM CT");
        check->Open();
        EXPECT_FALSE(check->FieldByName("CL")->IsNull());
        std::string value = check->FieldByName("CL")->AsString();
        delete check;
        return value;
    }
};

// --- LONG values

TEST_F(OciStreams, LongValuesAreReadWholeThroughTheFieldAndAMemo)
{
    const std::vector<std::string> values = {LongText(10000), LongText(40000), ""};
    ExecWith("INSERT INTO LT VALUES (1, :v)", ":v", otLong, &values[0]);
    ExecWith("INSERT INTO LT VALUES (2, :v)", ":v", otLong, &values[1]);
    ExecWith("INSERT INTO LT VALUES (3, :v)", ":v", otLong, nullptr);

    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, L FROM LT ORDER BY ID");
    dataSet->Open();
    TDataSource source(nullptr);
    source.SetDataSet(dataSet);
    TDBMemo memo(nullptr);
    memo.SetDataSource(&source);
    memo.SetDataField("L");

    TField* l = dataSet->FieldByName("L");
    std::vector<std::string> shown, read;
    for (; !dataSet->Eof(); dataSet->Next()) {
        shown.push_back(memo.Text());
        read.push_back(l->AsString());
    }
    EXPECT_EQ(shown, values);
    EXPECT_EQ(read, values);

    dataSet->First();
    auto stream = Stream(dataSet, "L", bmRead);
    EXPECT_EQ(stream->Size(), 10000);
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(ReadAll(stream.get()), values[0]);

    memo.SetDataField("");
    EXPECT_EQ(memo.Text(), "");
    memo.SetDataField("L");
    EXPECT_EQ(memo.Text(), values[0]);
    memo.SetDataSource(nullptr);
    EXPECT_EQ(memo.Text(), "");
}

// A VARCHAR2(4000) column is described as a LONG: a longer value fails when it is written
// back, and the writer hears of it.
TEST_F(OciStreams, ALongWriteBackFailureReachesTheWriter)
{
    Exec("INSERT INTO VT VALUES (1, 'old')");
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, V FROM VT");
    dataSet->Open();
    AllowEdits(dataSet);
    TField* v = dataSet->FieldByName("V");
    ASSERT_EQ(v->DataType(), ftMemo);
    std::vector<std::string> changes;
    v->SetOnChange([&](TField*) { changes.push_back("V"); });
    dataSet->Edit();

    const std::string tooLong(4001, 'x');
    std::string error = ErrorOf([&] { v->SetAsString(tooLong); });
    EXPECT_EQ(error, "EOCIDBError: OAE10/VAR - Data is to large for variable");
    EXPECT_TRUE(Reported.empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(v->AsString(), "old");

    TStringStream source(std::string(4000, 'y'));
    static_cast<TBlobField*>(v)->LoadFromStream(&source);
    EXPECT_EQ(v->AsString(), std::string(4000, 'y'));
    EXPECT_TRUE(static_cast<TBlobField*>(v)->Modified());
    EXPECT_EQ(changes, std::vector<std::string>{"V"});

    // Freed with the change still pending, the stream can only show the failure.
    {
        auto stream = Stream(dataSet, "V", bmWrite);
        stream->WriteBuffer(tooLong.data(), tooLong.size());
    }
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_NE(Reported[0].find("OAE10/"), std::string::npos);

    // A data set closed under a stream: its write-back fails for the writer.
    auto stream = Stream(dataSet, "V", bmWrite);
    stream->WriteBuffer("z", 1);
    dataSet->Close();
    EXPECT_NE(ErrorOf([&] { dynamic_cast<TBlobWriteBack&>(*stream).WriteBack(); }), "");
    stream.reset();
    EXPECT_EQ(Reported.size(), 1u);
}

// --- LOB values

TEST_F(OciStreams, AClobIsReadInPiecesAndSoughtFromTheEnd)
{
    std::string value;
    for (int i = 0; value.size() < 5000; ++i)
        value += "clob line " + std::to_string(i) + "\r\n";
    value.resize(5000);
    ExecWith("INSERT INTO CT VALUES (1, :v)", ":v", otLong, &value);
    Exec("INSERT INTO CT VALUES (2, NULL)");
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, CL FROM CT ORDER BY ID");
    dataSet->Open();

    auto stream = Stream(dataSet, "CL", bmRead);
    std::vector<int> pieces;
    std::string read;
    char buffer[1000];
    for (int got; (got = stream->Read(buffer, sizeof buffer)) > 0;) {
        pieces.push_back(got);
        read.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_EQ(pieces, std::vector<int>(5, 1000));
    EXPECT_EQ(read, value);
    EXPECT_EQ(stream->Seek(0, soEnd), 5000);
    EXPECT_EQ(stream->Seek(-10, soEnd), 4990);
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 10);
    EXPECT_EQ(std::string(buffer, 10), value.substr(4990));
    EXPECT_EQ(stream->Read(buffer, -1), 0);
    stream.reset();

    dataSet->Next();
    EXPECT_TRUE(dataSet->FieldByName("CL")->IsNull());
    stream = Stream(dataSet, "CL", bmRead);
    EXPECT_EQ(stream->Seek(7, soEnd), 0);
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0);
}

TEST_F(OciStreams, ALobStreamOutlivingItsRowsLeavesThemAlone)
{
    Exec("INSERT INTO CT VALUES (1, 'clob text')");
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, CL FROM CT");
    dataSet->Open();
    auto stream = Stream(dataSet, "CL", bmRead);
    char buffer[4];
    ASSERT_EQ(stream->Read(buffer, sizeof buffer), 4);
    dataSet->Close();
    stream.reset();
    EXPECT_TRUE(Reported.empty());
}

TEST_F(OciStreams, AnEditedClobIsEmptiedResizedAndWritten)
{
    Exec("INSERT INTO CT VALUES (1, 'existing text')");
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, CL FROM CT FOR UPDATE");
    dataSet->Open();
    AllowEdits(dataSet);
    TField* cl = dataSet->FieldByName("CL");
    std::vector<std::string> changes;
    cl->SetOnChange([&](TField*) { changes.push_back("CL"); });
    dataSet->Edit();

    // Opened for writing, the value is gone before anything is written.
    auto stream = Stream(dataSet, "CL", bmWrite);
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(StoredClob(), "");
    stream.reset();
    EXPECT_FALSE(cl->IsNull());
    EXPECT_EQ(cl->AsString(), "");
    EXPECT_EQ(changes, std::vector<std::string>{"CL"});

    stream = Stream(dataSet, "CL", bmReadWrite);
    stream->SetSize(5);
    EXPECT_EQ(stream->Size(), 5);
    std::string grown = ReadAll(stream.get());
    ASSERT_EQ(grown.size(), 5u);
    EXPECT_EQ(grown.back(), ' ');
    stream->SetSize(2);
    EXPECT_EQ(stream->Size(), 2);
    stream->SetPosition(0);
    stream->WriteBuffer("new value", 9);
    EXPECT_EQ(stream->Position(), 9);
    stream.reset();
    EXPECT_EQ(cl->AsString(), "new value");
    EXPECT_EQ(StoredClob(), "new value");

    // A CLOB counts characters; its stream hands out bytes and counts them, however small the
    // reads.
    const std::string japanese = "日本語のクロブ text ｶﾀｶﾅ";
    cl->SetAsString(japanese);
    EXPECT_EQ(cl->AsString(), japanese);
    stream = Stream(dataSet, "CL", bmRead);
    EXPECT_EQ(stream->Size(), static_cast<int64_t>(japanese.size()));
    std::string pieces;
    char piece[3];
    for (int got; (got = stream->Read(piece, sizeof piece)) > 0;) {
        pieces.append(piece, static_cast<size_t>(got));
        EXPECT_EQ(stream->Position(), static_cast<int64_t>(pieces.size()));
    }
    EXPECT_EQ(pieces, japanese);
    stream.reset();
    dataSet->Cancel();
}

// --- Double-byte CLOBs: sizes and positions in bytes

struct TClobCase
{
    const char* Name;
    std::string Value;
};

void PrintTo(const TClobCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// 'クロブ text' is 11 bytes in 8 characters. The long value, a single byte and then double-byte
// characters, crosses the stream's server reads and the copy's blocks inside a character; it
// ends in a character, as a LONG column read back drops trailing blanks and line breaks.
const TClobCase kClobCases[] = {
    {"Short", "クロブ text"},
    {"Long", [] {
         std::string text = "x";
         for (int i = 0; i < 40000; ++i)
             text += i % 50 == 49 ? "\r\n" : "あ";
         return text + "。";
     }()},
};

class OciClobBytes : public OciStreams, public testing::WithParamInterface<TClobCase>
{
protected:
    void SetUp() override
    {
        OciStreams::SetUp();
        Exec("CREATE TABLE LCT (ID NUMBER(4), L LONG, CL CLOB)");
        std::string value = GetParam().Value;
        ExecWith("INSERT INTO LCT (ID, CL) VALUES (1, :v)", ":v", otLong, &value);
    }
    // Column Name of LCT's row as a new select reads it.
    std::string Stored(const std::string& Name)
    {
        TTextDataSet* check = NewTextDataSet("SELECT " + Name + " FROM LCT");
        check->Open();
        std::string value = check->Fields()->Fields(0)->AsString();
        delete check;
        return value;
    }
};

TEST_P(OciClobBytes, TheWholeValueIsCopied)
{
    const std::string& value = GetParam().Value;
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, L, CL FROM LCT FOR UPDATE");
    dataSet->Open();
    AllowEdits(dataSet);
    TField* cl = dataSet->FieldByName("CL");

    auto clob = Stream(dataSet, "CL", bmRead);
    EXPECT_EQ(clob->Size(), static_cast<int64_t>(value.size()));
    TStringStream copy;
    EXPECT_EQ(copy.CopyFrom(clob.get(), 0), static_cast<int64_t>(value.size()));
    EXPECT_TRUE(Same(copy.DataString(), value));
    clob.reset();

    // A blob field's value into a LONG parameter.
    TOciParams params(dataSet);
    TOciParam* p = params.AddParam(otLong, 0, "L", false, false, odIn);
    p->ValueFromField(cl, 0);
    EXPECT_TRUE(Same(p->GetText(), value));

    // A LONG field's stream takes the CLOB's.
    dataSet->Edit();
    {
        auto longStream = Stream(dataSet, "L", bmWrite);
        clob = Stream(dataSet, "CL", bmRead);
        static_cast<TOCILongStream*>(longStream.get())->Assign(clob.get());
        EXPECT_EQ(longStream->Size(), static_cast<int64_t>(value.size()));
        clob.reset();
    }
    EXPECT_TRUE(Same(dataSet->FieldByName("L")->AsString(), value));

    // Written through the CLOB's stream in the copy's blocks, a character cut by a block
    // boundary arrives whole.
    const std::string written = "ｶﾅ" + value + "。";
    cl->SetAsString(written);
    EXPECT_TRUE(Same(Stored("CL"), written));
    EXPECT_TRUE(Same(cl->AsString(), written));
    dataSet->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Values, OciClobBytes, testing::ValuesIn(kClobCases),
                         [](const testing::TestParamInfo<TClobCase>& I) { return I.param.Name; });

TEST_F(OciStreams, AClobIsSoughtInBytesAlsoInsideACharacter)
{
    Exec("INSERT INTO CT VALUES (1, 'クロブ text')");
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, CL FROM CT");
    dataSet->Open();
    auto stream = Stream(dataSet, "CL", bmRead);
    const std::string value = "クロブ text";
    char buffer[16];
    EXPECT_EQ(stream->Seek(0, soEnd), 11);
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(stream->Seek(-4, soEnd), 7);
    ASSERT_EQ(stream->Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "text");
    // From the second byte of ブ: the character is read whole and its trail byte handed out.
    EXPECT_EQ(stream->Seek(-6, soEnd), 5);
    ASSERT_EQ(stream->Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), value.substr(5, 3));
    EXPECT_EQ(stream->Seek(-2, soCurrent), 6);
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), " text");
    EXPECT_EQ(stream->Seek(1, soBeginning), 1);
    ASSERT_EQ(stream->Read(buffer, sizeof buffer), 10);
    EXPECT_EQ(std::string(buffer, 10), value.substr(1));
    stream.reset();
}

// A write that starts inside a character keeps the bytes before it; one that ends on a lead
// byte waits for the byte that completes the character.
TEST_F(OciStreams, AClobIsWrittenInBytes)
{
    Exec("INSERT INTO CT VALUES (1, 'クロブ text')");
    TTextDataSet* dataSet = NewTextDataSet("SELECT ID, CL FROM CT FOR UPDATE");
    dataSet->Open();
    AllowEdits(dataSet);
    dataSet->Edit();
    auto stream = Stream(dataSet, "CL", bmReadWrite);
    const std::string ro = "ロ";
    stream->Seek(-4, soEnd);
    stream->WriteBuffer("TEXT", 4);
    EXPECT_EQ(stream->Position(), 11);
    stream->Seek(0, soEnd);
    stream->WriteBuffer(ro.data(), 1);
    EXPECT_EQ(stream->Position(), 12);
    stream->WriteBuffer(ro.data() + 1, 1);
    EXPECT_EQ(stream->Size(), 13);
    stream->SetPosition(3);
    stream->WriteBuffer(ro.data() + 1, 1);
    EXPECT_EQ(ReadAll(stream.get()), "クロブ TEXTロ");
    // A size inside a character cuts the whole character.
    stream->SetSize(12);
    EXPECT_EQ(stream->Size(), 11);
    stream->SetSize(14);
    EXPECT_EQ(ReadAll(stream.get()), "クロブ TEXT   ");
    stream.reset();
    EXPECT_EQ(StoredClob(), "クロブ TEXT   ");
    // A lead byte that nothing completes reaches the server alone, which refuses it.
    EXPECT_EQ(ErrorOf([&] { dataSet->FieldByName("CL")->SetAsString("abc\x82"); }),
              "EOCINativeError: \r\nORA-24801: illegal parameter value in OCI lob function\n");
    dataSet->Cancel();
}

// --- Streams refused

struct TRefusalCase
{
    const char* Name;
    TDataSetState State;
    bool ReadOnly;
    const char* Field;
    bool LobStream;
    TBlobStreamMode Mode;
    const char* Error;
};

const TRefusalCase kRefusals[] = {
    {"ReadOnlyBeforeState", dsBrowse, true, "L", false, bmWrite,
     "EOCIDBError: DataSet1: OAE120/BLOB - BLOB field [L] readonly"},
    {"LongWriteWhileBrowsing", dsBrowse, false, "L", false, bmReadWrite,
     "EOCIDBError: DataSet1: OAE110/DS - DataSet not in Edit modes"},
    {"LongStreamOnAClob", dsBrowse, false, "CL", false, bmRead,
     "EOCIDBError: DataSet1: OAE121/BLOB - TOCILongStream can't be used for field [CL]"},
    {"LongStreamOnAClobInEdit", dsEdit, false, "CL", false, bmWrite,
     "EOCIDBError: DataSet1: OAE121/BLOB - TOCILongStream can't be used for field [CL]"},
    {"LobStreamOnALong", dsBrowse, false, "L", true, bmRead,
     "EOCIDBError: DataSet1: OAE122/BLOB - TOCILobStream can't be used for field [L]"},
    {"ReadOnlyLob", dsEdit, true, "CL", true, bmWrite,
     "EOCIDBError: DataSet1: OAE120/BLOB - BLOB field [CL] readonly"},
    {"LobWriteWhileBrowsing", dsBrowse, false, "CL", true, bmWrite,
     "EOCIDBError: DataSet1: OAE110/DS - DataSet not in Edit modes"},
};

TEST_F(OciStreams, StreamsAreRefusedInTheirChecksOrder)
{
    Exec("INSERT INTO LT VALUES (1, 'long')");
    TTextDataSet* dataSet =
        NewTextDataSet("SELECT L.ID, L.L, C.CL FROM LT L, CT C WHERE L.ID = C.ID(+)");
    dataSet->Open();
    AllowEdits(dataSet);
    for (const TRefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.Name);
        TField* field = dataSet->FieldByName(c.Field);
        field->SetReadOnly(c.ReadOnly);
        if (c.State == dsEdit)
            dataSet->Edit();
        EXPECT_EQ(ErrorOf([&] {
                      if (c.LobStream)
                          TOCIILOBStream stream(field, c.Mode);
                      else
                          TOCILongStream stream(field, c.Mode);
                  }),
                  c.Error);
        dataSet->Cancel();
        field->SetReadOnly(false);
    }
}

TEST_F(OciStreams, WritesWithoutAWritableValueAreRefused)
{
    Exec("INSERT INTO LT VALUES (1, 'long')");
    Exec("INSERT INTO CT VALUES (1, 'clob')");
    TTextDataSet* dataSet =
        NewTextDataSet("SELECT L.ID, L.L, C.CL FROM LT L, CT C WHERE L.ID = C.ID");
    dataSet->Open();
    AllowEdits(dataSet);

    // A new record has no locator yet.
    dataSet->Insert();
    auto stream = Stream(dataSet, "CL", bmWrite);
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(ErrorOf([&] { stream->WriteBuffer("x", 1); }),
              "EOCIDBError: DataSet1: OAE120/BLOB - BLOB field [CL] readonly");
    EXPECT_EQ(ErrorOf([&] { stream->SetSize(3); }),
              "EOCIDBError: DataSet1: OAE120/BLOB - BLOB field [CL] readonly");
    stream.reset();
    dataSet->Cancel();

    // Streams opened for reading.
    for (const char* name : {"L", "CL"}) {
        SCOPED_TRACE(name);
        stream = Stream(dataSet, name, bmRead);
        EXPECT_EQ(ErrorOf([&] { stream->WriteBuffer("x", 1); }),
                  std::string("EOCIDBError: DataSet1: OAE120/BLOB - BLOB field [") + name + "] readonly");
        stream.reset();
    }
    EXPECT_EQ(dataSet->FieldByName("L")->AsString(), "long");

    // Another stream's content replaces a LONG's.
    dataSet->Edit();
    auto target = std::unique_ptr<TOCILongStream>(
        new TOCILongStream(dataSet->FieldByName("L"), bmReadWrite));
    TStringStream source("replaced");
    target->Assign(&source);
    EXPECT_EQ(ReadAll(target.get()), "replaced");
    EXPECT_THROW(target->Assign(dataSet), EConvertError);
    target->WriteBack();
    EXPECT_EQ(dataSet->FieldByName("L")->AsString(), "replaced");
    target.reset();
    dataSet->Cancel();
}

} // namespace
