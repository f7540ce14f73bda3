// Running translated queries and DML: bound values converted as their use asks, ROWIDs and
// sequences.
#pragma once

#include "StandinSql.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Standin {

// What a placeholder meets in the statement, which decides what its bound value becomes.
struct TBindUse
{
    enum TMode { buAsIs, buCompare, buStore, buRowid };
    TMode Mode = buAsIs;
    TColumnDesc Type;     // of the column or expression it meets
    uint32_t Object = 0;  // buRowid: the table whose rows it finds
    // buCompare against text: the statement tells a number from text at run time, so a
    // number stays a number.
    bool NumberKept = false;
};

// A bound value as its use asks: a number, a date, a blank-padded CHAR, a column's stored
// value, a row's id. Zero-length text is NULL. Throws EOra.
TValue ConvertBind(const TValue& Value, const TBindUse& Use);

// ROWID text: 18 characters of Oracle's base-64 alphabet for a row of a table.
std::string EncodeRowid(uint32_t Object, int64_t Row);
// The row a ROWID finds in Object's table (an integer), NULL when it names another table's
// row; ORA-01410 when the text is no ROWID.
TValue DecodeRowid(const std::string& Rowid, uint32_t Object);

bool SequenceExists(TSession& Session, const std::string& Owner, const std::string& Name);
// A sequence made anew starts from its catalog row, whatever a dropped one of its name drew.
void ResetSequenceCounter(TSession& Session, const std::string& Owner, const std::string& Name);
// The functions the dictionary views use: ora_sequence_last(owner, name, catalog's LAST_NUMBER).
void RegisterDictionaryFunctions(sqlite3* Db);
// The DATA_DEFAULT texts of a table's columns that have one, in column order.
std::vector<std::pair<std::string, std::string>> ColumnDefaults(TSession& Session,
                                                                const std::string& Owner,
                                                                const std::string& Table);
// The functions the translation emits beside the Oracle ones: ROWIDs, sequence values and
// the single row of a scalar subquery.
void RegisterEngineFunctions(TSession& Session);

// A value DML's RETURNING gives back: the row's ROWID or one of its columns, into a placeholder.
struct TReturned
{
    bool Rowid = false;
    uint32_t Object = 0;  // the table, for ROWID text
    std::string Table;    // the table and column as SQLite names them, for LOB locators
    std::string Column;
    TColumnDesc Type;
    size_t Slot = 0;
};

// A CURSOR(subquery) column of a query: the subquery as a query of its own, opened for each
// row the query gives. Its placeholders are those of the whole statement text, then one per
// value of the outer row it reads, which the outer query selects as hidden columns after its
// select list.
struct TNestedQuery
{
    size_t Column = 0;  // the select-list item
    std::string Text;   // the subquery as written
    std::string Sql;
    std::vector<TColumnDesc> Columns;
    size_t Hidden = 0;   // the outer row's values it reads
    size_t HiddenAt = 0; // the outer query's SQLite column of the first of them
    std::vector<TPlaceholder> Placeholders;
    std::vector<TBindUse> Binds;
    std::vector<TNestedQuery> Nested; // its own cursor columns
};

std::unique_ptr<TSqlStatement> MakeStatement(TSession& Session, const std::string& Sql, bool Query,
                                             std::vector<TPlaceholder> Placeholders,
                                             std::vector<TBindUse> Binds,
                                             std::vector<TColumnDesc> Columns,
                                             TLockedRows Locked = {},
                                             std::vector<TReturned> Returned = {},
                                             std::vector<TNestedQuery> Nested = {});

} // namespace Standin
