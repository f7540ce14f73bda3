/*
 * Shows two files side by side, compares them line by line and lets the user walk, search and copy
 * the result. LoadFile reads a file into its source list and pane; mnuCompareClick turns the
 * source lines into numbers and has FEngine compare these; BuildResultView then refills both panes
 * from the chunks, one row on each side per aligned pair. From then on a row's colour tells its
 * kind, and navigation, block copying and the overview strip read it back. FComparing marks the
 * time in which the engine runs and pumps messages, FCompared that the panes hold aligned rows.
 */
#include "compare/Main.h"

#include "compare/engine/Alignment.h"
#include "compare/engine/LineIdentities.h"
#include "compare/engine/Pump.h"
#include "dump/WorkFile.h"
#include "support/SpecialFolders.h"
#include "support/UniSystem.h"
#include "support/UniSysUtils.h"
#include "support/WideFileUtils.h"

#include "framework/Clipbrd.h"
#include "framework/Handles.h"
#include "framework/IniFiles.h"
#include "framework/SysUtils.h"

#include <algorithm>
#include <climits>

namespace {

const char kFileMenu[] = "\x83t\x83@\x83\x43\x83\x8B(&F)";                  // ファイル(&F)
const char kSaveReport[] = "\x8C\x8B\x89\xCA\x95\xDB\x91\xB6(&S)";          // 結果保存(&S)
const char kCloseItem[] = "\x95\xC2\x82\xB6\x82\xE9(&C)";                   // 閉じる(&C)
const char kEditMenu[] = "\x95\xD2\x8FW(&E)";                                // 編集(&E)
const char kSearchMenu[] = "\x8C\x9F\x8D\xF5(&S)";                          // 検索(&S)
const char kFindItem[] = "\x8C\x9F\x8D\xF5(&F)";                            // 検索(&F)
const char kFindNextItem[] = "\x8E\x9F\x82\xF0\x8C\x9F\x8D\xF5(&N)";        // 次を検索(&N)
const char kReplaceItem[] = "\x92u\x8A\xB7(R)";                              // 置換(R)
const char kDiffMenu[] = "\x91\x8A\x88\xE1\x93_(&D)";                        // 相違点(&D)
const char kNextDiffItem[] = "\x8E\x9F\x82\xCC\x91\x8A\x88\xE1\x93_(&N)";   // 次の相違点(&N)
const char kPrevDiffItem[] = "\x91O\x82\xCC\x91\x8A\x88\xE1\x93_(&P)";      // 前の相違点(&P)
// The \x62 is a plain "b" written as an escape: a hex escape takes in every hex digit that
// follows, so "\x83" directly before a "b" would be read as one longer number.
const char kDefaultFontName[] = "\x82l\x82r \x83S\x83V\x83\x62\x83N";       // ＭＳ ゴシック
const char kSection[] = "Options";

// The result window that reloads changed files when the program is activated.
TMainForm* gActivationHolder = nullptr;

// Row must be an existing line, since nothing is checked here. After BuildResultView the colour
// stands for the row's kind, so two neighbouring rows of one colour count as one block.
TColor RowColor(TDiffEdit* Pane, int Row)
{
    return Pane->Lines()->GetLineObj(Row)->Color;
}

// The bytes of a row in the loaded file: none for a filler (index -1).
std::string_view LineView(const TTextLines& Lines, int Index)
{
    // An index past the last line gives an empty view too. The result is a view and not a copy, so
    // Lines must outlive its use.
    return Index >= 0 && Index < Lines.Count() ? Lines.Line(Index) : std::string_view();
}

// A pane takes a loaded file's lines as they are: no colours, nothing modified, no undo.
void FillPane(TLines* Pane, const TTextLines& Source)
{
    TStringList none;
    Pane->Assign(&none);
    {
        // This update ends with the inner block, before SetAllModified below, so that whatever the
        // added lines mark as modified is cleared afterwards.
        TStringsUpdate update(Pane);
        Pane->SetCapacity(Source.Count());
        // The rows reference the loaded bytes until edited.
        Pane->ShareText(Source.Bytes(), Source.Size());
        const TColor color = Pane->Observer() ? Pane->Observer()->NewLineColor() : clWindow;
        // The rows get the number 0 because LoadFile turns automatic numbering on for the pane.
        // BuildResultView works the other way round: automatic numbering off and a number passed
        // with each row.
        for (int i = 0; i < Source.Count(); ++i)
            Pane->AddLine(Source.Line(i), color, 0);
    }
    Pane->SetAllModified(false);
}

// The selected bytes of a pane, lines joined by CR LF.
std::string SelectedText(TDiffEdit* Pane)
{
    int length = Pane->SelLength();
    if (length <= 0)
        return std::string();
    POINT start = Pane->PosFromOffset(Pane->SelStart());
    std::string text;
    TLines* lines = Pane->Lines();
    // Whole lines are gathered from the selection's first line until there are enough bytes, and
    // the surplus is cut off below. With the lines "abc" and "de", a start at column 1 and a
    // length of 5, the text grows to "bc\r\n" (4), then "bc\r\nde\r\n" (8), and is cut to
    // "bc\r\nd".
    for (int y = start.y; y < lines->Count() && static_cast<int>(text.size()) < length; ++y) {
        std::string line = lines->Strings(y);
        // Only the first line is entered at a column; later ones are taken from 0. The column is
        // limited to the line's length because substr throws for a start beyond the end.
        text += line.substr(y == start.y ? std::min<size_t>(start.x, line.size()) : 0);
        text += "\r\n";
    }
    // The smaller of the two lengths is used because resize would otherwise pad with NULs when the
    // lines run out before the length is reached.
    text.resize(std::min<size_t>(text.size(), length));
    return text;
}

// The length of the rows First to Last, both included, as a selection counts them: the text of
// each plus 2 for its CR LF. Rows of 3 and 0 characters give 5 + 2 = 7; a Last below First gives
// 0.
int BlockLength(TDiffEdit* Pane, int First, int Last)
{
    int length = 0;
    for (int i = First; i <= Last; ++i)
        length += Pane->Lines()->GetLineObj(i)->Length + 2;
    return length;
}

} // namespace

// ---- Sources and line identities ---------------------------------------------------------

// The status of a result whose dumps failed on the source side, the target side or both.
static std::string DumpFailedStatus(bool Source, bool Target)
{
    // Both sides are tested first, since either single test below would also be true then and
    // would report half of the failure.
    if (Source && Target)
        return "比較元と比較先のダンプに失敗しました。";
    if (Source)
        return "比較元のダンプに失敗しました。";
    if (Target)
        return "比較先のダンプに失敗しました。";
    return "";
}

// The two named files are loaded by FormCreate, the work files later by FormShow into the same
// panes. SettingsFile is not set here, which makes the constructor and SaveOptions use the default
// settings path.
TResultSources TResultSources::FromCommandLine()
{
    TResultSources sources;
    sources.LeftFile = UniWideToAnsi(WideParamStr(1));
    sources.RightFile = UniWideToAnsi(WideParamStr(2));
    sources.WorkFile1 = WorkFileName(1);
    sources.WorkFile2 = WorkFileName(2);
    return sources;
}

// ---- Construction ------------------------------------------------------------------------

TMainForm::TMainForm(TComponent* AOwner, TResultSources Sources) : TForm(AOwner), FSources(std::move(Sources))
{
    SetCaption("VozuRove");
    SetKeyPreview(true);
    SetBounds(60, 40, 900, 640);
    FSettingsFile = FSources.SettingsFile.empty() ? GetSettingsFilePathW(false) : FSources.SettingsFile;
    // The controls made here must exist before FormCreate runs: it puts the two panes into pnlLeft
    // and pnlRight and reaches the menus and the status bar through LoadOptions and LoadFile.
    CreateComponents();
    SetOnCreate([this](TObject* s) { FormCreate(s); });
    SetOnShow([this](TObject* s) { FormShow(s); });
    SetOnClose([this](TObject* s, TCloseAction& a) { FormClose(s, a); });
    SetOnCloseQuery([this](TObject* s, bool& c) { FormCloseQuery(s, c); });
    SetOnResize([this](TObject* s) { FormResize(s); });
    SetOnKeyDown([this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); });
}

