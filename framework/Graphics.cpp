/*
 * Wraps GDI fonts, pens, brushes, device contexts and 32-bit bitmaps. A tool stores plain
 * attributes and creates its GDI object on the first Handle call; a change drops that object and
 * tells the canvas through OnChange. The canvas selects tools into its DC just before they are
 * needed, tracks them in FSelected, and puts the DC's own objects back before a tool's object is
 * deleted or the DC is exchanged. A bitmap owns a memory DC and directly readable pixels, and
 * lends the DC to its canvas. Code that reads or writes those pixels directly calls GdiFlush
 * first, since GDI may still hold batched drawing.
 */
#include "framework/Graphics.h"

#include "framework/Handles.h"

#include <cstring>
#include <vector>

TColor ColorToRGB(TColor Color)
{
    // A negative value is a system colour with its index in the low byte: 0x80000005 asks for
    // index 5, COLOR_WINDOW. Other values are already RGB.
    if (Color < 0)
        return static_cast<TColor>(GetSysColor(Color & 0xFF));
    return Color;
}

// ---- TGraphicsObject -----------------------------------------------------------------

TGraphicsObject::~TGraphicsObject()
{
    FreeHandle();
}

void TGraphicsObject::FreeHandle()
{
    if (FHandle) {
        DeleteObject(FHandle);
        FHandle = nullptr;
    }
}

void TGraphicsObject::Notify()
{
    if (FOnChange) {
        // The copy keeps the callable alive if the handler replaces or clears OnChange while it
        // runs.
        TNotifyEvent handler = FOnChange;
        handler(this);
    }
}

void TGraphicsObject::Changed()
{
    // Listeners (canvases) let go of the old handle before it is deleted.
    HGDIOBJ old = FHandle;
    // Cleared before the listeners run, so a Handle call from one of them builds a new object
    // instead of returning the one about to be deleted.
    FHandle = nullptr;
    if (FOnChange) {
        TNotifyEvent handler = FOnChange;
        handler(this);
    }
    if (old)
        DeleteObject(old);
}

// ---- TFont -----------------------------------------------------------------------------

int TFont::ScreenPixelsPerInch()
{
    // Measured once, on the first call, and kept for the rest of the process; 96 stands in when
    // the device reports nothing usable.
    static int ppi = [] {
        HDC dc = GetDC(nullptr);
        int value = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        return value > 0 ? value : 96;
    }();
    return ppi;
}

TFont::TFont()
{
    SetSize(9);
}

// Colour, height and name are always stored, as the screen and the user decide them; the
// others have the values of a new font as their defaults.
const TPropList& TFont::PublishedProperties() const
{
    // Built on the first call and then shared by every font.
    static const TPropList List = InheritProperties(TGraphicsObject::PublishedProperties(), {
        IntegerProp<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, SHIFTJIS_CHARSET),
        IntegerProp<TFont>("Color", &TFont::Color, &TFont::SetColor),
        IntegerProp<TFont>("Height", &TFont::Height, &TFont::SetHeight),
        StringProp<TFont>("Name", &TFont::Name, &TFont::SetName),
        EnumProp<TFont>("Pitch", &TFont::Pitch, &TFont::SetPitch, {"fpDefault", "fpVariable", "fpFixed"}, fpDefault),
        SetProp<TFont>("Style", &TFont::Style, &TFont::SetStyle,
                       {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, 0),
    });
    return List;
}

