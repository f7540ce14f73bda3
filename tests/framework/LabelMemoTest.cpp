// The label that draws itself (background, alignment, wrapping, embossed when disabled, its
// parent's background when transparent), the memo, and CM_ENTER before OnEnter.
#include "framework/Forms.h"
#include "framework/StdCtrls.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace labelmemo {

// Lends each test the harness's host form and clears that form of controls afterwards. The form
// itself is not freed here.
struct LabelMemoWindow : testing::Test
{
    void SetUp() override { form = harness::HostForm(); }
    void TearDown() override
    {
        // The controls are created without an owner, so they are freed here. Each one leaves the
        // form as it is deleted, which is what ends the loop.
        while (form->ControlCount() > 0)
            delete form->Controls(form->ControlCount() - 1);
        harness::Pump();
    }
    TLabel* NewLabel(const std::string& Caption, TWinControl* Parent = nullptr)
    {
        auto* label = new TLabel(nullptr);
        label->SetParent(Parent ? Parent : form);
        label->SetCaption(Caption);
        label->SetLeft(10);
        label->SetTop(10);
        return label;
    }
    // Has the control erase and paint at once, then lets pending messages run, so that the capture
    // shows its present state and not an older picture.
    static std::unique_ptr<TBitmap> Shot(TWinControl* Control)
    {
        RedrawWindow(Control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        harness::Pump();
        return harness::CaptureClient(Control->Handle());
    }
    // The first and last column holding a pixel of Colour; {-1, -1} without one.
    static std::pair<int, int> Columns(const TBitmap& Bitmap, TColor Colour)
    {
        // Columns are visited left to right, so first is set once and last is overwritten by each
        // later hit: pixels in columns 3 and 7 give {3, 7}.
        int first = -1, last = -1;
        for (int x = 0; x < Bitmap.Width(); ++x)
            for (int y = 0; y < Bitmap.Height(); ++y)
                if (Bitmap.Pixel(x, y) == harness::Rgb(Colour)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
    TForm* form = nullptr;
};

// A parent that erases in red and blue columns, 4 pixels wide, from its own left.
class TColumnsParent : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg != WM_ERASEBKGND) {
            TCustomControl::WndProc(Message);
            return;
        }
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        for (int x = 0; x < Width(); x += 4) {
            RECT r{x, 0, x + 4, Height()};
            // The integer division numbers the stripes: x = 0 is stripe 0 and red, x = 4 is stripe
            // 1 and blue, x = 8 is red again.
            HBRUSH brush = CreateSolidBrush((x / 4) % 2 ? RGB(0, 0, 255) : RGB(255, 0, 0));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
        // A nonzero result tells Windows that the background has been erased.
        Message.Result = 1;
    }
};

TEST_F(LabelMemoWindow, LabelDrawsItsTextAlignedOnItsColourOrItsParentsBackground)
{
    TLabel* label = NewLabel("ソ表ア");
    label->Font()->SetColor(clRed);
    label->SetColor(clLime);
    label->SetAutoSize(false);
    label->SetWidth(120);
    struct
    {
        // The limits are columns of a label 120 wide. Left-aligned text must start by column 2,
        // right-aligned text must reach column 117, and centred text must span column 60. The
        // other limit of the first two cases, 0 or 120, holds for any text found.
        TAlignment Alignment;
        int FirstAtMost, LastAtLeast;
    } const cases[] = {{taLeftJustify, 2, 0}, {taRightJustify, 120, 117}, {taCenter, 60, 60}};
    for (const auto& c : cases) {
        label->SetAlignment(c.Alignment);
        auto shot = Shot(label);
        const auto [first, last] = Columns(*shot, clRed);
        ASSERT_GE(first, 0);
        EXPECT_LE(first, c.FirstAtMost) << c.Alignment;
        EXPECT_GE(last, c.LastAtLeast) << c.Alignment;
        // The text does not reach the bottom-right corner, so the label's own colour shows there.
        EXPECT_EQ(shot->Pixel(shot->Width() - 1, shot->Height() - 1), harness::Rgb(clLime));
    }

    auto* parent = new TColumnsParent(nullptr);
    parent->SetParent(form);
    parent->SetBounds(0, 60, 300, 60);
    // With an empty caption the shot holds nothing but the background.
    TLabel* clear = NewLabel("", parent);
    clear->SetAutoSize(false);
    // The left edge is deliberately no multiple of 8, the width of a red and blue pair. Column 0
    // lies on parent column 21, in stripe 5, which is blue; painted from the label's own left it
    // would be red.
    clear->SetBounds(21, 10, 40, 20);
    clear->SetTransparent(true);
    auto shot = Shot(clear);
    // Column x of the label lies on column 21 + x of the parent.
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(shot->Pixel(x, 5), harness::Rgb(((21 + x) / 4) % 2 ? clBlue : clRed)) << "column " << x;
}

TEST_F(LabelMemoWindow, LabelMeasuresOneLineOrWrapsAndEmbossesWhenDisabled)
{
    TLabel* label = NewLabel("A");
    // The height of a single line is the measure for the captions below; even an empty caption or
    // a lone "&" must keep it.
    const int line = label->Height();
    for (const char* caption : {"", "&", "ソ表ア&x"}) {
        label->SetCaption(caption);
        EXPECT_EQ(label->Height(), line) << caption;
        EXPECT_GT(label->Width(), 0) << caption;
    }
    const int withPrefix = label->Width();
    label->SetShowAccelChar(false);
    EXPECT_GT(label->Width(), withPrefix); // "&" now shows
    label->SetWordWrap(true);
    label->SetWidth(50);
    label->SetCaption("ソ表ア ソ表ア ソ表ア ソ表ア");
    EXPECT_EQ(label->Width(), 50);
    // Four words do not fit a width of 50 in fewer than three lines. Wrapping grows the height and
    // leaves the width as set.
    EXPECT_GE(label->Height(), 3 * line);

    label->SetEnabled(false);
    auto shot = Shot(label);
    // The embossed text consists of a highlight and a shadow copy, so both colours must occur and
    // the normal text colour must not.
    EXPECT_GE(Columns(*shot, clBtnShadow).first, 0);
    EXPECT_GE(Columns(*shot, clBtnHighlight).first, 0);
    EXPECT_LT(Columns(*shot, clWindowText).first, 0);
}

TEST_F(LabelMemoWindow, MemoHoldsLinesWithCrLfAndItsStyle)
{
    auto* memo = new TMemo(nullptr);
    memo->SetParent(form);
    memo->SetBounds(10, 10, 200, 80);
    memo->SetText("ソ表\r\nア line\r\n");
    const LONG_PTR style = GetWindowLongPtrA(memo->Handle(), GWL_STYLE);
    EXPECT_NE(style & ES_MULTILINE, 0);
    EXPECT_EQ(style & ES_AUTOHSCROLL, 0); // word wrap by default
    EXPECT_NE(GetWindowLongPtrA(memo->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    // The last CR LF opens an empty third line, so two lines of text count as three.
    EXPECT_EQ(SendMessageA(memo->Handle(), EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(harness::WindowText(memo->Handle()), "ソ表\r\nア line\r\n");

    memo->SetWordWrap(false);
    memo->SetScrollBars(ssBoth);
    memo->SetReadOnly(true);
    // Windows fixes the wrapping of an edit control when it is created, so the handle is asked for
    // again here, and the text is checked once more below.
    const LONG_PTR after = GetWindowLongPtrA(memo->Handle(), GWL_STYLE);
    EXPECT_NE(after & ES_AUTOHSCROLL, 0);
    EXPECT_NE(after & WS_VSCROLL, 0);
    EXPECT_NE(after & WS_HSCROLL, 0);
    EXPECT_NE(after & ES_READONLY, 0);
    EXPECT_EQ(memo->Text(), "ソ表\r\nア line\r\n");
    // Typed text reaches Text.
    SendMessageA(memo->Handle(), EM_SETREADONLY, FALSE, 0);
    memo->SetReadOnly(false);
    // The range from 0 to -1 selects the whole text, so the typed character replaces it.
    SendMessageA(memo->Handle(), EM_SETSEL, 0, -1);
    harness::TypeBytes(memo->Handle(), "表");
    EXPECT_EQ(memo->Text(), "表");
}

// Logs CM_ENTER and CM_EXIT as they reach it, and its OnEnter and OnExit.
template <class Base>
class TEnterLogging : public Base
{
public:
    TEnterLogging(TComponent* AOwner, std::vector<std::string>& Log) : Base(AOwner), FLog(Log)
    {
        // The base class depends on the template parameter, so its members are found only through
        // this.
        this->SetOnEnter([this](TObject*) { FLog.push_back("OnEnter"); });
        this->SetOnExit([this](TObject*) { FLog.push_back("OnExit"); });
    }
    void WndProc(TMessage& Message) override
    {
        // Logged before the base class handles the message, so an event fired during that handling
        // comes after it in the log.
        if (Message.Msg == CM_ENTER)
            FLog.push_back("CM_ENTER");
        if (Message.Msg == CM_EXIT)
            FLog.push_back("CM_EXIT");
        Base::WndProc(Message);
    }

private:
    std::vector<std::string>& FLog;
};

TEST_F(LabelMemoWindow, EnterComesBeforeOnEnterAsExitBeforeOnExit)
{
    std::vector<std::string> log;
    auto* edit = new TEnterLogging<TEdit>(nullptr, log);
    auto* combo = new TEnterLogging<TComboBox>(nullptr, log);
    auto* button = new TButton(nullptr);
    int y = 10;
    for (TWinControl* c : std::initializer_list<TWinControl*>{edit, combo, button}) {
        c->SetParent(form);
        c->SetTop(y);
        y += 40;
    }
    harness::Pump();
    // Focus goes to the control and then to the button, which gives one entry and one exit, each
    // with its message and its event: four log lines at least.
    for (TWinControl* c : std::initializer_list<TWinControl*>{edit, combo}) {
        log.clear();
        c->SetFocus();
        harness::Pump();
        button->SetFocus();
        harness::Pump();
        // The combo box passes the focus on to its edit, so it may enter and leave more than once.
        ASSERT_GE(log.size(), 4u) << c->ClassName();
        if (c == edit)
            EXPECT_EQ(log, (std::vector<std::string>{"CM_ENTER", "OnEnter", "CM_EXIT", "OnExit"}));
        // Each event must stand directly behind its own message. If the log began with an event, i
        // - 1 would wrap round and at would throw, which fails the test too.
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == "OnEnter" || log[i] == "OnExit")
                EXPECT_EQ(log.at(i - 1), log[i] == "OnEnter" ? "CM_ENTER" : "CM_EXIT") << c->ClassName() << " " << i;
    }
}

} // namespace labelmemo
