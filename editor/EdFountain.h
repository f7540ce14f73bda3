// Fountains: syntax-colouring schemes that name the colours of the token kinds, the bracket
// pairs and the reserved words, and broadcast every change to the editors that use them.
#pragma once

#include "editor/EdClasses.h"
#include "editor/EditorView.h"
#include "framework/Graphics.h"
#include "framework/TypInfo.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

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

    // Capability hooks the editors ask: whether typing may indent by braces, and the token kind
    // a bracket item's region counts as (0 none; a comment or string kind excludes its brackets
    // from bracket matching).
    virtual bool IndentAllowed() const { return true; }
    virtual int BracketRegionKind(int BracketIndex) const { return 0; }

    // A parser of this fountain's kind; the caller owns it.
    virtual std::unique_ptr<TFountainParser> CreateParser() = 0;
    // What ReserveWordList()->Find answers for Word, without a copy or a system call: the
    // words are kept folded as the list compares them, refolded after any change of the list.
    bool IsReserveWord(std::string_view Word) const;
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

    struct TViewHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view S) const { return std::hash<std::string_view>()(S); }
    };
    void FoldReserveWords() const;

    std::unique_ptr<TNotifyEventList> FNotifier;
    mutable std::unordered_set<std::string, TViewHash, std::equal_to<>> FFoldedWords;
    // The first bytes and the length range of the words as they may appear in a text: most
    // tokens are no word, and they are told so without folding and hashing them.
    mutable bool FWordStarts[256] = {};
    mutable size_t FMinWordLength = 0;
    mutable size_t FMaxWordLength = 0;
    mutable std::string FFoldBuffer;
    mutable bool FWordsFolded = false;
    mutable bool FWordsCaseSensitive = false;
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

// Token kinds, one byte each. In a namespace of their own: the framework's property kinds
// have a tkInteger too.
using TTokenKind = uint8_t;
namespace FountainTokens {
constexpr TTokenKind tkEnd = 0;
constexpr TTokenKind tkSymbol = 1;
constexpr TTokenKind tkInteger = 3;
constexpr TTokenKind tkFloat = 4;
constexpr TTokenKind tkBracket = 6;
constexpr TTokenKind tkComment = 7;
constexpr TTokenKind tkReserved = 8;
constexpr TTokenKind tkTab = 9;
constexpr TTokenKind tkIdent = 11;
constexpr TTokenKind tkWideSymbol = 12;
constexpr TTokenKind tkWideNumber = 14;
constexpr TTokenKind tkWideAlpha = 15;
constexpr TTokenKind tkHiragana = 16;
constexpr TTokenKind tkKatakana = 17;
constexpr TTokenKind tkKanji = 18;
constexpr TTokenKind tkKanaSymbol = 19;
constexpr TTokenKind tkKana = 20;
constexpr TTokenKind tkUrl = 21;
constexpr TTokenKind tkMail = 22;
constexpr TTokenKind tkHex = 23;
constexpr TTokenKind tkSingleQuoted = 24;
constexpr TTokenKind tkDoubleQuoted = 25;
constexpr TTokenKind tkEntity = 41;
constexpr TTokenKind tkPlatformChar = 42;
} // namespace FountainTokens

// A set of token kinds.
class TTokenKinds
{
public:
    constexpr TTokenKinds(std::initializer_list<TTokenKind> Kinds)
    {
        for (TTokenKind k : Kinds)
            FBits[k >> 6] |= uint64_t(1) << (k & 63);
    }
    constexpr bool Contains(TTokenKind Kind) const { return (FBits[Kind >> 6] >> (Kind & 63)) & 1; }

private:
    uint64_t FBits[4] = {};
};

// Splits a row's text into tokens for colouring and token-wise caret moves. The first byte of
// a token picks its scanner from one table, the kind of a token continued from the row above
// from another; both are built once per parser class. The text is a view: its end and a NUL
// inside it both end it, and no scanner reads beyond that end.
class TFountainParser : public TRowParser
{
public:
    using TTokenProc = void (TFountainParser::*)();
    struct TMethodTables
    {
        TTokenProc FirstByte[256];
        TTokenProc Continue[256];
    };

    explicit TFountainParser(TFountain* Fountain);

    // The lead bytes of code page 932, whose ranges the method tables are built on; inline,
    // for the scanners ask it of every byte.
    static bool IsLead(unsigned char C) { return (C >= 0x81 && C <= 0x9F) || (C >= 0xE0 && C <= 0xFC); }

