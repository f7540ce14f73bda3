// The editor's own colouring scheme: eleven named colours, a line-comment start, a quotation
// character, "#"/"#$" character codes, a hexadecimal prefix, mail addresses and URLs. Every
// editor shows its text through one when no other fountain is assigned.
#pragma once

#include "editor/EdFountain.h"

#include <string>

class TEditorColor : public TFountainColor
{
public:
    std::string ClassName() const override { return "TEditorColor"; }
};

class TEditorFountain;

// The colours of the editor's token classes. Reserve is the owning fountain's colour, so the
// parser's reserved words and these colours never disagree.
class TEditorColors : public TNotifyPersistent
{
public:
    // AOwner may be nullptr: then there is no Reserve colour.
    explicit TEditorColors(TEditorFountain* AOwner = nullptr);
    ~TEditorColors() override;
    std::string ClassName() const override { return "TEditorColors"; }
    const TPropList& PublishedProperties() const override;
    TPersistent* GetOwner() const override;
    // From another TEditorColors: all eleven colours, one notification.
    void Assign(TPersistent* Source) override;

    TEditorColor* Ank() const { return FAnk; }
    TEditorColor* Comment() const { return FComment; }
    TEditorColor* DBCS() const { return FDBCS; }
    TEditorColor* Hit() const { return FHit; }
    TEditorColor* Int() const { return FInt; }
    TEditorColor* Mail() const { return FMail; }
    TFountainColor* Reserve() const;
    TEditorColor* Select() const { return FSelect; }
    TEditorColor* Str() const { return FStr; }
    TEditorColor* Symbol() const { return FSymbol; }
    TEditorColor* Url() const { return FUrl; }
    // Each setter assigns.
    void SetAnk(TEditorColor* Value) { FAnk->Assign(Value); }
    void SetComment(TEditorColor* Value) { FComment->Assign(Value); }
    void SetDBCS(TEditorColor* Value) { FDBCS->Assign(Value); }
    void SetHit(TEditorColor* Value) { FHit->Assign(Value); }
    void SetInt(TEditorColor* Value) { FInt->Assign(Value); }
    void SetMail(TEditorColor* Value) { FMail->Assign(Value); }
    void SetReserve(TFountainColor* Value);
    void SetSelect(TEditorColor* Value) { FSelect->Assign(Value); }
    void SetStr(TEditorColor* Value) { FStr->Assign(Value); }
    void SetSymbol(TEditorColor* Value) { FSymbol->Assign(Value); }
    void SetUrl(TEditorColor* Value) { FUrl->Assign(Value); }

private:
    TEditorColor* NewColor();

    TEditorFountain* FOwner;
    TEditorColor* FAnk;
    TEditorColor* FComment;
    TEditorColor* FDBCS;
    TEditorColor* FHit;
    TEditorColor* FInt;
    TEditorColor* FMail;
    TEditorColor* FSelect;
    TEditorColor* FStr;
    TEditorColor* FSymbol;
    TEditorColor* FUrl;
};

class TEditorBracketCollection : public TFountainBracketCollection
{
public:
    using TFountainBracketCollection::TFountainBracketCollection;
    std::string ClassName() const override { return "TEditorBracketCollection"; }

    // Set that field of every item's colour, one notification.
    virtual void SetBkColor(TColor Value);
    virtual void SetColor(TColor Value);
    virtual void SetStyle(TFontStyles Value);
};

// Make it with CreateStoreComponent<TEditorFountain>.
class TEditorFountain : public TFountain
{
public:
    using TFountain::TFountain;
    ~TEditorFountain() override;
    std::string ClassName() const override { return "TEditorFountain"; }
    const TPropList& PublishedProperties() const override;

    // The inherited construction, then Colors.
    void AfterConstruction() override;

    std::unique_ptr<TFountainParser> CreateParser() override;

    TEditorColors* Colors() const { return FColors; }
    // Assigns.
    void SetColors(TEditorColors* Value) { FColors->Assign(Value); }
    TEditorBracketCollection* EditorBrackets() const { return static_cast<TEditorBracketCollection*>(Brackets()); }
    // The plain settings tell nobody: whoever changes them (the view info) reports the change.
    const std::string& Commenter() const { return FCommenter; }
    void SetCommenter(const std::string& Value) { FCommenter = Value; }
    bool ControlCode() const { return FControlCode; }
    void SetControlCode(bool Value) { FControlCode = Value; }
    const std::string& HexPrefix() const { return FHexPrefix; }
    void SetHexPrefix(const std::string& Value) { FHexPrefix = Value; }
    bool Mail() const { return FMail; }
    void SetMail(bool Value) { FMail = Value; }
    const std::string& Quotation() const { return FQuotation; }
    void SetQuotation(const std::string& Value) { FQuotation = Value; }
    bool Url() const { return FUrl; }
    void SetUrl(bool Value) { FUrl = Value; }

    // Every colour reached from Colors but Select and Hit gets Value as its BkColor, Color or
    // Style; the editors hear of it once.
    virtual void SetAllBkColor(TColor Value);
    virtual void SetAllColor(TColor Value);
    virtual void SetAllStyle(TFontStyles Value);

protected:
    // Owned by the fountain; its changes reach the notifier.
    virtual TEditorColors* CreateColors();
    TFountainBracketCollection* CreateBrackets() override;
    // Leaves out the selection and search-hit colours: they are no token colours.
    void ApplyColorProp(void* Data, TPersistent* Obj, const TPropInfo& Prop, TTypeKind Kind) override;

private:
    void SetAllFrom(TFountainColor& Template, int Mask);

    TEditorColors* FColors = nullptr;
    std::string FCommenter;
    bool FControlCode = false;
    std::string FHexPrefix;
    bool FMail = false;
    std::string FQuotation;
    bool FUrl = false;
};

namespace FountainTokens {
constexpr TTokenKind tkQuotation = 26;
constexpr TTokenKind tkHashNumber = 27;
constexpr TTokenKind tkHashHex = 28;
} // namespace FountainTokens

// The base parser plus the editor fountain's token rules: a line-comment start, a quotation
// character, "#"/"#$" character codes, a hexadecimal prefix, mail addresses and URLs.
class TEditorParser : public TFountainParser
{
public:
    explicit TEditorParser(TEditorFountain* Fountain);

    void InitMethodTables(TMethodTables& Tables) const override;
    TTokenKinds MultiRowKinds() const override
    {
        return {FountainTokens::tkComment, FountainTokens::tkSingleQuoted, FountainTokens::tkDoubleQuoted,
                FountainTokens::tkQuotation};
    }
    void TokenStartProc() override;
    TFountainColor* TokenColor() override;

    virtual bool IsQuotationStart();
    virtual void QuotationProc();
    virtual bool IsCommenterStart();
    virtual bool IsHexPrefixStart();
    virtual bool IsHashHexStart();
    virtual void HashHexProc();
    virtual bool IsHashStart();
    virtual void HashProc();

    TEditorFountain* EditorFountain() const { return static_cast<TEditorFountain*>(FFountain); }

protected:
    const TMethodTables& MethodTables() const override { return TablesOf(this); }

private:
    // The quotation character: the first character of the fountain's Quotation, one byte or
    // both bytes of a double-byte character; empty when there is none.
    std::string_view QuoteChar() const;
    // The length of the character at I: 2 for a lead byte whose trail lies inside the text.
    size_t CharLength(size_t I) const;
};
