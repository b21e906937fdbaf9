#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sanvira::server::backup {

// Why a backup or a restore did not happen; the text names files, never stored values.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A consistent copy of the SQLite database `dbPath` at `target`, through SQLite's online backup
// API on a connection of its own: a read snapshot is held while the pages are copied in chunks,
// so writers (this process's or another's) go on meanwhile. The copy is written to a private
// temporary file in the target's folder and only then given its name; `target` must not exist.
// Answers the copy's size in bytes.
std::uint64_t sqliteBackup(const std::string& dbPath, const std::string& target);

// Debian's pg_dump in its custom format at `target` (must not exist), through a temporary file in
// the same folder. The connection reaches pg_dump through its environment and a connection string
// without the password, never a password on its command line. Answers the size in bytes.
std::uint64_t pgDump(const std::string& uri, const std::string& target);

// Copies the backup `source` into `target` (a temporary name beside it until done) through the
// online backup API. Refuses a target that exists and is not empty. Answers the temporary file;
// the caller migrates it and then calls `publish`.
std::string sqliteRestoreCopy(const std::string& source, const std::string& target);

// Gives the finished temporary file its name, never over an existing file (an empty target is
// replaced); removes the temporary file on failure.
void publish(const std::string& temp, const std::string& target);

// Folds a closed database's WAL into its file and leaves it in rollback-journal mode, so the file
// stands alone and can be given another name.
void settle(const std::string& path);

// Removes a temporary database file and the side files SQLite may have left beside it.
void discard(const std::string& temp);

// Makes a folder and its missing parents owner-only (0700); an existing folder is left as it is.
void makeFolder(const std::string& folder);

// The file name of a path ("/a/b.db" → "b.db").
std::string baseName(const std::string& path);

} // namespace sanvira::server::backup
