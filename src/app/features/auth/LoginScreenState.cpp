/*
 * Runs the login page: passes the typed e-mail and password to the auth service, then either shows
 * the error or goes to the start route. Password recovery runs in its own dialog and returns here
 * only to announce success. Both flows are coroutines guarded by StillShown, since the page can go
 * while they wait.
 */
#include "features/auth/LoginScreenState.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "features/auth/RecoveryDialogState.h"
#include "routing/Router.h"
#include "screen/Outcome.h"
#include "screen/StillShown.h"
#include "ui/Assign.h"
#include "ui/Ui.h"

#include <QPointer>

LoginScreenState::LoginScreenState(QObject* parent) : QObject(parent) {
}

void LoginScreenState::setEmail(const QString& value) {
    if (assign(m_email, value))
        Q_EMIT changed();
}

void LoginScreenState::setPassword(const QString& value) {
    if (assign(m_password, value))
        Q_EMIT changed();
}

QString LoginScreenState::passwordToggleText() const {
    // Names what a press will do, not the current state: a hidden password offers "Mostrar".
    return m_passwordHidden ? QStringLiteral("Mostrar") : QStringLiteral("Ocultar");
}

QString LoginScreenState::passwordToggleIcon() const {
    return m_passwordHidden ? QStringLiteral("eye") : QStringLiteral("eye_off");
}

void LoginScreenState::submit() {
    // The returned task is dropped on purpose of use: a QCoro task starts at once and runs on
    // without its handle.
    _submit();
}

void LoginScreenState::forgotPassword() {
    _forgotPassword();
}

void LoginScreenState::togglePasswordHidden() {
    m_passwordHidden = !m_passwordHidden;
    Q_EMIT changed();
}

void LoginScreenState::goToRegister() {
    AppProviders::instance().router()->go(QStringLiteral("/auth/register"));
}

QCoro::Task<> LoginScreenState::_submit() {
    const StillShown shown(this);
    m_busy = true;
    // Cleared before the request, so an old error does not stay beside the busy state.
    m_errorText.clear();
    Q_EMIT changed();

    const Outcome<void> signedIn =
        co_await attempt(AppProviders::instance().auth()->signIn(m_email, m_password));
    if (!shown)
        co_return;
    if (!signedIn)
        m_errorText = signedIn.error;
    else
        AppProviders::instance().router()->go(QStringLiteral("/"));
    // Navigating away has destroyed the page.
    if (!shown)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> LoginScreenState::_forgotPassword() {
    const StillShown shown(this);
    const bool updated = co_await RecoveryDialog::open(m_email, this);
    if (!shown)
        co_return;
    if (updated)
        AppProviders::instance().ui()->showMessage(QStringLiteral("Contraseña actualizada. Inicie sesión."));
}
