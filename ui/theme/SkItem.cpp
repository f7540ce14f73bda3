/*
 * Keeps the toolbar skin's options and shared drawing resources, and holds theme handles that
 * follow system theme changes. StartSkItem fills the global pointers and StopSkItem empties them,
 * also when a start fails halfway. The nexus binds the theme functions at run time, fills the
 * global handle table, then registers as a listener. From then on Dispatch empties and refills
 * that table around each theme change, so code drawing with a handle should read it from the table
 * each time and not keep a copy.
 */
#include "ui/theme/SkItem.h"

#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "ui/theme/ThmUxThemes.h"

#include <utility>

// ---- Options ----------------------------------------------------------------------------

TSkSkinOptionCategory::TSkSkinOptionCategory() = default;
TSkSkinOptionCategory::~TSkSkinOptionCategory() = default;

const TPropList& TSkSkinOptionCategory::PublishedProperties() const
{
    using C = TSkSkinOptionCategory;
    // Built on the first call and shared by all instances. The defaults given here, 0 and clNone,
    // match the initial values of the fields in the header; change both together.
    static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
        IntegerProp<C>("SkinType", &C::SkinType, &C::SetSkinType, 0),
        IntegerProp<C>("Color1", &C::Color1, &C::SetColor1, clNone),
        IntegerProp<C>("Color2", &C::Color2, &C::SetColor2, clNone),
        IntegerProp<C>("Color3", &C::Color3, &C::SetColor3, clNone),
        IntegerProp<C>("FrameColor", &C::FrameColor, &C::SetFrameColor, clNone),
        ObjectProp<C>("Image", &C::Image), // set by SetImage, a copy; forms store no pixels
    });
    return List;
}

void TSkSkinOptionCategory::SetImage(TBitmap* Value)
{
    if (!Value) {
        FImage.reset();
        return;
    }
    // An existing bitmap is reused, so a pointer got from Image() survives a later non-null set,
    // but not a set to nullptr.
    if (!FImage)
        FImage = std::make_unique<TBitmap>();
    FImage->Assign(Value);
}

TSkSkinOptions::TSkSkinOptions()
    : FDock(std::make_unique<TSkSkinOptionCategory>()), FGutter(std::make_unique<TSkSkinOptionCategory>()),
      FPopup(std::make_unique<TSkSkinOptionCategory>()), FToolbar(std::make_unique<TSkSkinOptionCategory>()),
      FToolbarButton(std::make_unique<TSkSkinOptionCategory>())
{
}

TSkSkinOptions::~TSkSkinOptions() = default;

const TPropList& TSkSkinOptions::PublishedProperties() const
{
    using C = TSkSkinOptions;
    static const TPropList List = InheritProperties(TPersistent::PublishedProperties(), {
        ObjectProp<C>("Dock", &C::Dock),
        ObjectProp<C>("Gutter", &C::Gutter),
        ObjectProp<C>("Popup", &C::Popup),
        ObjectProp<C>("Toolbar", &C::Toolbar),
        ObjectProp<C>("ToolbarButton", &C::ToolbarButton),
    });
    return List;
}

// ---- Theme handles ------------------------------------------------------------------------

const wchar_t* const SkThemeClassNames[skThemeClassCount] = {L"TAB", L"PROGRESS", L"TRACKBAR"};
HTHEME SkThemeHandles[skThemeClassCount] = {};

namespace {

// A local static is constructed on first use, so the hook can be set from another unit's static
// initialiser.
std::function<void(TSpThemeNexus&)>& BindHook()
{
    static std::function<void(TSpThemeNexus&)> hook;
    return hook;
}

template <typename T>
void LookUp(HMODULE Module, const char* Name, T& Entry)
{
    // GetProcAddress gives null for a missing export, which leaves Entry null and makes Bound()
    // false.
    Entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
}

} // namespace

