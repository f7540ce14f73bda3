// DDL and the data dictionary it keeps.
#include "StandinSql.h"

namespace Standin {

std::unique_ptr<TSqlStatement> CompileDdl(TSession& Session, const std::string& Text,
                                          const std::vector<TToken>& Tokens)
{
    throw EOra(3001, {}, Tokens.front().Offset);
}

bool DescribeObject(TSession& Session, const std::string& Owner, const std::string& Name,
                    TObjectDesc& Object)
{
    return false;
}

} // namespace Standin
