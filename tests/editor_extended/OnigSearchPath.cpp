// The folder of "onig.dll" for this run goes on the process's DLL search path before any test
// runs: LUMVAR_ONIG_DIR, set by the test registration. Test programs never lie beside the DLL,
// so without the variable the library is out of reach.
#include <windows.h>

#include <string>

namespace {

struct TOnigSearchPath
{
    TOnigSearchPath()
    {
        wchar_t dir[MAX_PATH];
        const DWORD n = GetEnvironmentVariableW(L"LUMVAR_ONIG_DIR", dir, MAX_PATH);
        if (n > 0 && n < MAX_PATH)
            SetDllDirectoryW(dir);
    }
} OnigSearchPath;

}  // namespace
