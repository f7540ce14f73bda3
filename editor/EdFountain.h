// Fountains: syntax-colouring schemes that name the colours of the token kinds, the bracket
// pairs and the reserved words, and broadcast every change to the editors that use them.
#pragma once

#include "editor/EdClasses.h"
#include "framework/Graphics.h"
#include "framework/TypInfo.h"

#include <memory>
#include <string>

// A token kind's colours; clNone leaves the editor's own colour.
class TFountainColor : public TNotifyPersistent
{
public:
    std::string ClassName() const override { return "TFountainColor"; }
    const TPropList& PublishedProperties() const override;
    // From another TFountainColor: the three values, then one Changed.
    void Assign(TPersistent* Source) override;

    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);

private:
    TColor FBkColor = clNone;
    TColor FColor = clNone;
    TFontStyles FStyle = 0;
};

// An item with a colour; in a TNotifyCollection a change of the colour is a change of the
// collection.
class TFountainColorItem : public TCollectionItem
{
public:
    TFountainColorItem();
    std::string ClassName() const override { return "TFountainColorItem"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    TFountainColor* ItemColor() const { return FItemColor.get(); }
    // Assigns.
    void SetItemColor(TFountainColor* Value);

private:
    std::unique_ptr<TFountainColor> FItemColor;
};

// The delimiters of a construct that may span rows (a block comment, say), and its colour.
class TFountainBracketItem : public TFountainColorItem
{
public:
    std::string ClassName() const override { return "TFountainBracketItem"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    const std::string& LeftBracket() const { return FLeftBracket; }
    void SetLeftBracket(const std::string& Value) { FLeftBracket = Value; }
    const std::string& RightBracket() const { return FRightBracket; }
    void SetRightBracket(const std::string& Value) { FRightBracket = Value; }

private:
    std::string FLeftBracket;
    std::string FRightBracket;
};

// At most MaxBrackets items: a row keeps its bracket index in four bits.
class TFountainBracketCollection : public TNotifyCollection
{
public:
    static constexpr int MaxBrackets = 14;

    explicit TFountainBracketCollection(TPersistent* AOwner)
        : TNotifyCollection(AOwner, ItemsOf<TFountainBracketItem>())
    {
    }
    std::string ClassName() const override { return "TFountainBracketCollection"; }

    TFountainBracketItem* Items(int Index) const { return static_cast<TFountainBracketItem*>(TCollection::Items(Index)); }
    // Raises Exception when MaxBrackets items exist. Assigning and reading a stored collection
    // add through it, so the items before the refused one stay.
    TCollectionItem* Add() override;
};

class TFountainParser;

// The colouring scheme an editor shows its text through. Make it (a descendant: CreateParser
// is abstract) with CreateStoreComponent, which runs the construction hooks.
class TFountain : public TFileExtComponent
{
public:
    explicit TFountain(TComponent* AOwner);
    ~TFountain() override;
    std::string ClassName() const override { return "TFountain"; }
    const TPropList& PublishedProperties() const override;

    // The inherited construction, then the notifier, Brackets, InitBrackets, ReserveWordList,
    // InitReserveWordList, CreateReserve, OutLineWordList, InitFountain and the defaults.
    void AfterConstruction() override;

    // Editors add their change handler here; every change of a colour, a bracket or a word
    // list calls each handler once with the fountain as sender.
    TNotifyEventList* Notifier() const { return FNotifier.get(); }

    TFountainBracketCollection* Brackets() const { return FBrackets; }
    void SetBrackets(TFountainBracketCollection* Value);
    TFountainColor* Reserve() const { return FReserve; }
    void SetReserve(TFountainColor* Value);
    TStringList* ReserveWordList() const { return FReserveWordList; }
    void SetReserveWordList(TStrings* Value);
    TStringList* OutLineWordList() const { return FOutLineWordList; }
    void SetOutLineWordList(TStrings* Value);
    bool HTMLMenuFlag() const { return GetHTMLMenuFlag(); }

    // View settings stored with the fountain for the program that owns it.
    TFont* ViewFont() const { return FViewFont.get(); }
    void SetViewFont(TFont* Value) { FViewFont->Assign(Value); }
    bool OrgFont() const { return FOrgFont; }
    void SetOrgFont(bool Value) { FOrgFont = Value; }
    bool OrgEditor() const { return FOrgEditor; }
    void SetOrgEditor(bool Value) { FOrgEditor = Value; }
    bool OrgWrap() const { return FOrgWrap; }
    void SetOrgWrap(bool Value) { FOrgWrap = Value; }
    int TabCount() const { return FTabCount; }
    void SetTabCount(int Value) { FTabCount = Value; }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value) { FBackColor = Value; }
    int AutoWrap() const { return FAutoWrap; }
    void SetAutoWrap(int Value) { FAutoWrap = Value; }

    // A parser of this fountain's kind; the caller owns it.
    virtual std::unique_ptr<TFountainParser> CreateParser() = 0;
    // Whether any TFountainColor reached through Obj's object properties is italic.
    virtual bool HasItalicStyle(TPersistent* Obj);
    // Copies Template's BkColor (Mask 1), Color (2) and Style (4) into every TFountainColor
    // reached through Obj's object properties that ApplyColorProp does not leave out.
    void SetColorsFrom(TPersistent* Obj, TFountainColor* Template, int Mask);

protected:
    virtual void InitFountain() {}
    // A colour whose changes reach the notifier.
    virtual TFountainColor* CreateFountainColor();
    virtual void CreateReserve();
    virtual TFountainBracketCollection* CreateBrackets();
    virtual void InitBrackets() {}
    virtual void InitReserveWordList() {}
    // Walk callbacks of HasItalicStyle (Data: a bool) and SetColorsFrom (Data: the template
    // and mask); a descendant may leave colours out by Prop's name.
    virtual void CheckItalicProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind);
    virtual void ApplyColorProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind);
    virtual bool GetHTMLMenuFlag() const { return false; }

private:
    // Assigns Value to List, then notifies once when the words changed.
    void AssignWordList(TStringList* List, TStrings* Value);

    std::unique_ptr<TNotifyEventList> FNotifier;
    TFountainBracketCollection* FBrackets = nullptr;
    TFountainColor* FReserve = nullptr;
    TStringList* FReserveWordList = nullptr;
    TStringList* FOutLineWordList = nullptr;
    std::unique_ptr<TFont> FViewFont;
    bool FOrgFont = false;
    bool FOrgEditor = false;
    bool FOrgWrap = false;
    int FTabCount = 4;
    TColor FBackColor = 0xFFFFFF;
    int FAutoWrap = 0;
};
