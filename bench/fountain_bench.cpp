// Times the editor fountain's parser as the text model runs it, each measure in a process of
// its own. Prints "name: value" lines, ending with the peak memory.
//
//   fountain_bench colour sql|pascal IN WRAP   load IN (word wrap at WRAP, 0 for off), then
//                                              ReparseAll with full brackets, then the walk
//                                              painting does over every row
//   fountain_bench typing sql|pascal IN ROWS   IN's lines repeated to ROWS rows, fully parsed;
//                                              1000 one-byte inserts through ReplaceRows spread
//                                              over the rows, then "/*" typed at the top and
//                                              deleted again
//   fountain_bench road fountain|null IN       Add of every line of IN inside BeginUpdate and
//                                              EndUpdate, the parser a default TEditorFountain's
//                                              or none
//   fountain_bench memory parsed|plain IN ROWS IN's lines repeated to ROWS rows, then fully
//                                              parsed with the SQL fountain or not at all
//   fountain_bench mail BYTES                  rows of BYTES digits and commas scanned with Mail
//                                              on, 4 MB in all
//
// IN is read whole before the clock starts; its lines end at CR LF.
#include "editor/EditorFountain.h"
#include "editor/EditorLines.h"

#include "BenchClock.h"
#include "BenchText.h"
#include "BenchView.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The lines of Text repeated until there are Rows of them, as one CR LF text.
std::string Repeated(const std::string& Text, int Rows)
{
    std::vector<std::string_view> lines = LinesOf(Text);
    std::string result;
    for (int i = 0; i < Rows; ++i)
        result.append(lines[size_t(i) % lines.size()]).append("\r\n");
    return result;
}

// The editor the rows are attached to: it hands out its fountain's parser, or none.
class TBenchEditor : public TBenchView
{
public:
    void SetCaretByte(int, int) override {}
    // The rows' last-change record holds only while they tell of the change.
    void RowsChanged() override
    {
        if (Rows)
            RowsParsed = Rows->LastChange().RowsParsed;
    }
    bool Focused() const override { return false; }
    bool InitBracketsFull() const override { return BracketsFull; }
    int TabSpaceCount() const override { return 8; }
    TRowParser* CreateParser() override
    {
        // Kept while the fountain stays, as the editor control keeps its parser.
        if (Fountain != ParserFountain) {
            Parser = Fountain ? Fountain->CreateParser() : nullptr;
            ParserFountain = Fountain;
        }
        return Parser.get();
    }
    std::unique_ptr<TRowParser> Parser;
    TFountain* ParserFountain = nullptr;

    TFountain* Fountain = nullptr;
    bool BracketsFull = true;
    const TEditorScreenStrings* Rows = nullptr;
    int RowsParsed = 0;
};

void AddBracket(TEditorFountain& Fountain, const char* Left, const char* Right)
{
    auto* item = static_cast<TFountainBracketItem*>(Fountain.Brackets()->Add());
    item->SetLeftBracket(Left);
    item->SetRightBracket(Right);
}

const char SqlWords[] =
    "ADD,ALL,ALTER,AND,ANY,AS,ASC,BEGIN,BETWEEN,BY,CASE,CHAR,CHECK,CLOB,COLUMN,COMMENT,COMMIT,"
    "CONNECT,CONSTRAINT,CREATE,CURSOR,DATE,DECLARE,DEFAULT,DELETE,DESC,DISTINCT,DROP,ELSE,END,"
    "EXCEPTION,EXISTS,EXIT,FETCH,FOR,FOREIGN,FROM,FUNCTION,GRANT,GROUP,HAVING,IF,IN,INDEX,INNER,"
    "INSERT,INTEGER,INTERSECT,INTO,IS,JOIN,KEY,LEFT,LIKE,LOOP,MERGE,MINUS,MODIFY,NOT,NULL,NUMBER,"
    "NVL,OF,ON,OPEN,OR,ORDER,OUTER,PACKAGE,PRIMARY,PRIOR,PROCEDURE,RAISE,RAW,REFERENCES,RENAME,"
    "REPLACE,RETURN,REVOKE,RIGHT,ROLLBACK,ROWNUM,SELECT,SEQUENCE,SET,START,SYNONYM,SYSDATE,TABLE,"
    "THEN,TIMESTAMP,TO,TRIGGER,TRUNCATE,UNION,UNIQUE,UPDATE,USING,VALUES,VARCHAR2,VIEW,WHEN,WHERE,"
    "WHILE,WITH";
