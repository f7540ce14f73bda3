// The editor's own fountain: its colours, the colour walks over them, bracket colours and
// storage of its settings.
#include "editor/EditorFountain.h"

#include "framework/Streaming.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TEditorFountain> NewEditorFountain()
{
    return std::unique_ptr<TEditorFountain>(CreateStoreComponent<TEditorFountain>(nullptr));
}

struct NamedColor
{
    const char* Name;
    std::function<TFountainColor*(TEditorColors*)> Get;
};

// The eleven colours, as published.
const NamedColor AllColors[] = {
    {"Ank", &TEditorColors::Ank},       {"Comment", &TEditorColors::Comment}, {"DBCS", &TEditorColors::DBCS},
    {"Hit", &TEditorColors::Hit},       {"Int", &TEditorColors::Int},         {"Mail", &TEditorColors::Mail},
    {"Reserve", &TEditorColors::Reserve}, {"Select", &TEditorColors::Select}, {"Str", &TEditorColors::Str},
    {"Symbol", &TEditorColors::Symbol}, {"Url", &TEditorColors::Url},
};

bool LeftOutOfSetAll(const std::string& Name)
{
    return Name == "Select" || Name == "Hit";
}

// Counts the calls of a fountain's notifier.
struct NotifierCount
{
    explicit NotifierCount(TEditorFountain* AFountain) : Fountain(AFountain)
    {
        Fountain->Notifier()->AddHandler(this, [this](TObject*) { ++Count; });
    }
    ~NotifierCount() { Fountain->Notifier()->RemoveHandler(this); }
    TEditorFountain* Fountain;
    int Count = 0;
};

TEST(EditorColors, ANewObjectHasSelectNavyOnWhiteAndNothingElseSet)
{
    auto fountain = NewEditorFountain();
    TEditorColors alone;
    EXPECT_EQ(alone.Reserve(), nullptr);
    for (TEditorColors* colors : {&alone, fountain->Colors()})
        for (const auto& c : AllColors) {
            TFountainColor* color = c.Get(colors);
            if (!color)
                continue;
            SCOPED_TRACE(c.Name);
            bool select = std::string(c.Name) == "Select";
            EXPECT_EQ(color->BkColor(), select ? clNavy : clNone);
            EXPECT_EQ(color->Color(), select ? clWhite : clNone);
            EXPECT_EQ(color->Style(), 0u);
        }
    EXPECT_EQ(fountain->Colors()->Reserve(), fountain->Reserve());
    EXPECT_EQ(fountain->Colors()->GetOwner(), fountain.get());
}

struct SetAllCase
{
    const char* Name;
    std::function<void(TEditorFountain*)> Run;
    std::function<bool(TFountainColor*)> Changed;
};

class EditorFountainSetAll : public testing::TestWithParam<SetAllCase>
{
};

TEST_P(EditorFountainSetAll, ChangesEveryColourButSelectAndHitWithOneNotification)
{
    auto fountain = NewEditorFountain();
    NotifierCount changes(fountain.get());
    GetParam().Run(fountain.get());
    EXPECT_EQ(changes.Count, 1);
    for (const auto& c : AllColors) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetParam().Changed(c.Get(fountain->Colors())), !LeftOutOfSetAll(c.Name));
    }
    EXPECT_EQ(fountain->Colors()->Select()->BkColor(), clNavy);
    EXPECT_EQ(fountain->Colors()->Select()->Color(), clWhite);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, EditorFountainSetAll,
    testing::Values(
        SetAllCase{"Color", [](TEditorFountain* F) { F->SetAllColor(clRed); },
                   [](TFountainColor* C) { return C->Color() == clRed; }},
        SetAllCase{"BkColor", [](TEditorFountain* F) { F->SetAllBkColor(clRed); },
                   [](TFountainColor* C) { return C->BkColor() == clRed; }},
        SetAllCase{"Style", [](TEditorFountain* F) { F->SetAllStyle(fsBold | fsItalic); },
                   [](TFountainColor* C) { return C->Style() == (fsBold | fsItalic); }}),
    [](const testing::TestParamInfo<SetAllCase>& Info) { return std::string(Info.param.Name); });

