// What the stand-in library's entry points give the engine when it runs inside a test: the
// client version of a variant and the end of a session.
#include "StandinEngine.h"

#include "sqlite3.h"

int64_t Standin::ClientVersion()
{
    return 902000100;
}

void Standin::EndSessionWork(TSession* S)
{
    if (S->Db && !sqlite3_get_autocommit(S->Db))
        ExecSql(S->Db, "ROLLBACK");
    CloseSessionDb(S->Db);
    S->Db = nullptr;
    S->Started = false;
}
