#include "ScreenHarness.h"

#include "TestHttpServer.h"

#include "auth/AuthService.h"
#include "features/booking/PublicBookingScreenState.h"
#include "features/portal/PatientPortalScreenState.h"
#include "services/ClinicService.h"
#include "ui/DatePickerState.h"

#include <QPointer>
#include <QSignalSpy>

using namespace screentest;

// The patient portal and the public booking page with the scripted Ui against the real backend
// (a portal link made by the signed-in clinic, bookings that reach its agenda) and, where a reply
// must be exactly one thing, against a scripted server. "Today" is Wednesday 5 March 2025.
class TestPortalScreens : public QObject {
    Q_OBJECT

    Backend m_backend;

    // A day the clinic is open and nothing is booked yet.
    static inline const QDate kDay{2025, 3, 10};

    // The visitor of a public page: no session, the given backend, the fixed clock.
    struct Visitor {
        explicit Visitor(const QString& baseUrl) : clock(kNow * 1000), providers(nullptr, baseUrl) {
            providers->setClock(&clock);
        }
        ScriptedUi& ui() { return *providers.ui; }
        FixedClock clock;
        apptest::Providers providers;
    };

    static QString slugOf(Clinic&) {
        const Json clinic = await(AppProviders::instance().clinic()->getClinic());
        return json::text(clinic.value("meta", Json::object()), "slug");
    }
    // The clinic's appointments of a day, as "hora estado motivo pacienteNombre".
    static QStringList agenda(Clinic& clinic, const QDate& day) {
        QStringList out;
        for (const Json& a : await(clinic.repo().appointments(day.toString(Qt::ISODate), day.toString(Qt::ISODate))))
            out << QStringList{json::text(a, "hora"), json::text(a, "estado"), json::text(a, "motivo"),
                               json::text(a, "pacienteNombre")}
                       .join(QLatin1Char(' '));
        return out;
    }
    // The scripted server's next reply, and every one after it.
    static void replyWith(TestHttpServer& server, int status, const QByteArray& body) {
        server.clear();
        server.enqueueJson(status, body);
    }
    // Picks the day in the form and waits for its times.
    static void pickDay(ScriptedUi& ui, BookingChoiceState& choice, const QDate& day) {
        ui.answer(day);
        await(choice._pickDate());
    }

private Q_SLOTS:
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    // The link made on the patient's page opens the patient's view: header, appointment cards
    // with their chips, consultation cards that prefer the older keys, the request tab.
    void theLinkShowsThePatientsView() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json other = clinic.patient("Luis Rojas", "40000002");
        clinic.appointment(ana, "2025-03-12", "10:00", "confirmada", "Control");
        clinic.appointment(ana, "2025-03-11", "09:30", "en_sala", "Dolor");
        clinic.appointment(ana, "2025-03-07", "16:00", "cancelada");
        clinic.appointment(other, "2025-03-12", "11:00");
        clinic.record(ana, {{"diagnostico", "J00 Resfriado"}, {"analisis", "Rinofaringitis"}, {"tratamiento", "Paracetamol 500 mg"}});
        clinic.record(ana, {{"analisis", "Cefalea tensional"}, {"plan", "Reposo"}, {"indicaciones", "Hidratación"}});

        PatientPortalScreenState screen;
        screen.setToken(clinic.portalToken(ana));
        QCOMPARE(screen.body(), QStringLiteral("loading"));
        await(screen._load(false));

