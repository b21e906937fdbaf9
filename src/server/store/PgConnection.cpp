/*
 * Speaks to PostgreSQL through libpq and gives callers the store interface. A statement's SQL is
 * rewritten to numbered placeholders when it is prepared, its bound values are kept on the client,
 * and the first step() or a run() sends both together; rows are then read out of the buffered
 * result. Commands and queries pass through one check that turns a failure into RetryTransaction,
 * Unavailable or a plain runtime_error, and Database::run chooses between running again and giving
 * up by that type. Statements borrow the connection's handle, so they must be gone before the
 * connection closes.
 */
#include "store/PgConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <vector>

namespace sanvira::server::store {

namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Empty when there is no result or the error carries no SQLSTATE, as with failures libpq detects
// itself; raise() then has only the connection status to go by.
std::string sqlState(const PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

// What went wrong with one command, as the exception the callers expect.
[[noreturn]] void raise(PGconn* conn, const PGresult* r) {
    const std::string state = sqlState(r);
    // The primary message only: the detail line may quote stored values, and this text can reach a log.
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary ? primary : "";
    if (message.empty())
        message = PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    // Tested before the connection checks because Database::run repeats the transaction for this
    // type alone.
    if (state == "40001" || state == "40P01")
        throw RetryTransaction(message);
    // Connection lost, server shutting down or starting, too many connections, statement or lock
    // timeout.
    if (PQstatus(conn) == CONNECTION_BAD || state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 ||
        state == "53300" || state == "57014" || state == "55P03")
        throw Unavailable(message);
    // Anything else, such as a constraint violation or a syntax error, would fail the same way
    // again, so it gets a type that Database::run rolls back and rethrows.
    throw std::runtime_error("database: " + message);
}

// Takes ownership before looking at the status, so the result is cleared even when raise() throws.
// A null result counts as a fatal error.
Result check(PGconn* conn, PGresult* raw) {
    Result r(raw);
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        raise(conn, r.get());
    return r;
}

class PgStatement final : public StatementImpl {
public:
    PgStatement(PGconn* conn, std::string sql) : m_conn(conn), m_sql(toPgPlaceholders(sql)) {}

    void bindNull(int index) override { slot(index) = Param{}; }
    void bindInt(int index, std::int64_t value) override { slot(index) = Param{std::to_string(value), false}; }
    // to_chars writes the shortest digits that read back as the same double, whatever the locale:
    // 0.1 goes out as "0.1". The longest such text fits easily in the buffer.
    void bindDouble(int index, double value) override {
        char buf[64];
        const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
        slot(index) = Param{std::string(buf, end), false};
    }
    void bindText(int index, std::string_view value) override { slot(index) = Param{std::string(value), false}; }
    void bindBlob(int index, const void* data, std::size_t size) override {
        slot(index) = Param{std::string(static_cast<const char*>(data), size), true};
    }

    // Only the first call sends the query; later ones just move m_row. With two rows it goes from
    // -1 to 0, then 1, then 2, where the answer is false.
    bool step() override {
        if (!m_result)
            execute();
        return ++m_row < PQntuples(m_result.get());
    }
    int run() override {
        execute();
        // PQcmdTuples gives the count as text, "3" after inserting three rows, and an empty string
        // for commands that have none, such as CREATE TABLE.
        const char* n = PQcmdTuples(m_result.get());
        return n && *n ? std::atoi(n) : 0;
    }
    // Leaves m_params alone, so the next step() sends the same values again unless they are
    // rebound.
    void reset() override {
        m_result.reset();
        m_row = -1;
    }

    bool isNull(int col) const override { return PQgetisnull(m_result.get(), m_row, col) != 0; }
    // Values arrive as text, and PostgreSQL writes booleans as "t" and "f", which strtoll would
    // both read as 0. A NULL arrives as an empty string and gives 0.
    std::int64_t int64(int col) const override {
        const char* v = value(col);
        if (v[0] == 't' && v[1] == '\0')
            return 1; // a boolean expression
        if (v[0] == 'f' && v[1] == '\0')
            return 0;
        return std::strtoll(v, nullptr, 10);
    }
    double real(int col) const override { return std::strtod(value(col), nullptr); }
    std::string text(int col) const override {
        return std::string(value(col), static_cast<std::size_t>(PQgetlength(m_result.get(), m_row, col)));
    }
    // The result holds bytea in its escaped text form, so it is decoded once per row and column
    // and kept in m_blobs. Column::getBlob and getBytes both call this, and the bytes must outlive
    // the call because only a view is returned.
    std::string_view blob(int col) override {
        if (m_blobs.size() <= static_cast<std::size_t>(col))
            m_blobs.resize(static_cast<std::size_t>(col) + 1);
        auto& cached = m_blobs[static_cast<std::size_t>(col)];
        if (!cached || cached->first != m_row) {
            std::size_t length = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value(col)), &length);
            if (!bytes)
                throw std::runtime_error("database: cannot read a binary value");
            cached.emplace(m_row, std::string(reinterpret_cast<const char*>(bytes), length));
            PQfreemem(bytes);
        }
        return cached->second;
    }

private:
    struct Param {
        // Without a value the parameter is SQL NULL, which stays distinct from an empty string.
        std::optional<std::string> value;
        bool binary = false;
        Param() = default;
        Param(std::string v, bool b) : value(std::move(v)), binary(b) {}
    };

