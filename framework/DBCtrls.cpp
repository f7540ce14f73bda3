/*
 * Keeps a text copy of one data field, reloaded when the field link reports a change or the data
 * source is replaced or removed.
 */
#include "framework/DBCtrls.h"

TDBMemo::TDBMemo(TComponent* AOwner) : TComponent(AOwner)
{
    FLink.SetOnDataChange([this](TObject*) { DataChange(); });
}

TDBMemo::~TDBMemo()
{
    SetDataSource(nullptr);
}

void TDBMemo::SetDataSource(TDataSource* Value)
{
    // Unregister from the old source first: DataSource() reads the link, which the next step
    // overwrites.
    if (DataSource())
        DataSource()->RemoveFreeNotification(this);
    FLink.SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
    DataChange();
}

void TDBMemo::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == DataSource())
        SetDataSource(nullptr);
}

void TDBMemo::DataChange()
{
    TField* Field = FLink.Field();
    FText = Field ? Field->AsString() : std::string();
}
