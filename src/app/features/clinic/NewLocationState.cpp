/*
 * Opens the new location dialog on a fresh form state and hands back its payload.
 */
#include "features/clinic/NewLocationState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "ui/Components.h"

QCoro::Task<std::optional<Json>> NewLocationDialog::open(QObject* owner) {
    return openForm(component::newLocationDialog, new NewLocationState(owner), &NewLocationState::payload);
}
