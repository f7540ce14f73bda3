// The data dictionary as the catalog and the DDL share it: the user's dictionary views, the
// catalog's types, and the session's database files.
#pragma once

#include "StandinSql.h"

#include <string>
#include <vector>

namespace Standin {

// A column of a dictionary view as Oracle declares it.
struct TDictColumn
{
    const char* Name;
    ub2 Type;
    ub2 Size;
    bool NotNull;
};

// A user's dictionary view (USER_TABLES, ...): its columns and the query over the catalog that
// gives them, in which @ stands for the user's name as a literal.
struct TDictView
{
    const char* Name;
    std::vector<TDictColumn> Columns;
    const char* Select;
};

const std::vector<TDictView>& DictionaryViews();

// The describe of a catalog column: DATA_TYPE, DATA_LENGTH, DATA_PRECISION and DATA_SCALE
// (empty when NULL) and NULLABLE as STANDIN_TAB_COLUMNS holds them.
TColumnDesc CatalogColumnDesc(const std::string& Name, const std::string& DataType, int Length,
                              const std::string& Precision, const std::string& Scale,
                              bool Nullable);

// The file of a user's schema, beside the database file Path.
std::string SchemaFile(const std::string& Path, const std::string& User);

} // namespace Standin
