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

TEST(OnigPresent, EveryNameOfTheInterfaceIsLookedUpAndStored)
{
    ASSERT_TRUE(LoadOniguruma());
    const HMODULE module = GetModuleHandleA("onig.dll");
    ASSERT_NE(module, nullptr);
    const onig::TOnigEntries& e = onig::Onig();
    int missing = 0;
    for (size_t i = 0; i < onig::OnigNameCount; ++i) {
        const char* name = onig::OnigNames[i];
        void* address = reinterpret_cast<void*>(GetProcAddress(module, name));
        EXPECT_EQ(e.Address(name), address) << name;
        // The one name this version of the library no longer has; the system never calls it.
        if (!address) {
            ++missing;
            EXPECT_STREQ(name, "OnigEncodingKOI8");
        }
    }
    EXPECT_EQ(missing, 1);
    EXPECT_GT(onig::OnigNameCount, 90u);
    // Stored also where the system never calls them.
    for (const char* name : {"onig_match", "OnigSyntaxPerl", "OnigEncodingUTF8", "onigenc_strlen", "onig_region_set"})
        EXPECT_NE(e.Address(name), nullptr) << name;
    EXPECT_EQ(reinterpret_cast<void*>(e.onig_search), e.Address("onig_search"));
    EXPECT_EQ(e.Address("onig_not_a_name"), nullptr);
    UnloadOniguruma();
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
