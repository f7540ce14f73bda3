// The names a session's statements resolved, kept while the catalog is unchanged: a statement
// that names the same object again needs no read of the catalog, and so no lock on its file.
#pragma once

#include "StandinSql.h"

#include <cstdint>
#include <string>

namespace Standin {

// The catalog's change counter, read from the database file without a lock (the header field
// every committed write moves on); false when it cannot be trusted here: the session's own
// connection holds uncommitted writes, or the file cannot be read.
bool CatalogStamp(TSession& Session, uint32_t& Stamp);
// A resolution the session kept under the catalog's current stamp: true with Found and Object
// set as DescribeObject would set them.
bool RecallName(TSession& Session, const std::string& Owner, const std::string& Name, bool& Found,
                TObjectDesc& Object);
// Keeps a resolution made while the stamp stayed Stamp from before the look-ups to after them.
void KeepName(TSession& Session, uint32_t Stamp, const std::string& Owner, const std::string& Name,
              bool Found, const TObjectDesc& Object);

} // namespace Standin
