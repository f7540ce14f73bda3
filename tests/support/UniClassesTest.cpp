/*
 * Tests the wide-character layer over the ANSI component classes: file streams opened by wide
 * name, extra wide properties in stored components, wide values kept in step with ANSI ones, and
 * the sorted list of component helpers. The filer tests build a stored component by hand in
 * StoredThing, append one extra property and read the result back through UniFilers::Load. Wide
 * string extras depend on the global UniRuntimeWideStreaming, which the fixture clears after a
 * test so that the setting does not leak into the next one.
 */
#include "support/UniClasses.h"
#include "support/UniSysUtils.h"
#include "support/UniSystem.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- Streams

TEST(UniFileStream, ReadsAndWritesFilesByWideName)
{
    TTestFolder folder;
    // A Japanese name, and one with Cyrillic and a CJK extension character code page 932 lacks.
    for (const std::wstring& name : {std::wstring(L"日本語の名前.txt"), std::wstring(L"\u0444\u0430\u0439\u043B\u3400.txt")}) {
        const std::wstring path = folder / name;
        {
            // The block closes the writer before the file is opened again: the reader denies
            // writing to others and would clash with a handle still open for it.
            TUniFileStream out(path, fmUniCreate);
            // The count is given because of the zero byte inside: three letters, the zero and
            // three letters make 7.
            out.WriteBuffer("abc\0def", 7);
        }
        TUniFileStream in(path, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(in.Size(), 7);
        char buffer[8] = {};
        in.ReadBuffer(buffer, 7);
        // Both strings are built by length; as C strings they would end at the zero and the last
        // three bytes would go unchecked.
        EXPECT_EQ(std::string(buffer, 7), std::string("abc\0def", 7));
    }
}

TEST(UniFileStream, FailuresNameTheFullPathAndTheSystemsReason)
{
    TTestFolder folder;
    // Makes the folder current, so that the bare name below has to be expanded before the message
    // can show the full path.
    SetCurrentDirectoryW(folder.Path().c_str());
    const std::wstring missing = folder / L"missing.txt";
    try {
        TUniFileStream stream(L"missing.txt", fmShareDenyNone);
        FAIL() << "opened";
    } catch (const EFOpenError& e) {
        const std::string path = UniWideToAnsi(missing);
        std::wstring reason = WideSystemErrorText(ERROR_FILE_NOT_FOUND);
        // System texts end in a line break, which the exception's message is expected to drop,
        // keeping one space in its place.
        while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n'))
            reason.pop_back();
        EXPECT_EQ(e.Message(), "ファイル " + path + " は開けません。 " + UniWideToAnsi(reason) + " ");
    }
    try {
        TUniFileStream stream(folder / L"no folder\\new.txt", fmUniCreate);
        FAIL() << "created";
    } catch (const EFCreateError& e) {
        const std::string head = "ファイル \"" + UniWideToAnsi(folder / L"no folder\\new.txt") + "\" を作成できません。";
        // The wording is compared up to the system's reason; of the reason itself it is enough
        // that some text follows.
        EXPECT_EQ(e.Message().substr(0, head.size()), head);
        EXPECT_GT(e.Message().size(), head.size());
    }
    // Leaves the test folder before its destructor runs, because Windows does not remove a folder
    // that is a process's current one.
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    SetCurrentDirectoryW(temp);
}

// ---- Filers

class TWideThing : public TComponent
{
public:
    explicit TWideThing(TComponent* AOwner) : TComponent(AOwner) {}
    std::string ClassName() const override { return "TWideThing"; }

    const std::wstring& Caption() const { return FCaption; }
    void SetCaption(const std::wstring& Value) { FCaption = Value; }
    wchar_t Mark() const { return FMark; }
    void SetMark(wchar_t Value) { FMark = Value; }

    const TPropList& PublishedProperties() const override
    {
        // Built once, at the first call, from the inherited properties and the two wide ones.
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            WideStringProp<TWideThing>("Caption", &TWideThing::Caption, &TWideThing::SetCaption),
            WideCharProp<TWideThing>("Mark", &TWideThing::Mark, &TWideThing::SetMark),
        });
        return List;
    }
    void DefineProperties(TFiler* Filer) override
    {
        TComponent::DefineProperties(Filer);
        // Lets the reader accept the extra names, such as CaptionW and Mark_UTF7, beside the
        // published properties.
        AddWideFormProperties(Filer, this);
    }

private:
    std::wstring FCaption;
    // Zero means no character, which is also what an empty stored mark loads as.
    wchar_t FMark = 0;
};

// A stored TWideThing: Caption and Mark as the ordinary values set them, then Extras.
std::string StoredThing(const std::function<void(TWriter&)>& Extras)
{
    TStringStream stream;
    TWriter writer(&stream);
    writer.WriteHeader("TWideThing", "Thing");
    // The ordinary values come before the extras, so an extra that applies replaces them, and one
    // that is passed over leaves "plain" and "p" to be seen.
    writer.WritePropName("Caption");
    writer.WriteWideString(L"plain");
    writer.WritePropName("Mark");
    writer.WriteWideString(L"p");
    Extras(writer);
    writer.WriteListEnd();
    // The writer buffers its output: without the flush, DataString could miss the end of the
    // component.
    writer.FlushBuffer();
    return stream.DataString();
}