// Only the window that holds the activation handler may remove it. If window A is opened and then
// window B, B holds it: destroying A leaves B's handler in place, while destroying B clears it,
// because the handler captures B's pointer.
TMainForm::~TMainForm()
{
    if (gActivationHolder == this) {
        gActivationHolder = nullptr;
        Application->SetOnActivate(nullptr);
    }
    // The window would destroy the menu bar it holds; the menu frees its own.
    MainMenu1->SetWindow(nullptr);
}

// Creates an item owned by this form and adds it to Parent, so the order of the calls is the order
// in the menu. A null OnClick makes an item without an action of its own, as for the headings.
TMenuItem* TMainForm::NewItem(TMenuItem* Parent, const std::string& Caption, TShortCut Key, TNotifyEvent OnClick)
{
    auto* item = new TMenuItem(this);
    item->SetCaption(Caption);
    item->SetShortCut(Key);
    item->SetOnClick(std::move(OnClick));
    Parent->Add(item);
    return item;
}

void TMainForm::CreateComponents()
{
    // Wraps a method of this form as an event handler. It captures the bare form pointer, which
    // holds because the form owns the controls that get these handlers.
    auto on = [this](void (TMainForm::*method)(TObject*)) {
        return TNotifyEvent([this, method](TObject* s) { (this->*method)(s); });
    };

    MainMenu1 = new TMainMenu(this);
    TMenuItem* root = MainMenu1->Items();
    mnuFile = NewItem(root, kFileMenu, scNone, nullptr);
    mnuSaveReport = NewItem(mnuFile, kSaveReport, scCtrl | 'S', on(&TMainForm::mnuSaveReportClick));
    // Closing goes through WM_CLOSE and not through a direct Close, so that it passes WndProc,
    // which cancels a running comparison on that message.
    mnuExit = NewItem(mnuFile, kCloseItem, scCtrl | 'W', [this](TObject*) { Perform(WM_CLOSE, 0, 0); });
    mnuEdit = NewItem(root, kEditMenu, scNone, on(&TMainForm::EditMenuClick));
    mnuCopy = NewItem(mnuEdit, "C&opy", scCtrl | 'C', on(&TMainForm::mnuCopyClick));
    mnuSearch = NewItem(root, kSearchMenu, scNone, nullptr);
    Find1 = NewItem(mnuSearch, kFindItem, scCtrl | 'F', on(&TMainForm::Find1Click));
    FindNext1 = NewItem(mnuSearch, kFindNextItem, VK_F3, on(&TMainForm::FindNext1Click));
    Replace1 = NewItem(mnuSearch, kReplaceItem, scCtrl | 'R', nullptr);
    mnuOptions = NewItem(root, "&Options", scNone, nullptr);
    mnuIgnoreBlanks = NewItem(mnuOptions, "Ignore &Blanks", scNone, on(&TMainForm::mnuIgnoreBlanksClick));
    mnuIgnoreCase = NewItem(mnuOptions, "Ignore &Case", scNone, on(&TMainForm::mnuIgnoreCaseClick));
    mnuShowDiffsOnly = NewItem(mnuOptions, "Show Diffs Only", scNone, on(&TMainForm::mnuShowDiffsOnlyClick));
    mnuSplitHorizontally =
        NewItem(mnuOptions, "Split &Horizontally", scCtrl | 'H', on(&TMainForm::mnuSplitHorizontallyClick));
    mnuHighlightColors = NewItem(mnuOptions, "Highlight C&olors", scNone, nullptr);
    mnuAddColor = NewItem(mnuHighlightColors, "Line &Added Color ...", scNone, on(&TMainForm::AddColorClick));
    mnuModColor = NewItem(mnuHighlightColors, "Line &Modified Color ...", scNone, on(&TMainForm::ModColorClick));
    mnuDelColor = NewItem(mnuHighlightColors, "Line &Deleted Color ...", scNone, on(&TMainForm::DelColorClick));
    mnuFont = NewItem(mnuOptions, "&Font ...", scNone, on(&TMainForm::mnuFontClick));
    // The menu is hidden but still needed: the check marks of its items are the stored options
    // that CompareSuffix, mnuCompareClick, BuildResultView, FormResize and SaveOptions read.
    mnuOptions->SetVisible(false);
    mnuActions = NewItem(root, "&Actions", scNone, nullptr);
    mnuCompare = NewItem(mnuActions, "&Compare", VK_F9, on(&TMainForm::mnuCompareClick));
    mnuCancel = NewItem(mnuActions, "Cancel  C&ompare", VK_ESCAPE, on(&TMainForm::mnuCancelClick));
    mnuNext = NewItem(mnuActions, "Goto &Next Difference", scCtrl | 'N', on(&TMainForm::mnuNextClick));
    mnuPrev = NewItem(mnuActions, "Goto &Prev Difference", scCtrl | 'P', on(&TMainForm::mnuPrevClick));
    CopyBlockRight1 =
        NewItem(mnuActions, "Copy Block &Right", scCtrl | scAlt | 'R', on(&TMainForm::CopyBlockRight1Click));
    CopyBlockLeft1 =
        NewItem(mnuActions, "Copy Block &Left", scCtrl | scAlt | 'L', on(&TMainForm::CopyBlockLeft1Click));
    // All start disabled and are enabled by state: Compare by UpdateCompareCommands, Cancel while
    // a comparison runs, Next and Prev by SetNavigationEnabled, and the copy items by
    // PaneCaretMoved.
    for (TMenuItem* item : {mnuCompare, mnuCancel, mnuNext, mnuPrev, CopyBlockRight1, CopyBlockLeft1})
        item->SetEnabled(false);
    mnuActions->SetVisible(false);
    mnuHelp = NewItem(root, "&Help", scNone, nullptr);
    mnuContents = NewItem(mnuHelp, "&Contents", VK_F1, on(&TMainForm::mnuContentsClick));
    mnuAbout = NewItem(mnuHelp, "&About", scNone, nullptr);
    mnuHelp->SetVisible(false);
    // SetNavigationEnabled leaves the two items of this menu alone, so mnuNextClick and
    // mnuPrevClick must themselves cope with a pane that is empty or has no focus.
    mnuDiff = NewItem(root, kDiffMenu, scNone, nullptr);
    mnuNextDiff = NewItem(mnuDiff, kNextDiffItem, VK_F5, on(&TMainForm::mnuNextClick));
    mnuPrevDiff = NewItem(mnuDiff, kPrevDiffItem, VK_F6, on(&TMainForm::mnuPrevClick));
    // Enabled by a comparison.
    mnuSaveReport->SetEnabled(false);

    ImageList1 = new TImageList(this);
    // The letters are the ones used in the patterns below, where each string is a row of pixels. A
    // TColor holds blue, green and red from the high byte down: 0x993300 is blue 0x99, green 0x33
    // and red 0, while 0x0000CC is pure red.
    const std::vector<std::pair<char, TColor>> palette = {
        {'b', 0x993300}, {'k', clBlack}, {'g', 0x808080}, {'w', clWhite}, {'y', 0x66CCFF}, {'r', 0x0000CC},
        {'n', 0x008000}};
    int imgNext = ImageList1->AddPattern({"", "", "     bbbbbb", "     bbbbbb", "     bbbbbb", "     bbbbbb",
                                          "     bbbbbb", "  bbbbbbbbbbbb", "   bbbbbbbbbb", "    bbbbbbbb",
                                          "     bbbbbb", "      bbbb", "       bb"},
                                         palette);
    int imgPrev = ImageList1->AddPattern({"", "", "       bb", "      bbbb", "     bbbbbb", "    bbbbbbbb",
                                          "   bbbbbbbbbb", "  bbbbbbbbbbbb", "     bbbbbb", "     bbbbbb",
                                          "     bbbbbb", "     bbbbbb", "     bbbbbb"},
                                         palette);
    int imgFind = ImageList1->AddPattern({"", "   kkkk", "  kwwwwk", " kwwyywwk", " kwyywwwk", " kwywwwwk",
                                          " kwwwwwwk", "  kwwwwk", "   kkkkkk", "       kkk", "        kkk",
                                          "         kkk", "          kk"},
                                         palette);
    int imgSave = ImageList1->AddPattern({"", " kkkkkkkkkkkkk", " kbkwwwwwwwkbk", " kbkwwwwwwwkbk",
                                          " kbkwwwwwwwkbk", " kbkkkkkkkkkbk", " kbbbbbbbbbbbk", " kbbgggggggbbk",
                                          " kbbggkkggbbbk", " kbbggkkggbbbk", " kbbgggggggbbk", " kkkkkkkkkkkkk"},
                                         palette);
    int imgSplit = ImageList1->AddPattern({"", " kkkkkkkkkkkkk", " kwwwwwkwwwwwk", " kwwwwwkwwwwwk",
                                           " kwwwwwkwwwwwk", " kwwwwwkwwwwwk", " kwwwwwkwwwwwk", " kwwwwwkwwwwwk",
                                           " kwwwwwkwwwwwk", " kkkkkkkkkkkkk"},
                                          palette);
    int imgCompare = ImageList1->AddPattern({"", "  nnnnn  nnnnn", "  n   n  n   n", "  nnnnn  nnnnn",
                                             "  n   n  n   n", "  nnnnn  nnnnn"},
                                            palette);
    int imgCancel = ImageList1->AddPattern({"", "  rr      rr", "   rr    rr", "    rr  rr", "     rrrr",
                                            "      rr", "     rrrr", "    rr  rr", "   rr    rr", "  rr      rr"},
                                           palette);

    ToolBar1 = new TToolBar(this);
    ToolBar1->SetParent(this);
    ToolBar1->SetImages(ImageList1);
    // The caption serves as the hint too. The buttons share their handlers with the menu items, so
    // the guards inside those handlers cover both ways in.
    auto button = [this](const std::string& caption, int image, TNotifyEvent click) {
        auto* b = new TToolButton(this);
        b->SetCaption(caption);
        b->SetHint(caption);
        b->SetImageIndex(image);
        b->SetOnClick(std::move(click));
        b->SetParent(ToolBar1);
        return b;
    };
    tbNext = button("Next Diff", imgNext, on(&TMainForm::mnuNextClick));
    tbPrev = button("Prev Diff", imgPrev, on(&TMainForm::mnuPrevClick));
    tbSearch = button("Find", imgFind, on(&TMainForm::Find1Click));
    ToolButton1 = button("Save Report", imgSave, on(&TMainForm::mnuSaveReportClick));
    tbSplit = button("Rotate", imgSplit, on(&TMainForm::mnuSplitHorizontallyClick));
    tbCompare = button("Compare", imgCompare, on(&TMainForm::mnuCompareClick));
    tbCancel = button("Cancel Compare", imgCancel, on(&TMainForm::mnuCancelClick));
    for (TToolButton* b : {tbSplit, tbCompare, tbCancel})
        b->SetVisible(false);
    for (TToolButton* b : {tbNext, tbPrev, tbCompare, tbCancel})
        b->SetEnabled(false);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetParent(this);
    // The position of these panels matters: DrawStatusPanel picks the added, modified and deleted
    // colour by index 0, 1 and 2, and the panel added after the loop is index 3, where the
    // messages are written.
    for (const char* key : {"+", "~", "-"}) {
        TStatusPanel* panel = StatusBar1->AddPanel();
        panel->SetText(key);
        panel->SetWidth(18);
        panel->SetStyle(psOwnerDraw);
    }
    StatusBar1->AddPanel()->SetWidth(400);
    StatusBar1->SetOnDrawPanel(
        [this](TStatusBar* bar, TStatusPanel* panel, const RECT& r) { DrawStatusPanel(bar, panel, r); });

    // The strip beside the panes: PaintBox2 takes 6 of its 19 pixels for the position mark and
    // PaintBox1 the other 13 for the overview. It stays hidden until SetScrollCoupling shows it.
    pnlDisplay = new TPanel(this);
    pnlDisplay->SetBevelOuter(bvNone);
    pnlDisplay->SetWidth(19);
    pnlDisplay->SetAlign(alRight);
    pnlDisplay->SetVisible(false);
    pnlDisplay->SetParent(this);
    PaintBox2 = new TPaintBox(this);
    PaintBox2->SetWidth(6);
    PaintBox2->SetAlign(alLeft);
    PaintBox2->SetParent(pnlDisplay);
    PaintBox2->SetOnPaint(on(&TMainForm::PaintBox2Paint));
    PaintBox1 = new TPaintBox(this);
    PaintBox1->SetAlign(alClient);
    PaintBox1->SetParent(pnlDisplay);
    PaintBox1->SetOnPaint(on(&TMainForm::PaintBox1Paint));

    pnlMain = new TPanel(this);
    pnlMain->SetBevelOuter(bvNone);
    pnlMain->SetAlign(alClient);
    pnlMain->SetParent(this);
    pnlLeft = new TPanel(this);
    pnlLeft->SetBevelOuter(bvNone);
    pnlLeft->SetWidth(440);
    pnlLeft->SetAlign(alLeft);
    pnlLeft->SetParent(pnlMain);
    Splitter1 = new TSplitter(this);
    // Controls aligned to the same side are placed in the order of their positions, so a left edge
    // greater than that of pnlLeft keeps the splitter on its right.
    Splitter1->SetLeft(10);
    Splitter1->SetParent(pnlMain);
    pnlRight = new TPanel(this);
    pnlRight->SetBevelOuter(bvNone);
    pnlRight->SetAlign(alClient);
    pnlRight->SetParent(pnlMain);
    // The loop runs over the addresses of the two members, so that it can store the new panel in
    // each and still tell by the address which side it belongs to.
    for (TPanel** caption : {&pnlCaptionLeft, &pnlCaptionRight}) {
        *caption = new TPanel(this);
        (*caption)->SetBevelOuter(bvLowered);
        (*caption)->SetAlignment(taLeftJustify);
        (*caption)->SetHeight(19);
        (*caption)->SetAlign(alTop);
        (*caption)->SetParent(caption == &pnlCaptionLeft ? pnlLeft : pnlRight);
    }

    FontDialog1 = new TFontDialog(this);
    // Fixed pitch is more than a matter of looks: BuildResultView computes the gutter as a number
    // of digits times one character width.
    FontDialog1->SetFixedPitchOnly(true);
    FontDialog1->SetEffects(true);
    ColorDialog1 = new TColorDialog(this);
    ColorDialog1->SetFullOpen(true);
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetDefaultExt("txt");
    SaveDialog1->SetFilter("*.txt|*.txt");
    SaveDialog1->SetOverwritePrompt(true);
    SaveDialog1->SetHideReadOnly(true);
    CreateReportEditor();
}


