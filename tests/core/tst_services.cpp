/*
 * Tests the services behind the dashboard: role-based section visibility, clinic branding,
 * one-shot navigation, the live refresh signal and logo data URIs. The role tests and two of the
 * branding tests queue a reply on the fixture's server, await refresh() and then read the getters
 * and the changed signal, so a reply has to be enqueued before the refresh that consumes it. The
 * branding table skips HTTP and passes parsed JSON straight to the service. The fixture supplies
 * api, server and tokens, which the slots share.
 */
#include "Await.h"
#include "ApiClientFixture.h"
#include "domain/LogoDataUri.h"
#include "services/AppSection.h"
#include "services/ClinicBranding.h"
#include "services/DashboardNavigationService.h"
#include "services/LiveDataCoordinator.h"
#include "services/UserRoleService.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Labels come out in the order of appSections(), so comparing the result with a list checks the
// order as well as the membership.
QStringList visibleLabels(const UserRoleService& roles) {
    QStringList out;
    for (const auto& s : appSections())
        if (isAppSectionVisible(s.section, roles))
            out << s.label;
    return out;
}
} // namespace

// QObject has to stay the first base class, because moc requires it under multiple inheritance.
class TestServices : public QObject, ApiClientFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row, not just once per test function.
    void init() { startClient(); }
    void cleanup() { stopClient(); }

    void roles_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("visible");
        const QStringList all{"Inicio", "Agenda", "Pacientes", "Historia clínica", "Caja", "Comprobantes", "Clínica", "Ajustes"};
        QStringList doctor = all;
        doctor.removeAll("Clínica");
        QTest::newRow("owner") << QByteArray(R"({"role":"owner"})") << "owner" << all;
        QTest::newRow("admin") << QByteArray(R"({"role":"admin"})") << "admin" << all;
        QTest::newRow("medico") << QByteArray(R"({"role":"medico"})") << "medico" << doctor;
        QTest::newRow("recepcion") << QByteArray(R"({"role":"recepcion"})") << "recepcion"
                                   << QStringList{"Inicio", "Agenda", "Pacientes", "Ajustes"};
        // A missing, null or differently cased role falls back to medico: matching is
        // case-sensitive, so "Admin" does not get the admin sections.
        QTest::newRow("no role") << QByteArray(R"({"nombre":"Ana"})") << "medico" << doctor;
        QTest::newRow("capital Admin") << QByteArray(R"({"role":"Admin"})") << "medico" << doctor;
        QTest::newRow("role null") << QByteArray(R"({"role":null})") << "medico" << doctor;
    }
    void roles() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, role);
        QFETCH(QStringList, visible);
        UserRoleService roles(api.get());
        QVERIFY(!roles.roleKnown());
        // The eight labels in roles_data() minus "Clínica" leave seven.
        QCOMPARE(visibleLabels(roles).size(), 7); // every user is medico until the first profile
        server->enqueueJson(200, profile);
        QSignalSpy spy(&roles, &UserRoleService::changed);
        await(roles.refresh());
        QCOMPARE(server->requests().at(0).target, QByteArray("/v1/profile"));
        // One signal is expected even in the rows where the role was medico before and stays
        // medico.
        QCOMPARE(spy.count(), 1);
        // Known means that a profile has arrived, not that it named a role; the "no role" row must
        // pass here too.
        QVERIFY(roles.roleKnown());
        QCOMPARE(roles.role(), role);
        QCOMPARE(visibleLabels(roles), visible);
    }

    // Loads good values first, then checks that a 500 reply and a missing session both leave them
    // in place without a changed signal.
    void failedProfileChangesNothingSilently() {
        UserRoleService roles(api.get());
        ClinicBranding branding(api.get());
        server->enqueueJson(200, R"({"role":"recepcion","clinicName":"Clínica Sol"})");
        await(roles.refresh());
        await(branding.refresh());
        server->clear();
        server->enqueueJson(500, R"({"error":"caído"})");
        // The spies are attached after the successful load, so its signals are not counted and the
        // expected total is zero.
        QSignalSpy roleSpy(&roles, &UserRoleService::changed);
        QSignalSpy brandSpy(&branding, &ClinicBranding::changed);
        await(roles.refresh()); // never throws
        await(branding.refresh());
        tokens.tokens.clear(); // no session at all
        await(roles.refresh());
        await(branding.refresh());
        QCOMPARE(roleSpy.count(), 0);
        QCOMPARE(brandSpy.count(), 0);
        QCOMPARE(roles.role(), QStringLiteral("recepcion"));
        QCOMPARE(branding.displayName(), QStringLiteral("Clínica Sol"));
    }

    void branding_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tagline");
        QTest::addColumn<QString>("logoUrl");
        QTest::addColumn<QString>("logoData");
        QTest::newRow("none") << QByteArray("{}") << "Sanvira" << "Policlínico en la nube" << "" << "";
        // A name of blanks counts as missing: trimming leaves nothing, so the default applies.
        QTest::newRow("blank name") << QByteArray(R"({"clinicName":"   ","clinicTagline":"  "})") << "Sanvira"
                                    << "Policlínico en la nube" << "" << "";
        QTest::newRow("trimmed") << QByteArray("{\"clinicName\":\"  Clínica Sol \",\"clinicTagline\":\" Salud \",\"logoUrl\":\" https://x/l.png \",\"logoData\":\" data:image/png;base64,AA== \"}")
                                 << "Clínica Sol" << "Salud" << "https://x/l.png" << "data:image/png;base64,AA==";
        QTest::newRow("null members") << QByteArray(R"({"clinicName":null,"logoUrl":null})") << "Sanvira"
                                      << "Policlínico en la nube" << "" << "";
        // A number is taken as its text, so 42 becomes "42" instead of the default name.
        QTest::newRow("number name") << QByteArray(R"({"clinicName":42})") << "42" << "Policlínico en la nube" << ""
                                     << "";
    }
    void branding() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, name);
        QFETCH(QString, tagline);
        QFETCH(QString, logoUrl);
        QFETCH(QString, logoData);
        ClinicBranding b(api.get());
        b._apply(Json::parse(profile.toStdString()));
        QCOMPARE(b.displayName(), name);
        QCOMPARE(b.tagline(), tagline);
        QCOMPARE(b.logoUrl(), logoUrl);
        QCOMPARE(b.logoData(), logoData);
    }

    // A profile without logoUrl must reset the stored one. Merging only the members present would
    // keep showing the old logo.
    void missingLogoClearsTheOneShownBefore() {
        ClinicBranding b(api.get());
        // (moc misreads "//" inside raw strings, so this one is escaped)
        server->enqueueJson(200, "{\"clinicName\":\"Sol\",\"logoUrl\":\"https://x/l.png\"}");
        await(b.refresh());
        QCOMPARE(b.logoUrl(), QStringLiteral("https://x/l.png"));
        server->clear();
        server->enqueueJson(200, R"({"clinicName":"Sol"})");
        await(b.refresh());
        QCOMPARE(b.logoUrl(), QString());
    }

    // A requested section is handed out once: the first consumePending() after goTo() returns it,
    // the next one returns nothing.
    void navigation() {
        DashboardNavigationService nav;
        QSignalSpy spy(&nav, &DashboardNavigationService::changed);
        QVERIFY(!nav.consumePending());
        nav.goTo(AppSection::cash);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(nav.consumePending(), std::optional<AppSection>(AppSection::cash));
        QVERIFY(!nav.consumePending());
        QCOMPARE(appSectionInfo(AppSection::cash).title, QStringLiteral("Caja chica"));
        QCOMPARE(appSectionInfo(AppSection::billing).title, QStringLiteral("Comprobantes SUNAT"));
        QCOMPARE(appSectionInfo(AppSection::profile).key, QStringLiteral("profile"));
    }

    // Steps through bump, ticker, inactive, active and dispose with a 40 ms period. The receivers
    // a and b are declared after order, so they are destroyed first and their connections end
    // before the captured list does.
    void liveData() {
        LiveDataCoordinator live(40);
        QList<int> order;
        QObject a, b;
        connect(&live, &LiveDataCoordinator::refreshRequested, &a, [&] { order << 1; });
        connect(&live, &LiveDataCoordinator::refreshRequested, &b, [&] { order << 2; });
        live.bump();
        // No event loop runs between bump() and this check, so the signal has to be delivered
        // synchronously.
        QCOMPARE(order, (QList<int>{1, 2})); // in attach order, at once
        // The bump gave two entries; reaching four takes at least one tick, which adds one entry
        // per receiver.
        QTRY_VERIFY_WITH_TIMEOUT(order.size() >= 4, 2000); // the ticker
        live.setActive(false);
        order.clear();
        live.bump();
        // 150 ms spans more than three periods of 40 ms, enough for ticks to show up if they still
        // got through.
        QTest::qWait(150); // ticks dropped while inactive
        QVERIFY(order.isEmpty());
        live.setActive(true); // back in the foreground: at once
        QCOMPARE(order, (QList<int>{1, 2}));
        live.setActive(true); // staying active signals too
        QCOMPARE(order.size(), 4);
        live.dispose();
        order.clear();
        live.bump();
        QTest::qWait(100);
        QVERIFY(order.isEmpty());
    }

    void logoDataUri_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isUri");
        QTest::addColumn<QByteArray>("decoded"); // "<none>" when nothing decodes
        QTest::newRow("png") << "data:image/png;base64,iVBORw==" << true << QByteArray::fromBase64("iVBORw==");
        // The explicit length 3 is needed because the data starts with a zero byte, where a C
        // string would end. The payload is decoded as base64 even without ";base64".
        QTest::newRow("jpeg no params") << "data:image/jpeg,AAEC" << true << QByteArray("\x00\x01\x02", 3);
        QTest::newRow("no comma") << "data:image/png;base64" << true << QByteArray("<none>");
        QTest::newRow("broken base64") << "data:image/png;base64,@@@" << true << QByteArray("<none>");
        // Everything after the first comma is payload, here "AAEC,xx"; the second comma is not a
        // base64 character, so decoding fails.
        QTest::newRow("only after first comma") << "data:image/png,AAEC,xx" << true << QByteArray("<none>");
        QTest::newRow("not image") << "data:text/plain,AAEC" << false << QByteArray("<none>");
        QTest::newRow("address") << "https://x/logo.png" << false << QByteArray("<none>");
        QTest::newRow("empty") << "" << false << QByteArray("<none>");
        // The check does not trim, so one leading space is enough for a refusal.
        QTest::newRow("leading blank") << " data:image/png,AAEC" << false << QByteArray("<none>");
    }
    void logoDataUri() {
        QFETCH(QString, text);
        QFETCH(bool, isUri);
        QFETCH(QByteArray, decoded);
        QCOMPARE(isLogoDataUri(text), isUri);
        const auto bytes = decodeLogoDataUri(text);
        // The marker keeps "nothing decoded" distinct from a successful decode to zero bytes.
        QCOMPARE(bytes.value_or("<none>"), decoded);
    }
};

// Runs on a QCoreApplication, which gives the timers and waits an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
