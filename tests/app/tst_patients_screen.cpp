/*
 * Exercises the patient register: loading and searching the list, adding, editing and deleting
 * patients, and opening a patient's page. Each screen test builds a Clinic on one shared backend,
 * queues the user's answers, awaits an operation of the screen state, and compares three things:
 * the rows on the screen, the patients stored on the server and the refreshes announced. Where
 * nothing should happen, the server is changed behind the screen's back first, so an unwanted
 * reload becomes visible. The last tests take a screen down in the middle of an operation or
 * follow the user on to another page.
 */
#include "ScreenHarness.h"

#include "features/patients/PatientsScreenState.h"
#include "features/patients/PatientDetailScreenState.h"
#include "features/shared/PatientFormState.h"
#include "services/LiveDataCoordinator.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QSignalSpy>

using namespace screentest;

// The patient register with the scripted Ui against the real backend: the list and its search,
// new and edited patients through the form's checks, deletion behind the confirmation, the page.
class TestPatientsScreen : public QObject {
    Q_OBJECT

    Backend m_backend;

    static QStringList titles(PatientsScreenState& screen) { return rowsOf(*screen.model(), {PatientListModel::TitleRole}); }
    // Asks the backend anew on each call, so it shows what was really stored and not the screen's
    // copy. It needs a session that is still signed in.
    static JsonList onServer(Clinic& clinic) { return await(clinic.repo().patients()); }

