/*
 * Drives the agenda screen's state against a real backend, with a scripted user answering the
 * dialogs, sheets and pickers it opens. A typical test makes a Clinic, stores patients and
 * appointments through it, awaits the screen's load and then awaits one operation. The answers are
 * queued before that operation starts, in the order in which it will ask. Results are checked on
 * both sides: what the screen shows, and what the server holds when asked directly. Spies and late
 * bookings made behind the screen's back tell whether it reloaded, announced a change or flashed
 * its loading state. A few tests open the real window for layout, or take the page away halfway
 * through an operation.
 */
#include "ScreenHarness.h"

#include "domain/Appointments.h"
#include "features/agenda/AgendaScreenState.h"
#include "features/agenda/AppointmentFormState.h"
#include "features/cash/CashScreenState.h"
#include "features/clinicalrecords/ClinicalRecordsScreenState.h"
#include "features/dashboard/DashboardShellState.h"
#include "features/patients/PatientsScreenState.h"
#include "services/ClinicBranding.h"
#include "services/LiveDataCoordinator.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace screentest;

// The agenda's operations with the scripted Ui against the real backend: loading a week, moving
// between weeks, booking, editing and deleting appointments, and WhatsApp reminders.
class TestAgendaScreen : public QObject {
    Q_OBJECT

    Backend m_backend;

    // The times come in the order the model holds them, so comparing this list checks the sorting
    // as well as the content.
    static QStringList dayTimes(AgendaScreenState& agenda) { return textsOf(agenda.dayModel()->appointments(), "hora"); }
    // One number for each day of the shown week, Monday first. A day map without "count" would
    // read as 0, since toInt() of a missing value gives 0.
    static QList<int> badgeCounts(AgendaScreenState& agenda) {
        QList<int> counts;
        for (const QVariant& d : agenda.days())
            counts << d.toMap().value(QStringLiteral("count")).toInt();
        return counts;
    }
    // Asks the repository and not the screen, so it shows what was really stored. The dates are
    // fixed to Monday 3 to Sunday 9 March 2025; a test that books outside that week cannot use it.
    static JsonList weekOnServer(Clinic& clinic) { return await(clinic.repo().appointments("2025-03-03", "2025-03-09")); }

