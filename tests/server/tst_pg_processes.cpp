// Two sanvira-server processes on one PostgreSQL database behave as one server: receipt numbers
// and bookings raced through both are decided by the database, a write or a token of one is good
// at the other, a process killed or PostgreSQL restarted under load loses nothing acknowledged,
// and bad start input ends the process with a message instead of a hang.
//
// Real processes over real HTTP. Each test function has a database of its own in the shared
// cluster (SANVIRA_TEST_PG_URI_FILE); the restart test starts a cluster of its own.

#include "RestHarness.h"
#include "auth/identity/Srp.h"
#include "seed/DemoSeed.h"

#include <libpq-fe.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using resttest::Json;
using resttest::Reply;
using resttest::qs;

namespace {

// Bounds on waits that end much sooner, so a fault fails the test instead of hanging it.
constexpr int kStartMs = 60'000;     // a process to listen, or to end on bad input
constexpr int kProgressMs = 120'000; // a load to make the progress a step waits for

QString serverBinary() {
    return qEnvironmentVariable("SANVIRA_BINARY_DIR") + QStringLiteral("/src/server/sanvira-server");
}
QString clusterScript() {
    return qEnvironmentVariable("SANVIRA_SOURCE_DIR") + QStringLiteral("/scripts/pg-test-cluster.sh");
}

// One statement through libpq; "" when it worked, else why not.
QString execSql(const QString& uri, const QString& sql) {
    PGconn* conn = PQconnectdb(uri.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* res = PQexec(conn, sql.toUtf8().constData());
        ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
    }
    const QString error = ok ? QString() : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PQfinish(conn);
    return ok ? QString() : error.isEmpty() ? QStringLiteral("failed") : error;
}

QString withDatabase(const QString& uri, const QString& name) {
    QUrl url(uri);
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

httplib::Client client(int port) {
    httplib::Client http("127.0.0.1", port);
    http.set_connection_timeout(10, 0);
    http.set_read_timeout(60, 0);
    return http;
}

// One request; status 0 when no answer came.
Reply send(httplib::Client& http, const std::string& method, const std::string& path, const std::string& bearer = {},
           const std::optional<Json>& body = std::nullopt, httplib::Headers headers = {},
           const std::string& contentType = "application/json") {
    if (!bearer.empty())
        headers.emplace("Authorization", "Bearer " + bearer);
    const std::string payload = body ? body->dump() : std::string();
    auto res = method == "POST" ? http.Post(path, headers, payload, contentType) : http.Get(path, headers);
    Reply r;
    if (!res) {
        r.raw = httplib::to_string(res.error());
        return r;
    }
    r.status = res->status;
    r.raw = res->body;
    r.headers = res->headers;
    r.body = Json::parse(res->body, nullptr, false);
    return r;
}

// The same on a connection of its own.
Reply send(int port, const std::string& method, const std::string& path, const std::string& bearer = {},
           const std::optional<Json>& body = std::nullopt, httplib::Headers headers = {},
           const std::string& contentType = "application/json") {
    httplib::Client http = client(port);
    return send(http, method, path, bearer, body, std::move(headers), contentType);
}

struct Tokens {
    std::string id, access, refresh;
};

// A user-pool call to the identity emulator at `port`, with the default client id.
Reply userPool(int port, const std::string& operation, Json body) {
    body["ClientId"] = sanvira::server::ServerOptions().clientId;
    return send(port, "POST", "/", {}, body, {{"X-Amz-Target", "AWSCognitoIdentityProviderService." + operation}},
                "application/x-amz-json-1.1");
}

// Signed in by SRP at `port`, as the desktop client does it; empty tokens when refused.
Tokens signIn(int port, const std::string& email, const std::string& password) {
    srp::Client client;
    const Reply challenge = userPool(port, "InitiateAuth",
                                     Json{{"AuthFlow", "USER_SRP_AUTH"},
                                          {"AuthParameters", Json{{"USERNAME", email}, {"SRP_A", client.largeAHex()}}}});
    if (challenge.status != 200)
        return {};
    const Json& p = challenge.body["ChallengeParameters"];
    const std::string userId = p["USER_ID_FOR_SRP"].get<std::string>();
    const std::string block = p["SECRET_BLOCK"].get<std::string>();
    const std::string timestamp = srp::timestamp(std::chrono::system_clock::now());
    const std::string signature = client.passwordClaimSignature(
        srp::poolName(sanvira::server::ServerOptions().userPoolId), userId, password, p["SALT"].get<std::string>(),
        p["SRP_B"].get<std::string>(), block, timestamp);
    const Reply r = userPool(port, "RespondToAuthChallenge",
                             Json{{"ChallengeName", "PASSWORD_VERIFIER"},
                                  {"ChallengeResponses", Json{{"USERNAME", userId},
                                                              {"PASSWORD_CLAIM_SECRET_BLOCK", block},
                                                              {"TIMESTAMP", timestamp},
                                                              {"PASSWORD_CLAIM_SIGNATURE", signature}}},
                                  {"Session", challenge.body.value("Session", "")}});
    if (r.status != 200)
        return {};
    const Json& result = r.body["AuthenticationResult"];
    return {result.value("IdToken", ""), result.value("AccessToken", ""), result.value("RefreshToken", "")};
}

Tokens demoOwner(int port) {
    return signIn(port, sanvira::server::seed::kDemoOwnerEmail, sanvira::server::seed::kDemoPassword);
}

// A sanvira-server process; its output goes to files in the test's private folder (a full pipe
// nobody reads would stall it).
class ServerProcess {
public:
    ServerProcess(const QString& folder, const QString& name)
        : m_out(folder + QLatin1Char('/') + name + QStringLiteral(".out")),
          m_err(folder + QLatin1Char('/') + name + QStringLiteral(".err")) {}
    ~ServerProcess() { stop(); }

    // Started and listening; false (with the output in output()) when it ended or did not listen.
    bool start(const QStringList& args, const QProcessEnvironment& env) {
        launch(args, env);
        return waitListening();
    }
    void launch(const QStringList& args, const QProcessEnvironment& env) {
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(m_out, QIODevice::Append);
        m_process.setStandardErrorFile(m_err, QIODevice::Append);
        m_earlier = read(m_out).size(); // a process started again appends
        port = 0;
        m_process.start(serverBinary(), args + QStringList{QStringLiteral("--port"), QStringLiteral("0")});
    }
    bool waitListening() {
        static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
        const bool ended = QTest::qWaitFor(
            [&] {
                const auto match = listening.match(read(m_out).mid(m_earlier));
                if (match.hasMatch())
                    port = match.captured(1).toInt();
                return port > 0 || m_process.state() == QProcess::NotRunning;
            },
            kStartMs);
        return ended && port > 0 && running();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    void kill() {
        m_process.kill(); // SIGKILL
        m_process.waitForFinished(kStartMs);
        port = 0;
    }
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(kStartMs))
                kill();
        }
        port = 0;
    }
    QByteArray output() const { return read(m_out) + read(m_err); }

