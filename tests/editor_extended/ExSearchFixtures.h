// The search tests' editors, options and probes.
#pragma once

#include "editor/extended/TovikEditorEx.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <memory>
#include <string>
#include <utility>

namespace exsearch {

constexpr TTovikExSearchOptions Regexp = 1u << tvRegexp;
constexpr TTovikExSearchOptions MatchCase = 1u << tvMatchCase;
constexpr TTovikExSearchOptions Fuzzy = 1u << tvFuzzy;
constexpr TTovikExSearchOptions WholeWord = 1u << tvWholeWord;
constexpr TTovikExSearchOptions EscSeq = 1u << tvEscSeq;
constexpr TTovikExSearchOptions SelectArea = 1u << tvSelectAreaSearch;

// An editor of class T over Text, hidden unless Shown (on the tests' host form), freed at the
// end of the scope.
template <class T = TTovikEditorEx>
struct THidden
{
    explicit THidden(const std::string& Text, bool WordWrap = false, bool Shown = false)
        : E(CreateTextEditor<T>(nullptr))
    {
        if (Shown) {
            E->SetParent(harness::HostForm());
            E->HandleNeeded();
        }
        E->SetWordWrap(WordWrap);
        if (WordWrap)
            E->WrapOption()->SetWrapByte(8);
        E->SetText(Text);
    }
    T* operator->() const { return E.get(); }
    T& operator*() const { return *E; }
    std::unique_ptr<T> E;
};

// The search text and options set, as a search dialog would.
template <class T>
inline void Search(THidden<T>& Ed, const std::string& Text, TTovikExSearchOptions Options)
{
    Ed->SetExSearchOptions(Options);
    Ed->SetFindString(Text);
}

inline std::string AllText(TTovikEditorBase& E)
{
    return E.ScreenStrings().RowsToText();
}

// Text offset of the selection's start and its length, or {-1, 0} without a selection.
inline std::pair<int, int> Selected(TTovikEditorBase& E)
{
    const TEditorSelection& s = E.Selection();
    if (s.State != 2 && s.State != 3)
        return {-1, 0};
    return {static_cast<int>(E.TextOffsetOf(s.StartRow, s.StartByte)), E.SelectionBytes()};
}

} // namespace exsearch
