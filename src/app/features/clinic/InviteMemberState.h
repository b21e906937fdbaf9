#pragma once

#include "domain/Clinic.h"
#include "features/clinic/PlainFormState.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// "Invitar miembro": name, e-mail and the role, starting at "Recepción". "Invitar" answers true,
// "Cancelar" false; nothing is checked here (the backend decides).
class InviteMemberState : public PlainFormState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the clinic screen")
    Q_PROPERTY(QVariantList roleOptions READ roleOptions CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(int roleIndex READ roleIndex NOTIFY changed)

public:
    explicit InviteMemberState(QObject* parent = nullptr) : PlainFormState(parent) {}

    QVariantList roleOptions() const { return clinic::InviteForm::roleOptions(); }

    QString name() const { return m_form.name; }
    void setName(const QString& value) { setField(m_form.name, value); }
    QString email() const { return m_form.email; }
    void setEmail(const QString& value) { setField(m_form.email, value); }
    QString role() const { return m_form.role(); }
    int roleIndex() const { return m_form.roleIndex(); }
    // A cleared choice falls back to "recepcion".
    Q_INVOKABLE void chooseRole(const QString& value);

    Json payload() const { return m_form.payload(); }

private:
    clinic::InviteForm m_form;
};

// The invitation dialog (InviteMemberDialog.qml), closed when `owner` goes.
struct InviteMemberDialog {
    // email, nombre, role when "Invitar" was pressed; nothing otherwise.
    static QCoro::Task<std::optional<Json>> open(QObject* owner);
};
