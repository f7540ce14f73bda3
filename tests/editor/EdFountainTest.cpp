// Fountain colours, brackets and the fountain component: notification, the bracket limit,
// the colour walks and storage in ini files and the registry.
#include "editor/EdFountain.h"

#include "framework/IniFiles.h"
#include "framework/Registry.h"
#include "framework/Streaming.h"
#include "framework/SysUtils.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Brackets without the limit, to make a stored form with more of them than a fountain takes.
class TUnlimitedBrackets : public TFountainBracketCollection
{
public:
    using TFountainBracketCollection::TFountainBracketCollection;
    // Calls the base collection's Add directly and so passes by the check that raises at the
    // fifteenth bracket.
    TCollectionItem* Add() override { return TNotifyCollection::Add(); }
};

// A concrete fountain that records its construction hooks in call order. It can also swap in the
// unlimited brackets and keep one named colour out of the colour walks.
class TTestFountain : public TFountain
{
public:
    explicit TTestFountain(TComponent* AOwner, bool AUnlimited = false, std::string ASkippedColor = "")
        : TFountain(AOwner), FUnlimited(AUnlimited), FSkippedColor(std::move(ASkippedColor))
    {
    }
    std::string ClassName() const override { return "TTestFountain"; }
    // No parser class exists yet, and returning even an empty pointer to one needs its
    // definition.
    std::unique_ptr<TFountainParser> CreateParser() override { throw Exception("no parser"); }

    std::vector<std::string> Hooks;

protected:
    TFountainBracketCollection* CreateBrackets() override
    {
        Hooks.push_back("CreateBrackets");
        // The normal path keeps the base class's collection, limit included, so the other tests
        // run against the real one.
        if (!FUnlimited)
            return TFountain::CreateBrackets();
        auto* brackets = new TUnlimitedBrackets(this);
        // The base CreateBrackets is not run on this path, so the collection is tied to the
        // notifier here; without this line its changes would not reach the fountain's handlers.
        brackets->SetOnChange([this](TObject* Sender) { Notifier()->ChildChanged(Sender); });
        return brackets;
    }
    void InitBrackets() override { Hooks.push_back("InitBrackets"); }
    void InitReserveWordList() override
    {
        // The recorded name tells whether the word list already existed, so a hook that ran too
        // early would fail the comparison of hook names.
        Hooks.push_back(ReserveWordList() ? "InitReserveWordList" : "InitReserveWordList without a list");
    }
    void InitFileExtList() override { Hooks.push_back("InitFileExtList"); }
    void InitFountain() override
    {
        Hooks.push_back("InitFountain");
        SetTabCount(2); // the table's defaults come after this hook
    }
    void ApplyColorProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind) override
    {
        // Leaving out the base call for one property name keeps that colour as it is, while the
        // other properties are still handled.
        if (Prop.Name != FSkippedColor)
            TFountain::ApplyColorProp(Data, Obj, Prop, Kind);
    }

private:
    bool FUnlimited;
    std::string FSkippedColor;
};

// No owner component is passed, so the returned pointer alone is responsible for freeing the
// fountain.
std::unique_ptr<TTestFountain> NewFountain(bool Unlimited = false, const std::string& SkippedColor = "")
{
    return std::unique_ptr<TTestFountain>(CreateStoreComponent<TTestFountain>(nullptr, Unlimited, SkippedColor));
}

TFountainBracketItem* AddBracket(TFountainBracketCollection* Brackets, const std::string& Left,
                                 const std::string& Right, TColor Color, TFontStyles Style)
{
    // The cast holds because these collections create TFountainBracketItem objects. On a full
    // limited collection Add throws, so nothing below runs.
    auto* item = static_cast<TFountainBracketItem*>(Brackets->Add());
    item->SetLeftBracket(Left);
    item->SetRightBracket(Right);
    item->ItemColor()->SetColor(Color);
    // Inverts the 24 colour bits, so text and background colour differ whatever Color is: 0x008000
    // gives 0xFF7FFF. A mix-up of the two would then show in a comparison.
    item->ItemColor()->SetBkColor(Color ^ 0xFFFFFF);
    item->ItemColor()->SetStyle(Style);
    return item;
}

