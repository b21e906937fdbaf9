/*
 * Holds what the user enters in the income dialog and closes it with a payload once the amount
 * reads. Edits go through the setters into the form object, which owns the rules, and changed
 * tells QML to read the values again. Submit is the gate: only after its check does the dialog
 * answer true, and the opener then takes the payload.
 */
#include "features/cash/IncomeFormState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "screen/StillShown.h"
#include "services/Clock.h"
#include "ui/Assign.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

// The options are built from the member list, since the parameter has been moved from by then;
// m_patients must therefore stay declared before m_patientOptions.
IncomeFormState::IncomeFormState(std::optional<Json> existing, const QDate& today, JsonList patients,
                                 QObject* parent)
    : DialogState(parent), m_form(std::move(existing), today), m_patients(std::move(patients)),
      m_patientOptions(IncomeForm::patientOptions(m_patients)) {}

void IncomeFormState::choosePatient(int index) {
    // Position 0 stands for no patient, so the options run one ahead of the list: with 3 patients,
    // 2 picks m_patients[1], while 0, -1 and 4 all give an empty id.
    const bool listed = index >= 1 && index <= int(m_patients.size());
    m_form.choosePatient(listed ? json::text(m_patients[std::size_t(index - 1)], "id") : QString());
    Q_EMIT changed();
}

void IncomeFormState::setAmount(const QString& value) {
    if (assign(m_form.amount, value))
        Q_EMIT changed();
}

void IncomeFormState::setDescription(const QString& value) {
    if (assign(m_form.description, value))
        Q_EMIT changed();
}

void IncomeFormState::chooseMethod(int index) {
    const QList<IncomeMethod>& methods = incomeMethods();
    m_form.chooseMethod(index >= 0 && index < methods.size() ? methods[index].code : QString());
    Q_EMIT changed();
}

QCoro::Task<> IncomeFormState::_pickDate() {
    const StillShown shown(this);
    const std::optional<QDate> picked = co_await AppProviders::instance().ui()->pickDate(
        m_form.date(), m_form.firstPickableDate(), m_form.lastPickableDate());
    if (!shown || !picked)
        co_return;
    m_form.setDate(*picked);
    Q_EMIT changed();
}

bool IncomeFormState::submit() {
    // An amount that reads yields an empty text, which also clears the error of an earlier press.
    m_amountError = m_form.amountError().value_or(QString());
    Q_EMIT errorsChanged();
    if (!m_amountError.isEmpty())
        return false;
    finish(true);
    return true;
}

QCoro::Task<std::optional<Json>> IncomeFormDialog::open(std::optional<Json> existing, JsonList patients,
                                                        QObject* owner) {
    const QDate today = AppProviders::instance().clock()->now().date();
    return openForm(component::incomeFormDialog,
                    new IncomeFormState(std::move(existing), today, std::move(patients), owner),
                    &IncomeFormState::payload);
}