    int port = 0;

private:
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString m_out, m_err;
    qsizetype m_earlier = 0;
    QProcess m_process;
};

// The environment of a server without the settings the test means to give it.
QProcessEnvironment cleanEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"SANVIRA_DB", "SANVIRA_DB_POOL", "SANVIRA_KEY_FILE"})
        env.remove(QLatin1String(name));
    return env;
}

// Clients creating patients without pause, each through one process on one kept-alive connection,
// until stopped or their transport fails (the process is gone); every answer is kept.
class PatientWriters {
public:
    struct Answer {
        int port = 0;
        int status = 0;
        std::string name, id, raw;
        bool jsonError = false; // {"error": "<text>"}
    };

    // `tokens`: the ID token to send to each port.
    PatientWriters(std::vector<int> ports, std::map<int, std::string> tokens, std::string tag) : m_tokens(std::move(tokens)) {
        for (std::size_t i = 0; i < ports.size(); ++i)
            m_threads.emplace_back([this, port = ports[i], prefix = tag + " c" + std::to_string(i) + " n"] {
                httplib::Client http = client(port);
                http.set_keep_alive(true);
                for (int n = 0; n < kMaxPerClient && !m_stop; ++n) {
                    Answer a;
                    a.port = port;
                    a.name = prefix + std::to_string(n);
                    const Reply r = send(http, "POST", "/v1/patients", m_tokens.at(port), Json{{"nombre", a.name}});
                    a.status = r.status;
                    a.raw = r.raw;
                    if (r.status == 201 && r.body.is_object() && r.body.contains("id") && r.body["id"].is_string())
                        a.id = r.body["id"].get<std::string>();
                    a.jsonError = !r.error().empty();
                    std::lock_guard lock(m_mutex);
                    m_answers.push_back(a);
                    if (!a.id.empty())
                        ++m_acked[port];
                    if (r.status == 0)
                        return;
                }
            });
    }
    ~PatientWriters() { stop(); }

