#pragma once

// Where a server test keeps its data. By default SQLite (in memory, or the file the test names);
// with SANVIRA_TEST_PG_URI_FILE set (the file holding a throw-away PostgreSQL cluster's URI) every
// database is a schema of its own in that cluster, dropped when the test process ends, so the same
// tests run against both engines and parallel tests never see each other's rows.

#include "store/PgConnection.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

namespace testdb {

inline const std::optional<std::string>& clusterUri() {
    static const std::optional<std::string> uri = []() -> std::optional<std::string> {
        const char* file = std::getenv("SANVIRA_TEST_PG_URI_FILE");
        if (!file || !*file)
            return std::nullopt;
        std::ifstream in(file);
        std::string text;
        std::getline(in, text);
        if (text.empty())
            qFatal("SANVIRA_TEST_PG_URI_FILE names %s, which holds no URI (is the test cluster running?)", file);
        return text;
    }();
    return uri;
}

inline bool onPostgres() { return clusterUri().has_value(); }

class Schemas {
public:
    static Schemas& instance() {
        static Schemas s;
        return s;
    }

    // The URI of schema `name`, made empty the first time it is asked for in this process (and
    // whenever `empty` says so).
    std::string uriFor(const std::string& name, bool empty = false) {
        std::lock_guard lock(m_mutex);
        if (m_made.insert(name).second || empty)
            run("DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " + name);
        const std::string& base = *clusterUri();
        return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name;
    }

private:
    // Dropped when the application object goes, while libpq's OpenSSL is still there (at exit it
    // has been torn down already).
    Schemas() {
        qAddPostRoutine([] { instance().dropAll(); });
    }

    void dropAll() {
        std::lock_guard lock(m_mutex);
        for (const std::string& name : m_made)
            try {
                run("DROP SCHEMA IF EXISTS " + name + " CASCADE");
            } catch (...) {
            }
        m_made.clear();
    }

    static void run(const std::string& sql) {
        sanvira::server::store::PgConnection conn(sanvira::server::store::PgSettings{*clusterUri()});
        conn.exec(sql);
    }

    std::mutex m_mutex;
    std::set<std::string> m_made;
};

// A new, empty database.
inline std::string fresh() {
    if (!onPostgres())
        return ":memory:";
    static std::atomic<int> counter{0};
    return Schemas::instance().uriFor("t" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
}

// Points `options` at the same database every time this process names `path`: the SQLite file, or
// one schema with its key file where SQLite's would be (beside the file), so that a restarted server
// opens what the first one sealed. `empty` starts it afresh.
template <typename Options>
void named(Options& options, const std::string& path, bool empty = false) {
    options.dbPath = path;
    if (!onPostgres())
        return;
    std::string name = "t" + std::to_string(::getpid()) + "_";
    for (char c : path.substr(path.find_last_of('/') + 1))
        name += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
    options.dbPath = Schemas::instance().uriFor(name, empty);
    if (options.keyFile.empty())
        options.keyFile = path + ".secrets.key";
}

} // namespace testdb

// For a test about SQLite's own files (modes, upgrades of an old file): skipped on PostgreSQL.
#define SKIP_ON_POSTGRES(why)                                                                                  \
    do {                                                                                                       \
        if (testdb::onPostgres())                                                                              \
            QSKIP(why);                                                                                        \
    } while (false)