void SetSkinThemeBindHook(std::function<void(TSpThemeNexus&)> Hook)
{
    BindHook() = std::move(Hook);
}

TSpThemeNexus::TSpThemeNexus()
{
    FModule = LoadLibraryA(VisualStylesLibraryName().c_str());
    if (FModule) {
        LookUp(FModule, "OpenThemeData", OpenThemeData);
        LookUp(FModule, "CloseThemeData", CloseThemeData);
        if (BindHook())
            BindHook()(*this);
    }
    OpenHandles();
    AddThemeListener(this);
}

TSpThemeNexus::~TSpThemeNexus()
{
    // Unregistering comes first, so no notification can reopen handles during teardown. The
    // handles must be closed before FreeLibrary, because CloseThemeData is code inside that
    // module.
    RemoveThemeListener(this);
    CloseHandles();
    if (FModule)
        FreeLibrary(std::exchange(FModule, nullptr));
    OpenThemeData = nullptr;
    CloseThemeData = nullptr;
}

// Expects an empty table: each slot is overwritten without closing what it held.
void TSpThemeNexus::OpenHandles()
{
    if (!Bound())
        return;
    HWND window = Application ? Application->Handle() : nullptr;
    for (int i = 0; i < skThemeClassCount; ++i)
        SkThemeHandles[i] = OpenThemeData(window, SkThemeClassNames[i]);
}

void TSpThemeNexus::CloseHandles()
{
    if (!Bound())
        return;
    // Each slot is zeroed as it is closed, so a second call, such as the destructor's after a code
    // 1, closes nothing twice.
    for (HTHEME& handle : SkThemeHandles)
        if (handle)
            CloseThemeData(std::exchange(handle, nullptr));
}

void TSpThemeNexus::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_THEMENOTIFY)
        return;
    if (Message.WParam == tcBeforeChange)
        CloseHandles();
    else if (Message.WParam == tcAfterChange)
        OpenHandles();
}

// ---- Start and exit -----------------------------------------------------------------------

TBitmap* SkWorkBitmap = nullptr;
TSpThemeNexus* SkThemeNexus = nullptr;
TSkSkinOptions* SkinOptions = nullptr;
TImageList* SkGlyphImages = nullptr;
HCURSOR SkHandCursor = nullptr;

namespace {

// IDC_HAND: not in the headers of every system this runs on.
constexpr WORD kHandCursorId = 32649;
const TColor kGlyphMask = clFuchsia;

TImageList* LoadGlyphs(HINSTANCE Module)
{
    // The smart pointer frees the list if loading the strip throws; on success the caller owns it.
    auto list = std::make_unique<TImageList>(nullptr);
    TBitmap strip;
    if (strip.LoadFromResourceName(Module, "SKGLYPHS"))
        list->AddMasked(&strip, kGlyphMask);
    return list.release();
}

} // namespace

void StartSkItem()
{
    try {
        const HINSTANCE module = GetModuleHandleA(nullptr);
        SkWorkBitmap = new TBitmap();
        SkHandCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(kHandCursorId));
        SetScreenCursors(crSkMove, LoadCursorA(module, "CZMOVE"));
        SetScreenCursors(crSkCancel, LoadCursorA(module, "CZCANCEL"));
        SkThemeNexus = new TSpThemeNexus();
        SkinOptions = new TSkSkinOptions();
        SkGlyphImages = LoadGlyphs(module);
    } catch (...) {
        // Works after a partial start because pointers not yet assigned are still null, and
        // deleting null does nothing.
        StopSkItem();
        throw;
    }
}

void StopSkItem()
{
    delete std::exchange(SkWorkBitmap, nullptr);
    delete std::exchange(SkThemeNexus, nullptr);
    delete std::exchange(SkinOptions, nullptr);
    delete std::exchange(SkGlyphImages, nullptr);
    // Only forgotten, not destroyed: a cursor loaded with a null instance is a shared system
    // resource.
    SkHandCursor = nullptr;
}
