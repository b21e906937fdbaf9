/*
 * Backs a receipts screen: it loads the list, opens a receipt's PDF in the share sheet and leads
 * to the clinic or cash sections. A download starts from a row, takes the receipt's `id` and
 * `numero` from its record, and runs through the same free function that the search by number ends
 * in. Errors travel as exceptions up to attempt(), where the screen turns them into a message.
 */
#include "features/billing/InvoicesScreenState.h"

#include "di/AppProviders.h"
#include "domain/Invoices.h"
#include "features/shared/PdfShareSheet.h"
#include "net/Errors.h"
#include "services/BillingService.h"
#include "services/DashboardNavigationService.h"
#include "ui/Ui.h"

QCoro::Task<> shareInvoicePdf(QString id, QString numero, QObject* owner) {
    const Json reply = co_await AppProviders::instance().billing()->invoicePdf(id);
    QByteArray bytes = invoices::pdfBytes(reply);
    QString fileName = invoices::pdfFileName(numero);
    co_await PdfShareSheet::open(std::move(bytes), std::move(fileName), owner);
}

QCoro::Task<> shareInvoicePdfByNumero(QString numero, QObject* owner) {
    const JsonList issued = co_await AppProviders::instance().billing()->invoices();
    QString id;
    // An empty `numero` is never compared as a match, so a record lacking the field cannot be
    // picked by accident. There is no break: the last match counts.
    for (const Json& invoice : issued)
        if (!numero.isEmpty() && json::text(invoice, "numero") == numero)
            id = json::text(invoice, "id");
    if (id.isEmpty())
        throw ClientException(QStringLiteral("Comprobante no encontrado"));
    co_await shareInvoicePdf(id, numero, owner);
}

QString InvoicesScreenState::emptyTitle() const {
    return invoices::emptyTitle();
}

QString InvoicesScreenState::emptyText() const {
    return invoices::emptyText();
}

void InvoicesScreenState::configure() {
    AppProviders::instance().navigation()->goTo(AppSection::clinica);
}

void InvoicesScreenState::goToCaja() {
    AppProviders::instance().navigation()->goTo(AppSection::caja);
}

void InvoicesScreenState::downloadPdf(int row) {
    // The row comes from the view and may no longer exist; invoiceAt() then gives null and nothing
    // happens.
    if (const Json* invoice = m_invoices.invoiceAt(row))
        _downloadPdf(*invoice);
}

QCoro::Task<> InvoicesScreenState::_load(bool silent) {
    std::optional<JsonList> list = co_await runLoad(silent, AppProviders::instance().billing()->invoices());
    // Only a delivered list replaces the rows; otherwise the old ones remain.
    if (list)
        m_invoices.setInvoices(std::move(*list));
}

QCoro::Task<> InvoicesScreenState::_downloadPdf(Json invoice) {
    // Created before the wait, to tell afterwards whether the screen is still there for a message.
    const StillShown shown = stillShown();
    Outcome<void> printed =
        co_await attempt(shareInvoicePdf(json::text(invoice, "id"), json::text(invoice, "numero"), this));
    if (shown && !printed)
        showMessage(printed.error);
}
