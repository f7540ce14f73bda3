// Run-time binding of "onig.dll". One module handle per process; main thread only. Every name
// of the library's interface in OnigNames is looked up and its address stored (null where this
// build of the library lacks it: 6.9 has no OnigEncodingKOI8); the names the system calls also
// get typed entries. The library is bound only when every name the system calls is there, so
// no call ever goes through a null pointer.
#pragma once

#include "editor/Onig.h"

#include <cstddef>
#include <string_view>

namespace onig {

// The names looked up, in order: the encodings, the encoding helpers, the syntaxes and the
// functions from onig_init to onig_copyright.
extern const char* const OnigNames[];
extern const size_t OnigNameCount;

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

    // The address stored for a name of OnigNames; nullptr for any other name or one the
    // library lacks.
    void* Address(std::string_view Name) const;
    // OnigNames' addresses, in their order.
    void* Addresses[128] = {};
};

// The entries of the last successful LoadOniguruma. They stay valid while any editor that
// loaded the library lives: each LoadLibrary holds a reference of its own.
const TOnigEntries& Onig();

}  // namespace onig

// LoadLibrary("onig.dll"), every name looked up and stored; False, with nothing bound and the
// library released again, when the DLL is missing or lacks a name the system calls.
bool LoadOniguruma();
// FreeLibrary of the handle when there is one; the handle is then empty.
void UnloadOniguruma();
