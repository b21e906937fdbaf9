/*
 * Tests the clinical record screens with Qt Test: the history list, the record form, a record's
 * page with its prescription PDF, the ICD-10 picker and the patient portal. The tests work in one
 * of two ways. Most create a Clinic on the shared Backend, queue replies on its scripted Ui and
 * then await a coroutine of a screen state, so the replies have to be queued before the call that
 * asks for them. The others open the form through FormWindow and send keys and clicks to an
 * offscreen window. Results are read back from the states, the repository, the recorded questions
 * and messages, or the text of the PDF.
 */
#include "ScreenHarness.h"

#include "features/clinicalrecords/Cie10PickerState.h"
#include "features/clinicalrecords/ClinicalRecordsScreenState.h"
#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "features/patients/PatientDetailScreenState.h"
#include "features/portal/PatientPortalScreenState.h"
#include "services/LiveDataCoordinator.h"
#include "ui/QmlUi.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QSignalSpy>

using namespace screentest;

namespace {

// The user at the record form: types, then presses the save button; the form stays open when
// its checks fail (then `then` runs, default "Cancelar").
using FormPlay = std::function<void(ClinicalRecordFormState*)>;
// Wraps `fill` into a reply for ClinicalRecordFormDialog. `fill` itself is copied into the lambda,
// but whatever it captured by reference, such as a test's `seen` list, must live until the awaited
// screen call has returned.
ScriptedUi::Action fillAndSave(FormPlay fill) {
    return [fill](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
        auto* form = qobject_cast<ClinicalRecordFormState*>(state);
        // qobject_cast gives null when the reply was handed to another kind of state. The reply
        // then ends with an invalid QVariant, and the test fails later on the values that were not
        // collected.
        if (!form)
            co_return QVariant();
        fill(form);
        // submit() returns false when the checks refuse the form, which leaves it unfinished.
        // Cancelling then gives the screen that awaits the form an answer in this case too.
        if (!form->submit())
            form->cancel();
        co_return QVariant();
    };
}

// The user at the ICD-10 picker: types `query`, then chooses the row of `code` (nothing when it is
// not among the results).
ScriptedUi::Action pickCode(QString query, QString code) {
    // `query` and `code` are held by the closure, not by the coroutine frame. Since this coroutine
    // suspends during the search, the closure has to stay alive until the reply has finished.
    return [query, code](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
        auto* picker = qobject_cast<Cie10PickerState*>(state);
        if (!picker)
            co_return QVariant();
        picker->setQuery(query);
        // The search is awaited here so that the loop below reads its results. Reading entries()
        // straight after setQuery() could still find the list of an earlier query.
        co_await picker->_runSearch(query);
        for (int row = 0; row < int(picker->entries().size()); ++row)
            if (picker->entries().at(row).code() == code) {
                // choose() takes a row, not a code, which is why the loop looks up the index
                // first. The break ends the reply at the first match, so one pick is made and the
                // entries are not read again after it.
                picker->choose(row);
                break;
            }
        co_return QVariant();
    };
}

// The record page's section titled `title`, "<none>" when it is not shown.
QString sectionBody(const ClinicalRecordDetailScreenState& page, const QString& title) {
    for (const QVariant& s : page.sections())
        if (s.toMap().value("title").toString() == title)
            return s.toMap().value("body").toString();
    return QStringLiteral("<none>");
}

// The record form in the real window offscreen (the real Ui, no backend: the form only collects),
// driven with the keyboard and the mouse through `app`.
class FormWindow {
public:
    // Closes the form even when a test has returned early from a failed check. The wait takes
    // place in the destructor's body because `m_answer`, `m_owner` and `m_real` still exist there;
    // they are destroyed after it. If the form was never opened, done() is already true and
    // nothing is waited for. A timeout only prints a warning.
    ~FormWindow() {
        m_real.ui->closeAll();
        app.settle(50);
        // The opener resumes from the event loop and still refers to `m_owner`: let it end first.
        if (!QTest::qWaitFor([this] { return done(); }, 5000))
            qWarning("the record form did not close");
    }

    // Opens the form; its answer is there once it has closed.
    void open(ClinicalRecordForm form, JsonList patients = {}) {
        // collect() hands back a holder at once instead of blocking, so the test can go on sending
        // keys while the dialog is open. The holder is filled in from the event loop when the
        // dialog's task ends. The settle() gives the form time to appear before the first key.
        m_answer = collect(ClinicalRecordFormDialog::open(std::move(form), std::move(patients), &m_owner));
        app.settle(300);
    }
    // Also true before open(), when there is no answer to wait for. A check of !done() therefore
    // says something only once the form has been opened.
    bool done() const { return !m_answer || m_answer->done; }
    // Two levels are checked: the outer value is there once the dialog has answered, the inner
    // optional holds a form only if it was saved. A form closed by "Descartar" gives done() true
    // and saved() false.
    bool saved() const { return m_answer && m_answer->value && m_answer->value->has_value(); }

private:
    // Declared first so that it is destroyed last: members go in reverse order, so the answer and
    // the owner are gone before the window and its Ui.
    apptest::RealUi m_real{300};
    QObject m_owner;
    std::shared_ptr<Pending<std::optional<ClinicalRecordForm>>> m_answer;

public:
    // Bound to a part of `m_real`, so it must stay declared after it: members are initialised in
    // declaration order.
    apptest::AppWindow& app = m_real.app;
};

} // namespace

// The clinical history, the record form, a record's page and its prescription, with the scripted
// Ui against the real backend.
class TestClinicalScreens : public QObject {
    Q_OBJECT

    Backend m_backend;

    // Gives one string per row with the title and the subtitle joined by " | ", for example "J00
    // Resfriado común | Ana Quispe · 5/3/2025". The tests compare these strings instead of reading
    // roles one at a time.
    static QStringList rows(ClinicalRecordsScreenState& history) {
        return rowsOf(*history.model(), {ClinicalHistoryListModel::TitleRole, ClinicalHistoryListModel::SubtitleRole});
    }

private Q_SLOTS:
    // One backend serves all the test functions, which still compare exact totals such as 2 or 520
    // records. They count on a new Clinic starting without the data of the test before it.
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    // Two records cover both ways to get a title and both ways to get a name. Ana's has a
    // `diagnostico` and she is still listed; Luis's has none and he is deleted after the
    // consultation was written. His row must keep his name although patients(), the list offered
    // for new records, drops to one.
    void theHistoryNamesEveryRecordsPatient() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json luis = clinic.patient("Luis Rojas", "40000002");
        clinic.record(ana, J(R"({"diagnostico": "J00 Resfriado común", "sintomas": "Tos"})"));
        clinic.record(luis, J(R"({"analisis": "Gastritis", "subjetivo": "Dolor"})"));
        // Luis is archived, not erased: his consultation stays, named by the backend.
        await(clinic.repo().deletePatient(json::text(luis, "id")));

