#include "store/Database.h"

namespace sanvira::server {

Database::Database(const std::string& path) : m_path(path) {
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
