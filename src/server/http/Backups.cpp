/*
 * Copies a server's database to a backup file and restores a SQLite backup. A restore works on a
 * temporary copy: a SanviraServer opens and prepares it, its list versions are raised, and only
 * after that is it published under the options' path. The steps that prepare the copy are thus
 * over before the database gets its name.
 */
#include "http/Backups.h"

#include "http/SanviraServer.h"
#include "rest/Secrets.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/PgConnection.h"

#include <chrono>
#include <sys/stat.h>

namespace sanvira::server {

std::string keyFileOf(const ServerOptions& options) {
    return options.keyFile.empty() ? rest::Secrets::defaultKeyFile(options.dbPath) : options.keyFile;
}

std::string keyFileReminder(const std::string& keyFile) {
    return "The billing secrets in it are sealed with the key file " + keyFile +
           ", which is not in the backup: keep a copy of that file too (apart from the backups). "
           "Without it this backup cannot open those secrets.";
}

std::uint64_t backupDatabase(const ServerOptions& options, const std::string& target) {
    if (store::isPgUri(options.dbPath))
        return backup::pgDump(options.dbPath, target);
    return backup::sqliteBackup(options.dbPath, target);
}

void restoreDatabase(const ServerOptions& options, const std::string& backupFile) {
    if (store::isPgUri(options.dbPath))
        throw backup::Error("a PostgreSQL database is restored with pg_restore (see docs/deploy.md)");
    const std::string keyFile = keyFileOf(options);
    if (keyFile.empty())
        throw backup::Error("a backup is restored into a database file, not into memory");
    struct stat st {};
    // Looked up before anything is copied, so a missing key leaves no temporary file behind.
    if (::stat(keyFile.c_str(), &st) != 0)
        throw backup::Error("there is no key file at " + keyFile +
                            ": put the key file of the backed-up database there, or name it with --key-file; "
                            "without it the restored database cannot open its sealed secrets");
    const std::string temp = backup::sqliteRestoreCopy(backupFile, options.dbPath);
    try {
        ServerOptions o = options;
        o.dbPath = temp;
        // Set explicitly, because a default would be derived from the temporary path instead of
        // the real one.
        o.keyFile = keyFile;
        o.demo = false;
        o.backupDir.clear();
        o.quiet = true;
        {
            SanviraServer server(o);
            server.prepareDatabase();
            // A client may hold a list's ETag from the backed-up server, made from these very
            // versions, or from later ones that this copy no longer has: every version moves past
            // anything issued before, so no tag from before matches the restored lists.
            const auto offset = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
            server.context().db->write([&](store::Connection& db) {
                // For example, version 7 restored at 1,700,000,000,000 ms since the epoch becomes
                // 1,700,000,000,007.
                store::Statement q(db, "UPDATE list_versions SET version = version + ?");
                q.bind(1, static_cast<std::int64_t>(offset));
                q.exec();
            });
        }
        // The block above ends first, so that the server is destroyed before the file is settled.
        backup::settle(temp);
    } catch (...) {
        // An exception of whatever type removes the copy and then goes on to the caller unchanged.
        backup::discard(temp);
        throw;
    }
    backup::publish(temp, options.dbPath);
}

} // namespace sanvira::server
