/*
 * Helper routines for a toolbar library, mostly free functions that take a window, DC or list from
 * the caller and leave its ownership there. GDI work follows one pattern: save the DC, shift its
 * origin or clip, draw, and let a scope object undo it, so helpers such as InvertRegion may leave
 * the DC changed for their caller to restore. Captions are walked a whole character at a time, so
 * that a double-byte character is not split. The state that outlives a call is a few atomics and
 * one module handle: the registry's menu delay, the mouse tracking function and the replaceable
 * monitor look-up.
 */
#include "ui/toolbar/TbrCommon.h"

#include "framework/Controls.h"
#include "framework/SysUtils.h"

#include <atomic>
#include <cstring>
#include <vector>

// --- Liveness ---

TFreeWatch::TFreeWatch(TComponent* Watched) : TComponent(nullptr), FWatched(Watched)
{
    if (Watched)
        Watched->FreeNotification(this);
}

TFreeWatch::~TFreeWatch()
{
    // A watched component that outlives the watcher must drop its registration, or it would later
    // notify a destroyed object. After its removal was seen, FWatched is null and there is nothing
    // to undo.
    if (FWatched)
        RemoveFreeNotification(FWatched);
}

void TFreeWatch::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Notifications can also concern other components, so only the removal of the watched one
    // clears the pointer that Alive tests.
    if (Operation == opRemove && AComponent == FWatched)
        FWatched = nullptr;
}

// --- Lists ---

