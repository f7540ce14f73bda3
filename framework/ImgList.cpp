/*
 * Keeps equally sized images as row-major arrays of colours, with clNone marking a transparent
 * pixel, and paints them pixel by pixel onto a canvas. Bitmaps and character patterns are both
 * turned into that form when added, so drawing needs neither the source nor a mask. Changes to the
 * images are announced through links; list and link point at each other, and whichever is
 * destroyed first detaches the other.
 */
#include "framework/ImgList.h"

#include <algorithm>

TChangeLink::~TChangeLink()
{
    if (FSender)
        FSender->UnRegisterChanges(this);
}

void TChangeLink::Change()
{
    if (FOnChange)
        FOnChange(FSender);
}

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

TImageList::~TImageList()
{
    // Before the component's free notifications: a client told of the list's end must find
    // its link already detached, not call back into a list half destroyed.
    for (TChangeLink* link : FLinks)
        link->FSender = nullptr;
    FLinks.clear();
}

void TImageList::RegisterChanges(TChangeLink* Link)
{
    // Registering twice with the same list has no effect, and a link held by another list is
    // moved, so a link belongs to at most one list.
    if (!Link || Link->FSender == this)
        return;
    if (Link->FSender)
        Link->FSender->UnRegisterChanges(Link);
    Link->FSender = this;
    FLinks.push_back(Link);
}

void TImageList::UnRegisterChanges(TChangeLink* Link)
{
    std::erase(FLinks, Link);
    if (Link && Link->FSender == this)
        Link->FSender = nullptr;
}

void TImageList::Change()
{
    // Handlers may register or unregister links while this runs, so it walks a copy and skips
    // links that have since left FLinks.
    std::vector<TChangeLink*> links = FLinks;
    for (TChangeLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->Change();
}

void TImageList::Clear()
{
    FImages.clear();
    Change();
}

void TImageList::SetSize(int AWidth, int AHeight)
{
    if (AWidth <= 0 || AHeight <= 0)
        throw EInvalidOperation("Invalid image size");
    FWidth = AWidth;
    FHeight = AHeight;
    // Stored pixels are indexed with the old width, so they cannot outlive a size change.
    FImages.clear();
    Change();
}

int TImageList::Add(TBitmap* Image, TColor MaskColor)
{
    if (!Image)
        throw EInvalidOperation("No image");
    AddImage(Image, 0, MaskColor);
    Change();
    return Count() - 1;
}

int TImageList::AddMasked(TBitmap* Image, TColor MaskColor)
{
    if (!Image)
        throw EInvalidOperation("No image");
    const int first = Count();
    // A 50-pixel strip with FWidth 16 gives 3 images and drops the last 2 columns; a strip
    // narrower than FWidth still gives one, padded with transparency.
    const int count = std::max(1, Image->Width() / FWidth);
    for (int i = 0; i < count; ++i)
        AddImage(Image, i * FWidth, MaskColor);
    Change();
    return first;
}

void TImageList::AddImage(TBitmap* Image, int Left, TColor MaskColor)
{
    std::vector<TColor> pixels(static_cast<size_t>(FWidth) * FHeight, clNone);
    // Pixels are compared as 24-bit values, which clNone can never equal, so without a mask colour
    // every copied pixel stays opaque.
    TColor mask = MaskColor == clNone ? clNone : (ColorToRGB(MaskColor) & 0xFFFFFF);
    for (int y = 0; y < std::min(FHeight, Image->Height()); ++y)
        for (int x = 0; x < std::min(FWidth, Image->Width() - Left); ++x) {
            TColor c = Image->Pixel(Left + x, y) & 0xFFFFFF;
            if (c != mask)
                pixels[static_cast<size_t>(y) * FWidth + x] = c;
        }
    FImages.push_back(std::move(pixels));
}

int TImageList::AddPattern(const std::vector<std::string>& Rows,
                           const std::vector<std::pair<char, TColor>>& Palette)
{
    std::vector<TColor> pixels(static_cast<size_t>(FWidth) * FHeight, clNone);
    for (int y = 0; y < std::min<int>(FHeight, static_cast<int>(Rows.size())); ++y)
        for (int x = 0; x < std::min<int>(FWidth, static_cast<int>(Rows[y].size())); ++x) {
            char ch = Rows[y][x];
            // The first matching entry wins; characters not in the palette, and cells beyond short
            // or absent rows, stay transparent.
            for (const auto& entry : Palette)
                if (entry.first == ch) {
                    pixels[static_cast<size_t>(y) * FWidth + x] = ColorToRGB(entry.second) & 0xFFFFFF;
                    break;
                }
        }
    FImages.push_back(std::move(pixels));
    Change();
    return Count() - 1;
}

TColor TImageList::Pixel(int Index, int X, int Y) const
{
    if (Index < 0 || Index >= Count() || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return clNone;
    return FImages[Index][static_cast<size_t>(Y) * FWidth + X];
}

void TImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) const
{
    if (!Canvas || Index < 0 || Index >= Count())
        return;
    HDC dc = Canvas->Handle();
    if (!dc)
        return;
    const std::vector<TColor>& pixels = FImages[Index];
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            TColor c = pixels[static_cast<size_t>(y) * FWidth + x];
            if (c == clNone)
                continue;
            if (!Enabled) {
                int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                // Disabled images use only the lighter greys, 128 to 255: pure red gives 128 + 76
                // / 2 = 166.
                int grey = 128 + (r * 30 + g * 59 + b * 11) / 100 / 2;
                c = RGB(grey, grey, grey);
            }
            SetPixelV(dc, X + x, Y + y, static_cast<COLORREF>(c));
        }
}
