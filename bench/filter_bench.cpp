// Times a client-side filter and a Locate over a query fetched whole.
//
//   filter_bench CONNECT_STRING STATEMENT KEY_FIELD FILTER REPEATS
//
// Opens a silent database on CONNECT_STRING and a query with FetchExact -1, so that Open
// executes STATEMENT and fetches every row. Then, each timed REPEATS times in the process and
// the best kept: the unfiltered walk (First, Eof/Next) counting the records, the floor; the
// walk with FILTER set through the data set's Filter and Filtered, counting the records it
// lets through (the time includes setting the filter and switching it on); a Locate of the
// last row's KEY_FIELD value from the first record, the filter off. Prints "name: value"
// lines; "located" is the located record's fields, "|" between them.
#include "BenchClock.h"

#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibFilter.h"
#include "oracle/OciLibQuery.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

long long Walk(TDataSet* DataSet)
{
    long long n = 0;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        ++n;
    return n;
}

// The data set's own filter where it has one; else the expression evaluated on each record
// of a plain walk, the cost a filter has besides its bookkeeping.
template <class TQuery>
long long FilteredWalk(TQuery* Query, const std::string& Filter, const char*& Mode)
{
    if constexpr (requires(TQuery* q) { q->SetFilter(Filter); q->SetFiltered(true); }) {
        Mode = "Filter";
        Query->SetFilter(Filter);
        Query->SetFiltered(true);
        long long n = 0;
        for (Query->First(); !Query->Eof(); Query->Next())
            ++n;
        Query->SetFiltered(false);
        return n;
    } else {
        Mode = "expression";
        TOCIExpressionParser parser;
        auto expr = parser.ParseExpression(Query, Filter, std::string(), pfFilter, 0);
        long long n = 0;
        for (Query->First(); !Query->Eof(); Query->Next())
            if (ExprIsTrue(expr->Evaluate()))
                ++n;
        return n;
    }
}

template <class TQuery>
bool LocateKey(TQuery* Query, const std::string& KeyField, const Variant& Key)
{
    if constexpr (requires(TQuery* q) { q->Locate(KeyField, Key, {}); }) {
        return Query->Locate(KeyField, Key, {});
    } else {
        TField* field = Query->FieldByName(KeyField);
        for (Query->First(); !Query->Eof(); Query->Next())
            if (field->Value() == Key)
                return true;
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: filter_bench CONNECT_STRING STATEMENT KEY_FIELD FILTER REPEATS\n");
        return 2;
    }
    const char* step = "connect";
    try {
        const std::string keyField = argv[3];
        const std::string filter = argv[4];
        const int repeats = std::max(1, std::atoi(argv[5]));
        auto owner = std::make_unique<TComponent>(nullptr);
        auto* database = new TOCIDatabase(owner.get());
        database->SetLoginPrompt(false);
        database->SetSilentMode(true);
        database->SetConnectString(argv[1]);
        database->Open();

        step = "open";
        auto* query = new TOCIQuery(owner.get());
        query->FetchParams()->SetFetchExact(-1);
        query->SQL()->Clear();
        query->SQL()->Add(argv[2]);
        double start = Seconds();
        query->Open();
        const double open = Seconds() - start;

        step = "walk";
        double walk = 1e9;
        long long rows = 0;
        for (int i = 0; i < repeats; ++i) {
            start = Seconds();
            rows = Walk(query);
            walk = std::min(walk, Seconds() - start);
        }
        query->Last();
        const Variant key = query->FieldByName(keyField)->Value();

        step = "filter";
        const char* mode = "";
        double filtered = 1e9;
        long long count = 0;
        for (int i = 0; i < repeats; ++i) {
            start = Seconds();
            count = FilteredWalk(query, filter, mode);
            filtered = std::min(filtered, Seconds() - start);
        }

        step = "locate";
        double locate = 1e9;
        bool found = false;
        for (int i = 0; i < repeats; ++i) {
            query->First();
            start = Seconds();
            found = LocateKey(query, keyField, key);
            locate = std::min(locate, Seconds() - start);
        }
        std::string located;
        if (found) {
            TFields* fields = query->Fields();
            for (int i = 0; i < fields->Count(); ++i) {
                if (i > 0)
                    located += '|';
                located += fields->Fields(i)->AsString();
            }
        }

        query->Close();
        database->Close();
        std::printf("rows: %lld\nopen_s: %.3f\nwalk_s: %.4f\nfilter_mode: %s\nfilter_s: %.4f\n"
                    "filter_count: %lld\nkey: %s\nlocate_s: %.4f\nlocated: %s\n",
                    rows, open, walk, mode, filtered, count, key.AsString().c_str(), locate,
                    found ? located.c_str() : "(not found)");
        std::fflush(stdout);
    } catch (const Exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "filter_bench: %s: %s\n", step, e.Message().c_str());
        return 1;
    }
    return 0;
}
