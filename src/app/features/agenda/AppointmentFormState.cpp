/*
 * Holds the values of the appointment dialog while it is open and turns them into a write payload
 * on save. Choices and pickers write into m_form and emit changed, which makes the page read the
 * derived texts and indexes again. submit checks the form, stores the payload and closes the
 * dialog; AppointmentFormDialog::open then hands that payload to its caller.
 */
#include "features/agenda/AppointmentFormState.h"

#include "di/AppProviders.h"
#include "domain/Appointments.h"
#include "screen/Opened.h"
#include "screen/StillShown.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

// The options are built from the member m_patients, not from the moved-out parameter, which works
// because m_patients is declared before m_patientOptions.
AppointmentFormState::AppointmentFormState(std::optional<Json> existing, QDate initialDate, JsonList patients,
                                           QObject* parent)
    : DialogState(parent), m_form(std::move(existing), initialDate), m_patients(std::move(patients)),
      m_patientOptions(AppointmentForm::patientOptions(m_patients)) {}

QVariantList AppointmentFormState::statusOptions() const {
    return AppointmentStatuses::options();
}

QString AppointmentFormState::patientText() const {
    // The index comes from m_patients but is used on m_patientOptions, so both must keep the same
    // order. A negative index means the patient is not listed.
    const int index = patientIndex();
    if (index >= 0)
        return m_patientOptions.at(index).toMap().value(QStringLiteral("label")).toString();
    return m_form.patientName();
}

QString AppointmentFormState::statusText() const {
    return AppointmentStatuses::label(m_form.status());
}

void AppointmentFormState::setReason(const QString& value) {
    // An unchanged text emits nothing, so a field writing back the value it was just given causes
    // no further update.
    if (value == m_form.reason())
        return;
    m_form.setReason(value);
    Q_EMIT changed();
}

void AppointmentFormState::choosePatient(int index) {
    if (index < 0 || index >= m_patientOptions.size())
        return;
    const QString id = m_patientOptions.at(index).toMap().value(QStringLiteral("value")).toString();
    m_form.choosePatient(id, m_patients);
    Q_EMIT changed();
}

void AppointmentFormState::chooseStatus(int index) {
    const auto& all = AppointmentStatuses::all();
    if (index < 0 || index >= all.size())
        return;
    m_form.chooseStatus(all.at(index).code);
    Q_EMIT changed();
}

// The error text is refreshed on each attempt, so a message from an earlier try disappears once a
// patient is chosen.
bool AppointmentFormState::submit() {
    m_patientError = m_form.patientError().value_or(QString());
    Q_EMIT changed();
    std::optional<Json> payload = m_form.submit();
    if (!payload)
        return false;
    // Stored before finish, because the payload is read through submitted() once the dialog has
    // closed.
    m_submitted = std::move(payload);
    finish(true);
    return true;
}

QCoro::Task<> AppointmentFormState::_pickDate() {
    const StillShown shown(this);
    const std::optional<QDate> picked = co_await AppProviders::instance().ui()->pickDate(
        m_form.date(), m_form.firstPickableDate(), m_form.lastPickableDate());
    // The dialog may have closed while the picker was open; a picker left without a choice keeps
    // the current date.
    if (!shown || !picked)
        co_return;
    m_form.setDate(*picked);
    Q_EMIT changed();
}

QCoro::Task<> AppointmentFormState::_pickTime() {
    const StillShown shown(this);
    const std::optional<QTime> picked =
        co_await AppProviders::instance().ui()->pickTime(QTime(m_form.hour(), m_form.minute()));
    if (!shown || !picked)
        co_return;
    m_form.setTime(picked->hour(), picked->minute());
    Q_EMIT changed();
}

QCoro::Task<std::optional<Json>> AppointmentFormDialog::open(std::optional<Json> existing, QDate initialDate,
                                                             JsonList patients, QObject* owner) {
    // Only a save that passed the check answers a payload.
    return openForm(component::appointmentFormDialog,
                    new AppointmentFormState(std::move(existing), initialDate, std::move(patients), owner),
                    &AppointmentFormState::submitted);
}