const char PascalWords[] =
    "and,array,as,asm,begin,case,class,const,constructor,destructor,div,do,downto,else,end,except,"
    "exports,file,finalization,finally,for,function,goto,if,implementation,in,inherited,"
    "initialization,inline,interface,is,label,library,mod,nil,not,object,of,or,out,packed,"
    "procedure,program,property,raise,record,repeat,resourcestring,set,shl,shr,string,then,"
    "threadvar,to,try,type,unit,until,uses,var,while,with,xor";

// The benchmark's fountains, with a colour set for every token class.
std::unique_ptr<TEditorFountain> NewFountain(const std::string& Kind)
{
    std::unique_ptr<TEditorFountain> fountain(CreateStoreComponent<TEditorFountain>(nullptr));
    TStringList words;
    fountain->SetQuotation("'");
    if (Kind == "sql") {
        fountain->SetCommenter("--");
        AddBracket(*fountain, "/*", "*/");
        AddBracket(*fountain, "\"", "\"");
        words.SetCommaText(SqlWords);
    } else if (Kind == "pascal") {
        fountain->SetCommenter("//");
        AddBracket(*fountain, "{", "}");
        AddBracket(*fountain, "(*", "*)");
        fountain->SetControlCode(true);
        fountain->SetHexPrefix("$");
        words.SetCommaText(PascalWords);
    } else {
        std::fprintf(stderr, "fountain_bench: the fountain is sql or pascal, not %s\n", Kind.c_str());
        std::exit(2);
    }
    fountain->SetReserveWordList(&words);
    fountain->SetAllColor(0x0000C0);
    fountain->EditorBrackets()->SetColor(0x008000);
    fountain->Reserve()->SetColor(0x800000);
    return fountain;
}

// Attached rows with their line list.
struct TBenchRows
{
    TBenchRows()
    {
        rows->Attach(&editor);
        editor.Rows = rows.get();
    }
    ~TBenchRows() { rows->Detach(&editor); }

    std::shared_ptr<TEditorScreenStrings> rows = std::make_shared<TEditorScreenStrings>();
    TBenchEditor editor;
    TEditorStrings lines{&editor, rows};
};

// What painting does: every row scanned from its stored state, a wrapped row with the next
// row's text behind it, up to its own end, each token's colour asked. Returns the tokens.
long long Walk(TFountain& Fountain, const TEditorScreenStrings& Rows, long long& Coloured)
{
    std::unique_ptr<TFountainParser> parser = Fountain.CreateParser();
    std::string joined;
    long long tokens = 0;
    for (int r = 0; r < Rows.Count(); ++r) {
        std::string_view text = Rows.Text(r);
        std::string_view view = text;
        if (Rows.RowKind(r) == rkWrapped && r + 1 < Rows.Count()) {
            joined.assign(text).append(Rows.Text(r + 1));
            view = joined;
        }
        parser->Start(view, Rows.RowAttributeData(r));
        while (parser->NextToken() != 0 && size_t(parser->TokenStart()) < text.size()) {
            ++tokens;
            if (parser->TokenColor())
                ++Coloured;
        }
    }
    return tokens;
}

