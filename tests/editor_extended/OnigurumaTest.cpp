// The binding of "onig.dll" with the real library, without any, and with one that lacks names.
#include "editor/Oniguruma.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

bool OnigModuleLoaded()
{
    return GetModuleHandleA("onig.dll") != nullptr;
}

}  // namespace

TEST(OnigPresent, BindsTheBuiltLibraryWithAReferenceOfItsOwn)
{
    // Editors of earlier tests may have left a reference; this one counts only its own.
    const bool before = OnigModuleLoaded();
    ASSERT_TRUE(LoadOniguruma());
    EXPECT_TRUE(OnigModuleLoaded());
    const onig::TOnigEntries& e = onig::Onig();
    EXPECT_EQ(std::string(e.onig_version()), "6.9.8");
    EXPECT_NE(std::string(e.onig_copyright()).find("K.Kosako"), std::string::npos);
    UnloadOniguruma();
    EXPECT_EQ(OnigModuleLoaded(), before);
    UnloadOniguruma();  // the handle is empty now: nothing more is released
    EXPECT_EQ(OnigModuleLoaded(), before);
}

TEST(OnigAbsent, LoadFailsAndBindsNothing)
{
    EXPECT_FALSE(LoadOniguruma());
    EXPECT_FALSE(OnigModuleLoaded());
    UnloadOniguruma();
}

TEST(OnigPartial, ALibraryLackingNamesIsRefusedAndFreed)
{
    // The stand-in is in reach, or this proves nothing.
    const HMODULE partial = LoadLibraryA("onig.dll");
    ASSERT_NE(partial, nullptr);
    FreeLibrary(partial);
    ASSERT_FALSE(OnigModuleLoaded());
    EXPECT_FALSE(LoadOniguruma());
    EXPECT_FALSE(OnigModuleLoaded());
}
