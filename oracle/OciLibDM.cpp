// TOCIDM: dictionary queries for the object lists.
#include "oracle/OciLibDM.h"

#include "oracle/OciLibDatabase.h"
#include "oracle/OciLibQuery.h"
#include "oracle/OciLibUtil.h"
#include "oracle/OciLibWrapper.h"

#include <memory>

namespace {

// Names of all_objects of the given types, and of the synonyms pointing to such objects.
// &system follows each condition on the object type, so that it filters the objects' owners.
std::string ObjectListSQL(const std::string& Types)
{
    // The current user's own objects are listed bare and others with their owner, as in
    // HR.EMPLOYEES; public synonyms are bare too. The union also removes duplicate names. In the
    // second half the unqualified owner of the &system condition binds to all_objects in the
    // subquery, so it tests the owner of the target and not of the synonym.
    return "select /*+ALL_ROWS*/ decode(owner, user, null, owner || '.') || object_name\n"
           "from all_objects\n"
           "where object_type in (" + Types + ") &system\n"
           "union\n"
           "select decode(s.owner, 'PUBLIC', null, user, null, s.owner || '.') || s.synonym_name\n"
           "from all_synonyms s\n"
           "where exists (select 1 from all_objects o\n"
           "  where o.owner = s.table_owner and o.object_name = s.table_name\n"
           "    and o.object_type in (" + Types + ") &system)\n"
           "order by 1";
}

// A null :O selects the current user through nvl in the first half; in the second it matches
// nothing, which leaves public synonyms and the user's own. The second half finds packages that
// are reached through a synonym.
const char kPackProcs[] =
    "select distinct object_name from all_arguments\n"
    "where owner = nvl(:O, user) and package_name = :P\n"
    "union\n"
    "select a.object_name from all_arguments a, all_synonyms s\n"
    "where s.synonym_name = :P and s.owner in ('PUBLIC', user, :O)\n"
    "  and a.owner = s.table_owner and a.package_name = s.table_name\n"
    "order by 1";

const char kTabDefaults[] =
    "select column_name, data_default from all_tab_columns\n"
    "where owner = nvl(:OWNER, user) and table_name = :TABNAME and data_default is not null\n"
    "order by column_id";

const char kTabCons[] =
    "select constraint_name, search_condition from all_constraints\n"
    "where owner = nvl(:OWNER, user) and table_name = :TABNAME and constraint_type = 'C'\n"
    "order by constraint_name";

// Fixes type, direction and size up front, so the parameter is fully described even while its
// value is null.
void DefineString(TOCIQuery* Query, const char* Name)
{
    TOciParam* param = Query->ParamByName(Name);
    param->SetODataType(otString);
    param->SetOParamType(odIn);
    param->SetODataSize(255);
}

// An empty name means the current user: it goes to the server as null.
void SetNameParam(TOciParam* Param, const std::string& Value)
{
    Param->SetValue(Value.empty() ? Variant::Null() : Variant(Value));
}

// Being local to the function, the pointer is set up on first use and doesn't depend on the order
// in which other static objects are initialised.
std::unique_ptr<TOCIDM>& Instance()
{
    static std::unique_ptr<TOCIDM> instance;
    return instance;
}

// Kind 4 lists standalone procedures, or those of one package when ObjectName is given, in which
// case IncludeSystem has no effect. An unlisted kind leaves List untouched, without clearing it.
void DictionaryList(const std::string& DatabaseName, TStrings* List, bool IncludeSystem, int Kind,
                    const std::string& ObjectName)
{
    switch (Kind) {
    case 2: ListTables(DatabaseName, List, IncludeSystem); break;
    case 3: ListPackages(DatabaseName, List, IncludeSystem); break;
    case 4:
        if (ObjectName.empty())
            ListProcedures(DatabaseName, List, IncludeSystem);
        else
            ListPackageProcedures(DatabaseName, ObjectName, List);
        break;
    case 5: ListSequences(DatabaseName, List, IncludeSystem); break;
    default: break;
    }
}

} // namespace

// Each query gets its text before DefineString looks up the parameters named in that text. The
// object list queries have no parameters, only the &system macro that ListObjects fills.
TOCIDM::TOCIDM(TComponent* AOwner) : TComponent(AOwner)
{
    SetName("OCIDM");
    FSelObjs = NewQuery("qrSelObjs", ObjectListSQL("'TABLE', 'VIEW'"));
    FPacks = NewQuery("qrPacks", ObjectListSQL("'PACKAGE'"));
    FProcs = NewQuery("qrProcs", ObjectListSQL("'FUNCTION', 'PROCEDURE'"));
    FSeqs = NewQuery("qrSeqs", ObjectListSQL("'SEQUENCE'"));
    FPackProcs = NewQuery("qrPackProcs", kPackProcs);
    DefineString(FPackProcs, "O");
    DefineString(FPackProcs, "P");
    FTabDefaults = NewQuery("qrTabDefaults", kTabDefaults);
    FTabCons = NewQuery("qrTabCons", kTabCons);
    for (TOCIQuery* query : {FTabDefaults, FTabCons}) {
        DefineString(query, "OWNER");
        DefineString(query, "TABNAME");
    }
}

