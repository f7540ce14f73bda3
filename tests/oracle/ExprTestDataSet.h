// A data set of the tests for client-side expressions: rows of variants, no server. Its
// fields answer Value and IsNull from the current row; assignments write into it.
#pragma once

#include "framework/DB.h"

#include <memory>
#include <string>
#include <vector>

// Keeps rows of variants in memory and lets code read and write them through ordinary fields. A
// test adds fields, fills Rows and picks the current row with Row; a field goes through its owner
// to that row each time, using the column number it got when added. The cursor side of TDataSet is
// stubbed: no cursor is ever open and GetRecord reports the end, so changing Row is the way to
// move.
class TExprTestDataSet;

class TExprTestField : public TField
{
public:
    TExprTestField(TExprTestDataSet* DataSet, const std::string& Name, TFieldType Type,
                   TFieldKind Kind, int Column);
    Variant Value() override;
    void SetValue(const Variant& Value) override;

private:
    TExprTestDataSet* FOwner;
    int FColumn;
};

class TExprTestDataSet : public TDataSet
{
public:
    TExprTestDataSet() : TDataSet(nullptr) {}
    ~TExprTestDataSet() override { Destroying(); }

    // A field reading column Columns()-1 of every row.
    TField* AddField(const std::string& Name, TFieldType Type, TFieldKind Kind = fkData)
    {
        // The size is read before the new field is stored, so the first field gets column 0.
        FFieldsOwned.push_back(std::make_unique<TExprTestField>(
            this, Name, Type, Kind, static_cast<int>(FFieldsOwned.size())));
        return FFieldsOwned.back().get();
    }

    std::vector<std::vector<Variant>> Rows;
    size_t Row = 0;

    // Tells only whether a value is present; Buffer is left untouched, so the value itself must
    // come from Value().
    bool GetFieldData(TField* Field, void* Buffer, size_t) override
    {
        Variant v = Field->Value();
        (void)Buffer;
        return !(v.IsNull() || v.IsEmpty());
    }

protected:
    TRecordBuffer AllocRecordBuffer() override { return new char[8](); }
    void FreeRecordBuffer(TRecordBuffer& Buffer) override
    {
        delete[] Buffer;
        Buffer = nullptr;
    }
    TGetResult GetRecord(TRecordBuffer, TGetMode, bool) override { return grEOF; }
    size_t GetRecordSize() override { return 8; }
    void InternalOpen() override {}
    void InternalClose() override {}
    bool IsCursorOpen() override { return false; }
    void InternalInitFieldDefs() override {}
    void InternalFirst() override {}
    void InternalLast() override {}
    void InternalGotoBookmark(const TBookmark&) override {}
    // Row counts from 0, record numbers from 1.
    int GetRecNo() override { return static_cast<int>(Row) + 1; }

private:
    std::vector<std::unique_ptr<TExprTestField>> FFieldsOwned;
};

inline TExprTestField::TExprTestField(TExprTestDataSet* DataSet, const std::string& Name,
                                      TFieldType Type, TFieldKind Kind, int Column)
    : TField(nullptr), FOwner(DataSet), FColumn(Column)
{
    SetFieldName(Name);
    SetDataType(Type);
    SetFieldKind(Kind);
    SetDataSet(DataSet);
}

inline Variant TExprTestField::Value()
{
    // at() throws when Row is outside Rows, also when Rows is empty.
    const auto& row = FOwner->Rows.at(FOwner->Row);
    // A row may be shorter than the field list; its missing columns read as null.
    return static_cast<size_t>(FColumn) < row.size() ? row[static_cast<size_t>(FColumn)]
                                                     : Variant::Null();
}

inline void TExprTestField::SetValue(const Variant& Value)
{
    auto& row = FOwner->Rows.at(FOwner->Row);
    // Writing column 3 of a one-value row grows it to four, with nulls in columns 1 and 2.
    if (row.size() <= static_cast<size_t>(FColumn))
        row.resize(static_cast<size_t>(FColumn) + 1, Variant::Null());
    row[static_cast<size_t>(FColumn)] = Value;
}