class UniFilers : public testing::Test
{
protected:
    void TearDown() override { UniRuntimeWideStreaming = false; }

    TWideThing* Load(const std::string& Stored)
    {
        // A new object for each load, so a value left from an earlier one cannot pass for one just
        // read. The fixture owns it, and the returned pointer lasts until the next Load or the end
        // of the test.
        FThing = std::make_unique<TWideThing>(nullptr);
        TStringStream stream(Stored);
        ReadComponent(&stream, FThing.get());
        return FThing.get();
    }

    std::unique_ptr<TWideThing> FThing;
};

TEST_F(UniFilers, WideStringExtrasApplyOnlyWithTheRuntimeSwitch)
{
    const std::wstring japanese = L"日本\u0444";
    // The same text in UTF-8: three bytes for each of the two kanji and two for the Cyrillic
    // letter. CaptionW carries this form, Caption_UTF7 the UTF-7 one.
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xD1\x84";
    const std::string stored[] = {
        StoredThing([&](TWriter& w) { w.WritePropName("CaptionW"); w.WriteString(utf8); }),
        StoredThing([&](TWriter& w) { w.WritePropName("Caption_UTF7"); w.WriteString(WideToUtf7(japanese)); }),
    };
    for (const std::string& s : stored) {
        // The same bytes are loaded with the switch off and then on. Off, the extra must still be
        // read past without an error, leaving the ordinary value in place.
        UniRuntimeWideStreaming = false;
        EXPECT_EQ(Load(s)->Caption(), L"plain");
        UniRuntimeWideStreaming = true;
        EXPECT_EQ(Load(s)->Caption(), japanese);
    }
}

