// The control libraries as both programs run them. They start in the main routine before the
// application is initialised, in unit order: the Unicode units (the application object, the
// message hook, the lists and atoms, the popup list), the toolbar library, then the themed
// layer (drawing helpers, theme manager, default theme, nexus and warm-up thread, skin items).
// They stop in reverse when the holder goes at the main routine's end: after the forms the
// routine frees itself, and before the framework frees its application object and screen
// after the main routine, where a hook, a theme listener or an exception handler left behind
// would be called on freed objects.
#pragma once

#include "ui/theme/ThmStartup.h"
#include "ui/toolbar/ToolbarStartup.h"
#include "ui/unicode/UniLibrary.h"

class TControlLibraries
{
public:
    // A library that fails to start stops those started before it.
    TControlLibraries()
    {
        StartUnicodeLibrary();
        try {
            StartToolbarLibrary();
            try {
                StartThemedLayer();
            } catch (...) {
                StopToolbarLibrary();
                throw;
            }
        } catch (...) {
            StopUnicodeLibrary();
            throw;
        }
    }
    ~TControlLibraries()
    {
        StopThemedLayer();
        StopToolbarLibrary();
        StopUnicodeLibrary();
    }
    TControlLibraries(const TControlLibraries&) = delete;
    TControlLibraries& operator=(const TControlLibraries&) = delete;
};
