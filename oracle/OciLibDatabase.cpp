/*
 * Holds one Oracle connection per database component and shares it among data sets, sequence
 * readers and transaction managers, which find the component through a process-wide list of
 * expanded names. Connecting builds the handles from environment to session, logs in (or adopts
 * handles from outside) and then connects the current transaction manager. Disconnecting releases
 * data sets, sequences, the transaction and the handles, in that order. FConnectCount counts the
 * holders of the connection, and closing the last holding data set may end it. FLock guards
 * connecting, disconnecting and data set registration, while the list of names has its own lock.
 */
#include "oracle/OciLibDatabase.h"

#include "framework/SysUtils.h"
#include "framework/Thread.h"
#include "oracle/OciLibUtil.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// --- Registry: one process-wide list of expanded names, with a lock of its own because
// per-thread databases ("%T") are created and freed on several threads at once.

std::recursive_mutex& RegistryLock()
{
    // Recursive because the constructor holds it while FindDatabase and Register take it again on
    // the same thread.
    static std::recursive_mutex lock;
    return lock;
}

TStringList& Registry()
{
    // Allocated once and not freed, so the list itself is not torn down with the static objects at
    // exit.
    static TStringList* list = [] {
        auto* l = new TStringList;
        l->SetSorted(true);
        // Two databases must not share an expanded name: the second AddObject raises, and
        // SetDatabaseName relies on that.
        l->SetDuplicates(dupError);
        return l;
    }();
    return *list;
}

// 1 appends "_%T" and 2 appends "_%O" to names that hold no "%"; other values append nothing.
int gSuffixMode = 0;

// Stands in for an empty name in FindDatabase, and is claimed by a new database when no other
// holds it.
const char kDefaultName[] = "Default";
// Login turns exactly this spelling into an empty server name for Attach.
const char kLocalServer[] = "<LOCAL>";

std::string Upper(std::string S)
{
    // Changes ASCII letters whatever the locale and keeps the length, so a position found in the
    // result also fits the source text.
    for (char& c : S)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return S;
}

