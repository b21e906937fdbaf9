/*
 * Registers an account in two steps on one page: sign up with e-mail and password, then confirm
 * with the code sent by mail. m_codeSent decides which step submit runs and which text its button
 * shows. Both steps clear the old error, mark the page busy and, if it is still shown after the
 * wait, publish the result.
 */
#include "features/auth/RegisterScreenState.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "routing/Router.h"
#include "screen/Outcome.h"
#include "screen/StillShown.h"
#include "ui/Assign.h"
#include "ui/Ui.h"

#include <QPointer>

RegisterScreenState::RegisterScreenState(QObject* parent) : QObject(parent) {
}

void RegisterScreenState::setEmail(const QString& value) {
    // The account's e-mail is fixed once the code was sent.
    if (value == m_email || m_codeSent)
        return;
    m_email = value;
    Q_EMIT changed();
}

void RegisterScreenState::setPassword(const QString& value) {
    if (assign(m_password, value))
        Q_EMIT changed();
}

void RegisterScreenState::setCode(const QString& value) {
    if (assign(m_code, value))
        Q_EMIT changed();
}

QString RegisterScreenState::passwordToggleIcon() const {
    return m_passwordHidden ? QStringLiteral("eye") : QStringLiteral("eye_off");
}

QString RegisterScreenState::passwordToggleText() const {
    return m_passwordHidden ? QStringLiteral("Mostrar contraseña") : QStringLiteral("Ocultar contraseña");
}

QString RegisterScreenState::submitText() const {
    return m_codeSent ? QStringLiteral("Confirmar") : QStringLiteral("Registrarme");
}

void RegisterScreenState::submit() {
    if (m_codeSent)
        _confirm();
    else
        _register();
}

void RegisterScreenState::togglePasswordHidden() {
    m_passwordHidden = !m_passwordHidden;
    Q_EMIT changed();
}

void RegisterScreenState::goToLogin() {
    AppProviders::instance().router()->go(QStringLiteral("/auth/login"));
}

QCoro::Task<> RegisterScreenState::_register() {
    const StillShown shown(this);
    m_busy = true;
    m_errorText.clear();
    m_infoText.clear();
    Q_EMIT changed();

    const Outcome<void> signedUp =
        co_await attempt(AppProviders::instance().auth()->signUp(m_email, m_password));
    if (!shown)
        co_return;
    if (!signedUp) {
        m_errorText = signedUp.error;
    } else {
        // From here on submit confirms instead of registering, and setEmail ignores edits, so the
        // code is checked against the address that signed up.
        m_codeSent = true;
        m_infoText = QStringLiteral("Revisa tu correo e ingresa el código de verificación.");
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> RegisterScreenState::_confirm() {
    const StillShown shown(this);
    m_busy = true;
    // Unlike _register, this leaves m_infoText alone, so the hint to enter the code stays visible
    // during the check and after a failed one.
    m_errorText.clear();
    Q_EMIT changed();

    const Outcome<void> confirmed =
        co_await attempt(AppProviders::instance().auth()->confirmSignUp(m_email, m_code));
    if (!shown)
        co_return;
    if (!confirmed) {
        // m_codeSent stays true, so the next submit tries a code again without a new sign-up.
        m_errorText = confirmed.error;
    } else {
        AppProviders::instance().ui()->showMessage(
            QStringLiteral("Cuenta verificada. Ya puedes iniciar sesión."));
        AppProviders::instance().router()->go(QStringLiteral("/auth/login"));
        // Navigation can destroy this page, and the lines after the branch write to its members,
        // so shown is tested a second time.
        if (!shown)
            co_return;
    }
    m_busy = false;
    Q_EMIT changed();
}
