// The dictionary module against the stand-in: its lists for a plain and a DBA user, with and
// without the objects of SYS and SYSTEM, the procedures of a package, the open query reused,
// and the database's object lists through its hook.
#include "OciDatabaseFixture.h"

#include "oracle/OciLibDM.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibWrapper.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// SCOTT: tables, a view, two packages (one with a quoted name), a stand-alone procedure and
// function, sequences and a private synonym. SYSTEM: a table, a sequence and public synonyms
// for SCOTT's table and package and for its own table. DBAUSER: a DBA with nothing of its own.
class OciDM : public OciDatabase
{
protected:
    // The order matters. The base fixture comes first, SCOTT's tables precede the view and synonym
    // that use them, and SCOTT is finished before SYSTEM makes public synonyms for its objects.
    // DBAUSER can log on only after SYSTEM has created it. PAYROLL declares RAISE twice, so the
    // tests can see that an overloaded name is listed once.
    void SetUp() override
    {
        OciDatabase::SetUp();
        Scott = Connect("SCOTT/TIGER@ORCL", "DM_SCOTT");
        for (const char* sql : {
                 "CREATE TABLE DEPT (DEPTNO NUMBER(2) PRIMARY KEY, LOC VARCHAR2(13) DEFAULT 'TOKYO')",
                 "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT EMP_POS CHECK (EMPNO > 0), "
                 "SAL NUMBER(7,2) DEFAULT 0 CONSTRAINT EMP_SAL CHECK (SAL >= 0), ENAME VARCHAR2(10))",
                 "CREATE VIEW EMP_V AS SELECT EMPNO FROM EMP",
                 "CREATE PACKAGE PAYROLL AS\n  PROCEDURE RAISE(P NUMBER);\n  FUNCTION TOTAL RETURN NUMBER;\n"
                 "  PROCEDURE RAISE(P NUMBER, Q NUMBER);\nEND PAYROLL;",
                 "CREATE PACKAGE \"MixedPkg\" AS\n  PROCEDURE \"Run\";\nEND;",
                 "CREATE PROCEDURE FIRE(N NUMBER) AS BEGIN NULL; END;",
                 "CREATE FUNCTION BONUS RETURN NUMBER AS BEGIN RETURN 1; END;",
                 "CREATE SEQUENCE EMP_SEQ", "CREATE SEQUENCE DEPT_SEQ", "CREATE SYNONYM STAFF FOR EMP"})
            Exec(Scott, sql);
        TOCIDatabase* system = Connect("SYSTEM/MANAGER@ORCL", "DM_SYSTEM");
        for (const char* sql : {"CREATE TABLE SYS_TAB (A NUMBER)", "CREATE SEQUENCE SYS_SEQ",
                                "CREATE PUBLIC SYNONYM EMPLOYEES FOR SCOTT.EMP",
                                "CREATE PUBLIC SYNONYM SALARY FOR SCOTT.PAYROLL",
                                "CREATE PUBLIC SYNONYM SYS_TAB_S FOR SYSTEM.SYS_TAB",
                                "CREATE USER DBAUSER IDENTIFIED BY SECRET", "GRANT DBA TO DBAUSER"})
            Exec(system, sql);
        // This session is needed only for the set-up. The lists are taken through the other two.
        delete system;
        Dba = Connect("DBAUSER/SECRET@ORCL", "DM_DBA");
    }

