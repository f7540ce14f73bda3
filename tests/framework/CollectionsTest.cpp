// Collections and published-property descriptions.
#include "framework/Classes.h"
#include "framework/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TNamedItem : public TCollectionItem
{
public:
    std::string ClassName() const override { return "TNamedItem"; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value)
    {
        FText = Value;
        // Reports to the collection on every call, even when the text stays the same; it arrives
        // in TRecordingCollection::Update.
        Changed();
    }
    void Assign(TPersistent* Source) override
    {
        // Copying goes through SetText and so reports a change; a source of another type, or null,
        // is left to the inherited Assign.
        if (auto* item = dynamic_cast<TNamedItem*>(Source)) {
            SetText(item->Text());
            return;
        }
        TCollectionItem::Assign(Source);
    }

private:
    std::string FText;
};

// Records every Update with the item's text ("*" for the whole list).
class TRecordingCollection : public TCollection
{
public:
    // ItemsOf fixes the type of item that Add creates, which is what makes the unchecked casts in
    // Item and Update valid.
    explicit TRecordingCollection(TPersistent* AOwner = nullptr)
        : TCollection(ItemsOf<TNamedItem>()), FOwner(AOwner) {}
    TPersistent* GetOwner() const override { return FOwner; }
    TNamedItem* Item(int Index) const { return static_cast<TNamedItem*>(Items(Index)); }
    std::vector<std::string> Updates;

protected:
    void Update(TCollectionItem* Item) override
    {
        Updates.push_back(Item ? static_cast<TNamedItem*>(Item)->Text() : "*");
    }

private:
    TPersistent* FOwner;
};

TNamedItem* AddNamed(TCollection& C, const std::string& Text)
{
    // The cast holds only for collections made with ItemsOf<TNamedItem>. Outside an update each
    // call reports twice: "*" for the new item, then its text.
    auto* item = static_cast<TNamedItem*>(C.Add());
    item->SetText(Text);
    return item;
}

} // namespace

TEST(Collection, ItemsAreOwnedIndexedAndReportChanges)
{
    TPersistent owner;
    TRecordingCollection c(&owner);
    EXPECT_EQ(c.GetOwner(), &owner);
    TNamedItem* a = AddNamed(c, "a");
    TNamedItem* b = AddNamed(c, "b");
    EXPECT_EQ(c.Updates, (std::vector<std::string>{"*", "a", "*", "b"}));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(a->Collection(), &c);
    EXPECT_EQ(a->GetOwner(), &c);
    EXPECT_EQ(b->Index(), 1);
    c.Updates.clear();
    c.Delete(0);
    EXPECT_EQ(c.Updates, (std::vector<std::string>{"*"}));
    // The index follows the position: with "a" deleted, b moves from 1 to 0.
    EXPECT_EQ(b->Index(), 0);
    EXPECT_EQ(c.Items(0), b);
    EXPECT_THROW(c.Items(1), EListError);
    EXPECT_THROW(c.Delete(-1), EListError);
    // Freeing an item takes it out of its collection.
    delete b;
    EXPECT_EQ(c.Count(), 0);
}

TEST(Collection, UpdatesNestAndOnlyTheOutermostEndReports)
{
    TRecordingCollection c;
    c.BeginUpdate();
    c.BeginUpdate();
    TNamedItem* a = AddNamed(c, "a");
    AddNamed(c, "b");
    a->SetText("c");
    // One of two levels is still open here, so nothing is reported yet. Two adds and three text
    // changes would have made five reports; the last EndUpdate turns them into a single "*".
    c.EndUpdate();
    EXPECT_TRUE(c.Updates.empty());
    c.EndUpdate();
    EXPECT_EQ(c.Updates, (std::vector<std::string>{"*"}));
    c.Updates.clear();
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.Updates, (std::vector<std::string>{"*"}));
    // Clearing an empty collection changes nothing and reports nothing, so the count of reports
    // stays at one.
    c.Clear();
    EXPECT_EQ(c.Updates.size(), 1u);
}

TEST(Collection, AssignReplacesTheItemsInOneUpdate)
{
    TRecordingCollection source, dest;
    AddNamed(source, "x");
    AddNamed(source, "y");
    AddNamed(dest, "old");
    // Drops the reports from adding "old", so that only those of Assign are compared.
    dest.Updates.clear();
    dest.Assign(&source);
    ASSERT_EQ(dest.Count(), 2);
    EXPECT_EQ(dest.Item(0)->Text(), "x");
    EXPECT_EQ(dest.Item(1)->Text(), "y");
    // The items are copies made by the destination; the source keeps its own.
    EXPECT_NE(dest.Items(0), source.Items(0));
    EXPECT_EQ(dest.Updates, (std::vector<std::string>{"*"}));
    TStringList notACollection;
    EXPECT_THROW(dest.Assign(&notACollection), EConvertError);
}

