// The editor property holder: its values, its setters' callbacks, copying between editors and
// holders, and its storage.
#include "dump/EdProp.h"

#include "TestFiles.h"
#include "TestIsolation.h"
#include "editor/EditorScreen.h"
#include "framework/Registry.h"
#include "framework/Streaming.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The null owner leaves the unique_ptr as the only one to free the holder, so each test can make
// and drop holders freely.
std::unique_ptr<TEditorProp> NewHolder()
{
    // CreateStoreComponent returns a raw pointer, which is wrapped at once so that a failing test
    // does not leak it.
    return std::unique_ptr<TEditorProp>(CreateStoreComponent<TEditorProp>(nullptr));
}

std::unique_ptr<TTextEditor> NewEditor()
{
    return std::unique_ptr<TTextEditor>(CreateTextEditor<TTextEditor>(nullptr));
}

// The holder's streamed form: every published value.
std::string Streamed(TEditorProp& Holder)
{
    // The string takes its length from the stream, not from a terminator, because the binary form
    // can hold zero bytes. Two holders can then be compared with a plain string comparison.
    TMemoryStream stream;
    WriteComponent(&stream, &Holder);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// Settings of an editor as a holder reads them.
std::string Settings(TTextEditor& Editor)
{
    // Going through a fresh holder reduces the editor to what a holder copies. Editors with
    // different texts therefore compare equal once their settings agree.
    auto holder = NewHolder();
    holder->Assign(&Editor);
    return Streamed(*holder);
}

// Every setting the holder copies, away from its default, on an editor or a holder.
template <class T>
void ChangeSettings(T& Target)
{
    // The template compiles for both types because editor and holder offer the same accessors. The
    // values must differ from the defaults, or a setting that was not copied would go unnoticed.
    Target.SetColor(static_cast<TColor>(0x123456));
    Target.Caret()->SetTabSpaceCount(4);
    Target.Caret()->SetRowSelect(false);
    Target.Caret()->Cursors()->SetInSelCursor(crHandPoint);
    Target.Font()->SetName("Courier New");
    Target.Font()->SetHeight(-15);
    Target.SetHitStyle(hsCaret);
    Target.Imagebar()->SetDigitWidth(11);
    Target.Leftbar()->SetVisible(true);
    Target.Leftbar()->SetColumn(6);
    Target.Margin()->SetLeft(7);
    Target.Marks()->RetMark()->SetVisible(true);
    Target.Marks()->EofMark()->SetColor(clRed);
    // The words go in out of alphabetical order, so the sorted list must give them back as
    // "from,select", which later tests check.
    Target.ReserveWordList()->Add("select");
    Target.ReserveWordList()->Add("from");
    Target.Ruler()->SetVisible(true);
    Target.Ruler()->SetGaugeRange(8);
    Target.SetScrollBars(ssBoth);
    Target.Speed()->SetCaretVerticalAc(3);
    Target.View()->SetCommenter("--");
    Target.View()->SetUrl(true);
    Target.SetWordWrap(true);
    Target.WrapOption()->SetWrapByte(33);
    Target.WrapOption()->SetLeading(true);
    Target.SetScrollbarSumOption(tsFixSize);
    Target.SetbHScrollMax(false);
}

// Pins the defaults that the other tests lean on, such as hsSelect for the "same value" calls and
// FixedSys for a font left alone.
TEST(EditorProp, ValuesAfterConstruction)
{
    auto holder = NewHolder();
    EXPECT_EQ(holder->Color(), clWindow);
    EXPECT_EQ(holder->Font()->Name(), "FixedSys");
    EXPECT_EQ(holder->Font()->Color(), clWindowText);
    EXPECT_EQ(holder->HitStyle(), hsSelect);
    EXPECT_EQ(holder->ScrollBars(), ssNone);
    EXPECT_FALSE(holder->WordWrap());
    EXPECT_EQ(holder->ScrollbarSumOption(), tsAutoSize);
    EXPECT_TRUE(holder->bHScrollMax());
    EXPECT_EQ(holder->ReserveWordList()->Count(), 0);
    EXPECT_TRUE(holder->ReserveWordList()->Sorted());
    EXPECT_EQ(holder->ReserveWordList()->Duplicates(), dupIgnore);
    EXPECT_EQ(holder->FileExtList()->Count(), 0);
    EXPECT_EQ(holder->View()->GetOwner(), holder.get());
    EXPECT_EQ(holder->WrapOption()->WrapByte(), 80);
    // The option objects are at their own defaults: a fresh one assigned changes nothing.
    const std::string fresh = Streamed(*holder);
    // The temporary caret is gone at the end of this statement, while the holder is streamed again
    // afterwards. The setter therefore has to copy the values and not keep the pointer; the two
    // lines below work alike.
    holder->SetCaret(std::make_unique<TEditorCaret>().get());
    holder->SetMarks(std::make_unique<TEditorMarks>().get());
    holder->SetRuler(std::make_unique<TEditorRuler>().get());
    EXPECT_EQ(Streamed(*holder), fresh);
    // The published properties in the holder's order, after the extension list.
    std::vector<std::string> names;
    for (const TPropInfo& p : holder->PublishedProperties())
        names.push_back(p.Name);
    const std::vector<std::string> expected{"FileExtList", "Color", "Caret", "Font", "HitStyle", "Imagebar",
                                            "Leftbar", "Margin", "Marks", "ReserveWordList", "Ruler",
                                            "ScrollBars", "Speed", "View", "WordWrap", "WrapOption",
                                            "ScrollbarSumOption", "bHScrollMax"};
    // Only the last 18 names are compared, so properties published by base classes may stand
    // before FileExtList. A new property at the end, or a changed order, fails here.
    EXPECT_EQ(std::vector<std::string>(names.end() - expected.size(), names.end()), expected);
}

TEST(EditorProp, EachCallbackIsCalledOnceForANewValueOnly)
{
    struct Case
    {
        const char* Name;
        std::function<void(TEditorProp&, TNotifyEvent)> Hook;
        // SetSame passes the value a fresh holder already has, and SetNew passes a different one.
        std::function<void(TEditorProp&)> SetSame, SetNew;
    };
    const Case cases[] = {
        {"Color", [](TEditorProp& H, TNotifyEvent E) { H.SetOnColorChange(E); },
         [](TEditorProp& H) { H.SetColor(clWindow); }, [](TEditorProp& H) { H.SetColor(clRed); }},
        {"HitStyle", [](TEditorProp& H, TNotifyEvent E) { H.SetOnHitStyleChange(E); },
         [](TEditorProp& H) { H.SetHitStyle(hsSelect); }, [](TEditorProp& H) { H.SetHitStyle(hsDraw); }},
        {"ScrollBars", [](TEditorProp& H, TNotifyEvent E) { H.SetOnScrollBarsChange(E); },
         [](TEditorProp& H) { H.SetScrollBars(ssNone); }, [](TEditorProp& H) { H.SetScrollBars(ssVertical); }},
        {"WordWrap", [](TEditorProp& H, TNotifyEvent E) { H.SetOnWordWrapChange(E); },
         [](TEditorProp& H) { H.SetWordWrap(false); }, [](TEditorProp& H) { H.SetWordWrap(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto holder = NewHolder();
        std::vector<TObject*> calls;
        // The handler keeps each sender, so the test can check who called as well as how often.
        c.Hook(*holder, [&](TObject* Sender) { calls.push_back(Sender); });
        c.SetSame(*holder);
        EXPECT_TRUE(calls.empty());
        c.SetNew(*holder);
        EXPECT_EQ(calls, std::vector<TObject*>{holder.get()});
        // The value set a moment ago is now the current one, so this second call must stay silent
        // and the count remains 1.
        c.SetNew(*holder);
        EXPECT_EQ(calls.size(), 1u);
    }
}

// The settings travel in two steps, from the first editor into a holder and from the holder into
// the second editor.
TEST(EditorProp, AnEditorsSettingsReachAnotherEditorButNotItsText)
{
    auto first = NewEditor();
    ChangeSettings(*first);
    first->Lines()->Add("the first editor's text");
    auto second = NewEditor();
    second->Lines()->Add("the second's own");
    // Makes sure the two editors differ beforehand; otherwise the equality below would hold even
    // if nothing were copied.
    ASSERT_NE(Settings(*second), Settings(*first));

    auto holder = NewHolder();
    holder->Assign(first.get());
    EXPECT_EQ(holder->HitStyle(), hsCaret);
    EXPECT_EQ(holder->Font()->Name(), "Courier New");
    second->Assign(holder.get());

    // Compares all copied settings at once. The single checks after it read the editor directly,
    // so they do not depend on the holder reading it correctly.
    EXPECT_EQ(Settings(*second), Settings(*first));
    EXPECT_EQ(second->Color(), static_cast<TColor>(0x123456));
    EXPECT_EQ(second->Caret()->TabSpaceCount(), 4);
    EXPECT_EQ(second->Caret()->Cursors()->InSelCursor(), crHandPoint);
    EXPECT_EQ(second->Font()->Height(), -15);
    EXPECT_EQ(second->HitStyle(), hsCaret);
    EXPECT_TRUE(second->Leftbar()->Visible());
    EXPECT_EQ(second->ReserveWordList()->CommaText(), "from,select");
    EXPECT_EQ(second->ScrollBars(), ssBoth);
    EXPECT_EQ(second->View()->Commenter(), "--");
    EXPECT_TRUE(second->WordWrap());
    EXPECT_EQ(second->WrapOption()->WrapByte(), 33);
    EXPECT_EQ(second->ScrollbarSumOption(), tsFixSize);
    EXPECT_FALSE(second->bHScrollMax());
    EXPECT_EQ(second->Lines()->Text(), "the second's own\r\n");
}

// Rows that count their whole-text wraps and the row width each used.
class TCountingRows : public TEditorScreenStrings
{
public:
    void WrapAll() override
    {
        // The width is noted before the base class wraps, so it is the one this wrap is about to
        // use.
        Widths.push_back(WrapOption().WrapByte());
        TEditorScreenStrings::WrapAll();
    }
    std::vector<int> Widths;
};

class TCountingEditor : public TTextEditor
{
public:
    using TTextEditor::TTextEditor;
    // Not owned: the rows belong to the shared pointer handed to the editor, so this is valid only
    // while the editor keeps them.
    TCountingRows* Rows = nullptr;

protected:
    // Has to run after the base constructor has finished. Called from within it, C++ would pick
    // the base version, and Rows would stay null.
    std::shared_ptr<TEditorScreenStrings> CreateScreenStrings() override
    {
        auto rows = std::make_shared<TCountingRows>();
        Rows = rows.get();
        return rows;
    }
};

// If wrapping were switched on before the new width arrived, an unwrapped editor would lay out its
// text twice, first at the old width and then at 25. The list of widths shows both the number of
// wraps and their order.
TEST(EditorProp, WordWrapGoesOnAfterTheWrapOptionSoTheRowsWrapOnce)
{
    for (bool editorWraps : {false, true}) {
        SCOPED_TRACE(editorWraps ? "the editor wraps already" : "the editor does not wrap");
        std::unique_ptr<TCountingEditor> editor(CreateTextEditor<TCountingEditor>(nullptr));
        editor->Lines()->Add(std::string(90, 'x'));
        editor->SetWordWrap(editorWraps);
        // Drops the wraps caused by the setup, so that only those of Assign are counted.
        editor->Rows->Widths.clear();
        auto holder = NewHolder();
        holder->SetWordWrap(true);
        holder->WrapOption()->SetWrapByte(25);
        editor->Assign(holder.get());
        EXPECT_EQ(editor->Rows->Widths, std::vector<int>{25});
        // 90 characters at 25 a row give three full rows and one of 15, so 4.
        EXPECT_EQ(editor->ScreenStrings().Count(), 4);

        // Off: unwrapped first, then the option goes in without a wrap.
        editor->Rows->Widths.clear();
        // Changing the holder does not touch the editor; the new values arrive with the next
        // Assign.
        holder->SetWordWrap(false);
        holder->WrapOption()->SetWrapByte(50);
        editor->Assign(holder.get());
        EXPECT_EQ(editor->Rows->Widths, std::vector<int>{});
        EXPECT_EQ(editor->WrapOption()->WrapByte(), 50);
        // The 90 characters are back in a single row. Wrapping at the new width of 50 would have
        // left 2.
        EXPECT_EQ(editor->ScreenStrings().Count(), 1);
    }
}

// Exposes the copy into another holder, which Assign does not reach.
class TOpenHolder : public TEditorProp
{
public:
    using TEditorProp::TEditorProp;
    using TEditorProp::AssignTo;
};

// Runs the copy from both ends: the destination pulling with Assign, and the source pushing with
// AssignTo. Both must give the same values, but they differ in the callbacks they raise.
TEST(EditorProp, HolderToHolderCopiesEverythingWithTheExtensionList)
{
    struct Case
    {
        const char* Name;
        std::function<void(TOpenHolder& Source, TEditorProp& Dest)> Copy;
        // Expected calls of the destination's hit style callback: none when it pulls, one when the
        // source pushes. The value changes from hsSelect to hsCaret in both cases, and the colour
        // callback comes once either way.
        int HitStyleCalls;
    };
    const Case cases[] = {
        {"Assign", [](TOpenHolder& S, TEditorProp& D) { D.Assign(&S); }, 0},
        {"AssignTo", [](TOpenHolder& S, TEditorProp& D) { S.AssignTo(&D); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TOpenHolder> source(CreateStoreComponent<TOpenHolder>(nullptr));
        ChangeSettings(*source);
        source->FileExtList()->Add("sql");
        source->FileExtList()->Add("pls");
        auto dest = NewHolder();
        int colorCalls = 0, hitStyleCalls = 0;
        // Hooked before the copy and on a holder still at its defaults, so the counts cover
        // exactly the changes the copy makes.
        dest->SetOnColorChange([&](TObject*) { ++colorCalls; });
        dest->SetOnHitStyleChange([&](TObject*) { ++hitStyleCalls; });
        c.Copy(*source, *dest);
        EXPECT_EQ(Streamed(*dest), Streamed(*source));
        // Added as "sql" then "pls" and read back sorted. An editor has no part in this copy, so
        // the list can only come from the source holder.
        EXPECT_EQ(dest->FileExtList()->CommaText(), "pls,sql");
        EXPECT_FALSE(dest->bHScrollMax());
        EXPECT_EQ(colorCalls, 1);
        EXPECT_EQ(hitStyleCalls, c.HitStyleCalls);
    }
}

TEST(EditorProp, AnythingElseCannotBeAssigned)
{
    auto holder = NewHolder();
    TStringList list;
    list.Add("text");
    EXPECT_THROW(holder->Assign(&list), EConvertError);
    // The opposite direction must be refused too, with the holder as the source.
    EXPECT_THROW(list.Assign(holder.get()), EConvertError);
    // The refused assignments leave no trace: the holder still streams like a new one.
    EXPECT_EQ(Streamed(*holder), Streamed(*NewHolder()));
}

// A caret option that refuses every value.
class TRefusingCaret : public TEditorCaret
{
public:
    void Assign(TPersistent*) override { throw Exception("refused"); }
};

// Puts the refusing caret in place through the creation hook, so the holder's own copying code
// runs unchanged until it reaches the caret.
class TRefusingHolder : public TEditorProp
{
public:
    using TEditorProp::TEditorProp;

protected:
    std::unique_ptr<TEditorCaret> CreateCaret() override { return std::make_unique<TRefusingCaret>(); }
};

// The copy stops at the refusing caret, and the caller hears of it.
TEST(EditorProp, AnErrorWhileCopyingReachesTheCaller)
{
    auto editor = NewEditor();
    ChangeSettings(*editor);
    std::unique_ptr<TRefusingHolder> holder(CreateStoreComponent<TRefusingHolder>(nullptr));
    EXPECT_THROW(holder->Assign(editor.get()), Exception);
    // Shows that the copy is not undone on an error. The colour comes before the caret and keeps
    // the new value, while the font and scroll bars come after it and keep their defaults.
    EXPECT_EQ(holder->Color(), static_cast<TColor>(0x123456)) << "copied before the caret";
    EXPECT_EQ(holder->Font()->Name(), "FixedSys") << "left as it was";
    EXPECT_EQ(holder->ScrollBars(), ssNone);
}

// Members are initialised in the order they are declared, so dir must stand before file and
// keyPath before aside.
struct EditorPropStorage : testing::Test
{
    TScratchDir dir{"ed-prop"};
    std::string file = dir.File("editor.ini");
    const std::string keyPath = "Software\\LumvarTests\\EdProp";
    TSetAsideKey aside{HKEY_CURRENT_USER, keyPath};
};

TEST_F(EditorPropStorage, AHolderTravelsThroughAnIniFileAndTheRegistry)
{
    auto source = NewHolder();
    ChangeSettings(*source);
    source->FileExtList()->Add("txt");
    const std::string stored = Streamed(*source);
    // Without a difference from a fresh holder, a read that did nothing would pass the checks
    // below.
    ASSERT_NE(stored, Streamed(*NewHolder()));

    source->WriteIni(file, "Editors", "Dump");
    auto fromIni = NewHolder();
    fromIni->ReadIni(file, "Editors", "Dump");
    EXPECT_EQ(Streamed(*fromIni), stored);
    EXPECT_EQ(fromIni->WrapOption()->WrapByte(), 33);
    EXPECT_EQ(fromIni->ReserveWordList()->CommaText(), "from,select");

    {
        // The block ends the life of reg before the holder reads the same key. The value is
        // written here as the raw streamed bytes, so the test also fixes the format ReadReg has to
        // accept.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\" + keyPath + "\\Editors", true));
        reg.WriteBinaryData("Dump", stored.data(), static_cast<int>(stored.size()));
    }
    auto fromReg = NewHolder();
    fromReg->ReadReg(keyPath, "Editors", "Dump");
    EXPECT_EQ(Streamed(*fromReg), stored);

    // A value that does not exist is no error: the read leaves the holder at its defaults.
    auto untouched = NewHolder();
    untouched->ReadReg(keyPath, "Editors", "Missing");
    EXPECT_EQ(Streamed(*untouched), Streamed(*NewHolder()));
}

} // namespace
