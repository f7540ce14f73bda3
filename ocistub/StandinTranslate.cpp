// Queries and DML in Oracle's dialect, translated to SQLite.
#include "StandinSql.h"

namespace Standin {

std::unique_ptr<TSqlStatement> CompileQueryOrDml(TSession& Session, const std::string& Text,
                                                 const std::vector<TToken>& Tokens)
{
    throw EOra(3001, {}, Tokens.front().Offset);
}

std::string TranslateViewQuery(TSession& Session, const std::string& QueryText,
                               std::vector<TColumnDesc>& Columns)
{
    throw EOra(3001);
}

} // namespace Standin