    // Plays the user in the patient form: types what is given (an empty text leaves a field as it
    // is), picks the type, saves; answers whether the form closed.
    struct Typing {
        // Filled by position: name, type, number, phone. {QString(), "PAS", "AB-12 34ñ5",
        // QString()} changes the type and the number and leaves the other two as they are.
        QString name, documentType, documentNumber, phone;
    };
    // The action runs after this function has returned, when the form opens, so it holds its own
    // copy of the texts and shares ownership of the error list.
    static ScriptedUi::Action type(Typing typing, std::shared_ptr<QStringList> errors = {}) {
        return [typing, errors](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<PatientFormState*>(state);
            if (!typing.name.isEmpty())
                form->setName(typing.name);
            // The type is picked before the number is typed, so the number goes in under the rules
            // of the new type.
            if (!typing.documentType.isEmpty())
                form->chooseType(typing.documentType);
            if (!typing.documentNumber.isEmpty())
                form->editDocumentNumber(typing.documentNumber);
            if (!typing.phone.isEmpty())
                form->editPhone(typing.phone);
            form->submit();
            // Read after submit(), which is what runs the checks and sets these texts.
            if (errors)
                *errors << form->nameError() << form->documentNumberError() << form->phoneError();
            co_return QVariant();
        };
    }

private Q_SLOTS:
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    // A big clinic's list is prepared on a worker: the same rows and search as a small one, a
    // silent reload that finds nothing new keeps them, and a screen closed meanwhile is not touched.
    void aBigClinicsListIsTheSameList() {
        Clinic clinic(m_backend);
        // The number is padded to three digits, so i = 7 gives "Paciente 007 Núñez" with document
        // 41000007. The padding also makes the order by name the same as the order by number.
        for (int i = 0; i < 520; ++i)
            clinic.patient(QStringLiteral("Paciente %1 Núñez").arg(i, 3, 10, QLatin1Char('0')),
                           QString::number(41000000 + i));
        PatientsScreenState screen;
        QAbstractItemModelTester tester(screen.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        await(screen._load(false));
        QCOMPARE(screen.model()->count(), 520);
        QVERIFY(rowsOf(*screen.model(), {PatientListModel::TitleRole, PatientListModel::SubtitleRole})
                    .contains(QStringLiteral("Paciente 007 Núñez | DNI: 41000007")));
        // Every word must begin a word of the patient, with accents ignored. "51" begins 510 to
        // 519, but neither 051 nor 151, and the documents all begin with 41, so exactly ten rows
        // remain.
        screen.setFilter(QStringLiteral("nunez 51"));
        QCOMPARE(titles(screen), (QStringList{"Paciente 510 Núñez", "Paciente 511 Núñez", "Paciente 512 Núñez",
                                              "Paciente 513 Núñez", "Paciente 514 Núñez", "Paciente 515 Núñez",
                                              "Paciente 516 Núñez", "Paciente 517 Núñez", "Paciente 518 Núñez",
                                              "Paciente 519 Núñez"}));
        await(screen._load(true)); // unchanged on the server: answered 304
        // Still ten and not 520: the silent reload left the search in force.
        QCOMPARE(screen.model()->count(), 10);
        QCOMPARE(titles(screen).first(), QStringLiteral("Paciente 510 Núñez"));

        auto closing = std::make_unique<PatientsScreenState>();
        QCoro::Task<> load = closing->_load(false);
        // Destroys the screen while its load is pending. Awaiting the task afterwards lets the
        // rest of the load run with the screen already gone.
        closing.reset();
        await(std::move(load));
    }

    void listsThePatientsAndTheSearchSurvivesReloads() {
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001", "987654321");
        clinic.patient("Mariana Torres", "40000002");
        clinic.patient("José Huamán", "40000003");

        PatientsScreenState screen;
        QAbstractItemModelTester tester(screen.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A new screen counts as loading before any request is made; the first load clears the
        // flag.
        QVERIFY(screen.loading());
        await(screen._load(false));
        QVERIFY(!screen.loading());
        QCOMPARE(titles(screen).size(), 3);
        QVERIFY(rowsOf(*screen.model(), {PatientListModel::TitleRole, PatientListModel::SubtitleRole})
                    .contains(QStringLiteral("Ana Quispe | DNI: 40000001 · 987654321")));
        // The rows as the list draws them: name, the note and its tone, document and phone.
        QCOMPARE_GOLDEN(rowsOf(*screen.model(), {PatientListModel::TitleRole, PatientListModel::NoteRole,
                                                 PatientListModel::NoteToneRole, PatientListModel::SubtitleRole}),
                        "patients-screen");

        // Words begun, capitals and accents aside: "ANA" begins Ana, not Mariana.
        screen.model()->setFilter(QStringLiteral("ANA"));
        QCOMPARE(titles(screen), QStringList{"Ana Quispe"});
        screen.model()->setFilter(QStringLiteral("jose"));
        QCOMPARE(titles(screen), QStringList{"José Huamán"});
        // The order of the words does not matter, and the accent may be in the query, in the name
        // or in both.
        screen.model()->setFilter(QStringLiteral("huaman josé"));
        QCOMPARE(titles(screen), QStringList{"José Huamán"});
        // A reload replaces the list; the search applies again.
        clinic.patient("Josefina Soto", "40000004");
        // The filter is set before the reload and has to hold after it. Four patients exist by
        // then and "jos" begins José and Josefina, so two rows are right and four would mean that
        // the search was lost.
        screen.model()->setFilter(QStringLiteral("jos"));
        await(screen._load(true));
        QCOMPARE(titles(screen).size(), 2);
        QCOMPARE(screen.model()->filter(), QStringLiteral("jos"));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void creatingRunsTheChecksThenSendsBumpsAndReloadsSilently() {
        Clinic clinic(m_backend);
        PatientsScreenState screen;
        screen.attachLiveData(&screen);
        await(screen._load(false));
        // Both spies start after the first load. One refresh and no change of the loading flag are
        // then the work of the save alone.
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        QSignalSpy loading(&screen, &PatientsScreenState::loadingChanged);

        // Shared with the coroutine, which fills it while the form is open. The texts are compared
        // once the operation has finished.
        auto errors = std::make_shared<QStringList>();
        // First attempt: the checks keep the dialog open with their messages; then the user fixes them.
        clinic.ui().answerWith([errors](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<PatientFormState*>(state);
            *errors << form->title() << form->submitText();
            // Each of these three fails a different check: blanks alone count as no name,
            // "4000-000" has only seven digits without the hyphen, and the phone has nine digits
            // but begins with 8.
            form->setName(QStringLiteral("   "));
            form->editDocumentNumber(QStringLiteral("4000-000"));
            form->editPhone(QStringLiteral("812345678"));
            *errors << QString::number(form->submit()) << form->nameError() << form->documentNumberError()
                    << form->phoneError() << QString::number(form->isFinished());
            // Corrected in the same form, which shows that a refused submit leaves it usable. The
            // blanks around the name and inside the phone are meant to disappear: "987 654 321" is
            // stored as 987654321.
            form->setName(QStringLiteral("  Rosa Mamani "));
            form->editDocumentNumber(QStringLiteral("40000077"));
            form->editPhone(QStringLiteral("987 654 321"));
            form->submit();
            co_return QVariant();
        });
        await(screen._openForm(std::nullopt));

        // The two "0" entries are submit() and isFinished() written as numbers: the first attempt
        // was refused and the form stayed open.
        QCOMPARE(*errors, (QStringList{"Nuevo paciente", "Guardar", "0", "Requerido", "Mínimo 8 caracteres",
                                       "Debe empezar con 9", "0"}));
        QCOMPARE(clinic.ui().asked[0].component, QStringLiteral("PatientFormDialog"));
        const JsonList stored = onServer(clinic);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(json::text(stored[0], "nombre"), QStringLiteral("Rosa Mamani"));
        QCOMPARE(json::text(stored[0], "documentType"), QStringLiteral("DNI"));
        QCOMPARE(json::text(stored[0], "documentNumber"), QStringLiteral("40000077"));
        QCOMPARE(json::text(stored[0], "telefono"), QStringLiteral("987654321"));
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(loading.count(), 0);
        QCOMPARE(titles(screen), QStringList{"Rosa Mamani"});
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void editingSendsTheChangedPatient() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        PatientsScreenState screen;
        screen.attachLiveData(&screen);
        await(screen._load(false));

        // Two answers for two steps: "edit" is the choice in the action sheet, and the action
        // after it fills in the form which that choice opens.
        clinic.ui().answer(QStringLiteral("edit"));
        clinic.ui().answerWith(type({QString(), QStringLiteral("PAS"), QStringLiteral("AB-12 34ñ5"), QString()}));
        await(screen._showActions(*screen.model()->patientAt(0)));

        QCOMPARE(entriesOf(clinic.ui().lastOf("sheet")), (QStringList{"Ver ficha", "Editar", "Eliminar"}));
        auto* form = qobject_cast<PatientFormState*>(clinic.ui().lastOf("PatientFormDialog").state.data());
        QVERIFY(!form); // released when the dialog closed
        const JsonList stored = onServer(clinic);
        // The same id as before, so the existing patient was changed and not replaced by a new
        // one.
        QCOMPARE(json::text(stored[0], "id"), json::text(ana, "id"));
        QCOMPARE(json::text(stored[0], "documentType"), QStringLiteral("PAS"));
        // The filter took the blank, the hyphen and the ñ.
        QCOMPARE(json::text(stored[0], "documentNumber"), QStringLiteral("AB12345"));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void aTooLongNumberIsCutBeforeTheCharactersAreFiltered() {
        PatientFormState form;
        form.chooseType(QStringLiteral("PAS"));
        // Twelve characters are typed, the two hyphens are dropped, and the ten that remain are
        // both kept and returned.
        QCOMPARE(form.editDocumentNumber(QStringLiteral("AB-1234-5678")), QStringLiteral("AB12345678"));
        QCOMPARE(form.numberLabel(), QStringLiteral("Número de Pasaporte"));
        // Changing the type does not touch a number already typed. The letters stay in the field
        // and only submit() objects to them, under the rule for a DNI.
        form.chooseType(QStringLiteral("DNI"));
        QCOMPARE(form.documentNumber(), QStringLiteral("AB12345678"));
        QVERIFY(!form.submit());
        QCOMPARE(form.documentNumberError(), QStringLiteral("Solo números"));
    }

    void cancellingSendsNothingAndReloadsNothing_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("new cancelled") << "new" << QVariant(false);
        // An empty QVariant stands for a dialog dismissed without a choice, false for its cancel
        // button. Each way in has to treat them as no.
        QTest::newRow("new dismissed") << "new" << QVariant();
        QTest::newRow("edit cancelled") << "edit" << QVariant(false);
        QTest::newRow("delete cancelled") << "delete" << QVariant(false);
        QTest::newRow("delete dismissed") << "delete" << QVariant();
        QTest::newRow("sheet dismissed") << "sheet" << QVariant();
    }
    void cancellingSendsNothingAndReloadsNothing() {
        QFETCH(QString, what);
        QFETCH(QVariant, answer);
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001");
        PatientsScreenState screen;
        screen.attachLiveData(&screen);
        await(screen._load(false));
        clinic.patient("Luis Rojas", "40000002"); // a reload would bring him in
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        clinic.ui().answer(answer);
        // Copied out of the model, so the patient handed to the operation does not depend on the
        // row staying where it is.
        const Json ana = *screen.model()->patientAt(0);
        if (what == QLatin1String("new"))
            await(screen._openForm(std::nullopt));
        else if (what == QLatin1String("edit"))
            await(screen._openForm(ana));
        else if (what == QLatin1String("delete"))
            await(screen._deletePatient(ana));
        else
            await(screen._showActions(ana));

        // Exactly one dialog: the operation did ask, and a dismissed sheet led to no second
        // question.
        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(bumps.count(), 0);
        // One row on the screen against two patients on the server, which is only possible if
        // nothing was reloaded.
        QCOMPARE(titles(screen), QStringList{"Ana Quispe"});
        QCOMPARE(onServer(clinic).size(), std::size_t(2));
        QCOMPARE(json::text(onServer(clinic)[0], "nombre"), QStringLiteral("Ana Quispe"));
    }

    void deletingAsksThenDeletes() {
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001");
        PatientsScreenState screen;
        screen.attachLiveData(&screen);
        await(screen._load(false));
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        clinic.ui().answer(QStringLiteral("delete"));
        // The choice in the sheet does not delete by itself; this second answer confirms it.
        clinic.ui().answer(true);
        await(screen._showActions(*screen.model()->patientAt(0)));
        const ScriptedUi::Asked confirm = clinic.ui().lastOf("ConfirmDeleteDialog");
        QCOMPARE(confirm.properties.value("title").toString(), QStringLiteral("Eliminar paciente"));
        QCOMPARE(confirm.properties.value("message").toString(),
                 QStringLiteral("¿Eliminar a Ana Quispe? Esta acción no se puede deshacer."));
        QCOMPARE(bumps.count(), 1);
        QVERIFY(onServer(clinic).empty());
        QVERIFY(titles(screen).isEmpty());
    }

    void aFailedChangeShowsTheBackendsText() {
        Clinic clinic(m_backend);
        PatientsScreenState screen;
        await(screen._load(false));
        clinic.ui().answerWith(type({QStringLiteral("Ana"), QString(), QStringLiteral("40000001"), QString()}));
        // Signed out after the answer was queued and before the form opens. The typed values pass
        // the form's checks, so it is the request that fails and its text that is shown.
        await(clinic.providers->auth()->signOut());
        await(screen._openForm(std::nullopt));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Sesión expirada. Inicie sesión de nuevo."});
    }

    void aFailedSilentLoadKeepsTheListAndShowsNothing() {
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001");
        PatientsScreenState screen;
        await(screen._load(false));
        await(clinic.providers->auth()->signOut());
        // Watches the silent load only. A failure there must neither raise the loading flag, nor
        // show a message, nor empty the list.
        QSignalSpy loading(&screen, &PatientsScreenState::loadingChanged);
        await(screen._load(true));
        QCOMPARE(loading.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
        QCOMPARE(titles(screen), QStringList{"Ana Quispe"});
    }

    void aReplyAfterTheScreenClosedChangesNothing() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        auto* screen = new PatientsScreenState;
        screen->attachLiveData(screen);
        QCoro::Task<> load = screen->_load(false);
        // The screen goes while its load is under way, and the task is then run to its end without
        // it.
        delete screen;
        await(std::move(load));

        screen = new PatientsScreenState;
        // Makes the deletion below fail on the server, and the queued yes carries it past the
        // confirmation. A screen still alive would show the error; a deleted one has to stay
        // silent.
        await(clinic.repo().deletePatient(json::text(ana, "id")));
        clinic.ui().answer(true);
        QCoro::Task<> removal = screen->_deletePatient(ana); // fails: already gone
        delete screen;
        await(std::move(removal));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    // The user leaves the section while the confirmation is open, then presses "Eliminar": the
    // state lingers a moment (kept alive here to show it), and deletes nothing.
    void aConfirmationAfterThePageWasTakenDownDeletesNothing() {
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001");
        Workspace workspace(clinic);
        // A QPointer turns null if the object is destroyed, so the checks further down would
        // notice a state that went away too early.
        QPointer<PatientsScreenState> screen = workspace.show<PatientsScreenState>(AppSection::patients);
        QVERIFY(screen);
        // Without a parent and with C++ ownership, neither the workspace nor the QML engine
        // deletes the state when its page goes. The test therefore has to delete it itself at the
        // end.
        screen->setParent(nullptr);
        QQmlEngine::setObjectOwnership(screen, QQmlEngine::CppOwnership);
        DashboardShellState* shell = workspace.shell;
        // Runs while the confirmation is open: it switches to another section, waits up to 5
        // seconds for the page to go, and returns the outcome as the answer. That is true, a
        // confirmed deletion, once the page is gone, so only the state's own check can stop the
        // request.
        clinic.ui().answerWith([&](QObject*, QVariantMap) -> QCoro::Task<QVariant> {
            shell->selectSection(int(AppSection::clinicalRecords));
            co_return QVariant(QTest::qWaitFor([&] { return screen->pageGone(); }, 5000));
        });
        await(screen->_deletePatient(*screen->model()->patientAt(0)));
        QVERIFY(screen->pageGone());
        QCOMPARE(onServer(clinic).size(), std::size_t(1));
        QVERIFY(clinic.ui().messages.isEmpty());
        delete screen;
    }

    void viewOpensThePatientsPageAndReloadsNothing() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientsScreenState screen;
        screen.attachLiveData(&screen);
        await(screen._load(false));
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        QString shownTitle;
        clinic.ui().answer(QStringLiteral("view"));
        // The title is read inside the action, while the page is open, because its state may be
        // gone once the page closes.
        clinic.ui().answerWith([&shownTitle](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            shownTitle = qobject_cast<PatientDetailScreenState*>(state)->title();
            co_return QVariant();
        });
        await(screen._showActions(*screen.model()->patientAt(0)));
        // The sheet and the page it led to, nothing more. Just looking at a patient announces no
        // refresh.
        QCOMPARE(clinic.ui().asked.size(), 2);
        QCOMPARE(clinic.ui().lastOf("page").component, QStringLiteral("PatientDetailScreen"));
        QCOMPARE(shownTitle, QStringLiteral("Ana Quispe"));
        QCOMPARE(bumps.count(), 0);
    }
};

QTEST_MAIN(TestPatientsScreen)
#include "tst_patients_screen.moc"
