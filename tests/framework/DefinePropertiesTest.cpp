// Wide-string and wide-character properties, and the values objects define themselves.
#include "framework/Streaming.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A component with two published wide properties and two values handled through DefineProperties.
// The tests stream it both ways and inspect what was written or set.
class TWidePane : public TComponent
{
public:
    explicit TWidePane(TComponent* AOwner) : TComponent(AOwner) {}
    std::string ClassName() const override { return "TWidePane"; }

    const std::wstring& Caption() const { return FCaption; }
    void SetCaption(const std::wstring& Value) { FCaption = Value; }
    wchar_t Accel() const { return FAccel; }
    void SetAccel(wchar_t Value) { FAccel = Value; }
    const TPropList& PublishedProperties() const override
    {
        // Built on the first call and shared by all instances. The parent's properties are put in
        // as well, so the inherited ones are still streamed.
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            WideStringProp<TWidePane>("Caption", &TWidePane::Caption, &TWidePane::SetCaption, L""),
            WideCharProp<TWidePane>("Accel", &TWidePane::Accel, &TWidePane::SetAccel, L'\0'),
        });
        return List;
    }

    // "Extra": an integer that is written when not 0; "Legacy": read, never written.
    int Extra = 0;
    std::string Legacy;
    // One method serves both directions: the filer is handed a read and a write callback for each
    // name, and the last argument says whether there is anything to write. The callbacks capture
    // this, so the pane has to outlive the streaming call.
    void DefineProperties(TFiler* Filer) override
    {
        Filer->DefineProperty("Extra", [this](TReader* r) { Extra = static_cast<int>(r->ReadInteger()); },
                              [this](TWriter* w) { w->WriteInteger(Extra); }, Extra != 0);
        // Registering the name keeps old data readable. With no write callback the last argument
        // has to stay false.
        Filer->DefineProperty("Legacy", [this](TReader* r) { Legacy = r->ReadString(); }, nullptr, false);
    }

private:
    std::wstring FCaption;
    wchar_t FAccel = 0;
};

std::string PaneBytes(TWidePane& Pane)
{
    TStringStream stream;
    WriteComponent(&stream, &Pane);
    return stream.DataString();
}

// Fills an existing pane. Errors from the reader pass through to the caller, which the refusal
// test relies on.
void Read(const std::string& Bytes, TWidePane& Pane)
{
    TStringStream stream(Bytes);
    ReadComponent(&stream, &Pane);
}

TEST(DefineProperties, WideValuesAndDefinedValuesRoundTrip)
{
    TWidePane pane(nullptr);
    // Mixes kanji, a Cyrillic letter and U+3400, which Shift-JIS lacks, so a detour through 8-bit
    // text would lose a character.
    pane.SetCaption(L"\u65E5\u672C\u0444\u3400");
    pane.SetAccel(L'\u3042');
    // Any value but 0 will do, since 0 counts as nothing to write.
    pane.Extra = 41;
    const std::string bytes = PaneBytes(pane);
    EXPECT_EQ(bytes.find("Legacy"), std::string::npos);

    TWidePane copy(nullptr);
    Read(bytes, copy);
    EXPECT_EQ(copy.Caption(), pane.Caption());
    EXPECT_EQ(copy.Accel(), L'\u3042');
    EXPECT_EQ(copy.Extra, 41);

    // A defined value without data is not written.
    TWidePane plain(nullptr);
    EXPECT_EQ(PaneBytes(plain).find("Extra"), std::string::npos);
}

TEST(DefineProperties, TheReaderTellsTheKindAndReadsEitherString)
{
    // The stream is written by hand because the writer would never produce these mixtures: an
    // 8-bit string for a wide property and a wide string for an 8-bit value.
    TStringStream stream;
    TWriter w(&stream);
    w.WriteHeader("TWidePane", "");
    w.WritePropName("Caption");
    w.WriteString("\x93\xFA"); // an 8-bit string widens
    w.WritePropName("legacy"); // names compare without case
    w.WriteWideString(L"\u65E5");
    w.WriteListEnd();
    // The writer buffers its output, so it must be flushed before the stream's data is taken.
    w.FlushBuffer();
    TWidePane pane(nullptr);
    Read(stream.DataString(), pane);
    EXPECT_EQ(pane.Caption(), L"\u65E5");
    // The two bytes are U+65E5 in Shift-JIS, so the wide string was narrowed on reading, the
    // reverse of Caption.
    EXPECT_EQ(pane.Legacy, "\x93\xFA");
}

TEST(DefineProperties, UnknownNamesWrongKindsAndShortStreamsAreRefused)
{
    // Builds a stream with a valid Caption first, then the entries under test, then the list end.
    // Cut drops bytes from the finished data, so the list end goes first and then the tail of the
    // last value. The leading Caption lets the test see whether a refused stream had already
    // changed the pane.
    auto stored = [](const std::function<void(TWriter&)>& Entries, size_t Cut = 0) {
        TStringStream stream;
        TWriter w(&stream);
        w.WriteHeader("TWidePane", "");
        w.WritePropName("Caption");
        w.WriteWideString(L"changed");
        Entries(w);
        w.WriteListEnd();
        w.FlushBuffer();
        std::string bytes = stream.DataString();
        return bytes.substr(0, bytes.size() - Cut);
    };
    struct Case
    {
        const char* Name;
        std::string Bytes;
        const char* Text;
    };
    const Case cases[] = {
        {"an unknown name", stored([](TWriter& w) { w.WritePropName("Nothing"); w.WriteInteger(1); }),
         "unknown property TWidePane.Nothing"},
        {"a wide string cut short", stored([](TWriter& w) { w.WritePropName("Legacy"); w.WriteWideString(L"abc"); }, 2),
         "beyond the end"},
        {"a wide string too long for the stream", stored([](TWriter& w) { w.WritePropName("Legacy"); w.WriteWideString(L"abcd"); }, 5),
         "beyond the end"},
        {"two characters for a wide character", stored([](TWriter& w) { w.WritePropName("Accel"); w.WriteWideString(L"ab"); }),
         "does not fit"},
        {"an integer for a string", stored([](TWriter& w) { w.WritePropName("Legacy"); w.WriteInteger(7); }),
         "不正なプロパティの値です"},
    };
    for (const Case& c : cases) {
        // A new pane for each case, so that an empty Caption proves this read set nothing.
        TWidePane pane(nullptr);
        try {
            Read(c.Bytes, pane);
            ADD_FAILURE() << c.Name << ": read";
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message().find(c.Text), std::string::npos) << c.Name << ": " << e.Message();
        }
        // The integer is noticed only when Legacy's own callback calls ReadString, and Caption
        // comes earlier in the stream. Its state is therefore left unchecked for that case.
        if (std::string(c.Text) != "不正なプロパティの値です") { // refused before anything was set
            EXPECT_EQ(pane.Caption(), L"") << c.Name;
        }
    }
}

} // namespace
