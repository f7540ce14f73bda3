#include "editor/control/EdEditor.h"

#include <algorithm>

namespace {

// The drawing bound: the width of the virtual screen, read once per process before the
// first editor is made.
int gUnitStarts = 0;
int gVirtualScreenWidth = 0;

void StartUnit()
{
    if (gUnitStarts++ == 0)
        gVirtualScreenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
}

void EndUnit()
{
    if (--gUnitStarts == 0)
        gVirtualScreenWidth = 0;
}

} // namespace

void TTextEditor::ReadScreenBound()
{
    gVirtualScreenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
}

void TEditorScreen::InvalidateRow(int Row)
{
    if (!FEditor.HandleAllocated() || FEditor.RowHeight() <= 0)
        return;
    const int top = FEditor.TopRow();
    if (Row < top || Row > top + FEditor.VisibleRowCount())
        return;
    RECT r = FEditor.ClientRect();
    r.top = FEditor.Operations().TextTop() + (Row - top) * FEditor.RowHeight();
    r.bottom = r.top + FEditor.RowHeight();
    InvalidateRect(FEditor.Handle(), &r, FALSE);
}

void TEditorScreen::Update()
{
    if (!FEditor.HandleAllocated())
        return;
    const TLastChange& change = FEditor.ScreenStrings().LastChange();
    if (!change.Set || change.RowsOut != change.RowsIn) {
        InvalidateRect(FEditor.Handle(), nullptr, FALSE);
        return;
    }
    const int last = change.FirstRow + std::max(change.RowsIn, change.RowsParsed);
    for (int row = change.FirstRow; row <= last; ++row)
        InvalidateRow(row);
}

TTextEditor::TTextEditor(TComponent* AOwner) : TCustomControl(AOwner)
{
    StartUnit();
    SetBounds(Left(), Top(), 185, 89);
    SetCursor(crIBeam);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(static_cast<TColor>(0xFFFFFF));
    Font()->SetColor(clBlack);
    Font()->SetName("ＭＳ ゴシック");
    Font()->SetSize(12);
}

void TTextEditor::AfterConstruction()
{
    GetDelimiters();
    AttachRows(CreateScreenStrings());
    FLines = CreateEditorStrings();
    FScreen = CreateEditorScreen();
    FView = CreateViewInfo();
    FCaret = CreateCaret();
    FMarks = CreateMarks();
    FMargin = CreateMargin();
    FImagebar = CreateImagebar();
    FLeftbar = CreateLeftbar();
    FRuler = CreateRuler();
    CreateBitmaps();
    FSpeed = CreateSpeed();
    FOperations = std::make_unique<TEditorOperations>(*FRows, *this);
}

TTextEditor::~TTextEditor()
{
    FDestroying = true;
    SetFountain(nullptr);
    FScreen.reset();
    FView.reset();
    DetachRows();
    FLines.reset();
    FCaret.reset();
    FMarks.reset();
    FMargin.reset();
    FImagebar.reset();
    FLeftbar.reset();
    FRuler.reset();
    FreeBitmaps();
    FSpeed.reset();
    FOperations.reset();
    EndUnit();
}

// --- Factories ---

std::shared_ptr<TEditorScreenStrings> TTextEditor::CreateScreenStrings()
{
    return std::make_shared<TEditorScreenStrings>();
}

std::unique_ptr<TEditorStrings> TTextEditor::CreateEditorStrings()
{
    return std::make_unique<TEditorStrings>(this, FRows);
}

std::unique_ptr<TEditorScreen> TTextEditor::CreateEditorScreen()
{
    return std::make_unique<TEditorScreen>(*this);
}

std::unique_ptr<TEditorViewInfo> TTextEditor::CreateViewInfo()
{
    return Wired(CreateEditorViewInfo<TEditorViewInfo>(this));
}

std::unique_ptr<TEditorCaret> TTextEditor::CreateCaret() { return Wired(std::make_unique<TEditorCaret>()); }
std::unique_ptr<TEditorMarks> TTextEditor::CreateMarks() { return Wired(std::make_unique<TEditorMarks>()); }
std::unique_ptr<TEditorMargin> TTextEditor::CreateMargin() { return Wired(std::make_unique<TEditorMargin>()); }
std::unique_ptr<TEditorImagebar> TTextEditor::CreateImagebar() { return Wired(std::make_unique<TEditorImagebar>()); }
std::unique_ptr<TEditorLeftbar> TTextEditor::CreateLeftbar() { return Wired(std::make_unique<TEditorLeftbar>()); }
std::unique_ptr<TEditorRuler> TTextEditor::CreateRuler() { return Wired(std::make_unique<TEditorRuler>()); }
std::unique_ptr<TEditorSpeed> TTextEditor::CreateSpeed() { return std::make_unique<TEditorSpeed>(); }

// --- Rows ---

void TTextEditor::AttachRows(std::shared_ptr<TEditorScreenStrings> Rows)
{
    FRows = std::move(Rows);
    FRows->Attach(this);
}

void TTextEditor::DetachRows()
{
    if (!FRows)
        return;
    FRows->Detach(this);
    FRows.reset();
}

void TTextEditor::SetLines(TStrings* Value)
{
    FLines->Assign(Value);
}

void TTextEditor::ShareScreenStrings(TTextEditor* Other)
{
    // Held before detaching: when the rows are already ours, detaching would free them.
    if (!Other || Other->FRows == FRows)
        return;
    std::shared_ptr<TEditorScreenStrings> rows = Other->FRows;
    ClearSelection();
    DetachRows();
    AttachRows(rows);
    FLines->SetRows(FRows);
    FOperations = std::make_unique<TEditorOperations>(*FRows, *this);
    FRows->KeepCaretsInside();
    SetCaretColumn(FCaretColumn);
    RefreshLayout();
}

