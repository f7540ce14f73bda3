// The search tests' editors, options and probes.
#pragma once

#include "editor/extended/TovikEditorEx.h"
#include "framework/Forms.h"

#include "WindowHarness.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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

// The process's committed memory (Wine leaves PrivateUsage at zero; PagefileUsage is the same
// charge on Windows).
inline size_t CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

// Runs Body; when it takes longer than Seconds or grows the process by more than Megabytes,
// the test program ends at once with the failure named: a replacement that never ends fails
// within seconds instead of eating the machine's memory until CTest's time-out.
inline void Bounded(const std::string& What, const std::function<void()>& Body, int Seconds = 30,
                    size_t Megabytes = 512)
{
    std::atomic<bool> done{false};
    const size_t limit = CommittedBytes() + (Megabytes << 20);
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(Seconds) * 1000;
    std::thread watch([&] {
        while (!done) {
            if (GetTickCount64() >= deadline || CommittedBytes() > limit) {
                std::fprintf(stderr, "Failure: %s did not end within %d s and %zu MB\n", What.c_str(), Seconds,
                             Megabytes);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
            Sleep(20);
        }
    });
    struct TStop
    {
        std::atomic<bool>& Done;
        std::thread& Watch;
        ~TStop()
        {
            Done = true;
            Watch.join();
        }
    } stop{done, watch};
    Body();
}

} // namespace exsearch
