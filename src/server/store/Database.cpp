#include "store/Database.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace sanvira::server {

namespace {

// A path SQLite opens as a file of its own (not ":memory:", not a "file:" URI).
bool isPlainFile(const std::string& path) {
    return !path.empty() && path != ":memory:" && path.rfind("file:", 0) != 0;
}

// Creates every missing folder of the path owner-only; folders that exist are left as they are.
void makeFolders(const std::string& folder) {
    if (folder.empty() || folder == "/" || folder == ".")
        return;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return;
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos)
        makeFolders(folder.substr(0, slash));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create the database folder " + folder);
}

// The database holds health records, the token-signing key (sealed) and pending codes: only its
// owner may read it, whatever the umask. SQLite gives its -wal and -shm files the mode of the
// database file, so creating that one 0600 first covers them too; older files are tightened.
void prepareFile(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos)
        makeFolders(path.substr(0, slash));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open the database file " + path);
    ::fchmod(fd, 0600);
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string side = path + suffix;
        struct stat st {};
        if (::stat(side.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
            ::chmod(side.c_str(), 0600);
    }
}

} // namespace

Database::Database(const std::string& path) : m_path(path) {
    if (isPlainFile(path))
        prepareFile(path);
    m_db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE |
                                                        SQLite::OPEN_FULLMUTEX);
    m_db->exec("PRAGMA journal_mode=WAL");
    m_db->exec("PRAGMA foreign_keys=ON");
    m_db->exec("PRAGMA synchronous=NORMAL");
    m_db->exec("PRAGMA busy_timeout=5000");
    m_db->exec("CREATE TABLE IF NOT EXISTS schema_migrations (name TEXT PRIMARY KEY, applied_at INTEGER NOT NULL)");
}

void Database::migrate(const std::string& name, const std::string& sql) {
    write([&](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT 1 FROM schema_migrations WHERE name = ?");
        q.bind(1, name);
        if (q.executeStep())
            return;
        db.exec(sql);
        SQLite::Statement ins(db, "INSERT INTO schema_migrations(name, applied_at) VALUES (?, strftime('%s','now'))");
        ins.bind(1, name);
        ins.exec();
    });
}

} // namespace sanvira::server
