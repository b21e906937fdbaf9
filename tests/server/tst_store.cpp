// The store under the resources: the SQL both engines are given, migrations (once, even when two
// start together; refused when the database is newer than the build), and what a request meets
// when PostgreSQL cannot be reached. Runs on SQLite, and on PostgreSQL when the test cluster is set.

#include "TestDatabase.h"
#include "http/ServerContext.h"
#include "store/Database.h"
#include "store/PgConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using sanvira::server::Database;
using sanvira::server::DatabaseOptions;
namespace store = sanvira::server::store;

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table that the
// slot of the same name reads row by row with QFETCH. The placeholder, schema and URI tests check
// plain string functions; the others open Database objects on targets supplied by testdb or on
// URIs built to fail. The slots share only the temporary directory, and a test that needs tables
// creates them through migrate() first.
class TestStore : public QObject {
    Q_OBJECT

    static int count(Database& db, const std::string& sql) {
        // The result of executeStep() is ignored, so the query has to return at least one row, as
        // COUNT(*) does even on an empty table.
        return db.read([&](store::Connection& c) {
            store::Statement q(c, sql);
            q.executeStep();
            return q.getColumn(0).getInt();
        });
    }

    // Shared by all the tests and deleted with the test object, so each onDisk() caller needs its
    // own file name.
    QTemporaryDir dir;

