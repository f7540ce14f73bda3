// The editor's settings, grouped into small persistent objects: caret and its cursors,
// margins, marks, the view (colouring scheme), ruler, line-number bar, image bar and speed.
// Each stores its values, clamps numbers to their ranges, reports changes where said, and
// copies itself with Assign.
#pragma once

#include "editor/EdClasses.h"
#include "editor/EditorFountain.h"
#include "framework/Controls.h"

#include <memory>
#include <string>

// Cursor numbers by name: the framework's cursor names, and "crRightArrow" and
// "crDragSelCopy" for the editor's own slots, compared without case. False for a number or a
// name it does not know.
bool EditorCursorToIdent(int64_t Cursor, std::string& Ident);
// The reverse lookup. The number comes back through Cursor and success through the return value,
// so test the result before using Cursor.
bool EditorIdentToCursor(const std::string& Ident, int64_t& Cursor);

// No setters of its own: changing a cursor tells nobody.
class TEditorCursors : public TNotifyPersistent
{
public:
    // Four of the six cursors have their starting value beside the field. FDragSelCopyCursor and
    // FLeftMarginCursor do not, so their defaults are a matter for this constructor.
    TEditorCursors();
    std::string ClassName() const override { return "TEditorCursors"; }
    const TPropList& PublishedProperties() const override;
    // Source arrives as the base type, so whether it really is a set of cursors is known only at
    // run time.
    void Assign(TPersistent* Source) override;

    TCursor DefaultCursor() const { return FDefaultCursor; }
    void SetDefaultCursor(TCursor Value) { FDefaultCursor = Value; }
    TCursor DragSelCursor() const { return FDragSelCursor; }
    void SetDragSelCursor(TCursor Value) { FDragSelCursor = Value; }
    TCursor DragSelCopyCursor() const { return FDragSelCopyCursor; }
    void SetDragSelCopyCursor(TCursor Value) { FDragSelCopyCursor = Value; }
    TCursor InSelCursor() const { return FInSelCursor; }
    void SetInSelCursor(TCursor Value) { FInSelCursor = Value; }
    TCursor LeftMarginCursor() const { return FLeftMarginCursor; }
    void SetLeftMarginCursor(TCursor Value) { FLeftMarginCursor = Value; }
    TCursor TopMarginCursor() const { return FTopMarginCursor; }
    void SetTopMarginCursor(TCursor Value) { FTopMarginCursor = Value; }

private:
    TCursor FDefaultCursor = crIBeam;
    TCursor FDragSelCursor = crDrag;
    // No default here, unlike crDrag for the plain drag above; see the constructor.
    TCursor FDragSelCopyCursor;
    TCursor FInSelCursor = crDefault;
    TCursor FLeftMarginCursor;
    TCursor FTopMarginCursor = crDefault;
};

enum TEditorCaretStyle { csDefault, csBrief };

