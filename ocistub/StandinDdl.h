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

namespace Standin {

// One row of ALL_ARGUMENTS as the server fills it from a unit's declaration.
struct TDeclaredArgument
{
    std::string ObjectName;   // the procedure or function
    std::string Overload;     // "" unless the name is declared more than once in the package
    std::string ArgumentName; // "" for a function's result and a procedure without arguments
    int Position = 0, Sequence = 0;
    std::string DataType;     // "" for a procedure without arguments
    std::string InOut;
};

// The arguments declared by the text of a PACKAGE specification or of a stand-alone PROCEDURE
// or FUNCTION (as CREATE keeps it, from the kind's keyword on). Names as the server keeps them.
std::vector<TDeclaredArgument> DeclaredArguments(const std::string& Type, const std::string& Text);

} // namespace Standin
