#pragma once

#include "json/Json.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// A payment method of an income entry: the code stored and sent, the label shown.
struct IncomeMethod {
    QString code;
    QString label;
};
// efectivo, yape, plin, tarjeta, transferencia: the order of the method drop-down.
const QList<IncomeMethod>& incomeMethods();

// "d/M/y": day and month without leading zeros, four-digit year ("5/3/2025").
QString dayMonthYear(const QDate& date);
// Reads "d/M/y" back (one or two digits for day and month, four for the year, blanks around
// ignored); nothing for any other text or a day that does not exist.
std::optional<QDate> parseDayMonthYear(const QString& text);

// The values of the income form: initial values, the method and date choices, the amount check
// and the write payload. Holds no backend call: the cash register sends what submit() answers.
class IncomeForm {
public:
    // A new entry starts empty, "efectivo", on `today`. An existing one shows its `monto` text
    // (full stop, no ".0": 150 or 150.5; empty when missing), its `descripcion`, its `metodo`
    // ("efectivo" when missing or empty) and its `fecha` read as an ISO date (`today` when
    // missing or unreadable).
    IncomeForm(std::optional<Json> existing, const QDate& today);

    bool isNew() const { return !m_existing; }
    QString title() const;       // "Registrar ingreso" / "Editar ingreso"
    QString submitLabel() const; // "Guardar" / "Actualizar"

    // The two text fields, as typed.
    QString amount;
    QString description;

    const QString& method() const { return m_method; }
    // An empty (cleared) choice falls back to "efectivo"; any other code is kept as it is, so a
    // stored code outside the five is saved back unless another method is picked.
    void chooseMethod(const QString& code);
    // Position of the method among the five, -1 for a stored code that is not one of them.
    int methodIndex() const;
    // [{code, label}] for the drop-down.
    static QVariantList methodOptions();

    const QDate& date() const { return m_date; }
    QString dateText() const { return dayMonthYear(m_date); }
    // A picked day replaces the date; an invalid one (picker closed without a choice) keeps it.
    void setDate(const QDate& date);
    // The picker's limits: 1 January 2020 to 1 January 2035, widened to include a stored date
    // outside them so that the picker can open on it.
    QDate firstPickableDate() const;
    QDate lastPickableDate() const;

    // The patient who paid, optional: none for a new entry, the stored `pacienteId` (when it has
    // text) when editing.
    const std::optional<QString>& patientId() const { return m_patientId; }
    // An empty id chooses none.
    void choosePatient(const QString& id);
    // The patient field: first "Sin paciente" (value ""), then patientChoiceOptions of the list.
    static QVariantList patientOptions(const JsonList& patients);
    // Position of the choice in patientOptions: 0 for none, -1 for a stored patient that is not
    // listed (archived since; it is kept and sent back unless another choice is made).
    int patientIndex(const JsonList& patients) const;
    static QString noPatientLabel(); // "Sin paciente"

    // The check of the amount, run on save: the error of money::parseTyped ("Requerido" for a
    // blank text, the expected form otherwise). Zero and negative amounts pass.
    std::optional<QString> amountError() const;
    // The payload when the amount passes; nothing keeps the dialog open. Keys in this order:
    // monto (real), metodo, descripcion (trimmed, maybe empty), fecha ("yyyy-MM-dd"), pacienteId
    // (the chosen patient's id, null for none).
    std::optional<Json> submit() const;

private:
    std::optional<Json> m_existing;
    QString m_method;
    QDate m_date;
    std::optional<QString> m_patientId;
};