namespace {

// Sorts L to R, both inclusive, with L < R on entry. For 3, 1, 2 the pivot is 1: the first pass
// swaps to 1, 3, 2 and ends with i = 1, j = 0; the loop then takes 1 to 2 with pivot 3 and gives
// 1, 2, 3.
void QuickSort(TList* List, int L, int R, TListItemCompare Compare, void* UserData)
{
    int i;
    do {
        i = L;
        int j = R;
        // The pivot is kept as the item pointer, not as an index, because the exchanges below may
        // move it.
        void* pivot = List->Items((L + R) / 2);
        do {
            // Neither scan checks the bounds; each relies on an item that does not compare before
            // (or after) the pivot to stop it. Compare must therefore be a consistent order that
            // returns 0 for an item against itself.
            while (Compare(List->Items(i), pivot, UserData) < 0)
                ++i;
            while (Compare(List->Items(j), pivot, UserData) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    List->Exchange(i, j);
                // Both indexes move on even when they met on one item; without that step the loop
                // would not end.
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j)
            QuickSort(List, L, j, Compare, UserData);
        // The part from i to R is handled by the next round instead of by recursion, which is why
        // i is declared outside the loop body.
        L = i;
    } while (i < R);
}

} // namespace

void QuickSortList(TList* List, TListItemCompare Compare, void* UserData)
{
    // The count check also keeps QuickSort from being entered with an empty range, where it would
    // read an item that does not exist.
    if (List && List->Count() > 1)
        QuickSort(List, 0, List->Count() - 1, Compare, UserData);
}

bool ListAddUnique(std::unique_ptr<TList>& List, void* Item)
{
    if (!List)
        List = std::make_unique<TList>();
    // Presence is decided by IndexOf before the insertion, so a duplicate keeps its old position.
    // The list exists afterwards in either case.
    if (List->IndexOf(Item) >= 0)
        return false;
    List->Add(Item);
    return true;
}

bool ListInsertFirstUnique(std::unique_ptr<TList>& List, void* Item)
{
    if (!List)
        List = std::make_unique<TList>();
    if (List->IndexOf(Item) >= 0)
        return false;
    List->Insert(0, Item);
    return true;
}

void ListRemoveAndFree(std::unique_ptr<TList>& List, void* Item)
{
    if (!List)
        return;
    List->Remove(Item);
    // The list may be destroyed here, so callers must test the holder again before using it. An
    // Item that was not in the list does not prevent this when the list is empty.
    if (List->Count() == 0)
        List.reset();
}

// --- Captions ---

std::string RemoveAccelMarks(const std::string& S)
{
    std::string result;
    result.reserve(S.size());
    size_t i = 0;
    while (i < S.size()) {
        if (S[i] == '&') {
            // The mark goes; the whole character after it stays (a second "&" among them).
            ++i;
            // A mark at the very end has no character to keep and simply disappears: "Exit&" gives
            // "Exit". In "A&&B" the first mark goes and the second is copied as text, giving
            // "A&B".
            if (i >= S.size())
                break;
        }
        int len = CharLengthAt(S, i);
        result.append(S, i, len);
        i += len;
    }
    return result;
}

std::string TrimCaptionTail(const std::string& S)
{
    int len = static_cast<int>(S.size());
    // ByteType counts positions from 1, so position len is the byte S[len - 1]. The early return
    // means that just one tail is cut: "Open...:" becomes "Open...", and a caption that is only
    // ":" stays.
    if (len > 1 && S[len - 1] == ':' && ByteType(S, len) == mbSingleByte)
        return S.substr(0, len - 1);
    // The first dot is S[len - 3], position len - 2 for ByteType. It must not be the second half
    // of a double-byte character, which the cut would split.
    if (len > 3 && S.compare(len - 3, 3, "...") == 0 && ByteType(S, len - 2) != mbTrailByte)
        return S.substr(0, len - 3);
    return S;
}

std::string AccelTextOf(const std::string& S)
{
    std::string result;
    size_t i = 0;
    while (i < S.size()) {
        if (S[i] == '&') {
            // A doubled mark is literal text and is skipped as a pair; otherwise its second half
            // would count as a mark of its own.
            if (i + 1 < S.size() && S[i + 1] == '&') {
                i += 2;
                continue;
            }
            // Each later mark overwrites the result, so "&File &Edit" gives "E". A mark at the end
            // or before a zero byte leaves the earlier result standing.
            if (i + 1 < S.size() && S[i + 1] != '\0')
                result = S.substr(i + 1, CharLengthAt(S, i + 1));
            // Only the mark is skipped; the next round steps over the marked character with its
            // full length.
            ++i;
            continue;
        }
        i += CharLengthAt(S, i);
    }
    return result;
}

char AccelCharOf(const std::string& S)
{
    std::string accel = AccelTextOf(S);
    // For a double-byte accelerator this is just its lead byte; AccelTextOf gives the whole
    // character.
    return accel.empty() ? '\0' : accel[0];
}

int TextWidthOf(HDC DC, const std::string& S, bool StripAccel)
{
    // The conditional yields a temporary string in both cases, and binding it to the reference
    // keeps it alive to the end of the function.
    const std::string& text = StripAccel ? RemoveAccelMarks(S) : S;
    // Zeroed so that a failed measurement counts as width 0.
    SIZE size{};
    GetTextExtentPoint32A(DC, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// --- Vertical text ---

namespace {

int CALLBACK NoteFontFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM Found)
{
    *reinterpret_cast<bool*>(Found) = true;
    // Returning 0 stops the enumeration; one match is enough.
    return 0;
}

bool FontExists(HDC DC, const std::string& Face)
{
    bool found = false;
    EnumFontsA(DC, Face.c_str(), NoteFontFound, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The characters of S, each as its 0-based byte offset.
std::vector<size_t> CharStarts(const std::string& S)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < S.size(); i += CharLengthAt(S, i))
        starts.push_back(i);
    return starts;
}

} // namespace

TGdiObject NewVerticalFont(HDC DC)
{
    LOGFONTA font{};
    HGDIOBJ current = GetCurrentObject(DC, OBJ_FONT);
    if (!current || GetObjectA(current, sizeof font, &font) == 0)
        return TGdiObject();
    // Angles are in tenths of a degree, so 2700 is 270 degrees, which makes the baseline run
    // downwards. The TrueType-only precision keeps the font mapper from choosing a bitmap font,
    // which cannot be turned.
    font.lfEscapement = 2700;
    font.lfOrientation = 2700;
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    // The old bitmap sans faces cannot turn; Arial of the same cell height can.
    std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    if (SameText(face, "MS Sans Serif") || SameText(face, "Microsoft Sans Serif")) {
        face = "Arial";
        std::strcpy(font.lfFaceName, "Arial");
        TEXTMETRICA metrics;
        // A positive lfHeight means the cell height, a negative one the character height without
        // internal leading. With tmHeight 13 and leading 2, a negative height becomes 2 - 13 =
        // -11. A height of 0, the default size, is left alone.
        if (GetTextMetricsA(DC, &metrics)) {
            if (font.lfHeight > 0)
                font.lfHeight = metrics.tmHeight;
            else if (font.lfHeight < 0)
                font.lfHeight = metrics.tmInternalLeading - metrics.tmHeight;
        }
    }
    // A face's "@" twin stands its double-byte characters upright in vertical text.
    if (face.size() <= 30 && FontExists(DC, "@" + face)) {
        // At most 30 bytes of name plus the "@" and the terminating zero fill the 32 bytes of
        // lfFaceName exactly, so the copy below cannot overrun it.
        std::string vertical = "@" + face;
        std::memcpy(font.lfFaceName, vertical.c_str(), vertical.size() + 1);
    }
    return TGdiObject(CreateFontIndirectA(&font));
}

// Works along the turned baseline: lengths from TextWidthOf run down the rectangle and are
// compared with its height, while the font's cell height takes up its width. The marks are
// stripped first, then the text is shortened, placed, drawn and finally underlined.
void DrawVerticalText(HDC DC, const std::string& S, const RECT& Rect, UINT Format)
{
    if (S.empty())
        return;
    TGdiObject font = NewVerticalFont(DC);
    // Declared after the font, so it is destroyed first and the font is no longer selected when
    // its holder deletes it.
    TSelectObject selectFont(DC, font.Get());
    TEXTMETRICA metrics{};
    GetTextMetricsA(DC, &metrics);
    // With the text turned, the bottom of the character cell faces left, so under TA_BOTTOM x is
    // the left edge of the column. A cell of 16 in a rectangle 20 wide starts 2 pixels in.
    int x = Rect.left + (Rect.right - Rect.left - metrics.tmHeight) / 2;
    int height = Rect.bottom - Rect.top;

    std::string text;
    int accel = -1; // byte offset of the accelerator character in text
    if (Format & DT_NOPREFIX)
        text = S;
    else {
        text.reserve(S.size());
        for (size_t i = 0; i < S.size();) {
            if (S[i] == '&') {
                ++i;
                if (i >= S.size())
                    break;
                // The current length of text is the offset the marked character is about to get.
                // The last mark wins, as in AccelTextOf.
                if (S[i] != '&')
                    accel = static_cast<int>(text.size());
            }
            int len = CharLengthAt(S, i);
            text.append(S, i, len);
            i += len;
        }
    }

    if (Format & DT_END_ELLIPSIS) {
        std::vector<size_t> starts = CharStarts(text);
        // A single character is not shortened. GetTextExtentPoint32 measures as if the text were
        // horizontal, so the result can be compared with the height even though the font is
        // turned.
        if (starts.size() > 1 && TextWidthOf(DC, text, false) > height) {
            // Counts the characters to keep, at least one, even if that one and the dots do not
            // fit. Of five characters, four plus the dots are tried first, then three, and so on.
            size_t keep = 1;
            if (height >= 3) {
                keep = starts.size() - 1;
                while (keep >= 2 && TextWidthOf(DC, text.substr(0, starts[keep]) + "...", false) > height)
                    --keep;
            }
            // starts[keep] is the offset of the first dropped character, so the cut falls between
            // characters.
            text.resize(keep < starts.size() ? starts[keep] : text.size());
            // An accelerator that was cut off must not leave an underline beneath the dots.
            if (accel >= static_cast<int>(text.size()))
                accel = -1;
            text += "...";
        }
    }

    int y = Rect.top;
    if (Format & DT_CENTER)
        y = Rect.top + (height - TextWidthOf(DC, text, false)) / 2;

    int saved = 0;
    if (!(Format & DT_NOCLIP)) {
        saved = SaveDC(DC);
        IntersectClipRect(DC, Rect.left, Rect.top, Rect.right, Rect.bottom);
    }
    // Must be declared after selectFont: SaveDC recorded the turned font as selected, and
    // RestoreDC selects it again. Running first, this leaves selectFont to put the caller's font
    // back last.
    TScopeExit restoreClip([&] {
        if (saved)
            RestoreDC(DC, saved);
    });
    UINT oldAlign = SetTextAlign(DC, TA_BOTTOM);
    TextOutA(DC, x, y, text.c_str(), static_cast<int>(text.size()));
    SetTextAlign(DC, oldAlign);

    if (accel >= 0 && !(Format & DT_HIDEPREFIX)) {
        int before = TextWidthOf(DC, text.substr(0, accel), false);
        int end = before + TextWidthOf(DC, text.substr(accel, CharLengthAt(text, accel)), false);
        TGdiObject pen(CreatePen(PS_SOLID, 1, GetTextColor(DC)));
        TSelectObject selectPen(DC, pen.Get());
        // The baseline lies tmDescent to the right of x, and further left means lower in the
        // glyph. With a descent of 4 the line runs at x + 2, two pixels below the baseline.
        int line = x + metrics.tmDescent - 2;
        MoveToEx(DC, line, y + before, nullptr);
        LineTo(DC, line, y + end);
    }
}

// --- Printing ---

namespace {

// Prints Child (a child or an owned window) at its place, Wnd's client coordinates.
void PrintAtItsPlace(HWND Wnd, HWND Child, HDC DC, LPARAM Flags)
{
    RECT rect;
    GetWindowRect(Child, &rect);
    // Expects DC's origin to be the client origin of Wnd. For a child at (10, 20) the window
    // origin moves by (-10, -20), so that the child's own (0, 0) lands on that spot.
    MapWindowPoints(nullptr, Wnd, reinterpret_cast<POINT*>(&rect), 2);
    int saved = SaveDC(DC);
    OffsetWindowOrgEx(DC, -rect.left, -rect.top, nullptr);
    IntersectClipRect(DC, 0, 0, rect.right - rect.left, rect.bottom - rect.top);
    SendMessageA(Child, WM_PRINT, reinterpret_cast<WPARAM>(DC), Flags);
    RestoreDC(DC, saved);
}

struct TOwnedWindows
{
    HWND Owner;
    std::vector<HWND> Found;
};

BOOL CALLBACK NoteOwnedWindow(HWND Wnd, LPARAM Data)
{
    auto* owned = reinterpret_cast<TOwnedWindows*>(Data);
    // The windows are only collected here, so that no WM_PRINT is sent while the enumeration is
    // still running.
    if (GetWindow(Wnd, GW_OWNER) == owned->Owner)
        owned->Found.push_back(Wnd);
    return TRUE;
}

} // namespace

// Draws in the order frame, background, client, children, owned windows, so that later parts cover
// earlier ones. Without PRF_CLIENT it stops after the frame, whatever PRF_CHILDREN and PRF_OWNED
// say.
void AnswerPrintMessage(HWND Wnd, TMessage& Message, TPrintNCProc NCPaint, void* AppData)
{
    // Set before the visibility check, so a hidden window that draws nothing still reports the
    // message as answered.
    Message.Result = 1;
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    LPARAM flags = Message.LParam;
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(Wnd))
        return;
    int saved = SaveDC(dc);
    TScopeExit restore([&] { RestoreDC(dc, saved); });

    if ((flags & PRF_NONCLIENT) && NCPaint) {
        // A level of its own, so that a clip or origin changed by NCPaint does not reach the
        // client drawing.
        int inner = SaveDC(dc);
        TScopeExit restoreInner([&] { RestoreDC(dc, inner); });
        NCPaint(Wnd, dc, AppData);
    }
    RECT window;
    GetWindowRect(Wnd, &window);
    POINT client{0, 0};
    ClientToScreen(Wnd, &client);
    // The client is drawn where it lies in the window only when the frame is drawn too.
    int dx = (flags & PRF_NONCLIENT) ? client.x - window.left : 0;
    int dy = (flags & PRF_NONCLIENT) ? client.y - window.top : 0;
    if (!(flags & PRF_CLIENT))
        return;
    for (UINT msg : {UINT(WM_ERASEBKGND), UINT(WM_PRINTCLIENT)}) {
        if (msg == WM_ERASEBKGND && !(flags & PRF_ERASEBKGND))
            continue;
        // Each handler gets the DC in the same state; what the background handler selects or clips
        // is gone before the client is drawn.
        int inner = SaveDC(dc);
        OffsetWindowOrgEx(dc, -dx, -dy, nullptr);
        SendMessageA(Wnd, msg, reinterpret_cast<WPARAM>(dc), 0);
        RestoreDC(dc, inner);
    }
    // Shifted once more, now for the rest of the function, because PrintAtItsPlace works in client
    // coordinates. The outer restore undoes it.
    OffsetWindowOrgEx(dc, -dx, -dy, nullptr);
    if (flags & PRF_CHILDREN) {
        // Bottom of the z-order first, so that overlapping children end as on the screen.
        for (HWND child = GetWindow(GetWindow(Wnd, GW_CHILD), GW_HWNDLAST); child;
             child = GetWindow(child, GW_HWNDPREV))
            if (GetParent(child) == Wnd && (GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE))
                PrintAtItsPlace(Wnd, child, dc, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    }
    if (flags & PRF_OWNED) {
        TOwnedWindows owned{Wnd, {}};
        EnumWindows(NoteOwnedWindow, reinterpret_cast<LPARAM>(&owned));
        // Walked backwards so that the windows found first, the upper ones, are drawn last. They
        // receive the caller's flags unchanged, whereas children get a fixed set.
        for (auto it = owned.Found.rbegin(); it != owned.Found.rend(); ++it)
            PrintAtItsPlace(Wnd, *it, dc, flags);
    }
}

void AnswerPrintClientMessage(TWinControl* Control, TMessage& Message)
{
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    int saved = SaveDC(dc);
    TScopeExit restore([&] { RestoreDC(dc, saved); });
    // The framework's own answer paints the control's client with PaintWindow; the control's
    // override of WndProc, which called this, is passed by.
    TMessage paint{WM_PRINTCLIENT, Message.WParam, PRF_CLIENT, 0};
    // The qualified call bypasses virtual dispatch; a virtual one would enter the calling override
    // again and recurse without end.
    Control->TWinControl::WndProc(paint);
    Message.Result = 0;
}

void ClipToNCUpdateRegion(HWND Wnd, HDC DC, HRGN Region)
{
    if (reinterpret_cast<uintptr_t>(Region) <= 1)
        return;
    RECT window;
    GetWindowRect(Wnd, &window);
    // SelectClipRgn works on a copy, so the caller keeps Region and the substitute rectangle can
    // be deleted at once. The substitute serves when the given region cannot be selected.
    if (SelectClipRgn(DC, Region) == ERROR) {
        TGdiObject whole(CreateRectRgnIndirect(&window));
        SelectClipRgn(DC, static_cast<HRGN>(whole.Get()));
    }
    // Turns screen coordinates into window ones: with the window at (100, 50), the point (105, 60)
    // becomes (5, 10).
    OffsetClipRgn(DC, -window.left, -window.top);
}

// --- Message queue ---

void PumpPaintMessages()
{
    MSG msg;
    // WM_QUIT comes through whatever the filter. The peek only makes sure that GetMessage will not
    // block. Each handler has to validate its window, since WM_PAINT is generated again as long as
    // an update region remains.
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
        BOOL got = GetMessageA(&msg, nullptr, WM_PAINT, WM_PAINT);
        if (got == -1)
            break;
        if (got == 0) {
            // Posted again with its exit code so that the thread's main loop still ends. Leaving
            // the loop is necessary, because the next peek would meet the same message again.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessageA(&msg);
    }
}

void DiscardMessages(UINT First, UINT Last)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, First, Last, PM_REMOVE))
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
}

