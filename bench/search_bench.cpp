// Times the editor's plain-text search in the process on Shift-JIS files from bench/gen-search.
//
//   search_bench findall TEXTFILE WORDFILE
//     The text's rows with word wrap off and on at 80; per word (WORDFILE: name TAB options TAB
//     hits TAB checksum TAB pattern) every hit forwards from the start, each search from the
//     end of the last hit, as FindText searches. Prints per word and wrap:
//       name TAB wrap TAB hits TAB checksum TAB seconds
//     (checksum: the sum of the hits' byte offsets in the text). Times are the best of three.
//   search_bench long DIR LISTFILE
//     Per long line (LISTFILE: file TAB absent TAB far TAB far-offset) one SearchText call over
//     the whole line for each pattern, direction and option set. Prints per call:
//       file TAB pattern-kind TAB direction TAB options TAB found-offset TAB seconds
#include "editor/EdSearch.h"
#include "editor/EditorScreen.h"

#include "BenchClock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each time is the best of this many runs.
constexpr int Runs = 3;

std::string ReadFile(const std::string& Name)
{
    std::string data;
    FILE* f = fopen(Name.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "search_bench: cannot read %s\n", Name.c_str());
        exit(1);
    }
    char buf[1 << 16];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        data.append(buf, n);
    fclose(f);
    return data;
}

std::vector<std::vector<std::string>> ReadTable(const std::string& Name)
{
    std::vector<std::vector<std::string>> rows;
    std::string data = ReadFile(Name);
    size_t start = 0;
    while (start < data.size()) {
        size_t nl = data.find('\n', start);
        if (nl == std::string::npos)
            nl = data.size();
        std::vector<std::string> fields;
        size_t f = start;
        for (size_t tab; (tab = data.find('\t', f)) < nl; f = tab + 1)
            fields.push_back(data.substr(f, tab - f));
        fields.push_back(data.substr(f, nl - f));
        rows.push_back(fields);
        start = nl + 1;
    }
    return rows;
}

int FindAll(const std::string& Text, int Wrap, const std::vector<std::vector<std::string>>& Words)
{
    TEditorScreenStrings screen;
    screen.SetWordWrap(Wrap > 0);
    if (Wrap > 0)
        screen.WrapOption().SetWrapByte(Wrap);
    TEditorStringList rows;
    screen.WrapText(Text, rows);
    // Offsets of the rows in the text, for the checksum only.
    std::vector<uint64_t> rowStart(rows.Count() + 1, 0);
    for (int r = 0; r < rows.Count(); ++r)
        rowStart[r + 1] = rowStart[r] + rows.Text(r).size() + (rows.RowKind(r) == rkLineEnd ? 2 : 0);
    if (rowStart.back() != Text.size()) {
        fprintf(stderr, "search_bench: the rows hold %llu bytes, the text %u\n",
                static_cast<unsigned long long>(rowStart.back()), static_cast<unsigned>(Text.size()));
        return 1;
    }
    for (const auto& w : Words) {
        if (w.size() < 5)
            continue;
        int options = soDown | (w[1] == "c" ? soMatchCase : 0);
        const std::string& pattern = w[4];
        uint64_t hits = 0, checksum = 0;
        double t = 1e9;
        for (int run = 0; run < Runs; ++run) {
            hits = checksum = 0;
            int row = 0, byte = 0;
            double t0 = Seconds();
            TRowHit hit;
            while (SearchRows(rows, row, byte, pattern, options, hit)) {
                ++hits;
                checksum += rowStart[hit.Row] + hit.Offset;
                row = hit.Row;
                byte = hit.Offset + hit.Length;
            }
            t = std::min(t, Seconds() - t0);
        }
        printf("%s\t%d\t%llu\t%llu\t%.4f\n", w[0].c_str(), Wrap, static_cast<unsigned long long>(hits),
               static_cast<unsigned long long>(checksum), t);
        fflush(stdout);
    }
    return 0;
}

int Long(const std::string& Dir, const std::vector<std::vector<std::string>>& List)
{
    struct Option
    {
        const char* Name;
        int Bits;
    };
    const Option options[] = {{"none", 0}, {"case", soMatchCase}, {"word", soWholeWord},
                              {"fuzzy", soFuzzy}, {"skip", soSkipBlanks | soSkipLineBreaks}};
    for (const auto& l : List) {
        if (l.size() < 4)
            continue;
        std::string text = ReadFile(Dir + "/" + l[0]);
        for (int kind = 0; kind < 2; ++kind) {
            const std::string& pattern = kind == 0 ? l[1] : l[2];
            for (int down = 1; down >= 0; --down) {
                for (const Option& o : options) {
                    TSearchPos pos;
                    bool found = false;
                    double t = 1e9;
                    for (int run = 0; run < Runs; ++run) {
                        pos = {down ? 0 : static_cast<int>(text.size()), 0};
                        double t0 = Seconds();
                        found = SearchText(text, pos, pattern, o.Bits | (down ? soDown : 0));
                        t = std::min(t, Seconds() - t0);
                    }
                    printf("%s\t%s\t%s\t%s\t%d\t%.4f\n", l[0].c_str(), kind == 0 ? "absent" : "far",
                           down ? "fwd" : "bwd", o.Name, found ? pos.Start : -1, t);
                    fflush(stdout);
                }
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "findall") {
        std::string text = ReadFile(argv[2]);
        auto words = ReadTable(argv[3]);
        for (int wrap : {0, 80})
            if (int rc = FindAll(text, wrap, words))
                return rc;
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "long")
        return Long(argv[2], ReadTable(argv[3]));
    fprintf(stderr, "usage: search_bench findall TEXTFILE WORDFILE | long DIR LISTFILE\n");
    return 2;
}
