/*
 * Runs one dump from process start to exit as a chain of form events. FormCreate reads the
 * arguments, connects and fills the editor's lines through RunDump; FormShow posts a message; its
 * handler saves the lines and closes the form; FormClose ends the session and the application. An
 * exception in any of these stages goes to ShowError, which marks the run as failed but lets the
 * chain go on, so the process still reaches its end. The lines are the shared state: rows and
 * database error texts both land there.
 */
#include "dump/DumpForm.h"

#include "dump/EdProp.h"
#include "dump/WorkFile.h"
#include "editor/EditorLines.h"
#include "framework/DBCtrls.h"
#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibQuery.h"
#include "support/UniSystem.h"
#include "support/UniSysUtils.h"

#include <windows.h>

namespace DumpProgram {

std::vector<std::string> CommandLineArguments()
{
    // The first parse only steps over the program's name; its result is overwritten by the next
    // one.
    std::vector<std::string> args;
    std::wstring arg;
    const wchar_t* p = ParseWideParam(GetCommandLineW(), arg); // the program's name
    for (;;) {
        p = ParseWideParam(p, arg);
        // An empty result is the loop's only sign of the end, so the list never holds an empty
        // string.
        if (arg.empty())
            break;
        args.push_back(UniWideToAnsi(arg));
    }
    return args;
}

void ReadArguments(const std::vector<std::string>& Args, TDumpSettings& Settings)
{
    // Settings without an argument keep their value: four arguments ending in 2 give side 2 and
    // leave the kind as it was, which for FormCreate is 0 and then becomes 1.
    for (size_t i = 0; i < Args.size() && i < 7; ++i) {
        const std::string& arg = Args[i];
        switch (i) {
        case 0: Settings.UserName = arg; break;
        case 1: Settings.Password = arg; break;
        case 2: Settings.HostString = arg; break;
        case 3: Settings.Side = StrToInt(arg); break;
        case 4: Settings.Kind = StrToInt(arg); break;
        case 5: Settings.ClientMode = StrToIntDef(arg, 0); break;
        case 6: Settings.ClientPath = arg; break;
        }
    }
}

// ---- TQueryRowSource ---------------------------------------------------------------------

TOCIQuery* TQueryRowSource::Query() const
{
    // The cast is unchecked: the data source must be attached to a TOCIQuery, as TForm1's
    // constructor does.
    return static_cast<TOCIQuery*>(FSource->DataSet());
}

void TQueryRowSource::Open(const std::string& Statement)
{
    TOCIQuery* query = Query();
    query->Close();
    // The one query object serves any statement, so the former text must go or the new one would
    // be appended to it.
    query->SQL()->Clear();
    query->SQL()->Add(Statement);
    query->Open();
}

bool TQueryRowSource::Eof()
{
    return FSource->DataSet()->Eof();
}

void TQueryRowSource::Next()
{
    FSource->DataSet()->Next();
}

std::string TQueryRowSource::Text(int Index)
{
    return FSource->DataSet()->Fields()->Fields(Index)->AsString();
}

void TQueryRowSource::Close()
{
    FSource->DataSet()->Close();
}

void TQueryRowSource::BindMemo(const std::string& FieldName)
{
    // Source first, then field; UnbindMemo goes the other way round, so the memo does not hold a
    // field name without a source in between.
    FMemo->SetDataSource(FSource);
    FMemo->SetDataField(FieldName);
}

void TQueryRowSource::UnbindMemo()
{
    FMemo->SetDataField(std::string());
    FMemo->SetDataSource(nullptr);
}

std::string TQueryRowSource::MemoText()
{
    return FMemo->Text();
}

// ---- TForm1 ------------------------------------------------------------------------------

TForm1::TForm1(TComponent* AOwner, std::vector<std::string> Arguments)
    : TForm(AOwner), FArguments(std::move(Arguments))
{
    // A frame would give the window a visible size in spite of the zero width and height.
    SetBorderStyle(bsNone);

    FOCIDatabase1 = new TOCIDatabase(this);
    // The login comes from the command line, so no dialog may ask for it.
    FOCIDatabase1->SetLoginPrompt(false);
    FOCIDatabase1->SetSilentMode(true);
    FOCIDatabase1->DefaultFetchParams()->SetFetchExact(-1);
    FOCIDatabase1->SetOnError([this](TObject* s, std::unique_ptr<Exception>& e) { OCIDatabase1Error(s, e); });

    // No database name: the query uses the default database, OCIDatabase1.
    FOCIQuery1 = new TOCIQuery(this);
    FOCIQuery1->FetchParams()->SetFetchExact(-1);
    FDataSource1 = new TDataSource(this);
    // The dump and the memo both reach the query through this data source, so they are on the same
    // row.
    FDataSource1->SetDataSet(FOCIQuery1);
    FDBMemo1 = new TDBMemo(this);

    // The editor's window comes with the form's, over whatever the lines hold by then.
    FEditor1 = CreateTextEditor<TTextEditor>(this);
    FEditor1->SetParent(this);
    FEditor1->SetReadOnly(true);
    FEditor1->SetWordWrap(false);
    FEditor1->WrapOption()->SetWrapByte(80);
    FEditor1->SetUndoListMax(64);
    FEditor1->Font()->SetName("FixedSys");
    FEditor1Lines = FEditor1->Lines();
    FEditor1Lines->Clear();
    // Stays until FormCreate has connected and clears the lines; a run that fails earlier saves
    // this text with whatever the database reported.
    FEditor1Lines->Add("Editor1");
    FEditorProp1 = CreateStoreComponent<TEditorProp>(this);

    // Whatever leaves the creation is shown as the application shows an error, and the
    // run goes on to save and close.
    SetOnCreate([this](TObject* s) {
        try {
            FormCreate(s);
        } catch (...) {
            ShowError();
        }
    });
    SetOnShow([this](TObject* s) { FormShow(s); });
    SetOnClose([this](TObject* s, TCloseAction& a) { FormClose(s, a); });
}

TForm1::~TForm1()
{
    // The database may still report while it goes; the buffer must outlive it.
    FOCIDatabase1->SetOnError(nullptr);
    // Done here, while TForm1's own members still exist; by the time the base destructor runs they
    // are gone.
    DestroyComponents();
}

void TForm1::CreateParams(TCreateParams& Params)
{
    // The base fills in the parameters first; called last, it could put a size back.
    TForm::CreateParams(Params);
    Params.Width = 0;
    Params.Height = 0;
}

void TForm1::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SAVERESULT: WMSaveResult(Message); return;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(Message); return;
    default: break;
    }
    TForm::WndProc(Message);
}

