/*
 * Drives the application through its screens against an in-process demo server and saves pictures
 * of them as PNG files, first in a wide window and then in a narrow one. run() creates the server,
 * the providers and the window, and m_app, m_window and m_router point at them while the shot
 * methods work. Those methods move with show() or the shell's selectSection(), let the event loop
 * catch up with settle() and waitFor(), and pass the result to shoot(). The workspace and section
 * shots need a successful signIn() first, because they work through the dashboard shell. Outcomes
 * collect in m_written and m_failures, which run() prints at the end and turns into the exit
 * status.
 */
#include "Gallery.h"

#include "AppHarness.h"
#include "InProcessServer.h"

#include "SanviraApp.h"
#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "features/auth/LoginScreenState.h"
#include "features/auth/RecoveryDialogState.h"
#include "features/auth/RegisterScreenState.h"
#include "features/agenda/AgendaScreenState.h"
#include "features/agenda/AppointmentFormState.h"
#include "features/dashboard/DashboardShellState.h"
#include "features/patients/PatientsScreenState.h"
#include "features/patients/PatientDetailScreenState.h"
#include "services/SanviraRepository.h"
#include "routing/Router.h"
#include "seed/DemoSeed.h"
#include "ui/QmlUi.h"

#include <QProcess>
#include <QFile>
#include <algorithm>
#include <functional>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>

Gallery::Gallery(QDir output, QStringList only) : m_output(std::move(output)), m_only(std::move(only)) {}

// The template body lives in this source file, so it can be instantiated only here; the cash and
// clinical shots search m_window instead. It needs m_app, which is set only while run() has its
// window open.
template <typename T> T* Gallery::find() const {
    return m_app->find<T>();
}

void Gallery::settle(int ms) {
    m_app->settle(ms);
}

// Returns nothing, so a caller cannot tell a met condition from an elapsed timeout. Where the
// difference matters, test the condition again afterwards, as signIn() does with the route.
void Gallery::waitFor(const std::function<bool()>& done, int timeoutMs) {
    m_app->waitFor(done, timeoutMs);
}

void Gallery::shoot(const QString& name) {
    settle(450); // popup transitions end, replies and images arrive
    // The width is part of the file name, so the two passes do not overwrite each other: "login"
    // becomes login-wide.png and then login-narrow.png.
    const QString file = m_output.filePath(name + (m_wide ? QStringLiteral("-wide.png") : QStringLiteral("-narrow.png")));
    const QImage image = m_window->grabWindow();
    // An empty grab or a failed save is recorded and the run goes on, so one bad picture does not
    // cost the others.
    if (image.isNull() || !image.save(file)) {
        m_failures << file;
        return;
    }
    m_written << file;
}

void Gallery::shootPdfPage(const QString& name, const QByteArray& pdf) {
    // The directory and the PDF in it are deleted when this method returns, which is why the
    // converter is waited for here and not left running.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    const QString target = m_output.filePath(name);
    // A short write counts as a failure too, since a truncated PDF would not render properly.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        m_failures << target + QStringLiteral(".png");
        return;
    }
    // Flushes the buffered bytes to disk before another process reads the file.
    file.close();
    QProcess ppm;
    // Renders page 1 only, at 96 dpi. With -singlefile pdftoppm adds no page number to the name,
    // so the result is exactly the target plus ".png", the path recorded below.
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), QStringLiteral("-singlefile"), path, target});
    // waitForFinished() is also false when pdftoppm could not be started, so a machine without it
    // ends up in the failures after this call.
    if (ppm.waitForFinished(30000) && ppm.exitCode() == 0)
        m_written << target + QStringLiteral(".png");
    else
        m_failures << target + QStringLiteral(".png");
}

void Gallery::closeAll() {
    // The cast gives null for any other Ui implementation; then nothing is closed and only the
    // pause remains.
    if (auto* ui = dynamic_cast<QmlUi*>(AppProviders::instance().ui()))
        ui->closeAll();
    settle(250);
}

// Shows `location` as a freshly built page (a public page in between makes the router rebuild it).
void Gallery::show(const QString& location) {
    closeAll();
    m_router->go(QStringLiteral("/patient/view?token=gallery"));
    m_router->go(location);
    settle(200);
}

