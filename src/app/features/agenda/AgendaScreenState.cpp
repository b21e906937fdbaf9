/*
 * Drives the weekly agenda: keeps one selected day, derives the shown week from it, and loads that
 * week's appointments together with the patients and the pending reminders. Changes of day or week
 * go through m_selected and redraw, which rebuilds the day strip and day list from the lists in
 * memory; changing week or returning to today then reloads. Edits and reminders are coroutines
 * that wait on dialogs, the system or the repository, so they hold a StillShown and test it before
 * touching the screen again.
 */
#include "features/agenda/AgendaScreenState.h"

#include "di/AppProviders.h"
#include "domain/Appointments.h"
#include "domain/Formats.h"
#include "features/agenda/AppointmentFormState.h"
#include "features/shared/ActionSheet.h"
#include "features/shared/ConfirmDeleteDialog.h"
#include "screen/Gather.h"
#include "services/ClinicBranding.h"
#include "services/OffThread.h"
#include "services/SanviraRepository.h"
#include "ui/Assign.h"
#include "ui/Ui.h"

#include <QUrl>

namespace {

struct Week {
    JsonList appointments;
    JsonList patients;
    JsonList pending;
};

// The three requests at the same time; the first failure to arrive fails the whole.
QCoro::Task<Week> fetchWeek(SanviraRepository* repository, agenda::WeekRange range) {
    // Shared by the three wrappers, and ordered by time rather than by the awaits below: if
    // patients fails before appointments does, the patients error is the one rethrown.
    auto first = std::make_shared<FirstFailure>();
    // QCoro tasks start when called, so all three requests are under way before the first
    // co_await. Awaiting each call where it is made would run them one after another.
    auto appointmentsTask = catchingFailure(repository->appointments(range.from, range.to), first);
    auto patientsTask = catchingFailure(repository->patients(), first);
    auto pendingTask = catchingFailure(repository->pendingReminders(), first);
    std::optional<JsonList> appointments = co_await std::move(appointmentsTask);
    std::optional<JsonList> patients = co_await std::move(patientsTask);
    std::optional<JsonList> pending = co_await std::move(pendingTask);
    // Must come before the dereferences below, which count on all three lists being present once
    // no failure is recorded.
    if (first->failure)
        std::rethrow_exception(first->failure);
    Week week;
    week.appointments = std::move(*appointments);
    week.patients = std::move(*patients);
    week.pending = std::move(*pending);
    co_return week;
}

} // namespace

AgendaScreenState::AgendaScreenState(QObject* parent) : ScreenState(parent) {
    // redraw reads m_selected, so the day is set first. The lists are still empty here, so the
    // week is drawn without appointments until a load fills it.
    m_selected = today();
    redraw();
}

QDate AgendaScreenState::today() const {
    return agenda::today(*AppProviders::instance().clock());
}

QDate AgendaScreenState::weekStart() const {
    // The selected day always lies in the shown week: moving weeks selects the new Monday.
    return agenda::startOfWeek(m_selected);
}

QString AgendaScreenState::selectedDayText() const {
    return DateFormat::longDate(m_selected);
}

QString AgendaScreenState::pendingTitle() const {
    return agenda::pendingRemindersTitle(qsizetype(m_pending.size()));
}

void AgendaScreenState::setSending(bool sending) {
    if (assign(m_sending, sending))
        Q_EMIT remindersChanged();
}

// Rebuilds what weekChanged announces from m_appointments and m_selected, without fetching. Just
// after a week change m_appointments still holds the earlier list, until the load replaces it.
void AgendaScreenState::redraw() {
    const agenda::WeekView view = agenda::buildWeek(m_appointments, m_selected, today());
    m_weekTitle = view.title;
    m_days.clear();
    for (const AgendaDayCell& cell : view.cells)
        m_days.push_back(cell.toVariantMap());
    m_dayModel.setAppointments(view.dayItems);
    Q_EMIT weekChanged();
}

void AgendaScreenState::applyLoaded(JsonList appointments, JsonList patients, JsonList pending) {
    replaceReleasingOld(m_appointments, std::move(appointments));
    replaceReleasingOld(m_patients, std::move(patients));
    replaceReleasingOld(m_pending, std::move(pending));
    redraw();
    // redraw signals only weekChanged, so the reminder properties need their own signal. The three
    // lists are in place before either signal goes out.
    Q_EMIT remindersChanged();
}

void AgendaScreenState::selectDay(int index) {
    const auto days = agenda::weekDays(weekStart());
    // Indexes outside the week are ignored. In a week starting Monday 6, index 2 selects Wednesday
    // 8.
    if (index >= 0 && index < int(days.size()))
        _selectDay(days[std::size_t(index)]);
}

void AgendaScreenState::_selectDay(const QDate& day) {
    // The whole week is loaded already: nothing to fetch.
    m_selected = day;
    redraw();
}

// The row is resolved now and the appointment passed on by value, so a reload that refills the
// model while the sheet is open cannot change which appointment the action applies to.
void AgendaScreenState::showActions(int row) {
    if (const Json* appointment = m_dayModel.appointmentAt(row))
        _showActions(*appointment);
}

void AgendaScreenState::sendWhatsApp(int row) {
    if (const Json* appointment = m_dayModel.appointmentAt(row))
        _sendWhatsApp(*appointment);
}

