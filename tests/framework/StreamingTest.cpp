// Component streaming: round trips, defaults and damaged streams.
#include "framework/Graphics.h"
#include "framework/Streaming.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The names given to EnumProp in TSettings stand in the same order as these values.
enum TShade { shLight, shMedium, shDark };

// A collection item that has an object of its own, so a stream of it nests a font inside an item
// inside a component.
class TMark : public TCollectionItem
{
public:
    std::string ClassName() const override { return "TMark"; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value) { FText = Value; }
    TFont* Font() { return &FFont; }
    // The list is built on the first call and shared by all instances. It can be, because it holds
    // member pointers and no values.
    const TPropList& PublishedProperties() const override
    {
        static const TPropList List = InheritProperties(TCollectionItem::PublishedProperties(), {
            StringProp<TMark>("Text", &TMark::Text, &TMark::SetText),
            ObjectProp<TMark>("Font", &TMark::Font),
        });
        return List;
    }

private:
    std::string FText;
    TFont FFont;
};

// Two cursors whose numbers differ between processes are stored by name.
const int crSpecial = 77;
// Returns false for a number without a name and leaves Ident alone. It must remain the exact
// inverse of IdentToCursor, or a stored cursor would come back as another one.
bool CursorToIdent(int64_t Value, std::string& Ident)
{
    if (Value != crSpecial)
        return false;
    Ident = "crSpecial";
    return true;
}
// A name it does not know gives false, which ends the reading with a read error, as the damaged
// stream with "crSpeciax" shows.
bool IdentToCursor(const std::string& Ident, int64_t& Value)
{
    if (Ident != "crSpecial")
        return false;
    Value = crSpecial;
    return true;
}

// A settings component with a property of every kind.
class TSettings : public TComponent
{
public:
    explicit TSettings(TComponent* AOwner) : TComponent(AOwner), FMarks(TCollection::ItemsOf<TMark>())
    {
        // Sorting holds for loaded lines too: "select", "from" and an empty line are kept as
        // empty, "from", "select".
        FWords.SetSorted(true);
    }
    std::string ClassName() const override { return "TSettings"; }

