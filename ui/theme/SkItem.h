// The skin options of the skinned toolbar controls and what the unit keeps for them: visual-
// style handles of three classes the themed layer does not open, two drag cursors, a glyph
// strip and a work bitmap. The layer's start makes them and its stop frees them; between the
// two only the theme handles move, closed at WM_THEMENOTIFY code 1 and opened again at code 3.
//
// TSpThemeNexus loads the visual-styles library by the layer's file-name variable
// (VisualStylesLibraryName) into a module of its own, independent of the manager's binding,
// which comes and goes with every system change. It opens and closes handles only while both
// OpenThemeData and CloseThemeData are bound: a library lacking either is treated as no
// library, so no handle is opened that could not be closed and nothing is called through a
// nil entry.
//
// The cursors "CZMOVE" and "CZCANCEL" and the bitmap "SKGLYPHS" are resources of the program
// (ui/theme/images, SkItemImages.rc.in). A program without them gets the default cursor for
// 101 and 102 and an empty glyph list. The screen keeps the cursors after the stop.
#pragma once

#include "ui/theme/ThmThemes.h"

#include "framework/Graphics.h"

#include <windows.h>
#include <uxtheme.h>

#include <functional>
#include <memory>
#include <string>

class TImageList;

// One kind of skinned surface: its skin type, three colours, a frame colour and an image.
class TSkSkinOptionCategory : public TPersistent
{
public:
    TSkSkinOptionCategory();
    ~TSkSkinOptionCategory() override;
    std::string ClassName() const override { return "TSkSkinOptionCategory"; }
    const TPropList& PublishedProperties() const override;

    int SkinType() const { return FSkinType; }
    void SetSkinType(int Value) { FSkinType = Value; }
    TColor Color1() const { return FColor1; }
    void SetColor1(TColor Value) { FColor1 = Value; }
    TColor Color2() const { return FColor2; }
    void SetColor2(TColor Value) { FColor2 = Value; }
    TColor Color3() const { return FColor3; }
    void SetColor3(TColor Value) { FColor3 = Value; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value) { FFrameColor = Value; }
    // Owned by the category; nullptr until one is set.
    TBitmap* Image() const { return FImage.get(); }
    // A copy of Value's pixels; nullptr frees the image.
    void SetImage(TBitmap* Value);

private:
    int FSkinType = 0;
    TColor FColor1 = clNone;
    TColor FColor2 = clNone;
    TColor FColor3 = clNone;
    TColor FFrameColor = clNone;
    std::unique_ptr<TBitmap> FImage;
};

// The five categories, owned and read-only.
class TSkSkinOptions : public TPersistent
{
public:
    TSkSkinOptions();
    ~TSkSkinOptions() override;
    std::string ClassName() const override { return "TSkSkinOptions"; }
    const TPropList& PublishedProperties() const override;

    TSkSkinOptionCategory* Dock() const { return FDock.get(); }
    TSkSkinOptionCategory* Gutter() const { return FGutter.get(); }
    TSkSkinOptionCategory* Popup() const { return FPopup.get(); }
    TSkSkinOptionCategory* Toolbar() const { return FToolbar.get(); }
    TSkSkinOptionCategory* ToolbarButton() const { return FToolbarButton.get(); }

private:
    std::unique_ptr<TSkSkinOptionCategory> FDock, FGutter, FPopup, FToolbar, FToolbarButton;
};

// The classes the nexus opens, in this order.
enum TSkThemeClass
{
    skTab,
    skProgress,
    skTrackBar,
    skThemeClassCount
};
extern const wchar_t* const SkThemeClassNames[skThemeClassCount];
// The unit's handles; 0 while closed, without the library or where visual styles are off.
extern HTHEME SkThemeHandles[skThemeClassCount];

class TSpThemeNexus : public TThemeListener
{
public:
    // Loads the library, looks up the two entries, opens the handles and listens to the manager.
    TSpThemeNexus();
    // Stops listening, closes the handles and frees the library.
    ~TSpThemeNexus() override;
    std::string ClassName() const override { return "TSpThemeNexus"; }

    // Both only while the library is loaded and both entries are bound.
    void OpenHandles();
    void CloseHandles();
    // WM_THEMENOTIFY: code 1 closes the handles, code 3 opens them; nothing else.
    void Dispatch(TMessage& Message) override;

    HMODULE Module() const { return FModule; }
    // The looked-up entries; nil when the library lacks them. Writable for tests, which wrap
    // them from the bind hook.
    decltype(&::OpenThemeData) OpenThemeData = nullptr;
    decltype(&::CloseThemeData) CloseThemeData = nullptr;

private:
    bool Bound() const { return FModule && OpenThemeData && CloseThemeData; }

    HMODULE FModule = nullptr;
};

// Runs in every nexus's constructor right after the lookup, before the handles are opened
// (tests wrap the entries there); empty by default.
void SetSkinThemeBindHook(std::function<void(TSpThemeNexus&)> Hook);

// The drag cursors' screen cursor numbers.
constexpr int crSkMove = 101;
constexpr int crSkCancel = 102;

// Made by the unit's start, nullptr before and after.
extern TBitmap* SkWorkBitmap;
extern TSpThemeNexus* SkThemeNexus;
extern TSkSkinOptions* SkinOptions;
// The glyphs of "SKGLYPHS", 16 x 16 each.
extern TImageList* SkGlyphImages;
// The system's hand cursor, loaded at start (nullptr where the system has none).
extern HCURSOR SkHandCursor;

// The unit's start and exit, run by the layer's start-up only: the work bitmap, the hand
// cursor, the screen cursors 101 and 102, the nexus, the options and the glyphs, in this
// order; the exit frees the objects (a start that fails frees what it made).
void StartSkItem();
void StopSkItem();
