/*
 * Turns one dictionary query into fixed-column text. RunDictionaryDump picks the kind's entry from
 * Layouts, writes its title, opens the joined statement on the row source and walks the rows once,
 * front to back. Column 0 is the grouping key: the loop itself writes a header when it changes,
 * while the entry's row function formats the other columns. The row functions keep no state
 * between rows, so grouping rests on the kept key in the loop and on the ORDER BY in the
 * statement.
 */
#include "dump/DictionaryDump.h"

#include "editor/EditorLines.h"
#include "editor/EdUtils.h"

#include <initializer_list>
#include <vector>

namespace {

const char Rule[] = "-----------------------------------------------------------------";

// Blanks up to Width bytes; a longer line stays as it is.
void PadTo(std::string& Line, int Width)
{
    // The difference is taken as int and held at 0 or more; a negative one cast to size_t would
    // ask for an enormous append.
    Line.append(static_cast<size_t>(Max(0, Width - static_cast<int>(Line.size()))), ' ');
}

// All that sets one kind of dump apart; RunDictionaryDump holds the steps they share.
struct TKindLayout
{
    const char* Title;
    std::vector<const char*> Pieces; // joined with nothing between them
    const char* FirstKey;            // the kept key before the first row; null: no headers
    int HeaderWidth;
    // Called with Source on a row whose key is not empty. It may add several lines but must not
    // call Next, which the loop does.
    void (*WriteRow)(TDumpRowSource& Source, TEditorStrings& Lines);
};

// The pads are end positions, not widths, so a long value pushes the next one right until a later
// pad catches up. A 25-byte name followed by NOT NULL ends at 33, past 30, so the type starts at
// 33; a 12-byte type ends at 45 and is padded to 48 as usual.
void TableColumnRow(TDumpRowSource& Source, TEditorStrings& Lines)
{
    // Column 2, the column's position, only orders the rows.
    std::string line = Source.Text(1);
    PadTo(line, 20);
    line += Source.Text(3);
    PadTo(line, 30);
    line += Source.Text(4);
    PadTo(line, 48);
    std::string defaultText = Source.MemoText();
    if (!defaultText.empty())
        line += "DEFAULT " + defaultText;
    PadTo(line, 65);
    Lines.Add(line);
}

// Columns 1, 2, ... each appended and the line padded to its end.
std::string PaddedColumns(TDumpRowSource& Source, std::initializer_list<int> Ends)
{
    // Column 0 is left out because it is the key, already shown in the header.
    std::string line;
    int column = 1;
    for (int end : Ends) {
        line += Source.Text(column++);
        PadTo(line, end);
    }
    return line;
}

// Table name, column name and column length, under a header that names the index.
void IndexColumnRow(TDumpRowSource& Source, TEditorStrings& Lines)
{
    Lines.Add(PaddedColumns(Source, {30, 40, 55}));
}

void TableObjectRow(TDumpRowSource& Source, TEditorStrings& Lines)
{
    // The outer join gives a row without a name where a table has no object of a sort.
    Lines.Add(Source.Text(2).empty() ? std::string() : PaddedColumns(Source, {40, 55}));
}

void SourceRow(TDumpRowSource& Source, TEditorStrings& Lines)
{
    Lines.Add(PaddedColumns(Source, {40, 55}));
}

// The kind has no first key, so the loop writes no header and each view brings its own. A null
// view type leaves just the bracketed name.
void ViewRow(TDumpRowSource& Source, TEditorStrings& Lines)
{
    Lines.Add("[" + Source.Text(0) + "]" + Source.Text(1));
    Lines.Add(Source.Text(2));
    Lines.Add("");
    Lines.Add("");
}

// An empty WHEN clause still takes its line, so the body comes at the same distance below the name
// for each trigger.
void TriggerRow(TDumpRowSource& Source, TEditorStrings& Lines)
{
    Lines.Add("[" + Source.Text(0) + "]");
    Lines.Add("TRIGGER " + Source.Text(1));
    Lines.Add(Source.Text(2));
    Lines.Add(Source.Text(3));
    Lines.Add("");
    Lines.Add("");
}

// Indexed by Kind - 1, so the entries must stay in the order of TDumpKind. Each statement must
// return the key as column 0 and the other columns where its row function reads them.
const TKindLayout Layouts[] = {
    {"TABLE COLUMNS",
     {"SELECT ",
      "TABLE_NAME, COLUMN_NAME, lpad(TO_CHAR(COLUMN_ID),3,'0'),",
      "DECODE(NULLABLE,'N','NOT NULL', ' ') \"NULL?\",",
      "decode(DATA_TYPE,'VARCHAR2',DATA_TYPE || '('|| DATA_LENGTH || ')','NUMBER',DATA_TYPE || "
      "DECODE(DATA_PRECISION,NULL,NULL,'('|| DATA_PRECISION || ',' || DATA_SCALE || ')') ,DATA_TYPE) \"型\"",
      ", DATA_DEFAULT ",
      " from user_tab_columns ",
      " order by TABLE_NAME, COLUMN_ID"},
     "TABLE", 60, TableColumnRow},
    {"INDEX COLUMNS",
     {"select ",
      "INDEX_NAME, TABLE_NAME, COLUMN_NAME,",
      "TO_CHAR(COLUMN_LENGTH)",
      " FROM USER_IND_COLUMNS",
      " ORDER BY INDEX_NAME, TABLE_NAME, COLUMN_POSITION"},
     "INDEX", 0, IndexColumnRow},
    {"TABLE",
     {"SELECT A.TABLE_NAME, 'CONSTRAINT', B.CONSTRAINT_NAME ",
      "FROM USER_TABLES A, USER_CONSTRAINTS B ",
      "WHERE A.TABLE_NAME = B.TABLE_NAME(+) ",
      "UNION ALL ",
      "SELECT A.TABLE_NAME, 'INDEX', B.INDEX_NAME ",
      "FROM USER_TABLES A, USER_INDEXES B ",
      "WHERE A.TABLE_NAME = B.TABLE_NAME(+) ",
      "UNION ALL ",
      "SELECT A.TABLE_NAME, 'TRIGGER', B.TRIGGER_NAME ",
      "FROM USER_TABLES A, USER_TRIGGERS B ",
      "WHERE A.TABLE_NAME = B.TABLE_NAME(+) ",
      "ORDER BY 1,2,3 "},
     "TABLE", 0, TableObjectRow},
    {"SOURCE",
     {"SELECT TYPE, NAME, COUNT(*) FROM USER_SOURCE ",
      "GROUP BY TYPE, NAME ",
      "ORDER BY 1,2"},
     "TABLE", 0, SourceRow},
    {"View",
     {"SELECT VIEW_NAME, VIEW_TYPE, TEXT FROM USER_VIEWS ",
      "ORDER BY 1,2"},
     nullptr, 0, ViewRow},
    {"Trigger",
     {"SELECT TRIGGER_NAME, DESCRIPTION , ",
      "WHEN_CLAUSE,",
      "TRIGGER_BODY ",
      "FROM USER_TRIGGERS ",
      "ORDER BY 1,2"},
     nullptr, 0, TriggerRow},
};

} // namespace