    void stop() {
        m_stop = true;
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }
    int acked(int port) {
        std::lock_guard lock(m_mutex);
        return m_acked[port];
    }
    std::vector<Answer> answers() {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    static constexpr int kMaxPerClient = 5000; // bounds a load nobody stops
    const std::map<int, std::string> m_tokens;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<int, int> m_acked;
    std::vector<Answer> m_answers;
    std::vector<std::thread> m_threads;
};

// The acknowledged patients missing from what `port` lists, as text ("" when none).
QString missingPatients(int port, const std::string& token, const std::vector<PatientWriters::Answer>& answers) {
    const Reply list = send(port, "GET", "/v1/patients", token);
    if (list.status != 200)
        return QStringLiteral("listing answered %1: %2").arg(list.status).arg(qs(list.raw));
    std::map<std::string, std::string> stored;
    for (const Json& p : list.items())
        stored[p["id"].get<std::string>()] = p["nombre"].get<std::string>();
    QStringList missing;
    for (const auto& a : answers)
        if (!a.id.empty() && stored[a.id] != a.name)
            missing << qs(a.name + " (" + a.id + ")");
    return missing.isEmpty() ? QString() : missing.join(QStringLiteral(", "));
}

} // namespace

class TestPgProcesses : public QObject {
    Q_OBJECT

    QString m_cluster; // the shared cluster's URI
    QTemporaryDir m_dir;
    QStringList m_databases;
    std::unique_ptr<ServerProcess> a, b;

    // A database of its own for the running test, in `cluster`; its URI, "" on failure.
    QString newDatabase(const QString& cluster) {
        static int serial = 0;
        const QString name = QStringLiteral("sanvira_processes_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        const QString error = execSql(cluster, QStringLiteral("CREATE DATABASE ") + name);
        if (!error.isEmpty()) {
            qWarning("CREATE DATABASE: %s", qPrintable(error));
            return {};
        }
        if (cluster == m_cluster)
            m_databases << name;
        return withDatabase(cluster, name);
    }

    QString keyFile(const QString& database) const {
        return m_dir.filePath(QUrl(database).path().mid(1) + QStringLiteral(".key"));
    }

    // The second process takes its settings from the environment (the first from its options),
    // with a pool smaller than the clients it serves.
    QProcessEnvironment secondEnvironment(const QString& database) const {
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("SANVIRA_DB"), database);
        env.insert(QStringLiteral("SANVIRA_KEY_FILE"), keyFile(database));
        env.insert(QStringLiteral("SANVIRA_DB_POOL"), QStringLiteral("3"));
        return env;
    }

    // The demo owner signed in at each process (the tokens of one at the other have their own test),
    // by port; empty when a sign-in failed.
    std::map<int, std::string> signedIn() {
        std::map<int, std::string> tokens;
        for (const auto* p : {a.get(), b.get()}) {
            const std::string token = demoOwner(p->port).id;
            if (token.empty())
                return {};
            tokens[p->port] = token;
        }
        return tokens;
    }

    // Both processes answer for one public address, as behind a reverse proxy.
    static QStringList sharedArgs() { return {QStringLiteral("--public-url"), QStringLiteral("https://clinicas.example.pe")}; }