// Copies the attributes but not the handle or OnChange. All fields are set before the single
// Changed call, so listeners never see a half-copied font. A source that is not a font is left to
// the base class.
void TFont::Assign(TPersistent* Source)
{
    if (auto* font = dynamic_cast<TFont*>(Source)) {
        if (font == this)
            return;
        // The same face: the handle stays, a colour is only the DC's text colour.
        if (FName == font->FName && FHeight == font->FHeight && FStyle == font->FStyle &&
            FCharset == font->FCharset && FPitch == font->FPitch) {
            SetColor(font->FColor);
            return;
        }
        FName = font->FName;
        FHeight = font->FHeight;
        FStyle = font->FStyle;
        FCharset = font->FCharset;
        FPitch = font->FPitch;
        FColor = font->FColor;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// Creates the font on demand. The font object owns the result, which is valid only until the next
// change of an attribute other than the colour, so callers should not keep it.
HFONT TFont::Handle()
{
    if (!FHandle) {
        int pitch = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
        FHandle = CreateFontA(FHeight, 0, 0, 0, (FStyle & fsBold) ? FW_BOLD : FW_NORMAL,
                              (FStyle & fsItalic) != 0, (FStyle & fsUnderline) != 0,
                              (FStyle & fsStrikeOut) != 0, static_cast<BYTE>(FCharset),
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              static_cast<DWORD>(pitch | FF_DONTCARE), FName.c_str());
        if (!FHandle)
            throw EOutOfResources("Cannot create font " + FName);
    }
    return static_cast<HFONT>(FHandle);
}

// An empty name is ignored and the previous face stays.
void TFont::SetName(const std::string& Value)
{
    if (Value != FName && !Value.empty()) {
        FName = Value;
        Changed();
    }
}

int TFont::Size() const
{
    return -MulDiv(FHeight, 72, ScreenPixelsPerInch());
}

void TFont::SetSize(int Value)
{
    // A negative height means character height without internal leading. At 96 pixels per inch,
    // size 9 becomes height -12, and Size turns -12 back into 9.
    SetHeight(-MulDiv(Value, ScreenPixelsPerInch(), 72));
}

void TFont::SetHeight(int Value)
{
    if (Value != FHeight) {
        FHeight = Value;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}

void TFont::SetCharset(int Value)
{
    if (Value != FCharset) {
        FCharset = Value;
        Changed();
    }
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value != FPitch) {
        FPitch = Value;
        Changed();
    }
}

void TFont::SetColor(TColor Value)
{
    if (Value != FColor) {
        FColor = Value;
        Notify(); // the colour is not part of the font's handle
    }
}

void TFont::SetLogFont(const LOGFONTA& Value)
{
    FName = Value.lfFaceName;
    FHeight = Value.lfHeight;
    // Weight is reduced to bold or not: 700 (FW_BOLD) and above count as bold, while 600 becomes
    // normal.
    FStyle = (Value.lfWeight >= FW_BOLD ? fsBold : 0) | (Value.lfItalic ? fsItalic : 0) |
             (Value.lfUnderline ? fsUnderline : 0) | (Value.lfStrikeOut ? fsStrikeOut : 0);
    FCharset = Value.lfCharSet;
    // The low two bits hold the pitch; the higher bits are the font family, which is not kept.
    int pitch = Value.lfPitchAndFamily & 3;
    FPitch = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
    Changed();
}

// ---- TPen, TBrush ------------------------------------------------------------------------

void TPen::Assign(TPersistent* Source)
{
    if (auto* pen = dynamic_cast<TPen*>(Source)) {
        FColor = pen->FColor;
        FWidth = pen->FWidth;
        FStyle = pen->FStyle;
        // Changed follows without a comparison, so assigning equal values also drops the handle
        // and fires OnChange.
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

HPEN TPen::Handle()
{
    if (!FHandle) {
        // Indexed by FStyle, so the entries must stay in the order of the TPenStyle values.
        static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL};
        FHandle = CreatePen(styles[FStyle], FWidth, ColorToColorRef(FColor));
        if (!FHandle)
            throw EOutOfResources("Cannot create pen");
    }
    return static_cast<HPEN>(FHandle);
}

void TPen::SetColor(TColor Value)
{
    if (Value != FColor) {
        FColor = Value;
        Changed();
    }
}

void TPen::SetWidth(int Value)
{
    // Negative widths are ignored. Zero is accepted, and GDI draws it one pixel wide.
    if (Value != FWidth && Value >= 0) {
        FWidth = Value;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}

void TBrush::Assign(TPersistent* Source)
{
    if (auto* brush = dynamic_cast<TBrush*>(Source)) {
        FColor = brush->FColor;
        FStyle = brush->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

HBRUSH TBrush::Handle()
{
    if (!FHandle) {
        if (FStyle == bsClear) {
            // A null brush paints nothing, so shapes drawn with it keep their background inside
            // the outline.
            LOGBRUSH lb{BS_NULL, 0, 0};
            FHandle = CreateBrushIndirect(&lb);
        } else {
            FHandle = CreateSolidBrush(ColorToColorRef(FColor));
        }
        if (!FHandle)
            throw EOutOfResources("Cannot create brush");
    }
    return static_cast<HBRUSH>(FHandle);
}

void TBrush::SetColor(TColor Value)
{
    // Setting a colour also turns a clear brush solid, even when the colour is the one it already
    // has. To end up with a clear brush, set the style after the colour.
    if (Value != FColor || FStyle == bsClear) {
        FColor = Value;
        FStyle = bsSolid;
        Changed();
    }
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}

// ---- TCanvas -----------------------------------------------------------------------------

namespace {
// Bits for Select and ToolChanged. A bit set in FSelected means that the tool's current object and
// its colours are in the DC.
enum : unsigned { kFont = 1, kPen = 2, kBrush = 4 };
}

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    // The handlers capture this, so the canvas must stay at its address while they are installed;
    // the destructor removes them.
    FFont->SetOnChange([this](TObject*) { ToolChanged(kFont); });
    FPen->SetOnChange([this](TObject*) { ToolChanged(kPen); });
    FBrush->SetOnChange([this](TObject*) { ToolChanged(kBrush); });
}

TCanvas::~TCanvas()
{
    // Must come first: it takes the tools out of the DC while they still exist, as their
    // destructors delete the GDI objects.
    SetHandle(nullptr);
    FFont->SetOnChange(nullptr);
    FPen->SetOnChange(nullptr);
    FBrush->SetOnChange(nullptr);
}

// Moves the canvas to another DC, or to none with nullptr. The old DC gets its own objects back
// and loses a clip set here, but is not deleted. Passing the current handle changes nothing, so
// selected tools and the clip survive.
void TCanvas::SetHandle(HDC Value)
{
    if (Value == FHandle)
        return;
    if (FHandle) {
        RestoreSelection();
        if (FClipped)
            SelectClipRgn(FHandle, nullptr);
    }
    FClipped = false;
    FHandle = Value;
}

HDC TCanvas::RequiredHandle()
{
    // CreateHandle gets one chance to supply a DC; if there is still none, drawing is refused with
    // an exception.
    if (!FHandle)
        CreateHandle();
    if (!FHandle)
        throw EInvalidOperation("Canvas does not allow drawing");
    return FHandle;
}

// Puts the requested tools into the DC, skipping those whose bit is already set. Drawing methods
// call it before using FHandle, which it also guarantees to be non-null.
void TCanvas::Select(unsigned What)
{
    HDC dc = RequiredHandle();
    if ((What & kFont) && !(FSelected & kFont)) {
        HGDIOBJ old = SelectObject(dc, FFont->Handle());
        // ToolChanged and RestoreSelection clear this together with the bit, so the object found
        // here is the DC's own and not one of the canvas's.
        if (!FOldFont)
            FOldFont = old;
        // The text colour belongs to the DC, not the font object. TFont::SetColor therefore only
        // notifies, which clears kFont and brings the next Select back here.
        SetTextColor(dc, ColorToColorRef(FFont->Color()));
        FSelected |= kFont;
    }
    if ((What & kPen) && !(FSelected & kPen)) {
        HGDIOBJ old = SelectObject(dc, FPen->Handle());
        if (!FOldPen)
            FOldPen = old;
        FSelected |= kPen;
    }
    if ((What & kBrush) && !(FSelected & kBrush)) {
        HGDIOBJ old = SelectObject(dc, FBrush->Handle());
        if (!FOldBrush)
            FOldBrush = old;
        // The brush also decides the background behind text, which is why the text methods select
        // it along with the font.
        SetBkColor(dc, ColorToColorRef(FBrush->Color()));
        SetBkMode(dc, FBrush->Style() == bsClear ? TRANSPARENT : OPAQUE);
        FSelected |= kBrush;
    }
}

HDC TCanvas::ToolHandle()
{
    Select(kFont | kPen | kBrush);
    return FHandle;
}

void TCanvas::RestoreSelection()
{
    if (!FHandle)
        return;
    if (FOldFont)
        SelectObject(FHandle, FOldFont);
    if (FOldPen)
        SelectObject(FHandle, FOldPen);
    if (FOldBrush)
        SelectObject(FHandle, FOldBrush);
    // Forgetting the saved objects and the bits makes the next Select start afresh on whatever DC
    // is current. Text and background colours set by Select are not put back.
    FOldFont = FOldPen = FOldBrush = nullptr;
    FSelected = 0;
}

void TCanvas::ToolChanged(unsigned What)
{
    // Put the DC's original object back so that the tool's old handle can be deleted.
    if (!FHandle || !(FSelected & What))
        return;
    // GDI does not properly delete an object that is still selected in a DC. Clearing the bit
    // afterwards makes the next drawing call select the tool's new object.
    HGDIOBJ& old = What == kFont ? FOldFont : What == kPen ? FOldPen : FOldBrush;
    if (old) {
        SelectObject(FHandle, old);
        old = nullptr;
    }
    FSelected &= ~What;
}

void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    Select(kFont | kBrush);
    std::vector<INT> dx;
    // A positive FCharAdvance gives every byte the same advance: "abc" with 8 passes 8, 8, 8.
    // Otherwise the font's own widths apply.
    if (FCharAdvance > 0)
        dx.assign(Text.size(), FCharAdvance);
    ExtTextOutA(FHandle, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()),
                dx.empty() ? nullptr : dx.data());
}

void TCanvas::TextRect(const RECT& Rect, int X, int Y, const std::string& Text)
{
    Select(kFont | kBrush);
    std::vector<INT> dx;
    if (FCharAdvance > 0)
        dx.assign(Text.size(), FCharAdvance);
    UINT options = ETO_CLIPPED;
    // ETO_OPAQUE fills the whole rectangle with the brush colour before the text; a clear brush
    // leaves what is there. Text outside the rectangle is cut off either way.
    if (FBrush->Style() != bsClear)
        options |= ETO_OPAQUE;
    ExtTextOutA(FHandle, X, Y, options, &Rect, Text.data(), static_cast<UINT>(Text.size()),
                dx.empty() ? nullptr : dx.data());
}

SIZE TCanvas::TextExtent(const std::string& Text)
{
    Select(kFont);
    SIZE size{0, 0};
    // Empty text is measured as one space to get the line height, and its width is then set to 0.
    GetTextExtentPoint32A(FHandle, Text.empty() ? " " : Text.data(),
                          Text.empty() ? 1 : static_cast<int>(Text.size()), &size);
    if (Text.empty())
        size.cx = 0;
    else if (FCharAdvance > 0)
        size.cx = FCharAdvance * static_cast<int>(Text.size());
    return size;
}

void TCanvas::FillRect(const RECT& Rect)
{
    Select(kBrush);
    ::FillRect(FHandle, &Rect, FBrush->Handle());
}

void TCanvas::FrameRect(const RECT& Rect)
{
    Select(kBrush);
    ::FrameRect(FHandle, &Rect, FBrush->Handle());
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    Select(kPen | kBrush);
    ::Rectangle(FHandle, X1, Y1, X2, Y2);
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
    Select(kPen | kBrush);
    ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    Select(kPen | kBrush);
    ::Ellipse(FHandle, X1, Y1, X2, Y2);
}

// Rect is both input and output: with DT_CALCRECT nothing is drawn and it comes back sized to the
// text.
int TCanvas::DrawTextEx(const std::string& Text, RECT& Rect, UINT Flags)
{
    Select(kFont | kBrush);
    std::string copy = Text; // DT_MODIFYSTRING may write into it
    return ::DrawTextExA(FHandle, copy.data(), static_cast<int>(copy.size()), &Rect, Flags, nullptr);
}

void TCanvas::MoveTo(int X, int Y)
{
    ::MoveToEx(RequiredHandle(), X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y)
{
    // The line starts at the position held by the DC, set by MoveTo or the previous LineTo, and
    // stops just short of X, Y.
    Select(kPen);
    ::LineTo(FHandle, X, Y);
}

TColor TCanvas::Pixel(int X, int Y)
{
    return static_cast<TColor>(::GetPixel(RequiredHandle(), X, Y));
}

void TCanvas::SetPixel(int X, int Y, TColor Color)
{
    ::SetPixel(RequiredHandle(), X, Y, ColorToColorRef(Color));
}

// Scales the picture when the two rectangles differ in size. Source must not be null and needs a
// DC of its own or one it can create.
void TCanvas::CopyRect(const RECT& Dest, TCanvas* Source, const RECT& SourceRect)
{
    HDC dc = RequiredHandle();
    StretchBlt(dc, Dest.left, Dest.top, Dest.right - Dest.left, Dest.bottom - Dest.top,
               Source->RequiredHandle(), SourceRect.left, SourceRect.top,
               SourceRect.right - SourceRect.left, SourceRect.bottom - SourceRect.top, SRCCOPY);
}

void TCanvas::Draw(int X, int Y, TBitmap* Bitmap)
{
    // An empty bitmap has no memory DC to copy from, so it is skipped like a null one.
    if (!Bitmap || Bitmap->Width() == 0 || Bitmap->Height() == 0)
        return;
    HDC dc = RequiredHandle();
    BitBlt(dc, X, Y, Bitmap->Width(), Bitmap->Height(), Bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TCanvas::SetClipRect(const RECT& Rect)
{
    HDC dc = RequiredHandle();
    // The region is given in device units; map the logical rectangle first.
    POINT pts[2] = {{Rect.left, Rect.top}, {Rect.right, Rect.bottom}};
    LPtoDP(dc, pts, 2);
    HRGN region = CreateRectRgn(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
    SelectClipRgn(dc, region);
    // SelectClipRgn works with a copy, so the region can go at once.
    DeleteObject(region);
    // Tells SetHandle to remove the clip before it leaves this DC.
    FClipped = true;
}

void TCanvas::ResetClip()
{
    if (FHandle)
        SelectClipRgn(FHandle, nullptr);
}

// ---- TBitmap -----------------------------------------------------------------------------

TBitmap::~TBitmap()
{
    Release();
}

void TBitmap::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TBitmap*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this)
        return;
    // An empty source releases this bitmap's picture too, and the missing FBits then ends the
    // copy.
    SetSize(source->FWidth, source->FHeight);
    if (!FBits)
        return;
    GdiFlush();
    // Both bitmaps now have the same size and unpadded 32-bit rows, so one block covers
    // everything: 10 by 4 pixels are 160 bytes.
    std::memcpy(FBits, source->FBits, static_cast<size_t>(FWidth) * FHeight * sizeof(uint32_t));
}

// The order matters: the canvas takes its tools out of the DC, the DC lets go of the bitmap, and
// only then are DC and bitmap deleted. FCanvas itself stays, so pointers from Canvas remain valid
// when the size changes.
void TBitmap::Release()
{
    if (FCanvas)
        FCanvas->SetHandle(nullptr);
    if (FDC) {
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
        FDC = nullptr;
    }
    if (FBitmap) {
        DeleteObject(FBitmap);
        FBitmap = nullptr;
    }
    FBits = nullptr;
    FWidth = FHeight = 0;
}

bool TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::string& Name)
{
    TGdiObject loaded(LoadImageA(Instance, Name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    // Failing here leaves the present picture untouched, as SetSize has not run yet.
    if (!loaded || !GetObjectA(loaded.Get(), sizeof(info), &info))
        return false;
    SetSize(info.bmWidth, info.bmHeight);
    HDC source = CreateCompatibleDC(nullptr);
    if (!source)
        throw EOutOfResources("Cannot create device context");
    HGDIOBJ old = SelectObject(source, loaded.Get());
    // BitBlt converts the resource's colour depth to the 32 bits used here.
    BitBlt(FDC, 0, 0, FWidth, FHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    GdiFlush();
    return true;
}

void TBitmap::SetSize(int AWidth, int AHeight)
{
    // An equal size keeps the pixels; any other size discards them, and a width or height of zero
    // or less leaves the bitmap empty.
    if (AWidth == FWidth && AHeight == FHeight && FBitmap)
        return;
    Release();
    if (AWidth <= 0 || AHeight <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = AWidth;
    // A negative height stores the rows top-down, so FBits starts at the top left pixel and row Y
    // starts at Y * FWidth. Pixel and SaveToStream rely on this.
    info.bmiHeader.biHeight = -AHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FBitmap)
        throw EOutOfResources("Cannot create bitmap");
    FDC = CreateCompatibleDC(nullptr);
    if (!FDC) {
        // The fields set by Release are still empty, so deleting the bitmap here leaves the object
        // in its empty state when the exception goes out.
        DeleteObject(FBitmap);
        FBitmap = nullptr;
        throw EOutOfResources("Cannot create device context");
    }
    FOldBitmap = SelectObject(FDC, FBitmap);
    FBits = static_cast<uint32_t*>(bits);
    FWidth = AWidth;
    FHeight = AHeight;
    // A canvas handed out earlier continues on the new DC.
    if (FCanvas)
        FCanvas->SetHandle(FDC);
}

TCanvas* TBitmap::Canvas()
{
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>();
    // Attaches the canvas again in case its handle was changed; for an empty bitmap this is
    // nullptr. The bitmap keeps ownership of the canvas.
    FCanvas->SetHandle(FDC);
    return FCanvas.get();
}

TColor TBitmap::Pixel(int X, int Y) const
{
    if (!FBits || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return clNone;
    GdiFlush();
    uint32_t v = FBits[static_cast<size_t>(Y) * FWidth + X];
    // The pixels hold red in the third byte and blue in the lowest, TColor the reverse: 0x112233
    // becomes 0x332211. The top byte is dropped.
    return static_cast<TColor>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
}

// Writes a complete BMP file: two headers, then the pixels. For 10 by 4 pixels a row is 40 bytes
// and the data 160, which with 54 bytes of headers makes 214.
void TBitmap::SaveToStream(TStream* Stream) const
{
    const size_t row = static_cast<size_t>(FWidth) * 4;
    const size_t bits = row * static_cast<size_t>(FHeight);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + bits);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = FWidth;
    // A positive height declares the rows bottom-up, so the loop below writes the last row first.
    info.biHeight = FHeight;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(bits);
    Stream->WriteBuffer(&file, sizeof file);
    Stream->WriteBuffer(&info, sizeof info);
    // An empty bitmap ends as the two headers with zero sizes.
    if (!FBits)
        return;
    GdiFlush();
    for (int y = FHeight - 1; y >= 0; --y)
        Stream->WriteBuffer(FBits + static_cast<size_t>(y) * FWidth, row);
}
