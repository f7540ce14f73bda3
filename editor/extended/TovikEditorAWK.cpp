#include "editor/extended/TovikEditorAWK.h"
