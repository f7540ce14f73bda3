// What the tests of the dump program's dictionary queries share: the six statements, the
// golden rows as the library delivers them, and the cases.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Byte for byte as the dump program sends them, each one line.
inline const char* const DumpStatements[] = {
    "SELECT TABLE_NAME, COLUMN_NAME, lpad(TO_CHAR(COLUMN_ID),3,'0'),DECODE(NULLABLE,'N','NOT NULL', "
    "' ') \"NULL?\",decode(DATA_TYPE,'VARCHAR2',DATA_TYPE || '('|| DATA_LENGTH || ')','NUMBER',"
    "DATA_TYPE || DECODE(DATA_PRECISION,NULL,NULL,'('|| DATA_PRECISION || ',' || DATA_SCALE || ')') "
    ",DATA_TYPE) \"型\", DATA_DEFAULT  from user_tab_columns  order by TABLE_NAME, COLUMN_ID",
    "select INDEX_NAME, TABLE_NAME, COLUMN_NAME,TO_CHAR(COLUMN_LENGTH) FROM USER_IND_COLUMNS ORDER BY "
    "INDEX_NAME, TABLE_NAME, COLUMN_POSITION",
    "SELECT A.TABLE_NAME, 'CONSTRAINT', B.CONSTRAINT_NAME FROM USER_TABLES A, USER_CONSTRAINTS B WHERE "
    "A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL SELECT A.TABLE_NAME, 'INDEX', B.INDEX_NAME FROM "
    "USER_TABLES A, USER_INDEXES B WHERE A.TABLE_NAME = B.TABLE_NAME(+) UNION ALL SELECT "
    "A.TABLE_NAME, 'TRIGGER', B.TRIGGER_NAME FROM USER_TABLES A, USER_TRIGGERS B WHERE A.TABLE_NAME "
    "= B.TABLE_NAME(+) ORDER BY 1,2,3 ",
    "SELECT TYPE, NAME, COUNT(*) FROM USER_SOURCE GROUP BY TYPE, NAME ORDER BY 1,2",
    "SELECT VIEW_NAME, VIEW_TYPE, TEXT FROM USER_VIEWS ORDER BY 1,2",
    "SELECT TRIGGER_NAME, DESCRIPTION , WHEN_CLAUSE,TRIGGER_BODY FROM USER_TRIGGERS ORDER BY 1,2",
};
// The golden rows as the default data format delivers them: trailing BEL, LF, CR and
// blanks cut, except in the columns Whole marks. A value (the last column's) may hold line
// feeds, the first column none, so a row ends at the last line feed before the next row's
// first TAB.
inline std::vector<std::vector<std::string>> GoldenRows(const std::string& Text, size_t Columns,
                                                        const std::vector<bool>& Whole = {})
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < Text.size()) {
        size_t tab = Text.find('\t', at);
        std::string field = Text.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        at = tab == std::string::npos ? Text.size() : tab + 1;
        if (fields.size() % Columns == Columns - 1) {
            size_t end = field.rfind('\n');
            fields.push_back(field.substr(0, end));
            if (end != std::string::npos && end + 1 < field.size())
                fields.push_back(field.substr(end + 1));
        } else {
            fields.push_back(field);
        }
    }
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i + Columns <= fields.size(); i += Columns) {
        std::vector<std::string> row(fields.begin() + i, fields.begin() + i + Columns);
        for (size_t c = 0; c < Columns; ++c) {
            std::string& v = row[c];
            if (c < Whole.size() && Whole[c])
                continue;
            while (!v.empty() && (v.back() == 7 || v.back() == 10 || v.back() == 13 || v.back() == ' '))
                v.pop_back();
        }
        rows.push_back(row);
    }
    return rows;
}

// One statement on one demo schema.
struct TDumpCase
{
    const char* Schema;
    const char* Script;
    int Kind;
};
inline void PrintTo(const TDumpCase& C, std::ostream* Os) { *Os << C.Schema << " kind " << C.Kind; }

// Every kind on both demo schemas.
inline std::vector<TDumpCase> DumpCases()
{
    std::vector<TDumpCase> cases;
    for (int kind = 1; kind <= 6; ++kind) {
        cases.push_back({"orcl", "orcl.sql", kind});
        cases.push_back({"demo-world", "demo-world.sql", kind});
    }
    return cases;
}

inline std::string DumpCaseName(const ::testing::TestParamInfo<TDumpCase>& I)
{
    return (std::string(I.param.Schema) == "orcl" ? "Orcl" : "DemoWorld") + std::string("Kind") +
           std::to_string(I.param.Kind);
}
