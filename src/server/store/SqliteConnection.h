/*
 * Declares the SQLite connection, which owns the open database; statements from prepare work on
 * that database, so the connection must outlive them.
 */
#pragma once

#include "store/Sql.h"

#include <SQLiteCpp/Database.h>

namespace sanvira::server::store {

// One SQLite connection behind the store interface.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path);
    Engine engine() const override { return Engine::sqlite; }
    void exec(const std::string& sql) override;
    std::unique_ptr<StatementImpl> prepare(const std::string& sql) override;
    SQLite::Database& native() { return m_db; }

private:
    SQLite::Database m_db;
};

} // namespace sanvira::server::store
