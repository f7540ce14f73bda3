// Times cached edits written back by a query's own update generator.
//
//   edit_bench CONNECT_STRING ROWS OUT_PREFIX
//
// On the empty table EB_ROWS (ID key, NAME and NOTE texts, AMOUNT number, MADE date) a query
// with cached updates appends ROWS records and posts them, then applies them in one
// transaction (the cursor's ApplyUpdates and CommitUpdates, the database's Commit); the same
// again into EB_COPY with the generator's UpdateChangedFields false (one insert text). It then
// changes NAME of every row and applies the change twice: with the generator's
// UpdateChangedFields true (a text generated and prepared a row) and false (one text).
// Between the two, the floor: the same update through one plain query, ExecSQL a row.
// Writes the tables' rows in the end to OUT_PREFIX + "rows.txt" and + "copy.txt" as sqlite3's
// list mode does, ordered by ID,
// the number with two decimals and the date as YYYY-MM-DD. Prints "name: value" lines.
#include "BenchClock.h"

#include "framework/SysUtils.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibUpdateSQL.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string Columns(const char* Table) { return std::string("select ID, NAME, NOTE, AMOUNT, MADE from ") + Table; }

// The generated values, the same as the script's awk writes for sqlite3.
std::string Name(const char* Prefix, int Row)
{
    char s[32];
    std::snprintf(s, sizeof s, "%s_%05d", Prefix, Row + 1);
    return s;
}
bool NoteIsNull(int Row) { return Row % 5 == 4; }
std::string Note(int Row) { return "note " + std::to_string(Row + 1) + " of the stand-in table"; }
double Amount(int Row) { return (Row * 37 % 100000) / 4.0; }

struct TTimes
{
    double Open = 0, Edit = 0, Apply = 0;
    int Runs[TOCIUpdateSQL::kKinds] = {}; // kinds the generator was asked to run
    int Generated = 0;                    // texts it generated
};

// Counts what the query's generator does while applying.
void Watch(TOCIQuery* Query, TTimes& Times)
{
    TOCIUpdateSQL* generator = Query->OwnUpdateSQL();
    generator->SetOnApply([&Times](TObject*, TOCISQLKind Kind, bool&) { ++Times.Runs[Kind]; });
    generator->SetOnSQLGenerate([&Times](TObject*, TOCISQLKind, bool&) { ++Times.Generated; });
}

TOCIQuery* NewQuery(TComponent* Owner, const std::string& Text)
{
    auto* query = new TOCIQuery(Owner);
    query->FetchParams()->SetFetchExact(-1);
    query->SQL()->Clear();
    query->SQL()->Add(Text);
    return query;
}

void KeyOpen(TOCIQuery* Query)
{
    Query->SetCachedUpdates(true);
    Query->Open();
    TField* key = Query->FieldByName("ID");
    key->SetProviderFlags(key->ProviderFlags() | pfInKey);
}

void Apply(TOCIDatabase* Database, TOCIQuery* Query, TTimes& Times)
{
    Watch(Query, Times);
    const double start = Seconds();
    if (!Database->InTransaction())
        Database->StartTransaction();
    Query->Cursor()->ApplyUpdates(nullptr);
    Query->Cursor()->CommitUpdates(nullptr);
    Database->Commit();
    Times.Apply = Seconds() - start;
    Query->OwnUpdateSQL()->SetOnApply(nullptr);
    Query->OwnUpdateSQL()->SetOnSQLGenerate(nullptr);
}

TTimes Inserts(TOCIDatabase* Database, TComponent* Owner, const char* Table, int Rows, bool ChangedFields)
{
    TTimes t;
    TOCIQuery* query = NewQuery(Owner, Columns(Table));
    query->OwnUpdateSQL()->SetUpdateChangedFields(ChangedFields);
    double start = Seconds();
    KeyOpen(query);
    t.Open = Seconds() - start;
    const TDateTime first = EncodeDate(2026, 1, 1);
    TField* id = query->FieldByName("ID");
    TField* name = query->FieldByName("NAME");
    TField* note = query->FieldByName("NOTE");
    TField* amount = query->FieldByName("AMOUNT");
    TField* made = query->FieldByName("MADE");
    start = Seconds();
    for (int r = 0; r < Rows; ++r) {
        query->Append();
        id->SetAsInteger(r + 1);
        name->SetAsString(Name("NAME", r));
        if (!NoteIsNull(r))
            note->SetAsString(Note(r));
        amount->SetAsFloat(Amount(r));
        made->SetAsDateTime(first + r % 365);
        query->Post();
    }
    t.Edit = Seconds() - start;
    Apply(Database, query, t);
    delete query;
    return t;
}

TTimes Updates(TOCIDatabase* Database, TComponent* Owner, int Rows, bool ChangedFields, const char* Prefix)
{
    TTimes t;
    TOCIQuery* query = NewQuery(Owner, Columns("EB_ROWS") + " order by ID");
    query->OwnUpdateSQL()->SetUpdateChangedFields(ChangedFields);
    double start = Seconds();
    KeyOpen(query);
    t.Open = Seconds() - start;
    TField* name = query->FieldByName("NAME");
    start = Seconds();
    int r = 0;
    for (; !query->Eof(); query->Next(), ++r) {
        query->Edit();
        name->SetAsString(Name(Prefix, r));
        query->Post();
    }
    t.Edit = Seconds() - start;
    if (r != Rows)
        throw Exception("the table holds " + std::to_string(r) + " rows, not " + std::to_string(Rows));
    Apply(Database, query, t);
    delete query;
    return t;
}

