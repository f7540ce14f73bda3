// Stand-in databases.
//
// Where things live:
// - The names file is the client's own: %TNS_ADMIN%\TNSNames.ora when TNS_ADMIN is set, else
//   <home>\Network\Admin\TNSNames.ora (<home>\Net80\Admin before 8.1), <home> being the folder
//   above the folder of this library, as a real client finds it.
// - An alias's description names its database file with a (STANDIN_DB=<path>) entry; a
//   relative path is taken from the names file's folder. Without the entry the file is
//   <alias>.db beside the names file. A connect identifier may also be a whole description
//   "(DESCRIPTION=...(STANDIN_DB=...))"; an empty one means the alias in %LOCAL%.
// - A database file is a SQLite file holding the catalog: STANDIN_USERS (user name, password,
//   external and locked flags), STANDIN_PROPERTIES (SERVER_VERSION and the like) and the
//   dictionary tables STANDIN_TABLES, STANDIN_TAB_COLUMNS, ... with an OWNER column each.
//   Each user's objects live in a SQLite file of their own, "<database without .db>.<USER>.db",
//   attached to the session's connection under the user's name, so that an unqualified name
//   finds the user's own object and "OWNER.NAME" maps to SQLite's "schema.name".
// - Sequence counters live in "<database without .db>.sequences", outside every session's
//   transaction (StandinTranslateRun.cpp).
// - A session sees its dictionary through temporary views USER_TABLES, USER_TAB_COLUMNS, ...
//   over the catalog with Oracle's column names; DUAL is a temporary one-row table.
//
// The catalog holds nothing typed by hand: every row comes from executed DDL (StandinDdl.cpp),
// apart from the administrative user SYSTEM with the DBA role that every new database holds.
#include "StandinEngine.h"
#include "StandinDdl.h"
#include "StandinSql.h"
#include "StandinTranslateRun.h"