    // The database's name is set before connecting. The tests pass that name, not the pointer, to
    // the module's list functions.
    TOCIDatabase* Connect(const std::string& ConnectString, const std::string& DatabaseName)
    {
        TOCIDatabase* database = NewSilentDatabase(ConnectString, DatabaseName);
        database->SetDatabaseName(DatabaseName);
        database->SetConnected(true);
        return database;
    }
    // Runs a statement directly on the database's service handle, without a query object, so the
    // module's queries are not touched.
    static void Exec(TOCIDatabase* Database, const std::string& Sql)
    {
        TOCIStatement statement(Database->Environment());
        statement.Prepare(Sql);
        statement.Execute(Database->Service(), 1, 0, false, true);
    }
    // Copies the entries into a vector, which EXPECT_EQ can compare and print as a whole.
    static Lines Strings(TStrings* List)
    {
        Lines lines;
        for (int i = 0; i < List->Count(); ++i)
            lines.push_back(List->Strings(i));
        return lines;
    }
    // Executions that run a statement, not those that only describe it (mode OCI_DESCRIBE_ONLY).
    static int Executions()
    {
        std::istringstream log(Standin("log"));
        int n = 0;
        // A log line counts if it starts with the call's name and its last field, the mode, is not
        // 16, the value of OCI_DESCRIBE_ONLY. The blank in the prefix keeps out calls whose names
        // merely begin the same way.
        for (std::string line; std::getline(log, line);)
            n += line.rfind("OCIStmtExecute ", 0) == 0 && line.substr(line.find_last_of(' ') + 1) != "16";
        return n;
    }
    static Lines Rows(TOCIQuery* Query)
    {
        // First goes back to the start, so the query may already have been read. It needs at least
        // two columns: the first two of each row are joined as "SAL=0".
        Lines rows;
        for (Query->First(); !Query->Eof(); Query->Next())
            rows.push_back(Query->Fields()->Fields(0)->AsString() + "=" + Query->Fields()->Fields(1)->AsString());
        return rows;
    }

    TOCIDatabase* Scott = nullptr;
    TOCIDatabase* Dba = nullptr;
};

using TLister = void (*)(const std::string&, TStrings*, bool);

struct TListCase
{
    // Only names the case in failure messages.
    const char* What;
    TLister List;
    bool Dba, IncludeSystem;
    Lines Expected;
};

// Names of the user's own objects and of PUBLIC's synonyms come without owner; a plain user
// sees no object of SYSTEM, a DBA sees them only when system objects are included, and a
// synonym for one goes with it.
const TListCase kLists[] = {
    {"tables", ListTables, false, false, {"DEPT", "EMP", "EMPLOYEES", "EMP_V", "STAFF"}},
    {"tables", ListTables, false, true, {"DEPT", "EMP", "EMPLOYEES", "EMP_V", "STAFF"}},
    {"tables", ListTables, true, false, {"EMPLOYEES", "SCOTT.DEPT", "SCOTT.EMP", "SCOTT.EMP_V", "SCOTT.STAFF"}},
    {"tables", ListTables, true, true,
     {"EMPLOYEES", "SCOTT.DEPT", "SCOTT.EMP", "SCOTT.EMP_V", "SCOTT.STAFF", "SYSTEM.SYS_TAB", "SYS_TAB_S"}},
    {"packages", ListPackages, false, false, {"MixedPkg", "PAYROLL", "SALARY"}},
    {"packages", ListPackages, true, true, {"SALARY", "SCOTT.MixedPkg", "SCOTT.PAYROLL"}},
    {"procedures", ListProcedures, false, true, {"BONUS", "FIRE"}},
    {"procedures", ListProcedures, true, false, {"SCOTT.BONUS", "SCOTT.FIRE"}},
    {"sequences", ListSequences, false, true, {"DEPT_SEQ", "EMP_SEQ"}},
    {"sequences", ListSequences, true, false, {"SCOTT.DEPT_SEQ", "SCOTT.EMP_SEQ"}},
    {"sequences", ListSequences, true, true, {"SCOTT.DEPT_SEQ", "SCOTT.EMP_SEQ", "SYSTEM.SYS_SEQ"}},
};

// The cases alternate between the two databases on the module's same queries.
TEST_F(OciDM, ListsNameTheObjectsEachUserSees)
{
    TStringList list;
    // The entry must be gone after the first call: a list function replaces the contents instead
    // of adding to them. The list is then reused without clearing, so each case checks this again.
    list.Add("left over");
    for (const TListCase& c : kLists) {
        SCOPED_TRACE(std::string(c.What) + (c.Dba ? " as DBA" : " as SCOTT") +
                     (c.IncludeSystem ? " with system" : ""));
        c.List(c.Dba ? "DM_DBA" : "DM_SCOTT", &list, c.IncludeSystem);
        EXPECT_EQ(Strings(&list), c.Expected);
    }
    EXPECT_EQ(Errors, Lines{});
}

