#pragma once

#include "http/ServerContext.h"

#include <cstdint>
#include <string>

namespace sanvira::server {

// The file that seals the billing secrets (and the signing keys) of the options' database: the
// one given, else the one beside a SQLite file; empty for a database in memory.
std::string keyFileOf(const ServerOptions& options);

// What a backup is and is not: the key file is not in it, and without that file the billing
// secrets in it cannot be opened.
std::string keyFileReminder(const std::string& keyFile);

// A consistent copy of the options' database at `target` (a file that does not exist yet): SQLite
// through its online backup API, PostgreSQL through pg_dump. Answers its size in bytes; throws
// backup::Error.
std::uint64_t backupDatabase(const ServerOptions& options, const std::string& target);

// Restores a SQLite backup into the options' database path, which must not exist yet (or be an
// empty file), with the options' key file (which must exist: the backed-up database's own). The
// copy is migrated, checked against the key and every list version moved past any value issued
// before, then given its name. Throws backup::Error (or the start's own failure).
void restoreDatabase(const ServerOptions& options, const std::string& backupFile);

} // namespace sanvira::server
