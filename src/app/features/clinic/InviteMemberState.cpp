/*
 * Applies a role choice, signalling only when the role the form ends up with differs, and opens
 * the invitation dialog for its payload.
 */
#include "features/clinic/InviteMemberState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "ui/Components.h"

void InviteMemberState::chooseRole(const QString& value) {
    const QString before = m_form.role();
    m_form.chooseRole(value);
    if (m_form.role() != before)
        Q_EMIT changed();
}

QCoro::Task<std::optional<Json>> InviteMemberDialog::open(QObject* owner) {
    return openForm(component::inviteMemberDialog, new InviteMemberState(owner), &InviteMemberState::payload);
}
