// The editor family's OLE initialisations.
#include "editor/EditorStartup.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

namespace {

// Whether the thread holds a COM initialisation: a probe that finds none is undone at once.
bool ComInitialized()
{
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr))
        CoUninitialize();
    return hr != S_OK;
}

TEST(EditorFamilyOle, TheStartUpHoldsOleAndTheShutDownGivesItBack)
{
    const bool before = ComInitialized();
    StartEditorFamily();
    // OLE's apartment is single-threaded: the multithreaded model is refused.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr))
        CoUninitialize();
    EXPECT_EQ(hr, RPC_E_CHANGED_MODE);
    StartEditorFamily();
    StopEditorFamily();
    EXPECT_TRUE(ComInitialized()) << "one start is still open";
    StopEditorFamily();
    EXPECT_EQ(ComInitialized(), before);
}

} // namespace