    // Indexes start at 1, as in SQLite. Binding index 3 first grows the list to three, and slots 1
    // and 2 stay NULL until they are bound.
    Param& slot(int index) {
        if (index < 1)
            throw std::out_of_range("parameter index");
        if (m_params.size() < static_cast<std::size_t>(index))
            m_params.resize(static_cast<std::size_t>(index));
        return m_params[static_cast<std::size_t>(index) - 1];
    }

    const char* value(int col) const {
        if (m_row < 0 || m_row >= PQntuples(m_result.get()) || col >= PQnfields(m_result.get()))
            throw std::out_of_range("database: no such row or column");
        return PQgetvalue(m_result.get(), m_row, col);
    }

    void execute() {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Param& p : m_params) {
            values.push_back(p.value ? p.value->data() : nullptr);
            lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
            formats.push_back(p.binary ? 1 : 0);
        }
        // Cached blobs are matched by row number alone, so one left from the previous result would
        // pass for row 0 of the new one.
        m_blobs.clear();
        m_row = -1;
        // The null type list lets the server infer parameter types from the SQL, which is why
        // numbers can travel as text. The final 0 asks for text results, the form the readers
        // above parse.
        m_result = check(m_conn, PQexecParams(m_conn, m_sql.c_str(), static_cast<int>(values.size()), nullptr,
                                              values.data(), lengths.data(), formats.data(), 0));
    }

    PGconn* m_conn;
    std::string m_sql;
    std::vector<Param> m_params;
    Result m_result;
    int m_row = -1;
    std::vector<std::optional<std::pair<int, std::string>>> m_blobs;
};

} // namespace

