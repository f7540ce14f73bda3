// Plain routines that the toolbar library's items, views, docks and the themed layer share:
// list helpers, captions and accelerators (code page 932, walked with the framework's one
// lead-byte rule), vertical text, answering WM_PRINT for windows that draw their own frame,
// message-queue helpers, XOR drag frames, system settings and monitor rectangles.
//
// Process-wide values (the bound TrackMouseEvent, the registry's menu delay) are made at first
// use and kept; each is stored before its done flag is set by an atomic exchange, so two
// threads that race both store the same value and a reader that sees the flag sees the value.
#pragma once

#include "framework/Classes.h"
#include "framework/Handles.h"
#include "framework/Messages.h"

#include <windows.h>

#include <memory>
#include <string>

class TWinControl;

// --- Liveness ---

// Tells whether a component still exists (a free notification clears it), for loops that
// dispatch messages which may free the component they work for.
class TFreeWatch : public TComponent
{
public:
    explicit TFreeWatch(TComponent* Watched);
    ~TFreeWatch() override;
    std::string ClassName() const override { return "TFreeWatch"; }
    bool Alive() const { return FWatched != nullptr; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FWatched;
};

// --- Lists ---

using TListItemCompare = int (*)(void* Item1, void* Item2, void* UserData);

// Quicksort in place: the middle item is the pivot, the left part recursed into and the right
// part looped over. Not stable (TList::Sort is). Nothing for fewer than 2 items.
void QuickSortList(TList* List, TListItemCompare Compare, void* UserData);
// The list is made when there is none; Item is added at the end (at index 0) unless present.
// True when added.
bool ListAddUnique(std::unique_ptr<TList>& List, void* Item);
bool ListInsertFirstUnique(std::unique_ptr<TList>& List, void* Item);
// Removes Item; a list left empty is freed. Nothing without a list.
void ListRemoveAndFree(std::unique_ptr<TList>& List, void* Item);

// --- Events ---

// Whether two events are the same handler: copies of one assigned handler are, handlers
// assigned apart are not, two empty events are.
template <class Signature>
bool SameMethod(const TComparableEvent<Signature>& A, const TComparableEvent<Signature>& B)
{
    return A == B;
}

// --- Captions ---

// "&&" becomes "&" and a single "&" is dropped; the whole character after a dropped "&" is
// kept, a double-byte one included.
std::string RemoveAccelMarks(const std::string& S);
// A final ":" (of a caption longer than one byte), else a final "..." (of one longer than
// three bytes, its first dot not a trail byte), is cut; never both.
std::string TrimCaptionTail(const std::string& S);
// The byte after the last single "&"; '\0' when there is none.
char AccelCharOf(const std::string& S);
// The whole character after the last single "&" (both bytes of a double-byte one); empty when
// there is none.
std::string AccelTextOf(const std::string& S);
// Width of S in DC's font, without its accelerator marks when StripAccel.
int TextWidthOf(HDC DC, const std::string& S, bool StripAccel);
// The smaller; B when equal.
inline int MinInt(int A, int B) { return A < B ? A : B; }

// --- Vertical text ---

// DC's font turned to run top to bottom (escapement 2700), its "@" face when the system has
// one; an empty holder when DC's font cannot be read.
TGdiObject NewVerticalFont(HDC DC);
// Draws S top to bottom inside Rect with DrawText's flags DT_NOPREFIX, DT_HIDEPREFIX,
// DT_END_ELLIPSIS, DT_CENTER and DT_NOCLIP; DC's clip, alignment and font are left as found.
void DrawVerticalText(HDC DC, const std::string& S, const RECT& Rect, UINT Format);

// --- Printing ---

// Draws the non-client area of Wnd into DC (origin at the window's top left).
using TPrintNCProc = void (*)(HWND Wnd, HDC DC, void* AppData);

// Answers WM_PRINT for a window that draws its own frame: NCPaint (may be null) draws the
// frame, the client comes through WM_ERASEBKGND and WM_PRINTCLIENT, then children and owned
// windows as the flags ask. Message.Result becomes 1.
void AnswerPrintMessage(HWND Wnd, TMessage& Message, TPrintNCProc NCPaint, void* AppData);
// Answers WM_PRINTCLIENT through the control's own paint handler on the message's DC.
void AnswerPrintClientMessage(TWinControl* Control, TMessage& Message);
// Clips a window DC to the region of WM_NCPAINT (screen coordinates); 0 or 1 means the
// whole window and changes nothing.
void ClipToNCUpdateRegion(HWND Wnd, HDC DC, HRGN Region);

// --- Message queue ---

// Dispatches the thread's queued WM_PAINTs, and nothing else; a WM_QUIT met is posted again.
void PumpPaintMessages();
// Removes the queued messages from First to Last; a WM_QUIT met is posted again and ends it.
void DiscardMessages(UINT First, UINT Last);

// --- Drag frames ---

// 8 x 8 pattern brush of alternating pixels.
TGdiObject NewHalftoneBrush();
// Moves an XOR frame: the ring of OldRect (OldSize thick, if given) goes, the ring of NewRect
// (NewSize thick, if given) comes. The same rectangle and brush drawn twice leave nothing.
// A null OldBrush is NewBrush.
void XorFrameRect(HDC DC, const RECT* NewRect, const RECT* OldRect, HBRUSH OldBrush, HBRUSH NewBrush,
                  SIZE OldSize, SIZE NewSize);
void XorHalftoneFrameRect(HDC DC, const RECT* NewRect, const RECT* OldRect, SIZE NewSize, SIZE OldSize);

// --- System settings ---

bool AppHasActiveWindow();
// NT, version above 5.0.
bool IsXPOrLater();
bool FlatMenusActive();
bool KeyboardCuesShown();
// The delay before a submenu opens, never negative.
int MenuShowDelayMs();
// The current user's menu delay as the registry holds it under KeyPath (read on every call;
// MenuShowDelayMs reads it once per process): 400 without key or value; 0 when it is not a
// string of an integer that fits 32 bytes.
int MenuShowDelayFromRegistry(const std::string& KeyPath = "Control Panel\\Desktop");
// Whether the current sound scheme gives the system event Alias a sound; SchemesKey is the
// current user's key that holds the events.
bool SoundSchemeHasSound(const std::string& Alias,
                         const std::string& SchemesKey = "AppEvents\\Schemes\\Apps\\.Default\\");

// --- Monitors and mouse tracking ---

RECT PrimaryMonitorRect(bool WorkArea);
// The monitor nearest to R or P; the primary when there is only one or the system lacks the
// multi-monitor functions.
RECT MonitorRectOfRect(const RECT& R, bool WorkArea);
RECT MonitorRectOfPoint(POINT P, bool WorkArea);

// What the monitor routines ask the system: the monitor count and the functions of user32
// (null when missing). Tests replace the look-up to reach the multi-monitor branch.
struct TMonitorApi
{
    int MonitorCount = 0;
    HMONITOR(WINAPI* FromRect)(LPCRECT, DWORD) = nullptr;
    HMONITOR(WINAPI* FromPoint)(POINT, DWORD) = nullptr;
    BOOL(WINAPI* GetInfo)(HMONITOR, LPMONITORINFO) = nullptr;
};
using TMonitorLookup = TMonitorApi (*)();
// The system's answer, looked up on every call.
TMonitorApi SystemMonitorApi();
// Replaces the look-up (null restores the system's); returns the previous one.
TMonitorLookup SetMonitorLookup(TMonitorLookup Lookup);

// Asks for WM_MOUSELEAVE (and what else Flags holds, TME_...) for Wnd; false when the system
// cannot track the mouse or refuses.
bool TrackMouseLeave(HWND Wnd, DWORD Flags);