    // Two processes on `database`: the first seeds the demo clinic (and makes the key file), the
    // second starts once the first listens.
    bool startPair(const QString& database) {
        a = std::make_unique<ServerProcess>(m_dir.path(), QStringLiteral("a"));
        b = std::make_unique<ServerProcess>(m_dir.path(), QStringLiteral("b"));
        if (!a->start(sharedArgs() + QStringList{QStringLiteral("--db"), database, QStringLiteral("--key-file"),
                                                 keyFile(database), QStringLiteral("--demo")},
                      cleanEnvironment())) {
            qWarning("the first process did not start:\n%s", a->output().constData());
            return false;
        }
        if (!b->start(sharedArgs(), secondEnvironment(database))) {
            qWarning("the second process did not start:\n%s", b->output().constData());
            return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QFile uri(qEnvironmentVariable("SANVIRA_TEST_PG_URI_FILE"));
        QVERIFY2(uri.open(QIODevice::ReadOnly),
                 "SANVIRA_TEST_PG_URI_FILE names no readable file: run through ctest (fixture pg_cluster)");
        m_cluster = QString::fromUtf8(uri.readAll()).trimmed();
        QVERIFY(m_cluster.startsWith(QStringLiteral("postgresql://")));
        QVERIFY2(QFile::exists(serverBinary()), qPrintable(serverBinary()));
        QVERIFY(m_dir.isValid());
    }

    void cleanup() {
        a.reset();
        b.reset();
        for (const QString& name : std::as_const(m_databases))
            execSql(m_cluster, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        m_databases.clear();
    }

    // Two processes started at one moment on an empty database, the key file not made yet: they
    // agree on the schema and on one key, and an account registered through one is confirmed
    // through the other and signs in through the first.
    void twoProcessesStartTogetherOnAnEmptyDatabase() {
        const QString database = newDatabase(m_cluster);
        QVERIFY(!database.isEmpty());
        a = std::make_unique<ServerProcess>(m_dir.path(), QStringLiteral("a"));
        b = std::make_unique<ServerProcess>(m_dir.path(), QStringLiteral("b"));
        const QStringList args = sharedArgs() + QStringList{QStringLiteral("--db"), database, QStringLiteral("--key-file"),
                                                            keyFile(database), QStringLiteral("--dev-outbox")};
        a->launch(args, cleanEnvironment());
        b->launch(args, cleanEnvironment());
        QVERIFY2(a->waitListening(), a->output().constData());
        QVERIFY2(b->waitListening(), b->output().constData());

        const std::string email = "ana.torres@clinica.pe";
        const std::string password = "Secreto123";
        QCOMPARE(userPool(a->port, "SignUp", Json{{"Username", email}, {"Password", password}}).status, 200);
        const Reply outbox = send(a->port, "GET", "/dev/outbox?email=" + httplib::detail::encode_query_param(email));
        QCOMPARE(outbox.status, 200);
        QVERIFY(!outbox.items().empty());
        const std::string code = outbox.items()[0]["code"].get<std::string>();
        QCOMPARE(userPool(b->port, "ConfirmSignUp", Json{{"Username", email}, {"ConfirmationCode", code}}).status, 200);
        const std::string token = signIn(a->port, email, password).id;
        QVERIFY(!token.empty());
        QCOMPARE(send(a->port, "GET", "/v1/clinic", token).status, 200);
    }

    // 8 clients emit boletas and facturas through both processes at once: in each series every
    // number from 1 up is given exactly once, and every number a client was given is stored.
    void receiptNumbersAreUniqueAndGaplessAcrossProcesses() {
        const QString database = newDatabase(m_cluster);
        QVERIFY(!database.isEmpty());
        QVERIFY(startPair(database));
        const auto token = signedIn();
        QVERIFY(!token.empty());
        QCOMPARE(resttest::js(send(b->port, "GET", "/v1/billing/config", token.at(b->port)).body["ready"]), resttest::js(Json(true)));

        constexpr int kClients = 8;
        constexpr int kPerClient = 40;
        std::mutex mutex;
        std::vector<std::pair<std::string, std::string>> issued; // numero, id
        QStringList failures;
        std::latch ready(kClients);
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                const int port = c % 2 ? b->port : a->port;
                ready.arrive_and_wait();
                for (int n = 0; n < kPerClient; ++n) {
                    const bool invoiceRequest = (c + n) % 2;
                    const Json customer = invoiceRequest
                                             ? Json{{"tipoDoc", "6"}, {"numDoc", "20512345678"}, {"rznSocial", "INVERSIONES"}}
                                             : Json{{"tipoDoc", "1"}, {"numDoc", "45872136"}, {"rznSocial", "María Quispe"}};
                    const Reply r = send(port, "POST", "/v1/invoices", token.at(port),
                                         Json{{"tipoDoc", invoiceRequest ? "01" : "03"},
                                              {"monto", 10 + n},
                                              {"descripcion", "Consulta"},
                                              {"incomeId", nullptr},
                                              {"patientId", nullptr},
                                              {"cliente", customer}});
                    std::lock_guard lock(mutex);
                    if (r.status == 201)
                        issued.emplace_back(r.body["numero"].get<std::string>(), r.body["id"].get<std::string>());
                    else
                        failures << QStringLiteral("port %1: %2 %3").arg(port).arg(r.status).arg(qs(r.raw));
                }
            });
        for (auto& t : clients)
            t.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(issued.size(), std::size_t(kClients * kPerClient));

        std::set<std::string> given;
        for (const auto& [number, id] : issued)
            QVERIFY2(given.insert(number).second, qPrintable(qs("given twice: " + number)));

        // Both processes list the same receipts.
        std::map<std::string, std::string> stored; // numero → id
        std::map<std::string, std::vector<long>> bySeries;
        for (const int port : {a->port, b->port}) {
            const Reply list = send(port, "GET", "/v1/invoices", token.at(port));
            QCOMPARE(list.status, 200);
            std::map<std::string, std::string> listed;
            for (const Json& r : list.items()) {
                const std::string number = r["numero"].get<std::string>();
                QVERIFY2(listed.emplace(number, r["id"].get<std::string>()).second,
                         qPrintable(qs("stored twice: " + number)));
            }
            if (port == a->port)
                stored = listed;
            QVERIFY(listed == stored);
        }
        for (const auto& [number, id] : stored) {
            const auto dash = number.find('-');
            QVERIFY2(dash != std::string::npos, number.c_str());
            bySeries[number.substr(0, dash)].push_back(std::stol(number.substr(dash + 1)));
        }
        QCOMPARE(bySeries.size(), std::size_t(2));
        for (auto& [series, numbers] : bySeries) {
            std::sort(numbers.begin(), numbers.end());
            for (std::size_t i = 0; i < numbers.size(); ++i)
                QVERIFY2(numbers[i] == static_cast<long>(i + 1),
                         qPrintable(QStringLiteral("%1: number %2 where %3 was due").arg(qs(series)).arg(numbers[i]).arg(i + 1)));
        }
        for (const auto& [number, id] : issued)
            QVERIFY2(stored[number] == id, qPrintable(qs("not stored as given: " + number)));
    }

