/*
 * Drives a patient page's state object through loading, sharing, editing and record keeping, and
 * checks what the user would see and what reaches the server. Each test builds its own Clinic,
 * queues answers or a small coroutine that works the opened dialog's state, awaits the page's
 * operation, then reads the recorded dialogs, messages and clipboard. Answers are taken in the
 * order queued, so they have to be queued before the operation that asks. Most tests talk to one
 * real backend shared by the whole run; those that need exact replies or requests point the clinic
 * at a scripted HTTP server instead. One test swaps the scripted Ui for the real QML window.
 */
#include "ScreenHarness.h"

#include "TestHttpServer.h"

#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "features/patients/PatientDetailScreenState.h"
#include "features/shared/PatientFormState.h"
#include "net/PublicApi.h"
#include "services/LiveDataCoordinator.h"
#include "services/ClinicService.h"
#include "services/UserRoleService.h"
#include "ui/QmlUi.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace screentest;

// A patient's page with the scripted Ui against the real backend: the clinical history, the
// portal link, editing the patient, and the record form and page it opens.
class TestPatientDetailScreen : public QObject {
    Q_OBJECT

    Backend m_backend;

    static Json record(Clinic& clinic, const Json& patient, const char* diagnosis, const char* symptoms) {
        Json fields = jsonObject({{"sintomas", symptoms}});
        // A null diagnosis leaves the key out altogether instead of sending an empty text. That is
        // the case in which the history row falls back to the title "Consulta".
        if (diagnosis)
            fields["diagnostico"] = diagnosis;
        return clinic.record(patient, fields);
    }
    // The token of a link the page copied.
    static QString tokenOf(const QString& link) {
        // Only the query part is parsed, so a link ending in "/patient/view?token=abc" gives
        // "abc". A link without that item gives an empty string, which then fails in the
        // comparisons that use it.
        return QUrlQuery(QUrl(link).query()).queryItemValue(QStringLiteral("token"));
    }
    // Whether the patient portal still opens with the token.
    bool opens(const QString& token) {
        // The portal client gets the base address and the token, nothing from the clinic's
        // session, so the answer depends on the token alone. An empty failure text counts as
        // opened.
        PortalApi portal(m_backend.baseUrl);
        return failureOf(portal.view(token)).isEmpty();
    }
    // The order is fixed: component, title, message, confirm text, cancel text. Callers slice by
    // position, for example mid(0, 2) and mid(3) to compare everything except the message at index
    // 2.
    static QStringList questionOf(const ScriptedUi::Asked& dialog) {
        return {dialog.component, dialog.properties.value("title").toString(),
                dialog.properties.value("message").toString(), dialog.properties.value("confirmText").toString(),
                dialog.properties.value("cancelText").toString()};
    }

    // One text per record, title and subtitle joined by " | ", as in "J00 Resfriado común |
    // 5/3/2025 10:00 · Tos".
    static QStringList rows(PatientDetailScreenState& page) {
        return rowsOf(*page.records(), {PatientRecordListModel::TitleRole, PatientRecordListModel::SubtitleRole});
    }

