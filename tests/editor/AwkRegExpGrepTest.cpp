// Differential test against GNU grep -E: the references are written into the build tree by
// tests/editor/grep-refs.py when the tests are built; AWKREGEXP_REFERENCES names the folder.
#include "editor/AwkRegExp.h"

#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole file in binary mode, so a CR before the line feed stays in the line, and splits
// it at LF. A last piece without a closing LF is dropped. A file that can't be opened gives an
// empty vector, which the size checks in the test then report.
std::vector<std::string> ReadLines(const std::string& FileName)
{
    std::vector<std::string> lines;
    FILE* f = fopen(FileName.c_str(), "rb");
    if (!f)
        return lines;
    std::string data;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        data.append(buf, n);
    fclose(f);
    size_t start = 0;
    for (size_t nl; (nl = data.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(data.substr(start, nl - start));
    return lines;
}

// One pattern with the results expected for it. Line numbers count from 1, and Matches is compared
// only when WithMatches is set.
struct TReference
{
    std::string Corpus, Pattern;
    bool WithMatches = false;
    std::vector<int> Lines;
    std::vector<std::pair<int, std::string>> Matches;
};

// A "#P " line opens a record, and the "L" and "O " lines after it add to the latest one; before
// the first record they are skipped. With "#P A 1", a tab and "ab+", index 3 gives corpus A, index
// 5 the match flag, and the text after the first tab the pattern, so a pattern may itself contain
// tabs.
std::vector<TReference> ReadReferences(const std::string& FileName)
{
    std::vector<TReference> refs;
    for (const std::string& line : ReadLines(FileName)) {
        if (line.rfind("#P ", 0) == 0) {
            TReference r;
            r.Corpus = line.substr(3, 1);
            r.WithMatches = line[5] == '1';
            r.Pattern = line.substr(line.find('\t') + 1);
            refs.push_back(std::move(r));
        } else if (line.rfind("L", 0) == 0 && !refs.empty()) {
            std::istringstream in(line.substr(1));
            for (int n; in >> n;)
                refs.back().Lines.push_back(n);
        } else if (line.rfind("O ", 0) == 0 && !refs.empty()) {
            const size_t tab = line.find('\t');
            refs.back().Matches.emplace_back(std::stoi(line.substr(2, tab - 2)), line.substr(tab + 1));
        }
    }
    return refs;
}

}  // namespace

TEST(AwkRegExpGrep, SameLinesAndMatchesAsGrep)
{
    const char* folder = getenv("AWKREGEXP_REFERENCES");
    ASSERT_NE(folder, nullptr) << "AWKREGEXP_REFERENCES is not set";
    const std::string dir = folder;
    const std::map<std::string, std::vector<std::string>> corpora = {
        {"A", ReadLines(dir + "/ascii.txt")}, {"J", ReadLines(dir + "/ja.txt")}};
    const std::vector<TReference> refs = ReadReferences(dir + "/refs.txt");
    // Missing or cut-off files read as few or no lines, so without these checks the loop could
    // pass having compared nothing.
    ASSERT_GT(refs.size(), 300u) << dir;
    ASSERT_EQ(corpora.at("A").size(), 200u);
    ASSERT_EQ(corpora.at("J").size(), 200u);

    TAWKStr awk(nullptr);
    awk.SetLineSeparator(mcls_LF);
    int differing = 0;
    for (const TReference& ref : refs) {
        SCOPED_TRACE(ref.Corpus + ": " + ref.Pattern);
        try {
            awk.SetRegExp(ref.Pattern);
        } catch (const ERegExpParser& E) {
            // A pattern that doesn't compile counts as one difference, and the loop goes on with
            // the next one.
            ADD_FAILURE() << E.Message() << " at " << E.Position();
            ++differing;
            continue;
        }
        const std::vector<std::string>& lines = corpora.at(ref.Corpus);
        std::vector<int> matching;
        std::vector<std::pair<int, std::string>> matches;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            const std::string& line = lines[i];
            int pos, len;
            if (awk.Match(line.c_str(), pos, len))
                matching.push_back(number);
            if (!ref.WithMatches)
                continue;
            // Each further match is searched in the rest; an empty one moves one character on.
            for (size_t offset = 0; offset <= line.size();) {
                if (!awk.Match(line.c_str() + offset, pos, len))
                    break;
                // Match counts from 1 within the rest it was given: offset 4 and pos 3 give index
                // 6 of the line.
                const size_t at = offset + static_cast<size_t>(pos) - 1;
                if (len == 0) {
                    if (at >= line.size())
                        break;
                    // The step covers a whole character, since a search starting on a trail byte
                    // would take it for a character of its own. Empty matches are not recorded.
                    offset = at + static_cast<size_t>(CharLengthAt(line, at));
                    continue;
                }
                matches.emplace_back(number, line.substr(at, static_cast<size_t>(len)));
                offset = at + static_cast<size_t>(len);
            }
        }
        const bool same = matching == ref.Lines && (!ref.WithMatches || matches == ref.Matches);
        EXPECT_EQ(matching, ref.Lines);
        if (ref.WithMatches && matches != ref.Matches) {
            // Only the first difference is printed, with "none" for the side whose list has
            // already ended.
            size_t k = 0;
            while (k < matches.size() && k < ref.Matches.size() && matches[k] == ref.Matches[k])
                ++k;
            ADD_FAILURE() << "matches differ at #" << k << ": ours "
                          << (k < matches.size() ? std::to_string(matches[k].first) + " " + matches[k].second : "none")
                          << ", grep "
                          << (k < ref.Matches.size() ? std::to_string(ref.Matches[k].first) + " " + ref.Matches[k].second
                                                     : "none");
        }
        differing += !same;
    }
    EXPECT_EQ(differing, 0);
}
