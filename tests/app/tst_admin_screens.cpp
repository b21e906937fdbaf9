/*
 * Builds screen states directly or inside the real window, awaits their coroutines and compares
 * what they show, ask and send. Each case first makes a Clinic, which fills the AppProviders
 * singleton and signs in a new owner at the shared in-process backend; states and windows come
 * after it and go before it. Where a TestHttpServer is used, its replies are queued in the order
 * the state will ask for them, and it gets the REST calls while sign-up stays with the backend.
 * Dialog answers are queued at the scripted Ui before the coroutine that opens the dialog is
 * awaited.
 */
#include "ScreenHarness.h"
#include "TestHttpServer.h"

#include "domain/LogoDataUri.h"
#include "features/billing/BillingConfigCardState.h"
#include "features/clinic/ClinicScreenState.h"
#include "features/clinic/InviteMemberState.h"
#include "features/clinic/NewLocationState.h"
#include "features/profile/ProfileScreenState.h"
#include "net/ApiClient.h"
#include "net/PublicApi.h"
#include "services/BillingService.h"
#include "services/ClinicBranding.h"
#include "services/ClinicService.h"
#include "services/LiveDataCoordinator.h"
#include "services/UserRoleService.h"

#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QAccessible>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

using namespace screentest;

namespace {

// A PKCS#12 file with a fresh key and a self-signed certificate, sealed with `password`.
QByteArray makePkcs12(const char* password) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 encodes the version as one less than its name, so 2 means version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // The validity starts at the machine's real time, not at the pinned kNow, and lasts 3600
    // seconds, one hour.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    // The first -1 lets OpenSSL measure the null-terminated text; the second appends the entry at
    // the end of the name, and 0 puts it in a set of its own.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("CLINICA PRUEBA"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    // Signing comes last, since the signature covers the version, serial number, dates, names and
    // key set above.
    X509_sign(cert, key, EVP_sha256());
    // "firma" is the friendly name inside the file. The zeros leave the encryption methods and
    // iteration counts to OpenSSL's defaults.
    PKCS12* p12 = PKCS12_create(password, "firma", key, cert, nullptr, 0, 0, 0, 0, 0);
    // Must be null: i2d_PKCS12 then allocates the buffer itself and answers its length.
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    // QByteArray copies the bytes here, so the OpenSSL buffer can be freed right after. Each
    // object created above is freed once.
    QByteArray out(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// A picked file in the form the states under test take from the Ui: a map with "name" and "bytes".
// A cancelled picker is an empty QVariant instead.
QVariantMap file(const QString& name, const QByteArray& bytes) {
    return {{QStringLiteral("name"), name}, {QStringLiteral("bytes"), bytes}};
}

// The body of the first recorded request with this method and path. Without a match it is empty,
// so comparing it with an expected body fails plainly.
QByteArray bodyOf(const TestHttpServer& server, const QByteArray& method, const QByteArray& path) {
    for (const auto& r : server.requests())
        if (r.method == method && r.path == path)
            return r.body;
    return {};
}

// Counts by method alone, whatever the path; each comparison adds 1 or 0.
int countOf(const TestHttpServer& server, const QByteArray& method) {
    int n = 0;
    for (const auto& r : server.requests())
        n += r.method == method;
    return n;
}

// Every message of every category while alive, debug included.
class LogCapture {
public:
    // The instance is published before the handler is installed, because the handler finds it
    // through s_self.
    LogCapture() {
        s_self = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        // Debug output that a category leaves off would not reach the handler at all; this rule
        // turns it on, so that a secret written at debug level is seen too.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    }
    // The handler is taken out before s_self is cleared, and handle() tests s_self as well, so a
    // message arriving late is dropped.
    ~LogCapture() {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    // Joins what has been caught so far, one message to a line. The lock is needed because Qt
    // calls the handler on whichever thread logs.
    QString all() {
        QMutexLocker lock(&m_mutex);
        return m_lines.join(QLatin1Char('\n'));
    }

private:
    // Keeps the message and does not pass it to the previous handler, so the console stays quiet
    // meanwhile. The category comes first: "saved" from category "net" is kept as "net saved".
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (!s_self)
            return;
        QMutexLocker lock(&s_self->m_mutex);
        s_self->m_lines << QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') +
                               message;
    }
    // Qt's message handler is a plain function pointer with no user data, hence the static pointer
    // and one live capture at a time.
    static inline LogCapture* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_lines;
};

} // namespace

// The clinic administration screen, its billing card and the profile screen with the scripted Ui,
// against the real local backend (or, where the exact bytes on the wire matter, a scripted one).
class TestAdminScreens : public QObject {
    Q_OBJECT

    Backend m_backend;

    // Gives the client's role service a profile holding nothing but a role, in place of one read
    // from the backend. The signed-in account itself stays what it was there: the clinic's owner.
    static void setRole(const QString& role) {
        Json profile = Json::object();
        profile["role"] = role.toStdString();
        AppProviders::instance().roles()->applyFromProfile(profile);
    }

private Q_SLOTS:
    // One backend serves the whole run; cases stay apart because each Clinic registers a new
    // account with a clinic of its own. Clinic calls start() again, which pins the clock anew.
    void initTestCase() { m_backend.start(); }
    // Also gives the backend its real clock back.
    void cleanupTestCase() { m_backend.stop(); }

    // ---- Clinic administration ------------------------------------------------------------

    void theRoleGateDecidesWhatShows_data() {
        // Owner and administrator reach the content; physicians and reception are turned away.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("view");
        QTest::newRow("owner") << "owner"
                               << "content";
        QTest::newRow("admin") << "admin"
                               << "content";
        QTest::newRow("medico") << "medico"
                                << "forbidden";
        QTest::newRow("recepcion") << "recepcion"
                                   << "forbidden";
    }
    void theRoleGateDecidesWhatShows() {
        QFETCH(QString, role);
        QFETCH(QString, view);
        // Signing in does not by itself make the role known to the screen, which is why the view
        // below is still "progress" after a finished load.
        Clinic clinic(m_backend);
        ClinicScreenState screen;
        QSignalSpy changed(&screen, &ClinicScreenState::viewChanged);
        await(screen._load(false));
        // The clinic is loaded whatever the role; until the role is known only progress shows.
        QVERIFY(screen.loaded().has_value());
        QCOMPARE(screen.view(), QStringLiteral("progress"));
        // The role arrives after the load, so the open screen has to follow a change of role, not
        // just read it once when it loads.
        setRole(role);
        QVERIFY(changed.count() > 0);
        QCOMPARE(screen.view(), view);
        // This title is the same text for each role, also while the content is showing.
        QCOMPARE(screen.forbiddenTitle(), QStringLiteral("Sin permiso"));
    }

    void showsTheClinicRecord_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("showRuc");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("booking");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("locations");
        QTest::addColumn<QString>("members");
        QTest::addColumn<QStringList>("rows"); // locations then members: title|subtitle|icon or initial

        // An empty record still shows content: a dash for the missing name, no RUC, both counts at
        // 0, and online booking on.
        QTest::newRow("no meta, no link, empty lists")
            << QByteArray("{}") << "—" << false << "" << true << false << "Sedes (0)"
            << "Equipo (0)" << QStringList();
        // Covers the row rules. The default location gets the building icon and others the pin. A
        // member without a name is titled by e-mail, "ana" gives the initial "A", "invitado" adds
        // the pending note, and an empty member gives a blank title with "?" as its initial.
        QTest::newRow("whole record")
            << QByteArray(
                   R"({"meta":{"name":"Clínica Sol","ruc":"20123456789","email":"sol@clinica.pe",)"
                   R"("onlineBookingEnabled":false},"bookingUrl":"http://x/reservar/sol",)"
                   R"("locations":[{"nombre":"Central","direccion":"Av. Sol 1","isDefault":true},{"nombre":"Norte"}],)"
                   R"("members":[{"nombre":"ana","email":"a@x.pe","role":"owner","estado":"activo"},{"email":"b@x.pe","role":"medico"},)"
                   R"({"nombre":"Rosa","email":"r@x.pe","role":"recepcion","estado":"invitado"},{"email":"d@x.pe","role":"admin"},{}]})")
            << "Clínica Sol" << true << "sol@clinica.pe" << false << true << "Sedes (2)"
            << "Equipo (5)"
            << QStringList{"Central|Av. Sol 1|building",
                           "Norte||location_pin",
                           "ana|a@x.pe · Propietario|A",
                           "b@x.pe|b@x.pe · Médico|B",
                           "Rosa|r@x.pe · Recepción · Invitación pendiente|R",
                           "d@x.pe|d@x.pe · Administrador|D",
                           "||?"};
        // Only a literal false turns booking off, so null counts as on. A name that is present but
        // empty stays empty and gets no dash, and an empty bookingUrl means no link.
        QTest::newRow("booking not a boolean false counts as on")
            << QByteArray(R"({"meta":{"onlineBookingEnabled":null,"name":""},"bookingUrl":""})") << ""
            << false << "" << true << false << "Sedes (0)"
            << "Equipo (0)" << QStringList();
    }
    void showsTheClinicRecord() {
        QFETCH(QByteArray, record);
        QFETCH(QString, name);
        QFETCH(bool, showRuc);
        QFETCH(QString, email);
        QFETCH(bool, booking);
        QFETCH(bool, link);
        QFETCH(QString, locations);
        QFETCH(QString, members);
        QFETCH(QStringList, rows);
        TestHttpServer scripted;
        // Queued before the Clinic exists, yet still there for _load: registration and sign-in go
        // to m_backend, not to this server.
        scripted.enqueueJson(200, record);
        Clinic clinic(m_backend, scripted.baseUrl());
        // Without a known role the view would stay at "progress" and the check for "content" would
        // fail.
        setRole(QStringLiteral("owner"));
        ClinicScreenState screen;
        await(screen._load(false));
        QCOMPARE(screen.view(), QStringLiteral("content"));
        QCOMPARE(screen.name(), name);
        QCOMPARE(screen.showRuc(), showRuc);
        QCOMPARE(screen.email(), email);
        QCOMPARE(screen.onlineBooking(), booking);
        QCOMPARE(screen.hasBookingLink(), link);
        QCOMPARE(screen.locationsHeader(), locations);
        QCOMPARE(screen.membersHeader(), members);
        // Each row becomes one string, so a single comparison covers order, number and content,
        // and a failure prints the row that differs.
        QStringList shown;
        for (const QVariant& v : screen.locations()) {
            const QVariantMap m = v.toMap();
            shown << m["title"].toString() + "|" + m["subtitle"].toString() + "|" + m["icon"].toString();
        }
        // Members follow the locations in the same list, with the initial where a location has its
        // icon.
        for (const QVariant& v : screen.members()) {
            const QVariantMap m = v.toMap();
            shown << m["title"].toString() + "|" + m["subtitle"].toString() + "|" + m["initial"].toString();
        }
        QCOMPARE(shown, rows);
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void aFailedLoadShowsTheErrorViewAndRetries() {
        TestHttpServer scripted;
        // Replies go out in this order: the first load gets the 500 and the retry gets the record.
        scripted.enqueueJson(500, R"({"error":"Base de datos no disponible"})");
        scripted.enqueueJson(200, R"({"meta":{"name":"Clínica Sol"}})");
        Clinic clinic(m_backend, scripted.baseUrl());
        setRole(QStringLiteral("admin"));
        ClinicScreenState screen;
        await(screen._load(false));
        QCOMPARE(screen.view(), QStringLiteral("error"));
        // The text is the "error" member of the reply, not a general message for status 500.
        QCOMPARE(screen.errorText(), QStringLiteral("Base de datos no disponible"));
        // The view itself carries the error, so no passing message repeats it.
        QVERIFY(clinic.ui().messages.isEmpty());
        await(screen._load(false)); // "Reintentar"
        QCOMPARE(screen.view(), QStringLiteral("content"));
        QCOMPARE(screen.name(), QStringLiteral("Clínica Sol"));
    }

    void switchingBookingOffClosesThePublicPage() {
        // Uses the real backend throughout, because it is the public booking endpoint that has to
        // refuse the visitor.
        Clinic clinic(m_backend);
        setRole(QStringLiteral("owner"));
        ClinicScreenState screen;
        await(screen._load(false));
        QVERIFY(screen.onlineBooking());
        QVERIFY(screen.hasBookingLink());
        // The slug is the part after the last slash: ".../reservar/sol" gives "sol".
        const QString slug = screen.bookingUrl().section(QLatin1Char('/'), -1);
        // Made from the backend's address alone, as a visitor without the owner's session.
        PublicBookingApi visitor(m_backend.baseUrl);
        // The day after the pinned "now": Thursday 6 March 2025, which falls within a new clinic's
        // Monday to Saturday week.
        const Json offered = await(visitor.slots(slug, QStringLiteral("2025-03-06")));
        QVERIFY(offered["available"].is_array() && !offered["available"].empty());
        // Takes a time the backend itself offers, so that the time cannot be the reason for the
        // refusal further down.
        const std::string time = offered["available"].at(0).get<std::string>();

        // The copy of the link.
        screen.copyLink();
        QCOMPARE(clinic.ui().clipboard, QStringList{screen.bookingUrl()});
        QCOMPARE(clinic.ui().messages.last().text, QStringLiteral("Enlace copiado al portapapeles"));
        QCOMPARE(clinic.ui().messages.last().durationMs, 4000);

        // Created after the first load, so it counts just what the switch causes.
        QSignalSpy loading(&screen, &ScreenState::loadingChanged);
        await(screen._toggleOnlineBooking(false));
        // Shown again in place: no loading view, the screen stays where it was.
        QCOMPARE(loading.count(), 0);
        QVERIFY(!screen.onlineBooking());
        QCOMPARE(clinic.ui().messages.last().text,
                 QStringLiteral("Reservas online desactivadas: el enlace público ya no acepta reservas"));
        // The link stays in view, marked inactive, and is no longer copied.
        QVERIFY(screen.hasBookingLink());
        QCOMPARE(screen.inactiveLinkText(), QStringLiteral("Inactivo"));
        // The message count is noted because copying an inactive link must add neither a clipboard
        // entry nor a message.
        const int messagesBefore = clinic.ui().messages.size();
        screen.copyLink();
        QCOMPARE(clinic.ui().clipboard.size(), 1);
        QCOMPARE(clinic.ui().messages.size(), messagesBefore);

        // One and the same booking is refused while the switch is off and accepted once it is on
        // again, which leaves the switch as the only difference.
        Json booking = Json::object();
        booking["fecha"] = "2025-03-06";
        booking["hora"] = time;
        booking["nombre"] = "Lucía Ramos";
        booking["telefono"] = "987654321";
        // failureOf gives the failure as text. Just its ending is compared, so whatever stands
        // before the backend's sentence is left open.
        const QString refused = failureOf(visitor.book(slug, booking));
        QVERIFY2(refused.endsWith(QStringLiteral("Esta clínica no tiene reservas online habilitadas")),
                 qPrintable(refused));

        await(screen._toggleOnlineBooking(true));
        QVERIFY(screen.onlineBooking());
        QCOMPARE(clinic.ui().messages.last().text, QStringLiteral("Reservas online activadas"));
        // Any non-empty "estado" in the reply shows that the reservation was made.
        QVERIFY(json::text(await(visitor.book(slug, booking)), "estado").size() > 0);
    }

    // In the real window: the link of a clinic without online booking is greyed, marked
    // "Inactivo" and has no copy button; switched on again it is the plain link.
    void anInactiveLinkShowsSo() {
        Clinic clinic(m_backend);
        // No role is set by hand here; the wait for the link below also covers the time until the
        // screen shows its content.
        Workspace workspace(clinic);
        auto* screen = workspace.show<ClinicScreenState>(AppSection::clinic);
        QVERIFY(screen);
        // True when exactly one visible item bears the name, so an item drawn twice fails the
        // positive checks as well.
        auto shown = [&](const char* name) {
            const QList<QQuickItem*> found = workspace.app.items(
                [&](QQuickItem* item) { return item->objectName() == QLatin1String(name) && item->isVisible(); });
            return found.size() == 1;
        };
        // The state can exist before its items do, so the first look at the window polls for up to
        // 10 seconds.
        QVERIFY(QTest::qWaitFor([&] { return shown("bookingLink"); }, 10000));
        QVERIFY(shown("copyBookingLink"));
        QVERIFY(!shown("bookingLinkInactive"));
        await(screen->_toggleOnlineBooking(false));
        // Waits for the mark to appear; after that the link and the missing button are checked at
        // once.
        QVERIFY(QTest::qWaitFor([&] { return shown("bookingLinkInactive"); }, 10000));
        QVERIFY(shown("bookingLink"));
        QVERIFY(!shown("copyBookingLink"));
        await(screen->_toggleOnlineBooking(true));
        QVERIFY(QTest::qWaitFor([&] { return shown("copyBookingLink"); }, 10000));
        QVERIFY(!shown("bookingLinkInactive"));
    }

    // The opening days and the holidays switch: Monday to Saturday and holidays closed at first,
    // each change stored at once and shown from the backend's reply; the last open day stays.
    void theOpeningDaysAreEditedAndSaved() {
        Clinic clinic(m_backend);
        setRole(QStringLiteral("owner"));
        ClinicScreenState screen;
        await(screen._load(false));
        // Each chip as its short label with + for open or - for closed, such as "Lu+", in week
        // order from Monday.
        auto chips = [&] {
            QStringList out;
            for (const QVariant& chip : screen.dayChips()) {
                const QVariantMap m = chip.toMap();
                out << m["label"].toString() + (m["checked"].toBool() ? "+" : "-");
            }
            return out;
        };
        // Asks the backend again instead of the screen, so it proves what was saved. Days are
        // numbers from 1 for Monday to 7 for Sunday, followed by the holidays flag.
        auto stored = [&] {
            const Json meta = await(clinic.providers->clinic()->getClinic())["meta"];
            return QString::fromStdString(meta["diasAtencion"].dump() + " " + meta["atiendeFeriados"].dump());
        };
        QCOMPARE(chips(), (QStringList{"Lu+", "Ma+", "Mi+", "Ju+", "Vi+", "Sá+", "Do-"}));
        // Index 2 is Wednesday: the full name goes along with the short label "Mi".
        QCOMPARE(screen.dayChips().at(2).toMap()["name"].toString(), QStringLiteral("Miércoles"));
        QCOMPARE(screen.hoursLine(), QStringLiteral("Horario: 09:00 – 18:00"));
        QVERIFY(!screen.openOnHolidays());
        QCOMPARE(stored(), QStringLiteral("[1,2,3,4,5,6] false"));

        QSignalSpy loading(&screen, &ScreenState::loadingChanged);
        // Sunday is opened before Monday is closed: 1 to 6 becomes 1 to 7 and then 2 to 7, which
        // is the stored list expected below.
        await(screen._setDayOpen(7, true));
        await(screen._setDayOpen(1, false));
        await(screen._setOpenOnHolidays(true));
        QCOMPARE(chips(), (QStringList{"Lu-", "Ma+", "Mi+", "Ju+", "Vi+", "Sá+", "Do+"}));
        QVERIFY(screen.openOnHolidays());
        QCOMPARE(stored(), QStringLiteral("[2,3,4,5,6,7] true"));
        QCOMPARE(loading.count(), 0); // applied from the reply: the content stays
        // The saving flag must be down again once the calls have ended.
        QVERIFY(!screen.savingDays());

        // Closes the days one at a time, each change awaited before the next, until Sunday alone
        // is left.
        for (int day : {2, 3, 4, 5, 6})
            await(screen._setDayOpen(day, false));
        QCOMPARE(stored(), QStringLiteral("[7] true"));
        // Closing the last open day is refused: there is a message, and both the stored list and
        // the chip stay as they were.
        await(screen._setDayOpen(7, false));
        QCOMPARE(clinic.ui().messages.last().text, QStringLiteral("Debe quedar al menos un día de atención"));
        QCOMPARE(stored(), QStringLiteral("[7] true"));
        QCOMPARE(chips().last(), QStringLiteral("Do+"));
    }

    // In the real window: a chip pressed is stored; the holidays switch too.
    void theDayChipsAndTheSwitchInTheWindow() {
        Clinic clinic(m_backend);
        // Mouse clicks go to a point in the window, so the chips and the switch have to lie inside
        // its 1280 by 1000.
        Workspace workspace(clinic, QSize(1280, 1000));
        auto* screen = workspace.show<ClinicScreenState>(AppSection::clinic);
        QVERIFY(screen);
        // Gives the single visible item of that name, or null when there is none or more than one.
        auto item = [&](const QString& name) -> QQuickItem* {
            const QList<QQuickItem*> found = workspace.app.items(
                [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
            return found.size() == 1 ? found.first() : nullptr;
        };
        // Presses the middle of the item. QTest wants window coordinates, so the centre is mapped
        // to the scene: an unscaled item of 40 by 30 at (100, 200) is pressed at (120, 215).
        auto click = [&](QQuickItem* target) {
            QVERIFY(target);
            const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
            QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre);
        };
        QVERIFY(QTest::qWaitFor([&] { return item("dayChip_7") != nullptr; }, 10000));
        // Sunday starts closed, so the click has something to change.
        QCOMPARE(item("dayChip_7")->property("checked").toBool(), false);
        // Assistive technology must hear the full day name, "Domingo", not the label "Do" drawn on
        // the chip.
        QAccessibleInterface* sunday = QAccessible::queryAccessibleInterface(item("dayChip_7"));
        QVERIFY(sunday);
        QCOMPARE(sunday->text(QAccessible::Name), QStringLiteral("Domingo"));
        click(item("dayChip_7"));
        // The chip is looked up again on each poll and tested for null, since a change to the list
        // may replace the items.
        QVERIFY(QTest::qWaitFor([&] { return item("dayChip_7") && item("dayChip_7")->property("checked").toBool(); }, 10000));
        click(item("holidaysSwitch"));
        QVERIFY(QTest::qWaitFor([&] { return screen->openOnHolidays(); }, 10000));
        // Read from the backend: the clicks must have been stored, not just drawn.
        const Json meta = await(clinic.providers->clinic()->getClinic())["meta"];
        QCOMPARE(QString::fromStdString(meta["diasAtencion"].dump()), QStringLiteral("[1,2,3,4,5,6,7]"));
        QCOMPARE(QString::fromStdString(meta["atiendeFeriados"].dump()), QStringLiteral("true"));
    }

    void cancellingADialogSendsNothing_data() {
        QTest::addColumn<bool>("invite");
        // false is the answer of a cancel button; an empty QVariant stands for a dialog closed
        // without an answer. Both must leave the clinic alone.
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("invite cancelled") << true << QVariant(false);
        QTest::newRow("invite dismissed") << true << QVariant();
        QTest::newRow("location cancelled") << false << QVariant(false);
        QTest::newRow("location dismissed") << false << QVariant();
    }
    void cancellingADialogSendsNothing() {
        QFETCH(bool, invite);
        QFETCH(QVariant, answer);
        Clinic clinic(m_backend);
        setRole(QStringLiteral("owner"));
        ClinicScreenState screen;
        await(screen._load(false));
        // The whole record before the dialog, compared as text at the end, so a change to any
        // member of it would show.
        const Json before = await(clinic.providers->clinic()->getClinic());
        QSignalSpy loading(&screen, &ScreenState::loadingChanged);
        // The user types, then leaves without sending.
        clinic.ui().answerWith([answer](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            // The state the dialog was opened with tells which form it is. What is typed is valid,
            // so leaving the dialog is what keeps it from being sent.
            if (auto* form = qobject_cast<InviteMemberState*>(state)) {
                form->setEmail(QStringLiteral("x@clinica.pe"));
                form->chooseRole(QStringLiteral("admin"));
            } else if (auto* form = qobject_cast<NewLocationState*>(state)) {
                form->setName(QStringLiteral("Sede Norte"));
            }
            // submit() is not called on this path; the form is filled and left.
            co_return answer;
        });
        if (invite)
            await(screen._inviteMember());
        else
            await(screen._addLocation());
        // Exactly one dialog was opened, and it was the right one.
        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(clinic.ui().asked[0].component,
                 invite ? QStringLiteral("InviteMemberDialog") : QStringLiteral("NewLocationDialog"));
        // No loading phase either: the screen does not read the clinic again for nothing.
        QCOMPARE(loading.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
        QCOMPARE(await(clinic.providers->clinic()->getClinic()).dump(), before.dump());
    }

    void addingALocationSendsItTrimmedAndReloads() {
        Clinic clinic(m_backend);
        setRole(QStringLiteral("owner"));
        ClinicScreenState screen;
        await(screen._load(false));
        QCOMPARE(screen.locationsHeader(), QStringLiteral("Sedes (0)"));
        // Plays the user: the handler gets the dialog's live state, fills it and submits.
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<NewLocationState*>(state);
            // Blanks around both values; the new row below must show them trimmed.
            form->setName(QStringLiteral("  Sede Miraflores "));
            form->setAddress(QStringLiteral(" Av. Larco 123  "));
            form->submit();
            // The same empty answer as a dismissed dialog. What sends the location here is the
            // submit() before it.
            co_return QVariant();
        });
        await(screen._addLocation());
        QCOMPARE(screen.locationsHeader(), QStringLiteral("Sedes (1)"));
        const QVariantMap row = screen.locations().at(0).toMap();
        QCOMPARE(row["title"].toString(), QStringLiteral("Sede Miraflores"));
        QCOMPARE(row["subtitle"].toString(), QStringLiteral("Av. Larco 123"));
        QVERIFY(clinic.ui().messages.isEmpty());
        // A refused location keeps the screen as it was and says why.
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            // Submits the form untouched, so the name is empty.
            qobject_cast<NewLocationState*>(state)->submit();
            co_return QVariant();
        });
        await(screen._addLocation());
        // messageTexts() holds the messages of the whole case. The successful addition left none,
        // so this is the single entry.
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"El nombre de la sede es obligatorio"});
        QCOMPARE(screen.locationsHeader(), QStringLiteral("Sedes (1)"));
    }

    void anInvitedPhysicianSignsUpAndJoinsTheClinicAsDoctor() {
        Clinic clinic(m_backend);
        setRole(QStringLiteral("owner"));
        // A record made by the owner, used at the end to prove that the colleague lands in the
        // same clinic.
        const Json patient = clinic.patient(QStringLiteral("Rosa Mamani"), QStringLiteral("40000077"));
        ClinicScreenState screen;
        await(screen._load(false));
        // The owner alone already counts as one member.
        QCOMPARE(screen.membersHeader(), QStringLiteral("Equipo (1)"));

        const QString invited =
            QStringLiteral("medico.%1@clinica.pe").arg(QCoreApplication::applicationPid());
        QString initialRole;
        // Capturing by reference is fine here, because _inviteMember is awaited below while
        // invited and initialRole are still in scope.
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<InviteMemberState*>(state);
            // Noted before anything is chosen: a new invitation starts at reception, the first
            // entry.
            initialRole = form->role() + QLatin1Char('/') + QString::number(form->roleIndex());
            form->setName(QStringLiteral(" Dra. Carla Ríos "));
            // The address is typed with blanks around it; the member's line below must show it
            // without them.
            form->setEmail(QStringLiteral("  ") + invited + QStringLiteral(" "));
            form->chooseRole(QStringLiteral("medico"));
            form->submit();
            co_return QVariant();
        });
        await(screen._inviteMember());
        QCOMPARE(initialRole, QStringLiteral("recepcion/0"));
        QCOMPARE(clinic.ui().messageTexts(),
                 QStringList{"Invitación enviada. Debe registrarse con ese correo."});
        QCOMPARE(clinic.ui().messages.last().durationMs, 4000);
        QCOMPARE(screen.membersHeader(), QStringLiteral("Equipo (2)"));
        // The owner is a member; the colleague is invited until they sign up.
        const QString ownerLine = screen.members().at(0).toMap()["subtitle"].toString();
        QVERIFY2(ownerLine.endsWith(QStringLiteral(" · Propietario")), qPrintable(ownerLine));
        // The second member carries three parts, address, role and the pending note; the owner's
        // line ends with the role.
        QCOMPARE(screen.members().at(1).toMap()["subtitle"].toString(),
                 invited + QStringLiteral(" · Médico · Invitación pendiente"));

        // The colleague registers with that e-mail and works in the same clinic as a physician.
        AuthService* auth = clinic.providers->auth();
        await(auth->signOut());
        // Uses the invited address exactly, since it is what ties the new account to the
        // invitation.
        await(auth->signUp(invited, Clinic::kPassword));
        await(auth->confirmSignUp(invited, m_backend.codeFor(invited)));
        await(auth->signIn(invited, Clinic::kPassword));
        UserRoleService* roles = clinic.providers->roles();
        // Replaces the owner role set by hand at the start with the one the backend holds for this
        // account.
        await(roles->refresh());
        QCOMPARE(roles->role(), QStringLiteral("medico"));
        // The list holds the owner's patient and nothing else, so this is the owner's clinic and
        // not a new empty one.
        QCOMPARE(idsOf(await(clinic.repo().patients())), QStringList{json::text(patient, "id")});
        // A new state for the new user: a physician may work in the clinic but not administer it.
        ClinicScreenState theirs;
        await(theirs._load(false));
        QCOMPARE(theirs.view(), QStringLiteral("forbidden"));
    }

    // In the window, scrolled down to the team: inviting, adding a location and switching booking
    // off leave the screen where it was, with the change in it.
    void theScreenStaysWhereItWasAfterAChange() {
        Clinic clinic(m_backend);
        // A small window, so that the content is taller than the view and can be scrolled.
        Workspace workspace(clinic, QSize(420, 700));
        auto* screen = workspace.show<ClinicScreenState>(AppSection::clinic);
        QVERIFY(screen);
        auto content = [&]() -> QQuickItem* {
            const QList<QQuickItem*> found = workspace.app.items(
                [](QQuickItem* i) { return i->objectName() == QLatin1String("clinicContent") && i->isVisible(); });
            return found.size() == 1 ? found.first() : nullptr;
        };
        QVERIFY(QTest::qWaitFor([&] { return content() && !screen->loading(); }, 10000));
        QQuickItem* flick = content();
        // Makes sure 300 is a reachable position: a view 600 high needs content higher than 900.
        QVERIFY(flick->property("contentHeight").toReal() > flick->height() + 300);
        flick->setProperty("contentY", 300);
        workspace.app.settle(100);

        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<InviteMemberState*>(state);
            form->setName(QStringLiteral("Dra. Carla Ríos"));
            form->setEmail(QStringLiteral("carla.%1@clinica.pe").arg(QCoreApplication::applicationPid()));
            // The role is left at its default, as this case is about the scroll position.
            form->submit();
            co_return QVariant();
        });
        await(screen->_inviteMember());
        QCOMPARE(screen->membersHeader(), QStringLiteral("Equipo (2)"));
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<NewLocationState*>(state);
            form->setName(QStringLiteral("Sede Miraflores"));
            form->submit();
            co_return QVariant();
        });
        await(screen->_addLocation());
        QCOMPARE(screen->locationsHeader(), QStringLiteral("Sedes (1)"));
        await(screen->_toggleOnlineBooking(false));
        workspace.app.settle(100);
        // Compares the item itself: a content view built again would be another object, even if it
        // looked the same.
        QCOMPARE(content(), flick); // not made anew
        // The view still stands at 300 after three changes, each of which altered what it shows.
        QCOMPARE(flick->property("contentY").toReal(), 300.0);
    }

    // ---- Billing card ---------------------------------------------------------------------

    void theCardFillsItsDefaults() {
        TestHttpServer scripted;
        // The reply leaves out ubigeo, series and environment, which the card has to fill in.
        scripted.enqueueJson(200,
                             R"({"ruc":"20123456789","razonSocial":"Sol SAC","hasSolCredentials":false})");
        Clinic clinic(m_backend, scripted.baseUrl());
        BillingConfigCardState card;
        // Holds before anything has been read: a new card counts as loading and already has its
        // texts.
        QVERIFY(card.loading());
        QCOMPARE(card.statusText(), QStringLiteral("Complete datos fiscales de su clínica"));
        QCOMPARE(card.solPassLabel(), QStringLiteral("Clave SOL"));
        QCOMPARE(card.certificateButtonText(), QStringLiteral("Subir certificado"));
        await(card._load(false));
        QVERIFY(!card.loading());
        QCOMPARE(card.ruc(), QStringLiteral("20123456789"));
        QCOMPARE(card.legalName(), QStringLiteral("Sol SAC"));
        // From here on the values come from the card, as the reply had none of them.
        QCOMPARE(card.form().ubigeo, QStringLiteral("150101"));
        QCOMPARE(card.receiptSeries(), QStringLiteral("B001"));
        QCOMPARE(card.invoiceSeries(), QStringLiteral("F001"));
        QCOMPARE(card.environment(), QStringLiteral("beta"));
        QCOMPARE(card.environmentIndex(), 0);
        // RUC and legal name alone do not make billing ready.
        QVERIFY(!card.ready());
        QCOMPARE(card.statusTone(), QStringLiteral("warning"));
        // A failed load keeps what was typed and says why.
        scripted.clear();
        scripted.enqueueJson(503, R"({"error":"Servicio no disponible"})");
        // Typed after the first load. The failed second load must not put "Sol SAC" back.
        card.setLegalName(QStringLiteral("Sol Médica SAC"));
        await(card._load(false));
        QCOMPARE(card.legalName(), QStringLiteral("Sol Médica SAC"));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Servicio no disponible"});
    }

    void theWriteBodyCarriesOnlyWhatWasGiven_data() {
        QTest::addColumn<QString>("ruc");
        QTest::addColumn<QString>("solPass");
        QTest::addColumn<QByteArray>("certificate");
        QTest::addColumn<QString>("certificatePassword");
        QTest::addColumn<QByteArray>("body");
        // The fixed start of the body. The optional secrets go between head and tail, and as the
        // bytes are compared whole, the order of the members matters too.
        const QByteArray head =
            R"({"ruc":"20123456789","razonSocial":"Sol SAC","nombreComercial":"","direccion":)"
            R"("Av. Sol 1","ubigeo":"150101","environment":"beta","solUser":"",)";
        const QByteArray tail = R"("series":{"boleta":"B001","factura":"F001"},"provision":true})";
        // Secrets left empty are absent from the body, not sent as empty strings.
        QTest::newRow("first save, no secrets") << "20123456789"
                                                << "" << QByteArray() << "" << head + tail;
        QTest::newRow("RUC with blanks") << "  20123456789 "
                                         << "" << QByteArray() << "" << head + tail;
        // Both passwords are sent trimmed. The four certificate bytes become Base64: the first
        // three give "MIIB" and the last gives "/w==".
        QTest::newRow("passwords and certificate")
            << "20123456789"
            << " clave " << QByteArray("\x30\x82\x01\xff", 4) << "pin "
            << head + R"("solPass":"clave","certificadoP12":"MIIB/w==","certificadoPassword":"pin",)" + tail;
    }
    void theWriteBodyCarriesOnlyWhatWasGiven() {
        QFETCH(QString, ruc);
        QFETCH(QString, solPass);
        QFETCH(QByteArray, certificate);
        QFETCH(QString, certificatePassword);
        QFETCH(QByteArray, body);
        TestHttpServer scripted;
        scripted.enqueueJson(200, "{}");
        Clinic clinic(m_backend, scripted.baseUrl());
        BillingConfigCardState card;
        await(card._load(false));
        card.setRuc(ruc);
        // The trailing blank must be gone in the body, which has "Sol SAC".
        card.setLegalName(QStringLiteral("Sol SAC "));
        card.setAddress(QStringLiteral("Av. Sol 1"));
        card.setSolPass(solPass);
        card.setCertificatePassword(certificatePassword);
        // Rows without a certificate skip the picker, so its two members must be missing from
        // their body.
        if (!certificate.isEmpty()) {
            // The picker's answer is queued first; the button then takes the file's name.
            clinic.ui().answer(file(QStringLiteral("firma.pfx"), certificate));
            await(card._pickCertificate());
            QCOMPARE(card.certificateButtonText(), QStringLiteral("firma.pfx"));
            const QStringList filters = clinic.ui().asked.last().properties["nameFilters"].toStringList();
            QCOMPARE(filters, QStringList{"Certificado digital (*.p12 *.pfx *.pem)"});
        }
        await(card._save());
        // Looks for the PUT among the recorded requests, since the loads are recorded there as
        // well.
        QCOMPARE(bodyOf(scripted, "PUT", "/v1/billing/config"), body);
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Clínica registrada en ApisPeru con su RUC"});
        QCOMPARE(countOf(scripted, "GET"), 2); // loaded again after the save
        QVERIFY(!card.saving());
    }

    void aRucOfTheWrongLengthSendsNothing_data() {
        QTest::addColumn<QString>("ruc");
        QTest::newRow("empty") << "";
        QTest::newRow("ten") << "2012345678";
        QTest::newRow("twelve") << "201234567890";
        // 13 characters as typed but 10 without the blanks: the length is taken after trimming.
        QTest::newRow("ten and blanks") << " 2012345678  ";
    }
    void aRucOfTheWrongLengthSendsNothing() {
        QFETCH(QString, ruc);
        TestHttpServer scripted;
        scripted.enqueueJson(200, "{}");
        Clinic clinic(m_backend, scripted.baseUrl());
        BillingConfigCardState card;
        await(card._load(false));
        card.setRuc(ruc);
        await(card._save());
        // The check happens in the card, so the backend never sees such a RUC; the user gets one
        // message instead.
        QCOMPARE(countOf(scripted, "PUT"), 0);
        QCOMPARE(clinic.ui().messages.size(), 1);
        QCOMPARE(clinic.ui().messages[0].text, QStringLiteral("Ingrese el RUC de la clínica (11 dígitos)"));
        QCOMPARE(clinic.ui().messages[0].durationMs, 4000);
    }

    void aRealCertificateMakesBillingReadyAndNoSecretIsLogged() {
        Clinic clinic(m_backend);
        BillingConfigCardState card;
        await(card._load(false));
        QVERIFY(!card.ready());
        const QByteArray p12 = makePkcs12("Firma-2026-xyz");
        // Starts before the secrets are typed, so it covers picking the certificate and the save
        // that sends it.
        LogCapture log;
        card.setRuc(QStringLiteral("20123456789"));
        card.setLegalName(QStringLiteral("Clínica Sol SAC"));
        card.setAddress(QStringLiteral("Av. El Sol 123, Lima"));
        card.setSolUser(QStringLiteral("MODDATOS"));
        card.setSolPass(QStringLiteral("Sol-Secreta-77"));
        // The password the file was sealed with, so the backend can open the certificate.
        card.setCertificatePassword(QStringLiteral("Firma-2026-xyz"));
        clinic.ui().answer(file(QStringLiteral("firma.p12"), p12));
        await(card._pickCertificate());
        await(card._save());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Clínica registrada en ApisPeru con su RUC"});
        // With the tax data, the SOL user and password and a certificate that opens, the card
        // turns ready.
        QVERIFY(card.ready());
        QCOMPARE(card.statusText(), QStringLiteral("Lista · RUC 20123456789"));
        QCOMPARE(card.statusTone(), QStringLiteral("success"));
        QCOMPARE(card.solPassLabel(), QStringLiteral("Clave SOL (dejar vacío para no cambiar)"));
        // The typed secrets stay in the card; the stored ones never come back.
        QCOMPARE(card.solPass(), QStringLiteral("Sol-Secreta-77"));
        // Reads the configuration back and looks for a part of the SOL password anywhere in it.
        const Json stored = await(clinic.providers->billing()->getConfig());
        QVERIFY(!QString::fromStdString(stored.dump()).contains(QStringLiteral("Secreta")));
        // Taken at this point, so the text covers the first save and the read after it.
        const QString logged = log.all();
        // The certificate is sought by the first 24 characters of its Base64, which are 18 bytes,
        // so a log line that cut it short after them would still be found.
        for (const QString& secret : {QStringLiteral("Sol-Secreta-77"), QStringLiteral("Firma-2026-xyz"),
                                      QString::fromLatin1(p12.toBase64().left(24))})
            QVERIFY2(!logged.contains(secret), qPrintable(secret));

        // A wrong certificate password is refused and everything typed stays for another try.
        card.setCertificatePassword(QStringLiteral("otra"));
        await(card._save());
        QCOMPARE(clinic.ui().messageTexts().last(),
                 QStringLiteral("El certificado digital no se pudo abrir con la contraseña indicada"));
        // The refused password and the chosen file are both still there, so the user can correct
        // one without picking the other again.
        QCOMPARE(card.certificatePassword(), QStringLiteral("otra"));
        QCOMPARE(card.certificateButtonText(), QStringLiteral("firma.p12"));
    }

    void aCancelledOrEmptyCertificateChangesNothing_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("cancelled") << QVariant();
        // A file without bytes is treated like a cancelled choice: no certificate and no message.
        QTest::newRow("empty file") << QVariant(file(QStringLiteral("vacio.p12"), QByteArray()));
    }
    void aCancelledOrEmptyCertificateChangesNothing() {
        QFETCH(QVariant, answer);
        TestHttpServer scripted;
        scripted.enqueueJson(200, "{}");
        Clinic clinic(m_backend, scripted.baseUrl());
        BillingConfigCardState card;
        await(card._load(false));
        clinic.ui().answer(answer);
        await(card._pickCertificate());
        // The button still offers the upload, so not even the empty file's name was taken over.
        QCOMPARE(card.certificateButtonText(), QStringLiteral("Subir certificado"));
        QVERIFY(!card.form().hasCertificate());
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    // In the real window: a reload of the clinic screen makes the card anew, and the new card
    // shows what was typed and chosen in the old one (secrets and certificate included); a save
    // then sends it.
    void aReloadKeepsWhatTheCardHolds_data() {
        QTest::addColumn<QString>("reload");
        // This one replaces the screen and its card; the other two read the clinic again in place.
        QTest::newRow("pull to refresh") << "refresh";
        QTest::newRow("booking switched off") << "booking";
        QTest::newRow("new location") << "location";
    }
    void aReloadKeepsWhatTheCardHolds() {
        QFETCH(QString, reload);
        Clinic clinic(m_backend);
        Workspace workspace(clinic);
        auto* screen = workspace.show<ClinicScreenState>(AppSection::clinic);
        QVERIFY(screen);
        // The content is a view's delegate: found through the visual tree.
        auto cardState = [&]() -> BillingConfigCardState* {
            // Finds the card's item first and then its state among that item's children. No card
            // yet means null, so callers can poll.
            const QList<QQuickItem*> cards = workspace.app.items(
                [](QQuickItem* item) { return item->objectName() == QLatin1String("billingConfigCard"); });
            return cards.isEmpty() ? nullptr : cards.front()->findChild<BillingConfigCardState*>();
        };
        // A QPointer turns null when its object is destroyed, which is how the refresh case
        // notices that the old card is gone.
        QPointer<BillingConfigCardState> card;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Typing may start only after the first load has ended, or the loaded values could
                // overwrite it.
                card = cardState();
                return card && !card->loading();
            },
            10000));
        QCOMPARE(screen->view(), QStringLiteral("content"));
        const QByteArray p12 = makePkcs12("Firma-2026-xyz");
        card->setRuc(QStringLiteral("20123456789"));
        card->setLegalName(QStringLiteral("Clínica Sol SAC"));
        card->setAddress(QStringLiteral("Av. El Sol 123, Lima"));
        card->setSolUser(QStringLiteral("MODDATOS"));
        card->setSolPass(QStringLiteral("Sol-Secreta-77"));
        card->setCertificatePassword(QStringLiteral("Firma-2026-xyz"));
        // Differs from the default B001, so a card filled from the defaults would be found out.
        card->setReceiptSeries(QStringLiteral("B002"));
        clinic.ui().answer(file(QStringLiteral("firma.p12"), p12));
        await(card->_pickCertificate());

        if (reload == QLatin1String("refresh")) {
            // Like the two calls below, this starts the work without being awaited, hence the
            // polling that follows.
            screen->refresh();
        } else if (reload == QLatin1String("booking")) {
            screen->setOnlineBooking(false);
        } else {
            clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
                if (auto* form = qobject_cast<NewLocationState*>(state))
                    form->setName(QStringLiteral("Sede Norte"));
                // Confirms by the answer true instead of calling submit().
                co_return QVariant(true);
            });
            screen->addLocation();
        }
        // A pull-to-refresh makes the screen anew; a change of its own reads the clinic in place.
        if (reload == QLatin1String("refresh"))
            QVERIFY(QTest::qWaitFor([&] { return card.isNull(); }, 10000));
        else if (reload == QLatin1String("booking"))
            QVERIFY(QTest::qWaitFor([&] { return !screen->onlineBooking(); }, 10000));
        else
            QVERIFY(QTest::qWaitFor([&] { return screen->locationsHeader() == QLatin1String("Sedes (1)"); }, 10000));
        // Looked up again, since the old card may be gone by now. Where the clinic was read in
        // place, the checks below hold for whichever card is found.
        BillingConfigCardState* fresh = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                fresh = cardState();
                return fresh && !fresh->loading();
            },
            10000));
        // None of these values has been saved yet, so the backend cannot be where the card got
        // them.
        QCOMPARE(fresh->ruc(), QStringLiteral("20123456789"));
        QCOMPARE(fresh->legalName(), QStringLiteral("Clínica Sol SAC"));
        QCOMPARE(fresh->address(), QStringLiteral("Av. El Sol 123, Lima"));
        QCOMPARE(fresh->solUser(), QStringLiteral("MODDATOS"));
        QCOMPARE(fresh->solPass(), QStringLiteral("Sol-Secreta-77"));
        QCOMPARE(fresh->certificatePassword(), QStringLiteral("Firma-2026-xyz"));
        QCOMPARE(fresh->receiptSeries(), QStringLiteral("B002"));
        QCOMPARE(fresh->certificateButtonText(), QStringLiteral("firma.p12"));

        // Shows that the password and certificate were kept whole and usable, not just displayed.
        await(fresh->_save());
        QCOMPARE(clinic.ui().messageTexts().last(), QStringLiteral("Clínica registrada en ApisPeru con su RUC"));
        const Json stored = await(clinic.providers->billing()->getConfig());
        QCOMPARE(json::text(stored, "ruc"), QStringLiteral("20123456789"));
        QCOMPARE(json::text(stored, "razonSocial"), QStringLiteral("Clínica Sol SAC"));
        // The changed series reached the backend too.
        QCOMPARE(json::text(stored["series"], "boleta"), QStringLiteral("B002"));
        QVERIFY(fresh->ready());
    }

    // ---- Profile --------------------------------------------------------------------------

    void aPickedLogo_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("logoStart"); // "" when the logo is unchanged
        QTest::addColumn<QStringList>("messages");
        // 280 KB is counted as 280 × 1024 = 286,720 bytes, the largest size accepted; the next row
        // is one byte over.
        const QString tooLarge =
            QStringLiteral("Exception: El logo es muy grande. Use una imagen menor a 280 KB.");
        // The bytes are no real picture: picking looks at name and size. "xxx" is "eHh4" in
        // Base64.
        QTest::newRow("exactly 286,720 bytes") << QVariant(file("logo.png", QByteArray(286720, 'x')))
                                               << "data:image/png;base64,eHh4" << QStringList();
        QTest::newRow("286,721 bytes")
            << QVariant(file("logo.png", QByteArray(286721, 'x'))) << "" << QStringList{tooLarge};
        // The extension is matched without regard to case and decides the media type.
        QTest::newRow("LOGO.JPG") << QVariant(file("LOGO.JPG", "abc")) << "data:image/jpeg;base64,YWJj"
                                  << QStringList();
        // .bmp has no media type of its own here and goes out as image/png.
        QTest::newRow(".bmp") << QVariant(file("marca.bmp", "abc")) << "data:image/png;base64,YWJj"
                              << QStringList();
        // Accepted with its own type, although the picker's filter does not list it.
        QTest::newRow(".webp") << QVariant(file("m.WebP", "abc")) << "data:image/webp;base64,YWJj"
                               << QStringList();
        // Treated like a cancelled choice, without a message.
        QTest::newRow("empty file") << QVariant(file("logo.png", QByteArray())) << "" << QStringList();
        QTest::newRow("cancelled") << QVariant() << "" << QStringList();
    }
    void aPickedLogo() {
        QFETCH(QVariant, answer);
        QFETCH(QString, logoStart);
        QFETCH(QStringList, messages);
        Clinic clinic(m_backend);
        ProfileScreenState screen;
        await(screen._load(false));
        // A new account has no logo, so whatever the checks find later came from this choice.
        QVERIFY(!screen.hasLogo());
        QCOMPARE(screen.logoButtonText(), QStringLiteral("Subir logo desde equipo"));
        clinic.ui().answer(answer);
        await(screen._pickLogo());
        QCOMPARE(clinic.ui().asked.last().properties["nameFilters"].toStringList(),
                 QStringList{"Imágenes (*.bmp *.gif *.jpeg *.jpg *.png)"});
        QCOMPARE(clinic.ui().messageTexts(), messages);
        // The flag must be down again after each outcome, refusal and cancelling included.
        QVERIFY(!screen.picking());
        if (logoStart.isEmpty()) {
            QCOMPARE(screen.logo(), QString());
            QVERIFY(!screen.hasLogo());
        } else {
            // Just the start is compared and at most 40 characters printed: the largest row makes
            // 382,296 characters of Base64.
            QVERIFY2(screen.logo().startsWith(logoStart), qPrintable(screen.logo().left(40)));
            QVERIFY(screen.hasLogo());
            QCOMPARE(screen.logoButtonText(), QStringLiteral("Cambiar logo"));
        }
    }

    void aFileThatCannotBeReadChangesNothing() {
        Clinic clinic(m_backend);
        ProfileScreenState screen;
        await(screen._load(false));
        // Sets a valid logo first, so that "unchanged" below means a kept value and not merely an
        // empty one.
        clinic.ui().answer(file("logo.png", apptest::pngBytes()));
        await(screen._pickLogo());
        const QString before = screen.logo();
        QVERIFY(isLogoDataUri(before));
        clinic.ui().answerWith([](QObject*, QVariantMap) -> QCoro::Task<QVariant> {
            // The exception has to come out of the awaited dialog. The co_return after it is not
            // reached, but it makes the lambda a coroutine, so the throw travels through the task
            // and not out of the call.
            throw std::runtime_error("No se pudo leer el archivo logo2.png");
            co_return QVariant();
        });
        await(screen._pickLogo());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Exception: No se pudo leer el archivo logo2.png"});
        QCOMPARE(screen.logo(), before);
        // The flag is cleared on the way out of the exception too.
        QVERIFY(!screen.picking());
    }

    void theLoadedProfileAndThePutBody_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<bool>("hasLogo");
        QTest::addColumn<QString>("roleLabel");
        QTest::addColumn<QByteArray>("put");
        // Put in place of %1 in both the profile read and the body expected.
        const QByteArray uri = "data:image/png;base64,iVBORw0KGgo=";
        // A data URI found in logoUrl counts as the logo and is sent back in logoData. The missing
        // signature falls back to the name, and the role is shown but not sent.
        QTest::newRow("logo only as a data URI in logoUrl, no signature name")
            << QByteArray(
                   "{\"nombre\":\"Dr. Ana Soto\",\"especialidad\":\"Pediatría\",\"clinicName\":\"Sol\","
                   "\"cmp\":\"1234\",\"logoData\":\"\",\"logoUrl\":\"%1\",\"email\":\"ana@sol.pe\","
                   "\"role\":\"admin\"}")
                   .replace("%1", uri)
            << "Dr. Ana Soto" << true << "Administrador"
            << QByteArray(
                   "{\"nombre\":\"Dr. Ana Soto\",\"especialidad\":\"Pediatría\",\"clinicName\":\"Sol\","
                   "\"clinicTagline\":\"\",\"cmp\":\"1234\",\"firmaMedico\":\"Dr. Ana Soto\","
                   "\"logoData\":\"%1\",\"email\":\"ana@sol.pe\"}")
                   .replace("%1", uri);
        // A web address is not taken as a logo, so logoData goes out empty. Without an e-mail the
        // member is left out, and a missing role is labelled "Médico".
        QTest::newRow("an ordinary logo address, no e-mail, no role")
            << QByteArray("{\"nombre\":\"Luis\",\"firmaMedico\":\"L. "
                          "Paz\",\"logoUrl\":\"https://cdn.sol.pe/logo.png\"}")
            << "L. Paz" << false << "Médico"
            << QByteArray(
                   "{\"nombre\":\"Luis\",\"especialidad\":\"\",\"clinicName\":\"\",\"clinicTagline\":\"\","
                   "\"cmp\":\"\",\"firmaMedico\":\"L. Paz\",\"logoData\":\"\"}");
    }
    void theLoadedProfileAndThePutBody() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, signature);
        QFETCH(bool, hasLogo);
        QFETCH(QString, roleLabel);
        QFETCH(QByteArray, put);
        TestHttpServer scripted;
        // Answers the load; the reply queued next answers the PUT.
        scripted.enqueueJson(200, profile);
        // The stored record the PUT answers.
        scripted.enqueueJson(
            200, R"({"clinicName":"Policlínico Sol","clinicTagline":"Salud","role":"recepcion"})");
        Clinic clinic(m_backend, scripted.baseUrl());
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        ProfileScreenState screen;
        // The screen listens for live refreshes itself, so the GET count further down also shows
        // that it does not reload on the refresh its own save asks for.
        screen.attachLiveData(&screen);
        await(screen._load(false));
        QCOMPARE(screen.doctorSignature(), signature);
        QCOMPARE(screen.hasLogo(), hasLogo);
        QCOMPARE(screen.roleLabel(), roleLabel);
        await(screen._save());
        // Compared byte for byte, so names, order and omissions are all fixed.
        QCOMPARE(bodyOf(scripted, "PUT", "/v1/profile"), put);
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Perfil y marca guardados"});
        QCOMPARE(clinic.ui().messages.last().durationMs, 4000);
        // One save asks for exactly one refresh.
        QCOMPARE(bumps.count(), 1);
        // The reply goes to branding and role; the screen is not read again.
        QCOMPARE(clinic.providers->branding()->displayName(), QStringLiteral("Policlínico Sol"));
        QCOMPARE(clinic.providers->roles()->role(), QStringLiteral("recepcion"));
        QVERIFY(clinic.providers->roles()->roleKnown());
        QCOMPARE(countOf(scripted, "GET"), 1);
        // The reply has no signature or name, and the form must not be emptied by it.
        QCOMPARE(screen.doctorSignature(), signature);
    }

    void aFailedSaveAppliesNothingAndKeepsWhatWasTyped() {
        TestHttpServer scripted;
        // The profile loads with a role and a clinic name; the refusal of the save comes second.
        scripted.enqueueJson(200, R"({"nombre":"Luis","clinicName":"Sol","role":"owner"})");
        scripted.enqueueJson(400, R"({"error":"El logo no es una imagen válida"})");
        Clinic clinic(m_backend, scripted.baseUrl());
        ProfileScreenState screen;
        await(screen._load(false));
        screen.setClinicName(QStringLiteral("Sol Nuevo"));
        await(screen._save());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"El logo no es una imagen válida"});
        QCOMPARE(screen.clinicName(), QStringLiteral("Sol Nuevo"));
        // Still the default name: neither the load nor the refused save has touched the branding.
        QCOMPARE(clinic.providers->branding()->displayName(), QStringLiteral("Sanvira"));
        // Loading the profile screen does not make the role known either; it is the reply to a
        // successful save that does.
        QVERIFY(!clinic.providers->roles()->roleKnown());
        QVERIFY(!screen.saving());
    }

    void aRemovedLogoNotSavedStaysStored() {
        Clinic clinic(m_backend);
        // A real picture, since the backend decodes it before storing it.
        const QString stored =
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(apptest::pngBytes().toBase64());
        // Stored through the API directly, so the screen finds a logo it did not pick itself.
        await(clinic.providers->api()->put(QStringLiteral("/v1/profile"), jsonObject({{"logoData", stored}})));
        {
            ProfileScreenState screen;
            await(screen._load(false));
            QCOMPARE(screen.logo(), stored);
            // Removing changes the form alone; nothing is sent until a save.
            screen._removeLogo();
            QVERIFY(!screen.hasLogo());
            QCOMPARE(screen.logo(), QString());
        }
        // A second state has nothing from the first, so what it shows comes from the backend.
        ProfileScreenState again;
        await(again._load(false));
        QCOMPARE(again.logo(), stored);
    }

    // Reception's "Ajustes" shows its own name only (the backend ignores the rest for that role)
    // and saving sends only the name. In the real window, against the owner's.
    void receptionSetsItsOwnNameOnly_data() {
        QTest::addColumn<bool>("reception");
        QTest::newRow("owner") << false;
        QTest::newRow("recepcion") << true;
    }
    void receptionSetsItsOwnNameOnly() {
        QFETCH(bool, reception);
        Clinic clinic(m_backend);
        // The owner sets the clinic's name before reception signs in, as the backend would ignore
        // it from that role.
        Json brand = Json::object();
        brand["clinicName"] = "Policlínico Sol";
        await(clinic.providers->api()->put(QStringLiteral("/v1/profile"), brand));
        if (reception) {
            // Has to come before the Workspace, so that the window opens for the invited member.
            clinic.signInAsInvited(QStringLiteral("recepcion"));
        }
        Workspace workspace(clinic);
        auto* screen = workspace.show<ProfileScreenState>(AppSection::profile);
        QVERIFY(screen);
        workspace.app.settle(300);
        // True if at least one visible item bears the name.
        auto shown = [&](const char* name) {
            return !workspace.app
                        .items([&](QQuickItem* i) { return i->objectName() == QLatin1String(name) && i->isVisible(); })
                        .isEmpty();
        };
        QCOMPARE(screen->ownNameOnly(), reception);
        QVERIFY(shown("nameField"));
        QVERIFY(shown("saveProfile"));
        // The owner must see all four, reception none of them.
        for (const char* name : {"brandCard", "specialtyField", "cmpField", "signatureField"})
            QVERIFY2(shown(name) == !reception, name);
        QCOMPARE(screen->nameLabel(), reception ? QStringLiteral("Nombre") : QStringLiteral("Nombre del médico / director"));

        screen->setName(QStringLiteral("Rosa Huamán"));
        screen->setCmp(QStringLiteral("999")); // not on screen for reception: never sent
        // For reception the body is compared whole, so a second member of any kind would fail; for
        // the owner one brand field is enough to tell the two apart.
        if (reception)
            QCOMPARE(QString::fromStdString(screen->saveBody().dump()), QStringLiteral(R"({"nombre":"Rosa Huamán"})"));
        else
            QCOMPARE(json::text(screen->saveBody(), "clinicName"), QStringLiteral("Policlínico Sol"));
        await(screen->_save());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Perfil y marca guardados"});
        const Json profile = await(clinic.providers->api()->get(QStringLiteral("/v1/profile")));
        QCOMPARE(json::text(profile, "nombre"), QStringLiteral("Rosa Huamán"));
        // The backend has the number from the owner and an empty value for reception, although
        // both set it on the state.
        QCOMPARE(json::text(profile, "cmp"), reception ? QString() : QStringLiteral("999"));
        // Reception's save must leave the owner's brand as it was.
        QCOMPARE(json::text(profile, "clinicName"), QStringLiteral("Policlínico Sol"));
    }

    // In the real window: saving the profile changes the sidebar at once.
    void savingTheProfileRebrandsTheSidebarAtOnce() {
        Clinic clinic(m_backend);
        Workspace workspace(clinic);
        auto* screen = workspace.show<ProfileScreenState>(AppSection::profile);
        QVERIFY(screen);
        // The same item is kept and read again after the save, so the sidebar has to change in
        // place.
        auto* name = workspace.find<QQuickItem>(QStringLiteral("clinicName"));
        QVERIFY(name);
        // Rules out that the new name was there from the start.
        QVERIFY(name->property("text").toString() != QLatin1String("Policlínico Santa Rosa"));
        // Typed with blanks around it; the sidebar must show it trimmed.
        screen->setClinicName(QStringLiteral("  Policlínico Santa Rosa "));
        screen->setClinicTagline(QStringLiteral("Medicina integral"));
        clinic.ui().answer(file(QStringLiteral("rosa.png"), apptest::pngBytes(32)));
        await(screen->_pickLogo());
        // Taken before the save, to compare with both the sidebar and the stored profile.
        const QString logo = screen->logo();
        await(screen->_save());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Perfil y marca guardados"});
        // Read right after the save with no waiting: the sidebar must already be up to date.
        QCOMPARE(name->property("text").toString(), QStringLiteral("Policlínico Santa Rosa"));
        QCOMPARE(workspace.shell->logoData(), logo);
        const Json profile = await(clinic.providers->api()->get(QStringLiteral("/v1/profile")));
        QCOMPARE(json::text(profile, "logoData"), logo);
        QCOMPARE(json::text(profile, "clinicTagline"), QStringLiteral("Medicina integral"));
    }
};

// Provides main() with the Qt application the windows need. The .moc include after it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestAdminScreens)
#include "tst_admin_screens.moc"