    // A database that outlives one Database object: a file, or a schema of the test cluster.
    std::string onDisk(const char* name) {
        sanvira::server::ServerOptions options;
        // named() fills in the options, and the target is read back from dbPath, so callers must
        // use the returned string and not the path built here.
        testdb::named(options, dir.filePath(QString::fromLatin1(name)).toStdString(), true);
        return options.dbPath;
    }

private Q_SLOTS:
    void placeholders_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("positional") << "SELECT a FROM t WHERE b = ? AND c = ?" << "SELECT a FROM t WHERE b = $1 AND c = $2";
        QTest::newRow("numbered") << "WHERE x = ?2 OR y = ?1 OR z = ?2" << "WHERE x = $2 OR y = $1 OR z = $2";
        // SQLite numbers a bare ? after the highest so far.
        QTest::newRow("mixed") << "VALUES (?3, ?, ?1)" << "VALUES ($3, $4, $1)";
        // Neither quoted ? may use up a number: the one real parameter is still $1, not $3.
        QTest::newRow("in a literal") << "SELECT '?', \"?\" FROM t WHERE a = ?" << "SELECT '?', \"?\" FROM t WHERE a = $1";
        // The doubled quote is one quote inside the literal, which therefore runs on past the
        // first ?.
        QTest::newRow("quote in a literal") << "SELECT 'it''s ?' WHERE a = ?" << "SELECT 'it''s ?' WHERE a = $1";
        QTest::newRow("in a comment") << "-- what? \nSELECT ?" << "-- what? \nSELECT $1";
        QTest::newRow("none") << "SELECT 1" << "SELECT 1";
    }
    void placeholders() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(store::toPgPlaceholders(sql.toStdString())), expected);
    }

    void schemaTypes_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // SQLite integers hold 64 bits while PostgreSQL's INTEGER holds 32, so keeping the name
        // would shrink the range.
        QTest::newRow("integer") << "n INTEGER NOT NULL" << "n BIGINT NOT NULL";
        QTest::newRow("real") << "monto REAL" << "monto DOUBLE PRECISION";
        QTest::newRow("blob") << "k BLOB" << "k BYTEA";
        // The "C" collation compares bytes, as SQLite does by default, so ORDER BY and comparisons
        // on text agree on both engines.
        QTest::newRow("text") << "id TEXT PRIMARY KEY" << "id TEXT COLLATE \"C\" PRIMARY KEY";
        // The whole phrase has to be handled ahead of the plain INTEGER rule; otherwise it would
        // become BIGINT PRIMARY KEY AUTOINCREMENT, which PostgreSQL rejects.
        QTest::newRow("autoincrement") << "id INTEGER PRIMARY KEY AUTOINCREMENT" << "id BIGSERIAL PRIMARY KEY";
        QTest::newRow("words only") << "CONTEXT_INTEGERS INTEGERX" << "CONTEXT_INTEGERS INTEGERX";
    }
    void schemaTypes() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(store::toPgSchema(sql.toStdString())), expected);
    }

    void uriRecognised_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("postgres");
        QTest::newRow("uri") << "postgresql://u@h:5432/db" << true;
        QTest::newRow("short scheme") << "postgres://u@h/db" << true;
        QTest::newRow("file") << "/var/lib/sanvira/sanvira.db" << false;
        QTest::newRow("memory") << ":memory:" << false;
        QTest::newRow("sqlite uri") << "file:x.db?mode=memory" << false;
    }
    void uriRecognised() {
        QFETCH(QString, target);
        QFETCH(bool, postgres);
        QCOMPARE(store::isPgUri(target.toStdString()), postgres);
    }

    // Values of every kind go in and come back the same on either engine.
    void valuesRoundTrip() {
        Database db(testdb::fresh());
        db.migrate("t-1", "CREATE TABLE v (id TEXT PRIMARY KEY, n INTEGER, r REAL, b BLOB, t TEXT)");
        // The length is explicit because the first byte is zero: 4 escaped bytes plus 7 letters
        // make 11. The literal is split because the b of "binario" is a hex digit and would be
        // read as part of \x7f.
        const std::string blob("\0\x01\xff\x7f" "binario", 11);
        const std::string text = "Ñandú \"comillas\" 'simples' ? $1 \\ fin";
        db.write([&](store::Connection& c) {
            store::Statement ins(c, "INSERT INTO v(id, n, r, b, t) VALUES (?, ?, ?, ?, ?)");
            ins.bind(1, "a");
            // This is 2^53 + 1, the first whole number a double cannot hold; a detour through
            // double would bring back 9007199254740992.
            ins.bind(2, std::int64_t{9007199254740993});
            ins.bind(3, 0.1 + 0.2);
            ins.bind(4, blob.data(), static_cast<int>(blob.size()));
            ins.bind(5, text);
            QCOMPARE(ins.exec(), 1);
            store::Statement nulls(c, "INSERT INTO v(id, n, r, b, t) VALUES (?, ?, ?, ?, ?)");
            nulls.bind(1, "b");
            // bind() with an index and no value stores NULL, here in every column but the key.
            for (int i = 2; i <= 5; ++i)
                nulls.bind(i);
            nulls.exec();
        });
        db.read([&](store::Connection& c) {
            store::Statement q(c, "SELECT n, r, b, t, n IS NULL FROM v ORDER BY id");
            QVERIFY(q.executeStep());
            QCOMPARE(q.getColumn(0).getInt64(), std::int64_t{9007199254740993});
            // QCOMPARE allows doubles a relative difference of about one part in 10^12, which
            // still tells double precision from single, good for some seven digits.
            QCOMPARE(q.getColumn(1).getDouble(), 0.1 + 0.2);
            QCOMPARE(std::string(static_cast<const char*>(q.getColumn(2).getBlob()),
                                 static_cast<std::size_t>(q.getColumn(2).getBytes())),
                     blob);
            QCOMPARE(q.getColumn(3).getString(), text);
            // IS NULL yields a boolean on PostgreSQL and an integer on SQLite; getInt() has to
            // give 0 or 1 for both.
            QCOMPARE(q.getColumn(4).getInt(), 0);
            QVERIFY(q.executeStep());
            for (int col = 0; col < 4; ++col)
                QVERIFY(q.getColumn(col).isNull());
            QCOMPARE(q.getColumn(4).getInt(), 1);
            QVERIFY(!q.executeStep());
        });
    }

    // An exception inside write() leaves nothing behind; a read nested in a write sees its rows.
    void writeIsOneTransaction() {
        Database db(testdb::fresh());
        db.migrate("t-1", "CREATE TABLE w (id TEXT PRIMARY KEY)");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.write([&](store::Connection& c) {
            store::Statement(c, "INSERT INTO w(id) VALUES ('uno')").exec();
            // A failed check returns from the lambda before the throw, so the expected exception
            // would then be missing too.
            QCOMPARE(count(db, "SELECT COUNT(*) FROM w"), 1);
            throw std::runtime_error("refused halfway");
        }));
        QCOMPARE(count(db, "SELECT COUNT(*) FROM w"), 0);
    }

    void migrationsApplyOnce() {
        const std::string target = onDisk("once.db");
        {
            // The inner scope closes this Database before the next one opens, so the second can
            // learn that t-1 ran only from what was stored.
            Database db(target);
            db.migrate("t-1", "CREATE TABLE m (id TEXT PRIMARY KEY)");
            db.write([](store::Connection& c) { store::Statement(c, "INSERT INTO m(id) VALUES ('x')").exec(); });
        }
        Database again(target);
        again.migrate("t-1", "CREATE TABLE m (id TEXT PRIMARY KEY)"); // would fail if run twice
        QCOMPARE(count(again, "SELECT COUNT(*) FROM m"), 1);
        again.refuseNewerSchema();
    }

    // A build that does not know a step the database has refuses to start, naming the step.
    void newerSchemaRefused() {
        const std::string target = onDisk("newer.db");
        {
            Database newer(target);
            newer.migrate("t-1", "CREATE TABLE n (id TEXT)");
            newer.migrate("t-2", "ALTER TABLE n ADD COLUMN extra TEXT");
        }
        Database older(target);
        // The steps given to migrate() on this object are the ones it knows, so this call has to
        // come before refuseNewerSchema(); t-2 is then the only unknown one.
        older.migrate("t-1", "CREATE TABLE n (id TEXT)");
        try {
            older.refuseNewerSchema();
            QFAIL("a newer schema was accepted");
        } catch (const std::runtime_error& e) {
            QVERIFY2(std::string(e.what()).find("\"t-2\"") != std::string::npos, e.what());
        }
    }

    // Several processes starting together on an empty database: each step is applied once, and
    // every one of them starts.
    void concurrentStartsMigrateOnce() {
        if (!testdb::onPostgres())
            QSKIP("one SQLite file belongs to one process");
        const std::string target = testdb::fresh();
        std::atomic<int> failures{0};
        std::vector<std::thread> starts;
        for (int i = 0; i < 4; ++i)
            starts.emplace_back([&] {
                // An exception leaving a thread function would end the whole program, so failures
                // are counted here and checked on the main thread after the joins.
                try {
                    Database db(target);
                    db.migrate("t-1", "CREATE TABLE c (id TEXT PRIMARY KEY)");
                    db.migrate("t-2", "CREATE TABLE d (id TEXT PRIMARY KEY)");
                    db.refuseNewerSchema();
                } catch (const std::exception& e) {
                    qWarning("start failed: %s", e.what());
                    ++failures;
                }
            });
        // The threads hold references to target and failures, and destroying an unjoined
        // std::thread terminates the program.
        for (auto& t : starts)
            t.join();
        QCOMPARE(failures.load(), 0);
        Database db(target);
        // A step recorded twice would give more than 2, a lost one fewer.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM schema_migrations WHERE name IN ('t-1', 't-2')"), 2);
    }

    // Concurrent increments of one row through several connections: none lost, none doubled.
    void conflictingWritesAllLand() {
        DatabaseOptions options{testdb::fresh()};
        // One connection for each of the four writer threads, so that a shortage of connections
        // does not keep them apart.
        options.poolSize = 4;
        Database db(options);
        db.migrate("t-1", "CREATE TABLE k (id TEXT PRIMARY KEY, n INTEGER NOT NULL)");
        db.write([](store::Connection& c) { store::Statement(c, "INSERT INTO k(id, n) VALUES ('a', 0)").exec(); });
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&] {
                for (int i = 0; i < 25; ++i)
                    db.write([](store::Connection& c) {
                        // Read, then write what was read: lost updates if two interleave unguarded.
                        store::Statement q(c, "SELECT n FROM k WHERE id = 'a'");
                        q.executeStep();
                        const auto n = q.getColumn(0).getInt64();
                        // The sum is made here and not as n = n + 1 in SQL, so the result depends
                        // on write() guarding the whole read and update. If two writers both read
                        // 7, both store 8 and the total ends at 99 instead of 4 x 25 = 100.
                        store::Statement up(c, "UPDATE k SET n = ? WHERE id = 'a'");
                        up.bind(1, n + 1);
                        up.exec();
                    });
            });
        for (auto& t : writers)
            t.join();
        QCOMPARE(count(db, "SELECT n FROM k"), 100);
    }

    // Bad targets stop the start with a reason, within the connect timeout.
    void unreachableDatabase_data() {
        QTest::addColumn<QString>("uri");
        // Chooses the exception expected: std::invalid_argument when true, store::Unavailable when
        // false.
        QTest::addColumn<bool>("invalid");
        // The bracket opening the IPv6 address is never closed, so the URI cannot be parsed at
        // all.
        QTest::newRow("malformed") << "postgresql://[::1:5432/x" << true;
        // This one parses as a URI; only the value of sslmode is unknown to libpq, so it counts as
        // unavailable and not as malformed.
        QTest::newRow("bad option") << "postgresql://localhost/x?sslmode=tal-vez" << false;
        QTest::newRow("closed port") << "postgresql://nadie@127.0.0.1:1/x?connect_timeout=2" << false;
    }
    void unreachableDatabase() {
        QFETCH(QString, uri);
        QFETCH(bool, invalid);
        try {
            // The constructor itself has to throw, since no query follows.
            Database db(uri.toStdString());
            QFAIL("connected");
        } catch (const std::invalid_argument& e) {
            QVERIFY2(invalid, e.what());
        } catch (const store::Unavailable& e) {
            QVERIFY2(!invalid, e.what());
            QVERIFY(std::string(e.what()).find("PostgreSQL") != std::string::npos);
        }
    }

    void wrongPasswordRefused() {
        if (!testdb::onPostgres())
            QSKIP("needs the test cluster");
        std::string uri = *testdb::clusterUri();
        const auto colon = uri.find(':', std::string("postgresql://").size());
        const auto at = uri.find('@');
        // Without a password the first colon found would be the one before the port, after the @,
        // or there would be none; either stops the test here.
        QVERIFY(colon != std::string::npos && at != std::string::npos && colon < at);
        uri.replace(colon + 1, at - colon - 1, "no-es-la-clave");
        try {
            Database db(uri);
            QFAIL("connected with a wrong password");
        } catch (const store::Unavailable& e) {
            // The server's reason has to reach the message. A cluster that admits this user
            // without checking the password ends at QFAIL instead.
            QVERIFY2(std::string(e.what()).find("password") != std::string::npos, e.what());
        }
    }
};

// Runs the tests under QCoreApplication, without a GUI. The moc file is included below because a
// Q_OBJECT class declared in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