namespace {

// A base and a descendant, each describing its own properties.
class TShape : public TPersistent
{
public:
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    const TPropList& PublishedProperties() const override
    {
        // Built on the first call and shared by all instances, so a description holds no object:
        // its accessors are given the instance each time.
        static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
            IntegerProp<TShape>("Width", &TShape::Width, &TShape::SetWidth, 10),
        });
        return List;
    }

private:
    // Must agree with the default of 10 given in the property's description.
    int FWidth = 10;
};

class TLabelShape : public TShape
{
public:
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TFont* Font() { return &FFont; }
    const TPropList& PublishedProperties() const override
    {
        // The qualified call picks the base's list; an unqualified one would be virtual and come
        // back here. Area has no setter, which makes it read-only.
        static const TPropList List = InheritProperties(TShape::PublishedProperties(), {
            StringProp<TLabelShape>("Caption", &TLabelShape::Caption, &TLabelShape::SetCaption),
            BoolProp<TLabelShape>("Visible", &TLabelShape::Visible, &TLabelShape::SetVisible, true),
            ObjectProp<TLabelShape>("Font", &TLabelShape::Font),
            IntegerProp<TLabelShape>("Area", [](TLabelShape& S) { return S.Width() * 2; }, nullptr),
        });
        return List;
    }

private:
    bool FVisible = true;
    std::string FCaption;
    TFont FFont;
};

std::vector<std::string> Names(const TPropList& List)
{
    std::vector<std::string> names;
    for (const TPropInfo& p : List)
        names.push_back(p.Name);
    return names;
}

} // namespace

TEST(PropertyDescriptions, ListTheBaseFirstThenDeclarationOrder)
{
    TLabelShape shape;
    const TPropList& list = shape.PublishedProperties();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Width", "Caption", "Visible", "Font", "Area"}));
    // Called through the base type, the virtual method still gives the descendant's full list.
    EXPECT_EQ(Names(static_cast<TPersistent&>(shape).PublishedProperties()), Names(list));
    EXPECT_TRUE(TPersistent().PublishedProperties().empty());

    // Names are found without regard to case: "WIDTH" finds "Width".
    const TPropInfo* width = FindPropInfo(&shape, "WIDTH");
    ASSERT_NE(width, nullptr);
    width->SetOrd(&shape, 42);
    EXPECT_EQ(shape.Width(), 42);
    // The default belongs to the description and stays 10 although this shape's width is now 42.
    EXPECT_EQ(width->OrdDefault, 10);
    // Area is computed on each read from the width just set: 42 * 2 = 84.
    EXPECT_EQ(FindPropInfo(&shape, "Area")->GetOrd(&shape), 84);
    EXPECT_TRUE(FindPropInfo(&shape, "Area")->ReadOnly());
    EXPECT_EQ(FindPropInfo(&shape, "Nothing"), nullptr);

    // Bytes outside ASCII must pass through the string accessors unchanged.
    FindPropInfo(&shape, "Caption")->SetStr(&shape, "\x8C\xA9\x8Fo\x82\xB5");
    EXPECT_EQ(FindPropInfo(&shape, "Caption")->GetStr(&shape), "\x8C\xA9\x8Fo\x82\xB5");
    // Booleans travel as ordinals, 0 being false; sets, enumerations and colors use the same
    // SetOrd.
    FindPropInfo(&shape, "Visible")->SetOrd(&shape, 0);
    EXPECT_FALSE(shape.Visible());
    // An object property hands out the shape's own font, not a copy, so changes made through it
    // reach the shape.
    EXPECT_EQ(FindPropInfo(&shape, "Font")->GetObj(&shape), shape.Font());
}

TEST(PropertyDescriptions, FontDescribesItsSixProperties)
{
    TFont font;
    EXPECT_EQ(Names(font.PublishedProperties()),
              (std::vector<std::string>{"Charset", "Color", "Height", "Name", "Pitch", "Style"}));
    const TPropInfo* style = FindPropInfo(&font, "Style");
    EXPECT_EQ(style->Kind, tkSet);
    EXPECT_EQ(style->Identifiers[1], "fsItalic");
    // A set is passed as one ordinal with its flags joined by "or", while Pitch below takes a
    // single enumeration value.
    style->SetOrd(&font, fsBold | fsItalic);
    EXPECT_EQ(font.Style(), TFontStyles(fsBold | fsItalic));
    const TPropInfo* pitch = FindPropInfo(&font, "Pitch");
    EXPECT_EQ(pitch->Kind, tkEnumeration);
    pitch->SetOrd(&font, fpFixed);
    EXPECT_EQ(font.Pitch(), fpFixed);
    // A negative height must keep its sign on the way through the ordinal.
    FindPropInfo(&font, "Height")->SetOrd(&font, -16);
    EXPECT_EQ(font.Height(), -16);
    FindPropInfo(&font, "Name")->SetStr(&font, "FixedSys");
    EXPECT_EQ(font.Name(), "FixedSys");
    FindPropInfo(&font, "Color")->SetOrd(&font, clNone);
    EXPECT_EQ(font.Color(), clNone);
}