// Every published value of a fountain, nested objects and collection items included.
std::string Describe(TFountain& Fountain)
{
    // The parts follow in a fixed order and begin with their own word, so two fountains compare as
    // plain strings and a mismatch shows which part differs.
    std::string text;
    auto color = [](TFountainColor* C) {
        return IntToHex(C->BkColor(), 8) + "/" + IntToHex(C->Color(), 8) + "/" + IntToStr(C->Style());
    };
    for (int i = 0; i < Fountain.Brackets()->Count(); ++i) {
        TFountainBracketItem* item = Fountain.Brackets()->Items(i);
        text += "bracket " + item->LeftBracket() + " " + item->RightBracket() + " " + color(item->ItemColor()) + "\n";
    }
    text += "reserve " + color(Fountain.Reserve()) + "\n";
    text += "words " + Fountain.ReserveWordList()->CommaText() + "\n";
    text += "outline " + Fountain.OutLineWordList()->CommaText() + "\n";
    text += "ext " + Fountain.FileExtList()->CommaText() + "\n";
    TFont* font = Fountain.ViewFont();
    text += "font " + font->Name() + " " + IntToStr(font->Height()) + " " + IntToStr(font->Style()) + " " +
            IntToHex(font->Color(), 8) + "\n";
    // The three flags are written as adjacent digits. After ChangeEverything the line reads "view
    // 111 8 00E0E0E0 72", and for a new fountain "view 000 4 00FFFFFF 0".
    text += "view " + IntToStr(Fountain.OrgFont()) + IntToStr(Fountain.OrgEditor()) + IntToStr(Fountain.OrgWrap()) +
            " " + IntToStr(Fountain.TabCount()) + " " + IntToHex(Fountain.BackColor(), 8) + " " +
            IntToStr(Fountain.AutoWrap()) + "\n";
    return text;
}

// Every published property away from its default.
void ChangeEverything(TFountain& Fountain)
{
    AddBracket(Fountain.Brackets(), "/*", "*/", 0x008000, fsItalic);
    AddBracket(Fountain.Brackets(), "{", "}", 0x800000, fsBold | fsUnderline);
    // A pair of double-byte brackets, so that storage also has to carry a byte above 0x7F
    // unchanged.
    AddBracket(Fountain.Brackets(), "\x81\x79", "\x81\x7A", 0x0000FF, 0);
    Fountain.Reserve()->SetColor(0x123456);
    Fountain.Reserve()->SetStyle(fsBold);
    // One list serves three properties in turn and dies with this function, so the fountain has to
    // hold the contents and not this pointer.
    TStringList words;
    words.SetCommaText("select,from,where");
    Fountain.SetReserveWordList(&words);
    words.SetCommaText("procedure,function");
    Fountain.SetOutLineWordList(&words);
    words.SetCommaText("sql,pls");
    Fountain.SetFileExtList(&words);
    Fountain.ViewFont()->SetName("FixedSys");
    Fountain.ViewFont()->SetSize(14);
    Fountain.ViewFont()->SetStyle(fsBold | fsItalic);
    Fountain.ViewFont()->SetColor(0x00FF00);
    // These values must stay different from the defaults 4, 0xFFFFFF, 0 and false. A property at
    // its default is unchanged by a read, so its loss in storage would go unnoticed.
    Fountain.SetTabCount(8);
    Fountain.SetBackColor(0xE0E0E0);
    Fountain.SetAutoWrap(72);
    Fountain.SetOrgFont(true);
    Fountain.SetOrgEditor(true);
    Fountain.SetOrgWrap(true);
}

} // namespace

TEST(FountainColor, StartsUnsetAndReportsRealChangesOnly)
{
    TFountainColor color;
    EXPECT_EQ(color.BkColor(), clNone);
    EXPECT_EQ(color.Color(), clNone);
    EXPECT_EQ(color.Style(), 0u);
    int changes = 0;
    color.SetOnChange([&](TObject*) { ++changes; });
    // These calls repeat the starting values, so none of them may count as a change.
    color.SetColor(clNone);
    color.SetBkColor(clNone);
    color.SetStyle(0);
    EXPECT_EQ(changes, 0);
    TFountainColor other;
    other.SetColor(1);
    other.SetBkColor(2);
    other.SetStyle(fsItalic);
    // Three fields differ at this point. Set one after another without a batch they would give
    // three events, but Assign must give one.
    color.Assign(&other);
    EXPECT_EQ(changes, 1) << "Assign reports once";
    EXPECT_EQ(color.Color(), 1);
    EXPECT_EQ(color.BkColor(), 2);
    EXPECT_EQ(color.Style(), static_cast<TFontStyles>(fsItalic));
}

