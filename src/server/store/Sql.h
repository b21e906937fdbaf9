#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// The thin SQL interface every resource speaks: one connection, prepared statements with
// positional parameters (`?` or `?N`), rows read by column index. SQLite and PostgreSQL sit
// behind it; the SQL the modules write is the common part of both dialects.
namespace sanvira::server::store {

enum class Engine { sqlite, postgres };

// The database cannot be reached or is overloaded right now: the request is answered 503 and
// nothing was stored.
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another transaction touched the same rows first (PostgreSQL's serialization failure or
// deadlock): the whole transaction is run again.
class RetryTransaction : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void bindNull(int index) = 0;
    virtual void bindInt(int index, std::int64_t value) = 0;
    virtual void bindDouble(int index, double value) = 0;
    virtual void bindText(int index, std::string_view value) = 0;
    virtual void bindBlob(int index, const void* data, std::size_t size) = 0;
    virtual bool step() = 0;
    virtual int run() = 0; // rows changed
    virtual void reset() = 0;

    virtual bool isNull(int col) const = 0;
    virtual std::int64_t int64(int col) const = 0;
    virtual double real(int col) const = 0;
    virtual std::string text(int col) const = 0;
    virtual std::string_view blob(int col) = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Engine engine() const = 0;
    // Runs a script of statements without parameters.
    virtual void exec(const std::string& sql) = 0;
    virtual std::unique_ptr<StatementImpl> prepare(const std::string& sql) = 0;
};

class Column {
public:
    Column(StatementImpl& s, int col) : m_s(&s), m_col(col) {}
    bool isNull() const { return m_s->isNull(m_col); }
    int getInt() const { return static_cast<int>(m_s->int64(m_col)); }
    std::int64_t getInt64() const { return m_s->int64(m_col); }
    double getDouble() const { return m_s->real(m_col); }
    std::string getString() const { return m_s->text(m_col); }
    const void* getBlob() const { return m_s->blob(m_col).data(); }
    int getBytes() const { return static_cast<int>(m_s->blob(m_col).size()); }

private:
    StatementImpl* m_s;
    int m_col;
};

class Statement {
public:
    Statement(Connection& db, const std::string& sql) : m_impl(db.prepare(sql)) {}

    void bind(int index) { m_impl->bindNull(index); }
    template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    void bind(int index, T value) { m_impl->bindInt(index, static_cast<std::int64_t>(value)); }
    void bind(int index, double value) { m_impl->bindDouble(index, value); }
    void bind(int index, const std::string& value) { m_impl->bindText(index, value); }
    void bind(int index, std::string_view value) { m_impl->bindText(index, value); }
    void bind(int index, const char* value) { m_impl->bindText(index, value); }
    void bind(int index, const void* data, int size) { m_impl->bindBlob(index, data, static_cast<std::size_t>(size)); }

    // Steps to the next row; false when there is none.
    bool executeStep() { return m_impl->step(); }
    // Runs a statement that returns no rows; answers the rows it changed.
    int exec() { return m_impl->run(); }
    // Runs again from the start with the same parameters.
    void reset() { m_impl->reset(); }
    Column getColumn(int col) { return Column(*m_impl, col); }

private:
    std::unique_ptr<StatementImpl> m_impl;
};

} // namespace sanvira::server::store