    // Visitors take the same free time through the two processes at once: one gets it, the
    // other the usual answer, and neither process offers the time again.
    void oneSlotBookedThroughBothProcesses() {
        const QString database = newDatabase(m_cluster);
        QVERIFY(!database.isEmpty());
        QVERIFY(startPair(database));
        const std::string base = std::string("/v1/public/booking/") + sanvira::server::seed::kDemoSlug;

        // The first day ahead with times free.
        std::string date;
        std::vector<std::string> times;
        for (int ahead = 1; ahead <= 14 && times.size() < 4; ++ahead) {
            date = QDate::currentDate().addDays(ahead).toString(Qt::ISODate).toStdString();
            const Reply r = send(a->port, "GET", base + "/slots?date=" + date);
            QCOMPARE(r.status, 200);
            times = r.body["available"].get<std::vector<std::string>>();
        }
        QVERIFY2(times.size() >= 4, "no day with four free times in the next two weeks");
        times.resize(4);

        int visitor = 0;
        for (const std::string& time : times) {
            std::vector<Reply> answers(2);
            std::latch ready(2);
            std::vector<std::thread> visitors;
            for (int i = 0; i < 2; ++i) {
                const int port = i ? b->port : a->port;
                const std::string phone = "9" + QString::number(12345600 + ++visitor).toStdString();
                visitors.emplace_back([&, i, port, phone] {
                    const Json body{{"fecha", date}, {"hora", time}, {"nombre", "Visitante " + phone}, {"telefono", phone}};
                    ready.arrive_and_wait();
                    answers[i] = send(port, "POST", base + "/appointments", {}, body);
                });
            }
            for (auto& t : visitors)
                t.join();
            std::multiset<int> statuses{answers[0].status, answers[1].status};
            QVERIFY2((statuses == std::multiset<int>{201, 409}),
                     qPrintable(QStringLiteral("%1: %2 %3 / %4 %5")
                                    .arg(qs(time))
                                    .arg(answers[0].status)
                                    .arg(qs(answers[0].raw))
                                    .arg(answers[1].status)
                                    .arg(qs(answers[1].raw))));
            const Reply& refused = answers[0].status == 409 ? answers[0] : answers[1];
            QCOMPARE(qs(refused.error()), QStringLiteral("Ese horario ya fue tomado. Elija otro."));
            for (const int port : {a->port, b->port}) {
                const Reply free = send(port, "GET", base + "/slots?date=" + date);
                QCOMPARE(free.status, 200);
                const auto offered = free.body["available"].get<std::vector<std::string>>();
                QVERIFY2(std::find(offered.begin(), offered.end(), time) == offered.end(), time.c_str());
            }
        }
    }

