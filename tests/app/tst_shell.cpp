#include "AppHarness.h"

#include "features/dashboard/DashboardShellState.h"
#include "features/dashboard/MobileMenuState.h"
#include "services/ClinicBranding.h"
#include "services/DashboardNavigationService.h"
#include "services/LiveDataCoordinator.h"
#include "services/UserRoleService.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

// The workspace shell's state: navigation offered by role, section selection and its live-data
// signal, requests from other screens, the foreground switch, the section menu, branding.
class TestShell : public QObject {
    Q_OBJECT

    static Json profile(const char* role) {
        Json p = Json::object();
        if (role)
            p["role"] = role;
        return p;
    }

private Q_SLOTS:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void sectionsByRole_data() {
        QTest::addColumn<QString>("role"); // "-": no profile applied yet
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("badge");

        const QStringList all{"Inicio", "Agenda",       "Pacientes", "Historia clínica",
                              "Caja",   "Comprobantes", "Clínica",   "Ajustes"};
        QStringList doctor = all;
        doctor.removeAll(QStringLiteral("Clínica"));
        QTest::newRow("before the first profile") << "-" << doctor << false;
        QTest::newRow("owner") << "owner" << all << false;
        QTest::newRow("admin") << "admin" << all << false;
        QTest::newRow("medico") << "medico" << doctor << false;
        QTest::newRow("unknown role is medico") << "Admin" << doctor << false;
        QTest::newRow("recepcion") << "recepcion" << QStringList{"Inicio", "Agenda", "Pacientes", "Ajustes"}
                                   << true;
    }
    void sectionsByRole() {
        QFETCH(QString, role);
        QFETCH(QStringList, labels);
        QFETCH(bool, badge);
        apptest::Providers providers;
        if (role != QLatin1String("-"))
            providers->roles()->applyFromProfile(profile(role.toUtf8().constData()));
        DashboardShellState shell;
        QAbstractItemModelTester tester(shell.sections(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(shell.sections()->labels(), labels);
        QCOMPARE(shell.showReceptionBadge(), badge);
        QCOMPARE(shell.sectionTitle(), QStringLiteral("Inicio"));
    }

    // A new profile answer while the shell is open updates the navigation at once; the selected
    // section stays selected even when it is no longer offered.
    void roleChangeKeepsTheSelection() {
        apptest::Providers providers;
        providers->roles()->applyFromProfile(profile("owner"));
        DashboardShellState shell;
        QAbstractItemModelTester tester(shell.sections(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        shell.selectSection(int(AppSection::clinic));
        QSignalSpy roles(&shell, &DashboardShellState::rolesChanged);
        providers->roles()->applyFromProfile(profile("recepcion"));
        QCOMPARE(roles.count(), 1);
        QCOMPARE(shell.sections()->count(), 4);
        QCOMPARE(shell.selectedSection(), AppSection::clinic);
        QCOMPARE(shell.sectionTitle(), QStringLiteral("Clínica"));
    }

    void titles_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("cash") << int(AppSection::cash) << "Caja chica" << "cash";
        QTest::newRow("billing") << int(AppSection::billing) << "Comprobantes SUNAT" << "billing";
        QTest::newRow("clinical records") << int(AppSection::clinicalRecords) << "Historia clínica"
                                          << "clinicalRecords";
        QTest::newRow("profile") << int(AppSection::profile) << "Ajustes" << "profile";
    }
    void titles() {
        QFETCH(int, section);
        QFETCH(QString, title);
        QFETCH(QString, key);
        apptest::Providers providers;
        DashboardShellState shell;
        shell.selectSection(section);
        QCOMPARE(shell.sectionTitle(), title);
        QCOMPARE(shell.sectionKey(), key);
    }

    // Switching sections signals the live data once; choosing the section shown does nothing;
    // a value that is no section is ignored.
    void selectingBumpsOnlyOnChange() {
        apptest::Providers providers;
        DashboardShellState shell;
        QSignalSpy bumps(providers->liveData(), &LiveDataCoordinator::refreshRequested);
        QSignalSpy selection(&shell, &DashboardShellState::selectionChanged);
        shell.selectSection(int(AppSection::home));
        QCOMPARE(bumps.count(), 0);
        QCOMPARE(selection.count(), 0);
        shell.selectSection(int(AppSection::agenda));
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(selection.count(), 1);
        shell.selectSection(int(AppSection::agenda));
        QCOMPARE(bumps.count(), 1);
        shell.selectSection(42);
        shell.selectSection(-1);
        QCOMPARE(shell.selectedSection(), AppSection::agenda);
        QCOMPARE(bumps.count(), 1);
    }

    void wideFrom900() {
        apptest::Providers providers;
        DashboardShellState shell;
        QVERIFY(shell.isWide(900));
        QVERIFY(!shell.isWide(899));
        QVERIFY(!shell.isWide(899.5));
        QVERIFY(shell.isWide(1280));
    }

    // Requests of other screens are followed once the shell has opened, without a visibility test.
    void navigationRequests() {
        apptest::Providers providers;
        providers->roles()->applyFromProfile(profile("recepcion"));
        DashboardShellState shell;
        providers->navigation()->goTo(AppSection::cash);
        QCOMPARE(shell.selectedSection(), AppSection::home); // not listening before it opened
        shell.open();
        providers->navigation()->goTo(AppSection::cash);
        QCOMPARE(shell.selectedSection(), AppSection::cash);
        QVERIFY(!providers->navigation()->consumePending());
    }

    // The application's foreground state switches the live refresh; ticks are dropped while in
    // the background and the return signals at once.
    void foregroundSwitch() {
        apptest::Providers providers(nullptr, {}, true, 40);
        DashboardShellState shell;
        LiveDataCoordinator* live = providers->liveData();
        QSignalSpy bumps(live, &LiveDataCoordinator::refreshRequested);
        shell._onLifecycleChanged(Qt::ApplicationInactive);
        QVERIFY(!live->isActive());
        bumps.clear();
        QTest::qWait(200); // several ticks of 40 ms
        QCOMPARE(bumps.count(), 0);
        shell.selectSection(int(AppSection::agenda)); // a switch in the background signals nobody
        QCOMPARE(bumps.count(), 0);
        shell._onLifecycleChanged(Qt::ApplicationActive);
        QVERIFY(live->isActive());
        QCOMPARE(bumps.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return bumps.count() >= 3; }, 2000));
        for (const auto state : {Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
            shell._onLifecycleChanged(state);
            QVERIFY(!live->isActive());
        }
    }

    // The section menu offers the sections of the role at the moment it opens, rises at 55 % and
    // may be dragged between 35 % and 92 %; the row chosen becomes the selected section.
    void mobileMenu() {
        apptest::Providers providers;
        providers->roles()->applyFromProfile(profile("recepcion"));
        DashboardShellState shell;
        shell.selectSection(int(AppSection::patients));
        QStringList offered;
        bool selectedMarked = false;
        providers.ui->answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* menu = qobject_cast<MobileMenuState*>(state);
            offered = menu->sections()->labels();
            const QModelIndex row = menu->sections()->index(2);
            selectedMarked = menu->sections()->data(row, SectionListModel::SelectedRole).toBool();
            menu->choose(int(AppSection::profile));
            co_return QVariant();
        });
        await(shell._openMobileMenu());
        QCOMPARE(providers.ui->asked.size(), 1);
        const auto& asked = providers.ui->asked.first();
        QCOMPARE(asked.kind, QStringLiteral("sheet"));
        QCOMPARE(asked.component, QStringLiteral("MobileMenuSheet"));
        QCOMPARE(asked.sheet.initial, 0.55);
        QCOMPARE(asked.sheet.min, 0.35);
        QCOMPARE(asked.sheet.max, 0.92);
        QCOMPARE(offered, (QStringList{"Inicio", "Agenda", "Pacientes", "Ajustes"}));
        QVERIFY(selectedMarked);
        QCOMPARE(shell.selectedSection(), AppSection::profile);

        // Dismissed: nothing changes.
        providers.ui->answer(QVariant());
        await(shell._openMobileMenu());
        QCOMPARE(shell.selectedSection(), AppSection::profile);
    }