// ---- Form events -------------------------------------------------------------------------

void TMainForm::FormCreate(TObject*)
{
    FLeftSource = std::make_unique<TTextLines>();
    FRightSource = std::make_unique<TTextLines>();
    // Compare runs on the main thread and lets waiting messages through while it works. Handlers
    // of this window can therefore run in the middle of a comparison, which is why those that
    // load, search or change options test FComparing.
    FEngine = new TDiff(this);
    FEngine->SetOnProgress([this](TObject* s, int p) { EngineProgress(s, p); });
    // The queue runs at most every 5 ms: a pump costs far more than a search step, and
    // nothing a person sees is faster.
    FEngine->SetMessagePump(TPumpThrottle([] { Application->ProcessMessages(); }));
    // Runs only during a comparison. Its ticks arrive through the message pump set above, so
    // ProgressTick is called on the same thread, between two steps of the search.
    FProgressTimer = new TTimer(this);
    FProgressTimer->SetEnabled(false);
    FProgressTimer->SetOnTimer([this](TObject*) { FEngine->ProgressTick(); });
    for (TDiffEdit** pane : {&FLeftPane, &FRightPane}) {
        // The side is told by the address of the member, since the pointer in it has no useful
        // value until the next statement.
        bool left = pane == &FLeftPane;
        *pane = new TDiffEdit(this);
        TDiffEdit* p = *pane;
        p->SetAlign(alClient);
        p->SetParent(left ? pnlLeft : pnlRight);
        TPanel* caption = left ? pnlCaptionLeft : pnlCaptionRight;
        // Any change of the lines colours the caption as changed, including the filling of the
        // pane by the program. LoadFile and mnuCompareClick therefore reset the caption after they
        // have filled the panes.
        p->Lines()->SetOnChange([this, caption](TObject*) { SetCaptionState(caption, true); });
        p->SetOnCaretPtChange([this](TObject* s) { PaneCaretMoved(s); });
        p->SetOnPaintLeftMargin([this](TObject* s, TCanvas* c, const RECT& r, int i, int n) {
            PaintLeftMargin(s, c, r, i, n);
        });
        p->SetOnEnter([this](TObject* s) { PaneEnter(s); });
        p->SetOnExit([this](TObject* s) { PaneExit(s); });
        p->SetOnScroll([this](TObject* s) { PaneScrolled(s); });
        // Both panes send the wheel to the left one; once scrolling is coupled, PaneScrolled
        // brings the right one along. Setting handled keeps the pane under the pointer from
        // scrolling a second time by itself.
        p->SetOnMouseWheelDown([this](TObject*, TShiftState, POINT, bool& handled) {
            FLeftPane->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
            handled = true;
        });
        p->SetOnMouseWheelUp([this](TObject*, TShiftState, POINT, bool& handled) {
            FLeftPane->Perform(WM_VSCROLL, SB_LINEUP, 0);
            handled = true;
        });
    }
    FSearch = new TSearch(this);
    // -1 means that no row is remembered, and PaneEnter then leaves the caret where it is.
    FRememberedLine = -1;
    // The height of 1 marks an overview not drawn yet: PaintBox1Paint fills its area with the
    // window colour until DrawOverview has enlarged the bitmap.
    FOverview = std::make_unique<TBitmap>(1, 1);
    FOverview->Canvas()->Brush()->SetColor(clWindow);
    // Must come after the panes exist, because it sets their font, and before the files are
    // loaded, because it sets the two file names that LoadFile replaces.
    LoadOptions();
    // The application has one activation handler, so a newer window takes it over from an older
    // one; the destructor relies on this holder to know whose it is.
    gActivationHolder = this;
    Application->SetOnActivate([this](TObject* s) { ReloadChangedFiles(s); });
    if (!FSources.LeftFile.empty())
        LoadFile(FSources.LeftFile, true);
    if (!FSources.RightFile.empty())
        LoadFile(FSources.RightFile, false);
    // The en dash of code page 1252, as the key of deleted lines.
    StatusBar1->Panels(2)->SetText("\x96");
}