void PrintMemory()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("peak_working_set_bytes: %llu\n", static_cast<unsigned long long>(pmc.PeakWorkingSetSize));
    std::printf("peak_working_set_mb: %.1f\npeak_pagefile_mb: %.1f\n", pmc.PeakWorkingSetSize / 1048576.0,
                pmc.PeakPagefileUsage / 1048576.0);
}

int Colour(const std::string& Kind, const char* In, int Wrap)
{
    std::unique_ptr<TEditorFountain> fountain = NewFountain(Kind);
    std::string text = ReadAll(In);
    TBenchRows b;
    if (Wrap > 0) {
        b.rows->WrapOption().SetWrapByte(Wrap);
        b.lines.SetWordWrap(true);
    }
    b.lines.SetText(text);
    b.editor.Fountain = fountain.get();
    double t0 = Seconds();
    b.rows->ReparseAll();
    double t1 = Seconds();
    long long coloured = 0;
    long long tokens = Walk(*fountain, *b.rows, coloured);
    double t2 = Seconds();
    std::printf("bytes: %zu\nrows: %d\ntokens: %lld\ncoloured: %lld\n", text.size(), b.rows->Count(), tokens,
                coloured);
    std::printf("parse_s: %.3f\nwalk_s: %.3f\ntotal_s: %.3f\n", t1 - t0, t2 - t1, t2 - t0);
    return 0;
}

// Bytes into a row at At, through ReplaceRows; wrap is off, so a row is a line.
void InsertBytes(TEditorScreenStrings& Rows, int Row, size_t At, std::string_view Bytes)
{
    std::string_view old = Rows.Text(Row);
    At = std::min(At, old.size());
    std::string line;
    line.reserve(old.size() + Bytes.size() + 2);
    line.append(old, 0, At).append(Bytes).append(old, At).append("\r\n");
    Rows.ReplaceRows(Row, 1, line);
}

// Five rounds of 1000 one-byte inserts spread over the rows, the fastest round's time per
// edit reported (the machine is shared); then "/*" typed at the start of the first statement
// row outside a comment and deleted again.
int Typing(const std::string& Kind, const char* In, int Rows)
{
    std::unique_ptr<TEditorFountain> fountain = Kind == "none" ? nullptr : NewFountain(Kind);
    std::string text = Repeated(ReadAll(In), Rows);
    TBenchRows b;
    b.editor.Fountain = fountain.get();
    b.lines.SetText(text);
    text.clear();
    text.shrink_to_fit();
    TEditorScreenStrings& rows = *b.rows;
    const int edits = 1000, rounds = 5, count = rows.Count();
    double best = 1e9;
    long long changed = 0;
    for (int round = 0; round < rounds; ++round) {
        double t0 = Seconds();
        for (int i = 0; i < edits; ++i) {
            const int row = int((long long)count * i / edits + (i + round) % 7);
            InsertBytes(rows, row, rows.Text(row).size() / 2, "x");
            changed += b.editor.RowsParsed;
        }
        best = std::min(best, Seconds() - t0);
    }
    int top = 0;
    while (top + 1 < count && (rows.BracketIndex(top) != -1 || rows.BracketIndex(top + 1) != -1 ||
                               rows.Text(top).empty() || rows.Text(top)[0] < 'A' || rows.Text(top)[0] > 'Z'))
        ++top;
    const std::string line(rows.Text(top));
    double t1 = Seconds();
    InsertBytes(rows, top, 0, "/*");
    double t2 = Seconds();
    const int openChanged = b.editor.RowsParsed;
    rows.ReplaceRows(top, 1, line + "\r\n");
    double t3 = Seconds();
    const int closeChanged = b.editor.RowsParsed;
    std::printf("rows: %d\nedits: %d\nrows_changed: %lld\n", count, edits * rounds, changed);
    std::printf("edit_us: %.1f\n", best / edits * 1e6);
    std::printf("comment_row: %d\n", top);
    std::printf("open_comment_us: %.1f\nopen_comment_rows: %d\n", (t2 - t1) * 1e6, openChanged);
    std::printf("close_comment_us: %.1f\nclose_comment_rows: %d\n", (t3 - t2) * 1e6, closeChanged);
    return 0;
}

