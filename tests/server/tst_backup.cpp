// Backups of a serving database and their restores: a backup taken while clients write holds
// every write acknowledged before it began, a restored server opens the sealed billing secrets
// with the same key file, no list ETag from before a restore matches after it, a backup file is
// owner-only and a failed one leaves no file, the backup route is the owner's alone, and a
// restore never writes over a database.
//
// The real sanvira-server binary for --backup and --restore, the real server over HTTP, and on
// PostgreSQL Debian's pg_dump and pg_restore on a database of the test's own.

#include "RestHarness.h"
#include "rest/Secrets.h"
#include "store/PgConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace resttest;
using sanvira::server::ServerOptions;

namespace {

constexpr int kProcessMs = 120'000; // bounds a command that ends much sooner
constexpr int kProgressMs = 120'000;

QString serverBinary() {
    return qEnvironmentVariable("SANVIRA_BINARY_DIR") + QStringLiteral("/src/server/sanvira-server");
}

const User owner{"sub-owner", "owner@backup.pe"};
constexpr const char* kSolPass = "ClaveSol-Respaldo-123";

struct Run {
    int code = -1;
    QString out, err;
    QString all() const { return out + err; }
};

// A command to its end, without the server's settings from the environment; `fileLimitKb` runs it
// under that file size limit.
Run run(const QString& program, const QStringList& args, int fileLimitKb = 0, const QString& pathFirst = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"SANVIRA_DB", "SANVIRA_DB_POOL", "SANVIRA_KEY_FILE"})
        env.remove(QLatin1String(name));
    if (!pathFirst.isEmpty())
        env.insert(QStringLiteral("PATH"), pathFirst + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    p.setProcessEnvironment(env);
    if (fileLimitKb > 0)
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"),
                                                    QStringLiteral("ulimit -f %1; exec \"$0\" \"$@\"").arg(fileLimitKb), program} +
                                            args);
    else
        p.start(program, args);
    Run r;
    if (!p.waitForFinished(kProcessMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not end");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run server(const QStringList& args, int fileLimitKb = 0, const QString& pathFirst = {}) {
    return run(serverBinary(), args, fileLimitKb, pathFirst);
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Clients creating patients without pause through the server, each on its own connection, until
// stopped; every acknowledged patient is kept in the order acknowledged.
class Writers {
public:
    struct Ack {
        std::string id, name;
    };

    Writers(int port, const std::string& token, int clients) {
        for (int c = 0; c < clients; ++c)
            m_threads.emplace_back([this, port, token, c] {
                httplib::Client http("127.0.0.1", port);
                http.set_keep_alive(true);
                http.set_read_timeout(60, 0);
                const httplib::Headers auth{{"Authorization", "Bearer " + token}};
                for (int n = 0; n < 5000 && !m_stop; ++n) {
                    const std::string name = "Escritor " + std::to_string(c) + "-" + std::to_string(n);
                    auto res = http.Post("/v1/patients", auth, Json{{"nombre", name}}.dump(), "application/json");
                    if (!res) {
                        ++m_failures;
                        return;
                    }
                    if (res->status != 201) {
                        ++m_failures;
                        continue;
                    }
                    const Json body = Json::parse(res->body, nullptr, false);
                    std::lock_guard lock(m_mutex);
                    m_acked.push_back(Ack{body.value("id", ""), name});
                }
            });
    }
    ~Writers() { stop(); }

    void stop() {
        m_stop = true;
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }
    std::vector<Ack> acked() {
        std::lock_guard lock(m_mutex);
        return m_acked;
    }
    std::size_t count() {
        std::lock_guard lock(m_mutex);
        return m_acked.size();
    }
    int failures() const { return m_failures; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_failures{0};
    std::mutex m_mutex;
    std::vector<Ack> m_acked;
    std::vector<std::thread> m_threads;
};

void pgExec(const std::string& uri, const std::string& sql) {
    sanvira::server::store::PgConnection conn(sanvira::server::store::PgSettings{uri});
    conn.exec(sql);
}

// What docs/deploy.md has an operator run after pg_restore, so no list ETag from before matches.
constexpr const char* kPgVersionsPastBefore =
    "UPDATE list_versions SET version = version + (extract(epoch FROM clock_timestamp()) * 1000)::bigint";

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<std::string> m_databases; // PostgreSQL databases made by the running test
    int m_serial = 0;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A database of the test's own named `name`: a SQLite file in the test's folder, or on
    // PostgreSQL a database of its own in the cluster (pg_dump copies a whole database), with its
    // key file where SQLite's would be.
    ServerOptions database(const QString& name) {
        ServerOptions o = Server::memory();
        const std::string file = path(name).toStdString();
        o.dbPath = file;
        if (testdb::onPostgres()) {
            const std::string db = "sanvira_backup_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
                                   std::to_string(++m_serial);
            pgExec(*testdb::clusterUri(), "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
            pgExec(*testdb::clusterUri(), "CREATE DATABASE " + db);
            m_databases.push_back(db);
            QUrl url(qs(*testdb::clusterUri()));
            url.setPath(QLatin1Char('/') + qs(db));
            o.dbPath = url.toString().toStdString();
            o.keyFile = file + ".secrets.key";
        }
        return o;
    }

    static QString keyFile(const ServerOptions& o) {
        return qs(o.keyFile.empty() ? o.dbPath + ".secrets.key" : o.keyFile);
    }

    // A backup file's name for this engine.
    QString backupPath(const QString& stem) const {
        return path(stem + (testdb::onPostgres() ? QStringLiteral(".dump") : QStringLiteral(".db")));
    }

    // `backup` restored into a new database (SQLite: the server's --restore; PostgreSQL:
    // pg_restore and the statement the deployment notes give), started with the live key file.
    // Empty options when it failed (with the reason logged).
    std::optional<ServerOptions> restore(const QString& backup, const ServerOptions& live, const QString& name) {
        ServerOptions target = database(name);
        target.keyFile = keyFile(live).toStdString();
        if (!testdb::onPostgres()) {
            const Run r = server({QStringLiteral("--restore"), backup, QStringLiteral("--db"), qs(target.dbPath),
                                  QStringLiteral("--key-file"), keyFile(live)});
            if (r.code != 0) {
                qWarning("restore: %d %s", r.code, qPrintable(r.all()));
                return std::nullopt;
            }
            if (!r.out.contains(keyFile(live))) {
                qWarning("the restore does not name the key file: %s", qPrintable(r.out));
                return std::nullopt;
            }
            return target;
        }
        const Run r = run(QStringLiteral("pg_restore"),
                          {QStringLiteral("--no-owner"), QStringLiteral("--dbname"), qs(target.dbPath), backup});
        if (r.code != 0) {
            qWarning("pg_restore: %d %s", r.code, qPrintable(r.all()));
            return std::nullopt;
        }
        pgExec(target.dbPath, kPgVersionsPastBefore);
        return target;
    }

    // The sealed SOL password of the owner's clinic, opened with the server's key.
    static std::optional<std::string> solPassword(Server& s) {
        auto& ctx = s.server.context();
        const auto [clinic, sealed] = ctx.db->read([](sanvira::server::store::Connection& db) {
            sanvira::server::store::Statement q(db, "SELECT clinic_id, sol_pass FROM billing_configs");
            if (!q.executeStep())
                return std::pair<std::string, std::string>();
            const auto column = q.getColumn(1);
            return std::pair(q.getColumn(0).getString(),
                             std::string(static_cast<const char*>(column.getBlob()), column.getBytes()));
        });
        if (sealed.empty())
            return std::nullopt;
        return ctx.secrets->open(sealed, clinic + "/sol_pass");
    }

    bool havePgTools() const {
        return !QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pg_restore")).isEmpty();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(serverBinary()), qPrintable(serverBinary()));
    }

    void init() {
        if (testdb::onPostgres() && !havePgTools())
            QSKIP("pg_dump or pg_restore is not installed");
    }

    void cleanup() {
        for (const std::string& db : m_databases)
            try {
                pgExec(*testdb::clusterUri(), "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
            } catch (...) {
            }
        m_databases.clear();
    }

    // 8 clients write patients through the server while a backup is taken, by the command line
    // (another process) or by the owner's route (inside the serving process). The backup, restored
    // into a new database, holds every patient acknowledged before the backup began, and the
    // server started on it opens the billing secrets sealed before, with the same key file.
    void backupWhileWritingHoldsEveryEarlierWrite_data() {
        QTest::addColumn<bool>("byRoute");
        QTest::newRow("command line") << false;
        QTest::newRow("route") << true;
    }
    void backupWhileWritingHoldsEveryEarlierWrite() {
        QFETCH(bool, byRoute);
        const QString tag = byRoute ? QStringLiteral("route") : QStringLiteral("cli");
        ServerOptions options = database(QStringLiteral("live-%1.db").arg(tag));
        const QString folder = path(QStringLiteral("backups-%1/inner").arg(tag));
        if (byRoute)
            options.backupDir = folder.toStdString();
        Server live(options);
        if (byRoute)
            QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(live.put("/v1/billing/config", owner, Json{{"solUser", "USUARIO1"}, {"solPass", kSolPass}}).status, 200);

        Writers writers(live.port, live.token(owner), 8);
        QVERIFY2(QTest::qWaitFor([&] { return writers.count() >= 150 || writers.failures() > 0; }, kProgressMs),
                 "the writers made no progress");
        QCOMPARE(writers.failures(), 0);
        const std::vector<Writers::Ack> before = writers.acked();

        QString backup;
        if (byRoute) {
            const Reply r = live.post("/v1/admin/backup", owner, Json::object());
            QCOMPARE(r.status, 201);
            const QString name = qs(r.body["file"].get<std::string>());
            QVERIFY2(!name.contains(QLatin1Char('/')), qPrintable(name));
            QVERIFY(name.startsWith(QStringLiteral("sanvira-")));
            backup = folder + QLatin1Char('/') + name;
            QCOMPARE(r.body["size"].get<qint64>(), QFileInfo(backup).size());
            QCOMPARE(qs(r.body["keyFile"].get<std::string>()), QFileInfo(keyFile(options)).fileName());
            QVERIFY(qs(r.body["notice"].get<std::string>()).contains(QFileInfo(keyFile(options)).fileName()));
            QCOMPARE(entries(folder), QStringList{name}); // no temporary file left beside it
        } else {
            backup = backupPath(QStringLiteral("copy-cli"));
            QString recorder;
            if (testdb::onPostgres()) {
                // pg_dump as started by the server: its arguments and whether it had a password in
                // its environment are recorded, then the real one runs.
                recorder = path(QStringLiteral("recorder"));
                QVERIFY(QDir().mkpath(recorder));
                QFile script(recorder + QStringLiteral("/pg_dump"));
                QVERIFY(script.open(QIODevice::WriteOnly));
                script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\n"
                                            "[ -n \"$PGPASSWORD\" ] && echo yes > '%1/env'\nexec '%2' \"$@\"\n")
                                 .arg(recorder, QStandardPaths::findExecutable(QStringLiteral("pg_dump")))
                                 .toUtf8());
                script.close();
                QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            }
            const QStringList args{QStringLiteral("--backup"), backup, QStringLiteral("--db"), qs(options.dbPath),
                                   QStringLiteral("--key-file"), keyFile(options)};
            const Run r = server(args, 0, recorder);
            QVERIFY2(r.code == 0, qPrintable(r.all()));
            QVERIFY2(r.out.contains(keyFile(options)), qPrintable(r.out));
            QVERIFY2(r.out.contains(QStringLiteral("cannot open those secrets")), qPrintable(r.out));
            if (testdb::onPostgres()) {
                QVERIFY2(r.out.contains(QStringLiteral("environment")), qPrintable(r.out));
                QFile recorded(recorder + QStringLiteral("/args"));
                QVERIFY(recorded.open(QIODevice::ReadOnly));
                const QByteArray pgArgs = recorded.readAll();
                const QString password = QUrl(qs(*testdb::clusterUri())).password();
                QVERIFY(!password.isEmpty());
                QVERIFY2(!pgArgs.contains(password.toUtf8()), "the password is on pg_dump's command line");
                QVERIFY(!pgArgs.contains("password="));
                QVERIFY(QFile::exists(recorder + QStringLiteral("/env")));
            }
        }
        writers.stop();
        QCOMPARE(writers.failures(), 0);
        QCOMPARE(modeOf(backup), 0600);
        if (testdb::onPostgres()) {
            const Run listed = run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), backup});
            QVERIFY2(listed.code == 0, qPrintable(listed.all()));
            QVERIFY(listed.out.contains(QStringLiteral("TABLE public patients")));
        }

        const auto restored = restore(backup, options, QStringLiteral("restored-%1.db").arg(tag));
        QVERIFY(restored);
        if (!testdb::onPostgres())
            QCOMPARE(modeOf(qs(restored->dbPath)), 0600);
        Server again(*restored);
        const Reply list = again.get("/v1/patients", owner);
        QCOMPARE(list.status, 200);
        std::map<std::string, std::string> stored;
        for (const Json& p : list.items())
            stored[p["id"].get<std::string>()] = p["nombre"].get<std::string>();
        QStringList missing;
        for (const auto& a : before)
            if (stored[a.id] != a.name)
                missing << qs(a.name);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("acknowledged before the backup, missing after the restore: ") +
                                               missing.join(QStringLiteral(", "))));
        QCOMPARE(solPassword(again), std::optional<std::string>(kSolPass));
        QCOMPARE(js(again.get("/v1/billing/config", owner).body["hasSolCredentials"]), js(Json(true)));
    }

    // A client's list ETag from before a restore is never answered 304 by the restored server,
    // even though the restored lists were built from the very versions that tag names; the tags
    // the restored server gives are kept as ever.
    void etagsFromBeforeDoNotMatchAfterARestore_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("patients") << QStringLiteral("/v1/patients");
        QTest::newRow("income") << QStringLiteral("/v1/income");
        QTest::newRow("clinical records") << QStringLiteral("/v1/clinical-records");
        QTest::newRow("appointments") << QStringLiteral("/v1/appointments?from=2025-03-01&to=2025-03-31");
    }
    void etagsFromBeforeDoNotMatchAfterARestore() {
        QFETCH(QString, list);
        const std::string path = list.toStdString();
        const ServerOptions options = database(QStringLiteral("tags-%1.db").arg(QTest::currentDataTag()).replace(' ', '-'));
        const httplib::Headers none;
        std::string etag;
        const QString backup = backupPath(QStringLiteral("tags-%1").arg(++m_serial));
        {
            Server live(options);
            QVERIFY(!live.createPatient(owner, "Antes De La Copia").empty());
            QCOMPARE(live.post("/v1/income", owner, Json{{"monto", 10}, {"metodo", "yape"}, {"fecha", "2025-03-01"}}).status, 201);
            const Reply first = live.get(path, owner);
            QCOMPARE(first.status, 200);
            etag = first.header("ETag");
            QVERIFY(!etag.empty());
            QCOMPARE(live.send("GET", path, owner, std::nullopt, {}, {{"If-None-Match", etag}}).status, 304);
            const Run r = server({QStringLiteral("--backup"), backup, QStringLiteral("--db"), qs(options.dbPath),
                                  QStringLiteral("--key-file"), keyFile(options)});
            QVERIFY2(r.code == 0, qPrintable(r.all()));
        }
        const auto restored = restore(backup, options, QStringLiteral("tags-restored-%1.db").arg(m_serial));
        QVERIFY(restored);
        Server again(*restored);
        const Reply after = again.send("GET", path, owner, std::nullopt, {}, {{"If-None-Match", etag}});
        QCOMPARE(after.status, 200);
        QVERIFY(after.header("ETag") != etag);
        QCOMPARE(again.send("GET", path, owner, std::nullopt, {}, {{"If-None-Match", after.header("ETag")}}).status, 304);
    }

    // A backup that cannot be written whole exits 1 with the reason and leaves no file: neither
    // under the name asked for nor a temporary one beside it.
    void failedBackupLeavesNoFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder is a file") << QStringLiteral("folder is a file");
        QTest::newRow("folder missing") << QStringLiteral("folder missing");
        QTest::newRow("file size limit") << QStringLiteral("file size limit");
        QTest::newRow("target exists") << QStringLiteral("target exists");
    }
    void failedBackupLeavesNoFile() {
        QFETCH(QString, how);
        const ServerOptions options = database(QStringLiteral("failing-%1.db").arg(++m_serial));
        Server live(options); // serving while the backup fails
        for (int i = 0; i < 20; ++i)
            QVERIFY(!live.createPatient(owner, "Paciente " + std::to_string(i)).empty());
        const QString folder = path(QStringLiteral("failing-%1").arg(m_serial));
        QVERIFY(QDir().mkpath(folder));
        QString target = folder + QStringLiteral("/copy.db");
        int limit = 0;
        if (how == QStringLiteral("folder is a file")) {
            QFile blocker(folder + QStringLiteral("/file"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
            target = folder + QStringLiteral("/file/copy.db");
        } else if (how == QStringLiteral("folder missing")) {
            target = folder + QStringLiteral("/missing/copy.db");
        } else if (how == QStringLiteral("file size limit")) {
            limit = 4; // KiB: the copy fails part-way
        } else {
            QFile existing(target);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("an older backup");
        }
        const QStringList before = entries(folder);
        const Run r = server({QStringLiteral("--backup"), target, QStringLiteral("--db"), qs(options.dbPath),
                              QStringLiteral("--key-file"), keyFile(options)},
                             limit);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("backup failed")), qPrintable(r.all()));
        QCOMPARE(entries(folder), before);
        if (how == QStringLiteral("target exists")) {
            QFile existing(target);
            QVERIFY(existing.open(QIODevice::ReadOnly));
            QCOMPARE(existing.readAll(), QByteArray("an older backup"));
        } else {
            QVERIFY(!QFile::exists(target));
        }
    }

    // The route's folder gone bad under a running server: an error answer and no file.
    void failedRouteBackupLeavesNoFile() {
        ServerOptions options = database(QStringLiteral("route-failing.db"));
        const QString folder = path(QStringLiteral("route-failing"));
        options.backupDir = folder.toStdString();
        Server live(options);
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
        blocker.close();
        const Reply r = live.post("/v1/admin/backup", owner, Json::object());
        QCOMPARE(r.status, 500);
        QVERIFY(!r.error().empty());
        QVERIFY(r.raw.find(m_dir.path().toStdString()) == std::string::npos); // no server path in the answer
        QFile after(folder);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("not a folder"));
        QCOMPARE(entries(m_dir.path()).filter(QStringLiteral(".part-")), QStringList());
    }

    // Only the clinic's owner may have the database copied; without --backup-dir the route says
    // backups are off.
    void backupRouteIsTheOwnersAlone_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<int>("status");
        QTest::newRow("admin") << QStringLiteral("admin") << true << 403;
        QTest::newRow("medico") << QStringLiteral("medico") << true << 403;
        QTest::newRow("recepcion") << QStringLiteral("recepcion") << true << 403;
        QTest::newRow("signed out") << QString() << true << 401;
        QTest::newRow("owner without folder") << QStringLiteral("owner") << false << 404;
        QTest::newRow("owner") << QStringLiteral("owner") << true << 201;
    }
    void backupRouteIsTheOwnersAlone() {
        QFETCH(QString, role);
        QFETCH(bool, withFolder);
        QFETCH(int, status);
        ServerOptions options = database(QStringLiteral("roles-%1.db").arg(++m_serial));
        const QString folder = path(QStringLiteral("roles-%1").arg(m_serial));
        if (withFolder)
            options.backupDir = folder.toStdString();
        Server live(options);
        QCOMPARE(live.get("/v1/profile", owner).status, 200);
        std::optional<User> caller;
        if (role == QStringLiteral("owner"))
            caller = owner;
        else if (!role.isEmpty())
            caller = live.member(owner, "persona" + std::to_string(m_serial), role.toStdString());
        const Reply r = live.post("/v1/admin/backup", caller, Json::object());
        QCOMPARE(r.status, status);
        if (status != 201) {
            QVERIFY(!r.error().empty());
            QVERIFY(!withFolder || entries(folder).isEmpty());
        } else {
            QCOMPARE(entries(folder).size(), qsizetype(1));
        }
    }

    // A restore writes only where no database is: a path that exists with anything in it (the
    // live database above all) is refused and left as it was, as is a restore without the key
    // file or from a file that is no database. An empty file is restored into.
    void restoreNeverWritesOverADatabase_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("target not empty") << QStringLiteral("target not empty") << 1;
        QTest::newRow("target is the live database") << QStringLiteral("live") << 1;
        QTest::newRow("no key file") << QStringLiteral("no key file") << 1;
        QTest::newRow("not a database") << QStringLiteral("not a database") << 1;
        QTest::newRow("empty target file") << QStringLiteral("empty target") << 0;
        QTest::newRow("new path") << QStringLiteral("new path") << 0;
    }
    void restoreNeverWritesOverADatabase() {
        SKIP_ON_POSTGRES("a PostgreSQL dump is restored with pg_restore");
        QFETCH(QString, how);
        QFETCH(int, code);
        const int n = ++m_serial;
        const QString live = path(QStringLiteral("restore-live-%1.db").arg(n));
        ServerOptions options = database(QFileInfo(live).fileName());
        {
            Server s(options);
            QVERIFY(!s.createPatient(owner, "Paciente Guardado").empty());
        }
        QString backup = path(QStringLiteral("restore-copy-%1.db").arg(n));
        const Run made = server({QStringLiteral("--backup"), backup, QStringLiteral("--db"), live});
        QVERIFY2(made.code == 0, qPrintable(made.all()));

        QString target = path(QStringLiteral("restore-target-%1.db").arg(n));
        QString key = keyFile(options);
        QByteArray kept;
        if (how == QStringLiteral("target not empty")) {
            kept = "someone's data";
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kept);
        } else if (how == QStringLiteral("live")) {
            target = live;
            QFile f(live);
            QVERIFY(f.open(QIODevice::ReadOnly));
            kept = f.readAll();
        } else if (how == QStringLiteral("no key file")) {
            key = path(QStringLiteral("no-such-key-%1").arg(n));
        } else if (how == QStringLiteral("not a database")) {
            backup = path(QStringLiteral("garbage-%1.db").arg(n));
            QFile f(backup);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else if (how == QStringLiteral("empty target")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QStringList before = entries(m_dir.path());
        const Run r = server({QStringLiteral("--restore"), backup, QStringLiteral("--db"), target, QStringLiteral("--key-file"), key});
        QVERIFY2(r.code == code, qPrintable(r.all()));
        if (code != 0) {
            QVERIFY2(r.err.contains(QStringLiteral("restore failed")), qPrintable(r.all()));
            QCOMPARE(entries(m_dir.path()), before);
            if (!kept.isEmpty()) {
                QFile f(target);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), kept);
            }
            if (how == QStringLiteral("no key file"))
                QVERIFY(!QFile::exists(key));
            return;
        }
        ServerOptions restored = options;
        restored.dbPath = target.toStdString();
        restored.keyFile = key.toStdString();
        Server again(restored);
        const Reply list = again.get("/v1/patients", owner);
        QCOMPARE(list.items().size(), std::size_t(1));
        QCOMPARE(qs(list.items()[0]["nombre"].get<std::string>()), QStringLiteral("Paciente Guardado"));
    }

    // Bad use of the two commands exits 2 (usage) or 1 (what cannot be done) with a message.
    void commandLineMistakes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("both at once") << QStringList{QStringLiteral("--backup"), QStringLiteral("a.db"),
                                                     QStringLiteral("--restore"), QStringLiteral("b.db")}
                                      << 2 << QStringLiteral("one at a time");
        QTest::newRow("backup without a file") << QStringList{QStringLiteral("--backup")} << 2 << QStringLiteral("needs a value");
        QTest::newRow("backup dir without a folder") << QStringList{QStringLiteral("--backup-dir")} << 2
                                                     << QStringLiteral("needs a value");
        QTest::newRow("restore into postgresql")
            << QStringList{QStringLiteral("--restore"), QStringLiteral("x.dump"), QStringLiteral("--db"),
                           QStringLiteral("postgresql://nobody@127.0.0.1:1/none"), QStringLiteral("--key-file"),
                           QStringLiteral("k")}
            << 1 << QStringLiteral("pg_restore");
        QTest::newRow("backup of memory") << QStringList{QStringLiteral("--backup"), QStringLiteral("m.db"),
                                                         QStringLiteral("--db"), QStringLiteral(":memory:")}
                                          << 1 << QStringLiteral("only a database in a file");
    }
    void commandLineMistakes() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        const Run r = server(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