// The first occurrence of Pattern at or after From outside double quotes (ASCII letters
// compared without case); npos when none.
size_t FindOutsideQuotes(const std::string& Text, const std::string& Pattern, size_t From = 0)
{
    bool quoted = false;
    // The scan starts at 0 even for a later From, because whether a position is quoted depends on
    // all the quotes before it. It steps by whole characters, so the second byte of a double-byte
    // character is not taken for a quote or separator.
    for (size_t i = 0; i < Text.size(); i += CharLengthAt(Text, i)) {
        if (Text[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || i < From || Text.size() - i < Pattern.size())
            continue;
        if (Upper(Text.substr(i, Pattern.size())) == Upper(Pattern))
            return i;
    }
    return std::string::npos;
}

size_t FindLastOutsideQuotes(const std::string& Text, char C)
{
    size_t last = std::string::npos;
    // Each search resumes one past the last hit. In u/p@x@db the hits are 3 and 5, so 5 is
    // returned; with no hit the result stays npos.
    for (size_t at = 0; (at = FindOutsideQuotes(Text, std::string(1, C), at)) != std::string::npos; ++at)
        last = at;
    return last;
}

// A user name or password as written in a connect string: in double quotes when it holds
// a character that would split it.
std::string QuoteLoginPart(const std::string& S)
{
    // A password p@ss comes out as "p@ss" in double quotes, which keeps its "@" from being read as
    // the start of the server name.
    if (S.find_first_of("@/ \"") == std::string::npos)
        return S;
    return "\"" + S + "\"";
}

std::string UnquoteLoginPart(const std::string& S)
{
    std::string t = Trim(S);
    // Trimming comes first, so blanks inside the quotes survive. The size test keeps a single
    // quote character from counting as both the opening and the closing one.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

bool IsIdentStart(const std::string& S, size_t I)
{
    unsigned char c = static_cast<unsigned char>(S[I]);
    return std::isalpha(c) || IsLeadByte(static_cast<char>(c));
}

// One part of [schema.]name[@link]: a plain identifier or a double-quoted one. Returns the
// position after it, or npos when there is none at From.
size_t ScanIdentifier(const std::string& S, size_t From)
{
    if (From >= S.size())
        return std::string::npos;
    if (S[From] == '"') {
        size_t end = S.find('"', From + 1);
        // An unclosed quote and an empty pair of quotes are both refused.
        if (end == std::string::npos || end == From + 1)
            return std::string::npos;
        return end + 1;
    }
    if (!IsIdentStart(S, From))
        return std::string::npos;
    size_t i = From;
    while (i < S.size()) {
        unsigned char c = static_cast<unsigned char>(S[i]);
        if (IsLeadByte(static_cast<char>(c))) {
            // A lead byte that ends the string has no second byte, so the name is refused rather
            // than read past its end.
            if (CharLengthAt(S, i) < 2)
                return std::string::npos;
            i += 2;
        } else if (std::isalnum(c) || c == '_' || c == '$' || c == '#') {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

bool IsObjectName(const std::string& S)
{
    // Every part must scan and the last must end exactly at the end of the text. SCOTT.EMP@LINK
    // gives 5, 9 and 14, its full length, and passes; "EMP X" stops at 3 of 5 and fails. A part
    // that fails leaves npos, which equals no length.
    size_t at = ScanIdentifier(S, 0);
    if (at == std::string::npos)
        return false;
    if (at < S.size() && S[at] == '.')
        at = ScanIdentifier(S, at + 1);
    if (at != std::string::npos && at < S.size() && S[at] == '@')
        at = ScanIdentifier(S, at + 1);
    return at == S.size();
}

// Runs Fn; the first failure of a series is kept in First, later ones are dropped.
template <typename F>
void KeepFirstError(std::unique_ptr<Exception>& First, F&& Fn)
{
    try {
        Fn();
    } catch (...) {
        // The exception is cloned because the caught object ends with this handler, while the
        // caller rethrows its copy after all its steps have run.
        if (!First)
            WithCurrentException([&](const Exception& E) { First = E.Clone(); });
    }
}

// The databases are found by name for the transaction managers too.
const bool gHostFinderInstalled = [] {
    // Installed during static initialization; the constant exists for that side effect. No
    // component is passed, so a "%O" in the name expands to nothing here.
    SetTransactionHostFinder([](const std::string& Name) -> TOCITransactionHost* {
        return TOCICustomDatabase::FindDatabase(Name, nullptr);
    });
    return true;
}();

} // namespace

TOCIDatabaseHooks& OCIDatabaseHooks()
{
    // Created on first use, so hooks can be filled in from static initializers in whatever order
    // they run. A hook may be empty and is tested before each call in this unit.
    static TOCIDatabaseHooks hooks;
    return hooks;
}

int OCIDatabaseNameSuffixMode()
{
    return gSuffixMode;
}

void SetOCIDatabaseNameSuffixMode(int Value)
{
    // Registered names keep their old expansion while lookups use the new mode, so set this before
    // databases are created. After a switch to 1, "Main" is looked up as "Main_" plus the thread
    // id.
    gSuffixMode = Value;
}

// --- Registry

std::string TOCICustomDatabase::ExpandDatabaseName(const std::string& Name, TComponent* Component)
{
    // At design time the name stays as typed, placeholders included.
    if (Component && (Component->ComponentState() & csDesigning))
        return Name;
    std::string name = Name;
    if (name.find('%') == std::string::npos) {
        if (gSuffixMode == 1)
            name += "_%T";
        else if (gSuffixMode == 2)
            name += "_%O";
    }
    std::string result;
    for (size_t i = 0; i < name.size(); ++i) {
        // "Main_%T" on thread 4120 becomes "Main_4120". A "%" before any other letter is copied as
        // it is, and "%O" without a component just disappears.
        char next = i + 1 < name.size() ? name[i + 1] : '\0';
        if (name[i] == '%' && (next == 'T' || next == 't')) {
            result += std::to_string(GetCurrentThreadId());
            ++i;
        } else if (name[i] == '%' && (next == 'O' || next == 'o')) {
            // The whole address: a shortened one could name another owner's database.
            if (Component)
                result += std::to_string(reinterpret_cast<uintptr_t>(Component->Owner()));
            ++i;
        } else {
            result += name[i];
        }
    }
    return result;
}

TOCICustomDatabase* TOCICustomDatabase::FindDatabase(const std::string& Name, TComponent* Component)
{
    // Expansion uses the calling thread and the owner of Component, so a "%T" name finds the
    // database that was named on the same thread, and a "%O" name the one with the same owner.
    std::string expanded = ExpandDatabaseName(Name.empty() ? kDefaultName : Name, Component);
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    int index = Registry().IndexOf(expanded);
    // The lock ends on return and the pointer carries no ownership: the caller must know that the
    // database outlives its use.
    return index < 0 ? nullptr : static_cast<TOCICustomDatabase*>(Registry().Objects(index));
}

TOCICustomDatabase* TOCICustomDatabase::DatabaseByName(const std::string& Name, TComponent* Component)
{
    // Same lookup as FindDatabase, but an unknown name raises instead of giving null.
    TOCICustomDatabase* database = FindDatabase(Name, Component);
    if (!database)
        RaiseLibraryErrorFmt(nullptr, OciMsg(oaeDBUnknown), Name);
    return database;
}

void TOCICustomDatabase::GetDatabaseNames(TStrings* List)
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    TStringsUpdate update(List);
    // Gives the names as assigned, not their expansions, and appends to whatever List already
    // holds.
    for (int i = 0; i < Registry().Count(); ++i)
        List->Add(static_cast<TOCICustomDatabase*>(Registry().Objects(i))->DatabaseName());
}

void TOCICustomDatabase::Register(const std::string& Expanded)
{
    // Unnamed databases stay out of the list, so any number of them can exist side by side.
    if (Expanded.empty())
        return;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Registry().AddObject(Expanded, this);
}

void TOCICustomDatabase::Unregister()
{
    if (FExpandedName.empty())
        return;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    int index = Registry().IndexOf(FExpandedName);
    // The entry is deleted only when it points to this object, so a database cannot remove another
    // one's registration.
    if (index >= 0 && Registry().Objects(index) == this)
        Registry().Delete(index);
}

// --- Creation and destruction

TOCICustomDatabase::TOCICustomDatabase(TComponent* AOwner)
    : TCustomConnection(AOwner),
      FDefaultFetchParams(std::make_unique<TOCIFetchParams>(this)),
      FDefaultDataFormat(std::make_unique<TOCIDataFormat>(this)),
      FInternalManager(std::make_unique<TOCITransactionManager>(nullptr)),
      FUpdatesJournal(std::make_unique<TOCIUpdatesJournal>())
{
    // The internal manager has no owner component; this database owns it and acts as its host
    // until an external manager is assigned.
    FInternalManager->SetHost(this);
    FInternalManager->SetInternal(true);
    // Held across lookup and registration, so two threads creating databases at once cannot both
    // find the default name free.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    // The first database takes the default name. Later ones with the same expansion start unnamed
    // and cannot be found until SetDatabaseName gives them a name.
    if (!FindDatabase(kDefaultName, this)) {
        std::string expanded = ExpandDatabaseName(kDefaultName, this);
        Register(expanded);
        FDatabaseName = kDefaultName;
        FExpandedName = expanded;
        FInternalManager->SetInternalDatabaseName(FDatabaseName);
    }
}

TOCICustomDatabase::~TOCICustomDatabase()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // From here on no handler of the owner runs: it may already be half destroyed.
    TComponent::Destroying();
    FInternalManager->Destroying();
    DisconnectForDestruction();
    Unregister();
    // Without this the external manager would later notify an object that no longer exists.
    if (FTransactionManager)
        FTransactionManager->RemoveFreeNotification(this);
    // The internal manager goes after the disconnect, which still needs it to end the transaction.
    FInternalManager.reset();
    ClearSequences();
    if (const auto& hide = OCIDatabaseHooks().HideBreakWindow)
        CallAtBoundary(this, [&] { hide(this); });
}

void TOCICustomDatabase::DisconnectForDestruction() noexcept
{
    // No handles and no holders means there is nothing to undo.
    if (!FEnvironment && FConnectCount == 0)
        return;
    try {
        DoDisconnect();
    } catch (...) {
        // Nothing may leave a destructor; the handles are gone whatever failed.
    }
    // DoDisconnect returns at once when a disconnect is already under way, so the handles are
    // released here as well; resetting empty pointers does nothing.
    ReleaseHandles();
    FConnectCount = 0;
}

bool TOCICustomDatabase::GetExternalHandles(void*&, void*&, void*&, void*&, void*&, void*&)
{
    // False makes DoConnect create its own handles and log in; true would make it adopt the
    // handles put into the arguments.
    return false;
}

void TOCICustomDatabase::FireEvent(const TNotifyEvent& Event)
{
    if (Event && !IsDestroying())
        Event(this);
}

void TOCICustomDatabase::Trace(int Category, const std::string& Text)
{
    if (FSQLMonitor && FSQLMonitor->Active())
        FSQLMonitor->AddStatement(Category, Text);
}

// --- Properties

void TOCICustomDatabase::SetDatabaseName(const std::string& Value)
{
    if (Value == FDatabaseName)
        return;
    // FLock is taken before the registry lock, the same order as in the destructor; reversing it
    // in one place could deadlock two threads.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    CheckInactive();
    // An empty name gets no expansion and therefore no entry, so the database simply leaves the
    // list.
    std::string expanded = Value.empty() ? std::string() : ExpandDatabaseName(Value, this);
    {
        std::lock_guard<std::recursive_mutex> registry(RegistryLock());
        TStringList& list = Registry();
        int found = expanded.empty() ? -1 : list.IndexOf(expanded);
        // Another spelling of this database's own entry is no duplicate.
        const bool ownEntry = found >= 0 && list.Objects(found) == this;
        if (ownEntry) {
            // The own entry must go first, since adding an equal name beside it would raise as a
            // duplicate. It is put back once the new name is stored.
            list.Delete(found);
        } else {
            Register(expanded); // a duplicate raises here, before anything changed
            // Must run before FExpandedName changes below, because it finds the old entry by that
            // field.
            Unregister();
        }
        FDatabaseName = Value;
        FExpandedName = expanded;
        if (ownEntry)
            Register(expanded);
    }
    FInternalManager->SetInternalDatabaseName(Value);
}

void TOCICustomDatabase::SetUserName(const std::string& Value)
{
    // Login settings can change only while disconnected. CheckInactive raises at run time, but at
    // design time it closes the connection and lets the change through.
    CheckInactive();
    FUserName = Value;
}

void TOCICustomDatabase::SetPassword(const std::string& Value)
{
    CheckInactive();
    FPassword = Value;
}

void TOCICustomDatabase::SetServerName(const std::string& Value)
{
    CheckInactive();
    FServerName = Value;
}

void TOCICustomDatabase::SetAuthentMode(TOCIAuthentMode Value)
{
    CheckInactive();
    FAuthentMode = Value;
}

void TOCICustomDatabase::SetInitModes(TOCIDatabaseModes Value)
{
    CheckInactive();
    FInitModes = Value;
}

void TOCICustomDatabase::SetNonBlockingMode(bool Value)
{
    FNonBlockingMode = Value;
    // During a first connect the count is still 0, so a change made then is only stored, and
    // DoConnect applies it once the login is over.
    if (FService && FConnectCount > 0)
        FService->SetNonBlocking(Value);
}

std::string TOCICustomDatabase::ConnectString() const
{
    // User scott, password p@ss, server orcl and SYSDBA give scott/"p@ss"@orcl AS SYSDBA.
    // SetConnectString reads this form back.
    std::string result = QuoteLoginPart(FUserName);
    // The slash is written for an empty user name too, so a login without name and password shows
    // as a lone "/".
    if (!FPassword.empty() || FUserName.empty())
        result += "/" + QuoteLoginPart(FPassword);
    if (!FServerName.empty())
        result += "@" + FServerName;
    if (FAuthentMode == amSysDba)
        result += " AS SYSDBA";
    else if (FAuthentMode == amSysOper)
        result += " AS SYSOPER";
    return result;
}

void TOCICustomDatabase::SetConnectString(const std::string& Value)
{
    if (Value == ConnectString())
        return;
    // The setters run CheckInactive, so a connected database raises here before any field has
    // changed. The code below can then write the fields directly.
    SetUserName("");
    SetPassword("");
    SetServerName("");
    SetAuthentMode(amDefault);
    // Separators count only outside double quotes, and each position is taken in the text
    // as it stands after the previous cut: a password may hold "@", a server "/".
    std::string text = Value;
    // In scott/"p@ss"@orcl AS SYSDBA this finds 17, the last "@" outside quotes is at 12 and the
    // slash at 5. Each cut removes the tail, which leaves scott as the user.
    size_t at = FindOutsideQuotes(text, " AS ");
    if (at != std::string::npos) {
        // 4 is the length of " AS ". An unknown mode is cut off as well and leaves the default
        // mode in place.
        std::string mode = Upper(Trim(text.substr(at + 4)));
        if (mode == "SYSDBA")
            FAuthentMode = amSysDba;
        else if (mode == "SYSOPER")
            FAuthentMode = amSysOper;
        text.erase(at);
    }
    // The last "@" starts the server name. Cutting it off before the slash search keeps the
    // slashes of a server such as //host/service out of the password split.
    at = FindLastOutsideQuotes(text, '@');
    if (at != std::string::npos) {
        FServerName = Trim(text.substr(at + 1));
        text.erase(at);
    }
    at = FindOutsideQuotes(text, "/");
    if (at != std::string::npos) {
        FPassword = UnquoteLoginPart(text.substr(at + 1));
        text.erase(at);
    }
    FUserName = UnquoteLoginPart(text);
}

void TOCICustomDatabase::SetSQLMonitor(TOciLibSQLMonitorClient* Value)
{
    if (Value == FSQLMonitor)
        return;
    if (FSQLMonitor)
        FSQLMonitor->RemoveFreeNotification(this);
    FSQLMonitor = Value;
    if (FSQLMonitor)
        FSQLMonitor->FreeNotification(this);
    // The open handles hold the monitor themselves, so a change must reach them as well.
    if (FEnvironment)
        FEnvironment->SetSQLMonitor(Value);
}

void TOCICustomDatabase::CheckActive()
{
    if (!GetConnected())
        RaiseLibraryError(OciMsg(oaeDBMustBeActive), this);
}

void TOCICustomDatabase::CheckInactive()
{
    if (!GetConnected())
        return;
    // In the designer an edit to a connected database closes it instead of failing.
    if (ComponentState() & csDesigning)
        SetConnected(false);
    else
        RaiseLibraryError(OciMsg(oaeDBMustBeInactive), this);
}

bool TOCICustomDatabase::IsSilent() const
{
    // Threads other than the main one count as silent, so they get no login dialogs, wait cursor
    // or break window.
    return FSilentMode || GetCurrentThreadId() != MainThreadID;
}

void TOCICustomDatabase::ChangePassword(const std::string& NewPassword)
{
    // An existing session is enough. This lets an OnChangePassword handler call the method in the
    // middle of Login, before the connect has finished.
    if (!FSession)
        CheckActive();
    FSession->ChangePassword(FUserName, FPassword, NewPassword);
    // Stored directly: the server already has the new password, and a connected database
    // must keep it for its next login.
    FPassword = NewPassword;
}

// --- Connect and disconnect

void TOCICustomDatabase::SetConnected(bool Value)
{
    if (ComponentState() & csReading) {
        TCustomConnection::SetConnected(Value);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Paired with EndWait on both the normal and the error path; a missed one would leave the wait
    // count raised and the cursor stuck.
    StartWait();
    try {
        TCustomConnection::SetConnected(Value);
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
}

void TOCICustomDatabase::CreateHandles()
{
    auto onWarning = [this](TObject* Sender, std::unique_ptr<Exception>& E) { DoWarning(Sender, E); };
    auto onError = [this](TObject* Sender, std::unique_ptr<Exception>& E) { DoError(Sender, E); };
    // Each handle is built on an earlier one: service on environment, server and session on
    // service. ReleaseHandles takes them down in the reverse order.
    FEnvironment = std::make_unique<TOCIEnvironment>(FInitModes, onWarning, this, onError, this,
                                                     FSQLMonitor);
    FService = std::make_unique<TOCIService>(FEnvironment.get());
    FService->SetYieldHandler([this](TObject*) { YieldCallback(); }, this);
    // The login runs in blocking mode; DoConnect sets the configured mode afterwards.
    FService->SetNonBlocking(false);
    FServer = std::make_unique<TOCIServer>(FService.get());
    FSession = std::make_unique<TOCISession>(FService.get());
}

void TOCICustomDatabase::AdoptHandles(void* Env, void* Service, void* Error, void* Session,
                                      void* Server)
{
    auto onWarning = [this](TObject* Sender, std::unique_ptr<Exception>& E) { DoWarning(Sender, E); };
    auto onError = [this](TObject* Sender, std::unique_ptr<Exception>& E) { DoError(Sender, E); };
    // Wraps handles that are already logged in, so no Login follows. The transaction handle is not
    // passed here: DoConnect gives it to the transaction manager.
    FEnvironment = std::make_unique<TOCIEnvironment>(Env, onWarning, this, onError, this,
                                                     FSQLMonitor, Error);
    FService = std::make_unique<TOCIService>(FEnvironment.get(), Service);
    FService->SetYieldHandler([this](TObject*) { YieldCallback(); }, this);
    FServer = std::make_unique<TOCIServer>(FService.get(), Server);
    FSession = std::make_unique<TOCISession>(FService.get(), Session);
    Trace(smConnect, FDatabaseName + " handles intercepted");
    Trace(smConnect, FDatabaseName + " connected using external handles");
}

bool TOCICustomDatabase::PromptLogin()
{
    if (OnLogin()) {
        // The handler works on copies, so one that throws, for example to cancel, leaves the
        // stored name and password as they were.
        std::string user = FUserName, password = FPassword;
        OnLogin()(this, user, password);
        FUserName = user;
        FPassword = password;
        return true;
    }
    // The second argument selects the login form; false, as in PromptNewPassword, selects the
    // password change. A false result means cancelled, and Login then aborts.
    if (const auto& dialog = OCIDatabaseHooks().LoginDialog)
        return dialog(this, true);
    RaiseLibraryError("No login dialog is available: assign OnLogin or switch LoginPrompt off",
                      this);
}

void TOCICustomDatabase::PromptNewPassword()
{
    if (FOnChangePassword) {
        FOnChangePassword(this);
        return;
    }
    const auto& dialog = OCIDatabaseHooks().LoginDialog;
    if (!dialog)
        RaiseLibraryError("No login dialog is available: assign OnChangePassword", this);
    if (!dialog(this, false))
        Abort();
}

void TOCICustomDatabase::Login()
{
    // Without a prompt there is a single attempt with the stored values, and its error goes
    // straight to the caller.
    const bool prompt = !IsSilent() && LoginPrompt();
    const int maxAttempts = std::max(FLoginRetries, 1);
    int attempts = 0;
    for (;;) {
        if (prompt && !PromptLogin())
            Abort();
        Trace(smConnect, FDatabaseName + " connect");
        // Runs on every pass, because the prompt may have changed the server since the last
        // attach.
        FServer->Detach();
        FServer->Attach(FServerName == kLocalServer ? std::string() : FServerName);
        if (FInitModes & dmDistributed)
            FServer->SetAttrStr(OCI_ATTR_EXTERNAL_NAME, FDatabaseName);
        // Drops a warning left by an earlier attempt, so the check after the login sees only this
        // one's.
        FEnvironment->Error()->ClearWarning();
        try {
            FSession->BeginSession(FUserName, FPassword, FAuthentMode);
        } catch (const EOCINativeError& E) {
            const int code = E.ErrorCount() > 0 ? E.Errors(0).ErrorCode() : 0;
            // ORA-01017 is a wrong user name or password. With FLoginRetries at 3, each failure is
            // shown and the third raises; 0 or less still allows one attempt.
            if (code == 1017 && prompt) {
                ApplicationHandleException(this, E);
                // At least one attempt, and never more than asked: an endless loop would
                // lock the account.
                if (++attempts >= maxAttempts)
                    RaiseLibraryErrorFmt(this, OciMsg(oaeDBConnectAttempts), attempts);
                continue;
            }
            // ORA-28001 is an expired password. OCI changes a password through the service handle,
            // so the session is set on it before the prompt.
            if (code == 28001 && prompt) {
                ApplicationHandleException(this, E);
                FSession->SetSessionOnService();
                PromptNewPassword();
                // Changing the password at logon logs the session in.
                if (!FSession->Started())
                    FSession->BeginSession(FUserName, FPassword, FAuthentMode);
                return;
            }
            throw;
        }
        // ORA-28002 is a warning: the session is begun, the warning has been through
        // DoWarning, and a database that may show things shows it.
        if (Exception* warning = FEnvironment->Error()->Warning()) {
            auto* native = dynamic_cast<EOCINativeError*>(warning);
            if (native && native->ErrorCount() > 0 && native->Errors(0).ErrorCode() == 28002 &&
                !IsSilent())
                ApplicationHandleException(this, *native);
        }
        return;
    }
}

void TOCICustomDatabase::DoConnect()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!IsSilent())
        if (const auto& install = OCIDatabaseHooks().InstallErrorDialog)
            install();
    if (FSQLMonitor) {
        FSQLMonitor->SetClientObjName(FDatabaseName);
        FSQLMonitor->SetActive(true);
    }
    try {
        void *env = nullptr, *service = nullptr, *transaction = nullptr, *error = nullptr,
             *session = nullptr, *server = nullptr;
        // Adopted handles bring their own transaction, hence ConnectWith; a fresh login uses
        // Connect.
        if (GetExternalHandles(env, service, transaction, error, session, server)) {
            AdoptHandles(env, service, error, session, server);
            CurrentTransactionManager()->ConnectWith(transaction);
        } else {
            CreateHandles();
            Login();
            CurrentTransactionManager()->Connect();
        }
        FService->SetNonBlocking(FNonBlockingMode);
        FUpdatesJournal->Clear();
        // The last step, so a failed connect leaves the count alone. This 1 belongs to whoever
        // caused the connect, be it the application or an opening data set.
        ++FConnectCount;
    } catch (...) {
        // Also reached with only some handles built, for example after a refused login.
        ReleaseHandles();
        throw;
    }
}

void TOCICustomDatabase::ReleaseHandles()
{
    // Transactions go before the service they run on. Both managers are asked, whichever is
    // current.
    if (FTransactionManager)
        CallAtBoundary(this, [&] { FTransactionManager->ReleaseTransaction(); });
    if (FInternalManager)
        CallAtBoundary(this, [&] { FInternalManager->ReleaseTransaction(); });
    FSession.reset();
    FServer.reset();
    FService.reset();
    FEnvironment.reset();
    // The cached version is dropped, as the next connect may reach another server.
    FServerVersion = -1;
}

void TOCICustomDatabase::DoDisconnect()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // A data set closing inside this disconnect must not start a second one.
    if (FDisconnecting)
        return;
    FDisconnecting = true;
    // Failures are collected so that every step runs; the first is rethrown once the handles are
    // gone and the flags are reset.
    std::unique_ptr<Exception> first;
    Trace(smConnect, FDatabaseName + " disconnect");
    KeepFirstError(first, [&] { CloseDataSets(); });
    ClearSequences();
    KeepFirstError(first, [&] { BeforeReleaseHandles(); });
    // A failed commit is rolled back there, and the transaction released whatever happens.
    KeepFirstError(first, [&] { CurrentTransactionManager()->Disconnect(); });
    ReleaseHandles();
    FUpdatesJournal->Clear();
    // Holds that remain are void once the handles are gone.
    FConnectCount = 0;
    FDisconnecting = false;
    if (first)
        first->Rethrow();
}

void TOCICustomDatabase::Loaded()
{
    // Cleared before the inherited Loaded, which may open a connection that was stored as open.
    if (!(ComponentState() & csDesigning) && (FConnectStringUsages & suDesignOnly)) {
        FServerName.clear();
        FUserName.clear();
        FPassword.clear();
    }
    FLoading = true;
    try {
        TCustomConnection::Loaded();
    } catch (const EAbort&) {
        // A login cancelled while the form loads ends the connect without a report.
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
}

void TOCICustomDatabase::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomConnection::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSQLMonitor) {
        FSQLMonitor = nullptr;
        // The handles cached the monitor too: none may trace into it any more.
        if (FEnvironment)
            FEnvironment->SetSQLMonitor(nullptr);
    }
    if (FTransactionManager && AComponent == FTransactionManager) {
        // Its transaction handle goes with it; the internal manager takes over.
        FireEvent(FBeforeTMConnect);
        FTransactionManager = nullptr;
        // The dying manager is not asked to disconnect; the internal one simply starts on the
        // connection that is still open.
        if (GetConnected())
            FInternalManager->Connect();
        FireEvent(FAfterTMConnect);
    }
}