    // The owner invites reception, who registers with that e-mail and signs in instead.
    static QCoro::Task<> openPage(Json patient, QObject* owner, bool* closed) {
        // The patient is taken by value because the coroutine goes on after its caller has moved
        // on. The flag behind the pointer is set only when the page's own task ends, so it tells a
        // closed page from one still showing.
        co_await PatientDetailScreen::open(std::move(patient), owner);
        *closed = true;
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test and cleanupTestCase once after the last, so
    // the backend outlives every Clinic built in between.
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    void showsTheIdentityAndTheHistory() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        const Json other = clinic.patient("Luis Rojas", "40000002");
        record(clinic, ana, "J00 Resfriado común", "Tos");
        record(clinic, ana, nullptr, "Dolor de cabeza");
        // A record of somebody else makes the row count below meaningful: three records exist, two
        // belong to Ana, and a page that listed them unfiltered would show three.
        record(clinic, other, "K29 Gastritis", "Dolor");

        PatientDetailScreenState page(ana);
        // The tester follows the model's signals from here on and turns a broken rule, such as a
        // row change that was not announced, into a test failure. It has to be attached before the
        // load to watch the rows arrive.
        QAbstractItemModelTester tester(page.records(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(page.title(), QStringLiteral("Ana Quispe"));
        QCOMPARE(page.identityTitle(), QStringLiteral("DNI: 40000001"));
        QCOMPARE(page.identitySubtitle(), QStringLiteral("Tel: 987654321"));
        // The page counts as loading from construction, before any request is made, and the first
        // load is what clears the flag.
        QVERIFY(page.loading());
        await(page._load(false));
        QVERIFY(!page.loading());
        // Only this patient's records, in the backend's order; a record without diagnosis is a "Consulta".
        QCOMPARE(rows(page).size(), 2);
        QVERIFY(rows(page).contains(QStringLiteral("J00 Resfriado común | 5/3/2025 10:00 · Tos")));
        QVERIFY(rows(page).contains(QStringLiteral("Consulta | 5/3/2025 10:00 · Dolor de cabeza")));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    // Reception may not list or write clinical records (the backend refuses them): the page says
    // so instead of "no consultations", requests none and offers no "Nueva consulta". In the
    // real window, against the physician's page.
    void receptionIsToldTheHistoryIsForMedicalStaff_data() {
        // The test body runs once for each row. The owner's row is the control: it proves that the
        // record exists and would be shown, so the empty history in the other row comes from the
        // role.
        QTest::addColumn<bool>("reception");
        QTest::newRow("owner") << false;
        QTest::newRow("recepcion") << true;
    }
    void receptionIsToldTheHistoryIsForMedicalStaff() {
        QFETCH(bool, reception);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        // Written while the owner is still signed in, since reception could not write it. The
        // order with the sign-in below matters.
        record(clinic, ana, "J00 Resfriado común", "Tos");
        if (reception)
            clinic.signInAsInvited(QStringLiteral("recepcion"));
        // The role is fetched and checked before a page is built, so a wrong role fails here and
        // not later as a puzzling text or row count.
        await(clinic.providers->roles()->refresh());
        QCOMPARE(clinic.providers->roles()->role(), reception ? QStringLiteral("recepcion") : QStringLiteral("owner"));

        // The state alone: nothing failed, so nothing was refused.
        {
            // This block reads the scripted Ui's recorded messages and dialogs, which has to
            // happen before setUi below puts another Ui in its place.
            PatientDetailScreenState page(ana);
            await(page._load(false));
            QCOMPARE(page.recordsAllowed(), !reception);
            QCOMPARE(page.emptyText(), reception
                                           ? QStringLiteral("Las historias clínicas están reservadas al personal médico.")
                                           : QStringLiteral("Sin consultas registradas."));
            QCOMPARE(page.records()->count(), reception ? 0 : 1);
            QVERIFY(clinic.ui().messages.isEmpty());
            // Even when called directly, without the button, the operation opens no form for
            // reception.
            if (reception) {
                await(page._addOrEditRecord());
                QVERIFY(clinic.ui().asked.isEmpty());
            }
        }

        // The page in the real window.
        clinic.providers->setUi(std::make_unique<QmlUi>());
        Workspace workspace(clinic);
        QObject owner;
        bool closed = false;
        // The returned task is deliberately not awaited: a QCoro task starts at once and runs to
        // its first suspension, so the page stays open while the checks below look at it. Awaiting
        // it here would block until the page closed.
        openPage(ana, &owner, &closed);
        auto visible = [&](const QString& name) -> QQuickItem* {
            // Matches by object name and effective visibility, so an item that exists but is
            // hidden, itself or through a parent, counts as absent and gives null.
            const QList<QQuickItem*> found = workspace.app.items([&](QQuickItem* i) {
                return i->objectName() == name && i->isVisible();
            });
            return found.isEmpty() ? nullptr : found.first();
        };
        // The page's state is reachable as a child of the owner passed to openPage. It must
        // already exist at this point, which holds because the coroutine creates it before it
        // first suspends.
        auto* state = owner.findChild<PatientDetailScreenState*>();
        QVERIFY(state);
        // The load runs on the event loop, so the test keeps events going for up to 10 seconds
        // until the flag falls. Looking at the items earlier could find neither the rows nor the
        // empty text.
        QVERIFY(QTest::qWaitFor([&] { return !state->loading(); }, 10000));
        workspace.app.settle(300);
        if (reception) {
            QQuickItem* text = visible(QStringLiteral("noRecords"));
            QVERIFY(text);
            QCOMPARE(text->property("text").toString(),
                     QStringLiteral("Las historias clínicas están reservadas al personal médico."));
            QVERIFY(!visible(QStringLiteral("addRecordButton")));
            QVERIFY(!visible(QStringLiteral("recordRow_0")));
        } else {
            QVERIFY(!visible(QStringLiteral("noRecords")));
            QVERIFY(visible(QStringLiteral("addRecordButton")));
            QVERIFY(visible(QStringLiteral("recordRow_0")));
        }
        // The concrete type is needed to reach the host object, whose message bar is inspected,
        // and closeAll, which ends the page.
        auto* ui = dynamic_cast<QmlUi*>(clinic.providers->ui());
        QVERIFY(ui && ui->host());
        QObject* bar = ui->host()->property("messageBar").value<QObject*>();
        QVERIFY(bar);
        // A hidden bar shows that no error was reported while the page loaded. If it is visible,
        // its text becomes the failure message.
        QVERIFY2(!bar->property("visible").toBool(), qPrintable(bar->property("text").toString()));
        ui->closeAll();
        // The coroutine still holds pointers to two locals of this function, the owner and the
        // flag. Waiting for the page to close keeps it from writing to them after they are gone.
        QVERIFY(QTest::qWaitFor([&] { return closed; }, 5000));
    }

    void thePortalLinkIsCopiedAndShownForFiveSeconds() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        // Shared twice on the same page, so the checks can tell a fresh link for each press from
        // one that is remembered and copied again.
        await(page._sharePortal());
        await(page._sharePortal());

        // Each press asks for a new link; the second is the one on the clipboard.
        QCOMPARE(clinic.ui().clipboard.size(), 2);
        QVERIFY(clinic.ui().clipboard[0] != clinic.ui().clipboard[1]);
        QVERIFY(clinic.ui().clipboard[1].contains(QStringLiteral("/patient/view?token=")));
        QCOMPARE(clinic.ui().messages.size(), 2);
        QCOMPARE(clinic.ui().messages[1].text,
                 QStringLiteral("Enlace copiado (válido 90 días):\n") + clinic.ui().clipboard[1]);
        QCOMPARE(clinic.ui().messages[1].durationMs, 5000);
        // The busy flag is back down after both shares; a share that left it up would still look
        // in progress.
        QVERIFY(!page.sharing());
    }

    void aPortalLinkFailureIsShownAndNothingIsCopied_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The first two rows answer 201, so the status alone reports success: a missing link and
        // an empty one both have to be treated as failures. The third row takes its text from the
        // error in the reply's body.
        QTest::newRow("no link in the reply") << QByteArray(R"({"token":"abc"})") << 201
                                              << "Exception: No se generó enlace";
        QTest::newRow("empty link") << QByteArray(R"({"url":""})") << 201 << "Exception: No se generó enlace";
        QTest::newRow("refused") << QByteArray(R"({"error":"Paciente no encontrado"})") << 404
                                 << "Paciente no encontrado";
    }
    void aPortalLinkFailureIsShownAndNothingIsCopied() {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        // A backend that answers as scripted; the session is the real one.
        TestHttpServer scripted;
        // The reply is queued before anything is sent. The Clinic's second argument sends the
        // app's own requests to this server, while signing in still goes to the real backend.
        scripted.enqueueJson(status, reply);
        Clinic clinic(m_backend, scripted.baseUrl());
        Json patient = Json::object();
        patient["id"] = "p-1";
        patient["nombre"] = "Ana";
        PatientDetailScreenState page(patient);
        await(page._sharePortal());

        // Exactly one request: the failure is neither retried nor followed by a look at older
        // links. Checking the size first also guards the index below.
        QCOMPARE(scripted.requests().size(), 1);
        QCOMPARE(scripted.requests()[0].method, QByteArray("POST"));
        QCOMPARE(scripted.requests()[0].path, QByteArray("/v1/portal/tokens"));
        // The body is compared byte for byte, so an extra field or added spacing would fail as
        // well.
        QCOMPARE(scripted.requests()[0].body, QByteArray(R"({"patientId":"p-1"})"));
        QVERIFY(clinic.ui().clipboard.isEmpty());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{message});
    }

