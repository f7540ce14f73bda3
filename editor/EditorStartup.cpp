#include "editor/EditorStartup.h"

#include "editor/EdUtils.h"

#include <windows.h>
#include <ole2.h>

#include <clocale>

namespace {

int StartCount = 0;

// One unit's OLE initialisation: made at its first start, undone at its last stop, and only
// when it succeeded (another apartment model on the thread refuses it).
class TOleUnit
{
public:
    void Start()
    {
        if (FStarts++ == 0)
            FInitialized = SUCCEEDED(OleInitialize(nullptr));
    }
    void Stop()
    {
        if (FStarts == 0 || --FStarts > 0)
            return;
        if (FInitialized)
            OleUninitialize();
        FInitialized = false;
    }

private:
    int FStarts = 0;
    bool FInitialized = false;
};

TOleUnit OleUnits[2];

} // namespace

void StartEditorFamily()
{
    if (StartCount++ == 0) {
        std::setlocale(LC_ALL, "Japanese");
        LoadEditorCursors();
    }
    for (TOleUnit& unit : OleUnits)
        unit.Start();
}

void StopEditorFamily()
{
    if (StartCount == 0)
        return;
    --StartCount;
    for (int i = 1; i >= 0; --i)
        OleUnits[i].Stop();
}
