// Puts the process's format settings back when a test that changes them ends.
#pragma once

#include "framework/SysUtils.h"

#include <string>

// The constructor copies the settings and the destructor writes them back, so a guard has to be
// created before the test's first change. Leaving the test early still restores them.
class TFormatSettingsGuard
{
public:
    TFormatSettingsGuard()
        : FDate(ShortDateFormat()), FTime(LongTimeFormat()), FSeparator(DecimalSeparator()),
          FDateSeparator(DateSeparator())
    {
    }
    ~TFormatSettingsGuard()
    {
        SetShortDateFormat(FDate);
        SetLongTimeFormat(FTime);
        SetDecimalSeparator(FSeparator);
        SetDateSeparator(FDateSeparator);
    }
    // A copy would write the same settings back a second time.
    TFormatSettingsGuard(const TFormatSettingsGuard&) = delete;
    TFormatSettingsGuard& operator=(const TFormatSettingsGuard&) = delete;

private:
    std::string FDate, FTime;
    char FSeparator;
    char FDateSeparator;
};