// --- Drag frames ---

TGdiObject NewHalftoneBrush()
{
    WORD rows[8];
    // Monochrome rows are padded to 16 bits, so each 8-pixel row takes one WORD. Bits 01010101 and
    // 10101010 alternate, which gives a checkerboard.
    for (int i = 0; i < 8; ++i)
        rows[i] = (i & 1) ? 0xAAAA : 0x5555;
    TGdiObject pattern(CreateBitmap(8, 8, 1, 1, rows));
    // The brush does not depend on the bitmap once created, so the bitmap may go at the end of the
    // function.
    return TGdiObject(CreatePatternBrush(static_cast<HBITMAP>(pattern.Get())));
}

namespace {

// Rect minus Rect shrunk by Size; an empty region without a rectangle.
TGdiObject Ring(const RECT* Rect, SIZE Size)
{
    if (!Rect)
        return TGdiObject(CreateRectRgn(0, 0, 0, 0));
    TGdiObject outer(CreateRectRgnIndirect(Rect));
    RECT inside{Rect->left + Size.cx, Rect->top + Size.cy, Rect->right - Size.cx, Rect->bottom - Size.cy};
    // A rectangle of 100 x 50 with a thickness of 4 loses the inside from (4, 4) to (96, 46). If
    // the thickness leaves no inside, the ring is the whole rectangle. XOR works as subtraction
    // because the inner rectangle lies within the outer one.
    if (inside.left < inside.right && inside.top < inside.bottom) {
        TGdiObject inner(CreateRectRgnIndirect(&inside));
        CombineRgn(static_cast<HRGN>(outer.Get()), static_cast<HRGN>(outer.Get()),
                   static_cast<HRGN>(inner.Get()), RGN_XOR);
    }
    return outer;
}

// Replaces the clip region and brush of DC and leaves them so; XorFrameRect saves and restores the
// DC around it. Filling the clip box touches only the pixels of the region.
void InvertRegion(HDC DC, HGDIOBJ Region, HBRUSH Brush)
{
    SelectClipRgn(DC, static_cast<HRGN>(Region));
    RECT box;
    GetClipBox(DC, &box);
    SelectObject(DC, Brush);
    PatBlt(DC, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
}

} // namespace

void XorFrameRect(HDC DC, const RECT* NewRect, const RECT* OldRect, HBRUSH OldBrush, HBRUSH NewBrush,
                  SIZE OldSize, SIZE NewSize)
{
    TGdiObject newRing = Ring(NewRect, NewSize);
    if (!OldBrush)
        OldBrush = NewBrush;
    TGdiObject oldRing, update;
    if (OldRect) {
        oldRing = Ring(OldRect, OldSize);
        if (OldBrush == NewBrush) {
            // One brush: what both rings share stays as it is.
            update.Reset(CreateRectRgn(0, 0, 0, 0));
            CombineRgn(static_cast<HRGN>(update.Get()), static_cast<HRGN>(oldRing.Get()),
                       static_cast<HRGN>(newRing.Get()), RGN_XOR);
        }
    }
    int saved = SaveDC(DC);
    TScopeExit restore([&] { RestoreDC(DC, saved); });
    // Different patterns cannot cancel out, so the old ring is removed with its own brush in a
    // separate pass before the new one is drawn.
    if (OldBrush != NewBrush && OldRect)
        InvertRegion(DC, oldRing.Get(), OldBrush);
    // The update region exists only in the one-brush case, where a single pass both erases and
    // draws. An unchanged rectangle and thickness then give an empty region and no drawing.
    InvertRegion(DC, update ? update.Get() : newRing.Get(), NewBrush);
}

void XorHalftoneFrameRect(HDC DC, const RECT* NewRect, const RECT* OldRect, SIZE NewSize, SIZE OldSize)
{
    TGdiObject brush = NewHalftoneBrush();
    // The two sizes change places: this function takes the new one first, XorFrameRect the old
    // one. They have the same type, so the compiler would not notice a mix-up.
    XorFrameRect(DC, NewRect, OldRect, static_cast<HBRUSH>(brush.Get()), static_cast<HBRUSH>(brush.Get()),
                 OldSize, NewSize);
}

// --- System settings ---

namespace {

OSVERSIONINFOA SystemVersion()
{
    OSVERSIONINFOA version{};
    // The call fails unless the size is set. The zeroed fields then remain, which callers read as
    // a system that is not NT.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return version;
}

} // namespace

bool AppHasActiveWindow()
{
    // GetActiveWindow looks at the calling thread's queue only, so an active window of another
    // thread gives false.
    return GetActiveWindow() != nullptr;
}

bool IsXPOrLater()
{
    OSVERSIONINFOA version = SystemVersion();
    // Version 5.0 gives false, 5.1 and 6.0 give true.
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           (version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion > 0));
}

