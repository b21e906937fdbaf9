#pragma once

#include "di/AppProviders.h"
#include "net/Errors.h"
#include "ui/Ui.h"

#include <QPointer>

#include <exception>

// After a screen sent a change to the backend: whether it goes on (bumps the live data, reloads).
// A failure shows its text; a state whose page was taken down meanwhile changes nothing.
template <typename State>
bool changeSucceeded(const QPointer<State>& self, const std::exception_ptr& failure) {
    if (!self || self->pageGone())
        return false;
    if (failure) {
        AppProviders::instance().ui()->showMessage(errorText(failure));
        return false;
    }
    return true;
}