// --- Errors

void TOCICustomDatabase::DoError(TObject* Sender, std::unique_ptr<Exception>& E)
{
    Route(Sender, E, false);
}

void TOCICustomDatabase::DoWarning(TObject* Sender, std::unique_ptr<Exception>& E)
{
    Route(Sender, E, true);
}

void TOCICustomDatabase::Route(TObject* Sender, std::unique_ptr<Exception>& E, bool Warning)
{
    // No dialog is ever shown under a wait cursor.
    ResetWait();
    if (IsDestroying())
        return;
    // A data set sees the error first and may replace or clear it through the reference. The
    // database's handler runs only if an error is left.
    if (auto* dataSet = dynamic_cast<TOCIDataSetClient*>(Sender)) {
        if (Warning)
            dataSet->DoWarning(Sender, E);
        else
            dataSet->DoError(Sender, E);
    }
    const TOCIErrorEvent& handler = Warning ? FOnWarning : FOnError;
    if (E && handler)
        handler(Sender, E);
}

// --- Data sets

void TOCICustomDatabase::DataSetOpening(TObject* DataSet)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // A negative FMaxCursors means no limit. With 10 allowed and 10 registered, the opening one
    // would be the eleventh, so cursors are released first.
    if (FMaxCursors >= 0 && FMaxCursors < ClientCount() + 1)
        ReleaseCursors(DataSet);
    RegisterClient(DataSet);
    // On an open connection the data set adds its own hold. Otherwise DoConnect counts the hold,
    // so it must not be added twice.
    if (GetConnected()) {
        ++FConnectCount;
        return;
    }
    try {
        SetConnected(true);
    } catch (...) {
        UnRegisterClient(DataSet);
        throw;
    }
}

