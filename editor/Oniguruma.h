// Run-time binding of "onig.dll". One module handle per process and one pointer per name the
// system uses; main thread only. The library is bound only when every name is there, so no
// call ever goes through a null pointer.
#pragma once

#include "editor/Onig.h"

namespace onig {

struct TOnigEntries
{
    onig_new_t onig_new = nullptr;
    onig_free_t onig_free = nullptr;
    onig_search_t onig_search = nullptr;
    onig_region_new_t onig_region_new = nullptr;
    onig_region_free_t onig_region_free = nullptr;
    onig_error_code_to_str_t onig_error_code_to_str = nullptr;
    onig_end_t onig_end = nullptr;
    onig_version_t onig_version = nullptr;
    onig_copyright_t onig_copyright = nullptr;
    OnigEncoding OnigEncodingSJIS = nullptr;
    OnigSyntaxType* OnigSyntaxRuby = nullptr;
    OnigSyntaxType* OnigSyntaxASIS = nullptr;
};

// The entries of the last successful LoadOniguruma. They stay valid while any editor that
// loaded the library lives: each LoadLibrary holds a reference of its own.
const TOnigEntries& Onig();

}  // namespace onig

// LoadLibrary("onig.dll") and every entry point; False, with nothing bound and the library
// released again, when the DLL is missing or lacks any name.
bool LoadOniguruma();
// FreeLibrary of the handle when there is one; the handle is then empty.
void UnloadOniguruma();