TOCIQuery* TOCIDM::NewQuery(const std::string& Name, const std::string& Text)
{
    auto* query = new TOCIQuery(this);
    query->SetName(Name);
    TStringsUpdate update(query->SQL());
    size_t at = 0;
    // Adds one entry for each line: "a\nb" gives "a", then "b", and then at is 4, past the size of
    // 3, which ends the loop. The <= means a trailing line break would add an empty last line.
    while (at <= Text.size()) {
        size_t end = Text.find('\n', at);
        if (end == std::string::npos)
            end = Text.size();
        query->SQL()->Add(Text.substr(at, end - at));
        at = end + 1;
    }
    return query;
}

// A data set takes a new database name only while closed and without an attach, which a
// prepared query holds: the name is set only when it differs, so that an open query on the
// same database is reused.
void TOCIDM::UseDatabase(TOCIQuery* Query, const std::string& DatabaseName)
{
    if (Query->DatabaseName() == DatabaseName)
        return;
    Query->Close();
    Query->Unprepare();
    Query->SetDatabaseName(DatabaseName);
}

// Leaves the query open, so the next call for the same list can rewind it instead of opening it
// again. A caller that changes parameter values must therefore close the query first, as
// ListPackageProcedures does.
void TOCIDM::Fill(TOCIQuery* Query, TStrings* List)
{
    if (Query->Active()) {
        Query->First();
    } else {
        Query->Prepare();
        Query->Open();
    }
    TStringsUpdate update(List);
    // Cleared only once the query is open, so an error while preparing or opening leaves the
    // caller's list as it was.
    List->Clear();
    for (; !Query->Eof(); Query->Next())
        List->Add(Query->Fields()->Fields(0)->AsString());
}

void TOCIDM::ListObjects(TOCIQuery* Query, const std::string& DatabaseName, TStrings* List,
                         bool IncludeSystem)
{
    UseDatabase(Query, DatabaseName);
    // A null value makes the &system condition vanish from the text. The filter text starts with "
    // and" because it directly follows an existing condition.
    Query->MacroByName("system")->SetValue(IncludeSystem ? Variant::Null()
                                                         : Variant(" and owner not in ('SYS', 'SYSTEM')"));
    Fill(Query, List);
}

void TOCIDM::ListPackageProcedures(const std::string& DatabaseName, const std::string& Package,
                                   TStrings* List)
{
    std::string owner, name;
    size_t dot = Package.find('.');
    // Splits at the first dot: "hr.pkg" gives owner "hr" and name "pkg", each normalised on its
    // own. Without a dot the owner stays empty, which means the current user.
    if (dot == std::string::npos) {
        name = NormalizeName(Package);
    } else {
        owner = NormalizeName(Package.substr(0, dot));
        name = NormalizeName(Package.substr(dot + 1));
    }
    UseDatabase(FPackProcs, DatabaseName);
    TOciParam* o = FPackProcs->ParamByName("O");
    TOciParam* p = FPackProcs->ParamByName("P");
    // A null parameter counts as equal to an empty string, matching how SetNameParam stores one.
    // Otherwise an unqualified package would look changed on each call and the open query could
    // not be reused.
    auto differs = [](TOciParam* Param, const std::string& Value) {
        return Param->IsNull() ? !Value.empty() : Param->Value().AsString() != Value;
    };
    if (differs(o, owner) || differs(p, name)) {
        // Closing makes Fill open the query again with the new values instead of rewinding the
        // rows of the previous package.
        FPackProcs->Close();
        SetNameParam(o, owner);
        SetNameParam(p, name);
    }
    Fill(FPackProcs, List);
}

TOCIDM* OCIDM()
{
    auto& instance = Instance();
    // Created on first request with no owner component, so the unique_ptr alone is responsible for
    // deleting it.
    if (!instance)
        instance = std::make_unique<TOCIDM>(nullptr);
    return instance.get();
}

// Views are included along with tables, as are synonyms that point to either.
void ListTables(const std::string& DatabaseName, TStrings* List, bool IncludeSystem)
{
    OCIDM()->ListObjects(OCIDM()->qrSelObjs(), DatabaseName, List, IncludeSystem);
}

void ListPackages(const std::string& DatabaseName, TStrings* List, bool IncludeSystem)
{
    OCIDM()->ListObjects(OCIDM()->qrPacks(), DatabaseName, List, IncludeSystem);
}

void ListProcedures(const std::string& DatabaseName, TStrings* List, bool IncludeSystem)
{
    OCIDM()->ListObjects(OCIDM()->qrProcs(), DatabaseName, List, IncludeSystem);
}

void ListSequences(const std::string& DatabaseName, TStrings* List, bool IncludeSystem)
{
    OCIDM()->ListObjects(OCIDM()->qrSeqs(), DatabaseName, List, IncludeSystem);
}

void ListPackageProcedures(const std::string& DatabaseName, const std::string& Package, TStrings* List)
{
    OCIDM()->ListPackageProcedures(DatabaseName, Package, List);
}

// Until this has run, the hook does not lead to the queries here. Running it again merely stores
// the same function.
void InstallOCIDMHooks()
{
    OCIDatabaseHooks().DictionaryList = DictionaryList;
}