void RunDictionaryDump(int Kind, TDumpRowSource& Source, TEditorStrings& Lines)
{
    // Keeps Kind - 1 within 0 to 5, and leaves before the source or the buffer is touched.
    if (Kind < dkTableColumns || Kind > dkTriggers)
        return;
    const TKindLayout& layout = Layouts[Kind - 1];
    // The title goes in before the query is opened, so it stays in the buffer when Open raises.
    Lines.Add(Rule);
    Lines.Add(layout.Title);
    Lines.Add(Rule);

    std::string statement;
    for (const char* piece : layout.Pieces)
        statement += piece;
    Source.Open(statement);
    // The table columns' default is a LONG value, read whole through the memo.
    if (Kind == dkTableColumns)
        Source.BindMemo("DATA_DEFAULT");

    // A null FirstKey must not reach the string's constructor; the empty text put in its place is
    // never compared.
    std::string keptKey = layout.FirstKey ? layout.FirstKey : "";
    while (!Source.Eof()) {
        std::string key = Source.Text(0);
        if (!key.empty()) {
            // The keys A, A, B give the header [A], two rows, the header [B] and one row. Rows of
            // one key must therefore arrive together.
            if (layout.FirstKey && key != keptKey) {
                std::string header = "[" + key + "]";
                PadTo(header, layout.HeaderWidth);
                Lines.Add(header);
                keptKey = key;
            }
            layout.WriteRow(Source, Lines);
        }
        Source.Next();
    }

    if (Kind == dkTableColumns)
        Source.UnbindMemo();
    // Views and triggers end every object with their own two empty lines.
    if (layout.FirstKey) {
        Lines.Add("");
        Lines.Add("");
    }
    Source.Close();
}
