#include "features/agenda/AgendaScreenState.h"

#include "di/AppProviders.h"
#include "features/shared/ChangeOutcome.h"
#include "domain/Appointments.h"
#include "domain/Formats.h"
#include "features/agenda/AppointmentFormState.h"
#include "features/shared/ActionSheet.h"
#include "features/shared/ConfirmDelete.h"
#include "features/shared/Gather.h"
#include "net/Errors.h"
#include "services/ClinicBranding.h"
#include "services/SanviraRepository.h"
#include "ui/Ui.h"

#include <QPointer>
#include <QUrl>

AgendaScreenState::AgendaScreenState(QObject* parent) : QObject(parent) {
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

void AgendaScreenState::start() {
    attachLiveData(this);
    onLiveRefresh();
}

void AgendaScreenState::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void AgendaScreenState::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT remindersChanged();
}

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
    m_appointments = std::move(appointments);
    m_patients = std::move(patients);
    m_pending = std::move(pending);
    redraw();
    Q_EMIT remindersChanged();
}

void AgendaScreenState::selectDay(int index) {
    const auto days = agenda::weekDays(weekStart());
    if (index >= 0 && index < int(days.size()))
        _selectDay(days[std::size_t(index)]);
}

void AgendaScreenState::_selectDay(const QDate& day) {
    // The whole week is loaded already: nothing to fetch.
    m_selected = day;
    redraw();
}

void AgendaScreenState::showActions(int row) {
    if (const Json* appointment = m_dayModel.appointmentAt(row))
        _showActions(*appointment);
}

void AgendaScreenState::sendWhatsApp(int row) {
    if (const Json* appointment = m_dayModel.appointmentAt(row))
        _sendWhatsApp(*appointment);
}

QCoro::Task<> AgendaScreenState::_load(bool silent) {
    QPointer<AgendaScreenState> self(this);
    if (!silent)
        setLoading(true);
    const QDate requestedWeek = weekStart();
    const agenda::WeekRange range = agenda::weekRange(requestedWeek);
    SanviraRepository* repository = AppProviders::instance().repository();

    // The three requests run at the same time; their results are applied together.
    auto first = std::make_shared<FirstFailure>();
    auto appointmentsTask = catchingFailure(repository->appointments(range.from, range.to), first);
    auto patientsTask = catchingFailure(repository->patients(), first);
    auto pendingTask = catchingFailure(repository->pendingReminders(), first);
    std::optional<JsonList> appointments = co_await std::move(appointmentsTask);
    std::optional<JsonList> patients = co_await std::move(patientsTask);
    std::optional<JsonList> pending = co_await std::move(pendingTask);
    if (!self || self->pageGone())
        co_return;

    if (appointments && patients && pending) {
        // A reply for a week the user has left is dropped: the load of the shown week follows it.
        if (requestedWeek == weekStart())
            applyLoaded(std::move(*appointments), std::move(*patients), std::move(*pending));
    } else if (!silent) {
        AppProviders::instance().ui()->showMessage(errorText(first->failure));
    }
    if (!silent)
        setLoading(false);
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
    QPointer<AgendaScreenState> self(this);
    const std::optional<Json> payload = co_await AppointmentFormDialog::show(existing, m_selected, m_patients);
    if (!self || !payload)
        co_return;

    SanviraRepository* repository = AppProviders::instance().repository();
    std::exception_ptr failure;
    try {
        if (existing)
            co_await repository->updateAppointment(json::text(*existing, "id"), *payload);
        else
            co_await repository->createAppointment(*payload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!changeSucceeded(self, failure))
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<> AgendaScreenState::_showActions(Json appointment) {
    QPointer<AgendaScreenState> self(this);
    QList<ActionSheetEntry> entries{{QStringLiteral("edit"), QStringLiteral("Editar cita"), QStringLiteral("edit")}};
    if (!json::text(appointment, "pacienteTelefono").isEmpty())
        entries.push_back({QStringLiteral("whatsapp"), QStringLiteral("WhatsApp recordatorio"), QStringLiteral("chat")});
    entries.push_back({QStringLiteral("delete"), QStringLiteral("Eliminar"), QStringLiteral("delete"), true});
    const AppointmentRow row = AppointmentRow::from(appointment);
    const QString sheetTitle = row.hora.isEmpty() ? row.pacienteNombre : row.hora + QStringLiteral(" · ") + row.pacienteNombre;

    const QString chosen = co_await showActionSheet(sheetTitle, entries);
    if (!self || self->pageGone())
        co_return;
    if (chosen == QLatin1String("edit"))
        co_await _openForm(appointment);
    else if (chosen == QLatin1String("whatsapp"))
        co_await _sendWhatsApp(appointment);
    else if (chosen == QLatin1String("delete"))
        co_await _deleteAppointment(appointment);
}

QCoro::Task<> AgendaScreenState::_deleteAppointment(Json appointment) {
    QPointer<AgendaScreenState> self(this);
    const bool confirmed =
        co_await confirmDelete(AppointmentDeleteDialog::title(), AppointmentDeleteDialog::message(appointment));
    if (!self || !confirmed)
        co_return;

    std::exception_ptr failure;
    try {
        co_await AppProviders::instance().repository()->deleteAppointment(json::text(appointment, "id"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!changeSucceeded(self, failure))
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<bool> AgendaScreenState::_sendWhatsApp(Json appointment) {
    QPointer<AgendaScreenState> self(this);
    AppProviders& providers = AppProviders::instance();
    const std::optional<QString> link =
        reminders::link(appointment, providers.branding()->displayName(), providers.config().whatsappBaseUrl);
    if (!link)
        co_return true; // no digits: nothing opened, sent or shown

    // The link is already percent-encoded: taken as it is, not encoded again.
    const QUrl url = QUrl::fromEncoded(link->toUtf8(), QUrl::StrictMode);
    bool handed = false;
    try {
        handed = co_await providers.ui()->openUrl(url);
    } catch (...) {
        handed = false;
    }
    if (!self || !handed)
        co_return false;

    // Recording it is best effort: on failure the appointment stays pending and may be reminded again.
    bool recorded = false;
    try {
        co_await AppProviders::instance().repository()->markReminderSent(json::text(appointment, "id"));
        recorded = true;
    } catch (...) {
    }
    if (!self || self->pageGone())
        co_return false;
    if (recorded)
        co_await _load(true);
    co_return bool(self);
}

QCoro::Task<> AgendaScreenState::_sendAllReminders() {
    QPointer<AgendaScreenState> self(this);
    if (m_sending)
        co_return;
    // The list of the moment "Enviar" is pressed: reloads on the way do not change the walk.
    const JsonList walk = m_pending;
    setSending(true);
    for (const Json& appointment : walk) {
        const bool goOn = co_await _sendWhatsApp(appointment);
        if (!self || self->pageGone())
            co_return;
        if (!goOn) {
            setSending(false);
            co_return;
        }
    }
    setSending(false);
    AppProviders::instance().ui()->showMessage(reminders::allSentMessage(), Ui::kMessageDurationMs);
}