    virtual void InitMethodTables(TMethodTables& Tables) const;
    virtual void SkipBlanks();
    virtual bool IsReserveWord();
    virtual bool IsBracketStart();
    virtual void BracketProc();
    virtual bool IsMailStart();
    // The bytes the mail test has looked at since the parser was made: it looks at a run
    // once, however many token starts lie in it.
    size_t MailBytesTested() const { return FMailBytesTested; }
    virtual void MailProc();
    virtual bool IsUrlStart();
    virtual void UrlProc();
    virtual void ReservedProc();
    virtual void NullProc();
    virtual void TabProc();
    virtual void LFProc();
    virtual void CRProc();
    virtual void CommentProc();
    virtual void HexProc();
    virtual void NumberProc();
    virtual void IdentProc();
    virtual void WideSymbolProc();
    virtual void WideWordProc();
    virtual void KanjiProc();
    virtual void KanaSymbolProc();
    virtual void KanaProc();
    virtual void SymbolProc();
    virtual void SingleQuoteProc();
    virtual void DoubleQuoteProc();
    virtual void ContinueTokenProc();
    virtual void TokenStartProc();
    virtual void CheckReserved(TTokenKind& Kind);
    virtual TTokenKinds MultiRowKinds() const
    {
        return {FountainTokens::tkComment, FountainTokens::tkSingleQuoted, FountainTokens::tkDoubleQuoted};
    }
    virtual TTokenKinds SkipRowKinds() const { return {FountainTokens::tkComment}; }
    virtual void PlatformCharProc();
    virtual void EntityProc();
    virtual void Start(std::string_view Text, const TRowAttributeData& State);
    // Turns the state at the start of Row into the state at the start of the next row.
    void ParseRow(const TEditorStringList& Rows, int Row, TRowAttributeData& State) override;
    virtual TTokenKind NextToken();
    // Abstract in spirit: this base colours nothing.
    virtual TFountainColor* TokenColor() { return nullptr; }

    std::string_view TokenString() const { return FText.substr(FTokenStart, FTokenEnd - FTokenStart); }
    int TokenStart() const { return int(FTokenStart); }
    int TokenLength() const { return int(FTokenEnd - FTokenStart); }
    TTokenKind Token() const { return FToken; }
    int BracketIndex() const { return FBracketIndex; }
    int LastBracketItem() const { return FLastBracketItem; }
    bool Continues() const { return FContinues; }
    TFountain* Fountain() const { return FFountain; }

protected:
    // For a parser that works without a fountain (base character classes only).
    struct TWithoutFountain
    {
    };
    explicit TFountainParser(TWithoutFountain) : FFountain(nullptr) {}
    // Each parser class answers its own tables through TablesOf<ItsClass>.
    virtual const TMethodTables& MethodTables() const;
    template <class T> static const TMethodTables& TablesOf(const T* Self)
    {
        static const TMethodTables tables = [Self] {
            TMethodTables t;
            Self->InitMethodTables(t);
            return t;
        }();
        return tables;
    }

    // The byte at I; 0 at and after the end of the text.
    unsigned char At(size_t I) const { return I < FText.size() ? static_cast<unsigned char>(FText[I]) : 0; }
    // Whether a double-byte character at I has both its bytes inside the text.
    bool WholePair(size_t I) const { return I + 1 < FText.size(); }
    static bool EndsText(unsigned char C) { return C == 0 || C == 10 || C == 13; }
    TFountainBracketItem* BracketItem(int Index) const;

    TFountain* FFountain;
    std::string_view FText;
    size_t FP = 0;
    size_t FTokenStart = 0;
    size_t FTokenEnd = 0;
    TTokenKind FToken = 0;
    int FBracketIndex = -1;
    int FLastBracketItem = -2;
    TRowKind FRowKind = rkLineEnd;
    TRowKind FPrevRowKind = rkLineEnd;
    int FParserState1 = 0;
    int FParserState2 = 0;
    uint8_t FParserState3 = 0;
    std::string FStateString;
    TTokenKind FContinuedToken = 0;
    int FRemainLength = 0;
    bool FContinues = false;
    // Where the last failed mail test ended: a start before it lies in the same run.
    size_t FMailFailEnd = 0;
    size_t FMailBytesTested = 0;

private:
    const TMethodTables* FTables = nullptr;
    std::string FRowBuffer;
    // The first bytes of the brackets' left delimiters, taken at Start: most token starts
    // begin no bracket, and they are told so without a walk over the items.
    uint64_t FBracketStarts[4] = {};
};
