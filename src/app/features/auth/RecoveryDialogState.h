#pragma once

#include "ui/DialogState.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The password-recovery dialog: stage "request" asks for the e-mail and sends the code; stage
// "confirm" takes the code and the new password. Failures are transient messages and leave the
// stage as it was; a successful save finishes the dialog with true. No busy state, no checks.
class RecoveryDialogState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the login screen")
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString submitText READ submitText NOTIFY changed)

public:
    explicit RecoveryDialogState(QString email, QObject* parent = nullptr);

    QString email() const { return m_email; }
    QString code() const { return m_code; }
    QString newPassword() const { return m_newPassword; }
    void setEmail(const QString& value);
    void setCode(const QString& value);
    void setNewPassword(const QString& value);
    QString stage() const { return m_confirming ? QStringLiteral("confirm") : QStringLiteral("request"); }
    bool confirming() const { return m_confirming; }
    QString title() const;
    QString submitText() const;

    // "Enviar código" in stage request, "Guardar" in stage confirm.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel() { finish(); }

    QCoro::Task<> _sendCode();
    QCoro::Task<> _save();

Q_SIGNALS:
    void changed();

private:
    QString m_email;
    QString m_code;
    QString m_newPassword;
    bool m_confirming = false;
};

// The recovery dialog (RecoveryDialog.qml) over the login, with its own copy of the e-mail (editing
// it leaves the login field alone); it closes when `owner` goes.
struct RecoveryDialog {
    // True once a new password was saved.
    static QCoro::Task<bool> open(QString email, QObject* owner);
};