void TOCICustomDatabase::DataSetClosed(TObject* DataSet)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    UnRegisterClient(DataSet);
    // After an explicit connect and two opened data sets the count is 3; closing both leaves 1 and
    // the connection stays. If a data set made the connection itself, its close finds 1 and
    // disconnects, unless FKeepConnection is set.
    if (FConnectCount > 1)
        --FConnectCount;
    else if (FConnectCount == 1 && !FKeepConnection && !FDisconnecting)
        SetConnected(false);
}

void TOCICustomDatabase::ReleaseCursors(TObject* Keep)
{
    Trace(smStmt, "ReleaseCursors start, CRS = " + std::to_string(ClientCount()));
    if (FMaxCursors >= 0) {
        std::vector<TOCIDataSetClient*> sorted;
        std::vector<TObject*> objects;
        for (TObject* client : ClientList())
            if (auto* dataSet = dynamic_cast<TOCIDataSetClient*>(client))
                sorted.push_back(dataSet);
        // Disconnectable data sets come first, and within each group those with the higher
        // OpenCounter. The loop below works from the end, so among the disconnectable ones the
        // lowest counters go first.
        std::stable_sort(sorted.begin(), sorted.end(), [](TOCIDataSetClient* A, TOCIDataSetClient* B) {
            if (A->Disconnectable() != B->Disconnectable())
                return A->Disconnectable();
            return A->OpenCounter() > B->OpenCounter();
        });
        // Frees down to about 80 percent to leave some room. With FMaxCursors 10 the limit is 8,
        // so of ten data sets only index 9 is considered. Those that cannot be disconnected sit at
        // the end and use up places without being released.
        const int limit = MulDiv(FMaxCursors, 80, 100);
        for (int i = static_cast<int>(sorted.size()) - 1; i > limit; --i) {
            TOCIDataSetClient* dataSet = sorted[static_cast<size_t>(i)];
            // Compared as TObject because the client interface pointer may hold a different
            // address than the object's.
            if (dynamic_cast<TObject*>(dataSet) != Keep && dataSet->Disconnectable())
                dataSet->ReleaseCursor();
        }
    }
    Trace(smStmt, "ReleaseCursors end, CRS = " + std::to_string(ClientCount()));
}