// Reports success by the route alone: true means the router reached the dashboard. It records no
// failure itself, leaving that to the caller. The demo password is the same for each account that
// run() signs in.
bool Gallery::signIn(const QString& email) {
    show(QStringLiteral("/auth/login"));
    auto* login = find<LoginScreenState>();
    if (!login)
        return false;
    login->setEmail(email);
    login->setPassword(QString::fromLatin1(sanvira::server::seed::kDemoPassword));
    login->submit();
    waitFor([this] { return m_router->route() == QLatin1String("dashboard"); }, 15000);
    settle(800); // role, branding and the first section load
    // Checked again because the wait above may have ended by timeout.
    return m_router->route() == QLatin1String("dashboard");
}

void Gallery::signOut() {
    closeAll();
    // Signs out through the shell when a dashboard is open and falls back to the auth service
    // otherwise. Waiting for the login route lets the session end before the next account signs
    // in.
    if (auto* shell = find<DashboardShellState>())
        shell->signOut();
    else
        AppProviders::instance().auth()->signOut();
    waitFor([this] { return m_router->route() == QLatin1String("login"); });
}

void Gallery::signedOutShots() {
    if (wanted(QStringLiteral("login"))) {
        show(QStringLiteral("/auth/login"));
        shoot(QStringLiteral("login"));
    }
    if (wanted(QStringLiteral("login-error"))) {
        show(QStringLiteral("/auth/login"));
        if (auto* login = find<LoginScreenState>()) {
            login->setEmail(QStringLiteral("demo@sanvira.pe"));
            login->setPassword(QStringLiteral("clave-equivocada"));
            login->submit();
            settle(1500);
        }
        shoot(QStringLiteral("login-error"));
    }
    // One wanted name covers two pictures, recovery-request and recovery-confirm, because the
    // second stage can only be reached through the first.
    if (wanted(QStringLiteral("recovery"))) {
        show(QStringLiteral("/auth/login"));
        if (auto* login = find<LoginScreenState>()) {
            login->setEmail(QStringLiteral("demo@sanvira.pe"));
            login->forgotPassword();
            shoot(QStringLiteral("recovery-request"));
            if (auto* recovery = login->findChild<RecoveryDialogState*>()) {
                recovery->submit();
                // The code and the new password belong to the confirming stage, so they are filled
                // in only after the dialog has moved on to it.
                waitFor([recovery] { return recovery->confirming(); });
                recovery->setCode(QStringLiteral("482913"));
                recovery->setNewPassword(QStringLiteral("NuevaClave2026"));
                shoot(QStringLiteral("recovery-confirm"));
            }
        }
    }
    if (wanted(QStringLiteral("register"))) {
        show(QStringLiteral("/auth/register"));
        shoot(QStringLiteral("register"));
    }
    if (wanted(QStringLiteral("register-error"))) {
        // A password the pool refuses: the rule in Spanish above the service's answer.
        show(QStringLiteral("/auth/register"));
        if (auto* registration = find<RegisterScreenState>()) {
            registration->setEmail(QStringLiteral("dr.huaman@clinica.pe"));
            registration->setPassword(QStringLiteral("corta"));
            registration->submit();
            // Waits for the refusal itself instead of a fixed time, so the message is there when
            // the picture is taken.
            waitFor([registration] { return !registration->errorText().isEmpty(); });
        }
        shoot(QStringLiteral("register-error"));
    }
    if (wanted(QStringLiteral("register-code"))) {
        show(QStringLiteral("/auth/register"));
        if (auto* registration = find<RegisterScreenState>()) {
            // Both passes talk to the same server, which remembers the first registration, so each
            // width registers an address of its own.
            registration->setEmail(m_wide ? QStringLiteral("dr.huaman@clinica.pe") : QStringLiteral("dra.rojas@clinica.pe"));
            registration->setPassword(QStringLiteral("Consultorio2026"));
            registration->submit();
            waitFor([registration] { return registration->codeSent(); });
            registration->setCode(QStringLiteral("123456"));
        }
        shoot(QStringLiteral("register-code"));
    }
}

