#include "features/clinic/NewLocationState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "ui/Assign.h"
#include "ui/Components.h"

void NewLocationState::setNombre(const QString& value) {
    if (assign(m_form.nombre, value))
        Q_EMIT changed();
}

void NewLocationState::setDireccion(const QString& value) {
    if (assign(m_form.direccion, value))
        Q_EMIT changed();
}

QCoro::Task<std::optional<Json>> NewLocationDialog::open(QObject* owner) {
    return openForm(component::newLocationDialog, new NewLocationState(owner), &NewLocationState::payload);
}
