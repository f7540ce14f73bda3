// The control libraries started in-process as both programs start them (TControlLibraries),
// and stopped again: what must hold while they run and what must be gone after, twice in
// one process.
#include "framework/Controls.h"
#include "framework/Forms.h"
#include "ui/ControlLibraries.h"
#include "ui/theme/Thm.h"
#include "ui/theme/ThmThemes.h"

#include "unicode/UnicodeTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ProgramStart, StartsInProcessAndStopsWithoutTrace)
{
    TUnicodeEdit edit;
    const std::string ofs = ControlOfsAtomName();
    const bool controlAtomBefore = GlobalFindAtomA(ControlPropName) != 0;
    const int hooksBefore = Application->HookCount();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::optional<TControlLibraries> libraries;
        libraries.emplace();
        ASSERT_EQ(ThemedLayerStarts(), 1);
        ASSERT_NE(ActiveTheme(), nullptr);
        EXPECT_EQ(ActiveTheme()->Name(), "Default");
        ASSERT_NE(ThemeManager, nullptr);
        EXPECT_TRUE(IsWindow(ThemeManager->Handle()));
        EXPECT_GT(Application->HookCount(), hooksBefore);
        EXPECT_NE(GlobalFindAtomA(ofs.c_str()), 0);
        edit.Clear();
        edit.Type(L"\uD55C");
        EXPECT_EQ(edit.Text(), L"\uD55C");

        libraries.reset();
        EXPECT_EQ(ThemedLayerStarts(), 0);
        EXPECT_EQ(ActiveTheme(), nullptr);
        EXPECT_EQ(ThemeManager, nullptr);
        edit.Clear();
        edit.Type(L"\uD55C");
        EXPECT_EQ(edit.Text(), L"?");
        EXPECT_EQ(GlobalFindAtomA(ofs.c_str()), 0);
        EXPECT_EQ(GlobalFindAtomA(ControlPropName) != 0, controlAtomBefore);
        EXPECT_EQ(Application->HookCount(), hooksBefore);
    }
}

} // namespace
