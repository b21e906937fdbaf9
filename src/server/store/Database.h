#pragma once

#include "store/Sql.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

namespace sanvira::server {

struct DatabaseOptions {
    // A file path or ":memory:" (SQLite), or a postgresql:// URI.
    std::string target;
    int poolSize = 8;                                     // PostgreSQL connections at most
    std::chrono::milliseconds statementTimeout{10'000};   // PostgreSQL: bounds every statement
    std::chrono::milliseconds poolWait{5'000};            // a request waits this long for a connection
};

// The server's store, on SQLite or PostgreSQL.
//
// SQLite: one connection in WAL mode with foreign keys on, shared by the HTTP worker threads under
// a lock. A database on disk is created 0600 (so are its -wal and -shm files) in folders it creates
// 0700; an older file that others could read is tightened to 0600.
//
// PostgreSQL: a bounded pool of connections. Several server processes may share the database, so
// every write runs SERIALIZABLE and is run again when another transaction got there first: a
// check-then-insert (a free slot, the next receipt number) is safe across processes. A lost
// server turns into store::Unavailable (the request is answered 503); the pool reconnects.
//
// read() and write() nest: inside one, the other runs on the same connection (and transaction).
class Database {
public:
    explicit Database(const std::string& target);
    explicit Database(const DatabaseOptions& options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    store::Engine engine() const { return m_engine; }
    const std::string& path() const { return m_options.target; }

    // Runs fn(store::Connection&) outside a transaction; fn must only read.
    template <typename Fn>
    auto read(Fn&& fn) {
        return call(std::forward<Fn>(fn), false);
    }

    // Runs fn(store::Connection&) in one transaction; an exception rolls everything back. On
    // PostgreSQL fn may run more than once (after a conflict), so it must not change anything
    // outside the database before it returns.
    template <typename Fn>
    auto write(Fn&& fn) {
        return call(std::forward<Fn>(fn), true);
    }

    // While one lives on this thread, PostgreSQL writes take a session lock named by `key` (the
    // caller's clinic) before their transaction begins: writes of one clinic then queue instead of
    // aborting each other on its shared rows (list versions, counters) and retrying. Correctness
    // never rests on it; SERIALIZABLE still does that. SQLite has one writer anyway.
    class WriteScope {
    public:
        explicit WriteScope(std::string key);
        ~WriteScope();
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        std::string m_saved;
    };

    // Runs a schema script once per name (kept in a table of applied migrations). The script is
    // written for SQLite; on PostgreSQL its types are translated, or pgSql is run instead.
    // Concurrent starts on one PostgreSQL database apply each script once.
    void migrate(const std::string& name, const std::string& sql, const std::string& pgSql = {});

    // After every migrate() of this build: refuses a database that holds a migration this build
    // does not know (a newer server wrote it).
    void refuseNewerSchema();

private:
    template <typename Fn>
    auto call(Fn&& fn, bool transaction) {
        using R = std::invoke_result_t<Fn&, store::Connection&>;
        if constexpr (std::is_void_v<R>) {
            run([&](store::Connection& c) { fn(c); }, transaction);
        } else {
            std::optional<R> out;
            run([&](store::Connection& c) { out.emplace(fn(c)); }, transaction);
            return std::move(*out);
        }
    }

    void run(const std::function<void(store::Connection&)>& fn, bool transaction);

    struct Sqlite;
    struct Postgres;
    DatabaseOptions m_options;
    store::Engine m_engine;
    std::unique_ptr<Sqlite> m_sqlite;
    std::unique_ptr<Postgres> m_pg;
    std::set<std::string> m_known;
};

} // namespace sanvira::server
