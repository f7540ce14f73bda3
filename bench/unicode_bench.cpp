// The Unicode message hook's cost, against the system's own loops in the same run.
//
// hook_chars: 20 000 characters, half of them above 255, posted with PostMessageW to a Unicode
// EDIT and pumped by the framework's ANSI loop with the hook installed (the hook dispatches the
// wide half itself), against the same characters pumped by a plain Unicode loop (GetMessageW,
// TranslateMessage, DispatchMessageW) without the hook. The EDIT is emptied after every batch
// of 1000, in both.
// hook_other: 100 000 posted WM_NULLs, the cost of the hook on every message of the programs'
// loops: the framework's loop with the hook against a plain ANSI loop (GetMessageA,
// TranslateMessage, DispatchMessageA) without it; the framework's loop without the hook beside.
// hook_floor: the same with, as the peer, the plain ANSI loop under an empty WH_GETMESSAGE hook
// (one that only calls the next): what any such hook costs on this system, so that the ratio
// is the part of the cost that is ours.
// Each row is the median of 7 runs.
#include "bench/BenchClock.h"
#include "framework/Forms.h"
#include "ui/unicode/UniLibrary.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_DONE = WM_APP + 1;
constexpr int kRuns = 7;

// A plain system loop until WM_DONE comes.
void SystemLoop(bool Wide)
{
    MSG msg;
    while ((Wide ? GetMessageW(&msg, nullptr, 0, 0) : GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        if (msg.message == WM_DONE)
            return;
        TranslateMessage(&msg);
        if (Wide)
            DispatchMessageW(&msg);
        else
            DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK EmptyHook(int Code, WPARAM WParam, LPARAM LParam)
{
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

std::wstring Characters()
{
    std::wstring chars;
    for (int i = 0; i < 20000; ++i)
        chars += i % 2 ? static_cast<wchar_t>(0xAC00 + i % 2000) : static_cast<wchar_t>(L'a' + i % 26);
    return chars;
}

// Posts the characters in batches of 1000, pumps each batch with Pump and empties the edit;
// the seconds taken, and whether every batch arrived whole.
double TypeInto(HWND Edit, const std::wstring& Chars, const std::function<void()>& Pump, bool& Whole)
{
    Whole = true;
    double start = Seconds();
    for (size_t at = 0; at < Chars.size(); at += 1000) {
        std::wstring batch = Chars.substr(at, 1000);
        for (wchar_t c : batch)
            PostMessageW(Edit, WM_CHAR, c, 1);
        Pump();
        wchar_t text[1100] = {};
        GetWindowTextW(Edit, text, 1100);
        Whole = Whole && batch == text;
        SetWindowTextW(Edit, L"");
    }
    return Seconds() - start;
}

double PostNulls(HWND Wnd, const std::function<void()>& Pump)
{
    double start = Seconds();
    for (int batch = 0; batch < 20; ++batch) {
        for (int i = 0; i < 5000; ++i)
            PostMessageA(Wnd, WM_NULL, 0, 0);
        Pump();
    }
    return Seconds() - start;
}

} // namespace

int main()
{
    Application->Initialize();
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 400, 30, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    HWND target = AllocateHWnd([](TMessage& m) { m.Result = DefWindowProcA(nullptr, m.Msg, m.WParam, m.LParam); });
    const std::wstring chars = Characters();
    auto framework = [] { Application->ProcessMessages(); };
    auto system = [](bool Wide) {
        return [Wide] {
            PostThreadMessageA(GetCurrentThreadId(), WM_DONE, 0, 0);
            SystemLoop(Wide);
        };
    };

    std::vector<double> ours, peer, oursOther, peerOther, bareOther, emptyHookOther;
    bool oursWhole = true, peerWhole = true, whole;
    for (int run = 0; run < kRuns; ++run) {
        peer.push_back(TypeInto(edit, chars, system(true), whole));
        peerWhole = peerWhole && whole;
        peerOther.push_back(PostNulls(target, system(false)));
        bareOther.push_back(PostNulls(target, framework));
        HHOOK empty = SetWindowsHookExA(WH_GETMESSAGE, EmptyHook, nullptr, GetCurrentThreadId());
        emptyHookOther.push_back(PostNulls(target, system(false)));
        UnhookWindowsHookEx(empty);
        StartUnicodeLibrary();
        ours.push_back(TypeInto(edit, chars, framework, whole));
        oursWhole = oursWhole && whole;
        oursOther.push_back(PostNulls(target, framework));
        StopUnicodeLibrary();
    }

    std::printf("%-11s %9s %9s %7s %12s %s\n", "row", "ours_ms", "peer_ms", "ratio", "no_hook_ms", "check");
    std::printf("%-11s %9.1f %9.1f %7.2f %12s %s\n", "hook_chars", Median(ours) * 1000, Median(peer) * 1000,
                Median(ours) / Median(peer), "-", oursWhole && peerWhole ? "whole" : "LOST");
    std::printf("%-11s %9.1f %9.1f %7.2f %12.1f %s\n", "hook_other", Median(oursOther) * 1000,
                Median(peerOther) * 1000, Median(oursOther) / Median(peerOther), Median(bareOther) * 1000, "-");
    std::printf("%-11s %9.1f %9.1f %7.2f %12.1f %s\n", "hook_floor", Median(oursOther) * 1000,
                Median(emptyHookOther) * 1000, Median(oursOther) / Median(emptyHookOther), Median(bareOther) * 1000,
                "-");
    DeallocateHWnd(target);
    DestroyWindow(edit);
    return oursWhole && peerWhole ? 0 : 1;
}