// The order counts: load both work files, put the logins over the captions, compare, then delete
// the files. LoadFile returns without effect for an empty or absent name, so a window opened
// without work files keeps what FormCreate loaded.
void TMainForm::FormShow(TObject*)
{
    LoadFile(FSources.WorkFile1, true);
    LoadFile(FSources.WorkFile2, false);
    // One login is enough to replace both captions, and the other is then blank. This follows the
    // loading because LoadFile writes the file name into the caption.
    if (!FSources.LeftLogin.empty() || !FSources.RightLogin.empty()) {
        pnlCaptionLeft->SetCaption(FSources.LeftLogin);
        pnlCaptionRight->SetCaption(FSources.RightLogin);
    }
    // An error text compared with a dump, or with the other side's same error, would read as
    // a count of changes between the schemas.
    if (FSources.DumpFailed1 || FSources.DumpFailed2)
        StatusBar1->Panels(3)->SetText(DumpFailedStatus(FSources.DumpFailed1, FSources.DumpFailed2));
    else
        mnuCompareClick(this);
    // Shown modally, this runs before the modal loop: a close during the comparison set only
    // ModalResult, and the loop would end at once without asking FormClose or freeing the
    // window. Close again from within the loop.
    if (Modal() && ModalResult() != mrNone) {
        SetModalResult(mrNone);
        PostMessageA(Handle(), WM_CLOSE, 0, 0);
    }
    // The files can go because the source lists hold their bytes. ReloadChangedFiles tests that a
    // file exists, so it does not try to load a deleted one again.
    for (const std::string& file : {FSources.WorkFile1, FSources.WorkFile2})
        if (!file.empty() && FileExists(file))
            DeleteFile(file);
    FLeftPane->SetReadOnly(true);
    FRightPane->SetReadOnly(true);
}

void TMainForm::FormCloseQuery(TObject*, bool& CanClose)
{
    // The engine and the rebuild belong to this window: it goes once the comparison has
    // stopped.
    if (FComparing) {
        // Cancel is a request: Compare is still running further down the call stack. The flag
        // makes mnuCompareClick call Close again at its end, when the engine has returned.
        FCloseAfterCompare = true;
        FEngine->Cancel();
        CanClose = false;
    }
}

void TMainForm::FormClose(TObject*, TCloseAction& Action)
{
    try {
        SaveOptions();
    } catch (const Exception& E) {
        // Settings that cannot be written must not keep the window open, nor be lost unsaid.
        ShowMessageBox("The settings could not be saved.\n" + E.Message(), Application->Title(),
                       MB_OK | MB_ICONWARNING);
    }
    // Asking for Handle would create a window that does not exist yet, so help is told to quit
    // only if there is one.
    if (HandleAllocated())
        HelpCommand(HELP_QUIT);
    // Each window holds both dumps: a closed one is freed, not kept until the program ends.
    Action = caFree;
}

// Gives the left pane half of the room; pnlRight fills what remains. A position set by hand with
// the splitter lasts until the next resize.
void TMainForm::FormResize(TObject*)
{
    if (!pnlMain)
        return;
    if (mnuSplitHorizontally->Checked())
        pnlLeft->SetHeight(pnlMain->ClientHeight() / 2);
    else
        pnlLeft->SetWidth(pnlMain->ClientWidth() / 2);
}

// Ctrl+Alt with an arrow copies the block under the caret in the arrow's direction. The tests look
// at each pane's own caret; that the pane also has the focus is checked by CopyBlock. Key is set
// to 0 so that nothing else acts on it.
void TMainForm::FormKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
    if ((Shift & ssCtrl) && (Shift & ssAlt) && FCompared) {
        if (Key == VK_RIGHT && FLeftPane->Lines()->Count() > 0 &&
            IsDifferenceRow(FLeftPane, FLeftPane->CaretPt().y)) {
            CopyBlockRight1Click(this);
            Key = 0;
        } else if (Key == VK_LEFT && FRightPane->Lines()->Count() > 0 &&
                   IsDifferenceRow(FRightPane, FRightPane->CaretPt().y)) {
            CopyBlockLeft1Click(this);
            Key = 0;
        }
    }
}

// The menu is asked first. A key that is one of its shortcuts is cleared and does not reach the
// base class, and so not FormKeyDown either.
void TMainForm::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Key != 0 && MainMenu1->IsShortCut(Key, Shift)) {
        Key = 0;
        return;
    }
    TForm::KeyDown(Key, Shift);
}

// The menu bar needs a window handle, so it is attached each time the window is created, which can
// happen more than once in the life of the form.
void TMainForm::CreateWnd()
{
    TForm::CreateWnd();
    MainMenu1->SetWindow(FHandle);
}

void TMainForm::WndProc(TMessage& Message)
{
    // A modal window's Close only sets ModalResult and asks FormCloseQuery later: the
    // comparison stops now, not after it has run on and rebuilt the view.
    if (Message.Msg == WM_CLOSE && FComparing && !IsDestroying())
        FEngine->Cancel();
    // A message the menu deals with ends here. While the form is being destroyed the menu is
    // passed over, because it is one of the components that go with it.
    if (!IsDestroying() && MainMenu1 && MainMenu1->DispatchMessage(Message))
        return;
    TForm::WndProc(Message);
}

void TMainForm::Beep()
{
    ++FBeepCount;
    MessageBeep(MB_OK);
}

// The help file lies beside the program and has its name: "C:\App\Tool.exe" gives
// "C:\App\Tool.hlp".
std::string TMainForm::HelpFile() const
{
    return ChangeFileExt(Application->ExeName(), ".hlp");
}

void TMainForm::HelpCommand(UINT Command)
{
    std::string file = HelpFile();
    WinHelpA(Handle(), Command == HELP_QUIT ? nullptr : file.c_str(), Command, 0);
}

void TMainForm::mnuContentsClick(TObject*)
{
    HelpCommand(HELP_CONTENTS);
}

// ---- Loading and comparing ---------------------------------------------------------------

void TMainForm::SetCaptionState(TPanel* Caption, bool Changed)
{
    Caption->SetColor(Changed ? ChangedCaptionColor : clBtnFace);
}

// Works the state out afresh from FComparing and the two line counts, so it has to be called after
// either has changed.
void TMainForm::UpdateCompareCommands()
{
    bool can = !FComparing && FLeftSource->Count() > 0 && FRightSource->Count() > 0;
    mnuCompare->SetEnabled(can);
    tbCompare->SetEnabled(can);
}

