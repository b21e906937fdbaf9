/*
 * Recovers a password in two steps within one dialog: request a code by e-mail, then save a new
 * password with that code. m_confirming picks the step, and with it the title, the button text and
 * what submit runs. A failure is shown as a message and the typed values stay for another try.
 */
#include "features/auth/RecoveryDialogState.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "screen/Outcome.h"
#include "screen/StillShown.h"
#include "ui/Assign.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

RecoveryDialogState::RecoveryDialogState(QString email, QObject* parent)
    : DialogState(parent), m_email(std::move(email)) {
}

void RecoveryDialogState::setEmail(const QString& value) {
    if (assign(m_email, value))
        Q_EMIT changed();
}

void RecoveryDialogState::setCode(const QString& value) {
    if (assign(m_code, value))
        Q_EMIT changed();
}

void RecoveryDialogState::setNewPassword(const QString& value) {
    if (assign(m_newPassword, value))
        Q_EMIT changed();
}

QString RecoveryDialogState::title() const {
    return m_confirming ? QStringLiteral("Nueva contraseña") : QStringLiteral("Recuperar contraseña");
}

QString RecoveryDialogState::submitText() const {
    return m_confirming ? QStringLiteral("Guardar") : QStringLiteral("Enviar código");
}

void RecoveryDialogState::submit() {
    // The stage is read at the press, so the same button first sends the code and, after that
    // succeeds, saves the password.
    if (m_confirming)
        _save();
    else
        _sendCode();
}

QCoro::Task<> RecoveryDialogState::_sendCode() {
    const StillShown shown(this);
    const Outcome<void> sent = co_await attempt(AppProviders::instance().auth()->forgotPassword(m_email));
    if (!shown)
        co_return;
    if (!sent) {
        AppProviders::instance().ui()->showMessage(sent.error);
        co_return;
    }
    // Set only after the code went out. Nothing sets it back, so the dialog stays in the second
    // step until it closes.
    m_confirming = true;
    Q_EMIT changed();
}

QCoro::Task<> RecoveryDialogState::_save() {
    const StillShown shown(this);
    const Outcome<void> saved =
        co_await attempt(AppProviders::instance().auth()->confirmPassword(m_email, m_code, m_newPassword));
    if (!shown)
        co_return;
    if (!saved) {
        AppProviders::instance().ui()->showMessage(saved.error);
        co_return;
    }
    finish(true);
}

QCoro::Task<bool> RecoveryDialog::open(QString email, QObject* owner) {
    // The state starts with the caller's e-mail and has the owner as its parent. The local stays
    // in the coroutine frame until the dialog has answered.
    const Opened<RecoveryDialogState> dialog(new RecoveryDialogState(email, owner));
    const QVariant answer = co_await dialog.dialog(component::recoveryDialog);
    co_return accepted(answer);
}
