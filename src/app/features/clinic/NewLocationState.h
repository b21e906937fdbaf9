#pragma once

#include "domain/Clinic.h"
#include "ui/DialogState.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// "Nueva sede": name and address. "Crear" answers true, "Cancelar" false.
class NewLocationState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the clinic screen")
    Q_PROPERTY(QString nombre READ nombre WRITE setNombre NOTIFY changed)
    Q_PROPERTY(QString direccion READ direccion WRITE setDireccion NOTIFY changed)

public:
    explicit NewLocationState(QObject* parent = nullptr) : DialogState(parent) {}


    QString nombre() const { return m_form.nombre; }
    void setNombre(const QString& value);
    QString direccion() const { return m_form.direccion; }
    void setDireccion(const QString& value);

    Q_INVOKABLE void submit() { finish(true); }
    Q_INVOKABLE void cancel() { finish(false); }

    Json payload() const { return m_form.payload(); }

Q_SIGNALS:
    void changed();

private:
    clinic::LocationForm m_form;
};

// The location dialog (NewLocationDialog.qml), closed when `owner` goes.
struct NewLocationDialog {
    // nombre, direccion when "Crear" was pressed; nothing otherwise.
    static QCoro::Task<std::optional<Json>> open(QObject* owner);
};