// The two directions differ: switching off also disables the copy items, but switching on does not
// enable them, since PaneCaretMoved does that when the caret is on a difference.
void TMainForm::SetNavigationEnabled(bool Value)
{
    for (TMenuItem* item : {mnuNext, mnuPrev})
        item->SetEnabled(Value);
    tbNext->SetEnabled(Value);
    tbPrev->SetEnabled(Value);
    if (!Value) {
        CopyBlockRight1->SetEnabled(false);
        CopyBlockLeft1->SetEnabled(false);
    }
}

// Switches off what could alter the options, colours or selection while the engine runs. Cancel is
// not in the list, so the user can still stop the comparison.
void TMainForm::SetInputCommandsEnabled(bool Value)
{
    for (TMenuItem* item : {Find1, FindNext1, mnuIgnoreBlanks, mnuIgnoreCase, mnuShowDiffsOnly, mnuAddColor,
                            mnuModColor, mnuDelColor, mnuFont, mnuExit})
        item->SetEnabled(Value);
    tbSearch->SetEnabled(Value);
}

void TMainForm::LoadFile(const std::string& FileName, bool Left)
{
    // The engine and the rebuild read the source lists while a comparison runs.
    if (FComparing || FileName.empty() || !FileExists(FileName))
        return;
    // Cleared before the pane is refilled, so that caret events during loading do not treat the
    // new lines as compared rows. Coupling ends for the same reason: the panes no longer
    // correspond row by row.
    FCompared = false;
    SetScrollCoupling(false);
    TTextLines* source = Left ? FLeftSource.get() : FRightSource.get();
    TDiffEdit* pane = Left ? FLeftPane : FRightPane;
    TPanel* caption = Left ? pnlCaptionLeft : pnlCaptionRight;
    source->LoadFromFile(FileName);
    FillPane(pane->Lines(), *source);
    // A negative age means that it could not be read. It is stored as 0, which ReloadChangedFiles
    // takes as "do not watch this file".
    int64_t age = FileAge(FileName);
    (Left ? FLeftFileName : FRightFileName) = FileName;
    (Left ? FLeftFileAge : FRightFileAge) = age < 0 ? 0 : age;
    caption->SetCaption("  " + FileName);
    pane->SetAutoLineNum(true);
    // Filling the pane has just fired its change event and coloured the caption, so the mark is
    // taken back here.
    SetCaptionState(caption, false);
    SetActiveControl(pane);
    UpdateCompareCommands();
    StatusBar1->Panels(3)->SetText("");
    pnlDisplay->SetVisible(false);
    SetNavigationEnabled(false);
    mnuSaveReport->SetEnabled(false);
}

// Names the options the result was made with: "  (Case Ignored, Blanks Ignored)" for both, "
// (Blanks Ignored)" for one, and an empty string for none.
std::string TMainForm::CompareSuffix() const
{
    std::string suffix;
    if (mnuIgnoreCase->Checked())
        suffix = "Case Ignored";
    if (mnuIgnoreBlanks->Checked())
        suffix = suffix.empty() ? "Blanks Ignored" : suffix + ", Blanks Ignored";
    return suffix.empty() ? suffix : "  (" + suffix + ")";
}

// Compares the loaded source lists, not the text in the panes, which is why edits made in a pane
// are lost and are asked about first. Nothing happens if either side has no lines or a comparison
// is running. If Compare returns false, the panes and the previous result stay as they are.
void TMainForm::mnuCompareClick(TObject*)
{
    if (FComparing || FLeftSource->Count() == 0 || FRightSource->Count() == 0)
        return;
    if (FLeftPane->Lines()->Modified() || FRightPane->Lines()->Modified()) {
        // The second button, No, is the default, so pressing Enter without thinking keeps the
        // edits.
        int answer = ShowMessageBox("Changes will be lost if you proceed with this compare.\nContinue? ...",
                                    Application->Title(), MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2);
        if (answer != IDYES)
            return;
    }
    // IsDifferenceRow and the navigation take a row as unchanged when it has the colour of its
    // pane, so the pane must have the same clWindow that BuildResultView gives to unchanged rows.
    FLeftPane->SetColor(clWindow);
    FRightPane->SetColor(clWindow);
    std::string suffix = CompareSuffix();

    // Line numbers that are equal exactly when the lines are: a CRC collision cannot make
    // two different lines look alike.
    // The table of lines goes before the comparison and the numbers before the rows are
    // built, so that neither adds to the peak of memory.
    std::vector<uint32_t> left(FLeftSource->Count()), right(FRightSource->Count());
    {
        // One table serves both sides, since numbers from two tables could not be compared. The
        // options take effect here: with case ignored, "Foo" on the left and "FOO" on the right
        // get the same number and the engine sees equal lines.
        TLineIdentities ids(mnuIgnoreCase->Checked(), mnuIgnoreBlanks->Checked());
        for (int i = 0; i < FLeftSource->Count(); ++i)
            left[i] = ids.Identify(FLeftSource->Line(i));
        for (int i = 0; i < FRightSource->Count(); ++i)
            right[i] = ids.Identify(FRightSource->Line(i));
    }

    FComparing = true;
    mnuCompare->SetEnabled(false);
    tbCompare->SetEnabled(false);
    mnuCancel->SetEnabled(true);
    tbCancel->SetEnabled(true);
    SetInputCommandsEnabled(false);
    // Undoes the running state in a destructor, so that it also happens when Compare throws.
    // FComparing must be false before UpdateCompareCommands is called, which reads it.
    struct Done
    {
        TMainForm* f;
        ~Done()
        {
            f->FProgressTimer->SetEnabled(false);
            f->FComparing = false;
            f->SetInputCommandsEnabled(true);
            f->UpdateCompareCommands();
            f->mnuCancel->SetEnabled(false);
            f->tbCancel->SetEnabled(false);
        }
    };
    // Declared outside the block because Done must have run before the result is used: the view is
    // built with FComparing already false.
    bool ok;
    {
        Done done{this};
        FProgressTimer->SetInterval(FEngine->ProgressInterval());
        FProgressTimer->SetEnabled(true);
        ok = FEngine->Compare(left.data(), right.data(), static_cast<int>(left.size()),
                              static_cast<int>(right.size()));
    }
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
    std::vector<uint32_t>().swap(left);
    std::vector<uint32_t>().swap(right);
    if (ok) {
        FCompared = true;
        // The chunks are kept so that the view can be rebuilt without a new comparison when Show
        // Diffs Only is switched.
        FShownChunks = FEngine->Chunks();
        BuildResultView();
        StatusBar1->Panels(3)->SetText(Format("  Changes: %d %s", FEngine->ChunkCount(), suffix.c_str()));
        // Coupling by line number makes sense only now, when both panes have the same number of
        // rows.
        SetScrollCoupling(true);
        SetCaptionState(pnlCaptionLeft, false);
        SetCaptionState(pnlCaptionRight, false);
        SetActiveControl(FLeftPane);
        SetNavigationEnabled(true);
        mnuSaveReport->SetEnabled(true);
    }
    // Closing comes last, after the engine has returned and the view is built. The flag is cleared
    // first, so that a close that is refused does not leave the wish behind for the next
    // comparison.
    if (FCloseAfterCompare) {
        FCloseAfterCompare = false;
        Close();
    }
}

void TMainForm::mnuCancelClick(TObject*)
{
    FEngine->Cancel();
    StatusBar1->Panels(3)->SetText("Compare cancelled.");
}

void TMainForm::EngineProgress(TObject*, int Percent)
{
    StatusBar1->Panels(3)->SetText(Format("Approx. %d%% complete", Percent));
    // Paints the panel at once, so that the figure does not wait until the engine next lets
    // messages through.
    StatusBar1->Update();
}

