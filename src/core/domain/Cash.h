#pragma once

#include "services/Clock.h"
#include "json/Json.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <string>

// The cash register: the month total and the texts of its rows, sheet and dialogs, computed from
// the Income records as loaded. Nothing here calls the backend.
namespace cash {

// "yyyy-MM" of the day: the prefix the month total keeps.
QString monthPrefix(const QDate& day);
// The local month of the clock's now.
QString currentMonthPrefix(const Clock& clock);

// The sum of `monto` over the records whose `fecha` text starts with the prefix ("2025-03"
// keeps "2025-03-05" and "2025-03-05T10:00:00"; "05/03/2025" never counts). Missing amounts
// add 0; the sum starts from 0.0.
double monthTotal(const JsonList& income, const QString& prefix);
double monthTotal(const JsonList& income, const Clock& clock);

QString monthCaption(); // "Ingresos del mes"
QString emptyText();    // "Sin movimientos registrados."
// MoneyFormat::pen of the month total.
QString monthTotalText(const JsonList& income, const Clock& clock);

// One row of the list.
struct IncomeRow {
    QString id;            // text of `id`, for the update and delete paths
    QString title;         // `monto` in soles, "S/. 0,00" when missing
    QString subtitle; // shortDate of `fecha` as written · `metodo` (the code as stored) · `descripcion`
    QString invoiceNumber; // `invoiceNumero`, empty until a receipt was issued for it
    bool issued = false;   // a receipt exists (`invoiceNumero` not empty)

    static IncomeRow from(const Json& income);
};

// An entry of the row's actions sheet, in the sheet's order.
struct IncomeAction {
    enum Kind { emitReceipt, viewReceipt, edit, remove };
    Kind kind;
    QString label;
    QString subtitle; // only the emission entry has one
    QString icon;     // receipt, edit, delete
    bool destructive = false;
};
// An income with a receipt offers "Comprobante <numero>" ("Ver PDF") in place of the emission,
// which the backend would refuse.
QList<IncomeAction> actions(const Json& income);
// "Boleta o factura vía ApisPeru", or "Emitido: " + `invoiceNumero` once issued (an empty
// number counts as none).
QString emitSubtitle(const Json& income);

// The Patient record with that id in the list (as its text form), for the receipt of an income
// that names its patient; nothing when she is not listed (deleted or archived since).
std::optional<Json> patientOf(const JsonList& patients, const QString& id);

QString deleteTitle(); // "Eliminar ingreso"
// "¿Eliminar el ingreso de S/. 150,00?" (S/. 0,00 when `monto` is missing).
QString deleteMessage(const Json& income);
// "Comprobante " + the reply's `numero` + " emitido".
QString emittedMessage(const Json& issueReply);

} // namespace cash