struct TPackageCase
{
    // Chooses the session, and with it whose objects a name without owner refers to.
    bool Dba;
    std::string Package;
    const char *Owner, *Name; // the parameters :O and :P, "" for null
    Lines Expected;
};

TEST_F(OciDM, PackageProceduresComeByOwnerNameOrSynonym)
{
    // Unquoted names are put in upper case and blanks around the dot are dropped, so " scott .
    // payroll " gives SCOTT and PAYROLL; a quoted name keeps its case. The MixedPkg row is
    // repeated to list the same package twice running. For the DBA, plain payroll finds nothing,
    // as the package is SCOTT's, while SALARY is found through its public synonym.
    const TPackageCase cases[] = {
        {false, "payroll", "", "PAYROLL", {"RAISE", "TOTAL"}},
        {false, " scott . payroll ", "SCOTT", "PAYROLL", {"RAISE", "TOTAL"}},
        {false, "\"MixedPkg\"", "", "MixedPkg", {"Run"}},
        {false, "\"MixedPkg\"", "", "MixedPkg", {"Run"}},
        {false, "salary", "", "SALARY", {"RAISE", "TOTAL"}},
        {false, "nosuch", "", "NOSUCH", {}},
        {true, "payroll", "", "PAYROLL", {}},
        {true, "Scott.Payroll", "SCOTT", "PAYROLL", {"RAISE", "TOTAL"}},
        {true, "SALARY", "", "SALARY", {"RAISE", "TOTAL"}},
    };
    TStringList list;
    // This is the module's own query, the one ListPackageProcedures fills, so its parameters can
    // be read after each call.
    TOCIQuery* query = OCIDM()->qrPackProcs();
    for (const TPackageCase& c : cases) {
        SCOPED_TRACE(c.Package + (c.Dba ? " as DBA" : " as SCOTT"));
        ListPackageProcedures(c.Dba ? "DM_DBA" : "DM_SCOTT", c.Package, &list);
        EXPECT_EQ(Strings(&list), c.Expected);
        // A missing owner must be passed as null, which the table writes as "". The package name
        // is given in every case and is read directly.
        EXPECT_EQ(query->ParamByName("O")->IsNull() ? "" : query->ParamByName("O")->Value().AsString(), c.Owner);
        EXPECT_EQ(query->ParamByName("P")->Value().AsString(), c.Name);
    }
    EXPECT_EQ(Errors, Lines{});
}

