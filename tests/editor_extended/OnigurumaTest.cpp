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

TEST(OnigPresent, BindsTheBuiltLibraryAndReleasesItReference)
{
    ASSERT_FALSE(OnigModuleLoaded());
    ASSERT_TRUE(LoadOniguruma());
    EXPECT_TRUE(OnigModuleLoaded());
    const onig::TOnigEntries& e = onig::Onig();
    EXPECT_EQ(std::string(e.onig_version()), "6.9.8");
    EXPECT_NE(std::string(e.onig_copyright()).find("K.Kosako"), std::string::npos);
    // Each load holds a reference: two loads need two releases.
    ASSERT_TRUE(LoadOniguruma());
    UnloadOniguruma();
    EXPECT_TRUE(OnigModuleLoaded());
    UnloadOniguruma();  // the handle is empty now: nothing is released
    EXPECT_TRUE(OnigModuleLoaded());
    FreeLibrary(GetModuleHandleA("onig.dll"));
    EXPECT_FALSE(OnigModuleLoaded());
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
