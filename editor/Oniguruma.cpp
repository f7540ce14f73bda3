#include "editor/Oniguruma.h"

#include <windows.h>

namespace onig {
namespace {

HMODULE Library = nullptr;
TOnigEntries Entries;

template <typename T>
bool Bind(HMODULE Module, const char* Name, T& Entry)
{
    Entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
    return Entry != nullptr;
}

}  // namespace

const TOnigEntries& Onig()
{
    return Entries;
}

}  // namespace onig

bool LoadOniguruma()
{
    using namespace onig;
    const HMODULE module = LoadLibraryA("onig.dll");
    if (!module)
        return false;
    // Another build or version may lack a name: it is bound whole or not at all.
    TOnigEntries e;
    bool all = true;
    all &= Bind(module, "onig_new", e.onig_new);
    all &= Bind(module, "onig_free", e.onig_free);
    all &= Bind(module, "onig_search", e.onig_search);
    all &= Bind(module, "onig_region_new", e.onig_region_new);
    all &= Bind(module, "onig_region_free", e.onig_region_free);
    all &= Bind(module, "onig_error_code_to_str", e.onig_error_code_to_str);
    all &= Bind(module, "onig_end", e.onig_end);
    all &= Bind(module, "onig_version", e.onig_version);
    all &= Bind(module, "onig_copyright", e.onig_copyright);
    all &= Bind(module, "OnigEncodingSJIS", e.OnigEncodingSJIS);
    all &= Bind(module, "OnigSyntaxRuby", e.OnigSyntaxRuby);
    all &= Bind(module, "OnigSyntaxASIS", e.OnigSyntaxASIS);
    if (!all) {
        FreeLibrary(module);
        return false;
    }
    Library = module;
    Entries = e;
    return true;
}

void UnloadOniguruma()
{
    if (onig::Library) {
        FreeLibrary(onig::Library);
        onig::Library = nullptr;
    }
}