void TOCICustomDatabase::CloseDataSets()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // A snapshot, last first: a data set still held by another attach stays registered after
    // its release, and one whose release fails must not stop the others.
    std::vector<TObject*> snapshot = ClientList();
    std::unique_ptr<Exception> first;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // Read again on each pass: a release may have unregistered other clients, and a snapshot
        // pointer must not be used unless it is still listed.
        const auto& clients = ClientList();
        if (std::find(clients.begin(), clients.end(), *it) == clients.end())
            continue;
        if (auto* dataSet = dynamic_cast<TOCIDataSetClient*>(*it))
            KeepFirstError(first, [&] { dataSet->ReleaseCursor(); });
        UnRegisterClient(*it);
    }
    if (first)
        first->Rethrow();
}

void TOCICustomDatabase::SetCachedUpdates(bool Value)
{
    if (Value == FCachedUpdates)
        return;
    FCachedUpdates = Value;
    auto reapply = [this] {
        // Works on a copy with a fresh membership check, since reapplying may register or remove
        // clients.
        std::vector<TObject*> snapshot = ClientList();
        for (TObject* client : snapshot) {
            const auto& clients = ClientList();
            if (std::find(clients.begin(), clients.end(), client) == clients.end())
                continue;
            auto* dataSet = dynamic_cast<TOCIDataSetClient*>(client);
            if (dataSet && dataSet->Active())
                dataSet->ReapplyCachedUpdates();
        }
    };
    try {
        reapply();
    } catch (...) {
        // A failed switch-off leaves the flag off and reports. A failed switch-on is taken back
        // for all active data sets, so they do not end up in mixed modes.
        if (!Value)
            throw;
        FCachedUpdates = false;
        try {
            reapply();
        } catch (...) {
        }
        // Rethrows the failure of the first pass; one raised while going back has been swallowed
        // above.
        throw;
    }
}

