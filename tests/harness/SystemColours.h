// System colours that tests of painted windows work their expected values out from: set for
// a test and put back after it, also when the test fails.
#pragma once

#include <windows.h>

#include <iterator>

// Button face $F0F0F0, highlight $FA9630, button shadow $A0A0A0, inactive caption $D1B499,
// menu text black, window white, window text black.
class SystemColours
{
public:
    SystemColours()
    {
        for (size_t i = 0; i < std::size(kIndexes); ++i)
            FSaved[i] = GetSysColor(kIndexes[i]);
        const COLORREF values[] = {0xF0F0F0, 0xFA9630, 0xA0A0A0, 0xD1B499, 0x000000, 0xFFFFFF, 0x000000};
        SetSysColors(static_cast<int>(std::size(kIndexes)), kIndexes, values);
    }
    ~SystemColours() { SetSysColors(static_cast<int>(std::size(kIndexes)), kIndexes, FSaved); }

private:
    static constexpr INT kIndexes[] = {COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_BTNSHADOW, COLOR_INACTIVECAPTION,
                                       COLOR_MENUTEXT, COLOR_WINDOW, COLOR_WINDOWTEXT};
    COLORREF FSaved[std::size(kIndexes)];
};


// One system colour set for a scope and put back at its end.
class SystemColour
{
public:
    SystemColour(INT Index, COLORREF Value) : FIndex(Index), FSaved(GetSysColor(Index))
    {
        SetSysColors(1, &FIndex, &Value);
    }
    SystemColour(const SystemColour&) = delete;
    SystemColour& operator=(const SystemColour&) = delete;
    ~SystemColour() { SetSysColors(1, &FIndex, &FSaved); }

private:
    INT FIndex;
    COLORREF FSaved;
};
