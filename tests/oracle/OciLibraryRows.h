// The rows of a query fetched the access library's way, on a session made by raw OCI calls:
// described through select items and fetched into define variables, all with the default data
// format and fetch parameters, so that each value is the text a field gives.
#pragma once

#include "framework/SysUtils.h"
#include "oracle/OciLibDB.h"

#include <memory>
#include <string>
#include <vector>

struct TLibraryRows
{
    std::vector<std::string> Names;
    std::vector<TOCIVarDataType> Types;
    std::vector<bool> Piecewise;
    std::vector<std::vector<std::string>> Rows; // a null as ""
};

// The text of a value that is not null, as its field gives it.
inline std::string ValueText(TOCIVariable& Column, int Row, ub4 Length)
{
    switch (Column.DataType()) {
    case otFloat: {
        double number = 0;
        Column.GetData(Row, &number, dkNative);
        return FloatToStr(number);
    }
    case otInteger: {
        int32_t number = 0;
        Column.GetData(Row, &number, dkNative);
        return IntToStr(static_cast<int>(number));
    }
    default: {
        std::string value(Length, '\0');
        ub4 written = 0;
        if (!Column.GetData(Row, value.data(), dkNative, &written))
            return std::string();
        value.resize(written);
        return value;
    }
    }
}

// Env, Err and Svc are borrowed; errors are raised as the library raises them.
inline TLibraryRows FetchWithLibrary(OCIEnv* Env, void* Err, void* Svc, const std::string& Sql)
{
    TLibraryRows result;
    TOCIEnvironment env(Env, nullptr, nullptr, nullptr, nullptr, nullptr, Err);
    TOCIService service(&env, Svc);
    TOCIDataFormat format;
    TOCIFetchParams params;
    TOCIStatement statement(&env);
    params.ApplyToStatement(&statement);
    statement.Prepare(Sql);
    statement.Describe(&service);
    std::vector<std::unique_ptr<TOCIVariable>> columns;
    const int count = static_cast<int>(statement.GetAttrUB4(OCI_ATTR_PARAM_COUNT));
    for (int i = 1; i <= count; ++i) {
        TOCISelectItem item(&statement, i);
        item.Describe();
        format.ApplyToSelectItem(&item);
        auto column = std::make_unique<TOCIVariable>();
        format.ApplyToVariable(column.get());
        params.ApplyToVariable(column.get());
        column->SetVarType(odDefine);
        column->SetPosition(i);
        column->SetDataType(item.DataType());
        column->SetDataSize(item.DataSize());
        column->SetArrayLen(params.RowsetSize());
        column->BindTo(&statement);
        result.Names.push_back(item.GetAttrStr(OCI_ATTR_NAME));
        result.Types.push_back(column->DataType());
        result.Piecewise.push_back(column->IsPiecewise());
        columns.push_back(std::move(column));
    }
    statement.Execute(&service, params.RowsetSize(), 0, false, false);
    for (;;) {
        for (int row = 0; row < statement.RowsProcessed(); ++row) {
            std::vector<std::string> values;
            for (auto& column : columns) {
                void* address = nullptr;
                ub4 length = 0;
                std::string value;
                if (column->GetDataAddress(row, address, length))
                    value = ValueText(*column, row, length);
                values.push_back(value);
            }
            result.Rows.push_back(values);
        }
        if (statement.Eof())
            break;
        statement.Fetch(params.RowsetSize());
    }
    return result;
}