// --- Wait, yield and break

void TOCICustomDatabase::StartWait()
{
    // A wait cursor of crDefault turns the whole wait display off.
    if (IsSilent() || FWaitCursor == crDefault)
        return;
    // Calls nest, and only the outermost one changes the cursor and shows the break window.
    if (++FWaitCount != 1)
        return;
    SetScreenCursor(FWaitCursor);
    if (FShowWaitForm)
        if (const auto& show = OCIDatabaseHooks().ShowBreakWindow)
            show(this);
}

void TOCICustomDatabase::EndWait()
{
    if (IsSilent() || FWaitCount <= 0)
        return;
    if (--FWaitCount != 0)
        return;
    SetScreenCursor(crDefault);
    if (FShowWaitForm)
        if (const auto& hide = OCIDatabaseHooks().HideBreakWindow)
            hide(this);
}

void TOCICustomDatabase::ResetWait()
{
    if (FWaitCount <= 0)
        return;
    // Collapses all nesting levels so that EndWait acts as the outermost one. The EndWait calls
    // still due from those levels then find 0 and do nothing.
    FWaitCount = 1;
    EndWait();
}

void TOCICustomDatabase::YieldCallback()
{
    // Gives up the processor for a moment, so that waiting for a non-blocking call does not spin.
    Sleep(1);
    if (!IsSilent() && FShowWaitForm)
        if (const auto& pump = OCIDatabaseHooks().BreakMessagePump)
            pump();
    if (FOnYield && !IsDestroying())
        FOnYield(this);
}

