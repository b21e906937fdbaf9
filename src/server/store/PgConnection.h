#pragma once

#include "store/Sql.h"

#include <chrono>

typedef struct pg_conn PGconn;

namespace sanvira::server::store {

struct PgSettings {
    std::string uri;
    std::chrono::milliseconds statementTimeout{10'000};
    int connectTimeoutSeconds = 5; // unless the URI says otherwise
};

// One libpq connection behind the store interface. Statements go out as parameterised queries in
// the text protocol (blobs in binary); a lost connection turns into Unavailable, a serialization
// failure or deadlock into RetryTransaction.
class PgConnection final : public Connection {
public:
    // Throws Unavailable with libpq's reason when the server cannot be reached or refuses us.
    explicit PgConnection(const PgSettings& settings);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    Engine engine() const override { return Engine::postgres; }
    void exec(const std::string& sql) override;
    std::unique_ptr<StatementImpl> prepare(const std::string& sql) override;

    // False once the server has gone away; the pool drops such a connection.
    bool healthy() const;
    PGconn* native() { return m_conn; }

private:
    PGconn* m_conn = nullptr;
};

// `?` and `?N` placeholders as `$N`, outside quotes and comments.
std::string toPgPlaceholders(const std::string& sql);
// A schema script written for SQLite in PostgreSQL's types: INTEGER → BIGINT, REAL → DOUBLE
// PRECISION, BLOB → BYTEA, TEXT compared byte-wise as SQLite does, an autoincrement key → BIGSERIAL.
std::string toPgSchema(const std::string& sql);
// Whether the text parses as a libpq connection URI (postgresql:// or postgres://).
bool isPgUri(const std::string& text);

} // namespace sanvira::server::store
