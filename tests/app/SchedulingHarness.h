#pragma once

// The scheduling screens' tests: the real local backend in process (in memory, "now" pinned), and
// for each case a fresh clinic whose owner registers, confirms and signs in through AuthService.

#include "AppHarness.h"

#include "http/SanviraServer.h"
#include "net/Http.h"
#include "rest/Clock.h"
#include "services/Clock.h"
#include "services/SanviraRepository.h"

#include <QCoreApplication>

namespace schedtest {

// Wednesday 5 March 2025, 10:00 in Lima (15:00 UTC): "now" for the backend and the client.
constexpr qint64 kNow = 1741186800;

class Backend {
public:
    void start() {
        sanvira::server::ServerOptions options;
        options.dbPath = ":memory:";
        options.port = 0;
        options.quiet = true;
        m_server = std::make_unique<sanvira::server::SanviraServer>(options);
        const int port = m_server->startInBackground();
        QVERIFY(port > 0);
        baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        sanvira::server::rest::clock::setFixedNow(kNow);
    }
    void stop() {
        sanvira::server::rest::clock::setFixedNow(std::nullopt);
        if (m_server)
            m_server->stop();
    }

    // The newest confirmation code the server "e-mailed" to the address.
    QString codeFor(const QString& email) const {
        const QUrl url = http::buildUrl(baseUrl, QStringLiteral("/dev/outbox"), {{QStringLiteral("email"), email}});
        const HttpReply reply = await(http::send("GET", url, {}));
        const Json body = Json::parse(reply.body.toStdString(), nullptr, false);
        if (reply.status != 200 || !body.is_object() || !body["items"].is_array() || body["items"].empty())
            return {};
        return QString::fromStdString(body["items"][0]["code"].get<std::string>());
    }

    QString baseUrl;

private:
    std::unique_ptr<sanvira::server::SanviraServer> m_server;
};

// One signed-in owner of a new clinic, with the scripted Ui. `apiBaseUrl` sends the REST calls
// elsewhere (the identity calls still go to the backend).
class Clinic {
public:
    explicit Clinic(const Backend& backend, const QString& apiBaseUrl = {})
        : clock(kNow * 1000), providers(nullptr, backend.baseUrl) {
        if (!apiBaseUrl.isEmpty()) {
            AppConfig config = providers->config();
            config.apiBaseUrl = apiBaseUrl;
            providers->setConfig(config);
        }
        providers->setClock(&clock);
        static int users = 0;
        email = QStringLiteral("sched.%1.%2@clinica.pe").arg(QCoreApplication::applicationPid()).arg(++users);
        if (!providers.restored())
            qFatal("the session was not restored");
        AuthService* auth = providers->auth();
        await(auth->signUp(email, kPassword));
        await(auth->confirmSignUp(email, backend.codeFor(email)));
        await(auth->signIn(email, kPassword));
    }

    ScriptedUi& ui() { return *providers.ui; }
    SanviraRepository& repo() { return *providers->repository(); }

    Json patient(const QString& nombre, const QString& dni, const QString& telefono = {}) {
        Json body = Json::object();
        body["nombre"] = nombre.toStdString();
        body["documentType"] = "DNI";
        body["documentNumber"] = dni.toStdString();
        body["telefono"] = telefono.toStdString();
        return await(repo().createPatient(body));
    }

    Json appointment(const Json& patient, const QString& fecha, const QString& hora, const QString& estado = {},
                     const QString& motivo = {}) {
        Json body = Json::object();
        body["pacienteId"] = json::text(patient, "id").toStdString();
        body["pacienteNombre"] = json::text(patient, "nombre").toStdString();
        body["pacienteTelefono"] = json::text(patient, "telefono").toStdString();
        body["fecha"] = fecha.toStdString();
        body["hora"] = hora.toStdString();
        body["motivo"] = motivo.toStdString();
        body["estado"] = (estado.isEmpty() ? QStringLiteral("pendiente") : estado).toStdString();
        return await(repo().createAppointment(body));
    }

    static inline const QString kPassword = QStringLiteral("Consultorio2026");
    FixedClock clock;
    apptest::Providers providers;
    QString email;
};

inline QStringList idsOf(const JsonList& records) {
    QStringList ids;
    for (const Json& r : records)
        ids << json::text(r, "id");
    return ids;
}

} // namespace schedtest