void TOCICustomDatabase::Break()
{
    // Takes no FLock, so a break need not wait for a thread that holds it during a long operation.
    // Errors are dropped, as the call to be broken may just have ended.
    if (GetConnected() && FService)
        try {
            FService->Break(false);
        } catch (...) {
        }
}

// --- Services

void TOCICustomDatabase::ExecImmediate(const std::string& SQL)
{
    // Commits at once when the current transaction manager has auto commit on.
    Execute(SQL, AutoCommit());
}

void TOCICustomDatabase::Execute(const std::string& SQL, bool Commit)
{
    CheckActive();
    // The statement lives only for this call, so no rows can be fetched from it afterwards.
    TOCIStatement statement(FEnvironment.get());
    statement.Prepare(SQL);
    statement.Execute(FService.get(), 1, 0, false, Commit);
}

std::string TOCICustomDatabase::ServerVersionText()
{
    CheckActive();
    return FServer->ServerVersion();
}

int64_t TOCICustomDatabase::GetServerVersion()
{
    CheckActive();
    // Read once per connection; ReleaseHandles sets the field back to -1.
    if (FServerVersion >= 0)
        return FServerVersion;
    std::string text = Upper(ServerVersionText());
    size_t at = text.find("RELEASE");
    if (at == std::string::npos) {
        // A banner without the word gets this fixed number, which is cached like a real one.
        FServerVersion = 800000000;
        return FServerVersion;
    }
    // 7 is the length of "RELEASE". From "Release 19.0.0.0.0 - Production" the scan takes
    // "19.0.0.0.0".
    at += 7;
    while (at < text.size() && text[at] == ' ')
        ++at;
    size_t end = at;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
        ++end;
    FServerVersion = VersionToNumber(text.substr(at, end - at));
    return FServerVersion;
}