    // Plays the user in the appointment form: chooses the patient at `patientIndex` (or none),
    // types the reason, saves.
    static ScriptedUi::Action fillForm(int patientIndex, QString reason, QString status = {}) {
        // The values are captured by copy because the lambda runs later, when the screen opens its
        // form. It answers with a null QVariant even after a save: the booking goes through
        // because of submit(), not because of the returned value.
        return [patientIndex, reason, status](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<AppointmentFormState*>(state);
            if (patientIndex >= 0)
                form->choosePatient(patientIndex);
            form->setReason(reason);
            if (!status.isEmpty())
                form->chooseStatus(AppointmentStatuses::indexOf(status));
            form->submit();
            co_return QVariant();
        };
    }

private Q_SLOTS:
    // One backend serves all the tests and each test makes its own Clinic on it. The exact counts
    // checked below, and the patient numbers used again from test to test, need every Clinic to
    // start without the data of the one before.
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    // The real screen in the window: the week and the day are shown above the day's rows, and
    // reloads that change the rows (a booking elsewhere, another day) leave no QML warning.
    void theScreenInTheWindowShowsTheWeekAboveTheDay() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        clinic.appointment(ana, "2025-03-05", "09:00");
        clinic.appointment(ana, "2025-03-05", "11:30");
        // Made before the window and read after it is gone, so warnings given while the QML loads,
        // updates or is torn down are all caught. The inner block exists to end the Workspace
        // before take().
        apptest::WarningCollector warnings;
        {
            Workspace workspace(clinic);
            const apptest::AppWindow& app = workspace.app;
            AgendaScreenState* agenda = workspace.show<AgendaScreenState>(AppSection::agenda);
            QVERIFY(agenda && !agenda->loading());
            auto* list = app.find<QQuickItem>(QStringLiteral("agendaList"));
            auto* week = app.find<QQuickItem>(QStringLiteral("weekStrip"));
            QVERIFY(list && week);
            QCOMPARE(list->property("count").toInt(), 2);
            QVERIFY(week->isVisible());
            // The strip and the list may have different parents, so their own coordinates cannot
            // be compared. Both rectangles are mapped to the scene first.
            const QRectF weekInWindow = week->mapRectToScene(QRectF(0, 0, week->width(), week->height()));
            const QRectF listInWindow = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            QVERIFY(weekInWindow.top() >= 0 && weekInWindow.bottom() <= listInWindow.top());

            // This booking goes to the server without passing through the screen, which learns of
            // it only from the bump. The reload is asynchronous, hence the retrying comparison
            // from 2 rows to 3.
            clinic.appointment(ana, "2025-03-05", "16:00");
            agenda->bumpLiveData();
            QTRY_COMPARE(list->property("count").toInt(), 3);
            agenda->selectDay(6); // Sunday: nothing booked
            // Choosing a day asks the server for nothing, so letting the window catch up is enough
            // here and no retry is needed.
            app.settle();
            QCOMPARE(list->property("count").toInt(), 0);
            QVERIFY(app.find<QQuickItem>(QStringLiteral("emptyDayCard"))->isVisible());
        }
        const QStringList problems = warnings.take();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The lists under the round add button leave room below their last row: scrolled to the
    // end, the last row (its menu at the right included) lies wholly above the button.
    void theLastRowScrollsClearOfTheFloatingButton_data() {
        // "list" and "button" are object names. "lastRow" is a template whose %1 takes the row's
        // index, so "patientRow_%1" becomes "patientRow_15" for the sixteenth row.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("lastRow");
        QTest::addColumn<QString>("button");
        QTest::newRow("patients") << int(AppSection::patients) << "patientList"
                                   << "patientRow_%1"
                                   << "addPatientButton";
        QTest::newRow("clinical records") << int(AppSection::clinicalRecords) << "historyList"
                                  << "historyRow_%1"
                                  << "addRecordButton";
        QTest::newRow("cash") << int(AppSection::cash) << "incomeList"
                              << "incomeRow_%1"
                              << "addIncomeButton";
    }
    void theLastRowScrollsClearOfTheFloatingButton() {
        QFETCH(int, section);
        QFETCH(QString, list);
        QFETCH(QString, lastRow);
        QFETCH(QString, button);
        Clinic clinic(m_backend);
        constexpr int rows = 16; // more than the window holds
        for (int i = 0; i < rows; ++i) {
            // The number is a 4, the section's value and the index padded to six digits, so no two
            // patients share one. With section 2 and i = 7 it is "42000007".
            const Json patient =
                clinic.patient(QStringLiteral("Paciente %1").arg(i),
                               QStringLiteral("4%1%2").arg(section).arg(i, 6, 10, QLatin1Char('0')));
            // The patients are themselves the rows of the first list. The other two lists get one
            // record or one income for each turn of the loop, so all three end with the same 16
            // rows.
            if (AppSection(section) == AppSection::clinicalRecords) {
                Json record = Json::object();
                record["pacienteId"] = json::text(patient, "id").toStdString();
                record["diagnostico"] = "J00 Resfriado común";
                await(clinic.repo().createClinicalRecord(record));
            } else if (AppSection(section) == AppSection::cash) {
                Json income = Json::object();
                income["monto"] = 50.0 + i;
                income["metodo"] = "efectivo";
                income["descripcion"] = QStringLiteral("Consulta %1").arg(i).toStdString();
                income["fecha"] = "2025-03-05";
                await(clinic.repo().createIncome(income));
            }
        }
        Workspace workspace(clinic);
        const apptest::AppWindow& app = workspace.app;
        workspace.shell->selectSection(section);
        QQuickItem* view = nullptr;
        // The page is built after the section is chosen, so the list is looked up again on each
        // try and the pointer kept from the one that succeeds. Waiting for all 16 rows keeps the
        // scrolling below from measuring a half-filled list.
        QTRY_VERIFY((view = app.find<QQuickItem>(list)) && view->property("count").toInt() == rows);
        auto* fab = app.find<QQuickItem>(button);
        QVERIFY(fab && fab->isVisible());
        app.settle();
        // Scrolled as far as the list goes (twice: the rows made on the way settle the height).
        for (int pass = 0; pass < 2; ++pass) {
            // The furthest contentY is where the content starts, plus its height and the bottom
            // margin, less the visible height. With an origin of 0, content of 1600, a margin of
            // 96 and a view of 700 that is 996. The margin must be counted, or the list would stop
            // short of its true end.
            view->setProperty("contentY", view->property("originY").toReal() +
                                              view->property("contentHeight").toReal() +
                                              view->property("bottomMargin").toReal() - view->height());
            app.settle();
        }
        // A contentY set from code is not held to the list's bounds, so the list itself is asked
        // whether it stands at its end before any position is measured.
        QVERIFY(view->property("atYEnd").toBool());

        const QString lastName = lastRow.arg(rows - 1);
        const QList<QQuickItem*> found =
            app.items([&](QQuickItem* item) { return item->objectName() == lastName; });
        // Exactly one item may carry the name. The check also has to come before first(), which
        // must not be called on an empty list.
        QCOMPARE(found.size(), 1);
        QQuickItem* last = found.first();
        QVERIFY(last->isVisible());
        // Row, button and list are all brought to scene coordinates, the only ones in which they
        // can be compared.
        const QRectF rowRect = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        const QRectF fabRect = fab->mapRectToScene(QRectF(0, 0, fab->width(), fab->height()));
        const QRectF viewRect = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        // The row is shown whole inside the list, above the button: nothing of it under the button.
        QVERIFY2(viewRect.contains(rowRect), qPrintable(QStringLiteral("row %1,%2 %3x%4 outside the list")
                                                            .arg(rowRect.x())
                                                            .arg(rowRect.y())
                                                            .arg(rowRect.width())
                                                            .arg(rowRect.height())));
        // Touching is allowed: a row that ends at y = 600 passes with a button that starts at y =
        // 600, because rectangles sharing just an edge do not intersect.
        QVERIFY2(
            rowRect.bottom() <= fabRect.top() && !rowRect.intersects(fabRect),
            qPrintable(
                QStringLiteral("row bottom %1, button top %2").arg(rowRect.bottom()).arg(fabRect.top())));
        // The button stands over the rows' column: without the room the row would lie under it.
        QVERIFY(fabRect.left() < rowRect.right());
    }

