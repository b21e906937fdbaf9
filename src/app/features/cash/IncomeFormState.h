#pragma once

#include "domain/Income.h"
#include "ui/DialogState.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The state behind IncomeFormDialog: amount, method, day, description and, optionally, the patient
// who paid (chosen from the clinic's patients); the amount is checked on save. "Cancelar" answers
// false; the save button answers true only when the amount reads.
class IncomeFormState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the cash register")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString submitText READ submitText CONSTANT)
    Q_PROPERTY(QVariantList patientOptions READ patientOptions CONSTANT)
    Q_PROPERTY(int patientIndex READ patientIndex NOTIFY changed)
    Q_PROPERTY(QVariantList methodOptions READ methodOptions CONSTANT)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(int methodIndex READ methodIndex NOTIFY changed)
    Q_PROPERTY(QString method READ method NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString amountError READ amountError NOTIFY errorsChanged)

public:
    // A new entry without `existing`; `today` is the day a new entry (or an unreadable one) gets.
    // `patients` are those the patient field offers.
    IncomeFormState(std::optional<Json> existing, const QDate& today, JsonList patients = {},
                    QObject* parent = nullptr);

    QString title() const { return m_form.title(); }
    QString submitText() const { return m_form.submitLabel(); }
    QVariantList methodOptions() const { return IncomeForm::methodOptions(); }
    QVariantList patientOptions() const { return m_patientOptions; }
    int patientIndex() const { return m_form.patientIndex(m_patients); }

    QString amount() const { return m_form.amount; }
    void setAmount(const QString& value);
    QString description() const { return m_form.description; }
    void setDescription(const QString& value);
    int methodIndex() const { return m_form.methodIndex(); }
    QString method() const { return m_form.method(); }
    QString dateText() const { return m_form.dateText(); }
    QString amountError() const { return m_amountError; }
    const IncomeForm& form() const { return m_form; }

    // A method of the drop-down by position; -1 (a cleared choice) falls back to "efectivo".
    Q_INVOKABLE void chooseMethod(int index);
    // A position in patientOptions: 0 (or any position outside the list) is no patient.
    Q_INVOKABLE void choosePatient(int index);
    // The calendar from 1 January 2020 to 1 January 2035 on the chosen day.
    Q_INVOKABLE void pickDate() { _pickDate(); }
    // Runs the check; closes answering true when it passes.
    Q_INVOKABLE bool submit();
    Q_INVOKABLE void cancel() { finish(false); }

    QCoro::Task<> _pickDate();
    // monto, metodo, descripcion, fecha; nothing while the amount does not read.
    std::optional<Json> payload() const { return m_form.submit(); }

Q_SIGNALS:
    void changed();
    void errorsChanged();

private:
    IncomeForm m_form;
    JsonList m_patients;
    QVariantList m_patientOptions;
    QString m_amountError;
};

// The income dialog (IncomeFormDialog.qml), a new entry without `existing`. It only collects the
// values: the cash register sends them. The dialog closes when `owner` goes.
struct IncomeFormDialog {
    // The payload of a save whose amount passed the check; nothing when cancelled or dismissed.
    // `patients` are those the patient field offers.
    static QCoro::Task<std::optional<Json>> open(std::optional<Json> existing, JsonList patients,
                                                 QObject* owner);
};