// Only Style and TabSpaceCount notify; the rest are read when they are used.
class TEditorCaret : public TNotifyPersistent
{
public:
    // FCursors starts as a null pointer and SetCursors dereferences it without a test, so the
    // cursors object has to exist by the time construction ends.
    TEditorCaret();
    std::string ClassName() const override { return "TEditorCaret"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    bool AutoCursor() const { return FAutoCursor; }
    void SetAutoCursor(bool Value) { FAutoCursor = Value; }
    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }
    bool BackSpaceUnIndent() const { return FBackSpaceUnIndent; }
    void SetBackSpaceUnIndent(bool Value) { FBackSpaceUnIndent = Value; }
    // The caret keeps ownership. The pointer is good for as long as the caret lives, and a change
    // made through it changes the caret's own cursors without a notification.
    TEditorCursors* Cursors() const { return FCursors.get(); }
    // Copies the values into the object already held. Value stays with the caller, and a pointer
    // taken earlier from Cursors() remains good.
    void SetCursors(TEditorCursors* Value) { FCursors->Assign(Value); }
    bool FreeCaret() const { return FFreeCaret; }
    void SetFreeCaret(bool Value) { FFreeCaret = Value; }
    bool FreeRow() const { return FFreeRow; }
    void SetFreeRow(bool Value) { FFreeRow = Value; }
    bool InTab() const { return FInTab; }
    void SetInTab(bool Value) { FInTab = Value; }
    bool KeepCaret() const { return FKeepCaret; }
    void SetKeepCaret(bool Value) { FKeepCaret = Value; }
    bool LockScroll() const { return FLockScroll; }
    void SetLockScroll(bool Value) { FLockScroll = Value; }
    bool NextLine() const { return FNextLine; }
    void SetNextLine(bool Value) { FNextLine = Value; }
    bool PrevSpaceIndent() const { return FPrevSpaceIndent; }
    void SetPrevSpaceIndent(bool Value) { FPrevSpaceIndent = Value; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value) { FRowSelect = Value; }
    TDragMode SelDragMode() const { return FSelDragMode; }
    void SetSelDragMode(TDragMode Value) { FSelDragMode = Value; }
    bool SelMove() const { return FSelMove; }
    void SetSelMove(bool Value) { FSelMove = Value; }
    bool SoftTab() const { return FSoftTab; }
    void SetSoftTab(bool Value) { FSoftTab = Value; }
    TEditorCaretStyle Style() const { return FStyle; }
    // One of the two setters here that notify, so it is defined out of line instead of being a
    // plain store like the flags around it.
    void SetStyle(TEditorCaretStyle Value);
    bool TabIndent() const { return FTabIndent; }
    void SetTabIndent(bool Value) { FTabIndent = Value; }
    // 2..8.
    int TabSpaceCount() const { return FTabSpaceCount; }
    // Out-of-range counts are pulled to the nearest end: 1 gives 2 and 12 gives 8. Read
    // TabSpaceCount back if the exact value matters, because it may differ from the one passed in.
    void SetTabSpaceCount(int Value);
    bool TokenEndStop() const { return FTokenEndStop; }
    void SetTokenEndStop(bool Value) { FTokenEndStop = Value; }

private:
    bool FAutoCursor = true;
    bool FAutoIndent = true;
    bool FBackSpaceUnIndent = true;
    // Held by pointer but owned by this caret alone, and freed with it.
    std::unique_ptr<TEditorCursors> FCursors;
    bool FFreeCaret = true;
    bool FFreeRow = false;
    bool FInTab = false;
    bool FKeepCaret = false;
    bool FLockScroll = false;
    bool FNextLine = false;
    bool FPrevSpaceIndent = false;
    bool FRowSelect = true;
    TDragMode FSelDragMode = dmAutomatic;
    bool FSelMove = true;
    bool FSoftTab = false;
    TEditorCaretStyle FStyle = csDefault;
    bool FTabIndent = false;
    // The default is already the top of the 2..8 range, so a fresh caret can only be given
    // narrower tabs.
    int FTabSpaceCount = 8;
    bool FTokenEndStop = false;
};

// Every field 0..100.
class TEditorMargin : public TNotifyPersistent
{
public:
    std::string ClassName() const override { return "TEditorMargin"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    int Character() const { return FCharacter; }
    // Clamped like its neighbours: -5 is kept as 0 and 130 as 100.
    void SetCharacter(int Value);
    int Left() const { return FLeft; }
    void SetLeft(int Value);
    int Line() const { return FLine; }
    void SetLine(int Value);
    int Top() const { return FTop; }
    void SetTop(int Value);
    // 1 while the editor shows the underline mark, which takes a pixel below every row.
    int Underline() const { return FUnderline; }
    // Not a free choice like the other margins: the value mirrors whether the underline mark is
    // shown, and it counts towards the height of every row.
    void SetUnderline(int Value);

private:
    // Takes the field by reference together with its bounds, so one helper can serve setters that
    // differ only in the field they write and the range they allow.
    void SetField(int& Field, int Value, int Lo, int Hi);

    int FCharacter = 0;
    int FLeft = 19;
    int FLine = 0;
    int FTop = 2;
    int FUnderline = 0;
};

// A colour and a visible flag, starting gray and hidden. The object does not know which mark it
// is; that depends on the TEditorMarks field that holds it.
class TEditorMark : public TNotifyPersistent
{
public:
    std::string ClassName() const override { return "TEditorMark"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    TColor FColor = clGray;
    bool FVisible = false;
};

// Owns five independent marks. Callers reach one through its getter and change it in place, so
// switching on a single mark leaves the colour and visibility of the other four alone.
class TEditorMarks : public TNotifyPersistent
{
public:
    // The five pointers start null and the setters below dereference them untested, so all of them
    // have to be filled before construction ends.
    TEditorMarks();
    std::string ClassName() const override { return "TEditorMarks"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    // A borrowed pointer, as with the four getters below: do not delete it, and do not keep it
    // longer than this object.
    TEditorMark* EofMark() const { return FEofMark.get(); }
    TEditorMark* RetMark() const { return FRetMark.get(); }
    TEditorMark* WrapMark() const { return FWrapMark.get(); }
    TEditorMark* HideMark() const { return FHideMark.get(); }
    TEditorMark* Underline() const { return FUnderline.get(); }
    // Each setter assigns.
    void SetEofMark(TEditorMark* Value) { FEofMark->Assign(Value); }
    // A sibling can be the source: SetRetMark(EofMark()) copies the settings across, and the two
    // marks stay separate objects afterwards.
    void SetRetMark(TEditorMark* Value) { FRetMark->Assign(Value); }
    void SetWrapMark(TEditorMark* Value) { FWrapMark->Assign(Value); }
    void SetHideMark(TEditorMark* Value) { FHideMark->Assign(Value); }
    void SetUnderline(TEditorMark* Value) { FUnderline->Assign(Value); }

private:
    // Makes one mark and passes its ownership to the caller, which lets the five fields be filled
    // in the same way.
    std::unique_ptr<TEditorMark> NewMark();

    std::unique_ptr<TEditorMark> FEofMark;
    std::unique_ptr<TEditorMark> FRetMark;
    std::unique_ptr<TEditorMark> FWrapMark;
    std::unique_ptr<TEditorMark> FHideMark;
    std::unique_ptr<TEditorMark> FUnderline;
};

// The view's colouring scheme: a fountain of its own whose changes reach OnChange. The
// fountain comes from the virtual CreateFountain, so make it with CreateEditorViewInfo.
class TEditorViewInfo : public TNotifyPersistent
{
public:
    // AOwner: the editor that made it, or nullptr.
    explicit TEditorViewInfo(TPersistent* AOwner = nullptr) : FOwner(AOwner) {}
    // The fountain is held by a raw pointer and has no owner of its own, so its release belongs to
    // this destructor.
    ~TEditorViewInfo() override;
    std::string ClassName() const override { return "TEditorViewInfo"; }
    const TPropList& PublishedProperties() const override;
    // Only reports the owner given at construction. It is nullptr for a view info that stands
    // alone, so callers have to allow for that.
    TPersistent* GetOwner() const override { return FOwner; }
    void Assign(TPersistent* Source) override;