        ClinicalRecordsScreenState history;
        // Watches the model for broken rules, such as wrong signals around a reset or rows that do
        // not match the count, and reports them as test failures. It has to exist before _load()
        // to see the rows arrive.
        QAbstractItemModelTester tester(history.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A new state already counts as loading before _load() is called, so an empty model at
        // this point is not yet an empty history.
        QVERIFY(history.loading());
        await(history._load(false));
        QVERIFY(!history.loading());
        QCOMPARE(history.model()->count(), 2);
        // The date is the day of the test clock, 5 March 2025, written day/month/year without
        // leading zeros. contains() keeps this check independent of the order of the rows.
        QVERIFY(rows(history).contains("J00 Resfriado común | Ana Quispe · 5/3/2025"));
        // No `diagnostico`: a "Consulta".
        QVERIFY(rows(history).contains("Consulta | Luis Rojas · 5/3/2025"));
        QCOMPARE_GOLDEN(rows(history), "clinical-history");
        QCOMPARE(history.patients().size(), std::size_t(1));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    // A big clinic's history is made on a worker: the same rows, each record's patient named,
    // an archived one by the backend's own name; a reload that finds nothing new keeps them.
    void aBigHistoryIsTheSameHistory() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json luis = clinic.patient("Luis Rojas", "40000002");
        // Even numbers go to Ana and odd ones to Luis, 260 records each. That is why "Control 0"
        // is expected under Ana and "Control 519" under Luis, the first and the last of the run.
        for (int i = 0; i < 520; ++i)
            clinic.record(i % 2 ? luis : ana, jsonObject({{"diagnostico", QStringLiteral("Control %1").arg(i)}}));
        await(clinic.repo().deletePatient(json::text(luis, "id")));

        ClinicalRecordsScreenState history;
        QAbstractItemModelTester tester(history.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        await(history._load(false));
        QCOMPARE(history.model()->count(), 520);
        // Kept as a whole list, so that the comparison after the second load covers all 520 rows
        // and their order, not just the two looked up here.
        QStringList shown = rows(history);
        QVERIFY(shown.contains("Control 0 | Ana Quispe · 5/3/2025"));
        QVERIFY(shown.contains("Control 519 | Luis Rojas · 5/3/2025"));
        QCOMPARE(history.patients().size(), std::size_t(1));
        await(history._load(true)); // unchanged: answered 304
        QCOMPARE(rows(history), shown);

        // Closes the screen while its load is still running. QCoro tasks start at once, so the
        // call has begun before reset() destroys the state; what is left of the load must then end
        // without using the destroyed object.
        auto closing = std::make_unique<ClinicalRecordsScreenState>();
        QCoro::Task<> load = closing->_load(false);
        closing.reset();
        // The task was kept apart from the state so that it can still be awaited here. Without
        // this the load would end during a later test. A QCoro task can be moved but not copied,
        // hence the std::move.
        await(std::move(load));
    }

    // Goes through three loads: one that finds nothing, a silent one that fails and an ordinary
    // one that fails. The argument of _load() makes the difference: after the sign-out, `true`
    // leaves the messages empty, `false` reports the expired session.
    void anEmptyHistoryAndAFailedLoad() {
        Clinic clinic(m_backend);
        ClinicalRecordsScreenState history;
        await(history._load(false));
        QCOMPARE(history.model()->count(), 0);
        QCOMPARE(history.emptyText(), QStringLiteral("Sin registros clínicos."));
        // Written after the first load and before the sign-out. The count of 0 at the end
        // therefore shows that neither failed load brought rows in, not that the backend had
        // nothing to give.
        clinic.record(clinic.patient("Ana Quispe", "40000001"), J(R"({"diagnostico": "J00"})"));
        await(clinic.providers->auth()->signOut());
        await(history._load(true)); // a live tick: nothing shown
        QVERIFY(clinic.ui().messages.isEmpty());
        await(history._load(false));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Sesión expirada. Inicie sesión de nuevo."});
        QCOMPARE(history.model()->count(), 0);
    }

    // A new record from the history: the patient chosen in the drop-down, vitals with the BMI
    // line following the typing, the fifteen keys written.
    void aNewRecordIsCreatedAndListed() {
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001");
        // Created second, so he is at index 1 of the form's options; choosePatient(1) below picks
        // him. An index of -1 means that no patient has been chosen yet, which is how this form
        // opens.
        const Json luis = clinic.patient("Luis Rojas", "40000002");
        ClinicalRecordsScreenState history;
        history.attachLiveData(&history);
        await(history._load(false));
        // The spy starts after the first load, so the single refresh request counted below comes
        // from saving the record.
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        // Values are collected inside the reply and compared after the await. A failing QCOMPARE
        // leaves through a plain `return`, which here would end just the lambda, and which does
        // not compile in the replies that are coroutines.
        QStringList seen;
        clinic.ui().answerWith(fillAndSave([&](ClinicalRecordFormState* form) {
            seen << form->title() << form->submitText() << QString::number(form->patientOptions().size())
                 << QString::number(form->patientIndex());
            form->choosePatient(1);
            form->setValue("subjetivo", "  Tos y fiebre ");
            form->setValue("analisis", "Faringitis aguda");
            form->setValue("plan", "Reposo");
            // Typed with a decimal comma, which the BMI calculation has to accept. With the weight
            // alone the line stays empty, which is the "" in the expected list.
            form->setValue("pesoKg", "70,5");
            seen << form->bodyMassIndexLine();
            form->setValue("tallaCm", "170");
            // Both values are there now: 70.5 kg divided by 1.70 m squared (2.89) is 24.39, shown
            // as "IMC: 24.4 kg/m²".
            seen << form->bodyMassIndexLine();
            form->setValue("cie10", "J02.9");
        }));
        // Opens the form, which the queued reply fills and submits, then sends the record and
        // reloads the history. All of that is over when the await returns, so the checks below
        // need no further waiting.
        await(history._addRecord());

        QCOMPARE(seen, (QStringList{"Nueva atención (SOAP)", "Guardar", "2", "-1", "", "IMC: 24.4 kg/m²"}));
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(rows(history), QStringList{"Faringitis aguda | Luis Rojas · 5/3/2025"});
        const Json stored = history.model()->records().front();
        QCOMPARE(json::text(stored, "pacienteId"), json::text(luis, "id"));
        // The spaces typed around the text are gone. The same value is also stored under the older
        // key `sintomas`, and the plan under `prescripcion`, so readers of either set of keys find
        // it.
        QCOMPARE(json::text(stored, "subjetivo"), QStringLiteral("Tos y fiebre"));
        QCOMPARE(json::text(stored, "sintomas"), QStringLiteral("Tos y fiebre"));
        QCOMPARE(json::text(stored, "prescripcion"), QStringLiteral("Reposo"));
        // The vitals keep the text that was typed, with the comma in "70,5", while `imc` is added
        // as a number. Comparing the dump also fixes the order of the keys and shows that vitals
        // left blank are not written.
        QCOMPARE(stored["vitals"].dump(), std::string(R"({"pesoKg":"70,5","tallaCm":"170","imc":24.4})"));
    }

    // Nothing reaches the backend unless the form is saved with its checks passed.
    // Esc, "Cancelar" and a click outside close an untouched form at once; with changes they ask
    // first, and only "Descartar" closes (answering nothing, so nothing is sent).
    void theFormAsksBeforeDiscardingChanges_data() {
        // `editing` opens the form on a saved record instead of a blank one, `how` is the way of
        // closing it, and `answer` is the button pressed on the question. `answer` is empty in the
        // rows without typing, where no question may appear.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("new, untouched, Esc") << false << "esc" << false << "";
        QTest::newRow("new, untouched, Cancelar") << false << "cancel" << false << "";
        QTest::newRow("new, untouched, click outside") << false << "outside" << false << "";
        QTest::newRow("new, typed, Esc, keep editing") << false << "esc" << true << "Seguir editando";
        QTest::newRow("new, typed, Esc, discard") << false << "esc" << true << "Descartar";
        QTest::newRow("new, typed, Cancelar, discard") << false << "cancel" << true << "Descartar";
        QTest::newRow("new, typed, click outside, keep editing") << false << "outside" << true << "Seguir editando";
        QTest::newRow("saved, untouched, Esc") << true << "esc" << false << "";
        QTest::newRow("saved, changed, Esc, keep editing") << true << "esc" << true << "Seguir editando";
        QTest::newRow("saved, changed, Cancelar, discard") << true << "cancel" << true << "Descartar";
    }
    // A row ends in one of three ways. Untouched, the form closes without a question; with
    // "Descartar" it closes without an answer; with "Seguir editando" it goes through a second
    // round that asks again and is discarded at the end, so that the form is closed when the test
    // returns.
    void theFormAsksBeforeDiscardingChanges() {
        QFETCH(bool, editing);
        QFETCH(QString, how);
        QFETCH(bool, typed);
        QFETCH(QString, answer);
        FormWindow w;
        QVERIFY(w.app.window);
        std::optional<Json> saved;
        if (editing) {
            // The smallest record that fills the first text: `antecedentes` is the field the
            // typing lands in, so the test can tell whether the saved "Asma" survives next to the
            // new text.
            saved = Json::object();
            (*saved)["id"] = "r1";
            (*saved)["pacienteId"] = "p1";
            (*saved)["antecedentes"] = "Asma";
            (*saved)["subjetivo"] = "Tos";
            (*saved)["analisis"] = "Resfrío";
        }
        w.open(ClinicalRecordForm(saved, QStringLiteral("p1")));
        const QString before = editing ? QStringLiteral("Asma") : QString();
        QCOMPARE(w.app.textOf("recordField_antecedentes"), before);
        // Types without clicking a field first, so it relies on the form opening with the focus in
        // its first text.
        if (typed)
            w.app.type(QStringLiteral("abc"));
        // Kept as one function because the keep-editing rows close twice in the same way: once to
        // get the question, and once more at the end to discard.
        const auto close = [&] {
            if (how == QLatin1String("esc"))
                w.app.keys(Qt::Key_Escape);
            else if (how == QLatin1String("cancel"))
                w.app.click(w.app.named(QStringLiteral("recordFormCancel")));
            else
                w.app.clickAt(QPoint(6, 6)); // the scrim, outside the dialog
        };
        close();
        if (!typed) {
            // The answer arrives through the event loop, so done() is polled instead of read once.
            // The 5000 ms are a limit: the wait ends as soon as the form has closed.
            QVERIFY(QTest::qWaitFor([&] { return w.done(); }, 5000));
            QVERIFY(!w.saved());
            QVERIFY(!w.app.shows(QStringLiteral("¿Descartar los cambios?")));
            return;
        }
        QVERIFY(w.app.shows(QStringLiteral("¿Descartar los cambios?")));
        QVERIFY(w.app.button(QStringLiteral("Seguir editando")));
        QVERIFY(w.app.button(QStringLiteral("Descartar")));
        // While the question is up the form must not have answered yet; otherwise "Seguir
        // editando" would have nothing to go back to.
        QVERIFY(!w.done());
        w.app.click(w.app.button(answer));
        if (answer == QLatin1String("Descartar")) {
            QVERIFY(QTest::qWaitFor([&] { return w.done(); }, 5000));
            QVERIFY(!w.saved());
            return;
        }
        // Everything typed is still there, and the form still asks the next time.
        QVERIFY(!w.done());
        QVERIFY(!w.app.shows(QStringLiteral("¿Descartar los cambios?")));
        // contains() is used for both parts because the place of the caret in the saved text is
        // left open: "Asmaabc" and "abcAsma" both pass. In a blank form `before` is empty, so the
        // next check holds by itself.
        QVERIFY(w.app.textOf("recordField_antecedentes").contains(QStringLiteral("abc")));
        QVERIFY(w.app.textOf("recordField_antecedentes").contains(before));
        // Asks a second time to show that the first "Seguir editando" did not mark the changes as
        // accepted.
        w.app.keys(Qt::Key_Escape);
        QVERIFY(w.app.shows(QStringLiteral("¿Descartar los cambios?")));
        QVERIFY(!w.done());
        // Esc on the question keeps editing too.
        w.app.keys(Qt::Key_Escape);
        QVERIFY(!w.app.shows(QStringLiteral("¿Descartar los cambios?")));
        QVERIFY(!w.done());
        QVERIFY(w.app.textOf("recordField_antecedentes").contains(QStringLiteral("abc")));
        close();
        w.app.click(w.app.button(QStringLiteral("Descartar")));
        QVERIFY(QTest::qWaitFor([&] { return w.done(); }, 5000));
        QVERIFY(!w.saved());
    }

    // The first keystrokes land in the first text, for the history's form (patient drop-down) and
    // the patient page's; Enter in a vital moves on to the next field.
    void theFormOpensReadyToType_data() {
        QTest::addColumn<bool>("patientChoice");
        QTest::newRow("from the history") << true;
        QTest::newRow("from the patient page") << false;
    }
    void theFormOpensReadyToType() {
        // With the choice, the form gets a list of patients and no patient id; without it, the id
        // is given and no list is needed. Both ways must open with the focus in the same text, so
        // the drop-down may not take it.
        QFETCH(bool, patientChoice);
        FormWindow w;
        QVERIFY(w.app.window);
        Json ana = Json::object();
        ana["id"] = "p1";
        ana["nombre"] = "Ana Quispe";
        if (patientChoice)
            w.open(ClinicalRecordForm(std::nullopt, std::nullopt, true), JsonList{ana});
        else
            w.open(ClinicalRecordForm(std::nullopt, QStringLiteral("p1")));
        QVERIFY(w.app.typingInto(QStringLiteral("recordField_antecedentes")));
        w.app.type(QStringLiteral("abc"));
        QCOMPARE(w.app.textOf("recordField_antecedentes"), QStringLiteral("abc"));

        w.app.click(w.app.named(QStringLiteral("recordTab_1")));
        w.app.click(w.app.named(QStringLiteral("vitalInput_pesoKg")));
        w.app.type(QStringLiteral("70"));
        // Return moves the focus to the height instead of saving the form. The "170" below is
        // typed without a click, so it reaches the height field only if the focus really moved.
        w.app.keys(Qt::Key_Return);
        QVERIFY(w.app.typingInto(QStringLiteral("vitalInput_tallaCm")));
        w.app.type(QStringLiteral("170"));
        // Both fields are read back: had the focus stayed where it was, the weight would hold
        // "70170" and the height nothing.
        QCOMPARE(w.app.textOf("vitalInput_pesoKg"), QStringLiteral("70"));
        QCOMPARE(w.app.textOf("vitalInput_tallaCm"), QStringLiteral("170"));
        QVERIFY(!w.done());
    }

    void aFormThatIsNotSavedSendsNothing_data() {
        QTest::addColumn<QString>("play");
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("dismissed") << "dismiss";
        QTest::newRow("S missing, saved on the Receta tab") << "blocked";
        QTest::newRow("no patient chosen") << "no patient";
    }
    // Plays one way of not saving per row and then checks the same four things: one question
    // asked, no refresh requested, no message shown, and an empty list in the repository.
    void aFormThatIsNotSavedSendsNothing() {
        QFETCH(QString, play);
        Clinic clinic(m_backend);
        clinic.patient("Ana Quispe", "40000001");
        ClinicalRecordsScreenState history;
        await(history._load(false));
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        QStringList seen;
        // An invalid QVariant stands for a dialog closed without an answer. The form's state is
        // not touched in this row, unlike the others, which end in form->cancel().
        if (play == "dismiss") {
            clinic.ui().answer(QVariant());
        } else {
            // The "cancelled" row matches neither branch and goes straight to cancel(). The other
            // two first try to submit and note what the form says before they give up.
            clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
                auto* form = qobject_cast<ClinicalRecordFormState*>(state);
                if (play == "blocked") {
                    form->choosePatient(0);
                    form->setValue("analisis", "Gripe");
                    // Leaves the first tab on purpose. The refused submit has to bring the form
                    // back to the tab with the empty field, which the expected tab "0" shows.
                    form->setTab(int(ClinicalRecordTab::Prescription));
                    seen << QString::number(form->submit()) << QString::number(form->tab())
                         << form->subjectiveError() << form->assessmentError()
                         << QString::number(form->isFinished());
                } else if (play == "no patient") {
                    form->setValue("subjetivo", "Tos");
                    form->setValue("analisis", "Gripe");
                    seen << QString::number(form->submit()) << form->patientError();
                }
                form->cancel();
                co_return QVariant();
            });
        }
        await(history._addRecord());
        // Read in order: submit refused, tab 0, the error under the subjective text, none under
        // the assessment, form not finished. The booleans are written as "0" and "1" by
        // QString::number.
        if (play == "blocked")
            QCOMPARE(seen, (QStringList{"0", "0", "Requerido", "", "0"}));
        if (play == "no patient")
            QCOMPARE(seen, (QStringList{"0", "Seleccione paciente"}));
        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(bumps.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
        // Asks the repository itself and not the history's model, which could be empty merely
        // because it was not reloaded.
        QVERIFY(await(clinic.repo().clinicalRecords()).empty());
    }

