// The dump program's one form: it reads a login, a side and a kind of dump from the command
// line, connects, runs the dump into its line buffer while it is being created, and once shown
// saves the buffer as the side's work file and closes. It never shows a window of any size;
// only an error reaches the screen, as the application's message box.
#pragma once

#include "dump/DictionaryDump.h"
#include "editor/control/EdEditor.h"
#include "framework/Forms.h"

#include <memory>
#include <string>
#include <vector>

class TDataSource;
class TDBMemo;
class TEditorProp;
class TEditorStrings;
class TOCIDatabase;
class TOCIQuery;

namespace DumpProgram {

// What the command line gives; side and kind 0 until the arguments are read.
struct TDumpSettings
{
    std::string UserName;
    std::string Password;
    std::string HostString;
    int Side = 0;
    int Kind = 0;
    int ClientMode = 0;
    std::string ClientPath;
};

// The process's arguments (without the program's name) in code page 932, split by the
// framework's command-line rules (ParseWideParam).
std::vector<std::string> CommandLineArguments();

// Reads Args into Settings in order, ignoring those after the seventh. A side or kind that is
// not a decimal number raises EConvertError at once, the settings read before it kept; a
// client mode that is not one gives 0.
void ReadArguments(const std::vector<std::string>& Args, TDumpSettings& Settings);

// The rows of a dump as the form reads them: the query through its data source, the default
// through the hidden data-aware memo.
class TQueryRowSource : public TDumpRowSource
{
public:
    TQueryRowSource(TDataSource* Source, TDBMemo* Memo) : FSource(Source), FMemo(Memo) {}
    void Open(const std::string& Statement) override;
    bool Eof() override;
    void Next() override;
    std::string Text(int Index) override;
    void Close() override;
    void BindMemo(const std::string& FieldName) override;
    void UnbindMemo() override;
    std::string MemoText() override;

private:
    TOCIQuery* Query() const;
    TDataSource* FSource;
    TDBMemo* FMemo;
};

class TForm1 : public TForm
{
public:
    // Arguments: the command line's, taken as they are.
    TForm1(TComponent* AOwner, std::vector<std::string> Arguments);
    ~TForm1() override;
    std::string ClassName() const override { return "TForm1"; }

    TOCIDatabase* OCIDatabase1() const { return FOCIDatabase1; }
    TOCIQuery* OCIQuery1() const { return FOCIQuery1; }
    TDataSource* DataSource1() const { return FDataSource1; }
    TDBMemo* DBMemo1() const { return FDBMemo1; }
    TTextEditor* Editor1() const { return FEditor1; }
    // Editor1.Lines: the line buffer that becomes the work file.
    TEditorStrings& Editor1Lines() const { return *FEditor1Lines; }
    // Display settings for the editor, at their defaults; nothing reads them.
    TEditorProp* EditorProp1() const { return FEditorProp1; }
    const TDumpSettings& Settings() const { return FSettings; }
    // 0 when the run showed no error, else 1: the caller cannot tell a failed dump from a good
    // one by the work file, which holds the error text.
    int ExitCode() const { return FExitCode; }

    // The six dumps into the line buffer, each over the query (between the buffer's
    // BeginUpdate and EndUpdate).
    void DumpTableColumns();
    void DumpIndexColumns();
    void DumpTables();
    void DumpSource();
    void DumpViews();
    void DumpTriggers();

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void WMSaveResult(TMessage& Message);
    void WMGetMinMaxInfo(TMessage& Message);
    void OCIDatabase1Error(TObject* Sender, std::unique_ptr<Exception>& E);
    void RunDump(TDumpKind Kind);
    // Shows the exception being handled as the application shows an error; the run has failed.
    void ShowError();

    std::vector<std::string> FArguments;
    TDumpSettings FSettings;
    TOCIDatabase* FOCIDatabase1;
    TOCIQuery* FOCIQuery1;
    TDataSource* FDataSource1;
    TDBMemo* FDBMemo1;
    TTextEditor* FEditor1 = nullptr;
    TEditorStrings* FEditor1Lines = nullptr;
    TEditorProp* FEditorProp1 = nullptr;
    int FExitCode = 0;
};

// WM_USER+1: the form is shown, the buffer is to be saved.
constexpr UINT WM_SAVERESULT = WM_USER + 1;

} // namespace DumpProgram