// Refills both panes from FShownChunks and the source lists. Each aligned row adds one line to the
// left and one to the right, so the same index means the same place in both panes; coupled
// scrolling, CopyBlock and DrawOverview depend on this.
void TMainForm::BuildResultView()
{
    TLines* left = FLeftPane->Lines();
    TLines* right = FRightPane->Lines();
    // On every path, after both updates have ended: nothing left modified, the overview redrawn.
    TScopeExit finish([this] {
        // This runs in a destructor, where an exception that got out would end the program, so it
        // is handed to the application's handler instead.
        try {
            FLeftPane->Lines()->SetAllModified(false);
            FRightPane->Lines()->SetAllModified(false);
            DrawOverview();
            PaintBox2->Invalidate();
        } catch (...) {
            Application->HandleCurrentException(this);
        }
    });
    TStringsUpdate leftUpdate(left);
    TStringsUpdate rightUpdate(right);
    left->Clear();
    right->Clear();
    // The rows carry the line numbers of their file, which counting the pane's rows would get
    // wrong as soon as there are fillers or hidden rows.
    FLeftPane->SetAutoLineNum(false);
    FRightPane->SetAutoLineNum(false);
    // Room for the largest line number plus one character as a margin: 1234 lines need 4 + 1 = 5
    // character widths.
    FLeftPane->SetGutterWidth((DecimalDigits(FLeftSource->Count()) + 1) * FLeftPane->CharWidth());
    FRightPane->SetGutterWidth((DecimalDigits(FRightSource->Count()) + 1) * FRightPane->CharWidth());

    const std::vector<TAlignedRow> rows =
        AlignRows(FShownChunks, FLeftSource->Count(), mnuShowDiffsOnly->Checked());
    left->SetCapacity(static_cast<int>(rows.size()));
    right->SetCapacity(static_cast<int>(rows.size()));
    // The rows reference the loaded files' bytes until edited.
    left->ShareText(FLeftSource->Bytes(), FLeftSource->Size());
    right->ShareText(FRightSource->Bytes(), FRightSource->Size());
    // Indexed by the row's Kind, so the order must match its values: unchanged, added, modified,
    // deleted.
    const TColor colors[] = {clWindow, FAddColor, FModColor, FDelColor};
    for (const TAlignedRow& row : rows) {
        const TColor color = colors[row.Kind];
        left->AddLine(LineView(*FLeftSource, row.Left), color, row.LeftNumber());
        right->AddLine(LineView(*FRightSource, row.Right), color, row.RightNumber());
    }
}

// ---- Overview and painting ---------------------------------------------------------------

void TMainForm::DrawOverview()
{
    TLines* lines = FLeftPane->Lines();
    if (lines->Count() == 0 || FRightPane->Lines()->Count() == 0)
        return;
    // The bitmap is as high as the screen, not as the window, so that resizing needs no new
    // drawing: PaintBox1Paint stretches it to the present height.
    int height = std::max(1, GetSystemMetrics(SM_CYSCREEN));
    int width = std::max(1, PaintBox1->ClientWidth());
    // Pixels per row. With a height of 1080 and 4000 rows this is 0.27, so the rows 100 to 103 all
    // fall on pixel 27 and row 104 on pixel 28.
    double scale = static_cast<double>(height) / lines->Count();
    FOverview->SetSize(width, height);
    TCanvas* canvas = FOverview->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindow);
    canvas->FillRect(RECT{0, 0, width, height});
    // Two pixels wide, so that a single differing row can still be seen in a tall overview.
    canvas->Pen()->SetWidth(2);
    int lastY = -1;
    TColor lastColor = clWindow;
    for (int k = 0; k < lines->Count(); ++k) {
        // The left pane stands for both, since BuildResultView gives the two sides of a row the
        // same colour.
        TColor color = lines->GetLineObj(k)->Color;
        if (color == clWindow)
            continue;
        int y = static_cast<int>(k * scale);
        // In a large file many rows fall on one pixel line. A repeat of the last line and colour
        // is skipped; another colour on the same line is still drawn and covers the earlier one.
        if (y == lastY && color == lastColor)
            continue;
        canvas->Pen()->SetColor(color);
        canvas->MoveTo(0, y);
        canvas->LineTo(width, y);
        lastY = y;
        lastColor = color;
    }
    PaintBox1->Invalidate();
}

void TMainForm::PaintBox1Paint(TObject*)
{
    TCanvas* canvas = PaintBox1->Canvas();
    RECT r = PaintBox1->ClientRect();
    if (FOverview->Height() <= 1 || FLeftPane->Lines()->Count() == 0) {
        canvas->Brush()->SetColor(clWindow);
        canvas->FillRect(r);
        return;
    }
    // This mode drops surplus lines when the bitmap is shrunk. The default mode combines them with
    // a bitwise AND, which would produce colours that are not in the key.
    SetStretchBltMode(canvas->Handle(), COLORONCOLOR);
    StretchBlt(canvas->Handle(), 0, 0, r.right, r.bottom, FOverview->Canvas()->Handle(), 0, 0, FOverview->Width(),
               FOverview->Height(), SRCCOPY);
}

void TMainForm::PaintBox2Paint(TObject*)
{
    TCanvas* canvas = PaintBox2->Canvas();
    RECT r = PaintBox2->ClientRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindow);
    canvas->FillRect(r);
    int count = FLeftPane->Lines()->Count();
    if (count == 0)
        return;
    int visible = FLeftPane->ClientHeight() / std::max(1, FLeftPane->LineHeight());
    int y = static_cast<int>(static_cast<int64_t>(visible / 2 + FLeftPane->TopLine()) * r.bottom / count);
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetWidth(2);
    canvas->MoveTo(0, y);
    canvas->LineTo(r.right, y);
}

void TMainForm::PaintLeftMargin(TObject* Sender, TCanvas* Canvas, const RECT& Rect, int, int Number)
{
    // A row with the number 0 has no line of the file to name, so its margin stays empty.
    if (Number == 0)
        return;
    auto* pane = static_cast<TDiffEdit*>(Sender);
    std::string text = IntToStr(Number);
    // Only the digits are drawn, so the margin's background remains. The brush is set back to
    // solid afterwards because the rest of the painting shares this canvas.
    Canvas->Brush()->SetStyle(bsClear);
    SIZE size = Canvas->TextExtent(text);
    // Right-aligned, ending 4 pixels before the edge of the gutter: a gutter of 40 and a text 21
    // wide start at 40 - 4 - 21 = 15.
    Canvas->TextRect(Rect, pane->GutterWidth() - 4 - size.cx, Rect.top, text);
    Canvas->Brush()->SetStyle(bsSolid);
}

void TMainForm::DrawStatusPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const RECT& Rect)
{
    int index = Panel->Index();
    // Only the first three panels are owner-drawn, so what is neither 0 nor 1 here is the panel
    // for deleted lines.
    TColor color = index == 0 ? FAddColor : index == 1 ? FModColor : FDelColor;
    TCanvas* canvas = StatusBar->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    canvas->Font()->SetColor(clBlack);
    SIZE size = canvas->TextExtent(Panel->Text());
    canvas->TextRect(Rect, Rect.left + 4, (Rect.top + Rect.bottom - size.cy) / 2, Panel->Text());
}

// ---- Scrolling and focus -----------------------------------------------------------------

void TMainForm::SetScrollCoupling(bool Value)
{
    FCoupled = Value;
    if (Value) {
        // The left pane leads. FInScroll is held during the move so that the right pane's scroll
        // event is not passed back to the left one.
        FInScroll = true;
        FRightPane->ScrollToLine(FLeftPane->TopLine());
        FRightPane->ScrollToColumn(FLeftPane->LeftCol());
        FInScroll = false;
    }
    pnlDisplay->SetVisible(Value);
}

