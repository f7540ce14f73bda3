// The result window: two dumps side by side, compared line by line, aligned with filler
// rows and coloured by kind of change; next/previous difference, block copy, find, colours,
// font and split direction (kept in the settings file).
#pragma once

#include "compare/DiffEditor.h"
#include "compare/engine/DiffUnit.h"
#include "compare/engine/TextLines.h"
#include "compare/FindReplace.h"
#include "compare/engine/Searches.h"

#include "framework/ComCtrls.h"
#include "framework/Dialogs.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTovikEditorEx;

// Where the window's text comes from.
struct TResultSources
{
    // Loaded when the window is created (the program's first two arguments).
    std::string LeftFile, RightFile;
    // Loaded, compared and deleted when the window is shown (the dump program's work files).
    std::string WorkFile1, WorkFile2;
    // Pane captions after the work files are loaded ("user@host"); when both are empty the
    // captions keep the file names.
    std::string LeftLogin, RightLogin;
    // The dump of a side failed: its work file holds the error text, shown but not compared.
    bool DumpFailed1 = false, DumpFailed2 = false;
    // The settings file; empty: the program's settings file in the application-data folder.
    std::wstring SettingsFile;

    // The first two command-line arguments and the two work files.
    static TResultSources FromCommandLine();
};

class TMainForm : public TForm
{
public:
    static constexpr TColor DefaultAddColor = 15781032; // $F0CCA8
    static constexpr TColor DefaultModColor = 7338890;  // $6FFB8A
    static constexpr TColor DefaultDelColor = 12285951; // $BB77FF
    static constexpr TColor ChangedCaptionColor = 0x00CCE0E0;

    TMainForm(TComponent* AOwner, TResultSources Sources = TResultSources::FromCommandLine());
    ~TMainForm() override;
    std::string ClassName() const override { return "TMainForm"; }

    // Form events.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormResize(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    // Commands.
    void LoadFile(const std::string& FileName, bool Left);
    void mnuCompareClick(TObject* Sender);
    void mnuCancelClick(TObject* Sender);
    void mnuNextClick(TObject* Sender);
    void mnuPrevClick(TObject* Sender);
    void CopyBlockRight1Click(TObject* Sender);
    void CopyBlockLeft1Click(TObject* Sender);
    void mnuCopyClick(TObject* Sender);
    void EditMenuClick(TObject* Sender);
    void mnuSplitHorizontallyClick(TObject* Sender);
    void mnuShowDiffsOnlyClick(TObject* Sender);
    void mnuIgnoreBlanksClick(TObject* Sender);
    void mnuIgnoreCaseClick(TObject* Sender);
    void AddColorClick(TObject* Sender);
    void ModColorClick(TObject* Sender);
    void DelColorClick(TObject* Sender);
    void mnuFontClick(TObject* Sender);
    void mnuContentsClick(TObject* Sender);
    void Find1Click(TObject* Sender);
    void FindNext1Click(TObject* Sender);
    // Finds the dialog's text from the pane's caret on and selects it.
    bool FindInPane(TDiffEdit* Pane);
    void ReloadChangedFiles(TObject* Sender);
    // Asks for a file name and saves the report there.
    void mnuSaveReportClick(TObject* Sender);
    // The report of the shown comparison (the lines paired by index when none stands for
    // the loaded files), written through TovikEditorEx1's lines; raises when the file cannot
    // be written.
    void SaveReport(const std::string& FileName);
    void BuildResultView();
    void DrawOverview();
    void LoadOptions();
    void SaveOptions();

    // State.
    TDiffEdit* LeftPane() const { return FLeftPane; }
    TDiffEdit* RightPane() const { return FRightPane; }
    TTextLines* LeftSource() const { return FLeftSource.get(); }
    TTextLines* RightSource() const { return FRightSource.get(); }
    TDiff* Engine() const { return FEngine; }
    bool Compared() const { return FCompared; }
    bool Comparing() const { return FComparing; }
    TColor AddColor() const { return FAddColor; }
    TColor ModColor() const { return FModColor; }
    TColor DelColor() const { return FDelColor; }
    void SetAddColor(TColor Value) { FAddColor = Value; StatusBar1->Invalidate(); }
    void SetModColor(TColor Value) { FModColor = Value; StatusBar1->Invalidate(); }
    void SetDelColor(TColor Value) { FDelColor = Value; StatusBar1->Invalidate(); }
    TFindInfo& FindInfo() { return FFindInfo; }
    TSearch* Search() const { return FSearch; }
    std::string StatusText() const { return StatusBar1->Panels(3)->Text(); }
    int BeepCount() const { return FBeepCount; }
    const std::wstring& SettingsFile() const { return FSettingsFile; }
    // The program's help file: its own name with the extension ".hlp".
    std::string HelpFile() const;
    TBitmap* OverviewBitmap() const { return FOverview.get(); }