    // What one process wrote and signed is good at the other, in both directions: a patient is
    // read by the next request there, the ID token opens the REST API, the refresh token renews.
    void writesAndTokensCrossProcesses_data() {
        QTest::addColumn<bool>("fromFirst");
        QTest::newRow("first to second") << true;
        QTest::newRow("second to first") << false;
    }
    void writesAndTokensCrossProcesses() {
        QFETCH(bool, fromFirst);
        const QString database = newDatabase(m_cluster);
        QVERIFY(!database.isEmpty());
        QVERIFY(startPair(database));
        const int writer = fromFirst ? a->port : b->port;
        const int reader = fromFirst ? b->port : a->port;

        const Tokens tokens = demoOwner(writer);
        QVERIFY(!tokens.id.empty() && !tokens.refresh.empty());
        // The reader holds the list (cached there, tagged) before the other process writes.
        const Reply before = send(reader, "GET", "/v1/patients", tokens.id);
        QCOMPARE(before.status, 200);
        const std::string tag = before.header("ETag");
        QVERIFY(!tag.empty());
        QCOMPARE(send(reader, "GET", "/v1/patients", tokens.id, std::nullopt, {{"If-None-Match", tag}}).status, 304);
        const Reply created = send(writer, "POST", "/v1/patients", tokens.id,
                                   Json{{"nombre", "Rosa Huamán Quispe"}, {"documentType", "DNI"},
                                        {"documentNumber", "41234567"}, {"telefono", "987111222"}});
        QCOMPARE(created.status, 201);
        const std::string id = created.body["id"].get<std::string>();

        const Reply list = send(reader, "GET", "/v1/patients", tokens.id, std::nullopt, {{"If-None-Match", tag}});
        QCOMPARE(list.status, 200);
        QVERIFY(list.header("ETag") != tag);
        const auto found = std::find_if(list.items().begin(), list.items().end(),
                                        [&](const Json& p) { return p["id"] == id; });
        QVERIFY(found != list.items().end());
        QCOMPARE(qs((*found)["nombre"].get<std::string>()), QStringLiteral("Rosa Huamán Quispe"));
        QCOMPARE(qs((*found)["documentNumber"].get<std::string>()), QStringLiteral("41234567"));
        QCOMPARE(send(reader, "GET", "/v1/clinic", tokens.id).status, 200);

        // The other process renews the session, and its new ID token is good at the first.
        const Reply renewed = userPool(reader, "InitiateAuth",
                                       Json{{"AuthFlow", "REFRESH_TOKEN_AUTH"},
                                            {"AuthParameters", Json{{"REFRESH_TOKEN", tokens.refresh}}}});
        QCOMPARE(renewed.status, 200);
        const std::string idToken = renewed.body["AuthenticationResult"]["IdToken"].get<std::string>();
        QCOMPARE(send(writer, "GET", "/v1/patients", idToken).status, 200);
        QCOMPARE(userPool(reader, "GetUser", Json{{"AccessToken", tokens.access}}).status, 200);
        // A token nobody issued is refused by both.
        for (const int port : {writer, reader})
            QCOMPARE(send(port, "GET", "/v1/patients", tokens.id + "x").status, 401);
    }