TEST(NotifyCollection, ReportsItsItemsButNotItself)
{
    TNotifyCollection collection(nullptr, TCollection::ItemsOf<TFountainColorItem>());
    std::vector<TObject*> senders;
    collection.SetOnChange([&](TObject* Sender) { senders.push_back(Sender); });
    auto* item = static_cast<TFountainColorItem*>(collection.Add());
    // Adding an item is itself a change, sent with the collection as sender. The list is cleared
    // afterwards so that the next checks start from nothing.
    EXPECT_EQ(senders, (std::vector<TObject*>{&collection}));
    senders.clear();
    collection.ChildChanged(&collection);
    EXPECT_TRUE(senders.empty());
    // The change begins at the colour object but arrives with the collection as sender, so a
    // listener need not know the items.
    item->ItemColor()->SetStyle(fsBold);
    EXPECT_EQ(senders, (std::vector<TObject*>{&collection})) << "an item's colour is a change of the collection";
}

TEST(Fountain, BuildsInOrderThenSetsTheDefaults)
{
    auto fountain = NewFountain();
    // The hooks run after the TFountain constructor, since a virtual call made inside it could not
    // reach these overrides. The plain entry InitReserveWordList also proves that the word list
    // existed by then.
    EXPECT_EQ(fountain->Hooks, (std::vector<std::string>{"InitFileExtList", "CreateBrackets", "InitBrackets",
                                                         "InitReserveWordList", "InitFountain"}));
    EXPECT_EQ(fountain->TabCount(), 4);
    EXPECT_EQ(fountain->BackColor(), 0xFFFFFF);
    EXPECT_EQ(fountain->AutoWrap(), 0);
    EXPECT_FALSE(fountain->OrgFont() || fountain->OrgEditor() || fountain->OrgWrap() || fountain->HTMLMenuFlag());
    EXPECT_EQ(fountain->ViewFont()->Color(), clWindowText);
    EXPECT_EQ(fountain->Reserve()->Color(), clNone);
    EXPECT_EQ(fountain->Brackets()->GetOwner(), fountain.get());
    // The notifier sends its events in the name of its owner, which is why the handlers in the
    // tests below expect the fountain as Sender.
    EXPECT_EQ(fountain->Notifier()->Owner(), fountain.get());
}

struct FountainNotification : testing::Test
{
    std::unique_ptr<TTestFountain> fountain = NewFountain();
    std::vector<std::string> calls;
    int keyA = 0, keyB = 0;

    void SetUp() override
    {
        // The brackets are added before the handlers are registered, so these changes are not
        // recorded and each test begins with an empty call list.
        for (int i = 0; i < 3; ++i)
            AddBracket(fountain->Brackets(), "<", ">", 0, 0);
        fountain->Notifier()->AddHandler(&keyA, Handler("a"));
        fountain->Notifier()->AddHandler(&keyB, Handler("b"));
    }
    TNotifyEvent Handler(const std::string& Name)
    {
        return [this, Name](TObject* Sender) {
            EXPECT_EQ(Sender, fountain.get());
            calls.push_back(Name);
        };
    }
    // Hands out the recorded calls and empties the record in one step, so each expectation sees
    // just the events since the one before it.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> result;
        result.swap(calls);
        return result;
    }
};

