#pragma once

#include "domain/Clinic.h"
#include "features/clinic/PlainFormState.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// "Nueva sede": name and address. "Crear" answers true, "Cancelar" false.
class NewLocationState : public PlainFormState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the clinic screen")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)

public:
    explicit NewLocationState(QObject* parent = nullptr) : PlainFormState(parent) {}

    QString name() const { return m_form.name; }
    void setName(const QString& value) { setField(m_form.name, value); }
    QString address() const { return m_form.address; }
    void setAddress(const QString& value) { setField(m_form.address, value); }

    Json payload() const { return m_form.payload(); }

private:
    clinic::LocationForm m_form;
};

// The location dialog (NewLocationDialog.qml), closed when `owner` goes.
struct NewLocationDialog {
    // nombre, direccion when "Crear" was pressed; nothing otherwise.
    static QCoro::Task<std::optional<Json>> open(QObject* owner);
};