    // Fountain := CreateFountain, and this object listens to its notifier.
    virtual void AfterConstruction();

    // Null until AfterConstruction has run. The accessors below go through the pointer without a
    // test, so none of them may be called on an object that was built but not yet completed.
    TEditorFountain* Fountain() const { return FFountain; }
    TEditorBracketCollection* Brackets() const { return FFountain->EditorBrackets(); }
    // Assign; the fountain then notifies.
    void SetBrackets(TEditorBracketCollection* Value) { FFountain->SetBrackets(Value); }
    // Colours, like the other settings here, live in the fountain and are not mirrored in this
    // class. A change made directly on the fountain is therefore seen at once through these
    // getters.
    TEditorColors* Colors() const { return FFountain->Colors(); }
    void SetColors(TEditorColors* Value) { FFountain->SetColors(Value); }
    // Passed on from the fountain by reference. Copy the text if it has to survive a later
    // SetCommenter or the end of this object.
    const std::string& Commenter() const { return FFountain->Commenter(); }
    void SetCommenter(const std::string& Value);
    bool ControlCode() const { return FFountain->ControlCode(); }
    void SetControlCode(bool Value);
    const std::string& HexPrefix() const { return FFountain->HexPrefix(); }
    void SetHexPrefix(const std::string& Value);
    bool Mail() const { return FFountain->Mail(); }
    void SetMail(bool Value);
    // At most one character, which can still be two bytes long, so compare the whole string and
    // not just its first byte.
    const std::string& Quotation() const { return FFountain->Quotation(); }
    // Keeps the first character only: one byte, or both bytes of a double-byte character, so
    // a quotation never starts or ends inside a character.
    void SetQuotation(const std::string& Value);
    bool Url() const { return FFountain->Url(); }
    void SetUrl(bool Value);

protected:
    // Without an owner: the view info frees it.
    virtual TEditorFountain* CreateFountain();

private:
    // Not owned: this class keeps the pointer only to answer GetOwner.
    TPersistent* FOwner;
    // Owned in spite of being a raw pointer.
    TEditorFountain* FFountain = nullptr;
};

// A new T (a TEditorViewInfo) with its fountain made.
template <class T, class... Args>
std::unique_ptr<T> CreateEditorViewInfo(Args&&... args)
{
    // The arguments go to T's constructor, so an editor passed here becomes the owner. Holding the
    // object in a unique_ptr before the next step means an exception from AfterConstruction still
    // destroys it.
    auto info = std::make_unique<T>(std::forward<Args>(args)...);
    // This has to wait until T is fully built. A virtual call made from the base constructor would
    // reach the base CreateFountain, and a derived view info would miss the fountain its own
    // override makes.
    info->AfterConstruction();
    return info;
}

// Starts hidden, with its colours, edge and gauge already set, so making it visible is enough to
// get a usable ruler.
class TEditorRuler : public TNotifyPersistent
{
public:
    std::string ClassName() const override { return "TEditorRuler"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool Edge() const { return FEdge; }
    void SetEdge(bool Value);
    // 8 or 10: a value is clamped to 8..10 and an odd one taken down.
    int GaugeRange() const { return FGaugeRange; }
    // Three inputs show the rule: 3 is raised to 8, 9 is in range but odd and drops to 8, and 15
    // is cut to 10.
    void SetGaugeRange(int Value);
    TColor MarkColor() const { return FMarkColor; }
    void SetMarkColor(TColor Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    TColor FBkColor = clSilver;
    TColor FColor = clBlack;
    bool FEdge = true;
    int FGaugeRange = 10;
    TColor FMarkColor = clBlack;
    bool FVisible = false;
};

enum TEditorShowNumberMode { nmRow, nmLine };

// Visible and ShowNumber are separate switches. The bar starts hidden with its numbers already on,
// so SetVisible(true) alone brings up a numbered bar.
class TEditorLeftbar : public TNotifyPersistent
{
public:
    std::string ClassName() const override { return "TEditorLeftbar"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Digits of the line number, 1..8.
    int Column() const { return FColumn; }
    // Clamped, so 0 is kept as 1 and 12 as 8; the default of 4 lies inside the range.
    void SetColumn(int Value);
    bool Edge() const { return FEdge; }
    void SetEdge(bool Value);
    // 0..100.
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int Value);
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int Value);
    bool ShowNumber() const { return FShowNumber; }
    void SetShowNumber(bool Value);
    TEditorShowNumberMode ShowNumberMode() const { return FShowNumberMode; }
    void SetShowNumberMode(TEditorShowNumberMode Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool ZeroBase() const { return FZeroBase; }
    void SetZeroBase(bool Value);
    bool ZeroLead() const { return FZeroLead; }
    void SetZeroLead(bool Value);

private:
    TColor FBkColor = clSilver;
    TColor FColor = clBlack;
    int FColumn = 4;
    bool FEdge = true;
    int FLeftMargin = 8;
    int FRightMargin = 4;
    bool FShowNumber = true;
    TEditorShowNumberMode FShowNumberMode = nmRow;
    bool FVisible = false;
    bool FZeroBase = false;
    bool FZeroLead = false;
};

// Every width and margin 0..100.
class TEditorImagebar : public TNotifyPersistent
{
public:
    std::string ClassName() const override { return "TEditorImagebar"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    int DigitWidth() const { return FDigitWidth; }
    // A width below zero is kept as 0 and one of 250 as 100.
    void SetDigitWidth(int Value);
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int Value);
    int MarkWidth() const { return FMarkWidth; }
    void SetMarkWidth(int Value);
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    int FDigitWidth = 8;
    int FLeftMargin = 2;
    int FMarkWidth = 0;
    int FRightMargin = 2;
    // On from the start, unlike the ruler and the line-number bar.
    bool FVisible = true;
};

// 1..4.
using TEditorSpeedRange = int;

// Read when used: no notification.
class TEditorSpeed : public TPersistent
{
public:
    std::string ClassName() const override { return "TEditorSpeed"; }
    const TPropList& PublishedProperties() const override;
    void Assign(TPersistent* Source) override;

    TEditorSpeedRange CaretVerticalAc() const { return FCaretVerticalAc; }
    // TEditorSpeedRange is just another name for int, so the compiler lets any number through.
    // Keeping the value in 1..4 is this setter's job, which is why it is not a plain inline store
    // like the others in this class.
    void SetCaretVerticalAc(TEditorSpeedRange Value);
    // Parse the whole text at once instead of up to the rows shown.
    bool InitBracketsFull() const { return FInitBracketsFull; }
    // Storing the flag starts no parse by itself; it counts the next time the flag is read.
    void SetInitBracketsFull(bool Value) { FInitBracketsFull = Value; }
    int PageVerticalRange() const { return FPageVerticalRange; }
    // Stored exactly as given, with no range applied. The same holds for SetPageVerticalRangeAc.
    void SetPageVerticalRange(int Value) { FPageVerticalRange = Value; }
    int PageVerticalRangeAc() const { return FPageVerticalRangeAc; }
    void SetPageVerticalRangeAc(int Value) { FPageVerticalRangeAc = Value; }

private:
    TEditorSpeedRange FCaretVerticalAc = 2;
    // Off by default, so the parse stops at the rows shown and a long text does not have to be
    // gone through in full at the start.
    bool FInitBracketsFull = false;
    int FPageVerticalRange = 2;
    int FPageVerticalRangeAc = 2;
};