// Looks at the prefix only; the rest of the URI is checked when PgConnection parses it. Database
// treats any other target as SQLite.
bool isPgUri(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

PgConnection::PgConnection(const PgSettings& settings) {
    char* parseError = nullptr;
    // Parsed once just for validation, so a malformed URI is reported as invalid_argument and not
    // as a server that is unavailable.
    PQconninfoOption* parsed = PQconninfoParse(settings.uri.c_str(), &parseError);
    if (!parsed) {
        std::string why = parseError ? parseError : "not a connection URI";
        PQfreemem(parseError);
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        throw std::invalid_argument("invalid PostgreSQL connection URI: " + why);
    }
    PQconninfoFree(parsed);

    const std::string timeout = std::to_string(settings.connectTimeoutSeconds);
    // Later keywords override earlier ones, so what the URI says wins over our defaults.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {timeout.c_str(), "sanvira-server", settings.uri.c_str(), nullptr};
    // The last argument makes libpq expand dbname as a whole connection string, which is how the
    // URI gets in.
    m_conn = PQconnectdbParams(keys, values, 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        std::string why = m_conn ? PQerrorMessage(m_conn) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        // The reason was copied first because its text belongs to the connection being freed here.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw Unavailable("cannot connect to PostgreSQL: " + why);
    }
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr); // "already exists, skipping" and the like
    // Every statement is bounded, and a transaction left open by a stuck request cannot hold
    // locks for long.
    const auto ms = std::to_string(settings.statementTimeout.count());
    // Bare numbers are milliseconds for these settings: the default of 10000 bounds statements and
    // lock waits at 10 s and an idle open transaction at 30 s.
    exec("SET statement_timeout = " + ms + "; SET lock_timeout = " + ms +
         "; SET idle_in_transaction_session_timeout = " + std::to_string(settings.statementTimeout.count() * 3) +
         "; SET client_min_messages = warning");
}

PgConnection::~PgConnection() {
    if (m_conn)
        PQfinish(m_conn);
}

// PQexec accepts several statements separated by semicolons, which migration scripts need and
// PQexecParams refuses. Any rows are dropped.
void PgConnection::exec(const std::string& sql) { check(m_conn, PQexec(m_conn, sql.c_str())); }

std::unique_ptr<StatementImpl> PgConnection::prepare(const std::string& sql) {
    return std::make_unique<PgStatement>(m_conn, sql);
}

// Reads libpq's local state without asking the server, so a connection dropped while idle still
// looks healthy until its next command fails.
bool PgConnection::healthy() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

// A bare ? takes the number after the highest used so far, as in SQLite: "?, ?3, ?" becomes "$1,
// $3, $4".
std::string toPgPlaceholders(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int highest = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // Quoted text is copied whole, so a ? inside it survives. A doubled quote needs no special
        // case: 'it''s' is copied as two adjacent literals.
        if (c == '\'' || c == '"') {
            const std::size_t close = sql.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? sql.size() : close + 1;
            out.append(sql, i, end - i);
            i = end - 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t nl = sql.find('\n', i);
            const std::size_t end = nl == std::string::npos ? sql.size() : nl;
            out.append(sql, i, end - i);
            // One short of the end, because the loop's own increment moves on to the newline.
            i = end - 1;
        } else if (c == '?') {
            std::size_t j = i + 1;
            while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9')
                ++j;
            int n = 0;
            if (j > i + 1) {
                n = std::atoi(sql.substr(i + 1, j - i - 1).c_str());
            } else {
                n = highest + 1;
            }
            highest = std::max(highest, n);
            out += '$';
            out += std::to_string(n);
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

std::string toPgSchema(const std::string& sql) {
    static const std::regex autoKey(R"(\bINTEGER PRIMARY KEY AUTOINCREMENT\b)");
    static const std::regex integer(R"(\bINTEGER\b)");
    static const std::regex real(R"(\bREAL\b)");
    static const std::regex blob(R"(\bBLOB\b)");
    static const std::regex text(R"(\bTEXT\b)");
    // Must run before the plain INTEGER rule, which would turn the key into "BIGINT PRIMARY KEY
    // AUTOINCREMENT" and leave nothing to match. Matching is case-sensitive and by whole word, so
    // scripts must write these types in capitals.
    std::string out = std::regex_replace(sql, autoKey, "BIGSERIAL PRIMARY KEY");
    out = std::regex_replace(out, integer, "BIGINT");
    out = std::regex_replace(out, real, "DOUBLE PRECISION");
    out = std::regex_replace(out, blob, "BYTEA");
    return std::regex_replace(out, text, "TEXT COLLATE \"C\"");
}

} // namespace sanvira::server::store