TEST_F(UniFilers, WideCharExtrasApplyAlways)
{
    struct Case
    {
        const char* Name;
        std::function<void(TWriter&)> Extra;
        wchar_t Mark;
    };
    // MarkW takes a wide or an 8-bit string. In either extra an empty string is a value too: it
    // replaces the stored "p" with 0 instead of leaving it.
    const Case cases[] = {
        {"W as a wide string", [](TWriter& w) { w.WritePropName("MarkW"); w.WriteWideString(L"\u0444"); }, L'\u0444'},
        {"W as an 8-bit string", [](TWriter& w) { w.WritePropName("MarkW"); w.WriteString("x"); }, L'x'},
        {"W empty", [](TWriter& w) { w.WritePropName("MarkW"); w.WriteWideString(L""); }, 0},
        {"_UTF7", [](TWriter& w) { w.WritePropName("Mark_UTF7"); w.WriteString("+ZeVnLA-"); }, L'\u65E5'},
        {"_UTF7 empty", [](TWriter& w) { w.WritePropName("Mark_UTF7"); w.WriteString(""); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(StoredThing(c.Extra))->Mark(), c.Mark) << c.Name;
}

TEST_F(UniFilers, AWideCharOfTwoCharactersOrAnotherKindIsRefused)
{
    // An integer is refused even though 65 would do as a character code: the kind of the stored
    // value counts, not just its range.
    for (const auto& extra : std::vector<std::function<void(TWriter&)>>{
             [](TWriter& w) { w.WritePropName("MarkW"); w.WriteWideString(L"ab"); },
             [](TWriter& w) { w.WritePropName("MarkW"); w.WriteInteger(65); },
         }) {
        try {
            Load(StoredThing(extra));
            ADD_FAILURE() << "loaded";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "不正なプロパティの値です");
        }
    }
}

TEST_F(UniFilers, AWrittenComponentHoldsNeitherExtra)
{
    TWideThing thing(nullptr);
    thing.SetCaption(L"日本\u0444");
    thing.SetMark(L'\u0444');
    TStringStream stream;
    WriteComponent(&stream, &thing);
    // The extras are accepted on reading but not written, as the published properties already
    // carry the wide text; the copy below shows that nothing is lost.
    for (const char* extra : {"CaptionW", "Caption_UTF7", "MarkW", "Mark_UTF7"})
        EXPECT_EQ(stream.DataString().find(extra), std::string::npos) << extra;
    TWideThing copy(nullptr);
    // Writing left the position at the end of the data, so it is set back before reading.
    stream.SetPosition(0);
    ReadComponent(&stream, &copy);
    EXPECT_EQ(copy.Caption(), thing.Caption());
    EXPECT_EQ(copy.Mark(), thing.Mark());
}

// ---- Wide values beside ANSI ones

TEST(SyncedWideValue, FollowsTheAnsiValueAndStoresWhatItLacks)
{
    struct Case
    {
        const char* Name;
        std::wstring Wide;
        std::string Ansi;
        std::wstring Value;
        std::vector<std::string> AnsiSets;
        std::wstring WideAfter;
    };
    const Case cases[] = {
        {"equal: nothing", L"abc", "abc", L"abc", {}, L"abc"},
        {"ANSI changed behind it: synced first, then equal", L"old", "new", L"new", {}, L"new"},
        {"a plain change", L"abc", "abc", L"xyz", {"xyz"}, L"xyz"},
        {"outside ANSI, equal once synced", L"a\u3400", "a?", L"a\u3400", {}, L"a\u3400"},
        {"outside ANSI, same ANSI form: emptied first", L"a?", "a?", L"a\u3400", {"", "a?"}, L"a\u3400"},
        {"outside ANSI, another ANSI form", L"a", "a", L"\u3400", {"?"}, L"\u3400"},
    };
    for (const Case& c : cases) {
        std::wstring wide = c.Wide;
        std::string ansi = c.Ansi;
        std::vector<std::string> sets;
        // The setter stores into ansi as well as recording the call, as a real property would.
        StoreSyncedWideValue(c.Value, wide, ansi, [&](TObject*, const std::string& v) { sets.push_back(v); ansi = v; },
                             nullptr);
        EXPECT_EQ(sets, c.AnsiSets) << c.Name;
        EXPECT_EQ(wide, c.WideAfter) << c.Name;
    }
    // The ANSI form of this text is "a?", so the first call keeps it. "b" does not match, so the
    // ANSI value wins and the wide variable itself is overwritten.
    std::wstring wide = L"a\u3400";
    EXPECT_EQ(SyncedWideValue(wide, "a?"), L"a\u3400");
    EXPECT_EQ(SyncedWideValue(wide, "b"), L"b");
    EXPECT_EQ(wide, L"b");
}

// ---- Component helpers

bool SortedByComponent(TComponentList& List)
{
    // Addresses are compared as integers because < on unrelated pointers has no specified order.
    // Equal neighbours pass, since one component may have two helpers.
    for (int i = 1; i < List.Count(); ++i)
        if (reinterpret_cast<uintptr_t>(static_cast<TWideComponentHelper*>(List[i - 1])->Component()) >
            reinterpret_cast<uintptr_t>(static_cast<TWideComponentHelper*>(List[i])->Component()))
            return false;
    return true;
}

TEST(WideComponentHelper, HelpersStaySortedAndGoWithTheirComponents)
{
    // Declared before the components so that it outlives them: freeing a component takes its
    // helpers out of this list.
    TComponentList helpers;
    std::vector<std::unique_ptr<TComponent>> components;
    for (int i = 0; i < 1000; ++i)
        components.push_back(std::make_unique<TComponent>(nullptr));
    std::vector<TComponent*> order;
    for (auto& c : components)
        order.push_back(c.get());
    // Helpers are created in a mixed order, so the list has to sort them itself; the fixed seed
    // repeats the same shuffle.
    std::shuffle(order.begin(), order.end(), std::mt19937(41));
    for (TComponent* c : order)
        TWideComponentHelper::CreateForComponent(c, &helpers);
    ASSERT_EQ(helpers.Count(), 1000);
    EXPECT_TRUE(SortedByComponent(helpers));
    for (TComponent* c : order) {
        TWideComponentHelper* helper = FindWideComponentHelper(&helpers, c);
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(helper->Component(), c);
    }

    // A second helper for one component sits beside the first.
    TComponent* some = order[500];
    TWideComponentHelper* first = FindWideComponentHelper(&helpers, some);
    TWideComponentHelper* second = TWideComponentHelper::CreateForComponent(some, &helpers);
    // Which of the two comes first is left open, so the distance alone is checked.
    EXPECT_EQ(std::abs(helpers.IndexOf(first) - helpers.IndexOf(second)), 1);
    EXPECT_TRUE(SortedByComponent(helpers));

    // Freeing a served component frees its helpers and takes them out of the list.
    components.erase(std::find_if(components.begin(), components.end(), [&](auto& c) { return c.get() == some; }));
    // There were 1001 helpers, and this component had two of them.
    EXPECT_EQ(helpers.Count(), 999);
    EXPECT_EQ(FindWideComponentHelper(&helpers, some), nullptr);
    // These components have one helper each, so 999 becomes 899.
    for (int i = 0; i < 100; ++i)
        components.pop_back();
    EXPECT_EQ(helpers.Count(), 899);
    EXPECT_TRUE(SortedByComponent(helpers));
}

TEST(WideComponentHelper, ThePlainConstructorRefuses)
{
    TComponent owner(nullptr);
    try {
        TWideComponentHelper helper(&owner);
        FAIL() << "made";
    } catch (const EUniInternalError& e) {
        EXPECT_EQ(e.Message(), "UNI Internal Error: TWideComponentHelper.Create should never be encountered.");
    }
    // A helper whose constructor raised must not stay registered with its owner.
    EXPECT_EQ(owner.ComponentCount(), 0);
}

} // namespace
