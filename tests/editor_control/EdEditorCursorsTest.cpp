// The editor family's own cursors: loaded from the program's resources into free numbers of
// the screen's cursor table, shown by WM_SETCURSOR, stored by name, and the default cursor
// that read-only and box mode bring back.
#include "editor/control/EdEditor.h"

#include "editor/EdUtils.h"
#include "framework/Forms.h"
#include "framework/Streaming.h"

#include "ShownEditor.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

HCURSOR Resource(const char* Name) { return LoadCursorA(GetModuleHandleA(nullptr), Name); }

POINT HotSpot(HCURSOR Cursor)
{
    ICONINFO info{};
    if (!GetIconInfo(Cursor, &info))
        return {-1, -1};
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return {LONG(info.xHotspot), LONG(info.yHotspot)};
}

TEST(EditorCursors, TheFamilysCursorsComeFromTheProgramsResources)
{
    // The start-up ran before the first editor: both numbers are taken slots above 0.
    ASSERT_GT(crRightArrow, 0);
    ASSERT_GT(crDragSelCopy, 0);
    EXPECT_NE(crRightArrow, crDragSelCopy);
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    struct Case
    {
        const char* Name;
        TCursor Cursor;
        const char* Resource;
        POINT HotSpot;
    };
    const Case cases[] = {
        {"over the bars, pointing up to the right", crRightArrow, "RightArrow", {31, 0}},
        {"dragging to copy", crDragSelCopy, "DragSelCopy", {0, 0}},
        {"dragging: crDrag's own image", crDrag, "DragSel", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const HCURSOR loaded = Resource(c.Resource);
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(loaded, arrow);
        EXPECT_EQ(CursorHandle(c.Cursor), loaded);
        EXPECT_EQ(Screen->Cursors(c.Cursor), loaded);
        const POINT hot = HotSpot(loaded);
        EXPECT_EQ(hot.x, c.HotSpot.x);
        EXPECT_EQ(hot.y, c.HotSpot.y);
    }
    // A new editor's options name them.
    TCustomControl* editor = CreateTextEditor<TTextEditor>(nullptr);
    const TEditorCursors* cursors = static_cast<TTextEditor*>(editor)->Caret()->Cursors();
    EXPECT_EQ(cursors->LeftMarginCursor(), crRightArrow);
    EXPECT_EQ(cursors->DragSelCopyCursor(), crDragSelCopy);
    EXPECT_EQ(cursors->DragSelCursor(), crDrag);
    delete editor;
}

TEST(EditorCursors, TheImagesAreOurOwn)
{
    const TColor ground = TColor(0x00FF00), black = TColor(0x000000), white = TColor(0xFFFFFF);
    struct Probe
    {
        POINT At;
        TColor Color;
    };
    struct Case
    {
        const char* Resource;
        std::vector<Probe> Probes;
    };
    const Case cases[] = {
        // The arrow's tip at the top right, its body white inside a black outline.
        {"RightArrow", {{{31, 0}, black}, {{30, 3}, white}, {{28, 3}, black}, {{0, 0}, ground}, {{5, 5}, ground}}},
        // The arrow at the top left carrying a dotted outline.
        {"DragSel", {{{0, 0}, black}, {{1, 3}, white}, {{10, 18}, black}, {{11, 18}, white}, {{23, 26}, ground}}},
        // The same with a plus in a box.
        {"DragSelCopy", {{{0, 0}, black}, {{10, 18}, black}, {{23, 26}, black}, {{21, 24}, white}, {{30, 30}, ground}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Resource);
        TBitmap picture(32, 32);
        picture.Canvas()->Brush()->SetColor(ground);
        picture.Canvas()->FillRect({0, 0, 32, 32});
        ASSERT_TRUE(DrawIconEx(picture.Canvas()->Handle(), 0, 0, Resource(c.Resource), 32, 32, 0, nullptr, DI_NORMAL));
        harness::SavePng(picture, std::string("editor-cursor-") + c.Resource + ".png");
        for (const Probe& p : c.Probes)
            EXPECT_EQ(harness::Rgb(picture.Canvas()->Pixel(p.At.x, p.At.y)), p.Color)
                << "at " << p.At.x << "," << p.At.y;
    }
}

TEST(EditorCursors, FreeCursorIndexSkipsTakenSlots)
{
    const TCursor first = FreeCursorIndex();
    ASSERT_GT(first, 0);
    EXPECT_NE(first, crRightArrow);
    EXPECT_NE(first, crDragSelCopy);
    EXPECT_EQ(Screen->Cursors(first), Screen->Cursors(crDefault));
    // Taking the free slot and the one after it moves the answer past both.
    Screen->SetCursors(first, LoadCursorA(nullptr, IDC_CROSS));
    Screen->SetCursors(first + 1, LoadCursorA(nullptr, IDC_HAND));
    EXPECT_EQ(FreeCursorIndex(), first + 2);
    EXPECT_EQ(CursorHandle(first + 1), LoadCursorA(nullptr, IDC_HAND));
    // Given back, the slots are free again.
    Screen->SetCursors(first + 1, nullptr);
    EXPECT_EQ(FreeCursorIndex(), first + 1);
    Screen->SetCursors(first, nullptr);
    EXPECT_EQ(FreeCursorIndex(), first);
    EXPECT_EQ(CursorHandle(first), LoadCursorA(nullptr, IDC_ARROW));
}

// A component whose only stored part is a caret with its cursors.
class TCaretHolder : public TComponent
{
public:
    TCaretHolder() : TComponent(nullptr) {}
    std::string ClassName() const override { return "TCaretHolder"; }
    const TPropList& PublishedProperties() const override
    {
        static const TPropList List = InheritProperties(TComponent::PublishedProperties(), {
            ObjectProp<TCaretHolder>("Caret", &TCaretHolder::Caret),
        });
        return List;
    }
    TEditorCaret* Caret() { return &FCaret; }

private:
    TEditorCaret FCaret;
};

// Swaps the numbers of the two own cursors for a scope, as another process may have them.
class TOtherProcessSlots
{
public:
    TOtherProcessSlots() { std::swap(crRightArrow, crDragSelCopy); }
    ~TOtherProcessSlots() { std::swap(crRightArrow, crDragSelCopy); }
};

TEST(EditorCursors, StoredByNameTheySurviveOtherSlots)
{
    TCaretHolder source;
    source.Caret()->Cursors()->SetDefaultCursor(crRightArrow);
    source.Caret()->Cursors()->SetInSelCursor(crDragSelCopy);
    TMemoryStream stream;
    WriteComponent(&stream, &source);
    const std::string form(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    EXPECT_NE(form.find("crRightArrow"), std::string::npos);
    EXPECT_NE(form.find("crDragSelCopy"), std::string::npos);

    TOtherProcessSlots other;
    TCaretHolder target;
    stream.SetPosition(0);
    ReadComponent(&stream, &target);
    EXPECT_EQ(target.Caret()->Cursors()->DefaultCursor(), crRightArrow);
    EXPECT_EQ(target.Caret()->Cursors()->InSelCursor(), crDragSelCopy);
    EXPECT_NE(crRightArrow, source.Caret()->Cursors()->DefaultCursor());
}

class EditorCursorsShown : public testing::Test
{
public:
    void SetUp() override
    {
        E = CreateTextEditor<TTextEditor>(nullptr);
        E->SetParent(harness::HostForm());
        E->SetBounds(0, 0, 360, 240);
        W = E->Handle();
        E->SetFocus();
        E->Lines()->SetText("0123456789\r\nabcdefghij\r\n");
        harness::Pump();
    }
    void TearDown() override
    {
        delete E;
        harness::Pump();
    }
    POINT At(int Row, int Col) const
    {
        return {E->Operations().TextLeft() + Col * E->ColWidth() + 1,
                E->Operations().TextTop() + Row * E->RowHeight() + E->RowHeight() / 2};
    }
    void Move(POINT P) { SendMessageA(W, WM_MOUSEMOVE, 0, MAKELPARAM(P.x, P.y)); }
    void SetCursorMessage() { SendMessageA(W, WM_SETCURSOR, WPARAM(W), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)); }

    TTextEditor* E = nullptr;
    HWND W = nullptr;
};

TEST_F(EditorCursorsShown, WMSetCursorShowsTheLoadedCursorOverTheBars)
{
    Move({2, At(1, 0).y});
    ASSERT_EQ(E->Cursor(), crRightArrow);
    SetCursorMessage();
    EXPECT_EQ(GetCursor(), Resource("RightArrow"));
    // Over the text the default: the I-beam.
    Move(At(1, 3));
    SetCursorMessage();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));
    // During a drag the screen shows crDrag's own image.
    SelectRange(E, 0, 2, 0, 6);
    SendMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(At(0, 4).x, At(0, 4).y));
    SendMessageA(W, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(At(1, 8).x, At(1, 8).y));
    ASSERT_TRUE(E->SelectionDragging());
    SetCursorMessage();
    EXPECT_EQ(GetCursor(), Resource("DragSel"));
    SendMessageA(W, WM_LBUTTONUP, 0, MAKELPARAM(At(1, 8).x, At(1, 8).y));
    harness::Pump();
}

TEST_F(EditorCursorsShown, ReadOnlyAndBoxModeRestoreTheDefaultCursor)
{
    TEditorCursors* cursors = E->Caret()->Cursors();
    cursors->SetDefaultCursor(crHandPoint);
    cursors->SetInSelCursor(crArrow);
    struct Case
    {
        const char* Name;
        std::function<void(TTextEditor*)> Act;
    };
    const Case cases[] = {
        {"read-only turned on", [](TTextEditor* E) { E->SetReadOnly(true); }},
        {"box mode", [](TTextEditor* E) { E->SetBoxMode(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        E->SetReadOnly(false);
        E->SetBoxMode(false);
        SelectRange(E, 0, 2, 0, 6);
        Move(At(0, 4));
        ASSERT_EQ(E->Cursor(), crArrow);
        c.Act(E);
        EXPECT_EQ(E->Cursor(), crHandPoint);
        EXPECT_EQ(E->CursorKind(), 0);
        // Over the selection again the in-selection cursor comes back only while it can be
        // dragged.
        Move(At(1, 4));
        Move(At(0, 4));
        EXPECT_EQ(E->Cursor(), crHandPoint);
    }
}

} // namespace
