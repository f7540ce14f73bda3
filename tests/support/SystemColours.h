// System colours that tests of painted windows work their expected values out from: set for
// a test and put back after it.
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

