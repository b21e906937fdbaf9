#pragma once

// The signed-in screens' tests: the real local backend in process (in memory, "now" pinned), and
// for each case a fresh clinic whose owner registers, confirms and signs in through AuthService.
// A screen's state is tested on its own (construct it, await its coroutines) or in the real
// window through Workspace. A new screen's test needs no more than:
//
//     screentest::Backend m_backend;                      // a member of the test class
//     screentest::Clinic clinic(m_backend);               // in each case
//     CashScreenState screen;
//     await(screen._load(false));

#include "AppHarness.h"
#include "InProcessServer.h"
#include "TestKit.h"

#include "auth/AuthService.h"
#include "features/dashboard/DashboardShellState.h"
#include "rest/Clock.h"
#include "routing/Router.h"
#include "services/ClinicService.h"
#include "services/UserRoleService.h"
#include "services/AppSection.h"
#include "services/Clock.h"
#include "services/SanviraRepository.h"

#include <QCoreApplication>
#include <QQuickItem>

namespace screentest {

// Wednesday 5 March 2025, 10:00 in Lima (15:00 UTC): "now" for the backend and the client.
constexpr qint64 kNow = 1741186800;

// The local backend with the backend's "now" pinned. Starts on first use; the test class's
// initTestCase may start it earlier.
class Backend : public InProcessServer {
public:
    ~Backend() { stop(); }
    void start() {
        InProcessServer::start();
        sanvira::server::rest::clock::setFixedNow(kNow);
    }
    void stop() {
        sanvira::server::rest::clock::setFixedNow(std::nullopt);
        InProcessServer::stop();
    }
};

inline const QString kPassword = QStringLiteral("Consultorio2026");

// Registers `email` through the session service, confirms it with the code the backend "e-mailed"
// and signs in (a new account owns a new clinic). Failures are thrown.
inline void registerAndSignIn(InProcessServer& backend, const QString& email) {
    AuthService* auth = AppProviders::instance().auth();
    await(auth->signUp(email, kPassword));
    await(auth->confirmSignUp(email, backend.codeFor(email)));
    await(auth->signIn(email, kPassword));
}

// An address no account of this run has yet: "<prefix>.<process>.<n>@clinica.pe".
inline QString freshEmail(const QString& prefix) {
    static int users = 0;
    return QStringLiteral("%1.%2.%3@clinica.pe").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++users);
}

// One signed-in owner of a new clinic, with the scripted Ui. `apiBaseUrl` sends the REST calls
// elsewhere (the identity calls still go to the backend).
class Clinic {
public:
    explicit Clinic(Backend& backend, const QString& apiBaseUrl = {})
        : clock(kNow * 1000), providers(nullptr, started(backend).baseUrl), m_backend(backend) {
        if (!apiBaseUrl.isEmpty()) {
            AppConfig config = providers->config();
            config.apiBaseUrl = apiBaseUrl;
            providers->setConfig(config);
        }
        providers->setClock(&clock);
        email = freshEmail(QStringLiteral("screen"));
        if (!providers.restored())
            qFatal("the session was not restored");
        registerAndSignIn(backend, email);
    }

    ScriptedUi& ui() { return *providers.ui; }
    SanviraRepository& repo() { return *providers->repository(); }

    Json patient(const QString& name, const QString& dni, const QString& phone = {}) {
        return await(repo().createPatient(jsonObject(
            {{"nombre", name}, {"documentType", "DNI"}, {"documentNumber", dni}, {"telefono", phone}})));
    }

    Json appointment(const Json& patient, const QString& date, const QString& time,
                     const QString& status = {}, const QString& reason = {}) {
        return await(repo().createAppointment(jsonObject({{"pacienteId", json::text(patient, "id")},
                                                          {"pacienteNombre", json::text(patient, "nombre")},
                                                          {"pacienteTelefono", json::text(patient, "telefono")},
                                                          {"fecha", date},
                                                          {"hora", time},
                                                          {"motivo", reason},
                                                          {"estado", status.isEmpty() ? QStringLiteral("pendiente") : status}})));
    }

    // A clinical record of the patient with the given members.
    Json record(const Json& patient, Json fields) {
        fields["pacienteId"] = json::text(patient, "id").toStdString();
        return await(repo().createClinicalRecord(fields));
    }

    // The token of a new portal link of the patient.
    QString portalToken(const Json& patient) {
        return json::text(await(repo().createPortalToken(jsonObject({{"patientId", json::text(patient, "id")}}))),
                          "token");
    }

    // The owner invites a member with `role`, who registers with that e-mail and signs in in the
    // owner's place (the role is known once the profile is read: roles()->refresh()).
    void signInAsInvited(const QString& role, const QString& name = QStringLiteral("Rosa Recepción")) {
        const QString member = role + QLatin1Char('.') + email;
        await(providers->clinic()->inviteMember(jsonObject({{"email", member}, {"nombre", name}, {"role", role}})));
        await(providers->auth()->signOut());
        registerAndSignIn(m_backend, member);
    }

    static inline const QString kPassword = screentest::kPassword;
    FixedClock clock;
    apptest::Providers providers;
    QString email;

private:
    Backend& m_backend;
    static Backend& started(Backend& backend) {
        backend.start();
        return backend;
    }
};

// The real window offscreen on the signed-in workspace (make the Clinic first, destroy this
// first). show<State>(section) selects a section and answers its screen's state.
class Workspace {
public:
    explicit Workspace(Clinic& clinic, QSize size = QSize(1280, 800)) : app(size) {
        Router* router = clinic.providers->router();
        if (!app.window ||
            !QTest::qWaitFor([router] { return router->route() == QLatin1String("dashboard"); }, 10000))
            qFatal("the workspace did not open");
        app.settle();
        shell = app.find<DashboardShellState>();
        if (!shell)
            qFatal("the workspace has no shell");
    }

    // Selects the section; answers its state once the screen is in place and, unless told not
    // to wait, its first load has ended (nullptr when it did not appear).
    template <typename State> State* show(AppSection section, bool waitForLoad = true) {
        shell->selectSection(int(section));
        State* state = nullptr;
        const bool ready = QTest::qWaitFor(
            [&] {
                state = app.find<State>();
                return state && (!waitForLoad || !state->loading());
            },
            10000);
        app.settle();
        return ready ? state : nullptr;
    }
    template <typename T> T* find(const QString& name = {}) const { return app.find<T>(name); }

    apptest::AppWindow app;
    DashboardShellState* shell = nullptr;
};

inline QStringList idsOf(const JsonList& records) {
    return textsOf(records, "id");
}

// The entries an actions sheet was shown with, each as the values of `keys` joined by " | ".
inline QStringList entriesOf(const ScriptedUi::Asked& sheet, const QStringList& keys = {QStringLiteral("label")},
                             const QString& separator = QStringLiteral(" | ")) {
    return listOf(sheet.properties.value(QStringLiteral("entries")).toList(), keys, separator);
}

// The blocks of a consultation card of the patient portal, as "label: text".
inline QStringList blocksOf(const QVariant& record) {
    return listOf(record.toMap().value(QStringLiteral("blocks")).toList(), {QStringLiteral("label"), QStringLiteral("text")},
                  QStringLiteral(": "));
}

} // namespace screentest