QCoro::Task<> AgendaScreenState::_load(bool silent) {
    // Taken before the wait, because m_selected can move meanwhile. Pressing next twice from
    // Monday 6 requests the 13th and then the 20th; if the reply for the 13th arrives after that,
    // it no longer matches weekStart().
    const QDate requestedWeek = weekStart();
    std::optional<Week> week =
        co_await runLoad(silent, fetchWeek(repository(), agenda::weekRange(requestedWeek)));
    // A reply for a week the user has left is dropped: the load of the shown week follows it.
    if (week && requestedWeek == weekStart())
        applyLoaded(std::move(week->appointments), std::move(week->patients), std::move(week->pending));
}

QCoro::Task<> AgendaScreenState::_shiftWeek(int delta) {
    m_selected = agenda::shiftWeek(weekStart(), delta);
    redraw();
    co_await _load(true);
}

QCoro::Task<> AgendaScreenState::_goToday() {
    m_selected = today();
    redraw();
    co_await _load(true);
}

QCoro::Task<> AgendaScreenState::_openForm(std::optional<Json> existing) {
    const StillShown shown = stillShown();
    const std::optional<Json> payload =
        co_await AppointmentFormDialog::open(existing, m_selected, m_patients, this);
    if (!shown || !payload)
        co_return;
    // An edit is written under the id of the appointment it started from; without one, the same
    // payload creates a new appointment.
    if (existing)
        co_await runChange(repository()->updateAppointment(json::text(*existing, "id"), *payload));
    else
        co_await runChange(repository()->createAppointment(*payload));
}

QCoro::Task<> AgendaScreenState::_showActions(Json appointment) {
    const StillShown shown = stillShown();
    const AppointmentRow row = AppointmentRow::from(appointment);
    enum class Action { edit, remind, remove };
    QList<SheetAction<Action>> actions;
    actions.append({Action::edit, {QStringLiteral("edit"), QStringLiteral("Editar cita"), QStringLiteral("edit")}});
    if (row.offersReminder)
        actions.append({Action::remind, {QStringLiteral("whatsapp"), reminderText(), QStringLiteral("chat")}});
    actions.append(
        {Action::remove, {QStringLiteral("delete"), QStringLiteral("Eliminar"), QStringLiteral("delete"), true}});
    const QString sheetTitle = row.time.isEmpty() ? row.patientName : row.time + QStringLiteral(" · ") + row.patientName;

    const std::optional<Action> chosen = co_await ActionSheet::choose(sheetTitle, actions);
    if (!shown || !chosen)
        co_return;
    switch (*chosen) {
    case Action::edit: co_await _openForm(appointment); break;
    case Action::remind: co_await _sendWhatsApp(appointment); break;
    case Action::remove: co_await _deleteAppointment(appointment); break;
    }
}

QCoro::Task<> AgendaScreenState::_deleteAppointment(Json appointment) {
    const StillShown shown = stillShown();
    const bool confirmed = co_await ConfirmDeleteDialog::open(AppointmentDeleteDialog::title(),
                                                              AppointmentDeleteDialog::message(appointment));
    if (!shown || !confirmed)
        co_return;
    co_await runChange(repository()->deleteAppointment(json::text(appointment, "id")));
}

// Opens the link first and records the reminder only after the system has taken it, so an
// appointment whose chat never opened is not marked as reminded.
QCoro::Task<bool> AgendaScreenState::_sendWhatsApp(Json appointment) {
    const StillShown shown = stillShown();
    AppProviders& providers = AppProviders::instance();
    const std::optional<QString> link =
        reminders::link(appointment, providers.branding()->displayName(), providers.config().whatsappBaseUrl);
    if (!link)
        co_return true; // no digits: nothing opened, sent or shown

    // The link is already percent-encoded: taken as it is, not encoded again.
    const QUrl url = QUrl::fromEncoded(link->toUtf8(), QUrl::StrictMode);
    // A failed call and an answer of false both count as not handed over.
    const Outcome<bool> handed = co_await attempt(ui()->openUrl(url));
    if (!shown || !handed.value.value_or(false))
        co_return false;

    // Recording it is best effort: on failure the appointment stays pending and may be reminded again.
    const Outcome<Json> recorded =
        co_await attempt(repository()->markReminderSent(json::text(appointment, "id")));
    if (!shown)
        co_return false;
    if (recorded)
        co_await _load(true);
    // The screen may go during the reload, so shown is read again here. A failed recording still
    // answers true, which lets the walk go on.
    co_return bool(shown);
}

QCoro::Task<> AgendaScreenState::_sendAllReminders() {
    const StillShown shown = stillShown();
    // A second press during a walk does nothing. The flag is set before the first wait, so two
    // walks cannot overlap.
    if (m_sending)
        co_return;
    // The list of the moment "Enviar" is pressed: reloads on the way do not change the walk.
    const JsonList walk = m_pending;
    setSending(true);
    for (const Json& appointment : walk) {
        const bool goOn = co_await _sendWhatsApp(appointment);
        if (!shown)
            co_return;
        // With three pending and the second link not opening, the first is sent, the third is not
        // tried and no closing message appears. Clearing the flag lets a new walk start.
        if (!goOn) {
            setSending(false);
            co_return;
        }
    }
    setSending(false);
    ui()->showMessage(reminders::allSentMessage(), Ui::kMessageDurationMs);
}