void Gallery::workspaceShots(const QString& suffix) {
    auto* shell = find<DashboardShellState>();
    if (!shell) {
        m_failures << QStringLiteral("the workspace did not open");
        return;
    }
    // Every section the role is offered, each with its screen (or its empty page).
    for (const AppSection section : shell->visibleSections()) {
        // A section is taken if its own name or the whole group is wanted. With the suffix
        // "-recepcion", the group name is "workspace-recepcion" and each picture is called
        // "workspace-", the section key, then "-recepcion".
        const QString shot = QStringLiteral("workspace-") + appSectionInfo(section).key + suffix;
        if (!wanted(shot) && !wanted(QStringLiteral("workspace") + suffix))
            continue;
        closeAll();
        shell->selectSection(int(section));
        settle(900);
        shoot(shot);
    }
    shell->selectSection(int(AppSection::home));
    // The menu is opened only in the narrow pass, from the home section selected just above.
    if (!m_wide && wanted(QStringLiteral("mobile-menu") + suffix)) {
        shell->openMobileMenu();
        shoot(QStringLiteral("mobile-menu") + suffix);
        closeAll();
    }
}

// The agenda, the patients and a patient's page of the demo clinic, with their dialogs and sheets.
void Gallery::schedulingShots() {
    // Returns silently because run() calls workspaceShots() first, and that has already recorded a
    // missing shell.
    auto* shell = find<DashboardShellState>();
    if (!shell)
        return;
    const QStringList agendaShots{"agenda-empty-day", "agenda-actions", "appointment-form", "appointment-form-check",
                                  "confirm-delete"};
    if (std::any_of(agendaShots.begin(), agendaShots.end(), [this](const QString& s) { return wanted(s); })) {
        closeAll();
        shell->selectSection(int(AppSection::agenda));
        settle(300);
        auto* agenda = find<AgendaScreenState>();
        if (!agenda) {
            m_failures << QStringLiteral("the agenda did not open");
            return;
        }
        waitFor([agenda] { return !agenda->loading(); });
        // Guards the shots that use row 0 or front(), neither of which exists on a day without
        // appointments.
        const bool hasRows = agenda->dayModel()->count() > 0;
        if (hasRows && wanted(QStringLiteral("agenda-actions"))) {
            agenda->showActions(0);
            shoot(QStringLiteral("agenda-actions"));
            closeAll();
        }
        if (hasRows && wanted(QStringLiteral("appointment-form"))) {
            agenda->_openForm(agenda->dayModel()->appointments().front());
            shoot(QStringLiteral("appointment-form"));
            closeAll();
        }
        if (wanted(QStringLiteral("appointment-form-check"))) {
            agenda->openNew();
            settle(300);
            // The open dialog's state: saving without a patient shows the check's message.
            for (QObject* object : m_window->findChildren<QObject*>()) {
                // Objects without a dialogState property yield null here and are passed over. The
                // loop stops at the first form so that submit() runs once.
                if (auto* form = qobject_cast<AppointmentFormState*>(object->property("dialogState").value<QObject*>())) {
                    form->submit();
                    break;
                }
            }
            shoot(QStringLiteral("appointment-form-check"));
            closeAll();
        }
        if (hasRows && wanted(QStringLiteral("confirm-delete"))) {
            agenda->_deleteAppointment(agenda->dayModel()->appointments().front());
            shoot(QStringLiteral("confirm-delete"));
            closeAll();
        }
        // Comes last in this group because selecting an empty day changes the day shown, and the
        // shots above need its rows.
        if (wanted(QStringLiteral("agenda-empty-day"))) {
            const QVariantList days = agenda->days();
            for (int i = 0; i < days.size(); ++i) {
                // The first day with a count of 0 is taken; with counts 3, 0, 2, 0 that is index
                // 1. If every listed day has appointments, no picture is made.
                if (days[i].toMap().value(QStringLiteral("count")).toInt() == 0) {
                    agenda->selectDay(i);
                    shoot(QStringLiteral("agenda-empty-day"));
                    break;
                }
            }
        }
    }

    const QStringList patientShots{"pacientes-search", "pacientes-search-empty", "patient-form", "patient-page",
                                   "patient-portal-link"};
    if (std::any_of(patientShots.begin(), patientShots.end(), [this](const QString& s) { return wanted(s); })) {
        closeAll();
        shell->selectSection(int(AppSection::patients));
        settle(300);
        auto* patientsScreen = find<PatientsScreenState>();
        if (!patientsScreen) {
            m_failures << QStringLiteral("the patients list did not open");
            return;
        }
        waitFor([patientsScreen] { return !patientsScreen->loading(); });
        if (wanted(QStringLiteral("pacientes-search"))) {
            patientsScreen->model()->setFilter(QStringLiteral("mar"));
            shoot(QStringLiteral("pacientes-search"));
        }
        if (wanted(QStringLiteral("pacientes-search-empty"))) {
            patientsScreen->model()->setFilter(QStringLiteral("zzz"));
            shoot(QStringLiteral("pacientes-search-empty"));
        }
        // The searches above leave their last filter in place, so it is cleared before the rows
        // are used and the page is photographed.
        patientsScreen->model()->setFilter(QString());
        const JsonList patients = patientsScreen->model()->patients();
        if (patients.empty())
            return;
        if (wanted(QStringLiteral("patient-form"))) {
            patientsScreen->_openForm(patients.front());
            shoot(QStringLiteral("patient-form"));
            closeAll();
        }
        // The portal link is shared from the patient's page, so wanting either name opens the
        // page, and patient-page is then written in both cases.
        if (wanted(QStringLiteral("patient-page")) || wanted(QStringLiteral("patient-portal-link"))) {
            // A patient with a clinical history.
            const std::optional<JsonList> records = resultOf(AppProviders::instance().repository()->clinicalRecords());
            // Starts from the first patient and switches to the one whose id matches the first
            // clinical record. If that record has pacienteId "p3", patient "p3" is opened; with no
            // records, or no match, the first patient stays.
            Json chosen = patients.front();
            if (records && !records->empty()) {
                const QString id = json::text(records->front(), "pacienteId");
                for (const Json& p : patients)
                    if (json::text(p, "id") == id)
                        chosen = p;
            }
            patientsScreen->_openDetail(chosen);
            settle(200);
            auto* page = find<PatientDetailScreenState>();
            if (page)
                waitFor([page] { return !page->loading(); });
            shoot(QStringLiteral("patient-page"));
            if (page && wanted(QStringLiteral("patient-portal-link"))) {
                page->sharePortal();
                // Sharing is asynchronous; the wait lets it finish so the picture shows its
                // outcome.
                waitFor([page] { return !page->sharing(); });
                shoot(QStringLiteral("patient-portal-link"));
            }
            closeAll();
        }
    }
    closeAll();
    shell->selectSection(int(AppSection::home));
    settle(300);
    if (wanted(QStringLiteral("home-bottom"))) {
        // The end of the summary: the day's line and the devices card.
        if (auto* content = m_window->findChild<QQuickItem*>(QStringLiteral("homeContent"))) {
            // The furthest scroll position is the content height less the visible height: 1500 and
            // 800 give 700. Content shorter than the view gives a negative number, such as 600 -
            // 800 = -200, which the next line raises to 0.
            const qreal end = content->property("contentHeight").toReal() - content->height();
            content->setProperty("contentY", std::max<qreal>(0, end));
        }
        shoot(QStringLiteral("home-bottom"));
    }
}

