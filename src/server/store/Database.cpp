#include "store/Database.h"

#include "store/PgConnection.h"
#include "store/SqliteConnection.h"

#include <SQLiteCpp/Transaction.h>

#include <cerrno>
#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <utility>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The connection this thread is inside of (a read or write of which database), so that a nested
// call joins it instead of taking a second connection that would not see the first's changes.
struct Current {
    const Database* db = nullptr;
    store::Connection* conn = nullptr;
};
thread_local Current t_current;
thread_local std::string t_writeScope;

class Joined {
public:
    Joined(const Database* db, store::Connection* conn) : m_saved(t_current) { t_current = {db, conn}; }
    ~Joined() { t_current = m_saved; }

private:
    Current m_saved;
};

constexpr const char* kMigrationsTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (name TEXT PRIMARY KEY, applied_at INTEGER NOT NULL)";
// Held while a process migrates, so two starting together apply each script once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7305146012377)";

} // namespace

struct Database::Sqlite {
    std::recursive_mutex mutex;
    std::unique_ptr<store::SqliteConnection> conn;
};

struct Database::Postgres {
    store::PgSettings settings;
    int maxOpen = 8;
    std::chrono::milliseconds wait{5'000};
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::unique_ptr<store::PgConnection>> idle;
    int open = 0;

    struct Lease {
        std::unique_ptr<store::PgConnection> conn;
        bool fresh = false;
    };

    Lease acquire() {
        std::unique_lock lock(mutex);
        if (!freed.wait_for(lock, wait, [&] { return !idle.empty() || open < maxOpen; }))
            throw store::Unavailable("every database connection is busy");
        if (!idle.empty()) {
            Lease lease{std::move(idle.back()), false};
            idle.pop_back();
            return lease;
        }
        ++open;
        lock.unlock();
        try {
            return Lease{std::make_unique<store::PgConnection>(settings), true};
        } catch (...) {
            lock.lock();
            --open;
            freed.notify_one();
            throw;
        }
    }

    // A leased connection closed by its holder.
    void discard() {
        std::lock_guard lock(mutex);
        --open;
        freed.notify_all();
    }

    void release(std::unique_ptr<store::PgConnection> conn) {
        std::lock_guard lock(mutex);
        if (conn->healthy()) {
            idle.push_back(std::move(conn));
        } else {
            // The server went away: the other idle connections are as dead as this one.
            open -= 1 + static_cast<int>(idle.size());
            idle.clear();
            conn.reset();
        }
        freed.notify_all();
    }
};

Database::Database(const std::string& target) : Database(DatabaseOptions{target}) {}

Database::Database(const DatabaseOptions& options)
    : m_options(options), m_engine(store::isPgUri(options.target) ? store::Engine::postgres : store::Engine::sqlite) {
    if (m_engine == store::Engine::sqlite) {
        if (isPlainFile(options.target))
            prepareFile(options.target);
        m_sqlite = std::make_unique<Sqlite>();
        m_sqlite->conn = std::make_unique<store::SqliteConnection>(options.target);
        m_sqlite->conn->exec(kMigrationsTable);
        return;
    }
    if (options.poolSize < 1)
        throw std::invalid_argument("the database pool needs at least one connection");
    m_pg = std::make_unique<Postgres>();
    m_pg->settings.uri = options.target;
    m_pg->settings.statementTimeout = options.statementTimeout;
    m_pg->maxOpen = options.poolSize;
    m_pg->wait = options.poolWait;
    // Connect now, so a wrong address or password stops the start with libpq's reason.
    auto first = m_pg->acquire();
    m_pg->release(std::move(first.conn));
}

Database::~Database() = default;

Database::WriteScope::WriteScope(std::string key) : m_saved(std::exchange(t_writeScope, std::move(key))) {}
Database::WriteScope::~WriteScope() { t_writeScope = std::move(m_saved); }

void Database::run(const std::function<void(store::Connection&)>& fn, bool transaction) {
    if (t_current.db == this) {
        fn(*t_current.conn);
        return;
    }
    if (m_sqlite) {
        std::lock_guard lock(m_sqlite->mutex);
        Joined joined(this, m_sqlite->conn.get());
        if (!transaction) {
            fn(*m_sqlite->conn);
            return;
        }
        SQLite::Transaction tx(m_sqlite->conn->native());
        fn(*m_sqlite->conn);
        tx.commit();
        return;
    }

    static thread_local std::minstd_rand jitter(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        auto lease = m_pg->acquire();
        store::PgConnection& conn = *lease.conn;
        bool begun = false;
        bool locked = false;
        // Back to the pool without the session lock; a connection that cannot let go of it
        // would block its clinic's writes for good, so it is closed instead.
        auto giveBack = [&] {
            if (locked && conn.healthy()) {
                try {
                    conn.exec("SELECT pg_advisory_unlock_all()");
                } catch (...) {
                    lease.conn.reset();
                    m_pg->discard();
                    return;
                }
            }
            m_pg->release(std::move(lease.conn));
        };
        try {
            if (transaction && !t_writeScope.empty()) {
                // Taken before BEGIN: a lock waited for inside the transaction would come after
                // its snapshot, and the conflict it is meant to spare would happen anyway.
                store::Statement lock(conn, "SELECT pg_advisory_lock(hashtext(?))");
                lock.bind(1, t_writeScope);
                locked = true;
                lock.executeStep();
            }
            if (transaction) {
                conn.exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
                begun = true;
            }
            {
                Joined joined(this, &conn);
                fn(conn);
            }
            if (transaction)
                conn.exec("COMMIT");
            giveBack();
            return;
        } catch (const store::RetryTransaction&) {
            if (begun)
                try { conn.exec("ROLLBACK"); } catch (...) {}
            giveBack();
            // Many requests on one hot row (a series' receipt counter) abort each other in turn:
            // a growing, random wait lets each of them through.
            if (attempt >= 100)
                throw store::Unavailable("the database is too busy; try again");
            const unsigned spread = 500u * static_cast<unsigned>(std::min(attempt + 1, 40));
            std::this_thread::sleep_for(std::chrono::microseconds(200 + jitter() % spread));
        } catch (const store::Unavailable&) {
            const bool healthy = conn.healthy();
            if (healthy && begun)
                try { conn.exec("ROLLBACK"); } catch (...) {}
            giveBack();
            // A connection that died while idle (the server restarted): nothing was sent in a
            // transaction yet, or it was a read, so one more try on a fresh connection is safe.
            // A write whose COMMIT may have reached the server is never sent twice.
            if (healthy || lease.fresh || attempt > 0 || (transaction && begun))
                throw;
        } catch (...) {
            if (begun && conn.healthy())
                try { conn.exec("ROLLBACK"); } catch (...) {}
            giveBack();
            throw;
        }
    }
}

void Database::migrate(const std::string& name, const std::string& sql, const std::string& pgSql) {
    m_known.insert(name);
    auto apply = [&](store::Connection& db) {
        if (db.engine() == store::Engine::postgres) {
            db.exec(kMigrationLock);
            db.exec(kMigrationsTable);
        }
        store::Statement q(db, "SELECT 1 FROM schema_migrations WHERE name = ?");
        q.bind(1, name);
        if (q.executeStep())
            return;
        if (db.engine() == store::Engine::postgres)
            db.exec(pgSql.empty() ? store::toPgSchema(sql) : pgSql);
        else
            db.exec(sql);
        store::Statement ins(db, "INSERT INTO schema_migrations(name, applied_at) VALUES (?, ?)");
        ins.bind(1, name);
        ins.bind(2, static_cast<std::int64_t>(std::time(nullptr)));
        ins.exec();
    };
    if (m_sqlite) {
        write(apply);
        return;
    }
    // Read committed, so that after waiting for the lock this process sees what the other applied.
    auto lease = m_pg->acquire();
    try {
        lease.conn->exec("BEGIN ISOLATION LEVEL READ COMMITTED");
        apply(*lease.conn);
        lease.conn->exec("COMMIT");
    } catch (...) {
        if (lease.conn->healthy())
            try { lease.conn->exec("ROLLBACK"); } catch (...) {}
        m_pg->release(std::move(lease.conn));
        throw;
    }
    m_pg->release(std::move(lease.conn));
}

void Database::refuseNewerSchema() {
    read([&](store::Connection& db) {
        store::Statement q(db, "SELECT name FROM schema_migrations ORDER BY name");
        while (q.executeStep()) {
            const std::string name = q.getColumn(0).getString();
            if (!m_known.contains(name))
                throw std::runtime_error("the database was written by a newer sanvira-server (schema step \"" + name +
                                         "\" is unknown to this one); run the newer server or restore a backup");
        }
    });
}

} // namespace sanvira::server