TEST_F(FountainNotification, EveryChangeCallsEachHandlerOnce)
{
    const std::vector<std::string> both{"a", "b"}, none;
    // The pointer stays valid through the test because no bracket is removed or replaced.
    TFountainColor* third = fountain->Brackets()->Items(2)->ItemColor();
    third->SetColor(0x0000FF);
    EXPECT_EQ(Calls(), both) << "a bracket item's colour";
    third->SetColor(0x0000FF);
    EXPECT_EQ(Calls(), none) << "the same colour again";
    fountain->Reserve()->SetColor(0x00FF00);
    EXPECT_EQ(Calls(), both) << "Reserve.Color";
    fountain->Reserve()->SetColor(0x00FF00);
    EXPECT_EQ(Calls(), none) << "the same Reserve.Color again";

    TStringList words;
    words.SetCommaText("b,a");
    fountain->SetReserveWordList(&words);
    EXPECT_EQ(Calls(), both) << "ReserveWordList";
    // The contents are compared, so setting equal words again is silent. The same list still
    // counts as a change for OutLineWordList below, which was empty until then.
    fountain->SetReserveWordList(&words);
    EXPECT_EQ(Calls(), none) << "the same reserved words";
    fountain->SetOutLineWordList(&words);
    EXPECT_EQ(Calls(), both) << "OutLineWordList";

    fountain->Brackets()->Items(0)->ItemColor()->SetStyle(fsBold);
    EXPECT_EQ(Calls(), both);
    // The address of keyA identifies the handler, as std::function objects cannot be compared with
    // each other. The handler under keyB stays registered.
    fountain->Notifier()->RemoveHandler(&keyA);
    fountain->Reserve()->SetStyle(fsItalic);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"b"})) << "a handler removed by its key";
}