    int TabCount() const { return FTabCount; }
    void SetTabCount(int Value) { FTabCount = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    TShade Shade() const { return FShade; }
    void SetShade(TShade Value) { FShade = Value; }
    TFontStyles Styles() const { return FStyles; }
    void SetStyles(TFontStyles Value) { FStyles = Value; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    int Cursor() const { return FCursor; }
    void SetCursor(int Value) { FCursor = Value; }
    int Counted() const { return FCounted; }
    TFont* Font() { return &FFont; }
    TStringList* Words() { return &FWords; }
    // Copies the lines into the component's own list and counts the calls, so a test can see that
    // loading uses the setter and does not fill the list behind its back.
    void SetWords(TStringList* Value)
    {
        FWords.Assign(Value);
        ++FWordSets;
    }
    int WordSets() const { return FWordSets; }
    TCollection* Marks() { return &FMarks; }
    // The cast holds because FMarks is constructed to create TMark items.
    TMark* Mark(int Index) const { return static_cast<TMark*>(FMarks.Items(Index)); }

    const TPropList& PublishedProperties() const override
    {
        // The default given for a property must equal the value its field starts with, as 4 does
        // for TabCount. A value at its default is not written, so a reader relies on a new
        // component having it already.
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            IntegerProp<TSettings>("TabCount", &TSettings::TabCount, &TSettings::SetTabCount, 4),
            BoolProp<TSettings>("Wrap", &TSettings::Wrap, &TSettings::SetWrap, false),
            EnumProp<TSettings>("Shade", &TSettings::Shade, &TSettings::SetShade,
                                {"shLight", "shMedium", "shDark"}, shLight),
            SetProp<TSettings>("Styles", &TSettings::Styles, &TSettings::SetStyles,
                               {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, 0),
            StringProp<TSettings>("Title", &TSettings::Title, &TSettings::SetTitle, ""),
            NamedIntegerProp<TSettings>("Cursor", &TSettings::Cursor, &TSettings::SetCursor,
                                        CursorToIdent, IdentToCursor, 0),
            IntegerProp<TSettings>("Counted", &TSettings::Counted, nullptr),
            ObjectProp<TSettings>("Font", &TSettings::Font),
            ObjectProp<TSettings>("Words", &TSettings::Words, &TSettings::SetWords),
            ObjectProp<TSettings>("Marks", &TSettings::Marks),
        });
        return List;
    }

    // Every published value, for comparing two components.
    std::string Values()
    {
        // The component's name and the setter count stay out, so a source and a target with
        // different names can still compare equal.
        std::string s = IntToStr(FTabCount) + "|" + IntToStr(FWrap) + "|" + IntToStr(FShade) + "|" +
                        IntToStr(static_cast<int>(FStyles)) + "|" + FTitle + "|" + IntToStr(FCursor) + "|" +
                        FontValues(&FFont) + "|" + FWords.CommaText() + "|";
        for (int i = 0; i < FMarks.Count(); ++i)
            s += Mark(i)->Text() + "/" + FontValues(Mark(i)->Font()) + ";";
        return s;
    }

    // Used for the component's font and for the font of each mark, so both are compared in the
    // same way.
    static std::string FontValues(TFont* F)
    {
        return IntToStr(F->Charset()) + "," + IntToStr(F->Color()) + "," + IntToStr(F->Height()) + "," +
               F->Name() + "," + IntToStr(F->Pitch()) + "," + IntToStr(static_cast<int>(F->Style()));
    }

private:
    // Must stay equal to the default given to IntegerProp.
    int FTabCount = 4;
    bool FWrap = false;
    TShade FShade = shLight;
    TFontStyles FStyles = 0;
    std::string FTitle;
    int FCursor = 0;
    int FCounted = 0;
    TFont FFont;
    TStringList FWords;
    int FWordSets = 0;
    TCollection FMarks;
};

// Has the same properties as TSettings and differs in its class name, which makes a well-formed
// stream for the wrong class.
class TOtherSettings : public TSettings
{
public:
    using TSettings::TSettings;
    std::string ClassName() const override { return "TOtherSettings"; }
};

// Moves the properties away from their defaults so that they are stored. The damaged streams below
// are made by searching for texts set here, such as "select" and "Terminal", so changing one means
// changing the cases too.
void ChangeEverything(TSettings& S)
{
    S.SetTabCount(8);
    S.SetWrap(true);
    S.SetShade(shDark);
    S.SetStyles(fsBold | fsStrikeOut);
    S.SetTitle("\x90\xDD\x92\xE8"); // "設定"
    S.SetCursor(crSpecial);
    S.Font()->SetName("FixedSys");
    S.Font()->SetHeight(-20);
    S.Font()->SetStyle(fsItalic);
    S.Font()->SetColor(clNone);
    S.Font()->SetPitch(fpFixed);
    S.Font()->SetCharset(ANSI_CHARSET);
    S.Words()->Add("select");
    S.Words()->Add("from");
    // An empty line puts a string of length 0 into the stream.
    S.Words()->Add("");
    for (const char* text : {"/*", "(*", "{"}) {
        auto* mark = static_cast<TMark*>(S.Marks()->Add());
        mark->SetText(text);
        mark->Font()->SetStyle(fsUnderline);
    }
    // One mark gets a font name of its own, so mixing up the items' fonts would be noticed.
    S.Mark(1)->Font()->SetName("Terminal");
}

std::string Written(TComponent* C)
{
    TMemoryStream stream;
    WriteComponent(&stream, C);
    // The size is passed along because the bytes contain zeros, at which a plain C string would
    // end.
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void ReadFrom(const std::string& Bytes, TComponent* C)
{
    TMemoryStream stream;
    stream.Write(Bytes.data(), static_cast<int>(Bytes.size()));
    // Writing leaves the position at the end, and reading starts from wherever the position is.
    stream.SetPosition(0);
    ReadComponent(&stream, C);
}

} // namespace

TEST(Streaming, AComponentReadBackHasTheWrittenValues)
{
    TComponent owner(nullptr);
    auto* source = new TSettings(&owner);
    source->SetName("Source");
    ChangeEverything(*source);
    std::string bytes = Written(source);

    auto* target = new TSettings(&owner);
    target->SetName("Target");
    // Makes sure that the comparison after reading can fail at all.
    ASSERT_NE(target->Values(), source->Values());
    ReadFrom(bytes, target);
    EXPECT_EQ(target->Values(), source->Values());
    // Loading leaves the target its own name and owner.
    EXPECT_EQ(target->Name(), "Target");
    EXPECT_EQ(target->Owner(), &owner);
    // Both flags are set during loading at most and must be gone when ReadComponent returns.
    EXPECT_EQ(target->ComponentState() & (csLoading | csReading), 0u);
    // The string list goes through its setter, once.
    EXPECT_EQ(target->WordSets(), 1);
    // The custom cursor is stored by its name, not by the number this process gave it.
    EXPECT_NE(bytes.find("crSpecial"), std::string::npos);
    // Read again, the collection is replaced, not extended.
    ReadFrom(bytes, target);
    // Three marks again; appending would have made six.
    EXPECT_EQ(target->Marks()->Count(), 3);
    EXPECT_EQ(target->Values(), source->Values());
    // Read from the stream's position: what precedes it is no part of the component.
    TMemoryStream shifted;
    shifted.Write("xyz", 3);
    WriteComponent(&shifted, source);
    // Skips the three bytes written first, so reading begins where the component does.
    shifted.SetPosition(3);
    TSettings third(nullptr);
    ReadComponent(&shifted, &third);
    EXPECT_EQ(third.Values(), source->Values());
}

TEST(Streaming, ValuesAtTheirDefaultsAreNotStored)
{
    TSettings defaults(nullptr);
    TSettings changed(nullptr);
    ChangeEverything(changed);
    std::string before = changed.Values();
    std::string bytes = Written(&defaults);
    // A property that is missing from the stream keeps the value the target has and is not reset
    // to its default.
    ReadFrom(bytes, &changed);
    // Only the font's colour, height and name are always stored.
    TSettings expected(nullptr);
    ChangeEverything(expected);
    // Starting from the changed values, just these three font properties are expected to be
    // overwritten by those of the untouched component.
    expected.Font()->SetColor(defaults.Font()->Color());
    expected.Font()->SetHeight(defaults.Font()->Height());
    expected.Font()->SetName(defaults.Font()->Name());
    EXPECT_EQ(changed.Values(), expected.Values());
    // Shows that something was read: the three font values did replace the changed ones.
    EXPECT_NE(changed.Values(), before);
    EXPECT_EQ(bytes.find("TabCount"), std::string::npos);
    // An empty collection and an empty list count as default values and leave no trace either.
    EXPECT_EQ(bytes.find("Marks"), std::string::npos);
    EXPECT_EQ(bytes.find("Words"), std::string::npos);
}

namespace {

// Replaces the 32-bit length in front of the first occurrence of Text.
std::string WithLengthBefore(std::string Bytes, const std::string& Text, uint32_t Length)
{
    size_t at = Bytes.find(Text);
    // ASSERT_NE cannot be used in a function that returns a value, so a missing text is reported
    // here without ending the test.
    EXPECT_NE(at, std::string::npos);
    // The length occupies the four bytes directly in front of the text, lowest byte first:
    // 0x7FFFFFF0 is stored as F0 FF FF 7F.
    for (int i = 0; i < 4; ++i)
        Bytes[at - 4 + i] = static_cast<char>(Length >> (8 * i));
    return Bytes;
}

// Changes the first occurrence. The cases below use replacements as long as the original, so the
// lengths stored around them still fit and the reader gets as far as the altered text.
std::string Replaced(std::string Bytes, const std::string& From, const std::string& To)
{
    size_t at = Bytes.find(From);
    EXPECT_NE(at, std::string::npos);
    return Bytes.replace(at, From.size(), To);
}

} // namespace

TEST(Streaming, DamagedStreamsRaiseAReadErrorAndChangeNothing)
{
    TSettings source(nullptr);
    ChangeEverything(source);
    std::string good = Written(&source);
    TOtherSettings other(nullptr);
    std::string bytesOfOther = Written(&other);

    struct Case
    {
        std::string Name;
        std::string Bytes;
    };
    // Each case damages one place in a good stream. The out-of-range integer sets the fifth of its
    // eight bytes to 1, which turns 8 into 0x100000008, too large for an int. Those two strings
    // are built with an explicit length of 16 because they contain zero bytes.
    std::vector<Case> cases = {
        {"wrong signature", Replaced(good, "LVCS", "LVCX")},
        {"wrong version", Replaced(good, "LVCS\x01", "LVCS\x02")},
        {"another class", bytesOfOther},
        {"class name length beyond the end", WithLengthBefore(good, "TSettings", 0x7FFFFFF0)},
        {"line length beyond the end", WithLengthBefore(good, "select", 0xFFFFFFFF)},
        {"string length one past the end", WithLengthBefore(good, "Terminal", static_cast<uint32_t>(good.size()))},
        {"unknown property name", Replaced(good, "TabCount", "TabCounx")},
        {"unknown property of an item", Replaced(good, "Text", "Texx")},
        {"unknown enumeration value", Replaced(good, "shDark", "shDarx")},
        {"unknown set element", Replaced(good, "fsStrikeOut", "fsStrikeOux")},
        {"unknown cursor name", Replaced(good, "crSpecial", "crSpeciax")},
        {"read-only property", Replaced(good, "TabCount", "Counted\x01")},
        {"integer out of range", Replaced(good, std::string("TabCount\x08\0\0\0\0\0\0\0", 16),
                                          std::string("TabCount\x08\0\0\0\x01\0\0\0", 16))},
    };
    // Cuts the stream at every length from 0 to one byte short of the whole, so each field is
    // broken off at each of its bytes.
    for (size_t cut = 0; cut < good.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});