// These popups belong to no section and open over whatever screen is showing. Each shot closes the
// previous popup first, and the last closeAll() leaves nothing open for the shots that follow.
void Gallery::sharedShots() {
    auto* ui = dynamic_cast<QmlUi*>(AppProviders::instance().ui());
    if (!ui)
        return;
    if (wanted(QStringLiteral("date-picker"))) {
        closeAll();
        ui->pickDate(QDate(2026, 3, 4), QDate(2026, 3, 2), QDate(2026, 6, 30));
        shoot(QStringLiteral("date-picker"));
    }
    if (wanted(QStringLiteral("date-picker-december"))) {
        // A month that begins on a Tuesday: the first cell is Monday of the month before.
        closeAll();
        // 1 December 2026 is a Tuesday, so the grid has to start with Monday 30 November.
        ui->pickDate(QDate(2026, 12, 15), QDate(2020, 1, 1), QDate(2035, 1, 1));
        shoot(QStringLiteral("date-picker-december"));
    }
    if (wanted(QStringLiteral("time-picker"))) {
        closeAll();
        ui->pickTime(QTime(9, 30));
        shoot(QStringLiteral("time-picker"));
    }
    if (wanted(QStringLiteral("time-picker-exact"))) {
        // A minute between two steps of 5 keeps its place on the wheel.
        closeAll();
        // Minute 7 lies between the steps 5 and 10, so rounding it to either would show in the
        // picture.
        ui->pickTime(QTime(10, 7));
        shoot(QStringLiteral("time-picker-exact"));
    }
    if (wanted(QStringLiteral("message"))) {
        closeAll();
        ui->showMessage(QStringLiteral("No se pudo guardar: la conexión con el servidor falló."), 4000);
        shoot(QStringLiteral("message"));
    }
    closeAll();
}

