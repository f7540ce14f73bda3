#include "editor/EditorStartup.h"

#include <clocale>

namespace {
int StartCount = 0;
}

void StartEditorFamily()
{
    if (StartCount++ == 0)
        std::setlocale(LC_ALL, "Japanese");
}