int Road(const std::string& Parser, const char* In)
{
    std::unique_ptr<TEditorFountain> fountain(CreateStoreComponent<TEditorFountain>(nullptr));
    std::string input = ReadAll(In);
    std::vector<std::string_view> source = LinesOf(input);
    TBenchRows b;
    b.editor.BracketsFull = false;
    if (Parser == "fountain")
        b.editor.Fountain = fountain.get();
    else if (Parser != "null") {
        std::fprintf(stderr, "fountain_bench: the road's parser is fountain or null\n");
        return 2;
    }
    double t0 = Seconds();
    b.lines.Clear();
    b.lines.BeginUpdate();
    for (std::string_view line : source)
        b.lines.Add(std::string(line));
    b.lines.EndUpdate();
    double t1 = Seconds();
    std::printf("lines: %d\nfill_s: %.3f\n", b.lines.Count(), t1 - t0);
    return 0;
}

int Memory(const std::string& Mode, const char* In, int Rows)
{
    std::unique_ptr<TEditorFountain> fountain = NewFountain("sql");
    std::string text = Repeated(ReadAll(In), Rows);
    TBenchRows b;
    b.lines.SetText(text);
    text.clear();
    text.shrink_to_fit();
    if (Mode == "parsed") {
        b.editor.Fountain = fountain.get();
        b.rows->ReparseAll();
    } else if (Mode != "plain") {
        std::fprintf(stderr, "fountain_bench: memory is parsed or plain\n");
        return 2;
    }
    int open = 0;
    for (int r = 0; r < b.rows->Count(); ++r)
        open += b.rows->BracketIndex(r) >= 0;
    std::printf("rows: %d\nrows_in_bracket: %d\n", b.rows->Count(), open);
    return 0;
}

int Mail(int Bytes)
{
    std::unique_ptr<TEditorFountain> fountain(CreateStoreComponent<TEditorFountain>(nullptr));
    fountain->SetMail(true);
    std::string row;
    for (int i = 0; int(row.size()) < Bytes; ++i)
        row.append(1, char('0' + i % 10)).append(",");
    row.resize(size_t(Bytes));
    const int runs = std::max(1, (4 << 20) / Bytes);
    std::unique_ptr<TFountainParser> parser = fountain->CreateParser();
    long long tokens = 0;
    double t0 = Seconds();
    for (int i = 0; i < runs; ++i) {
        parser->Start(row, TRowAttributeData());
        while (parser->NextToken() != 0)
            ++tokens;
    }
    double t1 = Seconds();
    std::printf("bytes: %d\nruns: %d\ntokens: %lld\nmail_bytes_tested: %zu\n", Bytes, runs, tokens,
                parser->MailBytesTested());
    std::printf("total_s: %.3f\ns_per_mb: %.4f\n", t1 - t0, (t1 - t0) / (double(Bytes) * runs / 1048576.0));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (mode == "colour" && argc == 5)
        rc = Colour(argv[2], argv[3], std::atoi(argv[4]));
    else if (mode == "typing" && argc == 5)
        rc = Typing(argv[2], argv[3], std::atoi(argv[4]));
    else if (mode == "road" && argc == 4)
        rc = Road(argv[2], argv[3]);
    else if (mode == "memory" && argc == 5)
        rc = Memory(argv[2], argv[3], std::atoi(argv[4]));
    else if (mode == "mail" && argc == 3)
        rc = Mail(std::atoi(argv[2]));
    else
        std::fprintf(stderr, "usage: fountain_bench colour|typing|road|memory|mail ... (see the source)\n");
    if (rc == 0)
        PrintMemory();
    std::fflush(stdout);
    ExitProcess(rc);
}
