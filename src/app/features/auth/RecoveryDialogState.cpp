#include "features/auth/RecoveryDialogState.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "net/Errors.h"
#include "ui/Ui.h"

#include <QPointer>

RecoveryDialogState::RecoveryDialogState(QString email, QObject* parent)
    : DialogState(parent), m_email(std::move(email)) {
}

void RecoveryDialogState::setEmail(const QString& value) {
    if (value == m_email)
        return;
    m_email = value;
    Q_EMIT changed();
}

void RecoveryDialogState::setCode(const QString& value) {
    if (value == m_code)
        return;
    m_code = value;
    Q_EMIT changed();
}

void RecoveryDialogState::setNewPassword(const QString& value) {
    if (value == m_newPassword)
        return;
    m_newPassword = value;
    Q_EMIT changed();
}

QString RecoveryDialogState::title() const {
    return m_confirming ? QStringLiteral("Nueva contraseña") : QStringLiteral("Recuperar contraseña");
}

QString RecoveryDialogState::submitText() const {
    return m_confirming ? QStringLiteral("Guardar") : QStringLiteral("Enviar código");
}

void RecoveryDialogState::submit() {
    if (m_confirming)
        _save();
    else
        _sendCode();
}

QCoro::Task<> RecoveryDialogState::_sendCode() {
    QPointer<RecoveryDialogState> self(this);
    std::exception_ptr failure;
    try {
        co_await AppProviders::instance().auth()->forgotPassword(m_email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        AppProviders::instance().ui()->showMessage(errorText(failure));
        co_return;
    }
    m_confirming = true;
    Q_EMIT changed();
}

QCoro::Task<> RecoveryDialogState::_save() {
    QPointer<RecoveryDialogState> self(this);
    std::exception_ptr failure;
    try {
        co_await AppProviders::instance().auth()->confirmPassword(m_email, m_code, m_newPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        AppProviders::instance().ui()->showMessage(errorText(failure));
        co_return;
    }
    finish(true);
}