    TSettings target(nullptr);
    // Gives the target a value that a partial load would replace.
    target.SetTitle("kept");
    std::string kept = target.Values();
    for (const Case& c : cases) {
        // Names the case in a failure message, since all of them run through the same lines.
        SCOPED_TRACE(c.Name);
        TMemoryStream stream;
        stream.Write(c.Bytes.data(), static_cast<int>(c.Bytes.size()));
        stream.SetPosition(0);
        EXPECT_THROW(ReadComponent(&stream, &target), EReadError);
        // A false length must not carry the position past the end of the data.
        EXPECT_LE(stream.Position(), static_cast<int64_t>(c.Bytes.size()));
        // Properties that come before the damage must not have been applied either, so a stream
        // has to be found good before the target is touched.
        EXPECT_EQ(target.Values(), kept);
        // The loading flags have to be cleared on the way out through the exception as well.
        EXPECT_EQ(target.ComponentState() & (csLoading | csReading), 0u);
    }
    // The target is still usable after all the failures and takes the good stream, which also
    // replaces the title "kept".
    ReadFrom(good, &target);
    EXPECT_EQ(target.Values(), source.Values());
}

namespace {

// A component whose object property leads back to the component itself.
class TLoop : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TLoop"; }
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    // Hands out the component as its own subobject. A writer that simply followed object
    // properties would never come to an end here.
    TLoop* Self() { return this; }
    const TPropList& PublishedProperties() const override
    {
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            IntegerProp<TLoop>("Size", &TLoop::Size, &TLoop::SetSize),
            ObjectProp<TLoop>("Self", &TLoop::Self),
        });
        return List;
    }

