// The Oracle message texts the stand-in raises, as the real server and client word them.
#include "StandinEngine.h"

#include <cstdio>

namespace Standin {
namespace {

struct TMessage
{
    sb4 Code;
    const char* Text; // each %s takes the next argument
};

const TMessage kMessages[] = {
    {1, "unique constraint (%s) violated"},
    {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
    {900, "invalid SQL statement"},
    {904, "%s: invalid identifier"},
    {933, "SQL command not properly ended"},
    {936, "missing expression"},
    {942, "table or view does not exist"},
    {955, "name is already used by an existing object"},
    {988, "missing or invalid password(s)"},
    {1001, "invalid cursor"},
    {1002, "fetch out of sequence"},
    {1004, "default username feature not supported; logon denied"},
    {1005, "null password given; logon denied"},
    {1007, "variable not in select list"},
    {1008, "not all variables bound"},
    {1012, "not logged on"},
    {1013, "user requested cancel of current operation"},
    {1017, "invalid username/password; logon denied"},
    {1031, "insufficient privileges"},
    {1036, "illegal variable name/number"},
    {1400, "cannot insert NULL into (%s)"},
    {1403, "no data found"},
    {1405, "fetched column value is NULL"},
    {1406, "fetched column value was truncated"},
    {1456, "may not perform insert/delete/update operation inside a READ ONLY transaction"},
    {1722, "invalid number"},
    {2289, "sequence does not exist"},
    {600, "internal error code, arguments: [%s], [%s], [%s], [%s], [%s], [%s], [%s], [%s], [%s], "
          "[%s], [%s], [%s]"},
    {3001, "unimplemented feature"},
    {3113, "end-of-file on communication channel"},
    {3114, "not connected to ORACLE"},
    {3123, "operation would block"},
    {4030, "out of process memory when trying to allocate %s bytes (%s,%s)"},
    {8002, "sequence %s.CURRVAL is not yet defined in this session"},
    {12154, "TNS:could not resolve the connect identifier specified"},
    {12514, "TNS:listener does not currently know of service requested in connect descriptor"},
    {12541, "TNS:no listener"},
    {12560, "TNS:protocol adapter error"},
    {24300, "bad value for mode"},
    {24309, "already connected to a server"},
    {24313, "user already authenticated"},
    {24315, "illegal attribute type"},
    {24324, "service handle not initialized"},
    {24327, "need explicit attach before authenticating a user"},
    {24328, "illegal attribute value"},
    {24337, "statement handle not prepared"},
    {24374, "define not done before fetch or execute and fetch"},
    {24756, "transaction does not exist"},
    {24757, "duplicate transaction identifier"},
    {24761, "transaction rolled back"},
    {24767, "transaction branch prepare returns read-only"},
    {24769, "cannot forget an active transaction"},
    {24776, "cannot start a new transaction"},
    {28000, "the account is locked"},
    {28008, "invalid old password"},
};

} // namespace

std::string OraMessage(sb4 Code, const std::vector<std::string>& Args)
{
    char head[32];
    snprintf(head, sizeof head, "ORA-%05d: ", static_cast<int>(Code));
    for (const TMessage& m : kMessages) {
        if (m.Code != Code)
            continue;
        // Built in one pass, so that an argument holding "%s" is taken as it is.
        std::string text = head;
        size_t next = 0;
        for (const char* p = m.Text; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                if (next < Args.size())
                    text += Args[next];
                ++next;
                ++p;
            } else {
                text += *p;
            }
        }
        return text + "\n";
    }
    char unknown[96];
    snprintf(unknown, sizeof unknown, "Message %d not found;  product=RDBMS; facility=ORA",
             static_cast<int>(Code));
    return head + std::string(unknown) + "\n";
}

std::string OraMessage(sb4 Code, const std::string& Arg)
{
    return OraMessage(Code, std::vector<std::string>{Arg});
}

} // namespace Standin