// An open list query is walked again from its first row, without a second execute; another
// database or package makes it run anew.
TEST_F(OciDM, ListingAgainReusesTheOpenQuery)
{
    TStringList list;
    struct TStep
    {
        const char* What;
        std::function<void()> List;
        // How many times this step alone may run a statement.
        int Executes;
        Lines Expected;
    };
    // The steps build on each other and cannot be reordered, because each finds the query as an
    // earlier one left it. Including system objects costs an execution even though SCOTT's list
    // stays the same. "payroll" and "PAYROLL" become the same parameter, so the second costs none.
    // Tables and package procedures use separate queries.
    const TStep steps[] = {
        {"tables", [&] { ListTables("DM_SCOTT", &list, false); }, 1, {"DEPT", "EMP", "EMPLOYEES", "EMP_V", "STAFF"}},
        {"tables again", [&] { ListTables("DM_SCOTT", &list, false); }, 0,
         {"DEPT", "EMP", "EMPLOYEES", "EMP_V", "STAFF"}},
        {"tables with system", [&] { ListTables("DM_SCOTT", &list, true); }, 1,
         {"DEPT", "EMP", "EMPLOYEES", "EMP_V", "STAFF"}},
        {"tables on a second database", [&] { ListTables("DM_DBA", &list, true); }, 1,
         {"EMPLOYEES", "SCOTT.DEPT", "SCOTT.EMP", "SCOTT.EMP_V", "SCOTT.STAFF", "SYSTEM.SYS_TAB", "SYS_TAB_S"}},
        {"package", [&] { ListPackageProcedures("DM_SCOTT", "payroll", &list); }, 1, {"RAISE", "TOTAL"}},
        {"same package", [&] { ListPackageProcedures("DM_SCOTT", "PAYROLL", &list); }, 0, {"RAISE", "TOTAL"}},
        {"package on a second database", [&] { ListPackageProcedures("DM_DBA", "scott.payroll", &list); }, 1,
         {"RAISE", "TOTAL"}},
        {"another package", [&] { ListPackageProcedures("DM_DBA", "scott.\"MixedPkg\"", &list); }, 1, {"Run"}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        // Emptied before each step so that executions of earlier steps and of the set-up are not
        // counted.
        Standin("clearlog");
        step.List();
        EXPECT_EQ(Strings(&list), step.Expected);
        EXPECT_EQ(Executions(), step.Executes);
    }
    EXPECT_EQ(Errors, Lines{});
}

TEST_F(OciDM, ObjectListsOfTheDatabaseGoThroughTheModule)
{
    // Has to come before GetObjectsList, which reaches the module through the installed hook.
    InstallOCIDMHooks();
    TStringList list;
    const struct
    {
        // As the expected lists show, 2 asks for tables, 3 for packages, 4 for procedures and 5
        // for sequences. Kind 4 with an object name gives the procedures of that package instead
        // of the stand-alone ones.
        int Kind;
        const char* Object;
        Lines Expected;
    } cases[] = {
        {2, "", {"DEPT", "EMP", "EMPLOYEES", "EMP_V", "STAFF"}},
        {3, "", {"MixedPkg", "PAYROLL", "SALARY"}},
        {4, "", {"BONUS", "FIRE"}},
        {4, "Payroll", {"RAISE", "TOTAL"}},
        {5, "", {"DEPT_SEQ", "EMP_SEQ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + " " + c.Object);
        // Added anew for each case, so every kind is seen to replace the list's contents.
        list.Add("left over");
        Scott->GetObjectsList("DM_SCOTT", &list, true, c.Kind, c.Object);
        EXPECT_EQ(Strings(&list), c.Expected);
    }
}

TEST_F(OciDM, TableDefaultsAndChecksOpen)
{
    for (TOCIQuery* query : {OCIDM()->qrTabDefaults(), OCIDM()->qrTabCons()}) {
        // The queries are shared by the whole module and may still be open from earlier use. They
        // are closed and unprepared before the database changes, as a prepared statement belongs
        // to the session it was prepared on.
        query->Close();
        query->Unprepare();
        query->SetDatabaseName("DM_DBA");
        query->ParamByName("OWNER")->SetValue(Variant("SCOTT"));
        query->ParamByName("TABNAME")->SetValue(Variant("EMP"));
        query->Open();
    }
    // SAL is the only column of EMP with a default. Columns without one give no row.
    EXPECT_EQ(Rows(OCIDM()->qrTabDefaults()), (Lines{"SAL=0"}));
    EXPECT_EQ(Rows(OCIDM()->qrTabCons()), (Lines{"EMP_POS=EMPNO > 0", "EMP_SAL=SAL >= 0"}));
    // Without an owner: the current user's.
    for (TOCIQuery* query : {OCIDM()->qrTabDefaults(), OCIDM()->qrTabCons()}) {
        // Now the queries really are open, on DM_DBA, and have to be released before they move to
        // SCOTT's database.
        query->Close();
        query->Unprepare();
        query->SetDatabaseName("DM_SCOTT");
        query->ParamByName("OWNER")->SetValue(Variant::Null());
        query->ParamByName("TABNAME")->SetValue(Variant("DEPT"));
        query->Open();
    }
    // The default comes back as its SQL text, with the quotes around TOKYO.
    EXPECT_EQ(Rows(OCIDM()->qrTabDefaults()), (Lines{"LOC='TOKYO'"}));
    // DEPT has a primary key but no check constraint, and only checks are listed, so an empty
    // result is right here.
    EXPECT_EQ(Rows(OCIDM()->qrTabCons()), Lines{});
    EXPECT_EQ(Errors, Lines{});
}

} // namespace
