#pragma once

#include "json/Json.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>

// The values of the appointment form: initial values, the patient and status choices, the check
// on save and the write payload. Holds no backend call: the agenda sends what submit() answers.
class AppointmentForm {
public:
    // A new appointment (no `existing`) starts on `initialDate` at 09:00 as "pendiente"; an
    // existing one starts from its record, on `initialDate` when its `fecha` cannot be read.
    AppointmentForm(std::optional<Json> existing, const QDate& initialDate);

    bool isNew() const { return !m_existing; }
    QString title() const;       // "Nueva cita" / "Editar cita"
    QString submitLabel() const; // "Guardar" / "Actualizar"

    const std::optional<QString>& patientId() const { return m_patientId; }
    const QString& patientName() const { return m_patientName; }
    const QString& patientPhone() const { return m_patientPhone; }
    const QDate& date() const { return m_date; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    const QString& status() const { return m_status; }
    const QString& reason() const { return m_reason; }

    // "EEEE d MMMM y" of the date: "jueves 6 marzo 2025".
    QString dateText() const;
    // "HH:mm" of the time.
    QString timeText() const;

    // Takes the chosen patient's id, and copies name and phone from the first patient of the list
    // with that id (empty when none has it). Choosing the same patient again copies them anew.
    void choosePatient(const QString& id, const JsonList& patients);
    // An empty choice counts as "pendiente".
    void chooseStatus(const QString& code);
    void setDate(const QDate& date);
    void setTime(int hour, int minute);
    void setReason(const QString& reason) { m_reason = reason; }

    // The check of the patient field, run on save: "Seleccione paciente" when none is chosen.
    std::optional<QString> patientError() const;
    // The payload when every check passes; nothing keeps the dialog open.
    std::optional<Json> submit() const;
    // The seven keys in their order, every value a string; the reason trimmed, maybe empty.
    Json payload() const;

    // The days the date picker offers: 1 January 2020 to 1 January 2035, widened to include a
    // stored date outside them so the picker can open on it.
    QDate firstPickableDate() const;
    QDate lastPickableDate() const;

    // The patient drop-down: [{value: id text, label: nombre or "—"}] in list order.
    static QVariantList patientOptions(const JsonList& patients);
    // Position of the chosen patient in the list, -1 when none is chosen or it is not listed (the
    // form then keeps the stored id, name and phone until another patient is chosen).
    int patientIndex(const JsonList& patients) const;
    // Position of the status among the seven, -1 for a stored code that is not one of them (it is
    // sent back unchanged unless another status is chosen).
    int statusIndex() const;

    // Hour and minute from a stored `hora`: "14:30:00" gives 14:30, "7" gives 07:00. A piece that
    // is not a whole number, or lies outside the clock (hour 0-23, minute 0-59), takes the default
    // (hour 9, minute 0).
    static std::pair<int, int> timeFromText(const QString& text);

private:
    std::optional<Json> m_existing;
    std::optional<QString> m_patientId;
    QString m_patientName;
    QString m_patientPhone;
    QDate m_date;
    int m_hour = 9;
    int m_minute = 0;
    QString m_status;
    QString m_reason;
};