// The "::" picks the free function of the same name; without it the method would call itself.
void TOCICustomDatabase::ReadNamesFileAliases(TStrings* List)
{
    ::ReadNamesFileAliases(List);
}

void TOCICustomDatabase::GetObjectsList(const std::string& DatabaseName, TStrings* List,
                                        bool IncludeSystem, int Kind, const std::string& ObjectName)
{
    // Cleared before Kind is looked at, so List ends up empty when an error is raised.
    List->Clear();
    switch (Kind) {
    case 0:
        ReadNamesFileAliases(List);
        return;
    case 1:
        GetDatabaseNames(List);
        return;
    // These four kinds come from an installable hook; the error tells the user which module is
    // absent.
    case 2: case 3: case 4: case 5: {
        const auto& dictionary = OCIDatabaseHooks().DictionaryList;
        if (!dictionary)
            RaiseLibraryError("Object lists of kind " + std::to_string(Kind) +
                              " need the dictionary module, which is not installed", this);
        dictionary(DatabaseName, List, IncludeSystem, Kind, ObjectName);
        return;
    }
    case 6: {
        // The name becomes part of a query: only a plain or quoted [schema.]name[@link].
        if (!IsObjectName(ObjectName))
            RaiseLibraryError("[" + ObjectName + "] is not a table or view name", this);
        const auto& columns = OCIDatabaseHooks().ColumnList;
        if (!columns)
            RaiseLibraryError("Column lists need the query unit, which is not installed", this);
        columns(DatabaseName, List, ObjectName);
        // These pseudocolumns are not among a table's declared columns, so they are added by hand.
        if (IncludeSystem) {
            List->Add("ROWID");
            List->Add("ROWNUM");
        }
        return;
    }
    default:
        RaiseLibraryError("Unknown kind of object list: " + std::to_string(Kind), this);
    }
}

bool TOCICustomDatabase::TSequenceNameLess::operator()(const std::string& A, const std::string& B) const
{
    // Ignores case, so "seq1" and "SEQ1" share one reader.
    return AnsiCompareText(A, B) < 0;
}

TOCISequence* TOCICustomDatabase::GetSequence(const std::string& Name)
{
    // The map owns the readers. A returned pointer is valid until ClearSequences, which runs on
    // every disconnect, so callers should ask again after a reconnect.
    auto found = FSequences.find(Name);
    if (found != FSequences.end())
        return found->second.get();
    const auto& create = OCIDatabaseHooks().NewSequence;
    if (!create)
        RaiseLibraryError("Sequence readers need the sequence unit, which is not installed", this);
    TOCISequencePtr sequence = create(this, Name);
    TOCISequence* result = sequence.get();
    FSequences.emplace(Name, std::move(sequence));
    return result;
}

void TOCICustomDatabase::ClearSequences()
{
    // A reader's query may still be prepared: its release reaches this database again.
    auto doomed = std::move(FSequences);
    // A moved-from map is valid but its content is unspecified, so it is emptied before the
    // readers die and call back.
    FSequences.clear();
    doomed.clear();
}

// --- Transactions

TOCITransactionManager* TOCICustomDatabase::CurrentTransactionManager() const
{
    // Falls back to the internal manager, so callers need no null check while the database lives.
    return FTransactionManager ? FTransactionManager : FInternalManager.get();
}

void TOCICustomDatabase::SetTransactionManager(TOCITransactionManager* Value)
{
    // Assigning the internal manager means the same as null, so FTransactionManager refers only to
    // external ones.
    if (Value == FInternalManager.get())
        Value = nullptr;
    if (Value == FTransactionManager)
        return;
    // Both checks come before the events and the disconnect, so a refused manager leaves the
    // current one in place.
    if (Value)
        Value->CheckDatabaseName(FDatabaseName);
    if (FTransactionManagersSerialize && CurrentTransactionManager()->InTransaction())
        RaiseLibraryError(OciMsg(oaeTxOtherTMActive), this);
    FireEvent(FBeforeTMConnect);
    // The old manager must end its transaction before the field changes, because
    // CurrentTransactionManager reads that field. After the change the same call reaches the new
    // one.
    if (GetConnected())
        CurrentTransactionManager()->Disconnect();
    if (FTransactionManager)
        FTransactionManager->RemoveFreeNotification(this);
    FTransactionManager = Value;
    if (Value)
        Value->FreeNotification(this);
    if (GetConnected())
        CurrentTransactionManager()->Connect();
    FireEvent(FAfterTMConnect);
}

bool TOCICustomDatabase::AutoCommit() const
{
    // The setting belongs to the manager, so assigning another manager can change the value seen
    // here.
    return CurrentTransactionManager()->AutoCommit();
}

void TOCICustomDatabase::SetAutoCommit(bool Value)
{
    CurrentTransactionManager()->SetAutoCommit(Value);
}

TOCITransactionMode TOCICustomDatabase::TransIsolation() const
{
    return CurrentTransactionManager()->TransIsolation();
}

void TOCICustomDatabase::SetTransIsolation(TOCITransactionMode Value)
{
    CurrentTransactionManager()->SetTransIsolation(Value);
}

bool TOCICustomDatabase::InTransaction() const
{
    return CurrentTransactionManager()->InTransaction();
}

void TOCICustomDatabase::StartTransaction()
{
    // Acts on whichever manager is current, so data sets that start a transaction through the
    // database share it with other users of that manager.
    CurrentTransactionManager()->StartTransaction();
}

void TOCICustomDatabase::Commit()
{
    CurrentTransactionManager()->Commit();
}

void TOCICustomDatabase::Rollback()
{
    CurrentTransactionManager()->Rollback();
}
