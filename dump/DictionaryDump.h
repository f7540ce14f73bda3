// The dump program's six dictionary dumps: one query each, its rows written as fixed-column
// text lines into the line buffer that becomes a side's work file. The layout is what the
// comparison compares, so every width counts bytes of code page 932 and nothing is ever cut.
#pragma once

#include <string>

class TEditorStrings;

// Where a dump reads its rows: the dump form's query in the program, a table in tests.
// Errors are exceptions; the dump lets them pass at once.
class TDumpRowSource
{
public:
    virtual ~TDumpRowSource() = default;
    // Closes the query, clears its SQL, adds Statement as its one line and opens it.
    virtual void Open(const std::string& Statement) = 0;
    virtual bool Eof() = 0;
    virtual void Next() = 0;
    // The text of column Index (from 0) of the current row; a null is empty.
    virtual std::string Text(int Index) = 0;
    virtual void Close() = 0;
    // Binds the hidden data-aware memo to the open query's field FieldName, or unbinds it
    // (no data source, no field); MemoText is the memo's text for the current row.
    virtual void BindMemo(const std::string& FieldName) = 0;
    virtual void UnbindMemo() = 0;
    virtual std::string MemoText() = 0;
};

enum TDumpKind
{
    dkTableColumns = 1,
    dkIndexColumns = 2,
    dkTables = 3,
    dkSource = 4,
    dkViews = 5,
    dkTriggers = 6,
};

// Runs the dump of Kind over Source, adding its lines to Lines; any other kind adds nothing.
void RunDictionaryDump(int Kind, TDumpRowSource& Source, TEditorStrings& Lines);
