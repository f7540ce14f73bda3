// The 100 lines of the menu benchmarks: Shift-JIS captions of 10 to 30 bytes, a shortcut on every
// third, a separator every tenth, some checked, radio or disabled, a 16 x 16 glyph on a third.
#pragma once

#include "framework/ImgList.h"
#include "framework/Menus.h"

#include <functional>
#include <string>
#include <vector>

struct BenchMenuLine
{
    bool Separator = false;
    std::string Caption;
    TShortCut ShortCut = 0;
    int ImageIndex = -1;
    bool Checked = false, Radio = false, Enabled = true;
};

inline std::vector<BenchMenuLine> BenchMenuLines(int Count)
{
    // Shift-JIS words (項目, 編集, 検索, 設定, 比較) and digits.
    const char* words[] = {"\x8D\x80\x96\xDA", "\x95\xD2\x8F\x57", "\x8C\x9F\x8D\xF5", "\x90\xDD\x92\xE8",
                           "\x94\xE4\x8A\x72"};
    std::vector<BenchMenuLine> lines(Count);
    for (int i = 0; i < Count; ++i) {
        BenchMenuLine& line = lines[i];
        if (i % 10 == 9) {
            line.Separator = true;
            continue;
        }
        size_t length = 10 + (i * 7) % 21;
        line.Caption = std::to_string(i) + " ";
        for (int w = i; line.Caption.size() + 4 <= length; ++w)
            line.Caption += words[w % 5];
        while (line.Caption.size() < length)
            line.Caption += static_cast<char>('a' + line.Caption.size() % 26);
        if (i % 3 == 0)
            line.ShortCut = static_cast<TShortCut>(i % 2 ? scCtrl | ('A' + i % 26) : VK_F1 + i % 12);
        if (i % 3 == 1)
            line.ImageIndex = i % 4;
        line.Checked = i % 7 == 0 || i % 11 == 4;
        line.Radio = i % 11 == 4;
        line.Enabled = i % 13 != 5;
    }
    return lines;
}

// Four 16 x 16 ring glyphs in red, green, blue and navy.
inline void AddBenchMenuGlyphs(TImageList* Images)
{
    Images->SetSize(16, 16);
    const TColor colours[] = {clRed, clGreen, clBlue, clNavy};
    for (TColor c : colours)
        Images->AddPattern({"................", "...xxxxxxxxxx...", "..xx........xx..", "..x..xxxxxx..x..",
                            "..x.xx....xx.x..", "..x.x......x.x..", "..x.x..xx..x.x..", "..x.x..xx..x.x..",
                            "..x.x......x.x..", "..x.xx....xx.x..", "..x..xxxxxx..x..", "..xx........xx..",
                            "...xxxxxxxxxx...", "................", "................", "................"},
                           {{'x', c}});
}

// Runs a menu loop's first-idle action and clears it: WM_ENTERIDLE comes at every idle.
inline void RunFirstIdle(std::function<void()>& Action)
{
    std::function<void()> action;
    action.swap(Action);
    if (action)
        action();
}
