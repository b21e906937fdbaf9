#include "store/Backup.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sanvira::server::backup {

namespace {

// Pages copied per step: each step is short, and the writers never wait for it anyway (the copy
// reads one snapshot of a database in WAL mode).
constexpr int kPagesPerStep = 256;
// A busy or locked step (SQLite recovering its WAL, a checkpoint) is tried again this many times.
constexpr int kBusyTries = 500;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::uint64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// A new owner-only file beside `target`, named after it; answers its path.
std::string makeTemp(const std::string& target) {
    std::string pattern = folderOf(target) + "/." + baseName(target) + ".part-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0)
        throw Error("cannot write in the folder " + folderOf(target) + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    ::close(fd);
    return std::string(buf.data());
}

void syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw Error("cannot open " + path + " to flush it: " + std::strerror(errno));
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // A folder on some file systems cannot be flushed; the file itself must be.
    if (rc != 0 && (flags & O_DIRECTORY) == 0)
        throw Error("cannot flush " + path + ": " + std::strerror(error));
}

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

void open(Handle& h, const std::string& path, int flags, const char* what) {
    if (sqlite3_open_v2(path.c_str(), &h.db, flags, nullptr) != SQLITE_OK)
        throw Error(std::string("cannot open ") + what + " " + path + ": " +
                    (h.db ? sqlite3_errmsg(h.db) : "out of memory"));
    sqlite3_busy_timeout(h.db, 5000);
    sqlite3_extended_result_codes(h.db, 1);
}

void exec(Handle& h, const char* sql, const char* what) {
    char* message = nullptr;
    if (sqlite3_exec(h.db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(h.db);
        sqlite3_free(message);
        throw Error(std::string(what) + ": " + text);
    }
}

std::string pragmaText(Handle& h, const char* sql) {
    sqlite3_stmt* q = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(h.db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        if (const unsigned char* text = sqlite3_column_text(q, 0))
            out = reinterpret_cast<const char*>(text);
    sqlite3_finalize(q);
    return out;
}

// Copies every page of `from` into `to` (a new, empty database). In WAL mode a read transaction is
// held on `from` across the steps: each step then copies from the same snapshot and a write by
// another connection neither restarts the copy nor waits for it. Any other journal mode would make
// that transaction hold writers off, so there the copy is one step.
void copyPages(Handle& from, Handle& to) {
    const bool wal = pragmaText(from, "PRAGMA journal_mode") == "wal";
    if (wal) {
        exec(from, "BEGIN", "cannot start reading the database");
        exec(from, "SELECT count(*) FROM sqlite_schema", "cannot read the database");
    }
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b)
        throw Error(std::string("cannot start the copy: ") + sqlite3_errmsg(to.db));
    int rc = SQLITE_OK;
    int busy = 0;
    do {
        rc = sqlite3_backup_step(b, wal ? kPagesPerStep : -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            if (++busy > kBusyTries)
                break;
            sqlite3_sleep(10);
            rc = SQLITE_OK;
        }
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(b);
    const int result = sqlite3_errcode(to.db);
    if (wal)
        sqlite3_exec(from.db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE || result != SQLITE_OK)
        throw Error(std::string("the copy failed: ") +
                    (rc != SQLITE_DONE ? sqlite3_errstr(rc) : sqlite3_errmsg(to.db)));
}

// The copy carries the source's WAL flag in its header: turned back to a rollback journal, the
// file stands alone (no -wal or -shm beside it) and opens read-only anywhere.
void standAlone(Handle& to) {
    if (pragmaText(to, "PRAGMA journal_mode=DELETE") != "delete")
        throw Error(std::string("cannot finish the copy: ") + sqlite3_errmsg(to.db));
}

std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void makeFolder(const std::string& folder) {
    if (folder.empty() || folder == "/" || folder == "." || exists(folder))
        return;
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeFolder(folder.substr(0, slash));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error("cannot create the folder " + folder + ": " + std::strerror(errno));
}

void discard(const std::string& temp) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink((temp + suffix).c_str());
}

void publish(const std::string& temp, const std::string& target) {
    try {
        syncPath(temp, O_RDONLY);
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            ::unlink(target.c_str());
        // A hard link never replaces a file, so an existing backup (or the live database) is
        // never overwritten, even by a race.
        if (::link(temp.c_str(), target.c_str()) != 0) {
            const int error = errno;
            if (error == EEXIST)
                throw Error(target + " already exists; name a new file");
            throw Error("cannot name the file " + target + ": " + std::strerror(error));
        }
    } catch (...) {
        discard(temp);
        throw;
    }
    discard(temp);
    syncPath(folderOf(target), O_RDONLY | O_DIRECTORY);
}

void settle(const std::string& path) {
    Handle h;
    open(h, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "the new database");
    standAlone(h);
}

std::uint64_t sqliteBackup(const std::string& dbPath, const std::string& target) {
    if (dbPath.empty() || dbPath == ":memory:" || dbPath.rfind("file:", 0) == 0)
        throw Error("only a database in a file can be backed up");
    if (!exists(dbPath))
        throw Error("there is no database at " + dbPath);
    if (exists(target))
        throw Error(target + " already exists; name a new file");
    const std::string temp = makeTemp(target);
    try {
        Handle from, to;
        // Read-write without create: a read-only connection could not join the WAL index of a
        // database that is being served. Nothing is written to it.
        open(from, dbPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "the database");
        open(to, temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "the backup file");
        copyPages(from, to);
        standAlone(to);
    } catch (...) {
        discard(temp);
        throw;
    }
    publish(temp, target);
    return sizeOf(target);
}

std::string sqliteRestoreCopy(const std::string& source, const std::string& target) {
    if (!exists(source))
        throw Error("there is no backup at " + source);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size != 0))
        throw Error(target + " already exists and is not empty; restore into a new file");
    for (const char* suffix : {"-wal", "-journal"})
        if (sizeOf(target + suffix) != 0)
            throw Error(target + suffix + " exists; restore into a new file");
    const std::string temp = makeTemp(target);
    try {
        Handle from, to;
        open(from, source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, "the backup");
        if (pragmaText(from, "PRAGMA quick_check") != "ok")
            throw Error(source + " is not an intact database");
        open(to, temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "the new database");
        copyPages(from, to);
        standAlone(to);
    } catch (...) {
        discard(temp);
        throw;
    }
    return temp;
}

