// Times the editor's line list as the programs use it, against the plain floor, each run
// in a process of its own. Prints "name: value" lines, ending with the peak memory.
//
//   lines_bench dump IN OUT       Clear, BeginUpdate, Add per line, EndUpdate, SaveToFile
//   lines_bench floor IN OUT      the lines into a std::vector<std::string>, one buffered write
//   lines_bench editor IN OUT     dump's road through a hidden editor control's Lines (its
//                                 default fountain parses), then its window on a 0 by 0 form,
//                                 then SaveToFile; prints window_s beside fill_s and save_s
//   lines_bench wraptext IN OUT   Text := the file with word wrap on at 80, rows saved
//   lines_bench wrapadd IN OUT    Add line by line with word wrap on at 80, rows saved
//
// IN is read whole before the clock starts; its lines end at CR LF.
#include "editor/EditorLines.h"
#include "editor/control/EdEditor.h"
#include "framework/Forms.h"

#include "BenchClock.h"
#include "BenchText.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void SaveRows(const TEditorStrings& Lines, const char* FileName)
{
    // Every row followed by CR LF, the form GNU fold gives.
    TFileStream out(FileName, fmCreate);
    std::string buffer;
    const TEditorScreenStrings& rows = Lines.Rows();
    for (int r = 0; r < rows.Count(); ++r) {
        buffer += rows.Text(r);
        buffer += "\r\n";
        if (buffer.size() > 65536) {
            out.WriteBuffer(buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    out.WriteBuffer(buffer.data(), buffer.size());
}

// The dump program's road into a line list.
void FillDump(TEditorStrings& List, const std::vector<std::string_view>& Source)
{
    List.Clear();
    List.BeginUpdate();
    for (std::string_view line : Source)
        List.Add(std::string(line));
    List.EndUpdate();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: lines_bench dump|floor|wraptext|wrapadd IN OUT\n");
        return 2;
    }
    std::string mode = argv[1];
    const char* out = argv[3];
    std::string input = ReadAll(argv[2]);
    std::vector<std::string_view> source = LinesOf(input);

    double t0 = Seconds(), t1 = 0, t2 = 0, window = 0;
    int lines = 0, rows = 0;
    bool same = true;
    if (mode == "floor") {
        std::vector<std::string> kept;
        for (std::string_view line : source)
            kept.emplace_back(line);
        t1 = Seconds();
        size_t total = 0;
        for (const std::string& line : kept)
            total += line.size() + 2;
        std::string buffer;
        buffer.reserve(total);
        for (const std::string& line : kept)
            buffer.append(line).append("\r\n");
        TFileStream file(out, fmCreate);
        file.WriteBuffer(buffer.data(), buffer.size());
        t2 = Seconds();
        lines = rows = static_cast<int>(kept.size());
    } else if (mode == "dump") {
        TEditorStrings list;
        FillDump(list, source);
        t1 = Seconds();
        list.SaveToFile(out);
        t2 = Seconds();
        lines = list.Count();
        rows = list.Rows().Count();
    } else if (mode == "editor") {
        // As the dump program: the form and its editor first, the lines, then the window.
        Application->Initialize();
        TForm* form = CreateForm<TForm>(Application);
        form->SetBounds(0, 0, 0, 0);
        t0 = Seconds();
        TTextEditor* editor = CreateTextEditor<TTextEditor>(form);
        editor->SetReadOnly(true);
        TEditorStrings& list = *editor->Lines();
        FillDump(list, source);
        t1 = Seconds();
        editor->SetParent(form);
        form->Show();
        editor->HandleNeeded();
        const double shown = Seconds();
        window = shown - t1;
        list.SaveToFile(out);
        // fill_s, save_s and total_s leave the window out; window_s is its own.
        t2 = Seconds() - window;
        lines = list.Count();
        rows = list.Rows().Count();
        if (!editor->HandleAllocated())
            same = false;
    } else if (mode == "wraptext" || mode == "wrapadd") {
        TEditorStrings list;
        list.Rows().WrapOption().SetWrapByte(80);
        list.SetWordWrap(true);
        if (mode == "wraptext") {
            list.SetText(input);
        } else {
            list.Clear();
            for (std::string_view line : source)
                list.Add(std::string(line));
        }
        t1 = Seconds();
        same = list.Text() == input;
        t2 = t1;
        lines = list.Count();
        rows = list.Rows().Count();
        SaveRows(list, out);
    } else {
        std::fprintf(stderr, "lines_bench: unknown mode %s\n", mode.c_str());
        return 2;
    }

    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("lines: %d\nrows: %d\n", lines, rows);
    std::printf("fill_s: %.3f\nsave_s: %.3f\ntotal_s: %.3f\nwindow_s: %.4f\n", t1 - t0, t2 - t1, t2 - t0, window);
    std::printf("text_same: %s\n", same ? "yes" : "NO");
    std::printf("peak_working_set_mb: %.1f\npeak_pagefile_mb: %.1f\n", pmc.PeakWorkingSetSize / 1048576.0,
                pmc.PeakPagefileUsage / 1048576.0);
    std::fflush(stdout);
    ExitProcess(0);
}