    // The chrome shows the branding held; a profile without a logo after one with it removes the
    // logo, a blank name shows "Sanvira".
    void branding() {
        apptest::Providers providers;
        DashboardShellState shell;
        QCOMPARE(shell.displayName(), QStringLiteral("Sanvira"));
        QCOMPARE(shell.tagline(), QStringLiteral("Policlínico en la nube"));
        QSignalSpy changed(&shell, &DashboardShellState::brandingChanged);
        Json withLogo = Json::object();
        withLogo["clinicName"] = "  Clínica Sol  ";
        withLogo["logoUrl"] = "https://x.pe/l.png";
        providers->branding()->_apply(withLogo);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shell.displayName(), QStringLiteral("Clínica Sol"));
        QCOMPARE(shell.logoUrl(), QStringLiteral("https://x.pe/l.png"));
        Json blank = Json::object();
        blank["clinicName"] = "   ";
        providers->branding()->_apply(blank);
        QCOMPARE(shell.displayName(), QStringLiteral("Sanvira"));
        QCOMPARE(shell.logoUrl(), QString());
    }

    // Opening refreshes role and branding; a failed profile request changes nothing and shows
    // nothing.
    void failedRefreshIsSilent() {
        apptest::Providers providers;
        QVERIFY(providers.restored());
        providers->roles()->applyFromProfile(profile("recepcion"));
        Json clinic = Json::object();
        clinic["clinicName"] = "Clínica Sol";
        providers->branding()->_apply(clinic);
        DashboardShellState shell;
        QSignalSpy roles(providers->roles(), &UserRoleService::changed);
        QSignalSpy branding(providers->branding(), &ClinicBranding::changed);
        shell.open();
        QTest::qWait(100);
        QCOMPARE(roles.count(), 0);
        QCOMPARE(branding.count(), 0);
        QCOMPARE(shell.showReceptionBadge(), true);
        QCOMPARE(shell.displayName(), QStringLiteral("Clínica Sol"));
        QVERIFY(providers.ui->messages.isEmpty());
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
