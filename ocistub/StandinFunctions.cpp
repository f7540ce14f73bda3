// Oracle's functions and operators on a session's SQLite connection.
#include "StandinSql.h"

namespace Standin {

void RegisterFunctions(sqlite3* Db)
{
}

} // namespace Standin