// --- Properties ---

int TTextEditor::UndoListMax() const
{
    return FRows->UndoObj().UndoListMax();
}

void TTextEditor::SetUndoListMax(int Value)
{
    FRows->UndoObj().SetUndoListMax(std::max(Value, 64));
}

void TTextEditor::SetReadOnly(bool Value)
{
    FReadOnly = Value;
}

void TTextEditor::SetScrollbarSumOption(TEditorScrollbarSumOption Value)
{
    if (FScrollbarSumOption == Value)
        return;
    FScrollbarSumOption = Value;
    RefreshLayout();
}

void TTextEditor::SetbHScrollMax(bool Value)
{
    if (FHScrollMax == Value)
        return;
    FHScrollMax = Value;
    RefreshLayout();
}

void TTextEditor::SetHitStyle(TEditorHitStyle Value)
{
    if (FHitStyle == Value)
        return;
    if (FSelection.State != 0)
        ClearSelection();
    FHitStyle = Value;
}

TFountain* TTextEditor::ActiveFountain() const
{
    if (FFountain)
        return FFountain;
    return FView ? FView->Fountain() : nullptr;
}

void TTextEditor::SetFountain(TFountain* Value)
{
    if (FFountain == Value)
        return;
    if (FFountain) {
        FFountain->Notifier()->RemoveHandler(this);
        FFountain->RemoveFreeNotification(this);
    }
    UseFountain(Value);
}

void TTextEditor::UseFountain(TFountain* Value)
{
    FFountain = Value;
    if (FFountain) {
        FFountain->Notifier()->AddHandler(this, [this](TObject*) { OptionChanged(FFountain); });
        FFountain->FreeNotification(this);
    }
    if (Destroying() || !FRows)
        return;
    FRows->ReparseAll();
    Repaint();
}

std::unique_ptr<TRowParser> TTextEditor::CreateParser()
{
    TFountain* fountain = ActiveFountain();
    if (!fountain)
        return nullptr;
    return fountain->CreateParser();
}

// --- Changes ---

void TTextEditor::OptionChanged(TObject* Sender)
{
    if (dynamic_cast<TEditorMarks*>(Sender))
        FMargin->SetUnderline(FMarks->Underline()->Visible() ? 1 : 0);
    if (dynamic_cast<TEditorViewInfo*>(Sender) || dynamic_cast<TFountain*>(Sender))
        FRows->ReparseAll();
    if (!HandleAllocated())
        return;
    UpdateMetrics();
    UpdateScrollRanges();
    Repaint();
    if (dynamic_cast<TEditorCaret*>(Sender)) {
        FRows->UndoObj().Clear();
        UpdateCaret();
    } else {
        ScrollToCaret();
        SetCaretPosition();
    }
}

void TTextEditor::DoChange()
{
    if ((ComponentState() & csDesigning) && WordWrap()) {
        FRows->WrapAll();
        FRows->ReparseAll();
    }
    FScreen->Update();
    FollowLeftbarDigits();
    UpdateScrollRanges();
    if (FRows->LastChange().Set) {
        FModified = true;
        if (OnChange)
            OnChange(this);
    }
}

void TTextEditor::DoWordWrapChanged()
{
    if (OnWordWrapChanged)
        OnWordWrapChanged(this);
}

void TTextEditor::Loaded()
{
    TCustomControl::Loaded();
    if (WordWrap())
        FRows->WrapAll();
    FRows->ReparseAll();
    FModified = false;
}

void TTextEditor::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    // As SetFountain(none): the rows lose the states of the fountain that goes.
    // A fountain that goes has lost its notifier already: only its use ends here.
    if (Operation == opRemove && AComponent == FFountain)
        UseFountain(nullptr);
    if (Operation == opRemove && (AComponent == FImageDigits || AComponent == FImageMarks)) {
        (AComponent == FImageDigits ? FImageDigits : FImageMarks) = nullptr;
        Repaint();
    }
}

void TTextEditor::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTextEditor::RefreshLayout()
{
    if (!HandleAllocated())
        return;
    UpdateMetrics();
    UpdateScrollRanges();
    Repaint();
}

void TTextEditor::RepaintLeftbar()
{
    if (HandleAllocated())
        Repaint();
}

void TTextEditor::Repaint()
{
    if (HandleAllocated() && FLinesUpdates == 0)
        InvalidateRect(Handle(), nullptr, FALSE);
}

// --- Caret and selection ---

TWrapRules TTextEditor::Rules() const
{
    TWrapRules rules = FRows->WrapRules();
    rules.TabSpaceCount = TabSpaceCount();
    rules.Delimiters = &FDelimiters;
    return rules;
}

int TTextEditor::ColumnOfByte(int Row, int Byte) const
{
    if (Row < 0 || Row >= FRows->Count())
        return 0;
    const std::string& text = FRows->Text(Row);
    return DisplayWidth(std::string_view(text).substr(0, std::clamp<size_t>(std::max(Byte, 0), 0, text.size())), Rules());
}

int TTextEditor::ByteOfColumn(int Row, int Col) const
{
    if (Row < 0 || Row >= FRows->Count())
        return Col;
    const std::string a = ColumnAttributes(FRows->Text(Row), Rules());
    int fillers = 0;
    for (int c = 0; c < Col && c < static_cast<int>(a.size()); ++c)
        fillers += a[c] == '3';
    return Col - fillers;
}

void TTextEditor::BeginLinesUpdate()
{
    if (FLinesUpdates++ == 0) {
        HideCaret();
        HideUnderline();
    }
}

void TTextEditor::EndLinesUpdate()
{
    if (FLinesUpdates == 0 || --FLinesUpdates > 0)
        return;
    ShowUnderline();
    ShowCaret();
    RefreshLayout();
}