int Gallery::run() {
    // The fixture: the demo clinic of the local backend, in memory.
    InProcessServer server;
    server.demo = true;
    // The demo flag is set before the start, and the base address is read only after it, when the
    // providers are created.
    server.start();
    m_server = &server;
    // The composition root of the tests with the running application's Ui.
    apptest::Providers providers(nullptr, server.baseUrl, false);
    providers->setStartLocation(QStringLiteral("/"));

    int status = 0;
    {
        // The window lives in its own block, so it is destroyed before the providers and the
        // server it uses, which were created earlier and outlast it.
        apptest::AppWindow app;
        if (!app.window) {
            QTextStream(stderr) << "the interface did not load" << Qt::endl;
            return 1;
        }
        // These members point at objects local to run(). settle(), waitFor() and find() all go
        // through m_app, so none of them may be called before this line or after it is reset
        // below.
        m_app = &app;
        m_window = app.window;
        m_router = providers->router();
        waitFor([this] { return !m_router->waiting(); });

        // Wide comes first. The width also decides other things: the PDF page is drawn only in
        // this pass, the mobile menu only in the narrow one.
        for (const bool wide : {true, false}) {
            m_wide = wide;
            m_window->resize(wide ? QSize(1280, 800) : QSize(420, 860));
            settle();
            signedOutShots();
            // A failed sign-in is recorded and the loop continues, so the reception and admin
            // shots still get their turn.
            if (signIn(QString::fromLatin1(sanvira::server::seed::kDemoOwnerEmail))) {
                workspaceShots({});
                schedulingShots();
                cashShots();
                clinicalShots();
                sharedShots();
                sheetShots();
                portalShots();
                // Signed in, so the address is not sent to the login first.
                if (wanted(QStringLiteral("not-found"))) {
                    show(QStringLiteral("/clinica/desconocida"));
                    shoot(QStringLiteral("not-found"));
                }
                signOut();
            } else {
                m_failures << QStringLiteral("signing in to the demo clinic failed");
            }
            if (signIn(QString::fromLatin1(sanvira::server::seed::kDemoReceptionEmail))) {
                // The suffix keeps the receptionist's pictures apart from the owner's, which would
                // otherwise be overwritten wherever both roles see the same section.
                workspaceShots(QStringLiteral("-recepcion"));
                signOut();
            }
            adminShots();
        }
        closeAll();
        settle(300);
        // Reset before the window goes out of scope, so the member does not keep pointing at a
        // destroyed object.
        m_app = nullptr;
    }

    QTextStream out(stdout);
    for (const QString& file : std::as_const(m_written))
        out << file << Qt::endl;
    // Written paths go to standard output and failures to standard error, so the list can be piped
    // on its own. A single failure is enough to make the exit status 1.
    for (const QString& failure : std::as_const(m_failures)) {
        QTextStream(stderr) << "not written: " << failure << Qt::endl;
        status = 1;
    }
    return status;
}