bool FlatMenusActive()
{
    BOOL flat = FALSE;
    return IsXPOrLater() && SystemParametersInfoA(SPI_GETFLATMENU, 0, &flat, 0) && flat;
}

bool KeyboardCuesShown()
{
    if (SystemVersion().dwMajorVersion < 5)
        return true;
    BOOL cues = FALSE;
    // A failed query counts as cues shown, so accelerators are not hidden by mistake.
    return !SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &cues, 0) || cues;
}

int MenuShowDelayFromRegistry(const std::string& KeyPath)
{
    TKeyHandle key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return 400;
    char data[32];
    DWORD type = 0;
    DWORD size = sizeof data;
    LONG status = RegQueryValueExA(key.Get(), "MenuShowDelay", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return 400;
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return 0;
    int value = 0;
    // Registry strings need not end in a zero, so the length is bounded by the size returned.
    // "250" gives 250, while "-5" and "abc" give 0. Data too long for the buffer was already
    // answered with 0 above.
    if (!TryStrToInt(std::string(data, strnlen(data, size)), value))
        return 0;
    return value < 0 ? 0 : value;
}

int MenuShowDelayMs()
{
    if (LOBYTE(LOWORD(GetVersion())) < 4)
        return 400;
    int delay = 0;
    DWORD asked = 0;
    if (SystemParametersInfoA(SPI_GETMENUSHOWDELAY, 0, &asked, 0))
        delay = static_cast<int>(asked);
    else {
        static std::atomic<int> registryDelay{0};
        static std::atomic<bool> registryRead{false};
        if (!registryRead.load()) {
            registryDelay.store(MenuShowDelayFromRegistry());
            registryRead.exchange(true);
        }
        delay = registryDelay.load();
    }
    // A system value too large for int turns negative in the cast and ends as 0 here.
    return delay < 0 ? 0 : delay;
}

bool SoundSchemeHasSound(const std::string& Alias, const std::string& SchemesKey)
{
    OSVERSIONINFOA version = SystemVersion();
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion <= 4)
        return true;
    TKeyHandle key;
    std::string path = SchemesKey + Alias + "\\.Current";
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return false;
    // Zeroed first: a value without data reads as an empty file name.
    wchar_t data[4] = {};
    DWORD size = sizeof data;
    LONG status = RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    // Four wide characters suffice to tell an empty name from a real one. "a.wav" needs 12 bytes
    // and does not fit into 8, which already proves that a sound is set.
    if (status == ERROR_MORE_DATA)
        return true;
    return status == ERROR_SUCCESS && data[0] != L'\0';
}