    // The bookings are made out of order (14:15, 09:00, 08:30), so a sorted day can only come from
    // the screen or its request. The two on Sunday 2 and Monday 10 lie one day outside the week on
    // either side and must stay out.
    void loadsTheWeekOfTheSelectedDaySortedByTime() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        const Json luis = clinic.patient("Luis Rojas", "40000002");
        clinic.appointment(ana, "2025-03-05", "14:15", {}, QStringLiteral("Control"));
        clinic.appointment(luis, "2025-03-05", "09:00", "cancelada");
        clinic.appointment(ana, "2025-03-05", "08:30", "no_asistio");
        clinic.appointment(luis, "2025-03-07", "10:00");
        clinic.appointment(luis, "2025-03-02", "10:00"); // the Sunday before: another week
        clinic.appointment(luis, "2025-03-10", "10:00"); // the Monday after

        AgendaScreenState agenda;
        // Watches the model's signals and indexes through the load and the day changes below, and
        // fails the test if they disagree. It is declared after the agenda so that it is destroyed
        // first, while the model still exists.
        QAbstractItemModelTester tester(agenda.dayModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A new screen counts as loading before any request is made, so it can show its waiting
        // state from the first moment.
        QVERIFY(agenda.loading());
        agenda.attachLiveData(&agenda);
        await(agenda._load(false));
        QVERIFY(!agenda.loading());
        QVERIFY(clinic.ui().messages.isEmpty());

        QCOMPARE(agenda.selectedDay(), QDate(2025, 3, 5));
        QCOMPARE(agenda.weekStart(), QDate(2025, 3, 3));
        QCOMPARE(agenda.weekTitle(), QStringLiteral("marzo 2025"));
        // Three on Wednesday 5 and one on Friday 7. The whole week is held, not just the selected
        // day.
        QCOMPARE(agenda.appointments().size(), std::size_t(4));
        QCOMPARE(agenda.patients().size(), std::size_t(2));
        // Cancelled and missed appointments are listed and counted like the others.
        QCOMPARE(dayTimes(agenda), (QStringList{"08:30", "09:00", "14:15"}));
        // The day as its rows draw it: time, patient, reason, status, mark and its tone, reminder
        // button (a column never empty last, so no line ends in a blank).
        QCOMPARE_GOLDEN(rowsOf(*agenda.dayModel(),
                               {AgendaDayModel::TimeRole, AgendaDayModel::PatientNameRole, AgendaDayModel::ReasonRole,
                                AgendaDayModel::StatusRole, AgendaDayModel::MarkRole, AgendaDayModel::MarkToneRole,
                                AgendaDayModel::OffersReminderRole}),
                        "agenda-day");
        // Index 0 is Monday 3, so the three of Wednesday 5 stand at index 2 and the one of Friday
        // 7 at index 4.
        QCOMPARE(badgeCounts(agenda), (QList<int>{0, 0, 3, 0, 1, 0, 0}));
        // The clock stands on Wednesday 5 March and the screen opens on the current day, so the
        // same entry is both selected and today.
        QCOMPARE(agenda.days().at(2).toMap().value("selected").toBool(), true);
        QCOMPARE(agenda.days().at(2).toMap().value("today").toBool(), true);

        // Choosing a day loads nothing: the whole week is there.
        agenda.selectDay(4);
        // Day 4 is counted from Monday 3, which gives Friday 7.
        QCOMPARE(agenda.selectedDay(), QDate(2025, 3, 7));
        QCOMPARE(dayTimes(agenda), QStringList{"10:00"});
        agenda.selectDay(5);
        QCOMPARE(agenda.dayModel()->count(), 0);
    }

    // With Monday as the first day, Sunday 9 closes the week that began on the 3rd. A week counted
    // from Sunday would begin on the 9th, lose the booking of Monday 3 and take in the one of
    // Monday 10.
    void sundayBelongsToTheWeekThatBeganSixDaysEarlier() {
        Clinic clinic(m_backend);
        // kNow falls on Wednesday 5 March 2025, so four days of 86400 seconds lead to the Sunday.
        // The clock is moved before the screen is made because the screen takes its first selected
        // day from it.
        clinic.clock.setSeconds(kNow + 4 * 86400); // Sunday 9 March 2025
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.appointment(ana, "2025-03-03", "09:00");
        clinic.appointment(ana, "2025-03-09", "09:00");
        clinic.appointment(ana, "2025-03-10", "09:00");

        AgendaScreenState agenda;
        await(agenda._load(false));
        QCOMPARE(agenda.weekStart(), QDate(2025, 3, 3));
        // The request asked from Monday 3 to Sunday 9, both included.
        QCOMPARE(idsOf(agenda.appointments()).size(), 2);
        // The size alone would not settle it: a week from the 9th to the 15th would also hold two
        // appointments. The places do, with one on Monday and one on Sunday.
        QCOMPARE(badgeCounts(agenda), (QList<int>{1, 0, 0, 0, 0, 0, 1}));
    }

