// SQL macros: named pieces of SQL text the query's preprocessor puts in place of &NAME.
#pragma once

#include "framework/Classes.h"
#include "framework/Variants.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TOCIMacros;
class TOCIDataSet;

enum TOCIMacroType { mtString, mtSQL };
enum TOCIMacroDataType { mdUnknown, mdString, mdInteger, mdBoolean, mdFloat, mdDate, mdDateTime };

class TOCIMacro : public TObject
{
public:
    explicit TOCIMacro(TOCIMacros* Collection);
    std::string ClassName() const override { return "TOCIMacro"; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const Variant& Value() const { return FValue; }
    // An equal value changes nothing; the data type follows the value's kind.
    void SetValue(const Variant& Value);
    void SetValue(const Variant& Value, TOCIMacroDataType DataType);
    TOCIMacroType MacroType() const { return FMacroType; }
    void SetMacroType(TOCIMacroType Value) { FMacroType = Value; }
    TOCIMacroDataType DataType() const { return FDataType; }
    void SetDataType(TOCIMacroDataType Value);
    bool IsNull() const;
    std::string DisplayName() const;
    // What the preprocessor inserts.
    std::string SubstitutionText() const;
    void Assign(TOCIMacro* Source);

private:
    void Changed();
    TOCIMacros* FCollection;
    std::string FName;
    Variant FValue = Variant::Null();
    TOCIMacroType FMacroType = mtString;
    TOCIMacroDataType FDataType = mdUnknown;
};

class TOCIMacros : public TObject
{
public:
    // Owner: the query, or none.
    explicit TOCIMacros(TComponent* Owner = nullptr);
    ~TOCIMacros() override;
    std::string ClassName() const override { return "TOCIMacros"; }

    TComponent* Owner() const { return FOwner; }
    // The owner when it is a data set: its data format writes the SQL literals.
    TOCIDataSet* OwnerDataSet() const;
    // The change report: a macro's value or data type changed outside an update block, or an
    // update block in which one changed ended. The owning query sets it to expand its macros
    // again.
    const std::function<void()>& OnChange() const { return FOnChange; }
    void SetOnChange(std::function<void()> Value) { FOnChange = std::move(Value); }
    int Count() const { return static_cast<int>(FItems.size()); }
    TOCIMacro* Items(int Index) const;
    TOCIMacro* Add();
    void Clear();
    // Changes inside a block are reported once, at its end; a block without one reports
    // nothing.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Assign(TOCIMacros* Source);
    // "Name=Value" lines.
    void AssignStrings(TStrings* Source);
    void AssignTo(TStrings* Dest);
    void AssignValues(TOCIMacros* Source);
    TOCIMacro* FindMacro(const std::string& Name) const;
    // "OAE82/PAR - Macros [%s] not found".
    TOCIMacro* MacroByName(const std::string& Name) const;

private:
    friend class TOCIMacro;
    // A macro changed: reported now, or at the end of the update block.
    void MacroChanged();
    TComponent* FOwner;
    std::vector<std::unique_ptr<TOCIMacro>> FItems;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
    std::function<void()> FOnChange;
};
