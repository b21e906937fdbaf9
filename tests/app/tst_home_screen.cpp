/*
 * Drives HomeScreenState directly: each test builds a Clinic on the one backend started for the
 * whole run, seeds it through the clinic's helpers, creates the state and awaits _load(), whose
 * argument says whether the load is silent. Results are read from the state's getters and signals,
 * and from clinic.ui(), which records messages and opened addresses. The Clinic is built before
 * the state that uses its services and, as the earlier local, is destroyed after it. The tests
 * count on a new Clinic starting empty although the backend is shared.
 */
#include "ScreenHarness.h"

#include "features/agenda/AgendaScreenState.h"
#include "features/agenda/AppointmentFormState.h"
#include "auth/AuthService.h"
#include "features/home/HomeScreenState.h"
#include "services/ClinicBranding.h"
#include "services/ClinicService.h"
#include "services/UserRoleService.h"
#include "services/LiveDataCoordinator.h"

#include <QSignalSpy>

using namespace screentest;

// The home summary with the scripted Ui against the real backend: its figures, its failures, its
// live refresh when another screen changes data, and the download chips.
class TestHomeScreen : public QObject {
    Q_OBJECT

    Backend m_backend;

    // Flattens each figure to one text, so that label, value and order are compared in one go:
    // label "Pacientes" with value "2" gives "Pacientes: 2".
    static QStringList figureTexts(const HomeScreenState& home) { return listOf(home.figures(), {"label", "value"}, ": "); }

private Q_SLOTS:
    // Started once, not per test. A later test expects "Pacientes: 0" after an earlier one added
    // two, so the separation comes from the new Clinic, not from a restart.
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    void showsTheFiguresOfTheSummary() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.patient("Luis Rojas", "40000002");
        clinic.appointment(ana, "2025-03-05", "09:00"); // earlier today
        // Both appointments count for the day, giving 2, but only this one is still ahead, so it
        // is the one expected as the next.
        clinic.appointment(ana, "2025-03-05", "11:30");
        Json income = Json::object();
        income["monto"] = 1234.5;
        income["fecha"] = "2025-03-04";
        income["metodo"] = "yape";
        await(clinic.repo().createIncome(income));

        HomeScreenState home;
        QCOMPARE(home.title(), QStringLiteral("Sanvira"));
        // The state reports loading from construction on, before any request, so the screen never
        // starts out by showing empty figures as if they were results.
        QVERIFY(home.loading());
        await(home._load(false));
        QVERIFY(!home.loading());
        // Amounts use a dot for thousands and a comma with two decimals: 1234.5 becomes
        // "1.234,50".
        QCOMPARE(figureTexts(home),
                 (QStringList{"Citas hoy: 2", "Pacientes: 2", "Ingresos del mes: S/. 1.234,50"}));
        QCOMPARE(home.nextAppointment(), QStringLiteral("Próxima: Ana Quispe · 2025-03-05 11:30"));
        QCOMPARE(home.appointmentsTodayLine(), QStringLiteral("Citas hoy: 2"));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void anEmptyClinicShowsZerosAndNoNextAppointment() {
        Clinic clinic(m_backend);
        HomeScreenState home;
        await(home._load(false));
        QCOMPARE(figureTexts(home), (QStringList{"Citas hoy: 0", "Pacientes: 0", "Ingresos del mes: S/. 0,00"}));
        QCOMPARE(home.nextAppointment(), QStringLiteral("Sin citas próximas"));
    }