void TForm1::WMGetMinMaxInfo(TMessage& Message)
{
    // No minimum track size: Windows would otherwise grow the window to one.
    *reinterpret_cast<MINMAXINFO*>(Message.LParam) = MINMAXINFO{};
    // Goes to the base class directly, since this class's WndProc would send the message straight
    // back here.
    TForm::WndProc(Message);
}

void TForm1::FormCreate(TObject*)
{
    ShowWindow(Application->Handle(), SW_HIDE);
    // 0 stands for not given and is replaced by 1 after the arguments are read.
    FSettings.Side = 0;
    FSettings.Kind = 0;
    SetWidth(0);
    SetHeight(0);
    ReadArguments(FArguments, FSettings);
    // Client mode and path are set on the class, not on the database object, and have to be in
    // place before Open connects.
    TOCIDatabase::SetDatabaseClientMode(FSettings.ClientMode);
    TOCIDatabase::SetDatabaseClientPath(FSettings.ClientPath);
    if (FSettings.Side == 0)
        FSettings.Side = 1;
    if (FSettings.Kind == 0)
        FSettings.Kind = 1;

    FOCIDatabase1->SetConnectString(MakeLoginStr(FSettings.UserName, FSettings.Password, FSettings.HostString));
    FOCIDatabase1->Open();

    FEditor1Lines->Clear();
    FEditor1Lines->BeginUpdate();
    try {
        switch (FSettings.Kind) {
        case dkTableColumns: DumpTableColumns(); break;
        case dkIndexColumns: DumpIndexColumns(); break;
        case dkTables: DumpTables(); break;
        case dkSource: DumpSource(); break;
        case dkViews: DumpViews(); break;
        case dkTriggers: DumpTriggers(); break;
        default: break; // no such dump: the buffer stays empty
        }
    } catch (...) {
        // EndUpdate must match BeginUpdate on the failing path too. The exception then goes on to
        // the creation handler, which shows it, and the lines added so far are saved.
        FEditor1Lines->EndUpdate();
        throw;
    }
    FEditor1Lines->EndUpdate();
}

void TForm1::RunDump(TDumpKind Kind)
{
    // Lives for this one call and only borrows the data source and memo, which the form owns.
    TQueryRowSource source(FDataSource1, FDBMemo1);
    RunDictionaryDump(Kind, source, *FEditor1Lines);
}

void TForm1::DumpTableColumns() { RunDump(dkTableColumns); }
void TForm1::DumpIndexColumns() { RunDump(dkIndexColumns); }
void TForm1::DumpTables() { RunDump(dkTables); }
void TForm1::DumpSource() { RunDump(dkSource); }
void TForm1::DumpViews() { RunDump(dkViews); }
void TForm1::DumpTriggers() { RunDump(dkTriggers); }

void TForm1::FormShow(TObject*)
{
    // Posted, not sent, so that saving and closing wait until the form has finished showing and
    // the message loop runs.
    PostMessageA(Handle(), WM_SAVERESULT, 0, 0);
}

void TForm1::WMSaveResult(TMessage&)
{
    try {
        FEditor1Lines->SaveToFile(WorkFileName(FSettings.Side));
    } catch (...) {
        // The comparison program waits for this process: it must end, and the missing work
        // file is told by the exit code.
        ShowError();
    }
    // Outside the try, so the form closes whether or not the file was saved.
    TForm::Close();
}

void TForm1::FormClose(TObject*, TCloseAction&)
{
    try {
        // After a failed login there is no session to end.
        if (FOCIDatabase1->Connected())
            FOCIDatabase1->Close();
    } catch (...) {
        // A session that cannot be ended (the server gone) must not keep the process alive.
        ShowError();
    }
    // Closing the form ends the application only when it is the main form.
    if (Application->MainForm() == this)
        Application->Terminate();
}

// Call it only from a catch block, as it has no exception of its own to show. The exit code is set
// before the message box appears and is never put back to 0.
void TForm1::ShowError()
{
    FExitCode = 1;
    Application->HandleCurrentException(this);
}

// Copies the text and leaves the exception with the caller. It does not touch the exit code; that
// changes only when an exception reaches ShowError.
void TForm1::OCIDatabase1Error(TObject*, std::unique_ptr<Exception>& E)
{
    if (E)
        FEditor1Lines->Add(E->Message());
}

} // namespace DumpProgram
