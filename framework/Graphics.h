// Colours, fonts, pens, brushes, canvases over device contexts, and bitmaps.
// The canvas is the only place where the framework's controls touch GDI drawing.
#pragma once

#include "framework/Classes.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// A colour is an RGB value ($00BBGGRR), a system colour ($FF0000nn = system colour nn),
// or one of the special values clNone and clDefault.
using TColor = int32_t;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | unsigned(index)); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clMenuHighlight = SystemColor(COLOR_MENUHILIGHT);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour: system colours are looked up, others are returned as they are.
TColor ColorToRGB(TColor Color);
inline COLORREF ColorToColorRef(TColor Color) { return static_cast<COLORREF>(ColorToRGB(Color)) & 0xFFFFFFu; }

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

// Base of the drawing tools: a cached GDI object, dropped whenever a property changes.
class TGraphicsObject : public TPersistent
{
public:
    ~TGraphicsObject() override;
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    // Drops the cached handle and fires OnChange.
    void Changed();
    // Fires OnChange and keeps the handle (a change the handle does not carry).
    void Notify();
    void FreeHandle();
    HGDIOBJ FHandle = nullptr;

private:
    TNotifyEvent FOnChange;
};

class TFont : public TGraphicsObject
{
public:
    TFont();
    std::string ClassName() const override { return "TFont"; }
    void Assign(TPersistent* Source) override;
    // Charset, Color, Height, Name, Pitch, Style (Size follows from Height).
    const TPropList& PublishedProperties() const override;

    HFONT Handle();
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    // Points; Height is the negative pixel height at the screen's resolution.
    int Size() const;
    void SetSize(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    int Charset() const { return FCharset; }
    void SetCharset(int Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Name, height, style, character set and pitch of a logical font; the colour stays.
    void SetLogFont(const LOGFONTA& Value);

    static int ScreenPixelsPerInch();

private:
    std::string FName = "ＭＳ ゴシック";
    int FHeight = -12;
    TFontStyles FStyle = 0;
    int FCharset = SHIFTJIS_CHARSET;
    TFontPitch FPitch = fpDefault;
    TColor FColor = clWindowText;
};

class TPen : public TGraphicsObject
{
public:
    std::string ClassName() const override { return "TPen"; }
    void Assign(TPersistent* Source) override;
    HPEN Handle();
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

class TBrush : public TGraphicsObject
{
public:
    std::string ClassName() const override { return "TBrush"; }
    void Assign(TPersistent* Source) override;
    HBRUSH Handle();
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class TBitmap;

// Draws on a device context that it does not own. The font, pen and brush are selected
// into the DC when it is used, and whatever was selected before is put back when the
// canvas lets go of the DC (SetHandle(nullptr) or destruction).
class TCanvas : public TPersistent
{
public:
    TCanvas();
    ~TCanvas() override;
    std::string ClassName() const override { return "TCanvas"; }

    HDC Handle() const { return FHandle; }
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont.get(); }
    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }

    // When not 0, text is laid out with this advance per byte (a double-byte character takes
    // two), whatever the font's own widths are.
    int CharAdvance() const { return FCharAdvance; }
    void SetCharAdvance(int Value) { FCharAdvance = Value; }

    void TextOut(int X, int Y, const std::string& Text);
    // Draws Text at X, Y clipped to Rect; the rectangle is filled with the brush first unless
    // the brush is clear.
    void TextRect(const RECT& Rect, int X, int Y, const std::string& Text);
    SIZE TextExtent(const std::string& Text);
    int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

    void FillRect(const RECT& Rect);
    void FrameRect(const RECT& Rect);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    // DrawTextEx with its DT_ flags; a clear brush leaves the background as it is.
    int DrawTextEx(const std::string& Text, RECT& Rect, UINT Flags);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    TColor Pixel(int X, int Y);
    void SetPixel(int X, int Y, TColor Color);
    void CopyRect(const RECT& Dest, TCanvas* Source, const RECT& SourceRect);
    void Draw(int X, int Y, TBitmap* Bitmap);

    // The DC with the font, pen and brush selected, for drawing that the canvas has no
    // operation for (wide text, say).
    HDC ToolHandle();

    // Limits drawing to Rect (in logical coordinates) until the clip is reset.
    void SetClipRect(const RECT& Rect);
    void ResetClip();

protected:
    // Called when the canvas needs a DC and has none.
    virtual void CreateHandle() {}
    HDC RequiredHandle();

private:
    void Select(unsigned What);
    void RestoreSelection();
    void ToolChanged(unsigned What);

    HDC FHandle = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    int FCharAdvance = 0;
    bool FClipped = false;
    unsigned FSelected = 0;
    HGDIOBJ FOldFont = nullptr;
    HGDIOBJ FOldPen = nullptr;
    HGDIOBJ FOldBrush = nullptr;
};

// A 32-bit top-down DIB section with a memory DC and a canvas on it.
class TBitmap : public TPersistent
{
public:
    TBitmap() = default;
    TBitmap(int AWidth, int AHeight) { SetSize(AWidth, AHeight); }
    ~TBitmap() override;
    std::string ClassName() const override { return "TBitmap"; }
    // Another bitmap: its size and pixels.
    void Assign(TPersistent* Source) override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int AWidth, int AHeight);
    HBITMAP Handle() const { return FBitmap; }
    TCanvas* Canvas();
    // Direct access to a pixel as an RGB colour; flushes pending GDI drawing first.
    TColor Pixel(int X, int Y) const;
    // Rows of 0x00RRGGBB values, top row first. GDI may still be drawing into them: call
    // GdiFlush before reading or writing them directly.
    const uint32_t* Bits() const { return FBits; }
    uint32_t* Bits() { return FBits; }
    // The bitmap file form: file header, info header and the 32-bit rows, bottom row first.
    void SaveToStream(TStream* Stream) const;
    // Takes the pixels of a BITMAP resource of the module; false when it has none of that name.
    bool LoadFromResourceName(HINSTANCE Instance, const std::string& Name);

private:
    void Release();

    int FWidth = 0;
    int FHeight = 0;
    HBITMAP FBitmap = nullptr;
    HDC FDC = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    uint32_t* FBits = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
};

inline RECT Rect(int Left, int Top, int Right, int Bottom) { return RECT{Left, Top, Right, Bottom}; }