    void movingWeeksSelectsTheirMondayAndTodayComesBack() {
        Clinic clinic(m_backend);
        // A Tuesday is used so that landing on the Monday of a week and landing on today give
        // different dates.
        clinic.clock.setSeconds(kNow + 48 * 86400); // Tuesday 22 April 2025
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.appointment(ana, "2025-05-02", "11:00");

        AgendaScreenState agenda;
        await(agenda._load(false));
        // Made after the first load, so that load's own changes are not counted and any change
        // seen later comes from moving between weeks.
        QSignalSpy loading(&agenda, &AgendaScreenState::loadingChanged);

        // From Tuesday 22 April the next week is the one of Monday 28 April, and that Monday is
        // selected, not Tuesday 29. The booking of Friday 2 May falls in it, at index 4.
        await(agenda._shiftWeek(1));
        QCOMPARE(agenda.selectedDay(), QDate(2025, 4, 28));
        // A week across two months takes its Monday's month.
        QCOMPARE(agenda.weekTitle(), QStringLiteral("abril 2025"));
        QCOMPARE(badgeCounts(agenda), (QList<int>{0, 0, 0, 0, 1, 0, 0}));
        QCOMPARE(loading.count(), 0); // silent

        // Two steps back lead from the 28th to the 21st and then to the 14th. Each is awaited
        // because each loads its week before it ends.
        await(agenda._shiftWeek(-1));
        await(agenda._shiftWeek(-1));
        QCOMPARE(agenda.selectedDay(), QDate(2025, 4, 14));
        // Coming back selects today itself, Tuesday 22, and not the Monday of its week as the
        // steps do.
        await(agenda._goToday());
        QCOMPARE(agenda.selectedDay(), QDate(2025, 4, 22));
        QCOMPARE(agenda.weekStart(), QDate(2025, 4, 21));
        QCOMPARE(loading.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void bookingSendsThePayloadBumpsAndReloadsSilently() {
        Clinic clinic(m_backend);
        // A day other than the clock's usual Wednesday shows that the new appointment takes its
        // date from the selected day.
        clinic.clock.setSeconds(kNow + 86400); // Thursday 6 March 2025
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");

        AgendaScreenState agenda;
        agenda.attachLiveData(&agenda);
        await(agenda._load(false));
        // Both spies start after the first load, so they count only what the booking causes.
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);
        QSignalSpy loading(&agenda, &AgendaScreenState::loadingChanged);

        // The answer is queued before the form is opened, because _openForm() does not end until
        // the form has been answered.
        clinic.ui().answerWith(fillForm(0, QStringLiteral("   ")));
        await(agenda._openForm(std::nullopt));

        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(clinic.ui().asked[0].component, QStringLiteral("AppointmentFormDialog"));
        // One save announces one change, and the reload that follows leaves the loading flag
        // alone, so the user does not see the list replaced by a waiting state.
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(loading.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
        // New on the selected Thursday at 09:00, pending, the blank reason sent empty.
        const JsonList stored = weekOnServer(clinic);
        // Checked before the fields are read, since stored[0] on an empty list would be out of
        // range.
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(json::text(stored[0], "fecha"), QStringLiteral("2025-03-06"));
        QCOMPARE(json::text(stored[0], "hora"), QStringLiteral("09:00"));
        QCOMPARE(json::text(stored[0], "estado"), QStringLiteral("pendiente"));
        QCOMPARE(json::text(stored[0], "motivo"), QString());
        QCOMPARE(json::text(stored[0], "pacienteNombre"), QStringLiteral("Ana Quispe"));
        QCOMPARE(json::text(stored[0], "pacienteTelefono"), QStringLiteral("987654321"));
        // Shown without a manual refresh.
        QCOMPARE(idsOf(agenda.appointments()), idsOf(stored));
        QCOMPARE(agenda.dayModel()->count(), 1);
    }

    void savingWithoutPatientStaysOpenWithTheMessage() {
        Clinic clinic(m_backend);
        AgendaScreenState agenda;
        await(agenda._load(false));
        // A QPointer turns null when the form is destroyed. It tells after the call whether the
        // form was released, where a plain pointer would only dangle.
        QPointer<AppointmentFormState> seen;
        // Both start as true so that the false expected at the end can only come from the script
        // having run.
        bool saved = true, finished = true;
        QString error;
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<AppointmentFormState*>(state);
            seen = form;
            // Without a patient submit() returns false, the form stays unfinished and the message
            // stands next to the patient field. The form closes only through the null answer
            // below, and nothing has been sent by then.
            saved = form->submit();
            finished = form->isFinished();
            error = form->patientError();
            co_return QVariant(); // then the user dismisses it
        });
        await(agenda._openForm(std::nullopt));
        QVERIFY(!saved);
        QVERIFY(!finished);
        QCOMPARE(error, QStringLiteral("Seleccione paciente"));
        QVERIFY(weekOnServer(clinic).empty());
        QVERIFY(!seen); // released when it closed
    }

    void editingThroughTheActionsSheetUpdatesTheAppointment() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        const Json booked = clinic.appointment(ana, "2025-03-05", "14:30", {}, QStringLiteral("Control"));

        AgendaScreenState agenda;
        agenda.attachLiveData(&agenda);
        await(agenda._load(false));
        // Three questions are asked in a row: the actions sheet, the form, and the time picker
        // opened from within the form. The answers are queued in that order: "edit", the script,
        // 16:05.
        clinic.ui().answer(QStringLiteral("edit"));
        // The values are copied out while the form is open, because it is released once it closes.
        QStringList opened;
        clinic.ui().answerWith([&opened](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<AppointmentFormState*>(state);
            // The stored values, as the form opens them.
            opened << form->title() << form->submitText() << form->timeText() << form->dateText()
                   << QString::number(form->patientIndex()) << form->reason();
            // The picker has to be answered before submit(), or the form would still hold 14:30
            // when it is saved.
            co_await form->_pickTime();
            form->chooseStatus(AppointmentStatuses::indexOf(QStringLiteral("confirmada")));
            form->submit();
            co_return QVariant();
        });
        clinic.ui().answer(QTime(16, 5));
        // Ends only when the sheet, the form, the save and the reload are done, so the screen's
        // own list can be read right after it.
        await(agenda._showActions(agenda.appointments().at(0)));