TEST(EditorColors, AssignCopiesAllElevenWithOneNotification)
{
    auto source = NewEditorFountain();
    auto target = NewEditorFountain();
    for (size_t i = 0; i < std::size(AllColors); ++i)
        AllColors[i].Get(source->Colors())->SetColor(static_cast<TColor>(0x100 + i));
    NotifierCount changes(target.get());
    target->SetColors(source->Colors());
    EXPECT_EQ(changes.Count, 1);
    for (size_t i = 0; i < std::size(AllColors); ++i) {
        SCOPED_TRACE(AllColors[i].Name);
        EXPECT_EQ(AllColors[i].Get(target->Colors())->Color(), static_cast<TColor>(0x100 + i));
    }
    // Reserve is the fountain's own colour, so the parser sees it.
    EXPECT_EQ(target->Reserve()->Color(), static_cast<TColor>(0x106));
}

TEST(EditorBrackets, SettersChangeEveryItemWithOneNotification)
{
    auto fountain = NewEditorFountain();
    TEditorBracketCollection* brackets = fountain->EditorBrackets();
    ASSERT_NE(brackets, nullptr);
    for (const char* left : {"/*", "{", "(*"})
        static_cast<TFountainBracketItem*>(brackets->Add())->SetLeftBracket(left);
    NotifierCount changes(fountain.get());
    brackets->SetColor(clRed);
    brackets->SetBkColor(clNavy);
    brackets->SetStyle(fsUnderline);
    EXPECT_EQ(changes.Count, 3);
    for (int i = 0; i < brackets->Count(); ++i) {
        TFountainColor* color = brackets->Items(i)->ItemColor();
        EXPECT_EQ(color->Color(), clRed);
        EXPECT_EQ(color->BkColor(), clNavy);
        EXPECT_EQ(color->Style(), fsUnderline);
    }
}

TEST(EditorFountain, ItsSettingsTravelThroughItsStoredForm)
{
    auto source = NewEditorFountain();
    source->SetCommenter("--");
    source->SetControlCode(true);
    source->SetHexPrefix("0x");
    source->SetMail(true);
    source->SetQuotation("'");
    source->SetUrl(true);
    source->Colors()->Str()->SetColor(clRed);
    source->Colors()->Hit()->SetBkColor(clGray);
    source->Reserve()->SetStyle(fsBold);
    TMemoryStream stream;
    WriteComponent(&stream, source.get());

    auto target = NewEditorFountain();
    stream.SetPosition(0);
    ReadComponent(&stream, target.get());
    EXPECT_EQ(target->Commenter(), "--");
    EXPECT_TRUE(target->ControlCode());
    EXPECT_EQ(target->HexPrefix(), "0x");
    EXPECT_TRUE(target->Mail());
    EXPECT_EQ(target->Quotation(), "'");
    EXPECT_TRUE(target->Url());
    EXPECT_EQ(target->Colors()->Str()->Color(), clRed);
    EXPECT_EQ(target->Colors()->Hit()->BkColor(), clGray);
    EXPECT_EQ(target->Reserve()->Style(), fsBold);
    EXPECT_EQ(target->Colors()->Select()->BkColor(), clNavy);
}

TEST(EditorFountain, DefaultsAreTheStreamDefaults)
{
    auto fountain = NewEditorFountain();
    for (const char* name : {"Commenter", "HexPrefix", "Quotation"}) {
        const TPropInfo* prop = FindPropInfo(fountain.get(), name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->StrDefault, std::optional<std::string>(prop->GetStr(fountain.get()))) << name;
    }
    for (const char* name : {"ControlCode", "Mail", "Url"}) {
        const TPropInfo* prop = FindPropInfo(fountain.get(), name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->OrdDefault, std::optional<int64_t>(prop->GetOrd(fountain.get()))) << name;
    }
    EXPECT_NE(FindPropInfo(fountain.get(), "Colors"), nullptr);
}

} // namespace
