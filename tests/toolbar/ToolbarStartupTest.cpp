#include "ui/toolbar/ToolbarStartup.h"

#include "WindowHarness.h"
#include "framework/Forms.h"

#include <gtest/gtest.h>

namespace {

// The library is started once for the whole run, as a program's start-up does (the library's
// start, then the application's initialization), with the menu font of a Japanese system.
class ToolbarLibraryEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        harness::UseJapaneseMenuFont();
        StartToolbarLibrary();
        Application->Initialize();
    }
    void TearDown() override { StopToolbarLibrary(); }
};

const testing::Environment* const Started = testing::AddGlobalTestEnvironment(new ToolbarLibraryEnvironment);

} // namespace
