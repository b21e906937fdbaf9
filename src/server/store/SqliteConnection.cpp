#include "store/SqliteConnection.h"

#include <SQLiteCpp/Statement.h>

namespace sanvira::server::store {

namespace {

// Bind indexes start at 1 and column indexes at 0, as in SQLite itself.
class SqliteStatement final : public StatementImpl {
public:
    SqliteStatement(SQLite::Database& db, const std::string& sql) : m_q(db, sql) {}

    void bindNull(int index) override { m_q.bind(index); }
    void bindInt(int index, std::int64_t value) override { m_q.bind(index, value); }
    void bindDouble(int index, double value) override { m_q.bind(index, value); }
    void bindText(int index, std::string_view value) override { m_q.bind(index, std::string(value)); }
    void bindBlob(int index, const void* data, std::size_t size) override {
        m_q.bind(index, data, static_cast<int>(size));
    }
    bool step() override { return m_q.executeStep(); }
    // Answers the number of rows changed; SQLiteCpp throws if the statement yields a row.
    int run() override { return m_q.exec(); }
    void reset() override { m_q.reset(); }

    bool isNull(int col) const override { return m_q.getColumn(col).isNull(); }
    std::int64_t int64(int col) const override { return m_q.getColumn(col).getInt64(); }
    double real(int col) const override { return m_q.getColumn(col).getDouble(); }
    std::string text(int col) const override { return m_q.getColumn(col).getString(); }
    // The view points into SQLite's own memory: copy it before the next step or reset.
    std::string_view blob(int col) override {
        const SQLite::Column c = m_q.getColumn(col);
        const void* data = c.getBlob();
        return {static_cast<const char*>(data), static_cast<std::size_t>(c.getBytes())};
    }

private:
    mutable SQLite::Statement m_q;
};

} // namespace

SqliteConnection::SqliteConnection(const std::string& path)
    : m_db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX) {
    m_db.exec("PRAGMA journal_mode=WAL");
    // SQLite keeps this setting per connection, so it is set at every opening.
    m_db.exec("PRAGMA foreign_keys=ON");
    m_db.exec("PRAGMA synchronous=NORMAL");
    m_db.exec("PRAGMA busy_timeout=5000");
}

void SqliteConnection::exec(const std::string& sql) { m_db.exec(sql); }

std::unique_ptr<StatementImpl> SqliteConnection::prepare(const std::string& sql) {
    return std::make_unique<SqliteStatement>(m_db, sql);
}

} // namespace sanvira::server::store
