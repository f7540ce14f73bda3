// A list of equally sized images, drawn by index (tool buttons, menus).
#pragma once

#include "framework/Classes.h"
#include "framework/Graphics.h"

#include <vector>

class TImageList;

// Hears of every change of the image list it is registered with (OnChange, with the list as
// Sender). A link that is freed leaves its list; a list that is freed first clears Sender.
class TChangeLink : public TObject
{
public:
    TChangeLink() = default;
    ~TChangeLink() override;
    std::string ClassName() const override { return "TChangeLink"; }

    TImageList* Sender() const { return FSender; }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    // OnChange when assigned.
    virtual void Change();

private:
    friend class TImageList;
    TImageList* FSender = nullptr;
    TNotifyEvent FOnChange;
};

class TImageList : public TComponent
{
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;
    std::string ClassName() const override { return "TImageList"; }

    // Link hears of the list's changes (leaving the list it heard before); a link registered
    // twice hears once.
    void RegisterChanges(TChangeLink* Link);
    void UnRegisterChanges(TChangeLink* Link);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size empties the list.
    void SetSize(int AWidth, int AHeight);
    int Count() const { return static_cast<int>(FImages.size()); }

    // Copies the top-left Width x Height pixels of Image; pixels of MaskColor stay
    // transparent (clNone: none). Returns the new index.
    int Add(TBitmap* Image, TColor MaskColor = clNone);
    // Adds a strip: one image per Width() pixels of Image, left to right (a remainder narrower
    // than an image is left out; an image narrower than one adds one, as Add does), pixels of
    // MaskColor transparent. Returns the index of the first image added.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    // An image from rows of characters, one per pixel: ' ' or '.' is transparent, any other
    // character is looked up in Palette as pairs of (character, colour).
    int AddPattern(const std::vector<std::string>& Rows, const std::vector<std::pair<char, TColor>>& Palette);
    void Clear();

    // Draws image Index with its top-left corner at X, Y; a disabled image is drawn in
    // light greys. Indexes out of range draw nothing.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true) const;
    // The colour of a pixel of an image (clNone where it is transparent).
    TColor Pixel(int Index, int X, int Y) const;

private:
    // The image of Image whose left edge is at Left.
    void AddImage(TBitmap* Image, int Left, TColor MaskColor);
    // Tells the links of a change; a link may leave while it is told.
    void Change();

    int FWidth = 16;
    int FHeight = 16;
    std::vector<std::vector<TColor>> FImages;
    std::vector<TChangeLink*> FLinks;
};