    // The month's income is a card only for a role that may see the cash register: reception gets
    // no income from the backend, and a zero there would be a false figure. Before the profile
    // names the role, the summary decides.
    void theIncomeCardFollowsTheRole_data() {
        // The two flags are crossed so that the label list depends on reception alone: knowing the
        // role or not must not change which cards appear.
        QTest::addColumn<bool>("reception");
        QTest::addColumn<bool>("roleKnown");
        QTest::addColumn<QStringList>("labels");
        const QStringList all{"Citas hoy", "Pacientes", "Ingresos del mes"};
        const QStringList noIncome{"Citas hoy", "Pacientes"};
        QTest::newRow("owner") << false << true << all;
        QTest::newRow("owner, role not yet known") << false << false << all;
        QTest::newRow("recepcion") << true << true << noIncome;
        QTest::newRow("recepcion, role not yet known") << true << false << noIncome;
    }
    void theIncomeCardFollowsTheRole() {
        QFETCH(bool, reception);
        QFETCH(bool, roleKnown);
        QFETCH(QStringList, labels);
        Clinic clinic(m_backend);
        Json income = Json::object();
        income["monto"] = 80;
        income["fecha"] = "2025-03-04";
        income["metodo"] = "efectivo";
        // Recorded before the possible switch to reception, so the clinic has income in every row
        // and a missing card cannot be explained by an empty cash register.
        await(clinic.repo().createIncome(income));
        if (reception) {
            // The owner invites reception, who registers with that e-mail and joins the clinic.
            clinic.signInAsInvited(QStringLiteral("recepcion"));
        }
        // Without refresh() the service keeps its role unknown. The check of roleKnown() below
        // guards the setup: if signing in already loaded the role, the "not yet known" rows would
        // silently test the known case.
        UserRoleService* roles = clinic.providers->roles();
        if (roleKnown) {
            await(roles->refresh());
            QCOMPARE(roles->role(), reception ? QStringLiteral("recepcion") : QStringLiteral("owner"));
        }
        QCOMPARE(roles->roleKnown(), roleKnown);

        HomeScreenState home;
        await(home._load(false));
        QStringList shown;
        for (const QVariant& f : home.figures())
            shown << f.toMap().value("label").toString();
        QCOMPARE(shown, labels);
        if (!reception)
            QVERIFY(figureTexts(home).contains("Ingresos del mes: S/. 80,00"));
    }

    void theTitleFollowsTheBranding() {
        Clinic clinic(m_backend);
        HomeScreenState home;
        // The spy is in place before the profile is applied. One change must give exactly one
        // signal, and the name arrives trimmed: "  Clínica Sol " is shown as "Clínica Sol".
        QSignalSpy title(&home, &HomeScreenState::titleChanged);
        Json profile = Json::object();
        profile["clinicName"] = "  Clínica Sol ";
        clinic.providers->branding()->_apply(profile);
        QCOMPARE(title.count(), 1);
        QCOMPARE(home.title(), QStringLiteral("Clínica Sol"));
    }

    void anotherScreensChangeReloadsTheSummarySilently() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        HomeScreenState home;
        home.attachLiveData(&home);
        await(home._load(false));
        AgendaScreenState agenda;
        agenda.attachLiveData(&agenda);
        await(agenda._load(false));
        // Both spies start after the first loads have finished, so they count only what the reload
        // caused by the agenda emits.
        QSignalSpy homeLoading(&home, &HomeScreenState::loadingChanged);
        QSignalSpy homeChanged(&home, &HomeScreenState::summaryChanged);

