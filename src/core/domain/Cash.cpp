/*
 * Computes the month's income total and builds the texts for the income list, its actions sheet
 * and its dialogs. Each function works from the records or replies passed in and keeps no state
 * between calls. The total selects records by a "yyyy-MM" prefix of their stored date, without
 * parsing it. A non-empty `invoiceNumero` is the single sign that a receipt exists, and it decides
 * both the row's issued flag and which receipt action is offered.
 */
#include "domain/Cash.h"

#include "domain/Formats.h"
#include "domain/Money.h"

#include <cmath>

namespace {

const QString kSeparator = QStringLiteral(" · ");

} // namespace

namespace cash {

// Keeps the first seven characters of the ISO date: "2025-03-05" gives "2025-03".
QString monthPrefix(const QDate& day) {
    return DateFormat::isoDate(day).left(7);
}

QString currentMonthPrefix(const Clock& clock) {
    return monthPrefix(clock.now().date());
}

// An empty prefix would match every stored date text and so total the whole list.
double monthTotal(const JsonList& income, const QString& prefix) {
    // Compared on the stored UTF-8 bytes: a long list is summed at every redraw, and building a
    // QString per record would cost more than the whole rest.
    const std::string wanted = prefix.toStdString();
    double total = 0.0;
    for (const Json& record : income) {
        const Json* stored = json::member(record, "fecha");
        if (!stored)
            continue;
        // get_ref throws on a value that is not a string, so the type test must come first; other
        // types are compared through their text form.
        const bool kept = stored->is_string() ? stored->get_ref<const std::string&>().starts_with(wanted)
                                             : json::text(*stored).startsWith(prefix);
        if (kept)
            total += money::amountOf(record, "monto");
    }
    return total;
}

// The clock is read at each call, so the total moves to the new month at the first redraw after
// midnight.
double monthTotal(const JsonList& income, const Clock& clock) {
    return monthTotal(income, currentMonthPrefix(clock));
}

QString monthCaption() {
    return QStringLiteral("Ingresos del mes");
}

QString emptyText() {
    return QStringLiteral("Sin movimientos registrados.");
}

QString monthTotalText(const JsonList& income, const Clock& clock) {
    return MoneyFormat::pen(monthTotal(income, clock));
}

IncomeRow IncomeRow::from(const Json& income) {
    IncomeRow row;
    row.id = json::text(income, "id");
    row.title = MoneyFormat::pen(money::amountOf(income, "monto"));
    // The separators are added unconditionally, so an empty `metodo` leaves two of them side by
    // side.
    row.subtitle = formats::shortDateAsWritten(json::text(income, "fecha")) + kSeparator +
                   json::text(income, "metodo") + kSeparator + json::text(income, "descripcion");
    row.invoiceNumber = json::text(income, "invoiceNumero");
    row.issued = !row.invoiceNumber.isEmpty();
    return row;
}

// An empty id is refused first, since it would otherwise match a record whose own id text is
// empty. The first match wins and is returned as a copy, independent of the list.
std::optional<Json> patientOf(const JsonList& patients, const QString& id) {
    if (id.isEmpty())
        return std::nullopt;
    for (const Json& p : patients)
        if (json::text(p, "id") == id)
            return p;
    return std::nullopt;
}

QString emitSubtitle(const Json& income) {
    // An empty number names no receipt: the backend writes the key only once one exists.
    const QString number = json::text(income, "invoiceNumero");
    if (number.isEmpty())
        return QStringLiteral("Boleta o factura vía ApisPeru");
    return QStringLiteral("Emitido: ") + number;
}

// The receipt entry is either emission or viewing, never both. emitSubtitle is reached here only
// with an empty number, so it gives the "Boleta o factura" text. Deletion is the one entry marked
// destructive.
QList<IncomeAction> actions(const Json& income) {
    const QString number = json::text(income, "invoiceNumero");
    IncomeAction receipt = number.isEmpty()
                               ? IncomeAction{IncomeAction::emitReceipt, QStringLiteral("Emitir comprobante SUNAT"),
                                              emitSubtitle(income), QStringLiteral("receipt"), false}
                               : IncomeAction{IncomeAction::viewReceipt, QStringLiteral("Comprobante ") + number,
                                              QStringLiteral("Ver PDF"), QStringLiteral("receipt"), false};
    return {
        receipt,
        {IncomeAction::edit, QStringLiteral("Editar"), QString(), QStringLiteral("edit"), false},
        {IncomeAction::remove, QStringLiteral("Eliminar"), QString(), QStringLiteral("delete"), true},
    };
}

QString deleteTitle() {
    return QStringLiteral("Eliminar ingreso");
}

// Formats the amount the same way as the row's title, so the dialog and the list show the same
// figure.
QString deleteMessage(const Json& income) {
    return QStringLiteral("¿Eliminar el ingreso de ") + MoneyFormat::pen(money::amountOf(income, "monto")) + QLatin1Char('?');
}

QString emittedMessage(const Json& issueReply) {
    return QStringLiteral("Comprobante ") + json::text(issueReply, "numero") + QStringLiteral(" emitido");
}

} // namespace cash
