// The visual-styles library, bound at run time by name so that the programs run unchanged
// where it is missing or lacks a function. The theme manager binds it on every environment
// update and unbinds it when it closes its handles.
//
// Every name the library lacks leaves its entry nil. Visual styles count as usable only when,
// besides the library being loaded and IsAppThemed and IsThemeActive answering true, every
// entry the layer calls is bound: a library without one of them takes the classic road, never
// a call through a nil entry.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include <functional>
#include <string>

// One entry per function, named as the library exports it; nil when not bound.
struct TVisualStylesEntries
{
#define THM_UX_ENTRY(Name) decltype(&::Name) Name = nullptr;
#define THM_UX_ENTRIES(X)                                                                           \
    X(OpenThemeData) X(CloseThemeData) X(DrawThemeBackground) X(DrawThemeText)                      \
    X(GetThemeBackgroundContentRect) X(GetThemePartSize) X(GetThemeTextExtent) X(GetThemeTextMetrics) \
    X(GetThemeBackgroundRegion) X(HitTestThemeBackground) X(DrawThemeEdge) X(DrawThemeIcon)        \
    X(IsThemePartDefined) X(IsThemeBackgroundPartiallyTransparent) X(GetThemeColor) X(GetThemeMetric) \
    X(GetThemeString) X(GetThemeBool) X(GetThemeInt) X(GetThemeEnumValue) X(GetThemePosition)        \
    X(GetThemeFont) X(GetThemeRect) X(GetThemeMargins) X(GetThemeIntList) X(GetThemePropertyOrigin)  \
    X(SetWindowTheme) X(GetThemeFilename) X(GetThemeSysColor) X(GetThemeSysColorBrush)               \
    X(GetThemeSysBool) X(GetThemeSysSize) X(GetThemeSysFont) X(GetThemeSysString) X(GetThemeSysInt)  \
    X(IsThemeActive) X(IsAppThemed) X(GetWindowTheme) X(EnableThemeDialogTexture)                    \
    X(IsThemeDialogTextureEnabled) X(GetThemeAppProperties) X(SetThemeAppProperties)                 \
    X(GetCurrentThemeName) X(GetThemeDocumentationProperty) X(DrawThemeParentBackground) X(EnableTheming)
    THM_UX_ENTRIES(THM_UX_ENTRY)
#undef THM_UX_ENTRY
};

// The bound entries. Writable for tests, which wrap entries from the after-bind hook.
TVisualStylesEntries& VisualStyles();

// The library's file name, "uxtheme.dll" unless a test names another.
const std::string& VisualStylesLibraryName();
void SetVisualStylesLibraryName(const std::string& Name);
// Runs after every bind that loaded the library (tests wrap entries there); empty by default.
void SetVisualStylesBindHook(std::function<void()> Hook);

// Loads the library once and looks up its entries; whether it is loaded.
bool BindVisualStyles();
// Frees the library; the module handle and every entry become nil. A second call frees nothing.
void UnbindVisualStyles();
bool VisualStylesLoaded();
// Loaded, every entry the layer calls bound, IsAppThemed and IsThemeActive true.
bool VisualStylesUsable();
