// A system parameter set for one scope of a toolbar test.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tbrtest {

// Sets a system parameter for this process's session only (no SPIF_UPDATEINIFILE) and puts
// the old value back.
class TempParameter
{
public:
    TempParameter(UINT Get, UINT Set, BOOL Value) : FSet(Set)
    {
        SystemParametersInfoA(Get, 0, &FOld, 0);
        SystemParametersInfoA(Set, 0, reinterpret_cast<void*>(static_cast<intptr_t>(Value)), 0);
    }
    TempParameter(const TempParameter&) = delete;
    TempParameter& operator=(const TempParameter&) = delete;
    ~TempParameter() { SystemParametersInfoA(FSet, 0, reinterpret_cast<void*>(static_cast<intptr_t>(FOld)), 0); }

private:
    UINT FSet;
    BOOL FOld = FALSE;
};

} // namespace tbrtest