    void editingShowsTheReplyAndBumps() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        page.attachLiveData(&page);
        await(page._load(false));
        // Created after the first load so that only refreshes caused by the edit are counted.
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        QStringList dialog;
        // Plays the user in the form. The starting texts are noted before anything is typed, which
        // shows that the form opened filled with the patient. The action returns an empty
        // QVariant, the same answer a dismissed dialog gives, so the save has to come from
        // submit() on the form's state and not from the dialog's result.
        clinic.ui().answerWith([&dialog](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<PatientFormState*>(state);
            dialog << form->title() << form->submitText() << form->name() << form->documentNumber();
            form->setName(QStringLiteral("Ana María Quispe"));
            form->editPhone(QStringLiteral("912345678"));
            form->submit();
            co_return QVariant();
        });
        await(page._editPatient());

        QCOMPARE(dialog, (QStringList{"Editar paciente", "Actualizar", "Ana Quispe", "40000001"}));
        QCOMPARE(page.title(), QStringLiteral("Ana María Quispe"));
        QCOMPARE(page.identitySubtitle(), QStringLiteral("Tel: 912345678"));
        QCOMPARE(json::text(page.patient(), "telefono"), QStringLiteral("912345678"));
        QCOMPARE(bumps.count(), 1);
        // Read back from the backend, because the title above could come from the page's own copy
        // without anything having been stored.
        QCOMPARE(json::text(await(clinic.repo().patients()).at(0), "nombre"), QStringLiteral("Ana María Quispe"));
    }

    void aFailedEditKeepsThePatient() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        // The patient is removed behind the page's back, so the update it sends is refused. The
        // page must then go on showing the old name, not the one typed.
        await(clinic.repo().deletePatient(json::text(ana, "id")));
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<PatientFormState*>(state);
            form->setName(QStringLiteral("Otra"));
            form->submit();
            co_return QVariant();
        });
        await(page._editPatient());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Paciente no encontrado"});
        QCOMPARE(page.title(), QStringLiteral("Ana Quispe"));
    }

    void cancellingSendsNothing_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QVariant>("answer");
        // Cancelling answers false and dismissing answers an empty QVariant. Both have to be taken
        // as "do nothing".
        QTest::newRow("edit cancelled") << "edit" << QVariant(false);
        QTest::newRow("edit dismissed") << "edit" << QVariant();
        QTest::newRow("record form dismissed") << "record" << QVariant();
    }
    void cancellingSendsNothing() {
        QFETCH(QString, what);
        QFETCH(QVariant, answer);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        page.attachLiveData(&page);
        await(page._load(false));
        record(clinic, ana, "J00", "Tos"); // a reload would bring it in
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        clinic.ui().answer(answer);
        if (what == QLatin1String("edit"))
            await(page._editPatient());
        else
            await(page._addOrEditRecord());
        // One dialog was opened, so the operation really got as far as asking. Without this check
        // an operation that returned early would pass the rest.
        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(bumps.count(), 0);
        // Zero rows although the backend holds one: the record was added after the load, so a row
        // here would mean that the page had reloaded.
        QCOMPARE(page.records()->count(), 0);
        QCOMPARE(json::text(await(clinic.repo().patients()).at(0), "nombre"), QStringLiteral("Ana Quispe"));
        // The one record is the one the test wrote itself; the dismissed form added none.
        QCOMPARE(await(clinic.repo().clinicalRecords()).size(), std::size_t(1));
    }

    void aNewRecordIsListedWithoutARefresh() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        page.attachLiveData(&page);
        await(page._load(false));
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        // The record form, filled and saved.
        QString patientId;
        clinic.ui().answerWith([&patientId](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            // The optional is unwrapped with an empty fallback, so a form opened without a patient
            // fails the comparison below instead of throwing inside the coroutine.
            patientId = form->form().patientId.value_or(QString());
            // The form's field "subjetivo" ends up in the row's subtitle and "analisis" in its
            // title, as the expected row at the end shows.
            form->setValue(QStringLiteral("subjetivo"), QStringLiteral("Tos"));
            form->setValue(QStringLiteral("analisis"), QStringLiteral("J00 Resfriado común"));
            form->submit();
            co_return QVariant();
        });
        await(page._addOrEditRecord());
        QCOMPARE(clinic.ui().asked[0].component, QStringLiteral("ClinicalRecordFormDialog"));
        QCOMPARE(patientId, json::text(ana, "id"));
        QCOMPARE(bumps.count(), 1);
        // The test itself asks for no reload after the form is saved, so the row must have been
        // brought in by the operation.
        QCOMPARE(rows(page), QStringList{"J00 Resfriado común | 5/3/2025 10:00 · Tos"});
    }

    void closingARecordsPageReloadsSilently() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json first = record(clinic, ana, "J00", "Tos");
        PatientDetailScreenState page(ana);
        await(page._load(false));
        record(clinic, ana, "K29", "Dolor"); // added while the record's page was open
        // Attached after the first load. The count goes from one row to two while this spy stays
        // at zero, which together show a reload that never raised the loading flag.
        QSignalSpy loading(&page, &PatientDetailScreenState::loadingChanged);
        QStringList shown;
        clinic.ui().answerWith([&shown](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* recordPage = qobject_cast<ClinicalRecordDetailScreenState*>(state);
            // Noted inside the action, while the record's page is open, to show that it was opened
            // for this patient and this record.
            shown << recordPage->patientName() << json::text(recordPage->record(), "id");
            co_return QVariant();
        });
        await(page._openRecord(first));
        const auto& asked = clinic.ui().asked[0];
        QCOMPARE(asked.kind, QStringLiteral("page"));
        QCOMPARE(asked.component, QStringLiteral("ClinicalRecordDetailScreen"));
        QCOMPARE(shown, (QStringList{"Ana Quispe", json::text(first, "id")}));
        QCOMPARE(page.records()->count(), 2);
        QCOMPARE(loading.count(), 0);
    }

    void aFailedSilentLoadKeepsTheHistoryAndShowsNothing() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        record(clinic, ana, "J00", "Tos");
        PatientDetailScreenState page(ana);
        await(page._load(false));
        // Signing out makes the following loads fail. The same failure is met twice: the silent
        // load says nothing, the normal one shows the expired session, and both leave the row in
        // place.
        await(clinic.providers->auth()->signOut());
        await(page._load(true));
        QVERIFY(clinic.ui().messages.isEmpty());
        QCOMPARE(page.records()->count(), 1);
        await(page._load(false));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Sesión expirada. Inicie sesión de nuevo."});
        QCOMPARE(page.records()->count(), 1);
    }

    void aReplyAfterThePageClosedChangesNothing() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        await(clinic.repo().deletePatient(json::text(ana, "id")));
        // On the heap, because the page has to be destroyed while its requests are still under
        // way.
        auto* page = new PatientDetailScreenState(ana);
        page->attachLiveData(page);
        QCoro::Task<> load = page->_load(false);
        QCoro::Task<> share = page->_sharePortal(); // refused: the patient is gone
        // Deleted between starting the tasks and awaiting them, so both resume after their page is
        // gone. The share is bound to fail, and a coroutine that still reported for its page would
        // leave a message.
        delete page;
        // The tasks outlive the page and are run to their end here. Without that the replies would
        // never be handled and the empty checks below would prove nothing.
        await(std::move(load));
        await(std::move(share));
        QVERIFY(clinic.ui().messages.isEmpty());
        QVERIFY(clinic.ui().clipboard.isEmpty());
    }

    // ---- portal links (against the backend's link list and revocation)

    // A new link while older ones are active asks about them: "Revocar" leaves only the new one
    // working; "Mantener" and a dismissed dialog keep them all. Another patient's link is never
    // touched.
    void olderLinksAreRevokedOnlyWhenAsked_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("revoked");
        QTest::newRow("Revocar") << QVariant(true) << true;
        QTest::newRow("Mantener") << QVariant(false) << false;
        QTest::newRow("dismissed") << QVariant() << false;
    }
    void olderLinksAreRevokedOnlyWhenAsked() {
        QFETCH(QVariant, answer);
        QFETCH(bool, revoked);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json luis = clinic.patient("Luis Rojas", "40000002");
        // Created up front so that a revocation reaching beyond Ana's links would stop this token
        // from opening.
        const QString luisToken = clinic.portalToken(luis);
        PatientDetailScreenState page(ana);
        await(page._sharePortal()); // the first: nothing to ask
        QVERIFY(clinic.ui().asked.isEmpty());
        // Brings the active links to two, the first share and this one, which is the number the
        // question quotes. The share below makes a third.
        clinic.portalToken(ana); // another one, made elsewhere
        clinic.ui().answer(answer);
        await(page._sharePortal());

        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(questionOf(clinic.ui().asked[0]),
                 (QStringList{"ConfirmDeleteDialog", "Enlaces anteriores",
                              "Este paciente tiene 2 enlaces anteriores activos. ¿Revocarlos? El enlace nuevo sigue "
                              "activo.",
                              "Revocar", "Mantener"}));
        QCOMPARE(clinic.ui().clipboard.size(), 2);
        QVERIFY(opens(tokenOf(clinic.ui().clipboard[1])));
        // Clipboard entry 0 is the first share and entry 1 the latest. Only the first may depend
        // on the answer; the latest has to open in all three cases.
        QCOMPARE(opens(tokenOf(clinic.ui().clipboard[0])), !revoked);
        QVERIFY(opens(luisToken));
        // Three links exist by now. Revoking the two older ones leaves 1, keeping them leaves 3.
        QCOMPARE(await(clinic.repo().portalLinks(json::text(ana, "id"))).size(), std::size_t(revoked ? 1 : 3));
        const QStringList expected = revoked ? QStringList{"Enlaces anteriores revocados"} : QStringList();
        // Each share announces its copied link first.
        QCOMPARE(clinic.ui().messageTexts().mid(2), expected);
        QVERIFY(!page.sharing());
    }

    // The sheet lists the patient's active links, newest first; the one chosen is revoked once
    // confirmed, the others keep working.
    void aLinkChosenInTheSheetIsRevoked_data() {
        QTest::addColumn<QVariant>("confirm");
        QTest::addColumn<bool>("revoked");
        QTest::newRow("Revocar") << QVariant(true) << true;
        QTest::newRow("Cancelar") << QVariant(false) << false;
        QTest::newRow("dismissed") << QVariant() << false;
    }
    void aLinkChosenInTheSheetIsRevoked() {
        QFETCH(QVariant, confirm);
        QFETCH(bool, revoked);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const QString older = clinic.portalToken(ana);
        const QString newer = clinic.portalToken(ana);
        PatientDetailScreenState page(ana);
        clinic.ui().answer(QStringLiteral("1")); // the second entry: the older link
        // Two answers for two questions, in this order: the first picks an entry in the sheet, the
        // second settles the confirmation.
        clinic.ui().answer(confirm);
        await(page._showPortalLinks());

        QCOMPARE(clinic.ui().asked.size(), 2);
        const ScriptedUi::Asked& sheet = clinic.ui().asked[0];
        QCOMPARE(sheet.component, QStringLiteral("ActionSheet"));
        QCOMPARE(sheet.properties.value("title").toString(), QStringLiteral("Enlaces del portal"));
        const QStringList listed = entriesOf(sheet, {"label", "subtitle"});
        QCOMPARE(listed.size(), 2);
        // The links are valid for 90 days: from 5 March, 26 days to the end of March, 30 in April,
        // 31 in May and 3 in June give 3/6. Only the beginning and the end are compared, which
        // leaves room between them for the creator's name.
        for (const QString& entry : listed)
            QVERIFY2(entry.startsWith("Creado el 5/3/2025") && entry.endsWith("| Vence el 3/6/2025 · con historial"),
                     qPrintable(entry));
        const QStringList question = questionOf(clinic.ui().lastOf("dialog"));
        QCOMPARE(question.mid(0, 2), (QStringList{"ConfirmDeleteDialog", "Revocar enlace"}));
        QCOMPARE(question.mid(3), (QStringList{"Revocar", "Cancelar"}));
        QCOMPARE(opens(older), !revoked);
        QVERIFY(opens(newer));
        QCOMPARE(clinic.ui().messageTexts(), revoked ? QStringList{"Enlace revocado"} : QStringList());
    }

    void noActiveLinksIsSaid() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        await(page._showPortalLinks());
        // An empty list opens no sheet at all; the user gets a message instead.
        QVERIFY(clinic.ui().asked.isEmpty());
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"No hay enlaces activos"});
    }

    // The requests exactly as sent: the list by the patient's id, a DELETE for each older link
    // (ids as one path segment), never one for the new link.
    void theOlderLinksRequestsAsSent() {
        TestHttpServer scripted;
        // "anterioresActivos" above zero is what leads to the question, and "id" names the link to
        // spare. The same id appears first in the list below and must be skipped when the others
        // are revoked.
        scripted.enqueueJson(201, R"({"url":"enlace-n","token":"n","id":"new-1","historial":true,"anterioresActivos":2})");
        scripted.enqueueJson(200, R"({"items":[{"id":"new-1"},{"id":"old/2"},{"id":"old-3"}]})");
        scripted.enqueueJson(200, "{}");
        Clinic clinic(m_backend, scripted.baseUrl());
        Json patient = Json::object();
        // The blank in this id and the slash in "old/2" are there to be escaped, as %20 in the
        // query and %2F in the path. Unescaped, the slash would split the id into two path
        // segments and address something else.
        patient["id"] = "p 1";
        patient["nombre"] = "Ana";
        PatientDetailScreenState page(patient);
        clinic.ui().answer(true);
        await(page._sharePortal());

        QStringList sent;
        for (const auto& r : scripted.requests())
            sent << QString::fromUtf8(r.method + " " + r.target);
        QCOMPARE(sent, (QStringList{"POST /v1/portal/tokens", "GET /v1/portal/tokens?patientId=p%201",
                                    "DELETE /v1/portal/tokens/old%2F2", "DELETE /v1/portal/tokens/old-3"}));
        QCOMPARE(clinic.ui().messageTexts().last(), QStringLiteral("Enlaces anteriores revocados"));
    }

    // A failed list or revocation shows its text; the first failure stops the revocations.
    void aFailedRevocationIsShown_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("requests");
        // The counts follow the sequence of requests. With the list refused it is POST and GET, 2;
        // with a revocation refused it is POST, GET and the first DELETE, 3, so the second older
        // link is never asked for.
        QTest::newRow("list refused") << "list" << 2;
        QTest::newRow("revocation refused") << "delete" << 3;
    }
    void aFailedRevocationIsShown() {
        QFETCH(QString, what);
        QFETCH(int, requests);
        TestHttpServer scripted;
        scripted.enqueueJson(201, R"({"url":"enlace-n","id":"n","anterioresActivos":2})");
        // Queued only for the second case. In the first case the 404 below is next in line and
        // answers the list request instead.
        if (what == QLatin1String("delete"))
            scripted.enqueueJson(200, R"({"items":[{"id":"o1"},{"id":"o2"}]})");
        scripted.enqueueJson(404, R"({"error":"Enlace no encontrado"})");
        scripted.enqueueJson(404, R"({"error":"Enlace no encontrado"})");
        Clinic clinic(m_backend, scripted.baseUrl());
        Json patient = Json::object();
        patient["id"] = "p-1";
        PatientDetailScreenState page(patient);
        clinic.ui().answer(true);
        await(page._sharePortal());
        QCOMPARE(scripted.requests().size(), requests);
        QCOMPARE(clinic.ui().messageTexts().last(), QStringLiteral("Enlace no encontrado"));
        QVERIFY(!page.sharing());
    }

    // The sheet's texts from the list as received; a failed list or revocation shows its text.
    void theLinksSheetAsSent() {
        TestHttpServer scripted;
        // Three fields shape the entry: the creator's name adds "por Rosa Recepción", the false
        // "historial" turns into "sin historial", and the two times are shown as dates only. The
        // slash in the id has to reach the DELETE as %2F.
        scripted.enqueueJson(200, R"({"items":[{"id":"a/1","creado":"2025-03-05T15:00:00Z",)"
                                  R"("expira":"2025-06-03T15:00:00Z","historial":false,)"
                                  R"("creadoPorNombre":"Rosa Recepción"}]})");
        scripted.enqueueJson(404, R"({"error":"Enlace no encontrado"})");
        Clinic clinic(m_backend, scripted.baseUrl());
        Json patient = Json::object();
        patient["id"] = "p-1";
        PatientDetailScreenState page(patient);
        // The sheet answers with the position of the chosen entry as text, counted from zero.
        clinic.ui().answer(QStringLiteral("0"));
        clinic.ui().answer(true);
        await(page._showPortalLinks());
        QCOMPARE(entriesOf(clinic.ui().lastOf("sheet"), {"label", "subtitle"}),
                 QStringList{"Creado el 5/3/2025 por Rosa Recepción | Vence el 3/6/2025 · sin historial"});
        QCOMPARE(clinic.ui().lastOf("dialog").properties.value("message").toString(),
                 QStringLiteral("¿Revocar el enlace creado el 5/3/2025? El paciente ya no podrá abrir su portal con él."));
        QStringList sent;
        for (const auto& r : scripted.requests())
            sent << QString::fromUtf8(r.method + " " + r.target);
        QCOMPARE(sent, (QStringList{"GET /v1/portal/tokens?patientId=p-1", "DELETE /v1/portal/tokens/a%2F1"}));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Enlace no encontrado"});

        // The list itself refused: its text, no sheet.
        scripted.clear();
        scripted.enqueueJson(403, R"({"error":"No autorizado"})");
        // Forgets the sheet and the confirmation from the first half, so that an empty list
        // afterwards means no new dialog. The messages are not cleared, which is why the last one
        // is compared.
        clinic.ui().asked.clear();
        await(page._showPortalLinks());
        QVERIFY(clinic.ui().asked.isEmpty());
        QCOMPARE(clinic.ui().messageTexts().last(), QStringLiteral("No autorizado"));
    }
};

// The include after this line brings in what moc generates for the class. It is needed because the
// Q_OBJECT class is declared in a .cpp, and it has to come after the class.
QTEST_MAIN(TestPatientDetailScreen)
#include "tst_patientdetail_screen.moc"
