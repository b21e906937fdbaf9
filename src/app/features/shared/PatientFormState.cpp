/*
 * Holds the working copy of the patient form and tells the bound fields when it really changed.
 * Each edit goes into the same fields object, and changed() goes out only when a value differs.
 * Submitting stores the check results first, then closes the dialog only if they are clean.
 */
#include "features/shared/PatientFormState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "ui/Assign.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

PatientFormState::PatientFormState(const std::optional<Json>& existing, QObject* parent)
    : DialogState(parent), m_fields(existing) {}

void PatientFormState::setName(const QString& value) {
    if (assign(m_fields.name, value))
        Q_EMIT changed();
}

QString PatientFormState::editDocumentNumber(const QString& text) {
    const QString before = m_fields.documentNumber;
    const QString kept = m_fields.editDocumentNumber(text);
    if (kept != before)
        Q_EMIT changed();
    // Answered even when no signal went out: if the filter drops the typed character, the stored
    // text is unchanged and only this answer tells the caller what to show.
    return kept;
}

QString PatientFormState::editPhone(const QString& text) {
    const QString before = m_fields.phone;
    const QString kept = m_fields.editPhone(text);
    if (kept != before)
        Q_EMIT changed();
    return kept;
}

void PatientFormState::chooseType(const QString& code) {
    if (code.isEmpty() || code == m_fields.documentType)
        return;
    m_fields.setDocumentType(code);
    Q_EMIT changed();
}

bool PatientFormState::submit() {
    m_errors = m_fields.validate();
    Q_EMIT errorsChanged();
    if (!m_errors.ok())
        return false;
    finish(true);
    return true;
}

QCoro::Task<std::optional<Json>> PatientFormDialog::open(std::optional<Json> existing, QObject* owner) {
    return openForm(component::patientFormDialog, new PatientFormState(std::move(existing), owner),
                    &PatientFormState::payload);
}
