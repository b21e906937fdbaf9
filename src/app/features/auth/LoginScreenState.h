#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The login page at "/auth/login": sign-in with e-mail and password, the way to the registration,
// and password recovery in a two-stage dialog (RecoveryDialogState). No checks of its own: the
// identity provider's answer is shown.
class LoginScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString passwordToggleText READ passwordToggleText NOTIFY changed)
    Q_PROPERTY(QString passwordToggleIcon READ passwordToggleIcon NOTIFY changed)

public:
    explicit LoginScreenState(QObject* parent = nullptr);

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    void setEmail(const QString& value);
    void setPassword(const QString& value);
    bool busy() const { return m_busy; }
    bool passwordHidden() const { return m_passwordHidden; }
    QString errorText() const { return m_errorText; }
    QString passwordToggleText() const;
    QString passwordToggleIcon() const;

    // Started by the button and by Enter in the password field (also while one runs).
    Q_INVOKABLE void submit();
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void goToRegister();

    QCoro::Task<> _submit();
    QCoro::Task<> _forgotPassword();

Q_SIGNALS:
    void changed();

private:
    QString m_email;
    QString m_password;
    bool m_busy = false;
    bool m_passwordHidden = true;
    QString m_errorText;
};
