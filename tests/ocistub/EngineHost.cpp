// What the stand-in library's entry points give the engine when it runs inside a test: the
// client version of a variant (9.2 unless a test picks another).
#include "StandinEngine.h"

int64_t EngineClientVersion = 902000100;

int64_t Standin::ClientVersion()
{
    return EngineClientVersion;
}