        // Plays the person filling in the form: it receives the form's state, picks the only
        // patient, sets 15:00 and submits. The date is left as the form proposes it, which the
        // expected text shows to be 2025-03-05. The lambda captures nothing, so its coroutine does
        // not depend on the closure staying alive.
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<AppointmentFormState*>(state);
            form->choosePatient(0);
            form->form().setTime(15, 0);
            form->submit();
            co_return QVariant();
        });
        await(agenda._openForm(std::nullopt));
        // Nobody hands the test a task for the home reload, since it starts from the live signal.
        // The summary is therefore polled while events run, for at most 10 seconds.
        QVERIFY(QTest::qWaitFor([&] { return home.summary().appointmentsToday == QLatin1String("1"); }, 10000));
        QCOMPARE(home.nextAppointment(), QStringLiteral("Próxima: Ana Quispe · 2025-03-05 15:00"));
        // No change of loading proves that the reload was silent; a spinner would have emitted
        // here.
        QCOMPARE(homeLoading.count(), 0);
        QVERIFY(homeChanged.count() >= 1);
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void aFailedSilentLoadKeepsTheSummaryAndShowsNothing() {
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001");
        HomeScreenState home;
        await(home._load(false));
        // Ending the session is what makes the following loads fail, after one good load has left
        // a summary to keep.
        await(clinic.providers->auth()->signOut());
        await(home._load(true));
        QVERIFY(clinic.ui().messages.isEmpty());
        QCOMPARE(home.summary().totalPatients, QStringLiteral("1"));
        // A non-silent failure other than an unknown route shows its own text.
        await(home._load(false));
        // Exactly one message in the list: the silent failure before added none. The patient count
        // stays at 1 after both failures, and loading ends even though the load failed.
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Sesión expirada. Inicie sesión de nuevo."});
        QCOMPARE(home.summary().totalPatients, QStringLiteral("1"));
        QVERIFY(!home.loading());
    }

    void anUnknownRouteAsksToReloadOrCallSupport() {
        // A backend without the summary: every path under this prefix is unknown to it.
        Clinic clinic(m_backend, m_backend.baseUrl + QStringLiteral("/antiguo"));
        HomeScreenState home;
        await(home._load(false));
        QCOMPARE(clinic.ui().messageTexts(),
                 QStringList{"No se pudo cargar el resumen. Actualice la página o contacte soporte."});
        QCOMPARE(home.nextAppointment(), QStringLiteral("Sin citas próximas"));
    }

    void aReplyAfterTheScreenClosedChangesNothing() {
        Clinic clinic(m_backend, m_backend.baseUrl + QStringLiteral("/antiguo"));
        auto* home = new HomeScreenState;
        // A QCoro task runs at once up to its first suspension, so the request is already under
        // way when the state is deleted. The address is the unknown route that normally produces a
        // message; an empty list therefore shows that the resumed load noticed the deletion and
        // stopped.
        QCoro::Task<> load = home->_load(false);
        delete home;
        // Awaiting the task to its end matters: without it the test could finish before the reply
        // arrives and prove nothing.
        await(std::move(load));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void theChipsOpenTheConfiguredAddresses() {
        Clinic clinic(m_backend);
        HomeScreenState home;
        QStringList labels;
        for (const QVariant& c : home.chips())
            labels << c.toMap().value("label").toString();
        QCOMPARE(labels, (QStringList{"Usar en navegador", "Google Play", "Windows"}));
        // openChip() takes the position in chips(), so the addresses must come out in the order of
        // the labels checked above.
        for (int i = 0; i < 3; ++i)
            home.openChip(i);
        const AppConfig& config = clinic.providers->config();
        QCOMPARE(clinic.ui().openedUrls,
                 (QList<QUrl>{QUrl(config.webAppUrl), QUrl(config.storeUrl), QUrl(config.windowsDownloadUrl)}));
    }

    // The rows sit on both sides of each limit: 500 still gives one column and 501 two, 900 still
    // two and 901 three. Only the single column gets the flatter 2.4 ratio.
    void theGridHasOneTwoOrThreeColumns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("aspect");
        QTest::newRow("900") << 900.0 << 2 << 1.5;
        QTest::newRow("901") << 901.0 << 3 << 1.5;
        QTest::newRow("500") << 500.0 << 1 << 2.4;
        QTest::newRow("501") << 501.0 << 2 << 1.5;
    }
    void theGridHasOneTwoOrThreeColumns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, aspect);
        QCOMPARE(HomeScreenState::columnsFor(width), columns);
        QCOMPARE(HomeScreenState::aspectRatioFor(columns), aspect);
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
