// Data-aware controls.
#pragma once

#include "framework/DB.h"

// A memo that shows one field of the current record. It has no window of its own (it is
// only read through Text) and never writes back.
class TDBMemo : public TComponent
{
public:
    explicit TDBMemo(TComponent* AOwner);
    ~TDBMemo() override;
    std::string ClassName() const override { return "TDBMemo"; }

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* Value);
    const std::string& DataField() const { return FLink.FieldName(); }
    void SetDataField(const std::string& Value) { FLink.SetFieldName(Value); }
    TField* Field() const { return FLink.Field(); }
    // The field's text for the current record; empty without a field.
    const std::string& Text() const { return FText; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DataChange();
    TFieldDataLink FLink;
    std::string FText;
};
