/*
 * Opens the invite and new location dialogs and keeps their typed values in a form, from which the
 * payload is taken on a true answer. Both share one opening routine that creates the state, waits
 * for the dialog and destroys the state afterwards.
 */
#include "features/clinic/ClinicDialogs.h"

#include "di/AppProviders.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

namespace {

// Opens the dialog on its state; the payload only when the dialog answered true.
template <typename State>
QCoro::Task<std::optional<Json>> openForPayload(QLatin1String component, QObject* owner) {
    // The owner may be destroyed while the dialog is open and take the state with it; the guarded
    // pointer then turns null, no payload is read and the delete does nothing.
    QPointer<State> form = new State(owner);
    const QVariant answer = co_await AppProviders::instance().ui()->dialog(component, form.data());
    std::optional<Json> payload;
    // A dismissed dialog may answer with no bool at all, so the type is checked before the value.
    if (form && answer.typeId() == QMetaType::Bool && answer.toBool())
        payload = form->payload();
    delete form.data();
    co_return payload;
}

} // namespace

void InviteMemberState::setNombre(const QString& value) {
    if (value == m_form.nombre)
        return;
    m_form.nombre = value;
    Q_EMIT changed();
}

void InviteMemberState::setEmail(const QString& value) {
    if (value == m_form.email)
        return;
    m_form.email = value;
    Q_EMIT changed();
}

void InviteMemberState::chooseRole(const QString& value) {
    // The form decides which role results, so the roles before and after are compared, not the
    // argument.
    const QString before = m_form.role();
    m_form.chooseRole(value);
    if (m_form.role() != before)
        Q_EMIT changed();
}

QCoro::Task<std::optional<Json>> InviteMemberDialog::open(QObject* owner) {
    return openForPayload<InviteMemberState>(component::inviteMemberDialog, owner);
}

void NewLocationState::setNombre(const QString& value) {
    if (value == m_form.nombre)
        return;
    m_form.nombre = value;
    Q_EMIT changed();
}

void NewLocationState::setDireccion(const QString& value) {
    if (value == m_form.direccion)
        return;
    m_form.direccion = value;
    Q_EMIT changed();
}

QCoro::Task<std::optional<Json>> NewLocationDialog::open(QObject* owner) {
    return openForPayload<NewLocationState>(component::newLocationDialog, owner);
}
