#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace sanvira::server {

// One SQLite connection in WAL mode with foreign keys on, shared by the HTTP worker threads.
// Every use takes the lock; write() runs its work in one transaction. A database on disk is
// created 0600 (so are its -wal and -shm files) in folders it creates 0700; an older file that
// others could read is tightened to 0600.
class Database {
public:
    explicit Database(const std::string& path);

    // Runs fn with the connection under the lock.
    template <typename Fn>
    auto read(Fn&& fn) {
        std::lock_guard lock(m_mutex);
        return fn(*m_db);
    }

    // Runs fn inside one transaction; an exception rolls everything back.
    template <typename Fn>
    auto write(Fn&& fn) {
        std::lock_guard lock(m_mutex);
        SQLite::Transaction tx(*m_db);
        if constexpr (std::is_void_v<decltype(fn(*m_db))>) {
            fn(*m_db);
            tx.commit();
        } else {
            auto result = fn(*m_db);
            tx.commit();
            return result;
        }
    }

    // Runs a schema script once per name (kept in a table of applied migrations).
    void migrate(const std::string& name, const std::string& sql);

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<SQLite::Database> m_db;
    std::recursive_mutex m_mutex;
};

} // namespace sanvira::server