private:
    int FSize = 0;
};

} // namespace

TEST(Streaming, AnObjectLeadingBackIsWrittenOnce)
{
    TLoop source(nullptr), target(nullptr);
    source.SetSize(5);
    std::string bytes = Written(&source);
    // The property is left out altogether, name included, while Size is still stored and read
    // back.
    EXPECT_EQ(bytes.find("Self"), std::string::npos);
    ReadFrom(bytes, &target);
    EXPECT_EQ(target.Size(), 5);
}

namespace {

// A collection that holds at most two items.
class TPairCollection : public TCollection
{
public:
    TPairCollection() : TCollection(ItemsOf<TMark>()) {}
    TCollectionItem* Add() override
    {
        // Checked before the inherited Add, so a refused item is never created and the count stays
        // at 2.
        if (Count() >= 2)
            throw Exception("two at most");
        return TCollection::Add();
    }
    int Updates = 0;

protected:
    // Counts the notifications, which shows whether a load reports once or for every item.
    void Update(TCollectionItem*) override { ++Updates; }
};

class TPair : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TPair"; }
    TPairCollection* Marks() { return &FMarks; }
    const TPropList& PublishedProperties() const override
    {
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            ObjectProp<TPair>("Marks", &TPair::Marks),
        });
        return List;
    }