// --- Monitors and mouse tracking ---

namespace {

// A function of a loaded module by name, null when missing.
template <typename T>
T Bound(HMODULE Module, const char* Name)
{
    // T must match the function's real signature and calling convention, since the casts switch
    // off the compiler's check.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
}

std::atomic<TMonitorLookup> MonitorLookup{SystemMonitorApi};

} // namespace

TMonitorApi SystemMonitorApi()
{
    TMonitorApi api;
    api.MonitorCount = GetSystemMetrics(SM_CMONITORS);
    if (HMODULE user = GetModuleHandleA("user32.dll")) {
        api.FromRect = Bound<decltype(api.FromRect)>(user, "MonitorFromRect");
        api.FromPoint = Bound<decltype(api.FromPoint)>(user, "MonitorFromPoint");
        api.GetInfo = Bound<decltype(api.GetInfo)>(user, "GetMonitorInfoA");
    }
    return api;
}

TMonitorLookup SetMonitorLookup(TMonitorLookup Lookup)
{
    return MonitorLookup.exchange(Lookup ? Lookup : SystemMonitorApi);
}

RECT PrimaryMonitorRect(bool WorkArea)
{
    RECT rect{};
    if (WorkArea && SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0))
        return rect;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace {

bool MultiMonitor(const TMonitorApi& Api)
{
    // A count of 0 comes from a system that does not know this metric and is treated like a single
    // monitor. All three functions are required, so the callers can use them without testing.
    return Api.MonitorCount != 0 && Api.MonitorCount != 1 && Api.FromRect && Api.FromPoint && Api.GetInfo;
}

RECT RectOfMonitor(const TMonitorApi& Api, HMONITOR Monitor, bool WorkArea)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (Monitor && Api.GetInfo(Monitor, &info))
        return WorkArea ? info.rcWork : info.rcMonitor;
    // Reached without a monitor or when its data cannot be read; the primary monitor then stands
    // in.
    return PrimaryMonitorRect(WorkArea);
}

} // namespace

