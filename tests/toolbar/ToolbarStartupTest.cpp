#include "ui/toolbar/ToolbarStartup.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace {

// The library is started once for the whole run, as a program's start-up does, with the menu
// font of a Japanese system.
class ToolbarLibraryEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        harness::UseJapaneseMenuFont();
        StartToolbarLibrary();
    }
    void TearDown() override { StopToolbarLibrary(); }
};

const testing::Environment* const Started = testing::AddGlobalTestEnvironment(new ToolbarLibraryEnvironment);

} // namespace