    // One process killed (SIGKILL) while clients write through both: every patient either had
    // acknowledged is stored, read through the survivor and through the killed one started again.
    void killedProcessLosesNoAcknowledgedWrite() {
        const QString database = newDatabase(m_cluster);
        QVERIFY(!database.isEmpty());
        QVERIFY(startPair(database));
        const auto token = signedIn();
        QVERIFY(!token.empty());
        const int portA = a->port;
        const int portB = b->port;

        PatientWriters writers({portA, portB, portA, portB}, token, "Carga");
        QVERIFY(QTest::qWaitFor([&] { return writers.acked(portB) >= 20; }, kProgressMs));
        b->kill();
        const int before = writers.acked(portA);
        QVERIFY(QTest::qWaitFor([&] { return writers.acked(portA) >= before + 20; }, kProgressMs));
        writers.stop();

        // Through the survivor every write was stored; through the killed one, until it went.
        const auto answers = writers.answers();
        for (const auto& w : answers)
            QVERIFY2((w.status == 201 && !w.id.empty()) || (w.port == portB && w.status == 0),
                     qPrintable(QStringLiteral("%1 through %2: %3 %4").arg(qs(w.name)).arg(w.port).arg(w.status).arg(qs(w.raw))));
        QVERIFY(a->running());
        QString missing = missingPatients(portA, token.at(portA), answers);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));

        QVERIFY2(b->start(sharedArgs(), secondEnvironment(database)), b->output().constData());
        missing = missingPatients(b->port, demoOwner(b->port).id, answers);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // PostgreSQL restarted (a few seconds down) while clients write through both processes:
    // every answer is a stored 201 or a 503 with the JSON error, the processes live on and serve
    // again by themselves, and every acknowledged patient is there.
    void postgresRestartUnderLoad() {
        QTemporaryDir clusterDir;
        QVERIFY(clusterDir.isValid());
        const QString folder = clusterDir.filePath(QStringLiteral("pg"));
        auto script = [&](const QStringList& args) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("bash"), QStringList{clusterScript()} + args);
            const bool ended = p.waitForFinished(kProgressMs);
            const QByteArray out = p.readAll();
            if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                qWarning("pg-test-cluster.sh %s: %s", qPrintable(args.join(QLatin1Char(' '))), out.constData());
            return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        const auto removeCluster = qScopeGuard([&] {
            a.reset();
            b.reset();
            script({QStringLiteral("stop"), folder});
        });
        QVERIFY(script({QStringLiteral("start"), folder}));
        QFile uriFile(folder + QStringLiteral("/uri"));
        QVERIFY(uriFile.open(QIODevice::ReadOnly));
        const QString database = newDatabase(QString::fromUtf8(uriFile.readAll()).trimmed());
        QVERIFY(!database.isEmpty());
        QVERIFY(startPair(database));
        const auto token = signedIn();
        QVERIFY(!token.empty());
        const int portA = a->port;
        const int portB = b->port;

        PatientWriters writers({portA, portB, portA, portB}, token, "Reinicio");
        QVERIFY(QTest::qWaitFor([&] { return writers.acked(portA) >= 10 && writers.acked(portB) >= 10; }, kProgressMs));
        QVERIFY(script({QStringLiteral("restart"), folder, QStringLiteral("3")}));
        const int beforeA = writers.acked(portA);
        const int beforeB = writers.acked(portB);
        QVERIFY2(QTest::qWaitFor([&] { return writers.acked(portA) >= beforeA + 10 && writers.acked(portB) >= beforeB + 10; },
                                 kProgressMs),
                 "the processes did not serve writes again after PostgreSQL came back");
        writers.stop();

        int unavailable = 0;
        const auto answers = writers.answers();
        for (const auto& w : answers) {
            const bool stored = w.status == 201 && !w.id.empty();
            const bool refused = w.status == 503 && w.jsonError;
            QVERIFY2(stored || refused, qPrintable(QStringLiteral("%1 through %2: %3 %4")
                                                       .arg(qs(w.name))
                                                       .arg(w.port)
                                                       .arg(w.status)
                                                       .arg(qs(w.raw))));
            unavailable += refused;
        }
        qInfo("%zu writes answered, %d of them 503 while PostgreSQL was down", answers.size(), unavailable);
        QVERIFY2(unavailable > 0, "no request met the outage");
        QVERIFY(a->running());
        QVERIFY(b->running());
        for (const int port : {portA, portB}) {
            const QString missing = missingPatients(port, token.at(port), answers);
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
        }
    }

    // Start input that cannot work ends the process with a message on stderr that says what is
    // wrong, without the password of the URI: status 1, or 2 for a malformed option value as
    // everywhere else. Placeholders: {db} a fresh database, {db:wrong} the same with another
    // password, {db:used} one served before with {key}, {db:newer} the same migrated by a newer
    // server since, {silent} a port that accepts and never answers, {closed} a port nobody listens
    // on, {key} a key file in the test's folder, {key:other} another one.
    void badStartInputEndsTheProcess_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says"); // a pattern the message matches, case aside
        QTest::newRow("malformed URI") << QStringList{"--db", "postgresql://sanvira@127.0.0.1:puerto/x", "--key-file", "{key}"}
                                       << QStringList{} << 1 << "invalid.*port";
        QTest::newRow("malformed URI in SANVIRA_DB") << QStringList{"--key-file", "{key}"}
                                                     << QStringList{"SANVIRA_DB=postgresql://[::1/x"} << 1
                                                     << "invalid PostgreSQL connection URI";
        QTest::newRow("refused password") << QStringList{"--db", "{db:wrong}", "--key-file", "{key}"} << QStringList{} << 1
                                          << "password authentication failed";
        QTest::newRow("nobody listens") << QStringList{"--db", "{closed}", "--key-file", "{key}"} << QStringList{} << 1
                                        << "cannot connect.*refused";
        QTest::newRow("host never answers") << QStringList{"--db", "{silent}", "--key-file", "{key}"} << QStringList{} << 1
                                            << "cannot connect.*time";
        QTest::newRow("no key file") << QStringList{"--db", "{db}"} << QStringList{} << 1 << "--key-file";
        QTest::newRow("key file in SANVIRA_KEY_FILE out of reach")
            << QStringList{"--db", "{db}"} << QStringList{"SANVIRA_KEY_FILE=/nonexistent/sanvira.key"} << 1 << "key file";
        QTest::newRow("another key file than the database's") << QStringList{"--db", "{db:used}", "--key-file", "{key:other}"}
                                                              << QStringList{} << 1 << "secrets key";
        QTest::newRow("schema newer than the binary") << QStringList{"--db", "{db:newer}", "--key-file", "{key}"}
                                                      << QStringList{} << 1 << "newer sanvira-server";
        QTest::newRow("bad pool size") << QStringList{"--db", "{db}", "--key-file", "{key}"}
                                       << QStringList{"SANVIRA_DB_POOL=cero"} << 2 << "SANVIRA_DB_POOL";
    }
    void badStartInputEndsTheProcess() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(int, status);
        QFETCH(QString, says);
        const QString database = newDatabase(m_cluster);
        QVERIFY(!database.isEmpty());
        QUrl wrong(database);
        wrong.setPassword(QStringLiteral("Incorrecta123"));
        QTcpServer silent; // the kernel accepts its connections; nobody ever answers on them
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        const QString password = QUrl(database).password();
        if (args.contains(QStringLiteral("{db:used}")) || args.contains(QStringLiteral("{db:newer}"))) {
            // Served before with {key}.
            ServerProcess earlier(m_dir.path(), QStringLiteral("earlier"));
            QVERIFY2(earlier.start({QStringLiteral("--db"), database, QStringLiteral("--key-file"), keyFile(database)},
                                   cleanEnvironment()),
                     earlier.output().constData());
            earlier.stop();
        }
        if (args.contains(QStringLiteral("{db:newer}"))) {
            // A newer server has added a step since.
            QCOMPARE(execSql(database, QStringLiteral("INSERT INTO schema_migrations(name, applied_at) VALUES ('zz-newer', 0)")),
                     QString());
        }

        const std::map<QString, QString> values{
            {QStringLiteral("{db}"), database},
            {QStringLiteral("{db:wrong}"), wrong.toString()},
            {QStringLiteral("{db:newer}"), database},
            {QStringLiteral("{db:used}"), database},
            {QStringLiteral("{key:other}"), keyFile(database) + QStringLiteral(".other")},
            {QStringLiteral("{silent}"), QStringLiteral("postgresql://sanvira:%1@127.0.0.1:%2/x").arg(password).arg(silent.serverPort())},
            {QStringLiteral("{closed}"), QStringLiteral("postgresql://sanvira:%1@127.0.0.1:%2/x").arg(password).arg(closedPort)},
            {QStringLiteral("{key}"), keyFile(database)}};
        for (QString& arg : args)
            if (values.count(arg))
                arg = values.at(arg);
        QProcessEnvironment environment = cleanEnvironment();
        for (const QString& pair : std::as_const(env))
            environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

        QProcess server;
        server.setProcessEnvironment(environment);
        server.start(serverBinary(), args + QStringList{QStringLiteral("--port"), QStringLiteral("0")});
        const bool ended = server.waitForFinished(kStartMs);
        if (!ended) {
            server.kill();
            server.waitForFinished();
        }
        const QString error = QString::fromUtf8(server.readAllStandardError());
        QVERIFY2(ended, qPrintable(QStringLiteral("still running; stderr: ") + error));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QVERIFY2(server.exitCode() == status, qPrintable(QStringLiteral("exit %1: %2").arg(server.exitCode()).arg(error)));
        QVERIFY(!server.readAllStandardOutput().contains("listening on"));
        QVERIFY2(error.startsWith(QStringLiteral("sanvira-server: ")), qPrintable(error));
        QVERIFY2(QRegularExpression(says, QRegularExpression::CaseInsensitiveOption).match(error).hasMatch(), qPrintable(error));
        for (const QString& secret : {password, wrong.password()})
            QVERIFY2(!error.contains(secret), "the message shows a password");
    }
};

QTEST_GUILESS_MAIN(TestPgProcesses)
#include "tst_pg_processes.moc"