TEST(FountainBrackets, TheFifteenthBracketIsRefused)
{
    const std::string message = "TFountainBracketCollection\r\nYou can not add item over 14";
    auto fountain = NewFountain();
    for (int i = 0; i < 14; ++i)
        AddBracket(fountain->Brackets(), "<" + IntToStr(i), ">", i, 0);
    try {
        fountain->Brackets()->Add();
        // Reached only if Add does not throw; without it a missing limit would pass this block
        // unnoticed.
        ADD_FAILURE() << "Add";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
    // The refused item must not stay behind in the collection.
    EXPECT_EQ(fountain->Brackets()->Count(), 14);

    // A plain collection has no limit and can hold the fifteen items that Assign then tries to
    // copy.
    TCollection source(TCollection::ItemsOf<TFountainBracketItem>());
    for (int i = 0; i < 15; ++i)
        static_cast<TFountainBracketItem*>(source.Add())->SetLeftBracket("[" + IntToStr(i));
    auto target = NewFountain();
    int changes = 0, key = 0;
    target->Notifier()->AddHandler(&key, [&](TObject*) { ++changes; });
    try {
        // Items are copied until the fifteenth is refused. The fourteen before it stay, "[0" to
        // "[13"; the copy is not undone.
        target->Brackets()->Assign(&source);
        ADD_FAILURE() << "Assign";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
    // Asserted and not just expected, because the next line reads item 13 and needs it to exist.
    ASSERT_EQ(target->Brackets()->Count(), 14);
    EXPECT_EQ(target->Brackets()->Items(13)->LeftBracket(), "[13");
    EXPECT_EQ(target->Brackets()->UpdateCount(), 0) << "the update is ended";
    // Fourteen copied items give one event because they share one update. That update has to close
    // even when the exception leaves Assign; an open one would hold back later changes.
    EXPECT_EQ(changes, 1);
}

TEST(FountainWalk, FindsItalicColoursInsideBracketItems)
{
    struct Case
    {
        const char* Name;
        TFontStyles BracketStyle;
        bool Expected;
    };
    // The bold and underlined case makes sure that the italic bit is tested and not merely a style
    // other than zero.
    for (Case c : {Case{"no style", 0, false}, Case{"bold and underlined", fsBold | fsUnderline, false},
                   Case{"italic", fsItalic, true}, Case{"bold italic", fsBold | fsItalic, true}}) {
        auto fountain = NewFountain();
        fountain->ViewFont()->SetStyle(fsItalic); // a font is no fountain colour
        // The first bracket is never italic, so the walk must go on to the second item to find the
        // style.
        AddBracket(fountain->Brackets(), "(", ")", 0, 0);
        AddBracket(fountain->Brackets(), "/*", "*/", 0, c.BracketStyle);
        EXPECT_EQ(fountain->HasItalicStyle(fountain.get()), c.Expected) << c.Name;
    }
}

TEST(FountainWalk, SetColorsFromCopiesTheMaskedFieldsAndLeavesOutANamedColour)
{
    TFountainColor pattern;
    pattern.SetBkColor(0x111111);
    pattern.SetColor(0x222222);
    pattern.SetStyle(fsUnderline);
    struct Case
    {
        // Bit 1 selects the background, 2 the text colour and 4 the style. With mask 2 an item
        // keeps background 6 and bold and takes only 0x222222; mask 7 takes all three.
        int Mask;
        TColor BkColor, Color;
        TFontStyles Style;
    };
    for (Case c : {Case{1, 0x111111, 5, fsBold}, Case{2, 6, 0x222222, fsBold}, Case{4, 6, 5, fsUnderline},
                   Case{7, 0x111111, 0x222222, fsUnderline}}) {
        auto fountain = NewFountain(false, "Reserve");
        for (int i = 0; i < 2; ++i) {
            TFountainColor* color = AddBracket(fountain->Brackets(), "<", ">", 5, fsBold)->ItemColor();
            // AddBracket has set the background to 5 ^ 0xFFFFFF; a plain 6 makes an untouched
            // field easy to tell from a copied one.
            color->SetBkColor(6);
        }
        fountain->Reserve()->SetColor(9);
        fountain->SetColorsFrom(fountain.get(), &pattern, c.Mask);
        for (int i = 0; i < 2; ++i) {
            TFountainColor* color = fountain->Brackets()->Items(i)->ItemColor();
            EXPECT_EQ(color->BkColor(), c.BkColor) << c.Mask;
            EXPECT_EQ(color->Color(), c.Color) << c.Mask;
            EXPECT_EQ(color->Style(), c.Style) << c.Mask;
        }
        EXPECT_EQ(fountain->Reserve()->Color(), 9) << c.Mask << ": left out by name";
        // With masks 1 and 7 a visit to Reserve would have put 0x111111 here.
        EXPECT_EQ(fountain->Reserve()->BkColor(), clNone) << c.Mask;
    }
}

TEST(FileExtComponent, HasFileExtUsesTheListsOwnComparison)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> List;
        const char* Ext;
        bool Expected;
        int Count;
    };
    // The list ignores case and drops duplicates as they are added: "pls", "PLS", "pls" leave one
    // entry, and "SQL" is found in a list holding "sql".
    for (Case c : {Case{"an empty list", {}, "", false, 0}, Case{"case ignored", {"sql"}, "SQL", true, 1},
                   Case{"another extension", {"sql", "pls"}, "txt", false, 2},
                   Case{"a duplicate added twice", {"pls", "PLS", "pls"}, "pls", true, 1}}) {
        auto fountain = NewFountain();
        for (const std::string& ext : c.List)
            fountain->FileExtList()->Add(ext);
        EXPECT_EQ(fountain->HasFileExt(c.Ext), c.Expected) << c.Name;
        EXPECT_EQ(fountain->FileExtList()->Count(), c.Count) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------
// Storage

struct FountainStorage : testing::Test
{
    TScratchDir dir{"ed-fountain"};
    std::string file = dir.File("fountain.ini");
    // The process id gives each running test process a key of its own.
    std::string keyPath = "Software\\LumvarTests\\EdFountain" + IntToStr(static_cast<unsigned long>(GetCurrentProcessId()));

    void TearDown() override
    {
        TRegistry reg;
        reg.DeleteKey("\\" + keyPath);
        reg.DeleteKey("\\Software\\LumvarTests");
    }
    // The fountain's streamed form.
    static std::string Streamed(TFountain& Fountain)
    {
        TMemoryStream stream;
        WriteComponent(&stream, &Fountain);
        // The form is binary and can contain null bytes, so the length is passed along; a plain C
        // string would end at the first of them.
        return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    }
    void PutRegistry(const std::string& Bytes)
    {
        TRegistry reg;
        // On failure ASSERT_TRUE leaves this helper but not the calling test. The path and value
        // name match what ReadReg is later given as keyPath, "Fountains" and "Sql".
        ASSERT_TRUE(reg.OpenKey("\\" + keyPath + "\\Fountains", true));
        reg.WriteBinaryData("Sql", Bytes.data(), static_cast<int>(Bytes.size()));
    }
};

TEST_F(FountainStorage, AFountainTravelsThroughAnIniFile)
{
    auto source = NewFountain();
    ChangeEverything(*source);
    source->WriteIni(file, "Fountains", "Sql");
    EXPECT_NE(TIniFile(file).ReadString("Fountains", "Sql_c", ""), "") << "the stream is stored from its start";

    auto target = NewFountain();
    // If the two were equal before the read, the comparison after it would prove nothing.
    ASSERT_NE(Describe(*target), Describe(*source));
    target->ReadIni(file, "Fountains", "Sql");
    EXPECT_EQ(Describe(*target), Describe(*source));
}

TEST_F(FountainStorage, AFountainIsReadFromTheRegistry)
{
    auto source = NewFountain();
    ChangeEverything(*source);
    // The registry holds the raw stream as one binary value, while the ini file holds it as text
    // entries.
    PutRegistry(Streamed(*source));
    auto target = NewFountain();
    target->ReadReg(keyPath, "Fountains", "Sql");
    EXPECT_EQ(Describe(*target), Describe(*source));

    // First the value is missing under an existing key, then the key itself. Neither may raise an
    // error or alter the fountain.
    auto untouched = NewFountain();
    untouched->ReadReg(keyPath, "Fountains", "Missing");
    untouched->ReadReg(keyPath, "Missing", "Sql");
    EXPECT_EQ(Describe(*untouched), Describe(*NewFountain()));
}

TEST_F(FountainStorage, NothingStoredLeavesTheFountainAsItIs)
{
    auto target = NewFountain();
    ChangeEverything(*target);
    // A font always stores its name, height and colour; its style is changed.
    TFont font;
    target->ViewFont()->SetName(font.Name());
    target->ViewFont()->SetHeight(font.Height());
    target->ViewFont()->SetColor(clWindowText);
    // The brackets, word lists, view settings and font style still differ from the defaults here,
    // so a read that reset any of them would show.
    std::string before = Describe(*target);
    target->ReadIni(file, "Fountains", "Sql");
    EXPECT_EQ(Describe(*target), before) << "no such name";

    // Properties at their defaults are absent from the stream, so reading it cannot bring a
    // changed property back to its default.
    auto defaults = NewFountain();
    defaults->WriteIni(file, "Fountains", "Defaults");
    target->ReadIni(file, "Fountains", "Defaults");
    EXPECT_EQ(Describe(*target), before) << "a stream of a fountain at its defaults changes nothing";
}

TEST_F(FountainStorage, AStoredFormWithTooManyBracketsKeepsFourteen)
{
    // Only the writing side takes unlimited brackets. The reading side has the normal collection,
    // so its limit is met in the middle of the read.
    auto wide = NewFountain(true);
    for (int i = 0; i < 15; ++i)
        AddBracket(wide->Brackets(), "<" + IntToStr(i), ">", i, 0);
    wide->WriteIni(file, "Fountains", "Wide");
    auto target = NewFountain();
    try {
        target->ReadIni(file, "Fountains", "Wide");
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TFountainBracketCollection\r\nYou can not add item over 14");
    }
    // The exception passes through ReadIni, but the brackets read before it remain: a read stopped
    // by the limit is not rolled back.
    EXPECT_EQ(target->Brackets()->Count(), 14);
}

TEST_F(FountainStorage, ADamagedStoredFormReachesTheCallerAndChangesNothing)
{
    auto source = NewFountain();
    ChangeEverything(*source);
    std::string form = Streamed(*source);
    {
        // The block closes the ini object before ReadIni opens the same file.
        TIniFile ini(file);
        // Announces a single data part, which then follows as hexadecimal text under the suffix
        // _d0.
        ini.WriteString("Fountains", "Sql_c", "1");
        ini.WriteString("Fountains", "Sql_d0", "4C56435300112233"); // the signature, then nonsense
    }
    // Half of a valid form starts correctly and then breaks off, unlike the ini entry, which is
    // wrong right after the signature.
    PutRegistry(form.substr(0, form.size() / 2));
    auto target = NewFountain();
    std::string before = Describe(*target);
    EXPECT_THROW(target->ReadIni(file, "Fountains", "Sql"), EReadError);
    EXPECT_THROW(target->ReadReg(keyPath, "Fountains", "Sql"), EReadError);
    // The well-formed beginning of the halved stream must not have been applied either.
    EXPECT_EQ(Describe(*target), before);
}