    // Components.
    TMainMenu* MainMenu1;
    TMenuItem *mnuFile, *mnuSaveReport, *mnuExit;
    TMenuItem *mnuEdit, *mnuCopy;
    TMenuItem *mnuSearch, *Find1, *FindNext1, *Replace1;
    TMenuItem *mnuOptions, *mnuIgnoreBlanks, *mnuIgnoreCase, *mnuShowDiffsOnly, *mnuSplitHorizontally,
        *mnuHighlightColors, *mnuAddColor, *mnuModColor, *mnuDelColor, *mnuFont;
    TMenuItem *mnuActions, *mnuCompare, *mnuCancel, *mnuNext, *mnuPrev, *CopyBlockRight1, *CopyBlockLeft1;
    TMenuItem *mnuHelp, *mnuContents, *mnuAbout;
    TMenuItem *mnuDiff, *mnuNextDiff, *mnuPrevDiff;
    TImageList* ImageList1;
    TToolBar* ToolBar1;
    TToolButton *tbNext, *tbPrev, *tbSearch, *ToolButton1, *tbSplit, *tbCompare, *tbCancel;
    TStatusBar* StatusBar1;
    TPanel *pnlMain, *pnlLeft, *pnlRight, *pnlCaptionLeft, *pnlCaptionRight, *pnlDisplay;
    TSplitter* Splitter1;
    TPaintBox *PaintBox1, *PaintBox2;
    TFontDialog* FontDialog1;
    TColorDialog* ColorDialog1;
    TSaveDialog* SaveDialog1;
    // Hidden, never given a window: the report's line buffer.
    TTovikEditorEx* TovikEditorEx1;
    // Runs SaveDialog1; tests answer in its place. Empty: the dialog itself.
    std::function<bool(TSaveDialog*)> SaveDialogExecute;

    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    virtual void Beep();
    // Asks the help system (WinHelp) for Command on the program's help file.
    virtual void HelpCommand(UINT Command);

private:
    void CreateComponents();
    void CreateReportEditor();
    TMenuItem* NewItem(TMenuItem* Parent, const std::string& Caption, TShortCut Key, TNotifyEvent OnClick);
    void SetCaptionState(TPanel* Caption, bool Changed);
    void UpdateCompareCommands();
    void SetNavigationEnabled(bool Value);
    void SetInputCommandsEnabled(bool Value);
    void SetScrollCoupling(bool Value);
    void PaneScrolled(TObject* Sender);
    void PaneCaretMoved(TObject* Sender);
    void PaneEnter(TObject* Sender);
    void PaneExit(TObject* Sender);
    void PaintLeftMargin(TObject* Sender, TCanvas* Canvas, const RECT& Rect, int LineIndex, int Number);
    void DrawStatusPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const RECT& Rect);
    void PaintBox1Paint(TObject* Sender);
    void PaintBox2Paint(TObject* Sender);
    void EngineProgress(TObject* Sender, int Percent);
    void ChooseColor(TColor& Color);
    void CopyBlock(TDiffEdit* From, TDiffEdit* To, TMenuItem* Item);
    bool IsDifferenceRow(TDiffEdit* Pane, int Row) const;
    TDiffEdit* FocusedPane() const;
    void SetPaneFont(const std::string& Name, int Size);
    void SplitHorizontally(bool Value);
    std::string CompareSuffix() const;
    bool SearchRow(TDiffEdit* Pane, int Row, int From, int Before, bool Last, int& Found);

    TResultSources FSources;
    std::wstring FSettingsFile;
    // The loaded files, each one buffer with its lines as views.
    std::unique_ptr<TTextLines> FLeftSource, FRightSource;
    TDiffEdit* FLeftPane = nullptr;
    TDiffEdit* FRightPane = nullptr;
    TDiff* FEngine = nullptr;
    // The chunks the shown view was built from: the engine's list is emptied by a cancelled
    // comparison and half built during one.
    std::vector<TDiffChunk> FShownChunks;
    TTimer* FProgressTimer = nullptr; // ticks the engine's progress while it compares
    TSearch* FSearch = nullptr;
    TFindInfo FFindInfo;
    bool FCompared = false;
    bool FComparing = false;
    bool FCloseAfterCompare = false;
    TColor FAddColor = DefaultAddColor, FModColor = DefaultModColor, FDelColor = DefaultDelColor;
    std::string FLeftFileName, FRightFileName;
    int64_t FLeftFileAge = 0, FRightFileAge = 0;
    int FRememberedLine = -1;
    std::unique_ptr<TBitmap> FOverview;
    bool FCoupled = false;
    bool FInScroll = false;
    int FBeepCount = 0;
};
