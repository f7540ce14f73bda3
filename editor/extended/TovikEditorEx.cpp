#include "editor/extended/TovikEditorEx.h"
