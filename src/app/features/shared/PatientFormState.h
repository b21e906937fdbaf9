#pragma once

#include "domain/Patients.h"
#include "ui/DialogState.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The state behind PatientFormFields and the patient dialogs: the four fields, their input
// filters, the checks on save and the payload. "Cancelar" answers false; the save button answers
// true only when every check passes, otherwise the messages stay under the fields.
class PatientFormState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the patients list and the patient page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString submitText READ submitText CONSTANT)
    Q_PROPERTY(QVariantList typeOptions READ typeOptions CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString documentType READ documentType NOTIFY changed)
    Q_PROPERTY(int typeIndex READ typeIndex NOTIFY changed)
    Q_PROPERTY(QString documentNumber READ documentNumber NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString numberLabel READ numberLabel NOTIFY changed)
    Q_PROPERTY(QString numberHint READ numberHint NOTIFY changed)
    Q_PROPERTY(bool numberNumericOnly READ numberNumericOnly NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString documentNumberError READ documentNumberError NOTIFY errorsChanged)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY errorsChanged)

public:
    // A new patient without `existing`; otherwise the record's values.
    explicit PatientFormState(const std::optional<Json>& existing = std::nullopt, QObject* parent = nullptr);

    QString title() const { return m_fields.title(); }
    QString submitText() const { return m_fields.submitLabel(); }
    QVariantList typeOptions() const { return PatientFormFields::typeOptions(); }

    QString name() const { return m_fields.name; }
    void setName(const QString& value);
    QString documentType() const { return m_fields.documentType; }
    int typeIndex() const { return m_fields.typeIndex(); }
    QString documentNumber() const { return m_fields.documentNumber; }
    QString phone() const { return m_fields.phone; }
    QString numberLabel() const { return m_fields.numberLabel(); }
    QString numberHint() const { return m_fields.numberHint(); }
    bool numberNumericOnly() const { return m_fields.numberNumericOnly(); }
    QString nameError() const { return m_errors.name.value_or(QString()); }
    QString documentNumberError() const { return m_errors.documentNumber.value_or(QString()); }
    QString phoneError() const { return m_errors.phone.value_or(QString()); }

    // Every edit of the number and phone fields passes their filters; answers what the field keeps.
    Q_INVOKABLE QString editDocumentNumber(const QString& text);
    Q_INVOKABLE QString editPhone(const QString& text);
    // The number already typed stays as it is.
    Q_INVOKABLE void chooseType(const QString& code);
    // Runs the checks; closes answering true when all pass.
    Q_INVOKABLE bool submit();
    Q_INVOKABLE void cancel() { finish(false); }

    // nombre, documentType, documentNumber, telefono: texts trimmed, the chosen code.
    Json payload() const { return m_fields.payload(); }

Q_SIGNALS:
    void changed();
    void errorsChanged();

private:
    PatientFormFields m_fields;
    PatientFormErrors m_errors;
};

// The patient dialog (PatientFormDialog.qml), a new patient without `existing`. It only collects
// values: the caller sends them. The dialog closes when `owner` goes.
struct PatientFormDialog {
    // The payload of a save that passed the checks; nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<Json>> open(std::optional<Json> existing, QObject* owner);
};