RECT MonitorRectOfRect(const RECT& R, bool WorkArea)
{
    // The look-up runs on each call, so a monitor added or removed since the last one is taken
    // into account.
    TMonitorApi api = MonitorLookup.load()();
    if (!MultiMonitor(api))
        return PrimaryMonitorRect(WorkArea);
    return RectOfMonitor(api, api.FromRect(&R, MONITOR_DEFAULTTONEAREST), WorkArea);
}

RECT MonitorRectOfPoint(POINT P, bool WorkArea)
{
    TMonitorApi api = MonitorLookup.load()();
    if (!MultiMonitor(api))
        return PrimaryMonitorRect(WorkArea);
    return RectOfMonitor(api, api.FromPoint(P, MONITOR_DEFAULTTONEAREST), WorkArea);
}

namespace {

using TTrackMouseEvent = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);

TTrackMouseEvent BindTrackMouseEvent()
{
    if (HMODULE user = GetModuleHandleA("user32.dll"))
        if (TTrackMouseEvent found = Bound<TTrackMouseEvent>(user, "TrackMouseEvent"))
            return found;
    // Older systems have it only in the common controls, which stay loaded for the process.
    static TModuleHandle comctl = [] {
        // Keeps the system from showing an error box if the library cannot be loaded; the previous
        // mode is put back right after.
        UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        TModuleHandle module(LoadLibraryA("comctl32.dll"));
        SetErrorMode(oldMode);
        return module;
    }();
    if (comctl)
        return Bound<TTrackMouseEvent>(comctl.Get(), "_TrackMouseEvent");
    return nullptr;
}

} // namespace

bool TrackMouseLeave(HWND Wnd, DWORD Flags)
{
    static std::atomic<TTrackMouseEvent> bound{nullptr};
    static std::atomic<bool> bindingDone{false};
    if (!bindingDone.load()) {
        bound.store(BindTrackMouseEvent());
        bindingDone.exchange(true);
    }
    // A null result is kept too, so a failed binding is not tried again.
    TTrackMouseEvent track = bound.load();
    if (!track)
        return false;
    TRACKMOUSEEVENT event{};
    event.cbSize = sizeof event;
    event.dwFlags = Flags;
    event.hwndTrack = Wnd;
    event.dwHoverTime = 0;
    // The request is used up once WM_MOUSELEAVE has been sent, so the window must ask again when
    // the mouse returns.
    return track(&event) != FALSE;
}