        QCOMPARE(screen.body(), QStringLiteral("content"));
        QVERIFY(!screen.loading());
        QVERIFY(screen.showsTabs());
        QCOMPARE(screen.tabLabels(), (QStringList{"Citas", "Historial", "Solicitar"}));
        QCOMPARE(screen.tab(), 0);
        QCOMPARE(screen.title(), QStringLiteral("Mi consultorio"));
        QCOMPARE(screen.patientName(), QStringLiteral("Ana Quispe"));
        QCOMPARE(screen.clinicName(), QStringLiteral("Mi consultorio"));
        // Only this patient's appointments, soonest first (the backend answers the latest first);
        // each status read as the agenda reads it.
        QCOMPARE(listOf(screen.appointments(), {"title", "subtitle", "status", "statusLabel"}),
                 (QStringList{"7/3/2025 · 16:00 |  | cancelada | Cancelada",
                              "11/3/2025 · 09:30 | Dolor | en_sala | En sala de espera",
                              "12/3/2025 · 10:00 | Control | confirmada | Confirmada"}));
        QCOMPARE(screen.records().size(), 2);
        // Both made "now"; the backend answers the latest first.
        const QVariant withTreatment = screen.records().at(1);
        const QVariant soapOnly = screen.records().at(0);
        QCOMPARE(withTreatment.toMap().value("date").toString(), QStringLiteral("5/3/2025 10:00"));
        QCOMPARE(blocksOf(withTreatment), (QStringList{"Diagnóstico: J00 Resfriado", "Tratamiento: Paracetamol 500 mg"}));
        QVERIFY(withTreatment.toMap().value("offersPrescription").toBool());
        QCOMPARE(blocksOf(soapOnly),
                 (QStringList{"Diagnóstico: Cefalea tensional", "Tratamiento: Reposo", "Indicaciones: Hidratación"}));
        QVERIFY(!soapOnly.toMap().value("offersPrescription").toBool());
        QVERIFY(screen.offersRequests());
        QVERIFY(clinic.ui().messages.isEmpty());
        QVERIFY(clinic.ui().asked.isEmpty());
    }

    // "Receta PDF" hands the desktop a prescription of this consultation in the patient's name.
    void thePrescriptionIsHandedToTheDesktop() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.record(ana, {{"diagnostico", "J00 Resfriado"}, {"tratamiento", "Paracetamol 500 mg c/8h"}});
        PatientPortalScreenState screen;
        screen.setToken(clinic.portalToken(ana));
        await(screen._load(false));
        clinic.ui().answer(QStringLiteral("open")); // the share sheet's "Abrir"
        await(screen._downloadPdf(portal::records(*screen.page().view()).at(0)));
        QCOMPARE(clinic.ui().lastOf("sheet").component, QStringLiteral("ActionSheet"));

        QCOMPARE(clinic.ui().openedDocuments.size(), 1);
        const ScriptedUi::Document& pdf = clinic.ui().openedDocuments[0];
        QCOMPARE(pdf.fileName, QStringLiteral("receta_Ana_Quispe_20250305.pdf"));
        QVERIFY(pdf.bytes.startsWith("%PDF"));
        const QString text = pdfText(pdf.bytes);
        QVERIFY2(text.contains("Ana Quispe") && text.contains("Paracetamol 500 mg c/8h") &&
                     text.contains("Mi consultorio"),
                 qPrintable(text));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    // The portal's prescription as the record page's: the record's author signs (the view's
    // doctor only for an older record), the patient's document, the consultation's date with the
    // day of printing at the foot; the header does not title a name twice.
    void thePortalPrescriptionOfARecord_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("record with its author")
            << 0 << QStringList{"DNI: 40000001", "26/2/2025", "Dr. Luis Rojas Vega", "Pediatría", "CMP N.° 098765",
                                "Impreso el 5/3/2025"}
            << QStringList{"Dra. Ana Ruiz Paz", "045872", "Medicina general"};
        QTest::newRow("older record: the view's doctor")
            << 1 << QStringList{"DNI: 40000001", "20/1/2025", "Dra. Ana Ruiz Paz", "Medicina general", "CMP N.° 045872",
                                "Impreso el 5/3/2025"}
            << QStringList{"Luis Rojas", "098765", "Dr(a)."};
    }
    void thePortalPrescriptionOfARecord() {
        QFETCH(int, row);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"clinicName":"Clínica Sol","patientName":"Ana Quispe",
            "patientDocumentType":"DNI","patientDocumentNumber":"40000001",
            "doctorName":"Dra. Ana Ruiz","doctorCmp":"045872","doctorSpecialty":"Medicina general",
            "doctorFirma":"Dra. Ana Ruiz Paz",
            "records":[{"fecha":"2025-02-26T09:30:00","tratamiento":"Reposo","autorId":"m2",
                        "autorNombre":"Luis Rojas","autorCmp":"098765","autorEspecialidad":"Pediatría",
                        "autorFirma":"Dr. Luis Rojas Vega"},
                       {"fecha":"2025-01-20T11:00:00","tratamiento":"Paracetamol"}]})");
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState screen;
        screen.setToken("t");
        await(screen._load(false));
        QCOMPARE(screen.doctorLine(), QStringLiteral("Dra. Ana Ruiz"));
        visitor.ui().answer(QStringLiteral("open"));
        await(screen._downloadPdf(portal::records(*screen.page().view()).at(std::size_t(row))));
        QCOMPARE(visitor.ui().openedDocuments.size(), 1);
        QCOMPARE(visitor.ui().openedDocuments[0].fileName, QStringLiteral("receta_Ana_Quispe_20250305.pdf"));
        const QString text = pdfText(visitor.ui().openedDocuments[0].bytes);
        for (const QString& p : present)
            QVERIFY2(text.contains(p), qPrintable(p + "\n---\n" + text));
        for (const QString& a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a + "\n---\n" + text));
    }

    // The backend's view names the patient's document and the doctor's signature name, and its
    // records their author: the portal's prescription carries them.
    void theBackendViewCarriesDocumentAndAuthor() {
        Clinic clinic(m_backend);
        Json profile = Json::object();
        profile["nombre"] = "Lucía Quispe";
        profile["firmaMedico"] = "Dra. Lucía Quispe Mamani";
        profile["cmp"] = "045678";
        await(clinic.providers->api()->put(QStringLiteral("/v1/profile"), profile));
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.record(ana, {{"diagnostico", "Resfriado"}, {"tratamiento", "Reposo"}});
        PatientPortalScreenState screen;
        screen.setToken(clinic.portalToken(ana));
        await(screen._load(false));
        const Json view = *screen.page().view();
        QCOMPARE(json::text(view, "patientDocumentType"), QStringLiteral("DNI"));
        QCOMPARE(json::text(view, "patientDocumentNumber"), QStringLiteral("40000001"));
        QCOMPARE(json::text(view, "doctorFirma"), QStringLiteral("Dra. Lucía Quispe Mamani"));
        QCOMPARE(json::text(portal::records(view).at(0), "autorNombre"), QStringLiteral("Lucía Quispe"));
        clinic.ui().answer(QStringLiteral("open"));
        await(screen._downloadPdf(portal::records(view).at(0)));
        QCOMPARE(clinic.ui().openedDocuments.size(), 1);
        const QString text = pdfText(clinic.ui().openedDocuments[0].bytes);
        QVERIFY2(text.contains("DNI: 40000001") && text.contains("Dra. Lucía Quispe Mamani") &&
                     text.contains("CMP N.° 045678"),
                 qPrintable(text));
    }

    // A view without a clinic name: the title and header fall back, and the prescription is
    // still made (with an empty clinic line).
    void aViewWithoutClinicName() {
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"patientName":"Ana Quispe","records":[{"fecha":"2025-03-01T09:30:00","tratamiento":"Reposo"}]})");
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState screen;
        screen.setToken("t");
        await(screen._load(false));
        QCOMPARE(screen.title(), QStringLiteral("Portal del paciente"));
        QCOMPARE(screen.clinicName(), QStringLiteral("Sanvira"));
        QCOMPARE(screen.doctorLine(), QString());
        QCOMPARE(screen.records().at(0).toMap().value("date").toString(), QStringLiteral("1/3/2025 09:30"));
        visitor.ui().answer(QStringLiteral("open"));
        screen.downloadPdf(0);
        QTRY_COMPARE(visitor.ui().openedDocuments.size(), 1);
        const QString text = pdfText(visitor.ui().openedDocuments[0].bytes);
        QVERIFY2(text.contains("Reposo") && text.contains("Médico") && !text.contains("Consultorio médico"),
                 qPrintable(text));
    }

    // A link without a token never asks the backend and offers no retry, on silent runs too.
    void noTokenMakesNoRequest() {
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"patientName":"Ana"})");
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState screen;
        await(screen._load(false));
        await(screen._load(true));
        QCOMPARE(screen.body(), QStringLiteral("error"));
        QCOMPARE(screen.errorText(), QStringLiteral("Falta el código de acceso. Solicite el enlace a su médico."));
        QVERIFY(!screen.offersRetry());
        QVERIFY(!screen.showsTabs());
        QVERIFY(scripted.requests().isEmpty());
        QVERIFY(visitor.ui().messages.isEmpty());
    }

    // A refused or unreachable view: the error view with the failure's text and "Reintentar".
    void aFailedLoadShowsTheErrorView_data() {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown link") << "backend"
                                      << "Exception: Enlace no válido. Solicite un nuevo enlace a su médico.";
        QTest::newRow("no backend") << "http://127.0.0.1:9"
                                    << "";
    }
    void aFailedLoadShowsTheErrorView() {
        QFETCH(QString, baseUrl);
        QFETCH(QString, error);
        m_backend.start();
        Visitor visitor(baseUrl == QLatin1String("backend") ? m_backend.baseUrl : baseUrl);
        PatientPortalScreenState screen;
        screen.setToken("no-es-un-enlace");
        await(screen._load(false));
        QCOMPARE(screen.body(), QStringLiteral("error"));
        if (error.isEmpty())
            QVERIFY(!screen.errorText().isEmpty());
        else
            QCOMPARE(screen.errorText(), error);
        QVERIFY(screen.offersRetry());
        QVERIFY(!screen.showsTabs());
        QVERIFY(visitor.ui().messages.isEmpty());
    }

    // Once an error shows, a silent refresh that succeeds does not replace it (nor does a failed
    // one change anything); only a non-silent load brings the content back.
    void aSilentRefreshNeverClearsAnError() {
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"patientName":"Ana","clinicName":"Clínica Sol"})");
        scripted.enqueueJson(503, R"({"error":"Servicio no disponible"})");
        scripted.enqueueJson(200, R"({"patientName":"Ana","clinicName":"Clínica Sol","records":[{},{}]})");
        scripted.enqueueJson(503, R"({"error":"Otra falla"})");
        scripted.enqueueJson(200, R"({"patientName":"Ana","clinicName":"Clínica Sol","records":[{},{},{}]})");
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState screen;
        screen.setToken("t");
        await(screen._load(false));
        QCOMPARE(screen.body(), QStringLiteral("content"));
        await(screen._load(false));
        QCOMPARE(screen.body(), QStringLiteral("error"));
        QCOMPARE(screen.errorText(), QStringLiteral("Exception: Servicio no disponible"));
        await(screen._load(true)); // succeeds, with more records
        await(screen._load(true)); // fails
        QCOMPARE(screen.body(), QStringLiteral("error"));
        QCOMPARE(screen.errorText(), QStringLiteral("Exception: Servicio no disponible"));
        QVERIFY(!screen.showsTabs());
        QVERIFY(!screen.loading());
        await(screen._load(false));
        QCOMPARE(screen.body(), QStringLiteral("content"));
        QCOMPARE(screen.records().size(), 3);
        QCOMPARE(scripted.requests().size(), 5);
        // The records that came with the silent refresh were announced then (the view was held).
        QCOMPARE(visitor.ui().messageTexts(), QStringList{"Historial actualizado con nuevas consultas"});
    }

    // New consultations are announced only by a silent refresh that brings more records.
    void newConsultationsAreAnnouncedBySilentRefreshes_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("announced");
        QTest::newRow("silent, one more") << true << 1 << true;
        QTest::newRow("silent, as many") << true << 0 << false;
        QTest::newRow("not silent, one more") << false << 1 << false;
    }
    void newConsultationsAreAnnouncedBySilentRefreshes() {
        QFETCH(bool, silent);
        QFETCH(int, added);
        QFETCH(bool, announced);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.record(ana, {{"diagnostico", "J00"}});
        clinic.record(ana, {{"diagnostico", "J01"}});
        PatientPortalScreenState screen;
        screen.setToken(clinic.portalToken(ana));
        await(screen._load(false));
        QVERIFY(clinic.ui().messages.isEmpty());
        for (int i = 0; i < added; ++i)
            clinic.record(ana, {{"diagnostico", "K29"}});
        await(screen._load(silent));
        QCOMPARE(screen.records().size(), 2 + added);
        const QStringList expected =
            announced ? QStringList{"Historial actualizado con nuevas consultas"} : QStringList();
        QCOMPARE(clinic.ui().messageTexts(), expected);
        QCOMPARE(clinic.ui().messages.isEmpty() ? 0 : clinic.ui().messages[0].durationMs, announced ? 4000 : 0);
    }

    // `onlineBookingEnabled`: only false takes the form away.
    void theRequestTabFollowsOnlineBooking_data() {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<bool>("offered");
        QTest::newRow("missing") << QByteArray(R"({"patientName":"Ana"})") << true;
        QTest::newRow("true") << QByteArray(R"({"onlineBookingEnabled":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"onlineBookingEnabled":false})") << false;
        QTest::newRow("null") << QByteArray(R"({"onlineBookingEnabled":null})") << true;
    }
    void theRequestTabFollowsOnlineBooking() {
        QFETCH(QByteArray, view);
        QFETCH(bool, offered);
        TestHttpServer scripted;
        scripted.enqueueJson(200, view);
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState screen;
        screen.setToken("t");
        await(screen._load(false));
        QCOMPARE(screen.offersRequests(), offered);
        QCOMPARE(screen.requestsDisabledText(),
                 QStringLiteral("La clínica no tiene solicitud de citas online habilitada. Contacte recepción."));
    }

    // `historial`: only false takes the "Historial" tab away (a link made without access to
    // clinical records); the strip and the content keep their own positions.
    void theHistoryTabFollowsTheLink_data() {
        QTest::addColumn<QByteArray>("view");
        QTest::addColumn<QStringList>("tabs");
        const QStringList all{"Citas", "Historial", "Solicitar"};
        const QStringList withoutHistory{"Citas", "Solicitar"};
        QTest::newRow("missing") << QByteArray(R"({"patientName":"Ana"})") << all;
        QTest::newRow("true") << QByteArray(R"({"historial":true})") << all;
        QTest::newRow("false") << QByteArray(R"({"historial":false,"records":[]})") << withoutHistory;
        QTest::newRow("null") << QByteArray(R"({"historial":null})") << all;
        QTest::newRow("text false") << QByteArray(R"({"historial":"false"})") << all;
        QTest::newRow("zero") << QByteArray(R"({"historial":0})") << all;
    }
    void theHistoryTabFollowsTheLink() {
        QFETCH(QByteArray, view);
        QFETCH(QStringList, tabs);
        TestHttpServer scripted;
        scripted.enqueueJson(200, view);
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState screen;
        screen.setToken("t");
        await(screen._load(false));
        QCOMPARE(listOf(screen.tabs(), {"label"}), tabs);
        // The last tab of the strip is always the request form.
        screen.selectTabAt(int(tabs.size()) - 1);
        QCOMPARE(screen.tab(), int(portal::Tab::request));
        QCOMPARE(screen.tabIndex(), int(tabs.size()) - 1);
        // The history cannot be chosen when it is not offered.
        screen.selectTab(int(portal::Tab::history));
        QCOMPARE(screen.tab(), tabs.contains("Historial") ? int(portal::Tab::history) : int(portal::Tab::request));
    }

    // Whoever is on the history when a reload says the link does not show it goes to "Citas".
    void aHistoryTabWithdrawnLeavesIt() {
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"patientName":"Ana","historial":true})");
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState screen;
        screen.setToken("t");
        await(screen._load(false));
        screen.selectTab(int(portal::Tab::history));
        QCOMPARE(screen.tabIndex(), 1);
        replyWith(scripted, 200, R"({"patientName":"Ana","historial":false})");
        QSignalSpy tabsChanged(&screen, &PatientPortalScreenState::tabsChanged);
        await(screen._load(true));
        QCOMPARE(tabsChanged.count(), 1);
        QCOMPARE(screen.tab(), int(portal::Tab::appointments));
        QCOMPARE(screen.tabIndex(), 0);
        // The same view again changes nothing.
        await(screen._load(true));
        QCOMPARE(tabsChanged.count(), 1);
    }

    // A link made by reception shows the appointments and the request form, never the
    // consultations; the owner's link to the same patient shows them.
    void aReceptionLinkShowsNoHistory() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.record(ana, {{"analisis", "Cefalea tensional"}, {"prescripcion", "Paracetamol"}});
        const QString ownerToken = clinic.portalToken(ana);
        clinic.signInAsInvited(QStringLiteral("recepcion"));
        const Json reply = await(clinic.repo().createPortalToken(jsonObject({{"patientId", json::text(ana, "id")}})));
        QCOMPARE(json::toQ(reply.value("historial", Json()).dump()), QStringLiteral("false"));

        PatientPortalScreenState byReception;
        byReception.setToken(json::text(reply, "token"));
        await(byReception._load(false));
        QCOMPARE(listOf(byReception.tabs(), {"label"}), (QStringList{"Citas", "Solicitar"}));
        QVERIFY(byReception.records().isEmpty());
        PatientPortalScreenState byOwner;
        byOwner.setToken(ownerToken);
        await(byOwner._load(false));
        QCOMPARE(listOf(byOwner.tabs(), {"label"}), (QStringList{"Citas", "Historial", "Solicitar"}));
        QCOMPARE(byOwner.records().size(), 1);
    }

    // The request tab books a real appointment: the picker's range, the day's times, the
    // default reason; the clinic sees it as pending, and the time is no longer offered.
    void aPortalRequestReachesTheAgenda() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        PatientPortalScreenState screen;
        screen.setToken(clinic.portalToken(ana));
        await(screen._load(false));
        screen.selectTab(2);
        PortalBookingFormState* form = screen.bookingForm();
        QCOMPARE(form->dayButtonLabel(), QStringLiteral("Seleccionar fecha"));
        QVERIFY(!form->showsTimes());

        pickDay(clinic.ui(), *form, kDay);
        QCOMPARE(clinic.ui().asked[0].kind, QStringLiteral("date"));
        const QVariantMap picker = clinic.ui().asked[0].properties;
        QCOMPARE(picker.value("first").toDate(), QDate(2025, 3, 5));
        QCOMPARE(picker.value("last").toDate(), QDate(2025, 5, 4));
        QCOMPARE(picker.value("initial").toDate(), QDate(2025, 3, 5));
        QCOMPARE(form->dayButtonLabel(), QStringLiteral("lunes 10 de marzo de 2025"));
        QCOMPARE(form->times().mid(0, 3), (QStringList{"09:00", "09:30", "10:00"}));
        QVERIFY(!form->showsDetails());
        form->chooseTime("10:00");
        QVERIFY(form->showsDetails());
        form->setReason("   ");
        await(form->_submit());

        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Cita solicitada. Pendiente de confirmación."});
        QCOMPARE(screen.tab(), 0);
        QVERIFY(!form->sending());
        QCOMPARE(agenda(clinic, kDay), QStringList{"10:00 pendiente Consulta Ana Quispe"});
        // The reload started by the request shows it among the patient's appointments.
        QTRY_VERIFY(
            listOf(screen.appointments(), {"title", "status"}).contains("10/3/2025 · 10:00 | pendiente"));
        // The form opens again on the day chosen; the time is gone from that day's times.
        pickDay(clinic.ui(), *form, kDay);
        QCOMPARE(clinic.ui().lastOf("date").properties.value("initial").toDate(), kDay);
        QVERIFY(!form->times().contains("10:00"));
        QVERIFY(form->times().contains("09:00"));
    }

    // In the real window the portal's status chips are the agenda's: its labels and its outlined look.
    void thePortalShowsTheAgendasStatusChip() {
        // A scripted view: the shared backend's budget of public reads is left to the other tests.
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"patientName":"Ana Quispe","appointments":[
            {"fecha":"2025-03-11","hora":"09:30","motivo":"Dolor","estado":"en_sala"},
            {"fecha":"2025-03-12","hora":"10:00","motivo":"Control","estado":"no_asistio"}]})");
        Clinic clinic(m_backend, scripted.baseUrl());
        clinic.providers->setStartLocation("/patient/view?token=t0k3n");
        apptest::AppWindow app(QSize(420, 860));
        QVERIFY(app.window);
        PatientPortalScreenState* portal = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                portal = app.find<PatientPortalScreenState>();
                return portal && portal->body() == QLatin1String("content");
            },
            10000));
        app.settle();
        QCOMPARE(scripted.requests().at(0).path.left(15), QByteArray("/v1/portal/view"));
        QStringList chips;
        for (QQuickItem* chip :
             app.items([](QQuickItem* i) { return i->objectName() == QLatin1String("portalStatusChip"); }))
            chips << chip->property("label").toString() + "|" + chip->property("radius").toString() + "|" +
                         chip->property("statusCode").toString();
        QCOMPARE(chips, (QStringList{"En sala de espera|6|en_sala", "No asistió|6|no_asistio"}));
    }

    // "Actualizar" (a non-silent reload, as "Reintentar" and a pull-down) keeps the day, time and
    // reason the patient chose; a time the next slots reply no longer offers is cleared alone. In
    // the real window.
    void aReloadKeepsTheRequestBeingWritten_data() {
        QTest::addColumn<bool>("taken");
        QTest::newRow("time still free") << false;
        QTest::newRow("time taken meanwhile") << true;
    }
    void aReloadKeepsTheRequestBeingWritten() {
        QFETCH(bool, taken);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json luis = clinic.patient("Luis Rojas", "40000002");
        clinic.providers->setStartLocation("/patient/view?token=" + clinic.portalToken(ana));
        apptest::AppWindow app(QSize(420, 860));
        QVERIFY(app.window);
        PatientPortalScreenState* portal = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                portal = app.find<PatientPortalScreenState>();
                return portal && portal->body() == QLatin1String("content");
            },
            10000));
        portal->selectTab(2);
        app.settle();
        QPointer<PortalBookingFormState> form = portal->bookingForm();
        pickDay(clinic.ui(), *form, kDay);
        QVERIFY(form->chooseTime("10:00"));
        form->setReason("Control de presión");
        if (taken)
            clinic.appointment(luis, kDay.toString(Qt::ISODate), "10:00");

        auto named = [&](const QString& name) -> QQuickItem* {
            const QList<QQuickItem*> found =
                app.items([&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
            return found.size() == 1 ? found.first() : nullptr;
        };
        QQuickItem* refresh = named("portalRefresh");
        QVERIFY(refresh);
        QTest::mouseClick(app.window, Qt::LeftButton, {},
                          refresh->mapToScene(QPointF(refresh->width() / 2, refresh->height() / 2)).toPoint());
        QVERIFY(QTest::qWaitFor([&] { return form.isNull(); }, 10000));
        PortalBookingFormState* fresh = portal->bookingForm();
        QVERIFY(fresh);
        QVERIFY(QTest::qWaitFor(
            [&] { return portal->body() == QLatin1String("content") && !fresh->loadingTimes(); }, 10000));
        app.settle();
        QCOMPARE(portal->tab(), 2);
        QCOMPARE(fresh->dayButtonLabel(), QStringLiteral("lunes 10 de marzo de 2025"));
        QCOMPARE(fresh->times().contains("10:00"), !taken);
        QCOMPARE(fresh->chosenTime(), taken ? QString() : QStringLiteral("10:00"));
        QCOMPARE(fresh->reason(), QStringLiteral("Control de presión"));
        QQuickItem* day = named("portalDayButton");
        QVERIFY(day);
        QCOMPARE(day->property("text").toString(), QStringLiteral("lunes 10 de marzo de 2025"));
        if (taken) {
            QVERIFY(!named("portalReason")); // shown again once a time is chosen
            QVERIFY(fresh->chooseTime("10:30"));
            app.settle();
        }
        QQuickItem* reason = named("portalReason");
        QVERIFY(reason);
        QCOMPARE(reason->property("text").toString(), QStringLiteral("Control de presión"));
    }

    // The shared form's steps: a new day hides the details, a reply without the chosen time
    // clears it, no times at all shows the page's text. Both pages alike.
    void theStepsFollowTheChoice_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("noTimes");
        QTest::newRow("portal") << "portal" << "Sin horarios disponibles.";
        QTest::newRow("public") << "public" << "No hay horarios disponibles para esta fecha.";
    }
    void theStepsFollowTheChoice() {
        QFETCH(QString, page);
        QFETCH(QString, noTimes);
        TestHttpServer scripted;
        Visitor visitor(scripted.baseUrl());
        PatientPortalScreenState portal;
        PublicBookingScreenState booking;
        BookingChoiceState* choice = nullptr;
        if (page == QLatin1String("portal")) {
            scripted.enqueueJson(200, R"({"patientName":"Ana"})");
            portal.setToken("t");
            await(portal._load(false));
            choice = portal.bookingForm();
        } else {
            scripted.enqueueJson(200, R"({"clinicName":"Clínica Sol"})");
            booking.setSlug("clinica-sol");
            await(booking._load(false));
            choice = booking.choice();
        }
        QCOMPARE(choice->noTimesText(), noTimes);

        replyWith(scripted, 200, R"({"available":["09:00","09:30","10:00"]})");
        pickDay(visitor.ui(), *choice, kDay);
        QVERIFY(!choice->chooseTime("11:00")); // not offered: nothing changes
        QVERIFY(!choice->showsDetails());
        QVERIFY2(choice->chooseTime("09:30"), qPrintable(choice->times().join(',')));
        QVERIFY(choice->showsDetails());

        // Another day: a new selection until a time of it is chosen.
        replyWith(scripted, 200, R"({"available":["09:30"]})");
        pickDay(visitor.ui(), *choice, kDay.addDays(1));
        QVERIFY(!choice->showsDetails());
        QCOMPARE(choice->chosenTime(), QString());
        QCOMPARE(choice->times(), QStringList{"09:30"});
        choice->chooseTime("09:30");

        // A later reply for the day no longer offers the chosen time.
        replyWith(scripted, 200, R"({"available":["10:00"]})");
        await(choice->_loadSlots(kDay.addDays(1)));
        QCOMPARE(choice->chosenTime(), QString());
        QVERIFY(!choice->showsDetails());

        // A cancelled picker changes nothing.
        visitor.ui().answer(QVariant());
        await(choice->_pickDate());
        QCOMPARE(choice->dayButtonLabel(), QStringLiteral("martes 11 de marzo de 2025"));
        QCOMPARE(choice->times(), QStringList{"10:00"});

        // Empty and missing `available`: the text, and no chips.
        for (const QByteArray& reply : {QByteArray(R"({"available":[]})"), QByteArray("{}")}) {
            replyWith(scripted, 200, reply);
            await(choice->_loadSlots(kDay));
            QVERIFY(choice->showsNoTimes());
            QVERIFY(choice->times().isEmpty());
        }
        // A failed query: its text, no times.
        replyWith(scripted, 400, R"({"error":"Fecha fuera de rango"})");
        await(choice->_loadSlots(kDay));
        QCOMPARE(visitor.ui().messageTexts(), QStringList{"Exception: Fecha fuera de rango"});
        QVERIFY(!choice->loadingTimes());
        // The last picker asked opened on the chosen day.
        QCOMPARE(visitor.ui().lastOf("date").properties.value("initial").toDate(), kDay.addDays(1));
    }

    // A second press while the request is on its way sends nothing more.
    void aSecondPressWhileSendingIsIgnored_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("portal") << "portal";
        QTest::newRow("public") << "public";
    }
    void aSecondPressWhileSendingIsIgnored() {
        QFETCH(QString, page);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientPortalScreenState portal;
        PublicBookingScreenState booking;
        BookingChoiceState* choice = nullptr;
        std::function<void()> press;
        if (page == QLatin1String("portal")) {
            portal.setToken(clinic.portalToken(ana));
            await(portal._load(false));
            choice = portal.bookingForm();
            press = [&portal] { portal.bookingForm()->submit(); };
        } else {
            booking.setSlug(slugOf(clinic));
            await(booking._load(false));
            booking.setName("Rosa Díaz");
            booking.setPhone("912345678");
            choice = booking.choice();
            press = [&booking] { booking.submit(); };
        }
        pickDay(clinic.ui(), *choice, kDay);
        choice->chooseTime("15:00");
        press();
        QVERIFY(choice->sending());
        press();
        QTRY_VERIFY(!choice->sending());
        QCOMPARE(agenda(clinic, kDay).size(), 1);
        // Only the success was told: a second request would have met the time taken.
        QVERIFY(!clinic.ui().messageTexts().join(' ').contains("Exception"));
    }

    // A request the backend refuses (the time was taken meanwhile) keeps day, time and texts.
    void aFailedRequestKeepsTheForm_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("portal") << "portal";
        QTest::newRow("public") << "public";
    }
    void aFailedRequestKeepsTheForm() {
        QFETCH(QString, page);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientPortalScreenState portal;
        PublicBookingScreenState booking;
        BookingChoiceState* choice = nullptr;
        if (page == QLatin1String("portal")) {
            portal.setToken(clinic.portalToken(ana));
            await(portal._load(false));
            choice = portal.bookingForm();
        } else {
            booking.setSlug(slugOf(clinic));
            await(booking._load(false));
            choice = booking.choice();
        }
        pickDay(clinic.ui(), *choice, kDay);
        choice->chooseTime("11:00");
        clinic.appointment(ana, kDay.toString(Qt::ISODate), "11:00"); // taken at the desk meanwhile
        if (page == QLatin1String("portal")) {
            portal.bookingForm()->setReason("Control");
            await(portal.bookingForm()->_submit());
            QCOMPARE(portal.bookingForm()->reason(), QStringLiteral("Control"));
            QCOMPARE(portal.tab(), 0); // never switched
        } else {
            booking.setName("Rosa Díaz");
            booking.setPhone("912345678");
            booking.setDni("12345678");
            booking.setReason("Control");
            await(booking._submit());
            QCOMPARE(booking.body(), QStringLiteral("form"));
            QCOMPARE((QStringList{booking.name(), booking.phone(), booking.dni(), booking.reason()}),
                     (QStringList{"Rosa Díaz", "912345678", "12345678", "Control"}));
        }
        QCOMPARE(clinic.ui().messages.size(), 1);
        QVERIFY(clinic.ui().messages[0].text.startsWith("Exception: "));
        QCOMPARE(choice->dayButtonLabel(), QStringLiteral("lunes 10 de marzo de 2025"));
        QCOMPARE(choice->chosenTime(), QStringLiteral("11:00"));
        QVERIFY(choice->showsDetails());
        QVERIFY(!choice->sending());
        QCOMPARE(agenda(clinic, kDay).size(), 1);
    }

    // The public page books for real: header and hours, the visitor's details, the success
    // view; the clinic sees the booking as pending and the time is gone.
    void aPublicBookingReachesTheAgenda() {
        Clinic clinic(m_backend);
        const QString slug = slugOf(clinic);
        ScriptedUi& ui = clinic.ui(); // the page itself uses no session
        PublicBookingScreenState booking;
        booking.setSlug(slug);
        QCOMPARE(booking.title(), QStringLiteral("Reservar cita"));
        QCOMPARE(booking.body(), QStringLiteral("loading"));
        await(booking._load(false));
        QVERIFY2(booking.body() == QLatin1String("form"), qPrintable(booking.errorText()));
        QCOMPARE(booking.title(), QStringLiteral("Mi consultorio"));
        QCOMPARE(booking.clinicName(), QStringLiteral("Mi consultorio"));
        QCOMPARE(booking.hoursLine(), QStringLiteral("Horario: 09:00 – 18:00"));
        QCOMPARE(booking.stepTitles(), (QStringList{"1. Elija la fecha", "2. Elija la hora", "3. Sus datos"}));

        pickDay(ui, *booking.choice(), kDay);
        QCOMPARE(ui.asked[0].properties.value("last").toDate(), QDate(2025, 5, 4));
        booking.choice()->chooseTime("16:30");
        booking.setName("  Rosa Díaz ");
        booking.setPhone(" 912345678");
        await(booking._submit());

        QCOMPARE(booking.body(), QStringLiteral("success"));
        QCOMPARE(booking.successTitle(), QStringLiteral("¡Cita solicitada!"));
        QVERIFY(!booking.successMessage().isEmpty());
        QCOMPARE(booking.successWhen(), QStringLiteral("lunes 10 marzo · 16:30"));
        QVERIFY(ui.messages.isEmpty());

        QCOMPARE(agenda(clinic, kDay), QStringList{"16:30 pendiente Consulta online Rosa Díaz"});
        PublicBookingScreenState again;
        again.setSlug(slug);
        await(again._load(false));
        pickDay(ui, *again.choice(), kDay);
        QVERIFY(!again.choice()->times().contains("16:30"));
        QVERIFY(again.choice()->times().contains("15:00"));
    }

    // Both booking pages grey the days their clinic is closed: Sundays and the holidays in the
    // 60 days offered (Jueves and Viernes Santo 2025) by default, Sundays opened when the clinic
    // opens them. The picker's own state is what the user sees.
    void theCalendarGreysClosedDays_data() {
        QTest::addColumn<bool>("portalPage");
        QTest::addColumn<bool>("sundays");
        QTest::newRow("public page") << false << false;
        QTest::newRow("portal request") << true << false;
        QTest::newRow("public page, open on Sundays") << false << true;
    }
    void theCalendarGreysClosedDays() {
        QFETCH(bool, portalPage);
        QFETCH(bool, sundays);
        Clinic clinic(m_backend);
        if (sundays) {
            Json days = Json::object();
            days["diasAtencion"] = Json::array({1, 2, 3, 4, 5, 6, 7});
            await(clinic.providers->clinic()->updateClinic(days));
        }
        PublicBookingScreenState booking;
        PatientPortalScreenState portal;
        BookingChoiceState* choice = nullptr;
        if (portalPage) {
            portal.setToken(clinic.portalToken(clinic.patient("Ana Quispe", "40000001")));
            await(portal._load(false));
            choice = portal.bookingForm();
        } else {
            booking.setSlug(slugOf(clinic));
            await(booking._load(false));
            choice = booking.choice();
        }
        QVERIFY(choice);
        const QDate sunday(2025, 3, 9), monday(2025, 3, 10), goodFriday(2025, 4, 18), holyThursday(2025, 4, 17);
        // What the user sees in the picker, noted while it is open.
        QDate chosen, afterGreyedPick;
        QList<bool> selectable; // Sunday, Monday, Jueves Santo, Viernes Santo, Sábado 19 April
        std::optional<bool> sundayCell;
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* picker = qobject_cast<DatePickerState*>(state);
            if (!picker)
                co_return QVariant();
            for (const QDate& day : {sunday, monday, holyThursday, goodFriday, QDate(2025, 4, 19)})
                selectable << picker->isSelectable(day);
            CalendarDaysModel* days = picker->days();
            for (int row = 0; row < days->rowCount(); ++row)
                if (days->dateAt(row) == sunday)
                    sundayCell = days->index(row).data(CalendarDaysModel::SelectableRole).toBool();
            // Choosing a greyed day changes nothing.
            picker->select(goodFriday);
            afterGreyedPick = picker->selected();
            picker->select(sundays ? sunday : monday);
            picker->accept();
            chosen = picker->selected();
            co_return QVariant();
        });
        await(choice->_pickDate());
        QCOMPARE(selectable, (QList<bool>{sundays, true, false, false, true}));
        QCOMPARE(sundayCell, std::optional<bool>(sundays));
        QCOMPARE(afterGreyedPick, QDate(2025, 3, 5));
        QCOMPARE(chosen, sundays ? sunday : monday);
        QCOMPARE(choice->dayButtonLabel(), sundays ? QStringLiteral("domingo 9 de marzo de 2025")
                                                   : QStringLiteral("lunes 10 de marzo de 2025"));
        QCOMPARE(choice->times().size(), 18);
    }

    // The picker opens on the nearest open day: today (a Wednesday here) when open, else the
    // next one. With only Sundays open it opens on 2025-03-09.
    void thePickerOpensOnAnOpenDay() {
        Clinic clinic(m_backend);
        Json days = Json::object();
        days["diasAtencion"] = Json::array({7});
        await(clinic.providers->clinic()->updateClinic(days));
        PublicBookingScreenState booking;
        booking.setSlug(slugOf(clinic));
        await(booking._load(false));
        QDate opened;
        bool acceptable = false;
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            if (auto* picker = qobject_cast<DatePickerState*>(state)) {
                opened = picker->selected();
                acceptable = picker->canAccept();
            }
            co_return QVariant();
        });
        await(booking.choice()->_pickDate());
        QCOMPARE(opened, QDate(2025, 3, 9));
        QVERIFY(acceptable);
        QVERIFY(!booking.choice()->choice().day()); // dismissed: nothing chosen
    }

    // Name and telephone are required (after trimming): a message, and nothing sent.
    void nameAndPhoneAreRequired_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::newRow("no telephone") << "Rosa Díaz" << "";
        QTest::newRow("telephone of blanks") << "Rosa Díaz" << "   ";
        QTest::newRow("no name") << " " << "912345678";
    }
    void nameAndPhoneAreRequired() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"clinicName":"Clínica Sol"})");
        scripted.enqueueJson(200, R"({"available":["09:00"]})");
        Visitor visitor(scripted.baseUrl());
        PublicBookingScreenState booking;
        booking.setSlug("clinica-sol");
        await(booking._load(false));
        pickDay(visitor.ui(), *booking.choice(), kDay);
        booking.choice()->chooseTime("09:00");
        booking.setName(name);
        booking.setPhone(phone);
        await(booking._submit());
        QCOMPARE(visitor.ui().messageTexts(), QStringList{"Nombre y teléfono son obligatorios"});
        QCOMPARE(scripted.requests().size(), 2);
        QCOMPARE(booking.body(), QStringLiteral("form"));
        QVERIFY(!booking.choice()->sending());
    }

    // The request as sent: blank DNI and reason take their defaults; a reply without a message
    // shows the page's own.
    void thePublicRequestAsSent() {
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"clinicName":"Clínica Sol","bookingHours":{"start":"08:00","end":"13:00"}})");
        scripted.enqueueJson(200, R"({"available":["08:30"]})");
        scripted.enqueueJson(201, R"({})");
        Visitor visitor(scripted.baseUrl());
        PublicBookingScreenState booking;
        booking.setSlug("clínica sol");
        await(booking._load(false));
        QCOMPARE(booking.hoursLine(), QStringLiteral("Horario: 08:00 – 13:00"));
        pickDay(visitor.ui(), *booking.choice(), kDay);
        booking.choice()->chooseTime("08:30");
        booking.setName("Rosa");
        booking.setPhone("912345678");
        booking.setDni("  ");
        booking.setReason("\n ");
        await(booking._submit());
        QCOMPARE(scripted.requests().size(), 3);
        QCOMPARE(scripted.requests()[0].path, QByteArray("/v1/public/booking/cl%C3%ADnica%20sol"));
        QCOMPARE(scripted.requests()[2].body,
                 QByteArray(R"({"fecha":"2025-03-10","hora":"08:30","nombre":"Rosa","telefono":"912345678",)"
                            R"("documentNumber":"","documentType":"DNI","motivo":"Consulta online"})"));
        QCOMPARE(booking.body(), QStringLiteral("success"));
        QCOMPARE(booking.successMessage(), QStringLiteral("La clínica confirmará su reserva."));
    }

    // A slug that matches no clinic: the backend's message in the error view; "Reintentar"
    // loads again and shows the page once the clinic answers.
    void anUnknownSlugShowsTheErrorAndRetries() {
        {
            Visitor visitor(m_backend.baseUrl);
            PublicBookingScreenState unknown;
            unknown.setSlug("no-existe");
            await(unknown._load(false));
            QCOMPARE(unknown.body(), QStringLiteral("error"));
            QCOMPARE(unknown.errorText(), QStringLiteral("Exception: Clínica no encontrada"));
            QCOMPARE(unknown.title(), QStringLiteral("Reservar cita"));
        }

        TestHttpServer scripted;
        scripted.enqueueJson(404, R"({"error":"Clínica no encontrada"})");
        scripted.enqueueJson(200, R"({"clinicName":"Clínica Sol"})");
        Visitor again(scripted.baseUrl());
        PublicBookingScreenState booking;
        booking.setSlug("clinica-sol");
        await(booking._load(false));
        QCOMPARE(booking.body(), QStringLiteral("error"));
        await(booking._load(true)); // nothing refreshes this page silently
        QCOMPARE(scripted.requests().size(), 1);
        booking.retry();
        QCOMPARE(booking.body(), QStringLiteral("loading"));
        QCOMPARE(booking.errorText(), QString());
        QTRY_COMPARE(booking.body(), QStringLiteral("form"));
        QCOMPARE(booking.title(), QStringLiteral("Clínica Sol"));
    }

    // Both pages open from the command line, as a full link or a path, signed in or not; each
    // page's state goes with the page.
    void thePagesOpenFromTheCommandLine_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("portal link, signed out") << "http://clinica.example/patient/view?token=%1" << false;
        QTest::newRow("portal link, signed in") << "https://clinica.example/patient/view?token=%1" << true;
        QTest::newRow("booking path, signed out") << "/reservar/%2" << false;
        QTest::newRow("booking link, signed in") << "http://clinica.example/reservar/%2" << true;
    }
    void thePagesOpenFromTheCommandLine() {
        QFETCH(QString, argument);
        QFETCH(bool, signedIn);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const QString location =
            sanviraapp::parseArguments({"sanvira", QString(argument).replace("%1", clinic.portalToken(ana)).replace("%2", slugOf(clinic))})
                .startLocation;
        if (!signedIn)
            await(clinic.providers->auth()->signOut());
        clinic.providers->setStartLocation(location);
        apptest::AppWindow app(QSize(420, 860));
        QVERIFY(app.window);
        QPointer<QObject> state;
        QString shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (auto* portal = app.find<PatientPortalScreenState>()) {
                    state = portal;
                    shown = portal->body() + " " + portal->patientName();
                } else if (auto* booking = app.find<PublicBookingScreenState>()) {
                    state = booking;
                    shown = booking->body() + " " + booking->clinicName();
                }
                return !shown.startsWith("loading") && !shown.isEmpty();
            }(),
            10000);
        if (location.startsWith("/patient/")) {
            QCOMPARE(shown, QStringLiteral("content Ana Quispe"));
            auto* portal = qobject_cast<PatientPortalScreenState*>(state.data());
            QVERIFY(portal->refreshTimer().isActive());
            QCOMPARE(portal->refreshTimer().interval(), 30000);
        } else {
            QCOMPARE(shown, QStringLiteral("form Mi consultorio"));
        }
        QCOMPARE(clinic.providers->router()->location(), location);
        // Leaving the page drops its state.
        clinic.providers->router()->go("/auth/login");
        QTRY_VERIFY(state.isNull());
    }
};

QTEST_MAIN(TestPortalScreens)
#include "tst_portal_screens.moc"
