// The published-property walk.
#include "framework/TypInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The innermost object of the walk: its one integer property shows whether nested objects were
// entered.
class TTint : public TPersistent
{
public:
    std::string ClassName() const override { return "TTint"; }
    int Shade() const { return FShade; }
    void SetShade(int Value) { FShade = Value; }
    const TPropList& PublishedProperties() const override
    {
        // Built once, on the first call, from the inherited list plus the entries here. It is
        // static because callers receive a reference that must stay valid after the return.
        static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
            IntegerProp<TTint>("Shade", &TTint::Shade, &TTint::SetShade),
        });
        return List;
    }

private:
    int FShade = 0;
};

class TTintItem : public TCollectionItem
{
public:
    std::string ClassName() const override { return "TTintItem"; }
    // Points to a member, so the item keeps ownership and the pointer lasts only as long as the
    // item.
    TTint* Tint() { return &FTint; }
    const TPropList& PublishedProperties() const override
    {
        static const TPropList List = InheritProperties(TCollectionItem::PublishedProperties(), {
            ObjectProp<TTintItem>("Tint", &TTintItem::Tint),
        });
        return List;
    }

private:
    TTint FTint;
};

// Properties declared out of alphabetical order, one of them in lower case.
class TPalette : public TPersistent
{
public:
    // The collection is told its item class here, so that Add creates TTintItem objects.
    TPalette() : FItems(TCollection::ItemsOf<TTintItem>()) {}
    std::string ClassName() const override { return "TPalette"; }
    TTint* Main() { return &FMain; }
    TCollection* Items() { return &FItems; }
    const TPropList& PublishedProperties() const override
    {
        // The lower-case "caption" tells the two sort orders apart: ignoring case it falls between
        // Active and Items, by bytes it would come after Zoom. Entries with a null setter are
        // read-only.
        static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
            IntegerProp<TPalette>("Zoom", [](TPalette&) { return 1; }, nullptr),
            ObjectProp<TPalette>("Main", &TPalette::Main),
            StringProp<TPalette>("caption", [](TPalette&) { return std::string(); }, nullptr),
            ObjectProp<TPalette>("Items", &TPalette::Items),
            BoolProp<TPalette>("Active", [](TPalette&) { return true; }, nullptr),
        });
        return List;
    }

private:
    TTint FMain;
    TCollection FItems;
};

// Records "Class.Property" for every call.
std::vector<std::string> WalkNames(TPersistent* Obj, TTypeKinds Kinds)
{
    std::vector<std::string> names;
    // The callback captures nothing, so the list travels through the Data pointer and is cast back
    // inside.
    WalkProperties(Obj, Kinds, [](void* Data, TPersistent* O, const TPropInfo& P, TTypeKind Kind) {
        EXPECT_EQ(Kind, P.Kind);
        // O is the object that owns the property, so entries from nested objects appear under
        // their own class name.
        static_cast<std::vector<std::string>*>(Data)->push_back(O->ClassName() + "." + P.Name);
    }, &names);
    return names;
}

} // namespace

TEST(WalkProperties, VisitsInAlphabeticalOrderAndRecursesIntoObjectsAndItems)
{
    TPalette palette;
    // Two items, so that the expected list shows the content of the collection once for each.
    palette.Items()->Add();
    palette.Items()->Add();
    // An object property is reported before its content. Items is followed by Tint and Shade for
    // each of the two items, then Main by its own Shade, and only then comes Zoom.
    EXPECT_EQ(WalkNames(&palette, tkAny),
              (std::vector<std::string>{"TPalette.Active", "TPalette.caption", "TPalette.Items",
                                        "TTintItem.Tint", "TTint.Shade", "TTintItem.Tint", "TTint.Shade",
                                        "TPalette.Main", "TTint.Shade", "TPalette.Zoom"}));
    // Only the kinds asked for; without tkClass nothing is entered.
    EXPECT_EQ(WalkNames(&palette, KindSet(tkInteger) | KindSet(tkBoolean)),
              (std::vector<std::string>{"TPalette.Active", "TPalette.Zoom"}));
    // With tkClass alone the nested objects are entered, while their integer properties are
    // filtered out.
    EXPECT_EQ(WalkNames(&palette, KindSet(tkClass)),
              (std::vector<std::string>{"TPalette.Items", "TTintItem.Tint", "TTintItem.Tint", "TPalette.Main"}));
}

namespace {

// Two settings objects whose published properties name each other.
class TPartner : public TPersistent
{
public:
    std::string ClassName() const override { return "TPartner"; }
    // A plain link without ownership, so two objects can point at each other and still live on the
    // stack.
    TPartner* Other = nullptr;
    TPartner* GetOther() { return Other; }
    const TPropList& PublishedProperties() const override
    {
        static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
            ObjectProp<TPartner>("Other", &TPartner::GetOther),
        });
        return List;
    }
};

} // namespace

TEST(WalkProperties, ObjectsThatNameEachOtherEndTheWalk)
{
    TPartner a, b;
    a.Other = &b;
    b.Other = &a;
    // From a the walk reports Other and enters b, reports b's Other, and stops because a is
    // already being walked. That gives two entries instead of endless recursion.
    EXPECT_EQ(WalkNames(&a, tkAny), (std::vector<std::string>{"TPartner.Other", "TPartner.Other"}));
    TPartner self;
    self.Other = &self;
    // An object that names itself is the shortest cycle: its property is reported once and not
    // entered again.
    EXPECT_EQ(WalkNames(&self, tkAny), (std::vector<std::string>{"TPartner.Other"}));
}
