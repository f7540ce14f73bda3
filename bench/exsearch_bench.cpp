// Times the extended editor's search and replace on a hidden TTovikEditorEx over a Shift-JIS
// text file, through Oniguruma when "onig.dll" is reachable and the built-in engine when not.
//
//   exsearch_bench [--onig DIR] [--plain] TEXTFILE find PATTERNFILE
//   exsearch_bench [--onig DIR] [--plain] TEXTFILE replace PATTERNFILE OUTFILE
//
// PATTERNFILE: the search text on its first line and, for replace, the replacement on the
// second (Shift-JIS, LF); searched as a regular expression, or with --plain as plain text with
// case compared. find repeats FindNext from the start until none; replace runs ReplaceAllText
// and writes the text to OUTFILE. Prints
//   seconds TAB hits-or-replacements TAB engine ("onig" or "awk")
#include "editor/extended/TovikEditorEx.h"

#include "BenchClock.h"
#include "BenchText.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string Line(const std::string& Text, int Index)
{
    size_t start = 0;
    for (int i = 0; i < Index && start != std::string::npos; ++i)
        start = Text.find('\n', start) == std::string::npos ? std::string::npos : Text.find('\n', start) + 1;
    if (start == std::string::npos || start > Text.size())
        return std::string();
    const size_t end = Text.find('\n', start);
    return Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

int main(int argc, char** argv)
{
    int a = 1;
    if (argc > 2 && strcmp(argv[1], "--onig") == 0) {
        SetDllDirectoryA(argv[2]);
        a = 3;
    }
    const bool plain = a < argc && strcmp(argv[a], "--plain") == 0;
    if (plain)
        ++a;
    if (argc - a < 3 || (strcmp(argv[a + 1], "replace") == 0 && argc - a < 4)) {
        fprintf(stderr, "usage: exsearch_bench [--onig DIR] [--plain] TEXTFILE find|replace PATTERNFILE [OUTFILE]\n");
        return 2;
    }
    std::string text, patterns;
    try {
        text = ReadAll(argv[a]);
        patterns = ReadAll(argv[a + 2]);
    } catch (const Exception& E) {
        fprintf(stderr, "exsearch_bench: %s\n", E.Message().c_str());
        return 1;
    }
    const std::string op = argv[a + 1];
    std::unique_ptr<TTovikEditorEx> editor(CreateTextEditor<TTovikEditorEx>(nullptr));
    editor->SetText(text);
    editor->SetExSearchOptions(ExSearchOption(plain ? tvMatchCase : tvRegexp));
    const std::string pattern = Line(patterns, 0);
    editor->SetFindString(pattern);

    int count = 0;
    const double t0 = Seconds();
    if (op == "find") {
        editor->SetCaretByte(0, 0);
        while (editor->FindNext(pattern))
            ++count;
    } else {
        count = editor->ReplaceAllText(Line(patterns, 1), true);
    }
    const double seconds = Seconds() - t0;
    if (op == "replace") {
        FILE* f = fopen(argv[a + 3], "wb");
        if (!f)
            return 1;
        const std::string result = editor->ScreenStrings().RowsToText();
        fwrite(result.data(), 1, result.size(), f);
        fclose(f);
    }
    printf("%.3f\t%d\t%s\n", seconds, count, editor->OnigLoaded() ? "onig" : "awk");
    return 0;
}