    // A create that fails shows the error and opens the form again with what was typed: retried,
    // it is sent; cancelled, it is discarded.
    void aFailedCreateOpensTheFormAgain_data() {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retried") << true;
        QTest::newRow("cancelled") << false;
    }
    void aFailedCreateOpensTheFormAgain() {
        QFETCH(bool, retry);
        Clinic clinic(m_backend);
        // Will be deleted while the form can still offer her. The history has to load before that,
        // since its list of patients is what the form shows; loaded afterwards, index 0 would be
        // Luis and the create would succeed.
        const Json gone = clinic.patient("Ana Quispe", "40000001");
        clinic.patient("Luis Rojas", "40000002");
        ClinicalRecordsScreenState history;
        await(history._load(false));
        // Erased in the meantime (no history): the create is refused.
        await(clinic.repo().deletePatient(json::text(gone, "id")));
        // First of two queued replies. _addRecord() uses this one for the first form and the next
        // one when it opens the form again after the refusal.
        clinic.ui().answerWith(fillAndSave([](ClinicalRecordFormState* form) {
            form->choosePatient(0);
            form->setValue("subjetivo", "Tos");
            form->setValue("analisis", "Gripe");
            form->setValue("pesoKg", "80");
            form->setValue("prescripcion", "Paracetamol 500 mg");
        }));
        QStringList again;
        // Notes what the form holds before changing anything, so `again` shows what was carried
        // over from the refused attempt, including the chosen patient at index 0.
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            again << form->value("subjetivo") << form->value("analisis") << form->value("pesoKg")
                  << form->value("prescripcion") << QString::number(form->patientIndex());
            // Retrying needs another patient, since the first one would be refused again. Index 1
            // is Luis, who still exists.
            if (retry) {
                form->choosePatient(1);
                form->submit();
            } else {
                form->cancel();
            }
            co_return QVariant();
        });
        // One await covers the whole exchange: form, refused create, message, second form and, in
        // the retry row, the create that succeeds.
        await(history._addRecord());

        QCOMPARE(clinic.ui().asked.size(), 2);
        QCOMPARE(clinic.ui().asked.last().component, QStringLiteral("ClinicalRecordFormDialog"));
        QCOMPARE(again, (QStringList{"Tos", "Gripe", "80", "Paracetamol 500 mg", "0"}));
        QCOMPARE(clinic.ui().messageTexts().size(), 1);
        QVERIFY(!clinic.ui().messageTexts()[0].isEmpty());
        const JsonList stored = await(clinic.repo().clinicalRecords());
        // The retry must leave one record, not two: the refused attempt may not have stored
        // anything. The text of the error is only checked to be there, not word for word.
        QCOMPARE(stored.size(), std::size_t(retry ? 1 : 0));
        QCOMPARE(history.model()->count(), retry ? 1 : 0);
        if (retry)
            QCOMPARE(json::text(stored.front(), "prescripcion"), QStringLiteral("Paracetamol 500 mg"));
    }

    // The patient's page: "new consultation" writes for that patient, without a drop-down.
    void thePatientPageWritesForItsPatient() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        await(page._load(false));
        // Starts as true, the opposite of what is expected, so the check below also fails when the
        // reply never ran.
        bool choice = true;
        clinic.ui().answerWith(fillAndSave([&](ClinicalRecordFormState* form) {
            choice = form->hasPatientChoice();
            form->setValue("subjetivo", "Tos");
            form->setValue("analisis", "J00 Resfriado común");
        }));
        await(page._addOrEditRecord());
        QVERIFY(!choice);
        QCOMPARE(page.records()->count(), 1);
        QCOMPARE(json::text(page.records()->records().front(), "pacienteId"), json::text(ana, "id"));
    }

    // Editing from a record's page: the legacy keys fill the form, the reply is shown, a failure
    // opens the form again.
    void editingARecord_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("refused, then cancelled") << true;
    }
    void editingARecord() {
        QFETCH(bool, fails);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        // Written with the older keys alone. The form reads `sintomas` as the subjective text,
        // `diagnostico` as the assessment, and `tratamiento` as both the plan and the
        // prescription, which is why "Reposo" is expected twice.
        const Json legacy = clinic.record(ana,
                                   J(R"({"sintomas": "Tos", "diagnostico": "Gripe", "tratamiento": "Reposo"})"));
        ClinicalRecordDetailScreenState page(legacy, QStringLiteral("Ana Quispe"));
        // Deletes the record behind the page's back, so that the update is refused although the
        // page still shows it.
        if (fails)
            await(clinic.repo().deleteClinicalRecord(json::text(legacy, "id")));
        QStringList opened;
        clinic.ui().answerWith(fillAndSave([&](ClinicalRecordFormState* form) {
            opened << form->title() << form->submitText() << form->value("subjetivo") << form->value("analisis")
                   << form->value("plan") << form->value("prescripcion") << QString::number(form->hasPatientChoice());
            form->setValue("analisis", "Influenza");
        }));
        QStringList reopened;
        // Queued in both rows but used only when the form opens again. In the "saved" row it is
        // left over, and that is what pending() == 1 checks.
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            reopened << form->value("analisis");
            form->cancel();
            co_return QVariant();
        });
        await(page._edit());

        QCOMPARE(opened, (QStringList{"Editar atención (SOAP)", "Actualizar", "Tos", "Gripe", "Reposo", "Reposo", "0"}));
        QString analysis;
        // Looks up the assessment as the page shows it after the edit: "Influenza" from the reply
        // when it was saved, still "Gripe" when it was refused, so the page does not show text
        // that was not stored.
        for (const QVariant& s : page.sections())
            if (s.toMap().value("title") == QStringLiteral("A — Análisis"))
                analysis = s.toMap().value("body").toString();
        if (fails) {
            QCOMPARE(reopened, QStringList{"Influenza"});
            QCOMPARE(clinic.ui().messages.size(), 1);
            QCOMPARE(analysis, QStringLiteral("Gripe"));
        } else {
            QVERIFY(reopened.isEmpty());
            QCOMPARE(clinic.ui().pending(), 1);
            QCOMPARE(clinic.ui().messageTexts(), QStringList{"Consulta actualizada"});
            QCOMPARE(analysis, QStringLiteral("Influenza"));
            // The new assessment is also written to the older key. Had `diagnostico` kept "Gripe",
            // a reader of that key would see the old diagnosis.
            QCOMPARE(json::text(page.record(), "diagnostico"), QStringLiteral("Influenza"));
            QCOMPARE(json::text(await(clinic.repo().clinicalRecords()).front(), "analisis"), QStringLiteral("Influenza"));
        }
    }

    // Deleting from the page opened by the history: confirmed, the page closes and the history
    // reloads silently without it; not confirmed, nothing is sent.
    void deletingFromTheHistory_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("not confirmed") << false;
    }
    void deletingFromTheHistory() {
        QFETCH(bool, confirm);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.record(ana, J(R"({"diagnostico": "J00", "sintomas": "Tos"})"));
        ClinicalRecordsScreenState history;
        history.attachLiveData(&history);
        await(history._load(false));
        // The spy is created after the first load, so a count of 0 at the end means that the
        // reload after the deletion never switched the loading state.
        QSignalSpy loading(&history, &ClinicalRecordsScreenState::loadingChanged);
        QString shownName;
        // Plays the record's page while the history awaits it: the page's own _delete() runs
        // inside this reply and asks for the confirmation, which takes the next queued reply.
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* page = qobject_cast<ClinicalRecordDetailScreenState*>(state);
            shownName = page->patientName();
            co_await page->_delete();
            co_return QVariant();
        });
        // Has to be queued after the page's reply, because replies are used in the order of the
        // questions: first the page, then the confirmation.
        clinic.ui().answer(confirm);
        await(history._openRecord(history.model()->records().front()));

        QCOMPARE(shownName, QStringLiteral("Ana Quispe"));
        // Two questions in both rows, the page and its confirmation. What differs is the result:
        // the record is gone from the model and the repository, or still in both.
        QCOMPARE(clinic.ui().asked.size(), 2);
        QCOMPARE(clinic.ui().asked[0].component, QStringLiteral("ClinicalRecordDetailScreen"));
        QCOMPARE(clinic.ui().lastOf("dialog").component, QStringLiteral("ConfirmDeleteDialog"));
        QCOMPARE(clinic.ui().lastOf("dialog").properties.value("title").toString(), QStringLiteral("Eliminar consulta"));
        QCOMPARE(history.model()->count(), confirm ? 0 : 1);
        QCOMPARE(await(clinic.repo().clinicalRecords()).size(), std::size_t(confirm ? 0 : 1));
        QCOMPARE(loading.count(), 0);
    }

    // "Receta PDF": the prescription of the record reaches the chosen action, or nothing.
    void thePrescriptionIsShared_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Abrir") << "open";
        QTest::newRow("Guardar como…") << "save";
        QTest::newRow("Imprimir") << "print";
        QTest::newRow("sheet dismissed") << "";
    }
    void thePrescriptionIsShared() {
        QFETCH(QString, action);
        Clinic clinic(m_backend);
        const Json ana = await(clinic.repo().createPatient(
            jsonObject({{"nombre", "Ana María Pérez"}, {"documentType", "DNI"}, {"documentNumber", "40000001"}})));
        const Json stored = clinic.record(ana, J(R"({"analisis": "Faringitis aguda", "prescripcion": "Amoxicilina 500 mg c/8 h",
            "cie10": "J02.9", "vitals": {"spo2": "98"}})"));
        ClinicalRecordDetailScreenState page(stored, QStringLiteral("Ana María Pérez"));
        // An invalid QVariant is the sheet closed without a choice; otherwise the reply is the id
        // of the action, not its label.
        clinic.ui().answer(action.isEmpty() ? QVariant() : QVariant(action));
        // Saving and printing ask a second question after the sheet, answered here with success.
        // "Abrir" does not, so queueing a reply for it would leave one over.
        if (action == "save" || action == "print")
            clinic.ui().answer(true);
        await(page._generatePdf());

        QVERIFY2(clinic.ui().messages.isEmpty(), qPrintable(clinic.ui().messageTexts().join('\n')));
        const auto& asked = clinic.ui().asked;
        QCOMPARE(asked[0].kind, QStringLiteral("sheet"));
        QCOMPARE(asked[0].component, QStringLiteral("ActionSheet"));
        QCOMPARE(entriesOf(asked[0]), (QStringList{"Abrir", "Guardar como…", "Imprimir"}));
        // The name is "receta_", the patient with spaces turned into underscores and accents kept,
        // and the day as year, month and day: 5 March 2025 gives 20250305.
        const QString fileName = QStringLiteral("receta_Ana_María_Pérez_20250305.pdf");
        QByteArray bytes;
        if (action == "open") {
            QCOMPARE(clinic.ui().openedDocuments.size(), 1);
            QCOMPARE(clinic.ui().openedDocuments[0].fileName, fileName);
            bytes = clinic.ui().openedDocuments[0].bytes;
        } else if (!action.isEmpty()) {
            QCOMPARE(asked.size(), 2);
            // The printer gets the same name without ".pdf", as the name of the job; the file
            // dialog gets it with the extension.
            QCOMPARE(clinic.ui().lastOf(action).properties.value("name").toString(),
                     action == "save" ? fileName : QStringLiteral("receta_Ana_María_Pérez_20250305"));
            bytes = clinic.ui().lastOf(action).properties.value("bytes").toByteArray();
        } else {
            QCOMPARE(asked.size(), 1);
            QVERIFY(clinic.ui().openedDocuments.isEmpty());
            return;
        }
        // A PDF starts with these bytes, so an empty or wrong document is caught before its text
        // is extracted.
        QVERIFY(bytes.startsWith("%PDF"));
        const QString text = pdfText(bytes);
        // The fragments come from different sources: the patient's name and document number, the
        // assessment, the code, the treatment, and a vital that was stored as "98" and is printed
        // with its label and unit.
        for (const char* expected : {"RECETA MÉDICA", "Paciente: Ana María Pérez", "DNI: 40000001", "Faringitis aguda",
                                     "CIE-10: J02.9", "Amoxicilina 500 mg c/8 h", "SpO2 98%"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }

    // The patient is no longer listed (archived): the prescription names the page's patient.
    void aPrescriptionForAnArchivedPatient() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json stored = clinic.record(ana, J(R"({"analisis": "Gripe"})"));
        // Deleted after the record was written, so the record exists but its patient can no longer
        // be found in the list.
        await(clinic.repo().deletePatient(json::text(ana, "id")));
        ClinicalRecordDetailScreenState page(stored, QStringLiteral("Ana Quispe"));
        clinic.ui().answer(QStringLiteral("open"));
        await(page._generatePdf());
        QCOMPARE(clinic.ui().openedDocuments.size(), 1);
        const QString text = pdfText(clinic.ui().openedDocuments[0].bytes);
        QVERIFY(text.contains("Paciente: Ana Quispe"));
        // The label stays but the number must not be there: the page was given a name only, so
        // there is no source for the document number.
        QVERIFY(text.contains("DNI:"));
        QVERIFY(!text.contains("40000001"));
    }

    // The code typed by hand: a stale description goes at once and a catalogue code brings its
    // own; an unknown code blocks the save under the field with everything kept; mended, the record
    // is written with the catalogue's code and description.
    void aTypedCodeMustBeInTheCatalogue() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        await(page._load(false));
        QStringList seen;
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            form->setValue("subjetivo", "Cefalea");
            form->setValue("analisis", "Control de HTA");
            // Typed in lower case, the code is turned into the catalogue's "I10" and gets its
            // description at once, as the next line records.
            form->setValue("cie10", "i10");
            seen << form->cie10() << form->cie10Description();
            // Not a code of the catalogue, so it is kept exactly as typed and the description of
            // I10 is emptied. Otherwise the form would show a description that belongs to another
            // code.
            form->setValue("cie10", "Ie11.9");
            seen << form->cie10() << form->cie10Description();
            // Moves away from the code's tab, so that the tab noted after the refused submit shows
            // that the form went to the field with the error.
            form->setTab(int(ClinicalRecordTab::Soap));
            seen << QString::number(form->submit()) << form->cie10Error() << QString::number(form->tab())
                 << QString::number(form->isFinished()) << form->value("subjetivo") << form->cie10();
            // The same form goes on after the refusal. Once the code is mended, submit() returns
            // true and the error is empty, the "1" and "" at the end of the expected list.
            form->setValue("cie10", "e11.9");
            seen << form->cie10();
            seen << QString::number(form->submit()) << form->cie10Error();
            co_return QVariant();
        });
        await(page._addOrEditRecord());

        QCOMPARE(seen, (QStringList{"I10", "Hipertensión esencial (primaria)", "Ie11.9", "", "0",
                                    "Código CIE-10 no encontrado", QString::number(int(ClinicalRecordTab::Cie10)),
                                    "0", "Cefalea", "Ie11.9", "E11.9", "1", ""}));
        QCOMPARE(page.records()->count(), 1);
        const Json stored = page.records()->records().front();
        QCOMPARE(json::text(stored, "cie10"), QStringLiteral("E11.9"));
        QCOMPARE(json::text(stored, "cie10Descripcion"),
                 QStringLiteral("Diabetes mellitus no insulinodependiente, sin mención de complicación"));
    }

    // Vitals a physician mistyped are refused under their fields, naming the unit, with the
    // "Signos" tab shown and no BMI line; mended, they travel as typed (trimmed).
    void implausibleVitalsBlockTheSave() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        PatientDetailScreenState page(ana);
        await(page._load(false));
        QStringList seen;
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            form->setValue("subjetivo", "Control");
            form->setValue("analisis", "Sano");
            form->setValue("pesoKg", "70");
            // A height in metres where centimetres are asked for. The BMI line stays empty instead
            // of working with 1.70 cm.
            form->setValue("tallaCm", "1.70");
            seen << form->bodyMassIndexLine();
            form->setValue("presionArterial", "15095");
            form->setValue("temperatura", "378");
            // Submits from another tab than the one with the errors; the tab noted next must be
            // the one of the vitals.
            form->setTab(int(ClinicalRecordTab::Prescription));
            seen << QString::number(form->submit()) << QString::number(form->tab());
            // Errors are keyed by the vital's name. Three are expected: the height, the blood
            // pressure without its slash and the temperature without its comma. The weight of 70
            // was accepted and has none.
            const QVariantMap errors = form->vitalErrors();
            seen << QString::number(errors.size()) << errors.value("tallaCm").toString()
                 << errors.value("presionArterial").toString() << errors.value("temperatura").toString();
            // Mended to centimetres, the line comes back: 70 divided by 1.70 squared (2.89) is
            // 24.22, shown as 24.2.
            form->setValue("tallaCm", "170");
            seen << form->bodyMassIndexLine();
            // Typed with spaces around it; the stored value below is "150/95". The temperature
            // keeps its decimal comma, since vitals are stored as text.
            form->setValue("presionArterial", " 150/95 ");
            form->setValue("temperatura", "37,8");
            seen << QString::number(form->submit());
            co_return QVariant();
        });
        await(page._addOrEditRecord());

        QCOMPARE(seen, (QStringList{"", "0", QString::number(int(ClinicalRecordTab::Vitals)), "3",
                                    "Talla en centímetros, p. ej. 170",
                                    "Presión arterial como sistólica/diastólica, p. ej. 120/80",
                                    "Temperatura en °C, p. ej. 36,8", "IMC: 24.2 kg/m²", "1"}));
        QCOMPARE(page.records()->count(), 1);
        QCOMPARE(page.records()->records().front()["vitals"].dump(),
                 std::string(R"({"pesoKg":"70","tallaCm":"170","imc":24.2,"presionArterial":"150/95","temperatura":"37,8"})"));
    }

    // A vital stored as null (or blank) is left out of the record page, like a missing one.
    void aNullVitalIsLeftOutOfThePage() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        // Has a null, an empty text, a real value and another null. The section must be exactly
        // "FC: 72 lpm", so that a label without a value, or an empty line, would fail the
        // comparison.
        const Json stored = clinic.record(ana, J(R"({"analisis": "Control",
            "vitals": {"pesoKg": null, "tallaCm": "", "fc": "72", "spo2": null}})"));
        ClinicalRecordDetailScreenState page(stored, QStringLiteral("Ana Quispe"));
        QString vitals;
        for (const QVariant& s : page.sections())
            if (s.toMap().value("title") == QStringLiteral("Signos vitales"))
                vitals = s.toMap().value("body").toString();
        QCOMPARE(vitals, QStringLiteral("FC: 72 lpm"));
    }

    // A record written by a colleague, reprinted a week later by the signed-in physician: the
    // prescription signs with the record's author and carries the consultation's date; the day
    // of printing is at the foot. A record without an author signs with the signed-in profile.
    void thePrescriptionSignsWithTheRecordsAuthor_data() {
        QTest::addColumn<bool>("authored");
        QTest::newRow("record with its author") << true;
        QTest::newRow("older record without an author") << false;
    }
    void thePrescriptionSignsWithTheRecordsAuthor() {
        QFETCH(bool, authored);
        Clinic clinic(m_backend);
        Json profile = Json::object();
        profile["nombre"] = "Lucía Quispe";
        profile["firmaMedico"] = "Dra. Lucía Quispe Mamani";
        profile["especialidad"] = "Medicina familiar";
        profile["cmp"] = "045678";
        await(clinic.providers->api()->put(QStringLiteral("/v1/profile"), profile));
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        // A local copy that is changed below and handed to the page; the backend's record stays as
        // it was. This lets the test set an older date and decide itself whether there is an
        // author.
        Json stored = clinic.record(ana, J(R"({"analisis": "Gripe", "prescripcion": "Reposo"})"));
        // The record as the backend sends it: written on 26 February by a colleague.
        stored["fecha"] = "2025-02-26T09:15:00";
        // Whatever the backend named, the record of each row is exactly this.
        for (const char* key : {"autorId", "autorNombre", "autorCmp", "autorEspecialidad", "autorFirma"})
            stored.erase(key);
        if (authored) {
            stored["autorId"] = "m-otro";
            stored["autorNombre"] = "Luis Rojas";
            stored["autorCmp"] = "098765";
            stored["autorEspecialidad"] = "Pediatría";
            stored["autorFirma"] = "Dr. Luis Rojas Vega";
        }
        ClinicalRecordDetailScreenState page(stored, QStringLiteral("Ana Quispe"));
        clinic.ui().answer(QStringLiteral("open"));
        await(page._generatePdf());
        QVERIFY2(clinic.ui().messages.isEmpty(), qPrintable(clinic.ui().messageTexts().join('\n')));
        QCOMPARE(clinic.ui().openedDocuments.size(), 1);
        // The file name keeps the day it was made.
        QCOMPARE(clinic.ui().openedDocuments[0].fileName, QStringLiteral("receta_Ana_Quispe_20250305.pdf"));
        const QString text = pdfText(clinic.ui().openedDocuments[0].bytes);
        // Two different days are expected: 26 February from the record and 5 March, the day of the
        // test clock, in the line about printing.
        QVERIFY2(text.contains("26/2/2025") && text.contains("Impreso el 5/3/2025"), qPrintable(text));
        QVERIFY2(text.contains("DNI: 40000001"), qPrintable(text));
        const QStringList author{"Dr. Luis Rojas Vega", "Pediatría", "CMP N.° 098765"};
        const QStringList signedIn{"Dra. Lucía Quispe Mamani", "Medicina familiar", "CMP N.° 045678"};
        // The comparison with `authored` checks both ways: the author's three lines must be
        // present when the record has them and absent when it does not. The next loop expects the
        // reverse for the signed-in profile, so a signature mixed from the two fails.
        for (const QString& t : author)
            QVERIFY2(text.contains(t) == authored, qPrintable(t + "\n---\n" + text));
        for (const QString& t : signedIn)
            QVERIFY2(text.contains(t) == !authored, qPrintable(t + "\n---\n" + text));
    }

    // The backend names the record's author; the record page's prescription signs with it.
    void theBackendNamesTheRecordsAuthor() {
        Clinic clinic(m_backend);
        Json profile = Json::object();
        profile["nombre"] = "Lucía Quispe";
        profile["firmaMedico"] = "Dra. Lucía Quispe Mamani";
        profile["cmp"] = "045678";
        // The profile is stored before the record is written, because the author's name, signature
        // and number are expected in the reply to that write.
        await(clinic.providers->api()->put(QStringLiteral("/v1/profile"), profile));
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json stored = clinic.record(ana, J(R"({"analisis": "Gripe"})"));
        QCOMPARE(json::text(stored, "autorNombre"), QStringLiteral("Lucía Quispe"));
        QCOMPARE(json::text(stored, "autorFirma"), QStringLiteral("Dra. Lucía Quispe Mamani"));
        QCOMPARE(json::text(stored, "autorCmp"), QStringLiteral("045678"));
        // The id is made by the backend, so the test only requires that there is one.
        QVERIFY(!json::text(stored, "autorId").isEmpty());
    }

    // Two secondary diagnoses added in the form through the picker (the principal one refused as
    // a third), saved, then shown on the record page, in the history, in the prescription and on
    // the patient's portal; one removed by an edit leaves the other everywhere.
    void secondaryDiagnosesFromTheFormToEveryPage() {
        Clinic clinic(m_backend);
        const Json carlos = clinic.patient("Carlos Mendoza", "40000003");
        ClinicalRecordsScreenState history;
        history.attachLiveData(&history);
        await(history._load(false));
        QStringList seen;
        // Runs while _addRecord() awaits the form. The calls to _addSecondary() open the picker
        // from inside this reply and suspend it until the pick has been made.
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            if (!form)
                co_return QVariant();
            form->choosePatient(0);
            form->setValue("subjetivo", "Control");
            form->setValue("analisis", "Hipertensión esencial");
            form->setValue("cie10", "I10");
            co_await form->_addSecondary();
            co_await form->_addSecondary();
            // Noted after two picks that were accepted, so it must be empty. The third pick is the
            // principal code I10 and must set the error without adding a row.
            seen << form->secondaryError();
            co_await form->_addSecondary();
            seen << form->secondaryError();
            for (const QVariant& d : form->secondaryDiagnoses())
                seen << d.toMap().value("text").toString() << d.toMap().value("removeName").toString();
            form->submit();
            co_return QVariant();
        });
        // The form's reply comes first in the queue, then these three in the order of the
        // _addSecondary() calls. They also search in different ways: by words of the description,
        // by the code itself and by an everyday name.
        clinic.ui().answerWith(pickCode(QStringLiteral("diabetes no insulinodependiente"), QStringLiteral("E11.9")));
        clinic.ui().answerWith(pickCode(QStringLiteral("E78.5"), QStringLiteral("E78.5")));
        clinic.ui().answerWith(pickCode(QStringLiteral("presión alta"), QStringLiteral("I10")));
        await(history._addRecord());

        const QString dm2 = QStringLiteral("E11.9 — Diabetes mellitus no insulinodependiente, sin mención de complicación");
        const QString lipids = QStringLiteral("E78.5 — Hiperlipidemia no especificada");
        QCOMPARE(seen, (QStringList{"", "Ese diagnóstico ya está en la consulta", dm2, "Quitar E11.9", lipids,
                                    "Quitar E78.5"}));
        // All four replies were used, which shows that the picker opened three times, also for the
        // diagnosis that was refused.
        QCOMPARE(clinic.ui().pending(), 0);
        // The title is the assessment followed by the secondary codes; the principal code I10 is
        // not repeated there.
        QCOMPARE(rows(history), QStringList{"Hipertensión esencial + E11.9, E78.5 | Carlos Mendoza · 5/3/2025"});
        const Json stored = history.model()->records().front();
        // Stored as a list of code and description in the order of the picks. The principal
        // diagnosis has its own key and does not appear here.
        QCOMPARE(QString::fromStdString(stored["cie10Secundarios"].dump()),
                 QStringLiteral(R"([{"codigo":"E11.9","descripcion":"Diabetes mellitus no insulinodependiente, sin )"
                                R"(mención de complicación"},{"codigo":"E78.5","descripcion":"Hiperlipidemia no especificada"}])"));

        // The record's page and its prescription.
        ClinicalRecordDetailScreenState page(stored, QStringLiteral("Carlos Mendoza"));
        QCOMPARE(sectionBody(page, "CIE-10"), QStringLiteral("I10 — Hipertensión esencial (primaria)"));
        QCOMPARE(sectionBody(page, "Diagnósticos secundarios"), dm2 + "\n" + lipids);
        clinic.ui().answer(QStringLiteral("open"));
        await(page._generatePdf());
        QCOMPARE(clinic.ui().openedDocuments.size(), 1);
        const QString pdf = pdfText(clinic.ui().openedDocuments[0].bytes);
        for (const char* expected : {"CIE-10: I10", "Diagnósticos secundarios (CIE-10):", "E11.9 — Diabetes mellitus",
                                     "E78.5 — Hiperlipidemia no especificada"})
            QVERIFY2(pdf.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n---\n" + pdf));

        // The patient's portal shows them on the consultation's card.
        {
            // The portal has a state of its own and reads the record through the patient's token,
            // so this checks what the backend hands out and not what the record's page holds.
            PatientPortalScreenState portal;
            portal.setToken(clinic.portalToken(carlos));
            await(portal._load(false));
            QCOMPARE(portal.records().size(), 1);
            QCOMPARE(blocksOf(portal.records().at(0)), (QStringList{"Diagnóstico: Hipertensión esencial",
                                          "Diagnósticos secundarios: " + dm2 + "\n" + lipids}));
        }

        // An edit removes the first: the list opens as saved, the removal counts as a change.
        QStringList opened;
        // Pairs of size and hasChanges() before and after the removal: "2", "0" as opened, then
        // "1", "1". Index 0 is E11.9, the first one picked, so E78.5 is the one that stays.
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            if (!form)
                co_return QVariant();
            opened << QString::number(form->secondaryDiagnoses().size()) << QString::number(form->hasChanges());
            form->removeSecondary(0);
            opened << QString::number(form->secondaryDiagnoses().size()) << QString::number(form->hasChanges());
            form->submit();
            co_return QVariant();
        });
        await(page._edit());
        QCOMPARE(opened, (QStringList{"2", "0", "1", "1"}));
        QCOMPARE(sectionBody(page, "Diagnósticos secundarios"), lipids);
        // Loaded explicitly, so that the row compared next does not depend on when a live refresh
        // arrives.
        await(history._load(false));
        QCOMPARE(rows(history), QStringList{"Hipertensión esencial + E78.5 | Carlos Mendoza · 5/3/2025"});
        QCOMPARE(QString::fromStdString(await(clinic.repo().clinicalRecords()).front()["cie10Secundarios"].dump()),
                 QStringLiteral(R"([{"codigo":"E78.5","descripcion":"Hiperlipidemia no especificada"}])"));
    }

    // A change to the secondary diagnoses alone makes the form ask before discarding it; undoing
    // it (the same list again) does not.
    void secondaryChangesAreChanges() {
        Clinic clinic(m_backend);
        const Json saved = J(R"({"id": "r1", "pacienteId": "p1", "subjetivo": "Tos", "analisis": "HTA",
            "cie10": "I10", "cie10Secundarios": [{"codigo": "E11.9",
            "descripcion": "Diabetes mellitus no insulinodependiente, sin mención de complicación"}]})");
        // The state is built directly, without a dialog. The Clinic is still needed, because its
        // scripted Ui answers the question and the picker that this form opens.
        ClinicalRecordFormState form(ClinicalRecordForm(saved, QStringLiteral("p1")), {});
        QVERIFY(!form.hasChanges());
        form.removeSecondary(0);
        QVERIFY(form.hasChanges());
        clinic.ui().answer(false); // "Seguir editando"
        // Awaited to the end: with `false` as the answer the request to close is dropped, and the
        // form must still be unfinished.
        await(form._requestClose());
        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(clinic.ui().asked[0].component, QStringLiteral("ConfirmDeleteDialog"));
        QCOMPARE(clinic.ui().asked[0].properties.value("title").toString(), QStringLiteral("¿Descartar los cambios?"));
        QVERIFY(!form.isFinished());
        // The same diagnosis picked again: nothing differs from what the form opened with.
        clinic.ui().answerWith(pickCode(QStringLiteral("E11.9"), QStringLiteral("E11.9")));
        // Puts back the diagnosis that was removed. Changes are found by comparing contents, so
        // the catalogue's description has to equal the one in `saved` for the form to count as
        // unchanged again.
        await(form._addSecondary());
        QCOMPARE(form.secondaryDiagnoses().size(), 1);
        QVERIFY(!form.hasChanges());
        // A second form from the same record, never edited. It must close without using the Ui, so
        // no reply is queued for it.
        ClinicalRecordFormState untouched(ClinicalRecordForm(saved, QStringLiteral("p1")), {});
        await(untouched._requestClose());
        QCOMPARE(clinic.ui().asked.size(), 2); // only the picker more: the untouched form closed at once
        QVERIFY(untouched.isFinished());
    }

    // In the real window: "Agregar diagnóstico" opens the picker, Enter chooses, the diagnosis is
    // listed with its remove button ("Quitar E11.9"), which takes it away again.
    void secondaryDiagnosesInTheWindow() {
        FormWindow w;
        QVERIFY(w.app.window);
        ClinicalRecordForm start(std::nullopt, QStringLiteral("p1"));
        // Sets the principal code before the form opens, so that picking I10 later can be refused
        // as already present.
        start.chooseCie10(Cie10Entry(QStringLiteral("I10"), QStringLiteral("Hipertensión esencial (primaria)")));
        w.open(start);
        QQuickItem* tabs = w.app.named(QStringLiteral("recordTabs"));
        QVERIFY(tabs);
        // Changes the tab through the property instead of a click, then lets the window settle so
        // that the items of the new tab exist before they are looked up.
        tabs->setProperty("currentIndex", int(ClinicalRecordTab::Cie10));
        w.app.settle(300);
        QVERIFY(w.app.shows(QStringLiteral("Diagnósticos secundarios")));
        QCOMPARE(w.app.textOf("secondaryDiagnosesEmpty"), QStringLiteral("Ninguno"));
        QQuickItem* add = w.app.button(QStringLiteral("Agregar diagnóstico"));
        QVERIFY(add);
        w.app.press(add);
        QVERIFY(w.app.named(QStringLiteral("cie10Search")));
        // Typed without a click, so the search field must have the focus as soon as the picker
        // opens. Return then chooses the result and closes the picker, which the next check
        // confirms.
        w.app.type(QStringLiteral("e11.9"));
        w.app.keys(Qt::Key_Return);
        QVERIFY(!w.app.named(QStringLiteral("cie10Search")));
        QCOMPARE(w.app.textOf("secondaryDiagnosisText_0"),
                 QStringLiteral("E11.9 — Diabetes mellitus no insulinodependiente, sin mención de complicación"));
        // "<hidden>" is what textOf() gives for a text that is not shown: the "Ninguno" line has
        // to go once there is a diagnosis.
        QCOMPARE(w.app.textOf("secondaryDiagnosesEmpty"), QStringLiteral("<hidden>"));
        QQuickItem* remove = w.app.named(QStringLiteral("secondaryDiagnosisRemove_0"));
        QVERIFY(remove);
        // Asks for what a screen reader would get. The name includes the code, so that several
        // remove buttons can be told apart by ear.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(remove);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Quitar E11.9"));
        QCOMPARE(a->role(), QAccessible::Button);

        // The principal code again: refused with the message, nothing added.
        w.app.press(w.app.button(QStringLiteral("Agregar diagnóstico")));
        w.app.type(QStringLiteral("i10"));
        w.app.keys(Qt::Key_Return);
        QCOMPARE(w.app.textOf("secondaryDiagnosesError"), QStringLiteral("Ese diagnóstico ya está en la consulta"));
        QVERIFY(!w.app.named(QStringLiteral("secondaryDiagnosisText_1")));

        // The removal also has to clear the message left by the refused pick, checked two lines
        // below.
        w.app.press(w.app.named(QStringLiteral("secondaryDiagnosisRemove_0")));
        QCOMPARE(w.app.textOf("secondaryDiagnosisText_0"), QStringLiteral("<hidden>"));
        QCOMPARE(w.app.textOf("secondaryDiagnosesError"), QStringLiteral("<hidden>"));
        QVERIFY(!w.done());
        // Back to the list it opened with: Esc closes at once, answering nothing.
        w.app.keys(Qt::Key_Escape);
        QVERIFY(!w.app.shows(QStringLiteral("¿Descartar los cambios?")));
        QVERIFY(QTest::qWaitFor([&] { return w.done(); }, 5000));
        QVERIFY(!w.saved());
    }

    // The ICD-10 picker opens on the typed code with its results, follows the typing, and a pick
    // replaces both the code and an earlier description.
    void thePickerReplacesCodeAndDescription() {
        Clinic clinic(m_backend);
        // Starts with a code and a description that do not come from the catalogue, so the test
        // can see that a pick replaces both.
        ClinicalRecordForm start;
        start.cie10 = QStringLiteral("J06");
        start.cie10Description = QStringLiteral("Descripción anterior");
        ClinicalRecordFormState form(start, {});
        QStringList first;
        QStringList typed;
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* picker = qobject_cast<Cie10PickerState*>(state);
            // Read before anything is typed: the picker must already hold the form's code as its
            // query and have results for it.
            first << picker->query();
            for (const Cie10Entry& e : picker->entries())
                first << e.code();
            // Upper case with the accent; the search must still find I10. The results are awaited
            // before they are copied into `typed`.
            picker->setQuery(QStringLiteral("HIPERTENSIÓN ESENCIAL"));
            co_await picker->_runSearch(picker->query());
            for (const Cie10Entry& e : picker->entries())
                typed << e.code();
            // Takes the first row, whatever it is. The form's code is later compared with
            // typed.front() and not with a fixed code, so the test does not depend on the ranking.
            picker->choose(0);
            co_return QVariant();
        });
        await(form._openPicker());

        QCOMPARE(clinic.ui().asked[0].component, QStringLiteral("Cie10PickerSheet"));
        QCOMPARE(first.value(0), QStringLiteral("J06"));
        // The first item is the query, so the size is one more than the number of results: at
        // least one result is required and at most kMaxResults are allowed.
        QVERIFY(first.size() > 1 && first.size() <= Cie10Service::kMaxResults + 1);
        for (const QString& code : first.mid(1))
            QVERIFY2(code.startsWith("J06"), qPrintable(code));
        QVERIFY(typed.contains("I10"));
        QCOMPARE(form.cie10(), typed.front());
        QVERIFY(form.cie10Description() != QStringLiteral("Descripción anterior"));
        QVERIFY(!form.cie10Description().isEmpty());

        // Dismissed: neither field changes.
        const QString code = form.cie10();
        clinic.ui().answer(QVariant());
        await(form._openPicker());
        QCOMPARE(form.cie10(), code);
    }
    // The consulting day end to end: a physician records a consultation, codes it typing without
    // accents ("hipertension", then "diabetes tipo 2" as a secondary diagnosis) and saves it; a week
    // later the patient prints the prescription from the portal. It names the physician who wrote
    // it and the consultation's date, with the day it was printed at the foot.
    void aConsultingDayEndsInThePortalAWeekLater() {
        Clinic clinic(m_backend);
        Json profile = Json::object();
        profile["nombre"] = "Lucía Quispe";
        profile["firmaMedico"] = "Dra. Lucía Quispe Mamani";
        profile["especialidad"] = "Medicina familiar";
        profile["cmp"] = "045678";
        // Stored before the consultation, so that the record can carry this signature. The
        // prescription printed later from the portal has to show it.
        await(clinic.providers->api()->put(QStringLiteral("/v1/profile"), profile));
        const Json rosa = clinic.patient("Rosa Condori", "40000009");
        ClinicalRecordsScreenState history;
        await(history._load(false));
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<ClinicalRecordFormState*>(state);
            if (!form)
                co_return QVariant();
            form->choosePatient(0);
            form->setValue("subjetivo", "Cefalea y sed");
            form->setValue("analisis", "Hipertensión y diabetes");
            form->setValue("prescripcion", "Losartán 50 mg c/24 h\nMetformina 850 mg c/12 h");
            // The picker for the principal code opens first and the one for the secondary
            // diagnosis second; the two pickCode() replies below are queued in that order.
            co_await form->_openPicker();
            co_await form->_addSecondary();
            form->submit();
            co_return QVariant();
        });
        clinic.ui().answerWith(pickCode(QStringLiteral("hipertension"), QStringLiteral("I10")));
        clinic.ui().answerWith(pickCode(QStringLiteral("diabetes tipo 2"), QStringLiteral("E11.9")));
        await(history._addRecord());
        QCOMPARE(clinic.ui().pending(), 0);
        QVERIFY2(clinic.ui().messages.isEmpty(), qPrintable(clinic.ui().messageTexts().join('\n')));
        // The history was not attached to live data in this test, so the new record is here
        // because _addRecord() reloads the list itself.
        const Json stored = history.model()->records().front();
        QCOMPARE(json::text(stored, "cie10"), QStringLiteral("I10"));
        QCOMPARE(json::text(stored["cie10Secundarios"][0], "codigo"), QStringLiteral("E11.9"));

        // A week later, from the patient's portal.
        const QString token = clinic.portalToken(rosa);
        // 604,800 seconds take the test clock from 5 March to 12 March 2025, the two dates
        // expected in the document.
        clinic.clock.advanceSeconds(7 * 24 * 3600);
        PatientPortalScreenState portal;
        portal.setToken(token);
        await(portal._load(false));
        QCOMPARE(portal.records().size(), 1);
        clinic.ui().answer(QStringLiteral("open"));
        // Returns without a task to await, so the test polls until the document has been opened,
        // for 10 seconds at most.
        portal.downloadPdf(0);
        QVERIFY(QTest::qWaitFor([&] { return !clinic.ui().openedDocuments.isEmpty(); }, 10000));
        const QString text = pdfText(clinic.ui().openedDocuments[0].bytes);
        for (const char* expected : {"Dra. Lucía Quispe Mamani", "Medicina familiar", "CMP N.° 045678", "5/3/2025",
                                     "Impreso el 12/3/2025", "DNI: 40000009", "I10", "E11.9", "Losartán 50 mg"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n---\n" + text));
        // The day of printing is only at the foot.
        QCOMPARE(text.count(QStringLiteral("12/3/2025")), 1);
    }
};

// Generates main() with the Qt application and runs the private slots of the class as tests. As
// the Q_OBJECT class is defined in this .cpp, the code that moc makes for it has to be included
// after the class.
QTEST_MAIN(TestClinicalScreens)
#include "tst_clinical_screens.moc"
