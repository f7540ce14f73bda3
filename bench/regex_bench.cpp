// Times the regular-expression engine in the process on a Shift-JIS text file: for each
// pattern the compile time and the search over every line's text, which gives the number of
// matching lines and of all non-empty matches (the rest of a line is searched again after
// each match; an empty match moves one character on).
//
//   regex_bench TEXTFILE PATTERNFILE
//
// PATTERNFILE holds one pattern per line (Shift-JIS, LF); a line "fuzzy<TAB>pattern" is
// searched with the fuzzy-character dictionary. Prints one line per pattern:
//   pattern-number TAB compile_s TAB search_s TAB lines TAB matches TAB rewritten pattern
#include "editor/AwkRegExp.h"

#include "framework/SysUtils.h"

#include "BenchClock.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const char* Name)
{
    std::string data;
    FILE* f = fopen(Name, "rb");
    if (!f)
        return data;
    char buf[1 << 16];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        data.append(buf, n);
    fclose(f);
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: regex_bench TEXTFILE PATTERNFILE\n");
        return 2;
    }
    // Every line becomes a null-terminated text of its own, in place.
    std::string text = ReadFile(argv[1]);
    std::vector<const char*> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t next = end + 1;
        if (end > start && text[end - 1] == '\r')
            --end;
        if (end < text.size())
            text[end] = '\0';
        lines.push_back(text.c_str() + start);
        start = next;
    }
    const std::string patterns = ReadFile(argv[2]);
    int number = 0;
    for (size_t start = 0; start < patterns.size(); ++number) {
        size_t end = patterns.find('\n', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string pattern = patterns.substr(start, end - start);
        start = end + 1;
        TAWKStr awk(nullptr);
        if (pattern.rfind("fuzzy\t", 0) == 0) {
            pattern.erase(0, 6);
            awk.SetUseFuzzyCharDic(true);
        }
        const double t0 = Seconds();
        try {
            awk.SetRegExp(pattern);
        } catch (const ERegExpParser& E) {
            printf("%d\terror\t%s\n", number, E.Message().c_str());
            continue;
        }
        const double t1 = Seconds();
        // A pattern anchored at the line start matches once per line at most.
        const bool once = !pattern.empty() && pattern[0] == '^';
        long long matching = 0, matches = 0;
        for (const char* line : lines) {
            int pos, len;
            for (const char* p = line;;) {
                if (!awk.Match(p, pos, len))
                    break;
                matching += p == line;
                p += pos - 1;
                if (len == 0) {
                    if (!*p || once)
                        break;
                    p += StrCharLength(p);
                    continue;
                }
                ++matches;
                p += len;
                if (once)
                    break;
            }
        }
        const double t2 = Seconds();
        printf("%d\t%.6f\t%.3f\t%lld\t%lld\t%s\n", number, t1 - t0, t2 - t1, matching, matches,
               awk.PreProcessor().ProcessedRegExp().c_str());
        fflush(stdout);
    }
    return 0;
}
