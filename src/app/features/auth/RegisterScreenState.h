#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The registration page at "/auth/register": e-mail and password first, then the code the
// identity provider e-mailed; afterwards the user is sent to the login. It never signs in.
class RegisterScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(QString passwordToggleIcon READ passwordToggleIcon NOTIFY changed)
    Q_PROPERTY(QString passwordToggleText READ passwordToggleText NOTIFY changed)
    Q_PROPERTY(QString infoText READ infoText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString submitText READ submitText NOTIFY changed)

public:
    explicit RegisterScreenState(QObject* parent = nullptr);

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString code() const { return m_code; }
    void setEmail(const QString& value);
    void setPassword(const QString& value);
    void setCode(const QString& value);
    bool busy() const { return m_busy; }
    bool codeSent() const { return m_codeSent; }
    bool passwordHidden() const { return m_passwordHidden; }
    QString passwordToggleIcon() const;
    // The eye button has no tooltip; this names it for screen readers.
    QString passwordToggleText() const;
    QString infoText() const { return m_infoText; }
    QString errorText() const { return m_errorText; }
    QString submitText() const;

    // "Registrarme" before the code was sent, "Confirmar" after.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void goToLogin();

    QCoro::Task<> _register();
    QCoro::Task<> _confirm();

Q_SIGNALS:
    void changed();

private:
    QString m_email;
    QString m_password;
    QString m_code;
    bool m_busy = false;
    bool m_codeSent = false;
    bool m_passwordHidden = true;
    QString m_infoText;
    QString m_errorText;
};
