#pragma once

#include "domain/AppointmentForm.h"
#include "ui/DialogState.h"

#include <QDate>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The state behind AppointmentFormDialog.qml: the form's values and choices, the date and time
// pickers, the check on save. It only collects values: a successful save closes the dialog and
// keeps the write payload for the agenda, which makes the backend call.
class AppointmentFormState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the agenda")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString submitText READ submitText CONSTANT)
    Q_PROPERTY(QVariantList patientOptions READ patientOptions CONSTANT)
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(int patientIndex READ patientIndex NOTIFY changed)
    Q_PROPERTY(QString patientText READ patientText NOTIFY changed)
    Q_PROPERTY(QString patientError READ patientError NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(int statusIndex READ statusIndex NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)

public:
    AppointmentFormState(std::optional<Json> existing, QDate initialDate, JsonList patients,
                         QObject* parent = nullptr);

    QString title() const { return m_form.title(); }
    QString submitText() const { return m_form.submitLabel(); }
    QVariantList patientOptions() const { return m_patientOptions; }
    QVariantList statusOptions() const;

    int patientIndex() const { return m_form.patientIndex(m_patients); }
    // The chosen patient's name; the stored name when the patient is not among the listed ones.
    QString patientText() const;
    QString patientError() const { return m_patientError; }
    QString dateText() const { return m_form.dateText(); }
    QString timeText() const { return m_form.timeText(); }
    int statusIndex() const { return m_form.statusIndex(); }
    QString statusText() const;
    QString reason() const { return m_form.reason(); }
    void setReason(const QString& value);

    Q_INVOKABLE void choosePatient(int index);
    Q_INVOKABLE void chooseStatus(int index);
    Q_INVOKABLE void pickDate() { _pickDate(); }
    Q_INVOKABLE void pickTime() { _pickTime(); }
    // Runs the check; closes answering true with the payload kept when it passes.
    Q_INVOKABLE bool submit();
    Q_INVOKABLE void cancel() { finish(); }

    QCoro::Task<> _pickDate();
    QCoro::Task<> _pickTime();

    const AppointmentForm& form() const { return m_form; }
    AppointmentForm& form() { return m_form; }
    // The payload of a successful save; nothing before one.
    const std::optional<Json>& submitted() const { return m_submitted; }

Q_SIGNALS:
    void changed();

private:
    AppointmentForm m_form;
    JsonList m_patients;
    QVariantList m_patientOptions;
    QString m_patientError;
    std::optional<Json> m_submitted;
};

// The appointment dialog (AppointmentFormDialog.qml) as the agenda opens it; it closes when
// `owner` goes.
struct AppointmentFormDialog {
    // The write payload when saved, nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<Json>> open(std::optional<Json> existing, QDate initialDate,
                                                 JsonList patients, QObject* owner);
};
