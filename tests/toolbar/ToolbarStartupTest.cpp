#include "ui/toolbar/ToolbarStartup.h"

#include <gtest/gtest.h>

namespace {

// The library is started once for the whole run, as a program's start-up does.
class ToolbarLibraryEnvironment : public testing::Environment
{
public:
    void SetUp() override { StartToolbarLibrary(); }
    void TearDown() override { StopToolbarLibrary(); }
};

const testing::Environment* const Started = testing::AddGlobalTestEnvironment(new ToolbarLibraryEnvironment);

} // namespace