private:
    TPairCollection FMarks;
};

// Writes a pair with as many items as it likes.
class TPairSource : public TComponent
{
public:
    TPairSource() : TComponent(nullptr), FMarks(TCollection::ItemsOf<TMark>()) {}
    // Uses the class name of TPair, so that a TPair accepts the stream although it may hold more
    // items than a TPair takes.
    std::string ClassName() const override { return "TPair"; }
    TCollection* Marks() { return &FMarks; }
    const TPropList& PublishedProperties() const override
    {
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            ObjectProp<TPairSource>("Marks", &TPairSource::Marks),
        });
        return List;
    }

private:
    TCollection FMarks;
};

} // namespace

TEST(Streaming, ACollectionThatRefusesAnItemKeepsThoseAddedAndEndsItsUpdate)
{
    // Items go through the collection's own Add, whose error comes out as it is.
    TPairSource source;
    // One more than the target accepts, so reading fails at the third item.
    for (const char* text : {"/*", "(*", "{"})
        static_cast<TMark*>(source.Marks()->Add())->SetText(text);
    TPair target(nullptr);
    try {
        ReadFrom(Written(&source), &target);
        FAIL() << "no error";
    } catch (const EReadError&) {
        // The collection's own exception must not be turned into a read error.
        FAIL() << "a read error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "two at most");
    }
    // Unlike a damaged stream, this failure comes while the items are being added, and those
    // already in the collection stay. The check stops the test before Items(1) is used if there
    // are fewer.
    ASSERT_EQ(target.Marks()->Count(), 2);
    EXPECT_EQ(static_cast<TMark*>(target.Marks()->Items(1))->Text(), "(*");
    // Zero means that the update begun for loading was ended in spite of the exception. Otherwise
    // the collection would go on holding back its notifications.
    EXPECT_EQ(target.Marks()->UpdateCount(), 0);
    // One notification for the whole load, not one for each item added.
    EXPECT_EQ(target.Marks()->Updates, 1);
}

namespace streamingstored {

// A text that follows something else while Follows is set, and is then not stored.
class TFollower : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TFollower"; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value) { FText = Value; }
    bool Follows = false;

    const TPropList& PublishedProperties() const override
    {
        // A lambda builds the list, because the Stored function has to be put on the property
        // after StringProp has made it. The captured pointer serves just to call the inherited
        // method during that first call.
        static const TPropList List = [this] {
            TPropInfo text = StringProp<TFollower>("Text", &TFollower::Text, &TFollower::SetText, "");
            // The list is shared by all instances, so the function asks the object it is given and
            // must not capture one. True means that the value is stored.
            text.Stored = [](TPersistent* Obj) { return !static_cast<TFollower*>(Obj)->Follows; };
            return InheritProperties(TComponent::PublishedProperties(), {text});
        }();
        return List;
    }

private:
    std::string FText;
};

} // namespace streamingstored

TEST(Streaming, AValueThatFollowsSomethingElseIsNotStored)
{
    streamingstored::TFollower follower(nullptr);
    // Differs from the default, so without Follows it has to be in the stream.
    follower.SetText("Shown");
    EXPECT_NE(Written(&follower).find("Shown"), std::string::npos);
    follower.Follows = true;
    // The text is still "Shown" and still differs from its default, so its absence is due to the
    // Stored function alone.
    EXPECT_EQ(Written(&follower).find("Shown"), std::string::npos);
}