void TMainForm::PaneScrolled(TObject* Sender)
{
    // Scrolling the other pane fires this handler again for that pane. FInScroll stops that second
    // call from scrolling back, and Reset clears it even if a scroll throws.
    if (FCoupled && !FInScroll) {
        TDiffEdit* from = Sender == FLeftPane ? FLeftPane : FRightPane;
        TDiffEdit* to = from == FLeftPane ? FRightPane : FLeftPane;
        FInScroll = true;
        struct Reset
        {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{FInScroll};
        to->ScrollToLine(from->TopLine());
        to->ScrollToColumn(from->LeftCol());
    }
    PaintBox2->Invalidate();
}

// Gives nullptr when the focus is on neither pane, so callers have to test the result.
TDiffEdit* TMainForm::FocusedPane() const
{
    TWinControl* active = ActiveControl();
    return active == FLeftPane ? FLeftPane : active == FRightPane ? FRightPane : nullptr;
}

// The range is tested before the colour is read, because RowColor needs an existing row. The
// comparison is with the pane's own colour, the one that unchanged rows have.
bool TMainForm::IsDifferenceRow(TDiffEdit* Pane, int Row) const
{
    return Row >= 0 && Row < Pane->Lines()->Count() && RowColor(Pane, Row) != Pane->Color();
}

// The block is copied out of the focused pane, so events from the other one are ignored and at
// most one direction is enabled, while the caret is on a difference.
void TMainForm::PaneCaretMoved(TObject* Sender)
{
    if (!FCompared || Sender != FocusedPane())
        return;
    if (Sender == FLeftPane) {
        CopyBlockRight1->SetEnabled(IsDifferenceRow(FLeftPane, FLeftPane->CaretPt().y));
        CopyBlockLeft1->SetEnabled(false);
    } else {
        CopyBlockLeft1->SetEnabled(IsDifferenceRow(FRightPane, FRightPane->CaretPt().y));
        CopyBlockRight1->SetEnabled(false);
    }
}

// Remembers the caret's row for the pane entered next, so that a change of focus lands on the same
// aligned row. A caret scrolled out of view gives -1, since going to it would make the view jump.
void TMainForm::PaneExit(TObject* Sender)
{
    auto* pane = static_cast<TDiffEdit*>(Sender);
    int row = pane->CaretPt().y;
    FRememberedLine = row >= pane->TopLine() && row <= pane->TopLine() + pane->VisibleLines() ? row : -1;
}

void TMainForm::PaneEnter(TObject* Sender)
{
    if (FCompared && FRememberedLine != -1)
        static_cast<TDiffEdit*>(Sender)->GotoPos(POINT{0, FRememberedLine});
}

// ---- Navigation and copying --------------------------------------------------------------

void TMainForm::mnuNextClick(TObject*)
{
    TDiffEdit* pane = FocusedPane();
    if (!pane || pane->Lines()->Count() == 0)
        return;
    int count = pane->Lines()->Count();
    int row = pane->CaretPt().y;
    TColor color = RowColor(pane, row);
    // First leaves the block under the caret, then passes over unchanged rows. With colours none,
    // none, added, added, none, modified, a start at row 0 stops at row 2, and a start at row 2
    // goes to 4 and then to 5. Neighbouring blocks of different colours are separate stops.
    while (row < count && RowColor(pane, row) == color)
        ++row;
    while (row < count && RowColor(pane, row) == pane->Color())
        ++row;
    if (row >= count) {
        Beep();
        return;
    }
    pane->GotoPos(POINT{0, row});
    // Finds the last row of the block. If that lies below the visible part, the block's first row
    // is moved to the top to show as much of it as possible.
    int end = row;
    TColor run = RowColor(pane, row);
    while (end + 1 < count && RowColor(pane, end + 1) == run)
        ++end;
    if (end >= pane->TopLine() + pane->VisibleLines())
        pane->ScrollToLine(row);
}

void TMainForm::mnuPrevClick(TObject*)
{
    TDiffEdit* pane = FocusedPane();
    if (!pane || pane->Lines()->Count() == 0)
        return;
    int row = pane->CaretPt().y;
    // The caret can stand behind the last row, where there is no colour to read.
    if (row >= pane->Lines()->Count()) {
        Beep();
        return;
    }
    TColor color = RowColor(pane, row);
    // Goes up out of the present block and then over unchanged rows, which ends on the last row of
    // the block above; the loop further down goes on to its first row. With added, added, none,
    // modified and the caret on row 3, row becomes 2, then 1, then 0.
    while (row >= 0 && RowColor(pane, row) == color)
        --row;
    while (row >= 0 && RowColor(pane, row) == pane->Color())
        --row;
    if (row < 0) {
        Beep();
        return;
    }
    TColor run = RowColor(pane, row);
    while (row > 0 && RowColor(pane, row - 1) == run)
        --row;
    pane->GotoPos(POINT{0, row});
}

// Carries the block under the caret over to the same rows of the other pane by way of the
// clipboard, whose former content is lost. The item is disabled at once and comes back through
// PaneCaretMoved.
void TMainForm::CopyBlock(TDiffEdit* From, TDiffEdit* To, TMenuItem* Item)
{
    Item->SetEnabled(false);
    if (!FCompared || FComparing || ActiveControl() != From || From->Lines()->Count() == 0)
        return;
    int row = From->CaretPt().y;
    if (!IsDifferenceRow(From, row))
        return;
    TColor color = RowColor(From, row);
    // The block is the unbroken run of rows in the caret row's colour, both ends included.
    int first = row, last = row;
    while (first > 0 && RowColor(From, first - 1) == color)
        --first;
    while (last + 1 < From->Lines()->Count() && RowColor(From, last + 1) == color)
        ++last;
    // The other pane must have the same colour at both ends of the block. If edits have shifted
    // its rows, the indexes no longer correspond and nothing is copied.
    if (To->Lines()->Count() <= last || RowColor(To, first) != color || RowColor(To, last) != color)
        return;
    From->SetSelStart(From->Lines()->GetLineObj(first)->Offset);
    From->SetSelLength(BlockLength(From, first, last));
    std::string text = SelectedText(From);
    // An empty text clears the clipboard instead, so that the paste below cannot bring in
    // something copied earlier.
    if (!text.empty())
        Clipboard()->SetAsText(text);
    else {
        TClipboardScope scope(Clipboard());
        Clipboard()->Clear();
    }
    // The target block is measured on its own lines, because the same rows usually have other
    // lengths there.
    To->SetSelStart(To->Lines()->GetLineObj(first)->Offset);
    To->SetSelLength(BlockLength(To, first, last));
    To->Perform(WM_PASTE);
}

void TMainForm::CopyBlockRight1Click(TObject*)
{
    CopyBlock(FLeftPane, FRightPane, CopyBlockRight1);
}

void TMainForm::CopyBlockLeft1Click(TObject*)
{
    CopyBlock(FRightPane, FLeftPane, CopyBlockLeft1);
}

void TMainForm::mnuCopyClick(TObject*)
{
    if (TDiffEdit* pane = FocusedPane())
        pane->Perform(WM_COPY);
}

// Runs when the Edit menu opens, so Copy reflects the selection at that moment.
void TMainForm::EditMenuClick(TObject*)
{
    TDiffEdit* pane = FocusedPane();
    mnuCopy->SetEnabled(pane && pane->SelLength() > 0);
}

// ---- Options -----------------------------------------------------------------------------

void TMainForm::SplitHorizontally(bool Value)
{
    // The check mark is the stored state that FormResize and SaveOptions read, so it is set along
    // with the layout.
    mnuSplitHorizontally->SetChecked(Value);
    if (Value) {
        pnlLeft->SetAlign(alTop);
        pnlLeft->SetHeight(pnlMain->ClientHeight() / 2);
        Splitter1->SetAlign(alTop);
        Splitter1->SetHeight(3);
        // Placed just below the left pane, so that the top alignment puts the splitter after that
        // pane and not above it.
        Splitter1->SetTop(pnlLeft->Top() + pnlLeft->Height());
        Splitter1->SetCursor(crVSplit);
        // With one pane above the other the copy goes down or up, so the captions and shortcuts
        // change with the layout; the handlers remain the same.
        CopyBlockRight1->SetCaption("Copy Block &Down");
        CopyBlockRight1->SetShortCut(scCtrl | scAlt | 'D');
        CopyBlockLeft1->SetCaption("Copy Block &Up");
        CopyBlockLeft1->SetShortCut(scCtrl | scAlt | 'U');
    } else {
        pnlLeft->SetAlign(alLeft);
        pnlLeft->SetWidth(pnlMain->ClientWidth() / 2);
        Splitter1->SetAlign(alLeft);
        Splitter1->SetWidth(3);
        Splitter1->SetLeft(10);
        Splitter1->SetCursor(crHSplit);
        CopyBlockRight1->SetCaption("Copy Block &Right");
        CopyBlockRight1->SetShortCut(scCtrl | scAlt | 'R');
        CopyBlockLeft1->SetCaption("Copy Block &Left");
        CopyBlockLeft1->SetShortCut(scCtrl | scAlt | 'L');
    }
    pnlMain->AlignControls();
    if (TDiffEdit* pane = FocusedPane())
        pane->ScrollCaretIntoView();
}

void TMainForm::mnuSplitHorizontallyClick(TObject*)
{
    SplitHorizontally(!mnuSplitHorizontally->Checked());
}

// Rebuilds the view from the chunks of the last comparison, without running the engine again.
// Before there is a result, only the check mark changes.
void TMainForm::mnuShowDiffsOnlyClick(TObject*)
{
    if (FComparing)
        return;
    mnuShowDiffsOnly->SetChecked(!mnuShowDiffsOnly->Checked());
    if (FCompared)
        BuildResultView();
}

// Takes effect with the next comparison, as the numbers of the present result were made with the
// old setting.
void TMainForm::mnuIgnoreBlanksClick(TObject*)
{
    if (!FComparing)
        mnuIgnoreBlanks->SetChecked(!mnuIgnoreBlanks->Checked());
}

void TMainForm::mnuIgnoreCaseClick(TObject*)
{
    if (!FComparing)
        mnuIgnoreCase->SetChecked(!mnuIgnoreCase->Checked());
}

// Color is the member itself, passed by reference. The key in the status bar shows a new colour at
// once, but rows keep the colour they were added with until BuildResultView runs again.
void TMainForm::ChooseColor(TColor& Color)
{
    if (FComparing)
        return;
    ColorDialog1->SetColor(Color);
    if (ColorDialog1->Execute()) {
        Color = ColorDialog1->Color();
        StatusBar1->Invalidate();
    }
}

void TMainForm::AddColorClick(TObject*)
{
    ChooseColor(FAddColor);
}

void TMainForm::ModColorClick(TObject*)
{
    ChooseColor(FModColor);
}

void TMainForm::DelColorClick(TObject*)
{
    ChooseColor(FDelColor);
}

// Starts from each pane's present font, so that properties other than name, size and character set
// are kept. The Shift-JIS character set has Windows take the bytes as code page 932.
void TMainForm::SetPaneFont(const std::string& Name, int Size)
{
    for (TDiffEdit* pane : {FLeftPane, FRightPane}) {
        TFont font;
        font.Assign(pane->Font());
        font.SetName(Name);
        font.SetSize(Size);
        font.SetCharset(SHIFTJIS_CHARSET);
        pane->SetFont(&font);
    }
}

void TMainForm::mnuFontClick(TObject*)
{
    if (FComparing)
        return;
    FontDialog1->SetFont(FLeftPane->Font());
    if (FontDialog1->Execute()) {
        FLeftPane->SetFont(FontDialog1->Font());
        FRightPane->SetFont(FontDialog1->Font());
    }
}

void TMainForm::ReloadChangedFiles(TObject*)
{
    if (FComparing)
        return;
    // Holds copies, because LoadFile assigns the file name and age members while the loop is still
    // using these values.
    struct Side
    {
        std::string name;
        int64_t age;
        bool left;
    };
    // A side is loaded again when its file still exists with another time than at loading, be it
    // newer or older. An age of 0 means that there is nothing to watch.
    for (const Side& side : {Side{FLeftFileName, FLeftFileAge, true}, Side{FRightFileName, FRightFileAge, false}})
        if (side.age != 0 && FileExists(side.name) && FileAge(side.name) != side.age)
            LoadFile(side.name, side.left);
}

void TMainForm::LoadOptions()
{
    TIniFile ini(FSettingsFile);
    int left = ini.ReadInteger(kSection, "Bounds.Left", 0);
    int top = ini.ReadInteger(kSection, "Bounds.Top", 0);
    int width = ini.ReadInteger(kSection, "Bounds.Width", -1);
    int height = ini.ReadInteger(kSection, "Bounds.Height", -1);
    // A saved position is used only if it has a size and part of it lies on the screen: left -100
    // with width 900 reaches to 800 and passes, left -900 with width 900 does not. The default of
    // -1 for a missing width fails the test and keeps the constructor's bounds.
    if (width > 0 && height > 0 && left < GetSystemMetrics(SM_CXSCREEN) && top < GetSystemMetrics(SM_CYSCREEN) &&
        left + width > 0 && top + height > 0)
        SetBounds(left, top, width, height);
    // Colours are stored as text such as "$000000CC", whose "$" marks a hexadecimal number for
    // StrToIntDef. A missing or unreadable entry gives the default.
    auto color = [&](const char* key, TColor def) {
        return static_cast<TColor>(StrToIntDef(ini.ReadString(kSection, key, ""), def));
    };
    FAddColor = color("AddColor", DefaultAddColor);
    FModColor = color("ModColor", DefaultModColor);
    FDelColor = color("DelColor", DefaultDelColor);
    SetPaneFont(ini.ReadString(kSection, "Font.Name", kDefaultFontName), ini.ReadInteger(kSection, "Font.size", 10));
    // The click handler switches the state over, which gives the horizontal layout here because
    // the item is still unchecked while the form is being created.
    if (ini.ReadBool(kSection, "Horizontal", false))
        mnuSplitHorizontallyClick(this);
    // Only the names are restored, and no file is loaded by this. SaveOptions writes them back if
    // no other file is loaded in between.
    FLeftFileName = ini.ReadString(kSection, "File.1", "");
    FRightFileName = ini.ReadString(kSection, "File.2", "");
}

void TMainForm::SaveOptions()
{
    // The settings folder may not exist yet.
    if (FSources.SettingsFile.empty())
        FSettingsFile = GetSettingsFilePathW(true);
    else
        WideForceDirectories(WideExtractFilePath(FSettingsFile));
    TIniFile ini(FSettingsFile);
    // The bounds of a minimised or maximised window are not the ones to come back to, so those
    // saved earlier are left in place. Without a window handle the form's own values are taken.
    bool normal = !HandleAllocated() || (!IsIconic(Handle()) && !IsZoomed(Handle()));
    if (normal) {
        ini.WriteInteger(kSection, "Bounds.Left", Left());
        ini.WriteInteger(kSection, "Bounds.Top", Top());
        ini.WriteInteger(kSection, "Bounds.Width", Width());
        ini.WriteInteger(kSection, "Bounds.Height", Height());
    }
    // Eight hexadecimal digits after "$", the form that LoadOptions reads back: 0x0000CC is
    // written as "$000000CC". The cast lets colours with the top bit set be printed as they are.
    ini.WriteString(kSection, "AddColor", Format("$%.8X", static_cast<unsigned>(FAddColor)));
    ini.WriteString(kSection, "ModColor", Format("$%.8X", static_cast<unsigned>(FModColor)));
    ini.WriteString(kSection, "DelColor", Format("$%.8X", static_cast<unsigned>(FDelColor)));
    ini.WriteString(kSection, "Font.Name", FLeftPane->Font()->Name());
    ini.WriteInteger(kSection, "Font.size", FLeftPane->Font()->Size());
    ini.WriteBool(kSection, "Horizontal", mnuSplitHorizontally->Checked());
    ini.WriteString(kSection, "File.1", FLeftFileName);
    ini.WriteString(kSection, "File.2", FRightFileName);
}

// ---- Find --------------------------------------------------------------------------------

void TMainForm::Find1Click(TObject* Sender)
{
    if (FComparing)
        return;
    // FSearch is changed only after the dialog has been confirmed with a pattern, so cancelling
    // leaves the search object as it was.
    if (ShowFindDialog(this, FFindInfo) && !FFindInfo.Pattern.empty()) {
        FSearch->SetPattern(FFindInfo.Pattern);
        FSearch->SetCaseSensitive(!FFindInfo.IgnoreCase);
        FindNext1Click(Sender);
    }
}

void TMainForm::FindNext1Click(TObject* Sender)
{
    if (FComparing)
        return;
    // Without a pattern the dialog opens first. Find1Click calls back here only with a pattern
    // that is not empty, so the two cannot go on calling each other.
    if (FFindInfo.Pattern.empty()) {
        Find1Click(Sender);
        return;
    }
    // The right pane is searched only when it has the focus; from anywhere else the search runs in
    // the left one.
    TDiffEdit* pane = ActiveControl() == FRightPane ? FRightPane : FLeftPane;
    if (!FindInPane(pane))
        Beep();
}

// Searches from the caret in the chosen direction and returns false, with caret and selection
// untouched, if there is no match.
bool TMainForm::FindInPane(TDiffEdit* Pane)
{
    POINT match{0, 0};
    bool found = FFindInfo.Forward
                     ? FindForwardInLines(*FSearch, Pane->Lines(), Pane->CaretPt(), FFindInfo.WholeWord, match)
                     : FindBackwardInLines(*FSearch, Pane->Lines(), Pane->CaretPt(), FFindInfo.WholeWord, match);
    if (found) {
        // The caret goes to the match first because the selection length counts from there;
        // scrolling comes last, when both are set.
        Pane->GotoPos(match);
        Pane->SetSelLength(FSearch->PatternLength());
        Pane->ScrollCaretIntoView();
    }
    return found;
}