#include "sqlite3.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace Standin {
namespace {

// Names from a user are kept as the server keeps them (upper-cased unless quoted).
std::string NormalUser(const std::string& Name)
{
    // AddUser, LookupUser, ChangeUserPassword and StartSessionDb pass names through here, so a row
    // stored for one spelling is found by another: scott and SCOTT reach the same user and the
    // same schema file.
    return NormalName(Name);
}

// Wraps S in the quote character Q and doubles each Q inside it, which is how SQL escapes a quote:
// it's becomes 'it''s'. An empty S gives just the two quotes.
std::string Quoted(const std::string& S, char Q)
{
    std::string r(1, Q);
    for (char c : S) {
        r += c;
        if (c == Q)
            r += Q;
    }
    return r + Q;
}

// An SQL text literal. ExecSql takes no parameters, so values joined into its statements go
// through here to stay one literal whatever quotes they hold.
std::string Lit(const std::string& S) { return Quoted(S, '\''); }

// SQLite takes file names in UTF-8; ours are code page 932.
std::string Utf8FileName(const std::string& Ansi)
{
    // Each conversion runs twice, first with no buffer to learn the length and then to fill it.
    // The lengths are passed explicitly, so no terminator is counted. An empty name gives lengths
    // of 0 and comes back empty.
    int n = MultiByteToWideChar(CP_ACP, 0, Ansi.data(), static_cast<int>(Ansi.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, Ansi.data(), static_cast<int>(Ansi.size()), wide.data(), n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string utf8(m, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(), m, nullptr, nullptr);
    return utf8;
}

// A folder of that name does not count as a file.
bool FileExists(const std::string& Path)
{
    DWORD attr = GetFileAttributesA(Path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes either kind of slash and drops it along with the last part. A path without a slash has no
// folder and gives an empty string.
std::string FolderOf(const std::string& Path)
{
    size_t at = Path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : Path.substr(0, at);
}

// A drive-relative path such as C:shop.db also counts as absolute here, as does \shop.db without a
// drive; IdentifierFile then lets GetFullPathNameA complete them.
bool IsAbsolute(const std::string& Path)
{
    return (Path.size() >= 2 && Path[1] == ':') || (!Path.empty() && (Path[0] == '\\' || Path[0] == '/'));
}

std::string ThisLibraryPath()
{
    // The function's own address identifies the module it lives in, whatever the library file is
    // called. The unchanged-refcount flag leaves the load count alone, so no FreeLibrary is due.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisLibraryPath), &module);
    char path[MAX_PATH];
    // A length of MAX_PATH means the path was cut off; an empty string is returned rather than a
    // truncated path.
    DWORD len = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, len < MAX_PATH ? len : 0);
}

std::string EnvVar(const char* Name)
{
    char buffer[1024];
    // The result is the length without the terminator when the value fits, the size needed when it
    // does not, and 0 when the variable is unset. A value too long for the buffer is therefore
    // treated like an unset one.
    DWORD len = GetEnvironmentVariableA(Name, buffer, sizeof buffer);
    return len > 0 && len < sizeof buffer ? std::string(buffer, len) : std::string();
}

std::string NamesFilePath()
{
    std::string admin = EnvVar("TNS_ADMIN");
    if (!admin.empty()) {
        // TNS_ADMIN may end with a backslash; it is dropped so that the joined path does not hold
        // two in a row.
        if (admin.back() == '\\')
            admin.pop_back();
        return admin + "\\TNSNames.ora";
    }
    // The inner FolderOf gives the library's folder and the outer one its parent: C:\Ora\BIN\x.dll
    // gives C:\Ora, and from 8.1 on the file is C:\Ora\Network\Admin\TNSNames.ora.
    std::string home = FolderOf(FolderOf(ThisLibraryPath()));
    return home + (ClientVersion() < 801000000 ? "\\Net80" : "\\Network") +
           "\\Admin\\TNSNames.ora";
}

bool ReadFile(const std::string& Path, std::string& Text)
{
    // The share flags let the file be read while another program has it open for reading or
    // writing.
    HANDLE file = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(file, nullptr);
    Text.assign(size == INVALID_FILE_SIZE ? 0 : size, '\0');
    DWORD got = 0;
    // An empty file needs no read and counts as success. The leading :: picks the Win32 function,
    // since the plain name means this function here.
    bool ok = Text.empty() || ::ReadFile(file, Text.data(), size, &got, nullptr);
    CloseHandle(file);
    // Cuts the text to the bytes that really arrived, so that no zero padding is left at the end
    // if the file gave fewer than its size announced.
    Text.resize(got);
    return ok;
}

// The dot belongs to a name, so SHOP.WORLD is one alias and is not found by asking for SHOP. The
// argument is unsigned because isalnum is undefined for negative values, which a plain char above
// 127 can have.
bool IsNameChar(unsigned char C)
{
    return isalnum(C) || C == '_' || C == '.' || C == '-' || C == '$' || C == '#';
}

// The parenthesised value of Alias in a names file, or "" when the alias is not there.
bool FindDescription(const std::string& Text, const std::string& Alias, std::string& Value)
{
    // Bracket depth tells aliases from the keywords inside descriptions: in SHOP = (DESCRIPTION =
    // (ADDRESS = ...)) only SHOP stands at depth 0 and is compared. When the alias is missing the
    // function returns false and leaves Value as it was.
    int depth = 0;
    bool comment = false;
    size_t i = 0, n = Text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(Text[i]);
        if (comment) {
            // A # comment runs to the end of its line; brackets within it do not change the depth.
            if (c == '\n' || c == '\r')
                comment = false;
        } else if (c == '#') {
            comment = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && isalnum(c)) {
            size_t end = i;
            while (end < n && IsNameChar(static_cast<unsigned char>(Text[end])))
                ++end;
            std::string name = Text.substr(i, end - i);
            // The scan moves past the whole name before comparing, so the continue below must not
            // step again and the tail of a longer name is never taken for an alias of its own.
            i = end;
            if (UpperName(name) != UpperName(Alias))
                continue;
            // Whatever lies between the name and the bracket is skipped, including the equals
            // sign, line breaks and further names, so in SHOP, STORE = (...) both aliases lead to
            // the same description.
            size_t open = Text.find('(', i);
            if (open == std::string::npos)
                return false;
            // A count of its own finds the bracket that closes the description: it rises to 1 at
            // the opening bracket, and the one that brings it back to 0 ends the value.
            int d = 0;
            size_t j = open;
            for (; j < n; ++j) {
                if (Text[j] == '(')
                    ++d;
                else if (Text[j] == ')' && --d == 0)
                    break;
            }
            // Both outer brackets are kept, so the value has the same form as a description given
            // directly as the connect identifier. If the text ends before the brackets balance,
            // substr stops at the end and the rest of the file is taken.
            Value = Text.substr(open, j - open + 1);
            return true;
        }
        ++i;
    }
    return false;
}

// The value of (KEY=value) inside a description, or "".
std::string DescriptionEntry(const std::string& Description, const std::string& Key)
{
    // The search runs on an upper-cased copy but the value is cut from the original, so a path
    // keeps its case. This needs Key in upper case and an UpperName that keeps the length, since
    // positions in one string are used in the other.
    std::string upper = UpperName(Description);
    size_t at = 0;
    while ((at = upper.find(Key, at)) != std::string::npos) {
        size_t p = at + Key.size();
        while (p < upper.size() && upper[p] == ' ')
            ++p;
        // The key must follow a bracket or a blank and be followed by an equals sign, with blanks
        // allowed before it. MY_STANDIN_DB=x therefore does not match a search for STANDIN_DB.
        if (at > 0 && (upper[at - 1] == '(' || upper[at - 1] == ' ') && p < upper.size() &&
            upper[p] == '=') {
            // The value ends at the first closing bracket, so it cannot contain one itself. Blanks
            // around it are trimmed but those inside stay: (STANDIN_DB = my db\shop.db ) gives my
            // db\shop.db.
            size_t end = Description.find(')', p);
            std::string v = Description.substr(p + 1, end == std::string::npos ? std::string::npos
                                                                               : end - p - 1);
            size_t b = v.find_first_not_of(' '), e = v.find_last_not_of(' ');
            return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
        }
        // This hit was part of another word or had no equals sign; the search goes on behind it.
        at = p;
    }
    return std::string();
}

// Owns a SQLite connection for the length of a scope, so that early returns and exceptions close
// it too.
struct TDb
{
    // Null while nothing is owned. OpenCatalog and StartSessionDb set it back to null to hand the
    // connection to their caller.
    sqlite3* Db = nullptr;
    ~TDb() { CloseSessionDb(Db); }
};

// Opens a file for reading and writing. Without Create a missing file is an error instead of a new
// empty database. Success does not prove that the file is a database, because SQLite reads its
// contents only when a statement needs them; IsInstance runs a query for that reason.
bool Open(const std::string& Path, bool Create, TDb& Db, std::string& Error)
{
    int flags = SQLITE_OPEN_READWRITE | (Create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(Utf8FileName(Path).c_str(), &Db.Db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when the open fails. It carries the message,
        // and Db still closes it. Only when there is no connection at all is a text made up here.
        Error = Db.Db ? sqlite3_errmsg(Db.Db) : "cannot open " + Path;
        return false;
    }
    // Makes statements wait for another connection's lock up to this limit before they fail as
    // busy.
    sqlite3_busy_timeout(Db.Db, kBusyTimeout);
    return true;
}

} // namespace

// Names the file of one user's objects: C:\db\shop.db with SCOTT gives C:\db\shop.SCOTT.db. An
// ending other than .db, in either case, stays part of the stem. Attach builds the same name from
// the connection's own file name, so the two must change together.
std::string SchemaFile(const std::string& Path, const std::string& User)
{
    std::string stem = Path;
    if (stem.size() > 3 && UpperName(stem.substr(stem.size() - 3)) == ".DB")
        stem.resize(stem.size() - 3);
    return stem + "." + User + ".db";
}

namespace {

// The connection may not create files, so a user's first schema file is made at the logon.
bool MakeSchemaFile(const std::string& Path, const std::string& User, std::string& Error)
{
    // Opening with the create flag is enough: it leaves an empty file, which SQLite accepts as a
    // database without tables. The connection closes at the end of the scope.
    TDb schema;
    return Open(SchemaFile(Path, User), true, schema, Error);
}

// Attaches the schema file beside the connection's main file (SQLite names files in UTF-8).
bool Attach(sqlite3* Db, const std::string& User, std::string& Error)
{
    // This name comes back from SQLite already in UTF-8, so only the part added below is
    // converted; converting the whole again would spoil names outside ASCII.
    std::string file = sqlite3_db_filename(Db, "main");
    if (file.size() > 3 && UpperName(file.substr(file.size() - 3)) == ".DB")
        file.resize(file.size() - 3);
    file += Utf8FileName("." + User + ".db");
    // SQLite scans a file's schema table after each CREATE in it: a cache that holds a large
    // schema keeps that off the disk.
    return ExecSql(Db, "ATTACH DATABASE " + Lit(file) + " AS " + SqliteName(User) + "; PRAGMA " +
                           SqliteName(User) + ".cache_size = -65536",
                   &Error);
}

// The catalog of a stand-in database: users, properties and the dictionary's base tables, with
// the indexes the dictionary views' joins and orders use.
const char kCatalog[] = R"SQL(
CREATE TABLE IF NOT EXISTS STANDIN_USERS (
  USERNAME VARCHAR2(30) PRIMARY KEY, PASSWORD VARCHAR2(30),
  EXTERNAL NUMBER(1) DEFAULT 0, LOCKED NUMBER(1) DEFAULT 0, SYSDBA NUMBER(1) DEFAULT 0,
  NEEDS_SESSION_PRIVILEGE NUMBER(1) DEFAULT 0, DEFAULT_TABLESPACE VARCHAR2(30) DEFAULT 'USERS',
  TEMPORARY_TABLESPACE VARCHAR2(30) DEFAULT 'TEMP',
  CREATED DATE DEFAULT (datetime('now', 'localtime')));
CREATE TABLE IF NOT EXISTS STANDIN_PROPERTIES (NAME VARCHAR2(30) PRIMARY KEY, VALUE VARCHAR2(4000));
CREATE TABLE IF NOT EXISTS STANDIN_COUNTERS (NAME VARCHAR2(30) PRIMARY KEY, VALUE NUMBER NOT NULL);
CREATE TABLE IF NOT EXISTS STANDIN_ROLE_PRIVS (
  GRANTEE VARCHAR2(30) NOT NULL, GRANTED_ROLE VARCHAR2(30) NOT NULL, ADMIN_OPTION VARCHAR2(3),
  PRIMARY KEY (GRANTEE, GRANTED_ROLE));
CREATE TABLE IF NOT EXISTS STANDIN_SYS_PRIVS (
  GRANTEE VARCHAR2(30) NOT NULL, PRIVILEGE VARCHAR2(40) NOT NULL, ADMIN_OPTION VARCHAR2(3),
  PRIMARY KEY (GRANTEE, PRIVILEGE));
CREATE TABLE IF NOT EXISTS STANDIN_OBJECTS (
  OWNER VARCHAR2(30) NOT NULL, OBJECT_NAME VARCHAR2(128) NOT NULL, OBJECT_TYPE VARCHAR2(18) NOT NULL,
  OBJECT_ID NUMBER NOT NULL, CREATED DATE, LAST_DDL_TIME DATE, STATUS VARCHAR2(7) DEFAULT 'VALID',
  PRIMARY KEY (OWNER, OBJECT_NAME, OBJECT_TYPE));
CREATE INDEX IF NOT EXISTS STANDIN_OBJECTS_STATUS ON STANDIN_OBJECTS (OWNER, OBJECT_TYPE, STATUS);
CREATE TABLE IF NOT EXISTS STANDIN_TABLES (
  OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, TABLESPACE_NAME VARCHAR2(30),
  STATUS VARCHAR2(8) DEFAULT 'VALID', NUM_ROWS NUMBER, TEMPORARY VARCHAR2(1) DEFAULT 'N',
  PRIMARY KEY (OWNER, TABLE_NAME));
CREATE TABLE IF NOT EXISTS STANDIN_TAB_COLUMNS (
  OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, COLUMN_NAME VARCHAR2(30) NOT NULL,
  DATA_TYPE VARCHAR2(106), DATA_LENGTH NUMBER NOT NULL, DATA_PRECISION NUMBER, DATA_SCALE NUMBER,
  NULLABLE VARCHAR2(1), COLUMN_ID NUMBER NOT NULL, DEFAULT_LENGTH NUMBER, DATA_DEFAULT LONG VARCHAR,
  PRIMARY KEY (OWNER, TABLE_NAME, COLUMN_NAME));
CREATE INDEX IF NOT EXISTS STANDIN_TAB_COLUMNS_ORDER ON STANDIN_TAB_COLUMNS (OWNER, TABLE_NAME, COLUMN_ID);
CREATE TABLE IF NOT EXISTS STANDIN_CONSTRAINTS (
  OWNER VARCHAR2(30) NOT NULL, CONSTRAINT_NAME VARCHAR2(30) NOT NULL, CONSTRAINT_TYPE VARCHAR2(1),
  TABLE_NAME VARCHAR2(30) NOT NULL, SEARCH_CONDITION LONG VARCHAR, R_OWNER VARCHAR2(30),
  R_CONSTRAINT_NAME VARCHAR2(30), DELETE_RULE VARCHAR2(9), STATUS VARCHAR2(8) DEFAULT 'ENABLED',
  GENERATED VARCHAR2(14), INDEX_NAME VARCHAR2(30), LAST_CHANGE DATE,
  PRIMARY KEY (OWNER, CONSTRAINT_NAME));
DROP INDEX IF EXISTS STANDIN_CONSTRAINTS_TABLE;
CREATE INDEX IF NOT EXISTS STANDIN_CONSTRAINTS_BY_TABLE ON STANDIN_CONSTRAINTS (OWNER, TABLE_NAME, CONSTRAINT_NAME);
CREATE TABLE IF NOT EXISTS STANDIN_CONS_COLUMNS (
  OWNER VARCHAR2(30) NOT NULL, CONSTRAINT_NAME VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL,
  COLUMN_NAME VARCHAR2(4000), POSITION NUMBER);
CREATE INDEX IF NOT EXISTS STANDIN_CONS_COLUMNS_KEY ON STANDIN_CONS_COLUMNS (OWNER, CONSTRAINT_NAME, POSITION);
CREATE TABLE IF NOT EXISTS STANDIN_INDEXES (
  OWNER VARCHAR2(30) NOT NULL, INDEX_NAME VARCHAR2(30) NOT NULL, INDEX_TYPE VARCHAR2(27) DEFAULT 'NORMAL',
  TABLE_OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, TABLE_TYPE VARCHAR2(11) DEFAULT 'TABLE',
  UNIQUENESS VARCHAR2(9), TABLESPACE_NAME VARCHAR2(30), STATUS VARCHAR2(8) DEFAULT 'VALID',
  PRIMARY KEY (OWNER, INDEX_NAME));
DROP INDEX IF EXISTS STANDIN_INDEXES_TABLE;
CREATE INDEX IF NOT EXISTS STANDIN_INDEXES_BY_TABLE ON STANDIN_INDEXES (OWNER, TABLE_NAME, INDEX_NAME);
CREATE TABLE IF NOT EXISTS STANDIN_IND_COLUMNS (
  INDEX_OWNER VARCHAR2(30) NOT NULL, INDEX_NAME VARCHAR2(30) NOT NULL, TABLE_OWNER VARCHAR2(30) NOT NULL,
  TABLE_NAME VARCHAR2(30) NOT NULL, COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER NOT NULL,
  COLUMN_LENGTH NUMBER NOT NULL, DESCEND VARCHAR2(4) DEFAULT 'ASC');
CREATE INDEX IF NOT EXISTS STANDIN_IND_COLUMNS_ORDER
  ON STANDIN_IND_COLUMNS (INDEX_OWNER, INDEX_NAME, TABLE_NAME, COLUMN_POSITION);
CREATE TABLE IF NOT EXISTS STANDIN_TRIGGERS (
  OWNER VARCHAR2(30) NOT NULL, TRIGGER_NAME VARCHAR2(30) NOT NULL, TRIGGER_TYPE VARCHAR2(16),
  TRIGGERING_EVENT VARCHAR2(227), TABLE_OWNER VARCHAR2(30), BASE_OBJECT_TYPE VARCHAR2(16) DEFAULT 'TABLE',
  TABLE_NAME VARCHAR2(30), REFERENCING_NAMES VARCHAR2(128), WHEN_CLAUSE VARCHAR2(4000),
  STATUS VARCHAR2(8) DEFAULT 'ENABLED', DESCRIPTION VARCHAR2(4000), ACTION_TYPE VARCHAR2(11) DEFAULT 'PL/SQL',
  TRIGGER_BODY LONG VARCHAR, PRIMARY KEY (OWNER, TRIGGER_NAME));
DROP INDEX IF EXISTS STANDIN_TRIGGERS_TABLE;
CREATE INDEX IF NOT EXISTS STANDIN_TRIGGERS_BY_TABLE ON STANDIN_TRIGGERS (OWNER, TABLE_NAME, TRIGGER_NAME);
CREATE TABLE IF NOT EXISTS STANDIN_SOURCE (
  OWNER VARCHAR2(30) NOT NULL, NAME VARCHAR2(30) NOT NULL, TYPE VARCHAR2(12), LINE NUMBER NOT NULL,
  TEXT VARCHAR2(4000));
CREATE INDEX IF NOT EXISTS STANDIN_SOURCE_ORDER ON STANDIN_SOURCE (OWNER, TYPE, NAME, LINE);
CREATE TABLE IF NOT EXISTS STANDIN_VIEWS (
  OWNER VARCHAR2(30) NOT NULL, VIEW_NAME VARCHAR2(30) NOT NULL, TEXT_LENGTH NUMBER, TEXT LONG VARCHAR,
  TYPE_TEXT_LENGTH NUMBER, TYPE_TEXT VARCHAR2(4000), OID_TEXT_LENGTH NUMBER, OID_TEXT VARCHAR2(4000),
  VIEW_TYPE_OWNER VARCHAR2(30), VIEW_TYPE VARCHAR2(30), PRIMARY KEY (OWNER, VIEW_NAME));
CREATE TABLE IF NOT EXISTS STANDIN_SEQUENCES (
  SEQUENCE_OWNER VARCHAR2(30) NOT NULL, SEQUENCE_NAME VARCHAR2(30) NOT NULL, MIN_VALUE NUMBER,
  MAX_VALUE NUMBER, INCREMENT_BY NUMBER NOT NULL, CYCLE_FLAG VARCHAR2(1), ORDER_FLAG VARCHAR2(1),
  CACHE_SIZE NUMBER NOT NULL, LAST_NUMBER NUMBER NOT NULL, PRIMARY KEY (SEQUENCE_OWNER, SEQUENCE_NAME));
CREATE TABLE IF NOT EXISTS STANDIN_TAB_COMMENTS (
  OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, COMMENTS VARCHAR2(4000),
  PRIMARY KEY (OWNER, TABLE_NAME));
CREATE TABLE IF NOT EXISTS STANDIN_COL_COMMENTS (
  OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, COLUMN_NAME VARCHAR2(30) NOT NULL,
  COMMENTS VARCHAR2(4000), PRIMARY KEY (OWNER, TABLE_NAME, COLUMN_NAME));
CREATE TABLE IF NOT EXISTS STANDIN_SYNONYMS (
  OWNER VARCHAR2(30) NOT NULL, SYNONYM_NAME VARCHAR2(30) NOT NULL, TABLE_OWNER VARCHAR2(30),
  TABLE_NAME VARCHAR2(30) NOT NULL, DB_LINK VARCHAR2(128), PRIMARY KEY (OWNER, SYNONYM_NAME));
CREATE TABLE IF NOT EXISTS STANDIN_ARGUMENTS (
  OWNER VARCHAR2(30) NOT NULL, OBJECT_NAME VARCHAR2(30), PACKAGE_NAME VARCHAR2(30), OBJECT_ID NUMBER NOT NULL,
  OVERLOAD VARCHAR2(40), ARGUMENT_NAME VARCHAR2(30), POSITION NUMBER NOT NULL, SEQUENCE NUMBER NOT NULL,
  DATA_LEVEL NUMBER NOT NULL, DATA_TYPE VARCHAR2(30), IN_OUT VARCHAR2(9));
CREATE INDEX IF NOT EXISTS STANDIN_ARGUMENTS_OBJECT ON STANDIN_ARGUMENTS (OWNER, OBJECT_ID, SEQUENCE);
INSERT OR IGNORE INTO STANDIN_USERS (USERNAME, PASSWORD) VALUES ('SYSTEM', 'MANAGER');
INSERT OR IGNORE INTO STANDIN_ROLE_PRIVS VALUES ('SYSTEM', 'DBA', 'YES');
)SQL";

// The width reported for name columns in the views, equal to the VARCHAR2(30) that the catalog
// declares for them.
constexpr ub2 kName = 30;

} // namespace

// Describes each dictionary view twice over: the columns with their Oracle types and the SELECT
// that fills them. The two are matched by position alone, so a column added to one must be added
// at the same place in the other. In the SELECT, @ stands for the user's name as a literal and
// %DBA% for a test of the DBA role; WithUser fills in both, so a text cannot use @ for anything
// else.
const std::vector<TDictView>& DictionaryViews()
{
    // These helpers keep the table below short. They fix the sizes that do not vary: 22 bytes for
    // a NUMBER and 7 for a DATE, Oracle's internal maximum for each, and 0 for a LONG, which has
    // no declared length. Columns may be null unless the last argument says otherwise.
    auto N = [](const char* Name, bool NotNull = false) { return TDictColumn{Name, dtNumber, 22, NotNull}; };
    auto V = [](const char* Name, ub2 Size, bool NotNull = false) {
        return TDictColumn{Name, dtVarchar2, Size, NotNull};
    };
    auto L = [](const char* Name) { return TDictColumn{Name, dtLong, 0, false}; };
    auto D = [](const char* Name, bool NotNull = false) { return TDictColumn{Name, dtDate, 7, NotNull}; };
    // Built at the first call and kept until the program ends, so the reference returned stays
    // valid and later calls cost nothing.
    static const std::vector<TDictView> views = {
        {"USER_USERS",
         {V("USERNAME", kName, true), N("USER_ID", true), V("ACCOUNT_STATUS", 32, true),
          V("DEFAULT_TABLESPACE", kName, true), V("TEMPORARY_TABLESPACE", kName, true),
          D("CREATED", true)},
         "SELECT USERNAME, rowid, CASE LOCKED WHEN 1 THEN 'LOCKED' ELSE 'OPEN' END, "
         "DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE, CREATED FROM main.STANDIN_USERS WHERE USERNAME = @"},
        {"USER_ROLE_PRIVS",
         {V("USERNAME", kName), V("GRANTED_ROLE", kName), V("ADMIN_OPTION", 3), V("DEFAULT_ROLE", 3),
          V("OS_GRANTED", 3)},
         "SELECT GRANTEE, GRANTED_ROLE, ADMIN_OPTION, 'YES', 'NO' FROM main.STANDIN_ROLE_PRIVS "
         "WHERE GRANTEE = @"},
        {"USER_SYS_PRIVS",
         {V("USERNAME", kName), V("PRIVILEGE", 40, true), V("ADMIN_OPTION", 3)},
         "SELECT GRANTEE, PRIVILEGE, ADMIN_OPTION FROM main.STANDIN_SYS_PRIVS WHERE GRANTEE = @"},
        {"USER_OBJECTS",
         {V("OBJECT_NAME", 128), N("OBJECT_ID"), V("OBJECT_TYPE", 18), D("CREATED"),
          D("LAST_DDL_TIME"), V("STATUS", 7)},
         "SELECT OBJECT_NAME, OBJECT_ID, OBJECT_TYPE, CREATED, LAST_DDL_TIME, STATUS "
         "FROM main.STANDIN_OBJECTS WHERE OWNER = @"},
        {"USER_TABLES",
         {V("TABLE_NAME", kName, true), V("TABLESPACE_NAME", kName), V("STATUS", 8), N("NUM_ROWS"),
          V("TEMPORARY", 1)},
         "SELECT TABLE_NAME, TABLESPACE_NAME, STATUS, NUM_ROWS, TEMPORARY FROM main.STANDIN_TABLES "
         "WHERE OWNER = @"},
        {"USER_TAB_COLUMNS",
         {V("TABLE_NAME", kName, true), V("COLUMN_NAME", kName, true), V("DATA_TYPE", 106),
          N("DATA_LENGTH", true), N("DATA_PRECISION"), N("DATA_SCALE"), V("NULLABLE", 1),
          N("COLUMN_ID", true), N("DEFAULT_LENGTH"), L("DATA_DEFAULT")},
         "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
         "COLUMN_ID, DEFAULT_LENGTH, DATA_DEFAULT FROM main.STANDIN_TAB_COLUMNS WHERE OWNER = @"},
        {"USER_CONSTRAINTS",
         {V("OWNER", kName, true), V("CONSTRAINT_NAME", kName, true), V("CONSTRAINT_TYPE", 1),
          V("TABLE_NAME", kName, true), L("SEARCH_CONDITION"), V("R_OWNER", kName),
          V("R_CONSTRAINT_NAME", kName), V("DELETE_RULE", 9), V("STATUS", 8), V("GENERATED", 14),
          V("INDEX_NAME", kName), D("LAST_CHANGE")},
         "SELECT OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, R_OWNER, "
         "R_CONSTRAINT_NAME, DELETE_RULE, STATUS, GENERATED, INDEX_NAME, LAST_CHANGE "
         "FROM main.STANDIN_CONSTRAINTS WHERE OWNER = @"},
        {"USER_CONS_COLUMNS",
         {V("OWNER", kName, true), V("CONSTRAINT_NAME", kName, true), V("TABLE_NAME", kName, true),
          V("COLUMN_NAME", 4000), N("POSITION")},
         "SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION FROM main.STANDIN_CONS_COLUMNS "
         "WHERE OWNER = @"},
        {"USER_INDEXES",
         {V("INDEX_NAME", kName, true), V("INDEX_TYPE", 27), V("TABLE_OWNER", kName, true),
          V("TABLE_NAME", kName, true), V("TABLE_TYPE", 11), V("UNIQUENESS", 9),
          V("TABLESPACE_NAME", kName), V("STATUS", 8)},
         "SELECT INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, TABLE_TYPE, UNIQUENESS, TABLESPACE_NAME, "
         "STATUS FROM main.STANDIN_INDEXES WHERE OWNER = @"},
        {"USER_IND_COLUMNS",
         {V("INDEX_NAME", kName), V("TABLE_NAME", kName), V("COLUMN_NAME", 4000),
          N("COLUMN_POSITION"), N("COLUMN_LENGTH"), V("DESCEND", 4)},
         "SELECT INDEX_NAME, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION, COLUMN_LENGTH, DESCEND "
         "FROM main.STANDIN_IND_COLUMNS WHERE INDEX_OWNER = @"},
        {"USER_TRIGGERS",
         {V("TRIGGER_NAME", kName), V("TRIGGER_TYPE", 16), V("TRIGGERING_EVENT", 227),
          V("TABLE_OWNER", kName), V("BASE_OBJECT_TYPE", 16), V("TABLE_NAME", kName),
          V("COLUMN_NAME", 4000), V("REFERENCING_NAMES", 128), V("WHEN_CLAUSE", 4000), V("STATUS", 8),
          V("DESCRIPTION", 4000), V("ACTION_TYPE", 11), L("TRIGGER_BODY")},
         "SELECT TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, TABLE_OWNER, BASE_OBJECT_TYPE, TABLE_NAME, "
         "NULL, REFERENCING_NAMES, WHEN_CLAUSE, STATUS, DESCRIPTION, ACTION_TYPE, TRIGGER_BODY "
         "FROM main.STANDIN_TRIGGERS WHERE OWNER = @"},
        {"USER_SOURCE",
         {V("NAME", kName), V("TYPE", 12), N("LINE"), V("TEXT", 4000)},
         "SELECT NAME, TYPE, LINE, TEXT FROM main.STANDIN_SOURCE WHERE OWNER = @"},
        {"USER_VIEWS",
         {V("VIEW_NAME", kName, true), N("TEXT_LENGTH"), L("TEXT"), N("TYPE_TEXT_LENGTH"),
          V("TYPE_TEXT", 4000), N("OID_TEXT_LENGTH"), V("OID_TEXT", 4000), V("VIEW_TYPE_OWNER", kName),
          V("VIEW_TYPE", kName)},
         "SELECT VIEW_NAME, TEXT_LENGTH, TEXT, TYPE_TEXT_LENGTH, TYPE_TEXT, OID_TEXT_LENGTH, OID_TEXT, "
         "VIEW_TYPE_OWNER, VIEW_TYPE FROM main.STANDIN_VIEWS WHERE OWNER = @"},
        {"USER_SEQUENCES",
         {V("SEQUENCE_NAME", kName, true), N("MIN_VALUE"), N("MAX_VALUE"), N("INCREMENT_BY", true),
          V("CYCLE_FLAG", 1), V("ORDER_FLAG", 1), N("CACHE_SIZE", true), N("LAST_NUMBER", true)},
         "SELECT SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, "
         "ora_sequence_last(SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER) FROM main.STANDIN_SEQUENCES "
         "WHERE SEQUENCE_OWNER = @"},
        {"USER_TAB_COMMENTS",
         {V("TABLE_NAME", kName, true), V("TABLE_TYPE", 11), V("COMMENTS", 4000)},
         "SELECT o.OBJECT_NAME, o.OBJECT_TYPE, c.COMMENTS FROM main.STANDIN_OBJECTS o "
         "LEFT JOIN main.STANDIN_TAB_COMMENTS c ON c.OWNER = o.OWNER AND c.TABLE_NAME = o.OBJECT_NAME "
         "WHERE o.OWNER = @ AND o.OBJECT_TYPE IN ('TABLE', 'VIEW')"},
        {"USER_COL_COMMENTS",
         {V("TABLE_NAME", kName, true), V("COLUMN_NAME", kName, true), V("COMMENTS", 4000)},
         "SELECT t.TABLE_NAME, t.COLUMN_NAME, c.COMMENTS FROM main.STANDIN_TAB_COLUMNS t "
         "LEFT JOIN main.STANDIN_COL_COMMENTS c ON c.OWNER = t.OWNER AND c.TABLE_NAME = t.TABLE_NAME "
         "AND c.COLUMN_NAME = t.COLUMN_NAME WHERE t.OWNER = @"},
        {"USER_SYNONYMS",
         {V("SYNONYM_NAME", kName, true), V("TABLE_OWNER", kName), V("TABLE_NAME", kName, true),
          V("DB_LINK", 128)},
         "SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK FROM main.STANDIN_SYNONYMS WHERE OWNER = @"},
        // The ALL_ views: a user sees his own rows, one with the DBA role everyone's, and
        // everyone the public synonyms.
        {"ALL_OBJECTS",
         {V("OWNER", kName, true), V("OBJECT_NAME", 128), N("OBJECT_ID"), V("OBJECT_TYPE", 18), D("CREATED"),
          D("LAST_DDL_TIME"), V("STATUS", 7)},
         "SELECT OWNER, OBJECT_NAME, OBJECT_ID, OBJECT_TYPE, CREATED, LAST_DDL_TIME, STATUS "
         "FROM main.STANDIN_OBJECTS WHERE OWNER IN (@, 'PUBLIC') OR %DBA%"},
        {"ALL_TAB_COLUMNS",
         {V("OWNER", kName, true), V("TABLE_NAME", kName, true), V("COLUMN_NAME", kName, true),
          V("DATA_TYPE", 106), N("DATA_LENGTH", true), N("DATA_PRECISION"), N("DATA_SCALE"),
          V("NULLABLE", 1), N("COLUMN_ID", true), N("DEFAULT_LENGTH"), L("DATA_DEFAULT")},
         "SELECT OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
         "COLUMN_ID, DEFAULT_LENGTH, DATA_DEFAULT FROM main.STANDIN_TAB_COLUMNS WHERE OWNER = @ OR %DBA%"},
        {"ALL_CONSTRAINTS",
         {V("OWNER", kName, true), V("CONSTRAINT_NAME", kName, true), V("CONSTRAINT_TYPE", 1),
          V("TABLE_NAME", kName, true), L("SEARCH_CONDITION"), V("R_OWNER", kName),
          V("R_CONSTRAINT_NAME", kName), V("DELETE_RULE", 9), V("STATUS", 8), V("GENERATED", 14),
          V("INDEX_NAME", kName), D("LAST_CHANGE")},
         "SELECT OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, R_OWNER, "
         "R_CONSTRAINT_NAME, DELETE_RULE, STATUS, GENERATED, INDEX_NAME, LAST_CHANGE "
         "FROM main.STANDIN_CONSTRAINTS WHERE OWNER = @ OR %DBA%"},
        {"ALL_SYNONYMS",
         {V("OWNER", kName, true), V("SYNONYM_NAME", kName, true), V("TABLE_OWNER", kName),
          V("TABLE_NAME", kName, true), V("DB_LINK", 128)},
         "SELECT OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK FROM main.STANDIN_SYNONYMS "
         "WHERE OWNER IN (@, 'PUBLIC') OR %DBA%"},
        {"ALL_ARGUMENTS",
         {V("OWNER", kName, true), V("OBJECT_NAME", kName), V("PACKAGE_NAME", kName), N("OBJECT_ID", true),
          V("OVERLOAD", 40), V("ARGUMENT_NAME", kName), N("POSITION", true), N("SEQUENCE", true),
          N("DATA_LEVEL", true), V("DATA_TYPE", kName), V("IN_OUT", 9)},
         "SELECT OWNER, OBJECT_NAME, PACKAGE_NAME, OBJECT_ID, OVERLOAD, ARGUMENT_NAME, POSITION, SEQUENCE, "
         "DATA_LEVEL, DATA_TYPE, IN_OUT FROM main.STANDIN_ARGUMENTS WHERE OWNER = @ OR %DBA%"},
    };
    return views;
}

namespace {

// Turns a view's SELECT into SQL for one user. For SCOTT, OWNER = @ OR %DBA% becomes OWNER =
// 'SCOTT' OR EXISTS (... GRANTEE = 'SCOTT' AND GRANTED_ROLE = 'DBA').
std::string WithUser(const char* Text, const std::string& User)
{
    std::string s = Text;
    std::string lit = Lit(User);
    // Asked on each use, so a role granted or revoked counts at once.
    const std::string dba = "%DBA%";
    // The role test must go in before the names, because its own text holds an @ that the loop
    // below has to fill. Only the first %DBA% is replaced; no view uses more than one.
    size_t at = s.find(dba);
    if (at != std::string::npos)
        s.replace(at, dba.size(), "EXISTS (SELECT 1 FROM main.STANDIN_ROLE_PRIVS WHERE GRANTEE = @ "
                                  "AND GRANTED_ROLE = 'DBA')");
    // The position moves past each inserted literal, so an @ within the user's name is not
    // replaced in turn, which would never end.
    for (at = 0; (at = s.find('@', at)) != std::string::npos; at += lit.size())
        s.replace(at, 1, lit);
    return s;
}

} // namespace

// Runs one or more statements and throws away the rows they give. It stops at the first that
// fails; what the earlier ones did stays, unless the caller has a transaction open and rolls it
// back. Error may be null and is written only on failure.
bool ExecSql(sqlite3* Db, const std::string& Sql, std::string* Error)
{
    char* message = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (Error)
        *Error = message ? message : "SQL error";
    // The message is SQLite's own allocation and has to go back through its free function, which
    // accepts null.
    sqlite3_free(message);
    return false;
}

// Null is allowed. The v2 form of close also accepts a connection that still has unfinished
// statements: SQLite then releases it when the last of them is finalized, where plain
// sqlite3_close would refuse.
void CloseSessionDb(sqlite3* Db)
{
    if (Db)
        sqlite3_close_v2(Db);
}

// Works out the database file a connect identifier means, without checking that it exists;
// ResolveIdentifier adds that check. On failure it returns an empty string and sets OraCode, which
// is 0 otherwise.
std::string IdentifierFile(const std::string& Identifier, sb4& OraCode)
{
    OraCode = 0;
    std::string id = Identifier;
    size_t b = id.find_first_not_of(" \t\r\n"), e = id.find_last_not_of(" \t\r\n");
    id = b == std::string::npos ? std::string() : id.substr(b, e - b + 1);
    std::string namesFile = NamesFilePath();
    std::string folder = FolderOf(namesFile);
    std::string description;
    std::string alias;
    if (id.empty()) {
        // The value of LOCAL takes the place of the identifier, so it too may be an alias or a
        // whole description. If it gives nothing either, the code is 12560; from here on id is not
        // empty and id[0] may be read.
        id = EnvVar("LOCAL");
        if (id.empty()) {
            OraCode = 12560;
            return std::string();
        }
    }
    if (id[0] == '(') {
        description = id;
    } else {
        alias = id;
        std::string text;
        // A names file that cannot be read and an alias that is not in it give the same code,
        // 12154.
        if (!ReadFile(namesFile, text) || !FindDescription(text, alias, description)) {
            OraCode = 12154;
            return std::string();
        }
    }
    std::string path = DescriptionEntry(description, "STANDIN_DB");
    if (path.empty()) {
        // The default file name is made from the alias. A whole description has none, so without
        // its STANDIN_DB entry there is nothing to go by.
        if (alias.empty()) {
            OraCode = 12154;
            return std::string();
        }
        path = alias + ".db";
    }
    if (!IsAbsolute(path))
        path = folder + "\\" + path;
    // Resolves dots and fills in a missing drive without looking at the disk: ..\db\shop.db beside
    // names in C:\Ora\Network\Admin becomes C:\Ora\Network\db\shop.db. If the call fails or the
    // result does not fit, the path stays as joined.
    char full[MAX_PATH];
    DWORD len = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (len > 0 && len < MAX_PATH)
        path.assign(full, len);
    return path;
}

std::string ResolveIdentifier(const std::string& Identifier, sb4& OraCode)
{
    std::string path = IdentifierFile(Identifier, OraCode);
    if (OraCode == 0 && !IsInstance(path)) {
        OraCode = 12514;
        return std::string();
    }
    return path;
}

bool IsInstance(const std::string& Path)
{
    if (!FileExists(Path))
        return false;
    TDb db;
    std::string error;
    if (!Open(Path, false, db, error))
        return false;
    return ExecSql(db.Db, "SELECT COUNT(*) FROM STANDIN_USERS");
}

// May be run again on an existing database: tables and indexes are made only if missing, and the
// SYSTEM rows are inserted only if absent, so a changed SYSTEM password survives. A table that
// already exists keeps its columns, so a column added to kCatalog does not reach older files this
// way. The statements share no transaction, and a failure keeps the ones before it.
bool CreateInstance(const std::string& Path, std::string& Error)
{
    TDb db;
    return Open(Path, true, db, Error) && ExecSql(db.Db, kCatalog, &Error);
}

// Adds a user or replaces the one of that name. Replacing writes a whole new row, so the columns
// not listed return to their defaults: the user is unlocked, loses the SYSDBA flag, needs no
// session privilege and gets a new creation date. Role and privilege grants are in other tables
// and stay.
bool AddUser(const std::string& Path, const std::string& User, const std::string& Password,
             bool External, std::string& Error)
{
    TDb db;
    return Open(Path, false, db, Error) &&
           ExecSql(db.Db,
                   "INSERT OR REPLACE INTO STANDIN_USERS (USERNAME, PASSWORD, EXTERNAL) VALUES (" +
                       Lit(NormalUser(User)) + ", " + Lit(Password) + ", " + (External ? "1" : "0") +
                       ")",
                   &Error);
}

// Sets a property, replacing the value it had. Name is stored exactly as given, and Property
// compares it exactly, so both must use the same case.
bool SetProperty(const std::string& Path, const std::string& Name, const std::string& Value,
                 std::string& Error)
{
    TDb db;
    return Open(Path, false, db, Error) &&
           ExecSql(db.Db, "INSERT OR REPLACE INTO STANDIN_PROPERTIES VALUES (" + Lit(Name) + ", " +
                              Lit(Value) + ")",
                   &Error);
}

namespace {

// A prepared statement, finalized however its scope is left (Row's growth may throw).
class TStmtHolder
{
public:
    TStmtHolder() = default;
    // A copy would finalize the same statement a second time.
    TStmtHolder(const TStmtHolder&) = delete;
    TStmtHolder& operator=(const TStmtHolder&) = delete;
    // Finalizing null does nothing, so a holder whose prepare failed needs no special case.
    ~TStmtHolder() { sqlite3_finalize(FStmt); }
    // For sqlite3_prepare_v2 to write the statement into. Use it once per holder: a second
    // statement would overwrite the first before it is finalized.
    sqlite3_stmt** Receive() { return &FStmt; }
    sqlite3_stmt* Get() const { return FStmt; }

private:
    sqlite3_stmt* FStmt = nullptr;
};

// The first column of the first row of a query with one text parameter; false when no row.
bool QueryText(sqlite3* Db, const char* Sql, const std::string& Param, std::vector<std::string>& Row)
{
    // Adds every column of the first row to Row, with NULL as an empty string, so callers pass an
    // empty vector and index it in the order of the SELECT. The statement is finalized on return.
    TStmtHolder holder;
    if (sqlite3_prepare_v2(Db, Sql, -1, holder.Receive(), nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* stmt = holder.Get();
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so the binding
    // does not depend on how long Param lives.
    sqlite3_bind_text(stmt, 1, Param.data(), static_cast<int>(Param.size()), SQLITE_TRANSIENT);
    // No row, a lock and any other error all give false; a caller that must tell them apart asks
    // the connection for its error code, as LookupUser does.
    bool found = sqlite3_step(stmt) == SQLITE_ROW;
    ThrowIfAsked("QueryText");
    if (found)
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // The text is fetched before its byte count, because fetching it may convert the value
            // and the count must be that of the converted text. The count is used rather than a
            // terminator, so embedded zeros are kept.
            const unsigned char* t = sqlite3_column_text(stmt, i);
            Row.push_back(t ? std::string(reinterpret_cast<const char*>(t),
                                          static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
                            : std::string());
        }
    return found;
}

} // namespace

// Reads one property over a connection of its own. Default is returned when the file cannot be
// opened, the query fails or no such row exists; a row whose value is NULL gives an empty string
// instead. The file is not created by asking.
std::string Property(const std::string& Path, const std::string& Name, const std::string& Default)
{
    TDb db;
    std::string error;
    std::vector<std::string> row;
    if (Open(Path, false, db, error) &&
        QueryText(db.Db, "SELECT VALUE FROM STANDIN_PROPERTIES WHERE NAME = ?", Name, row))
        return row[0];
    return Default;
}

// Reads a user's logon data over an open connection. The last column of the query decides
// MaySession: it is 1 when NEEDS_SESSION_PRIVILEGE is 0, or the user holds the role CONNECT or
// DBA, or has CREATE SESSION. With the flag at 1 and no grants it is 0; with the flag at 1 and
// CONNECT granted it is 1.
TUser LookupUser(sqlite3* Db, const std::string& User)
{
    TUser user;
    std::vector<std::string> row;
    if (QueryText(Db,
                  "SELECT PASSWORD, EXTERNAL, LOCKED, SYSDBA, NEEDS_SESSION_PRIVILEGE = 0 OR EXISTS "
                  "(SELECT 1 FROM STANDIN_ROLE_PRIVS r WHERE r.GRANTEE = u.USERNAME AND "
                  "r.GRANTED_ROLE IN ('CONNECT', 'DBA')) OR EXISTS (SELECT 1 FROM STANDIN_SYS_PRIVS p "
                  "WHERE p.GRANTEE = u.USERNAME AND p.PRIVILEGE = 'CREATE SESSION') "
                  "FROM STANDIN_USERS u WHERE USERNAME = ?",
                  NormalUser(User), row)) {
        user.Found = true;
        // The indexes follow the order of the SELECT. Flags arrive as text, so they are compared
        // with "1", and a NULL flag, read as an empty string, counts as off.
        user.Password = row[0];
        user.External = row[1] == "1";
        user.Locked = row[2] == "1";
        user.SysDba = row[3] == "1";
        user.MaySession = row[4] == "1";
    } else {
        // A locked database also yields no row. The failed statement leaves its code on the
        // connection, so Busy keeps a lock from looking like an unknown user.
        int code = sqlite3_errcode(Db);
        user.Busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    }
    return user;
}

// The same lookup for a caller without a connection; it opens one just for this. If the file
// cannot be opened, a default TUser comes back, without Busy being set.
TUser LookupUser(const std::string& Path, const std::string& User)
{
    TDb db;
    std::string error;
    return Open(Path, false, db, error) ? LookupUser(db.Db, User) : TUser();
}

// The result tells whether the statement ran, not whether a row matched: a name that is not in the
// table changes nothing and still gives true.
bool ChangeUserPassword(const std::string& Path, const std::string& User, const std::string& Password)
{
    TDb db;
    std::string error;
    return Open(Path, false, db, error) &&
           ExecSql(db.Db, "UPDATE STANDIN_USERS SET PASSWORD = " + Lit(Password) +
                              " WHERE USERNAME = " + Lit(NormalUser(User)));
}

// Opens the catalog for a caller that will keep the connection, and who then owns it: it ends with
// CloseSessionDb or is passed on to StartSessionDb. Returns null with Error set on failure.
sqlite3* OpenCatalog(const std::string& Path, std::string& Error)
{
    TDb db;
    if (!Open(Path, false, db, Error))
        return nullptr;
    sqlite3* result = db.Db;
    // Takes the connection away from db, whose destructor would otherwise close it on return.
    db.Db = nullptr;
    return result;
}

// Turns an open catalog connection into a session of User: functions, DUAL and the dictionary
// views. It takes ownership of Db at once and closes it on every failure, so after a null result
// the caller must not touch Db again. Path must be the file Db was opened on. The user's schema
// file is made sure of here but not attached; UseSchema does that.
sqlite3* StartSessionDb(sqlite3* Db, const std::string& Path, const std::string& User, std::string& Error)
{
    TDb db;
    db.Db = Db;
    std::string user = NormalUser(User);
    // Opening the schema file only to create it costs a file open and close at every logon.
    if (!FileExists(SchemaFile(Path, user)) && !MakeSchemaFile(Path, user, Error))
        return nullptr;
    // Functions belong to a connection, so each session registers them anew. USER_SEQUENCES calls
    // ora_sequence_last, which SQLite does not have itself, so it must be known before that view
    // is queried.
    RegisterFunctions(db.Db);
    RegisterDictionaryFunctions(db.Db);
    // SQLite's sorter keeps as much in memory as the main file's cache may hold, and writes
    // the rest to temporary files that it merges again: with the default 2 MiB a sort of
    // 100 000 rows went through Wine's file calls.
    std::string sql = "PRAGMA main.cache_size = -65536;\n"
                      "CREATE TEMP TABLE DUAL (DUMMY);\n"
                      "INSERT INTO temp.DUAL VALUES ('X');\n";
    // Adds one CREATE TEMP VIEW per entry to the script. Temporary objects are private to this
    // connection, and the user's name is written into each view as a literal, so the session
    // cannot be switched to another user later.
    for (const TDictView& view : DictionaryViews()) {
        std::string columns;
        // The view gets its column names from this list and not from the SELECT, where expressions
        // such as the CASE on LOCKED have no usable name.
        for (const TDictColumn& c : view.Columns)
            columns += (columns.empty() ? "" : ", ") + SqliteName(c.Name);
        sql += "CREATE TEMP VIEW " + SqliteName(view.Name) + " (" + columns + ") AS " +
               WithUser(view.Select, user) + ";\n";
    }
    // The whole script runs in one call; if any statement fails, the session is given up and db
    // closes the connection.
    if (!ExecSql(db.Db, sql, &Error))
        return nullptr;
    sqlite3* result = db.Db;
    db.Db = nullptr;
    return result;
}

// Both steps in one call. StartSessionDb closes the connection itself when it fails, so nothing is
// left to release here.
sqlite3* OpenSessionDb(const std::string& Path, const std::string& User, std::string& Error)
{
    sqlite3* db = OpenCatalog(Path, Error);
    return db ? StartSessionDb(db, Path, User, Error) : nullptr;
}

// SQLite returns null for a schema name the connection does not know. The name is built with
// SqliteName as in Attach and then unquoted, because this call takes the bare name where SQL text
// takes the quoted one.
bool SchemaAttached(const TSession& S)
{
    return S.Db && sqlite3_db_filename(S.Db, Unquoted(SqliteName(S.User)).c_str()) != nullptr;
}

// Attaches the user's schema file if that has not been done yet. Returns 0 when it is attached,
// and also when the session has no connection; otherwise an Oracle error code, 54 if the file is
// locked and 3113 for the rest.
sb4 UseSchema(TSession& S)
{
    if (!S.Db || SchemaAttached(S))
        return 0;
    // A transaction that must keep what it read, or that wrote, cannot be ended to attach:
    // those attach before they begin.
    bool reading = !sqlite3_get_autocommit(S.Db);
    // Refuses if any attached file has been written in this transaction, or if the session's
    // transaction is read-only, has a branch or holds savepoint locks. An ordinary transaction
    // that has only read passes.
    if (reading && (sqlite3_txn_state(S.Db, nullptr) == SQLITE_TXN_WRITE ||
                    (S.InTransaction && (S.ReadOnly || !S.Branch.empty() || !S.SavepointLocks.empty()))))
        return 3113;
    // Only reads end here, as at the end of each call.
    if (reading && !ExecSql(S.Db, "COMMIT") && !ExecSql(S.Db, "ROLLBACK"))
        return 3113;
    std::string error;
    bool attached = Attach(S.Db, S.User, error);
    // The transaction is begun again before the result of the attach is looked at, so that a
    // failed attach still leaves the session inside a transaction, as it was on entry.
    if (reading && !ExecSql(S.Db, "BEGIN"))
        return 3113;
    // Only the message is at hand here, so a lock is recognised by SQLite's wording for it.
    if (!attached)
        return error.find("database is locked") != std::string::npos ? 54 : 3113;
    return 0;
}

} // namespace Standin