        QCOMPARE(opened, (QStringList{"Editar cita", "Actualizar", "14:30", "miércoles 5 de marzo de 2025",
                                      "0", "Control"}));
        QCOMPARE(clinic.ui().asked.size(), 3);
        const auto& sheet = clinic.ui().asked[0];
        QCOMPARE(sheet.kind, QStringLiteral("sheet"));
        QCOMPARE(entriesOf(sheet), (QStringList{"Editar cita", "WhatsApp recordatorio", "Eliminar"}));
        const JsonList stored = weekOnServer(clinic);
        // The same id shows that the stored appointment was changed, not replaced by a new one.
        QCOMPARE(json::text(stored[0], "id"), json::text(booked, "id"));
        QCOMPARE(json::text(stored[0], "hora"), QStringLiteral("16:05"));
        QCOMPARE(json::text(stored[0], "estado"), QStringLiteral("confirmada"));
        QCOMPARE(json::text(agenda.appointments().at(0), "hora"), QStringLiteral("16:05"));
    }

    // The patient has no phone, so the "whatsapp" entry is left out of the sheet even though the
    // appointment is a new one still to come.
    void actionsWithoutPhoneOfferNoReminder() {
        Clinic clinic(m_backend);
        const Json luis = clinic.patient("Luis Rojas", "40000002");
        clinic.appointment(luis, "2025-03-05", "11:00");
        AgendaScreenState agenda;
        await(agenda._load(false));
        // No answer was queued, which counts as dismissing the sheet.
        await(agenda._showActions(agenda.appointments().at(0))); // dismissed: nothing happens
        QCOMPARE(entriesOf(clinic.ui().lastOf("sheet"), {"key"}), (QStringList{"edit", "delete"}));
        QCOMPARE(clinic.ui().asked.size(), 1);
    }

    // A reminder is for an appointment still to come: the sheet offers it for a pending or a
    // confirmed one only, never for one completed, cancelled or already under way.
    void theReminderIsOfferedOnlyForAppointmentsToCome_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("keys");
        const QStringList withReminder{"edit", "whatsapp", "delete"};
        const QStringList without{"edit", "delete"};
        QTest::newRow("pendiente") << "pendiente" << withReminder;
        QTest::newRow("confirmada") << "confirmada" << withReminder;
        QTest::newRow("completada") << "completada" << without;
        QTest::newRow("cancelada") << "cancelada" << without;
        QTest::newRow("no_asistio") << "no_asistio" << without;
        QTest::newRow("en_sala") << "en_sala" << without;
        QTest::newRow("en_consulta") << "en_consulta" << without;
    }
    void theReminderIsOfferedOnlyForAppointmentsToCome() {
        QFETCH(QString, status);
        QFETCH(QStringList, keys);
        Clinic clinic(m_backend);
        // The patient has a phone in every row, so the status alone decides whether the reminder
        // is offered.
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        clinic.appointment(ana, "2025-03-05", "10:00", status);
        AgendaScreenState agenda;
        await(agenda._load(false));
        // Makes sure the backend kept the status that was asked for. Otherwise a row could pass
        // while testing another one.
        QCOMPARE(json::text(agenda.appointments().at(0), "estado"), status);
        await(agenda._showActions(agenda.appointments().at(0))); // dismissed: nothing happens
        QCOMPARE(entriesOf(clinic.ui().lastOf("sheet"), {"key"}), keys);
        QCOMPARE(clinic.ui().asked.size(), 1);
    }

    void cancellingSendsNothingAndReloadsNothing_data() {
        // A null QVariant stands for closing without a choice and false for pressing cancel. Both
        // must lead to the same result for the form and for the deletion.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("form cancelled") << "form" << QVariant(false);
        QTest::newRow("form dismissed") << "form" << QVariant();
        QTest::newRow("delete cancelled") << "delete" << QVariant(false);
        QTest::newRow("delete dismissed") << "delete" << QVariant();
        QTest::newRow("sheet dismissed") << "sheet" << QVariant();
    }
    void cancellingSendsNothingAndReloadsNothing() {
        QFETCH(QString, what);
        QFETCH(QVariant, answer);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.appointment(ana, "2025-03-05", "09:00");
        AgendaScreenState agenda;
        agenda.attachLiveData(&agenda);
        await(agenda._load(false));
        // Booked elsewhere after the load: a reload would bring it in.
        clinic.appointment(ana, "2025-03-05", "10:00");
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        clinic.ui().answer(answer);
        // Given an appointment, the form opens to edit it; with std::nullopt, as in the booking
        // tests, it opens for a new one.
        if (what == QLatin1String("form"))
            await(agenda._openForm(agenda.appointments().at(0)));
        else if (what == QLatin1String("delete"))
            await(agenda._deleteAppointment(agenda.appointments().at(0)));
        else
            await(agenda._showActions(agenda.appointments().at(0)));

        // One question and no more: a dismissed sheet must not go on to open a form or a
        // confirmation.
        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(bumps.count(), 0);
        // The screen still shows the one appointment it loaded while the server holds two. A
        // reload would have made it 2 and a deletion would have left the server with 1.
        QCOMPARE(agenda.appointments().size(), std::size_t(1));
        QCOMPARE(weekOnServer(clinic).size(), std::size_t(2));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void deletingAsksThenDeletesBumpsAndReloads() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.appointment(ana, "2025-03-05", "09:00");
        clinic.appointment(ana, "2025-03-05", "10:00");
        AgendaScreenState agenda;
        agenda.attachLiveData(&agenda);
        await(agenda._load(false));
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        // The first answer picks the entry in the sheet, the second confirms the deletion. With
        // only the first, the confirmation would count as dismissed and nothing would be deleted.
        clinic.ui().answer(QStringLiteral("delete"));
        clinic.ui().answer(true);
        // The first row of the day is the earliest, 09:00, so the 10:00 one has to be what
        // remains.
        await(agenda._showActions(agenda.dayModel()->appointments().at(0)));

        const ScriptedUi::Asked confirm = clinic.ui().lastOf("dialog");
        QCOMPARE(confirm.component, QStringLiteral("ConfirmDeleteDialog"));
        QCOMPARE(confirm.properties.value("title").toString(), QStringLiteral("Eliminar cita"));
        QCOMPARE(confirm.properties.value("message").toString(), QStringLiteral("¿Eliminar la cita de Ana Quispe?"));
        QCOMPARE(confirm.properties.value("confirmText").toString(), QStringLiteral("Eliminar"));
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(dayTimes(agenda), QStringList{"10:00"});
        QCOMPARE(weekOnServer(clinic).size(), std::size_t(1));
    }

    void aFailedChangeShowsItsTextAndReloadsNothing() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json booked = clinic.appointment(ana, "2025-03-05", "09:00");
        AgendaScreenState agenda;
        agenda.attachLiveData(&agenda);
        await(agenda._load(false));
        // Deleted straight on the server, so the screen still lists it and its own deletion is
        // bound to fail.
        await(clinic.repo().deleteAppointment(json::text(booked, "id"))); // gone meanwhile
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        clinic.ui().answer(true);
        await(agenda._deleteAppointment(agenda.appointments().at(0)));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Cita no encontrada"});
        QCOMPARE(bumps.count(), 0);
        // The stale row is still there. A reload would have left the list empty, because the
        // server no longer has the appointment.
        QCOMPARE(agenda.appointments().size(), std::size_t(1));
    }

    void aFailedSilentLoadKeepsTheDataAndShowsNothing() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        clinic.appointment(ana, "2025-03-05", "09:00");
        AgendaScreenState agenda;
        await(agenda._load(false));
        // Without a session the next requests are refused, which makes a load fail while the
        // screen still holds good data.
        await(clinic.providers->auth()->signOut());

        QSignalSpy loading(&agenda, &AgendaScreenState::loadingChanged);
        // The argument true makes the load silent: its failure changes neither the loading flag
        // nor the lists and gives no message.
        await(agenda._load(true));
        QCOMPARE(loading.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
        QCOMPARE(agenda.appointments().size(), std::size_t(1));
        QCOMPARE(agenda.patients().size(), std::size_t(1));

        // A non-silent one reports the failure and still keeps the lists.
        await(agenda._load(false));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Sesión expirada. Inicie sesión de nuevo."});
        QCOMPARE(agenda.appointments().size(), std::size_t(1));
        // A failed load must clear the flag too, or the screen would stay in its waiting state.
        QVERIFY(!agenda.loading());
    }

    void aReplyAfterTheScreenClosedChangesNothing() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        const Json booked = clinic.appointment(ana, "2025-03-05", "09:00");

        // A load in flight when the screen goes.
        auto* agenda = new AgendaScreenState;
        agenda->attachLiveData(agenda);
        // A QCoro task starts running when it is called and returns at its first suspension, so
        // the request is already on its way when the state is deleted on the next line.
        QCoro::Task<> load = agenda->_load(false);
        delete agenda;
        // Awaiting after the delete lets the rest of the coroutine run. It must notice that the
        // state is gone before it touches any member. The task is moved because it cannot be
        // copied.
        await(std::move(load));

        // A deletion whose failure arrives after the screen went.
        agenda = new AgendaScreenState;
        await(agenda->_load(false));
        // A copy, since the list it comes from disappears with the state while the deletion is
        // still under way.
        const Json shown = agenda->appointments().at(0);
        await(clinic.repo().deleteAppointment(json::text(booked, "id")));
        clinic.ui().answer(true);
        QCoro::Task<> removal = agenda->_deleteAppointment(shown);
        delete agenda;
        await(std::move(removal));

        // The second deletion fails, as its appointment is already gone. With the screen open that
        // would show "Cita no encontrada"; here nobody is left to read it.
        QVERIFY(clinic.ui().messages.isEmpty());
        // No listener is left behind.
        clinic.providers->liveData()->bump();
    }

    // A page is taken down before its state is deleted (kept alive here to show it): the reply
    // that arrives in between shows nothing, and the state no longer listens to the live refresh.
    void aReplyAfterThePageWasTakenDownChangesNothing() {
        // Data requests go to a server that holds them until told to drop them.
        QTcpServer holding;
        // No port is given, so the system picks a free one, which is then read back for the
        // Clinic's address.
        QVERIFY(holding.listen(QHostAddress::LocalHost));
        Clinic clinic(m_backend, QStringLiteral("http://127.0.0.1:%1").arg(holding.serverPort()));
        Workspace workspace(clinic);
        const apptest::AppWindow& app = workspace.app;
        DashboardShellState* shell = workspace.shell;

        // The false asks for the state without waiting for its load, which cannot end while the
        // server holds the reply.
        QPointer<AgendaScreenState> agenda = workspace.show<AgendaScreenState>(AppSection::agenda, false);
        QVERIFY(agenda);
        QVERIFY(agenda->loading()); // its first load is held
        // Taken from its parent and given C++ ownership, the state is deleted neither with the
        // page nor by the QML engine. From here the test owns it and has to delete it at the end.
        agenda->setParent(nullptr);
        QQmlEngine::setObjectOwnership(agenda, QQmlEngine::CppOwnership);
        // The clinic screen shows its own failed load in its view, never as a message.
        shell->selectSection(int(AppSection::clinic));
        // The page is taken down through the event loop, not at once. The held requests may only
        // be dropped after that, or the failure would reach a page still in place.
        QVERIFY(QTest::qWaitFor([&] { return agenda->pageGone(); }, 5000));

        // Every held request fails now.
        QTest::qWait(100);
        // Aborting the connections makes the requests waiting on them fail. The pause before lets
        // the connections arrive, as only those already pending are returned here.
        while (QTcpSocket* socket = holding.nextPendingConnection())
            socket->abort();
        // With the server closed, a request sent from now on is refused as well. The longer
        // settling after it gives the failures time to be delivered.
        holding.close();
        app.settle(500);
        // value(0) gives an empty message when the list is empty, so the text for the report can
        // be built without an index out of range.
        QVERIFY2(clinic.ui().messages.isEmpty(), qPrintable(clinic.ui().messages.value(0).text));
        QVERIFY(agenda->loading()); // the failed reply was not applied
        delete agenda;
    }

    // The user leaves the section while a dialog is open, and the dialog then answers "save" or
    // "Eliminar": the state lingers a moment (kept alive here to show it), and sends nothing.
    void aDialogAnsweredAfterThePageWasTakenDownSendsNothing_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("booking") << "form";
        QTest::newRow("deletion") << "delete";
    }
    void aDialogAnsweredAfterThePageWasTakenDownSendsNothing() {
        QFETCH(QString, what);
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001");
        clinic.appointment(ana, "2025-03-05", "09:00");
        Workspace workspace(clinic);
        QPointer<AgendaScreenState> agenda = workspace.show<AgendaScreenState>(AppSection::agenda);
        QVERIFY(agenda);
        // As the state must outlive its page here, the test takes over its ownership and deletes
        // it itself.
        agenda->setParent(nullptr);
        QQmlEngine::setObjectOwnership(agenda, QQmlEngine::CppOwnership);
        DashboardShellState* shell = workspace.shell;

        // The captures are references, which holds because the script runs inside one of the two
        // awaits below, while these locals still exist.
        clinic.ui().answerWith([&](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            // The user leaves while the question is still open. The answer is held back until the
            // page is down, so it always comes too late.
            shell->selectSection(int(AppSection::clinicalRecords));
            const bool gone = QTest::qWaitFor([&] { return agenda->pageGone(); }, 5000);
            // For a booking the script receives the form and fills it in. For a deletion the cast
            // gives null and only the returned value counts.
            if (auto* form = qobject_cast<AppointmentFormState*>(state)) {
                // A patient is chosen so that the form is valid and would save. Without one it
                // would send nothing for another reason and the test would prove little.
                form->choosePatient(0);
                form->submit();
            }
            // True confirms the deletion. Had the page not gone in time this would be false, and
            // the check on pageGone() after the await would fail too.
            co_return QVariant(gone);
        });
        if (what == QLatin1String("form"))
            await(agenda->_openForm(std::nullopt));
        else
            await(agenda->_deleteAppointment(agenda->appointments().at(0)));

        QVERIFY(agenda->pageGone());
        // Still the one appointment: a booking would have made it two, a deletion none.
        QCOMPARE(weekOnServer(clinic).size(), std::size_t(1));
        QVERIFY2(clinic.ui().messages.isEmpty(), qPrintable(clinic.ui().messages.value(0).text));
        delete agenda;
    }

    void oneReminderOpensTheLinkThenRecordsIt() {
        Clinic clinic(m_backend);
        // The clinic's name in the reminder comes from the branding, so it is set before the link
        // is built. Its accent also tests the encoding.
        Json profile = Json::object();
        profile["clinicName"] = "Clínica Sol";
        clinic.providers->branding()->_apply(profile);
        const Json ana = clinic.patient("Ana", "40000001", "987654321");
        const Json booked = clinic.appointment(ana, "2025-03-06", "09:30");
        AgendaScreenState agenda;
        await(agenda._load(false));
        QCOMPARE(agenda.pendingReminders().size(), std::size_t(1));
        QCOMPARE(agenda.pendingTitle(), QStringLiteral("1 recordatorio(s) pendiente(s)"));

        QVERIFY(await(agenda._sendWhatsApp(booked)));
        QCOMPARE(clinic.ui().openedUrls.size(), 1);
        // The nine digits 987654321 get 51 in front. The encoded form is compared because there
        // each escape shows: the í of "Clínica" is two UTF-8 bytes, %C3%AD, and the colon of 09:30
        // is %3A.
        QCOMPARE(QString::fromLatin1(clinic.ui().openedUrls[0].toEncoded()),
                 QStringLiteral("https://wa.me/51987654321?text=Hola%20Ana%2C%20le%20recordamos%20su%20cita%20en%20"
                                "Cl%C3%ADnica%20Sol%20el%202025-03-06%20a%20las%2009%3A30.%20Confirme%20su%20"
                                "asistencia.%20Gracias."));
        // Recorded, then reloaded: it left the pending list.
        QVERIFY(agenda.pendingReminders().empty());
        QVERIFY(!agenda.hasPendingReminders());
        // The server is asked as well, so the empty list on the screen comes from a recorded
        // reminder and not just from a local removal.
        QVERIFY(await(clinic.repo().pendingReminders()).empty());
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    void aPhoneOfSeparatorsOnlyDoesNothing() {
        Clinic clinic(m_backend);
        AgendaScreenState agenda;
        Json appointment = Json::object();
        appointment["id"] = "x";
        appointment["pacienteTelefono"] = "--";
        // Nothing is opened, yet the result is true, because nothing was refused. That lets a walk
        // over several reminders go on past such a phone instead of stopping there.
        QVERIFY(await(agenda._sendWhatsApp(appointment)));
        QVERIFY(clinic.ui().openedUrls.isEmpty());
        QVERIFY(clinic.ui().messages.isEmpty());
        // hasPhone goes by there being some text, while the link needs digits. So "--" still gets
        // its button and pressing it does nothing.
        QVERIFY(AppointmentRow::from(appointment).hasPhone); // the button is still offered
    }

    void allRemindersSkipThePhonelessRecordTheRestThenTellSo() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        const Json luis = clinic.patient("Luis Rojas", "40000002", "912345678");
        const Json a1 = clinic.appointment(ana, "2025-03-05", "15:00");
        const Json a2 = clinic.appointment(luis, "2025-03-06", "08:00");
        AgendaScreenState agenda;
        await(agenda._load(false));
        QCOMPARE(agenda.pendingReminders().size(), std::size_t(2));
        // The backend lists only appointments with a phone; one without a usable phone is walked too.
        JsonList pending = agenda.pendingReminders();
        Json phoneless = a2;
        phoneless["id"] = "phoneless";
        phoneless["pacienteTelefono"] = " - ";
        // Placed between the two good ones, so the second link can open only if the walk goes on
        // after the phone without digits.
        pending.insert(pending.begin() + 1, phoneless);
        // Puts the altered list into the screen directly, since the server would not return such
        // an entry. The title then counts all three, usable phone or not.
        agenda.applyLoaded(agenda.appointments(), agenda.patients(), pending);
        QCOMPARE(agenda.pendingTitle(), QStringLiteral("3 recordatorio(s) pendiente(s)"));

        await(agenda._sendAllReminders());
        QCOMPARE(clinic.ui().openedUrls.size(), 2);
        QVERIFY(clinic.ui().openedUrls[0].toEncoded().startsWith("https://wa.me/51987654321?text=Hola%20Ana%20Quispe%2C"));
        QVERIFY(clinic.ui().openedUrls[1].toEncoded().startsWith("https://wa.me/51912345678?text=Hola%20Luis%20Rojas%2C"));
        QVERIFY(await(clinic.repo().pendingReminders()).empty());
        // One message for the whole walk, given at the end, and not one for each reminder sent.
        QCOMPARE(clinic.ui().messages.size(), 1);
        QCOMPARE(clinic.ui().messages[0].text, QStringLiteral("Recordatorios enviados por WhatsApp"));
        QCOMPARE(clinic.ui().messages[0].durationMs, 4000);
        QVERIFY(!agenda.sendingReminders());
        Q_UNUSED(a1);
    }

    void aLinkTheSystemRefusesStopsTheWalkWithoutRecording() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana Quispe", "40000001", "987654321");
        clinic.appointment(ana, "2025-03-05", "15:00");
        clinic.appointment(ana, "2025-03-06", "08:00");
        AgendaScreenState agenda;
        await(agenda._load(false));
        // From here every link is refused, as on a system with nothing to open it.
        clinic.ui().urlOpens = false;

        await(agenda._sendAllReminders());
        // The refused attempt is noted, so 1 means that the first link was tried and the second
        // never was.
        QCOMPARE(clinic.ui().openedUrls.size(), 1);
        // Both are still pending: a reminder is recorded only after its link has opened, so they
        // can be sent again later.
        QCOMPARE(await(clinic.repo().pendingReminders()).size(), std::size_t(2));
        QVERIFY(clinic.ui().messages.isEmpty());
        // The flag is cleared when the walk stops early too, or the screen would go on showing
        // that it is sending.
        QVERIFY(!agenda.sendingReminders());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included at the
// end of it, once the class is complete.
QTEST_MAIN(TestAgendaScreen)
#include "tst_agenda_screen.moc"
