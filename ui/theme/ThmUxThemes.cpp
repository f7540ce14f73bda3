/*
 * Keeps one shared binding to the visual-styles library: the module handle, the table of function
 * pointers, the file name and the hook. Binding loads the library, fills the table by exported
 * name and then runs the hook; unbinding frees the library and clears the table. A library name or
 * hook must therefore be set before the bind it is meant to affect.
 */
#include "ui/theme/ThmUxThemes.h"

#include <utility>

namespace {

struct TBinding
{
    HMODULE Module = nullptr;
    TVisualStylesEntries Entries;
    std::string LibraryName = "uxtheme.dll";
    std::function<void()> BindHook;
};

TBinding& Binding()
{
    // Constructed on the first call, so code running during static initialization elsewhere can
    // already use it.
    static TBinding binding;
    return binding;
}

template <typename T>
void Bind(HMODULE Module, const char* Name, T& Entry)
{
    // GetProcAddress returns null for a name the library does not export, which leaves that entry
    // nil.
    Entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
}

// The entries the layer calls: the theme paints and measures through these, the manager opens,
// closes and reads colours through them.
bool CalledEntriesBound(const TVisualStylesEntries& e)
{
    return e.IsAppThemed && e.IsThemeActive && e.OpenThemeData && e.CloseThemeData && e.DrawThemeBackground &&
           e.GetThemeColor && e.GetThemeMargins && e.GetThemePartSize && e.GetThemeBackgroundContentRect &&
           e.GetThemeBackgroundRegion;
}

} // namespace

TVisualStylesEntries& VisualStyles()
{
    return Binding().Entries;
}

const std::string& VisualStylesLibraryName()
{
    return Binding().LibraryName;
}

void SetVisualStylesLibraryName(const std::string& Name)
{
    Binding().LibraryName = Name;
}

void SetVisualStylesBindHook(std::function<void()> Hook)
{
    Binding().BindHook = std::move(Hook);
}

bool BindVisualStyles()
{
    TBinding& b = Binding();
    // A repeated call must not load again: the extra reference would outlive the single
    // FreeLibrary in UnbindVisualStyles.
    if (b.Module)
        return true;
    b.Module = LoadLibraryA(b.LibraryName.c_str());
    if (!b.Module)
        return false;
    TVisualStylesEntries& e = b.Entries;
#define THM_UX_BIND(Name) Bind(b.Module, #Name, e.Name);
    THM_UX_ENTRIES(THM_UX_BIND)
#undef THM_UX_BIND
    if (b.BindHook)
        b.BindHook();
    return true;
}

void UnbindVisualStyles()
{
    TBinding& b = Binding();
    if (b.Module)
        FreeLibrary(std::exchange(b.Module, nullptr));
    // The pointers lead into the module just freed, so none may survive it.
    b.Entries = TVisualStylesEntries{};
}

bool VisualStylesLoaded()
{
    return Binding().Module != nullptr;
}

bool VisualStylesUsable()
{
    const TBinding& b = Binding();
    // The order matters: both queries are called through their entries only after these were found
    // non-null.
    return b.Module && CalledEntriesBound(b.Entries) && b.Entries.IsAppThemed() && b.Entries.IsThemeActive();
}
