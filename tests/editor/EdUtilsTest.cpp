#include "editor/EdUtils.h"

#include <gtest/gtest.h>

TEST(EdUtils, Smoke) { EXPECT_EQ(CharAt("ab", 2), 'b'); }
