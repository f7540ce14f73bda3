// Resolved names by session. The catalog lives in the database file (its "main"), whose header
// carries the change counter that each committed write transaction moves on; while it reads the
// same, a name resolves as it did. The counter is read beside SQLite's pager, without the
// shared lock a catalog query would take: a writer that has not written the header yet has not
// committed, and one that has makes the counter differ.
#include "StandinNameCache.h"

#include "StandinEngine.h"

#include "sqlite3.h"

#include <map>
#include <memory>
#include <utility>

namespace Standin {

namespace {

constexpr size_t kMaxNames = 512;
constexpr int kChangeCounterOffset = 24;

struct TNameEntry
{
    uint32_t Stamp;
    bool Found;
    TObjectDesc Object;
};

} // namespace

struct TNameCache
{
    sqlite3* Db = nullptr;
    std::string User;
    std::map<std::pair<std::string, std::string>, TNameEntry> Names;
};

namespace {

// A session's connection and user change only at its logon (its end drops the cache); the
// cache starts again all the same when either differs from what it was built for.
TNameCache& CacheOf(TSession& Session)
{
    if (!Session.Names)
        Session.Names = std::make_shared<TNameCache>();
    TNameCache& c = *Session.Names;
    if (c.Db != Session.Db || c.User != Session.User) {
        c.Names.clear();
        c.Db = Session.Db;
        c.User = Session.User;
    }
    return c;
}

} // namespace

bool CatalogStamp(TSession& Session, uint32_t& Stamp)
{
    sqlite3* db = Session.Db;
    if (!db || sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE)
        return false;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    unsigned char b[4];
    if (file->pMethods->xRead(file, b, sizeof b, kChangeCounterOffset) != SQLITE_OK)
        return false;
    Stamp = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

bool RecallName(TSession& Session, const std::string& Owner, const std::string& Name, bool& Found,
                TObjectDesc& Object)
{
    uint32_t stamp;
    if (!CatalogStamp(Session, stamp))
        return false;
    TNameCache& c = CacheOf(Session);
    auto it = c.Names.find({Owner, Name});
    if (it == c.Names.end() || it->second.Stamp != stamp)
        return false;
    Found = it->second.Found;
    if (Found) {
        // The user's objects are reached through the schema file, attached when first named.
        if (it->second.Object.Sqlite.compare(0, 5, "temp.") != 0)
            if (sb4 code = UseSchema(Session))
                throw EOra(code);
        Object = it->second.Object;
    }
    return true;
}

void KeepName(TSession& Session, uint32_t Stamp, const std::string& Owner, const std::string& Name,
              bool Found, const TObjectDesc& Object)
{
    uint32_t now;
    if (!CatalogStamp(Session, now) || now != Stamp)
        return;
    TNameCache& c = CacheOf(Session);
    if (c.Names.size() >= kMaxNames)
        c.Names.clear();
    c.Names[{Owner, Name}] = TNameEntry{Stamp, Found, Found ? Object : TObjectDesc()};
}

} // namespace Standin
