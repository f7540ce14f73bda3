// Times a query the way the dump program runs one.
//
//   query_bench CONNECT_STRING OUT_FILE STATEMENT
//
// Opens a silent database on CONNECT_STRING (the client found as the dump program finds it)
// and a query with FetchExact -1, so that Open executes the statement and fetches every row.
// The walk then reads AsString of every field of every row and writes the rows to OUT_FILE as
// sqlite3's list mode does: "|" between fields, LF after a row, null as nothing. Last, the
// cursor's number of blocks of its size is allocated once more in fresh memory, for the floor
// that the machine's first touch of memory puts under the open.
// Prints "name: value" lines: seconds measured in the process, the rows, the private bytes the
// open left held per row and the text bytes per row.
#include "BenchClock.h"

#include "oracle/OciLibBuff.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibQuery.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

long long PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        throw Exception("GetProcessMemoryInfo failed");
    // Wine leaves PrivateUsage at zero; PagefileUsage is the same commit charge on Windows.
    const SIZE_T bytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return static_cast<long long>(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: query_bench CONNECT_STRING OUT_FILE STATEMENT\n");
        return 2;
    }
    try {
        auto owner = std::make_unique<TComponent>(nullptr);
        auto* database = new TOCIDatabase(owner.get());
        database->SetLoginPrompt(false);
        database->SetSilentMode(true);
        database->DefaultFetchParams()->SetFetchExact(-1);
        database->SetConnectString(argv[1]);
        database->Open();

        auto* query = new TOCIQuery(owner.get());
        query->FetchParams()->SetFetchExact(-1);
        query->SQL()->Clear();
        query->SQL()->Add(argv[3]);

        const long long before = PrivateBytes();
        double start = Seconds();
        query->Open();
        const double open = Seconds() - start;
        const long long held = PrivateBytes() - before;

        // The rows go to the file as they are walked, through a buffer of 64 KB, as sqlite3's
        // list mode writes them through its standard output.
        FILE* f = std::fopen(argv[2], "wb");
        if (!f)
            throw Exception(std::string("cannot write ") + argv[2]);
        constexpr size_t kBuffer = 64 * 1024;
        std::string out;
        out.reserve(kBuffer);
        bool written = true;
        auto flush = [&] {
            written = written && std::fwrite(out.data(), 1, out.size(), f) == out.size();
            out.clear();
        };
        long long rows = 0, text = 0;
        start = Seconds();
        TFields* fields = query->Fields();
        const int count = fields->Count();
        for (; !query->Eof(); query->Next()) {
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    out += '|';
                const std::string value = fields->Fields(i)->AsString();
                text += static_cast<long long>(value.size());
                out += value;
            }
            out += '\n';
            ++rows;
            if (out.size() >= kBuffer - 4096)
                flush();
        }
        flush();
        if (std::fclose(f) != 0 || !written)
            throw Exception(std::string("cannot write ") + argv[2]);
        const double walk = Seconds() - start;

        // The floor under the open's cursor memory: as many blocks of the same size again, in
        // fresh memory, while the query still holds its own.
        const TOCIDeadCursor* cursor = query->Cursor();
        const int blocks = cursor ? cursor->BlockCount() : 0;
        const size_t blockSize = cursor ? cursor->BlockSize() : 0;
        std::vector<void*> fresh;
        fresh.reserve(static_cast<size_t>(blocks));
        start = Seconds();
        for (int b = 0; b < blocks; ++b)
            fresh.push_back(std::calloc(1, blockSize));
        const double freshBlocks = Seconds() - start;
        for (void* p : fresh)
            std::free(p);

        query->Close();
        database->Close();
        const double perRow = rows > 0 ? static_cast<double>(held) / rows : 0;
        const double textPerRow = rows > 0 ? static_cast<double>(text) / rows : 0;
        std::printf("rows: %lld\nopen_s: %.3f\nwalk_s: %.3f\nheld_per_row: %.1f\ntext_per_row: %.1f\n"
                    "blocks: %d\nblock_size: %zu\nfresh_blocks_s: %.3f\n",
                    rows, open, walk, perRow, textPerRow, blocks, blockSize, freshBlocks);
        std::fflush(stdout);
    } catch (const Exception& e) {
        std::fprintf(stderr, "query_bench: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