std::uint64_t pgDump(const std::string& uri, const std::string& target) {
    if (exists(target))
        throw Error(target + " already exists; name a new file");
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
    if (!options) {
        const std::string why = parseError ? parseError : "out of memory";
        PQfreemem(parseError);
        throw Error("the database URI does not read: " + why);
    }
    std::string conninfo, password;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        if (std::strcmp(o->keyword, "password") == 0)
            password = o->val;
        else
            conninfo += std::string(conninfo.empty() ? "" : " ") + o->keyword + "=" + quoted(o->val);
    }
    PQconninfoFree(options);

    // The child's environment: ours, with the URI's password (if any) as PGPASSWORD.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!password.empty() && std::strncmp(*e, "PGPASSWORD=", 11) == 0)
            continue;
        else
            env.emplace_back(*e);
    if (!password.empty())
        env.push_back("PGPASSWORD=" + password);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string temp = makeTemp(target);
    std::vector<std::string> args{"pg_dump", "--format=custom", "--no-password", "--file", temp, "--dbname", conninfo};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // pg_dump gets standard input and output only: no client socket or database file of the
    // server stays open in it.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "pg_dump", &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        discard(temp);
        if (spawned == ENOENT)
            throw Error("pg_dump was not found; install Debian's postgresql-client package");
        throw Error(std::string("cannot run pg_dump: ") + std::strerror(spawned));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        discard(temp);
        throw Error("pg_dump failed (" +
                    (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                       : "signal " + std::to_string(WTERMSIG(status))) +
                    "); its own message says why");
    }
    ::chmod(temp.c_str(), 0600);
    publish(temp, target);
    return sizeOf(target);
}

} // namespace sanvira::server::backup