// The floor under the generator's one prepared text: the same statement (every column set by
// the key), bound and executed a row through a plain query, in one transaction.
TTimes PlainUpdates(TOCIDatabase* Database, TComponent* Owner, int Rows, const char* Prefix)
{
    TTimes t;
    TOCIQuery* query = NewQuery(Owner, "update EB_ROWS set ID = :ID, NAME = :NAME, NOTE = :NOTE, "
                                       "AMOUNT = :AMOUNT, MADE = :MADE where ID = :OLD_ID");
    TOciParam* id = query->ParamByName("ID");
    TOciParam* name = query->ParamByName("NAME");
    TOciParam* note = query->ParamByName("NOTE");
    TOciParam* amount = query->ParamByName("AMOUNT");
    TOciParam* made = query->ParamByName("MADE");
    TOciParam* old = query->ParamByName("OLD_ID");
    id->SetDataType(ftInteger);
    name->SetDataType(ftString);
    note->SetDataType(ftString);
    amount->SetDataType(ftFloat);
    made->SetDataType(ftDateTime);
    old->SetDataType(ftInteger);
    const TDateTime first = EncodeDate(2026, 1, 1);
    const double start = Seconds();
    if (!Database->InTransaction())
        Database->StartTransaction();
    query->Prepare();
    for (int r = 0; r < Rows; ++r) {
        id->SetValue(Variant(r + 1));
        name->SetValue(Variant(Name(Prefix, r)));
        note->SetValue(NoteIsNull(r) ? Variant::Null() : Variant(Note(r)));
        amount->SetValue(Variant(Amount(r)));
        made->SetValue(Variant::FromDate(first + r % 365));
        old->SetValue(Variant(r + 1));
        query->ExecSQL();
        if (query->RowsAffected() != 1)
            throw Exception("the plain update missed row " + std::to_string(r + 1));
    }
    Database->Commit();
    t.Apply = Seconds() - start;
    delete query;
    return t;
}

void WriteRows(TComponent* Owner, const char* Table, const std::string& Path)
{
    TOCIQuery* query = NewQuery(Owner, Columns(Table) + " order by ID");
    query->Open();
    std::string out;
    char s[64];
    for (; !query->Eof(); query->Next()) {
        out += query->FieldByName("ID")->AsString() + '|' + query->FieldByName("NAME")->AsString() + '|' +
               query->FieldByName("NOTE")->AsString() + '|';
        std::snprintf(s, sizeof s, "%.2f|", query->FieldByName("AMOUNT")->AsFloat());
        out += s;
        int y = 0, m = 0, d = 0;
        DecodeDate(query->FieldByName("MADE")->AsDateTime(), y, m, d);
        std::snprintf(s, sizeof s, "%04d-%02d-%02d\n", y, m, d);
        out += s;
    }
    delete query;
    FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
        throw Exception("cannot write " + Path);
}

void Print(const char* Case, const TTimes& T)
{
    std::printf("%s_open_s: %.3f\n%s_edit_s: %.3f\n%s_apply_s: %.3f\n", Case, T.Open, Case, T.Edit, Case,
                T.Apply);
    std::printf("%s_runs:", Case);
    for (int k = 0; k < TOCIUpdateSQL::kKinds; ++k)
        if (T.Runs[k] != 0)
            std::printf(" %s %d", SQLKindName(static_cast<TOCISQLKind>(k)).c_str(), T.Runs[k]);
    std::printf(", %d texts generated\n", T.Generated);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: edit_bench CONNECT_STRING ROWS OUT_PREFIX\n");
        return 2;
    }
    const char* step = "connect";
    try {
        const int rows = std::atoi(argv[2]);
        auto owner = std::make_unique<TComponent>(nullptr);
        auto* database = new TOCIDatabase(owner.get());
        database->SetLoginPrompt(false);
        database->SetSilentMode(true);
        database->SetConnectString(argv[1]);
        database->Open();

        step = "insert";
        const TTimes insert = Inserts(database, owner.get(), "EB_ROWS", rows, true);
        Print("insert", insert);
        step = "insert_all";
        const TTimes insertAll = Inserts(database, owner.get(), "EB_COPY", rows, false);
        Print("insert_all", insertAll);
        std::fflush(stdout);
        step = "update_changed";
        const TTimes changed = Updates(database, owner.get(), rows, true, "FIRST");
        Print("update_changed", changed);
        std::fflush(stdout);
        step = "update_plain";
        Print("update_plain", PlainUpdates(database, owner.get(), rows, "PLAIN"));
        std::fflush(stdout);
        step = "update_all";
        const TTimes all = Updates(database, owner.get(), rows, false, "SECOND");
        Print("update_all", all);
        step = "write";
        WriteRows(owner.get(), "EB_ROWS", std::string(argv[3]) + "rows.txt");
        WriteRows(owner.get(), "EB_COPY", std::string(argv[3]) + "copy.txt");
        database->Close();
        std::printf("rows: %d\n", rows);
        std::fflush(stdout);
    } catch (const Exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "edit_bench: %s: %s\n", step, e.Message().c_str());
        return 1;
    }
    return 0;
}
