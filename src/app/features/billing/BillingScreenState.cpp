/*
 * Lists the issued receipts and hands their PDFs to the share sheet. The two free functions do the
 * fetching and let failures out as exceptions; the screen wraps its call in attempt() and turns a
 * failure into a message. The remaining methods pass on texts or switch to another section of the
 * app.
 */
#include "features/billing/BillingScreenState.h"

#include "di/AppProviders.h"
#include "domain/Invoices.h"
#include "features/shared/PdfShareSheet.h"
#include "net/Errors.h"
#include "services/BillingService.h"
#include "services/DashboardNavigationService.h"
#include "ui/Ui.h"

QCoro::Task<> shareInvoicePdf(QString id, QString number, QObject* owner) {
    const Json reply = co_await AppProviders::instance().billing()->invoicePdf(id);
    QByteArray bytes = invoices::pdfBytes(reply);
    QString fileName = invoices::pdfFileName(number);
    co_await PdfShareSheet::open(std::move(bytes), std::move(fileName), owner);
}

// The loop runs to the end, so if two receipts shared a number the later one would win. An empty
// number matches none and ends in the exception.
QCoro::Task<> shareInvoicePdfByNumber(QString number, QObject* owner) {
    const JsonList issued = co_await AppProviders::instance().billing()->invoices();
    QString id;
    for (const Json& invoice : issued)
        if (!number.isEmpty() && json::text(invoice, "numero") == number)
            id = json::text(invoice, "id");
    if (id.isEmpty())
        throw ClientException(QStringLiteral("Comprobante no encontrado"));
    co_await shareInvoicePdf(id, number, owner);
}

QString BillingScreenState::emptyTitle() const {
    return invoices::emptyTitle();
}

QString BillingScreenState::emptyText() const {
    return invoices::emptyText();
}

void BillingScreenState::configure() {
    AppProviders::instance().navigation()->goTo(AppSection::clinic);
}

void BillingScreenState::goToCash() {
    AppProviders::instance().navigation()->goTo(AppSection::cash);
}

void BillingScreenState::downloadPdf(int row) {
    // A row outside the list gives null and is ignored. The receipt is passed by value, so a
    // reload during the download cannot pull it away.
    if (const Json* invoice = m_invoices.invoiceAt(row))
        _downloadPdf(*invoice);
}

QCoro::Task<> BillingScreenState::_load(bool silent) {
    std::optional<JsonList> list = co_await runLoad(silent, AppProviders::instance().billing()->invoices());
    // Without a list from runLoad the rows already shown stay.
    if (list)
        m_invoices.setInvoices(std::move(*list));
}

QCoro::Task<> BillingScreenState::_downloadPdf(Json invoice) {
    const StillShown shown = stillShown();
    Outcome<void> printed =
        co_await attempt(shareInvoicePdf(json::text(invoice, "id"), json::text(invoice, "numero"), this));
    // Once the screen is gone a failure is dropped, as there is nowhere left to show it.
    if (shown && !printed)
        showMessage(printed.error);
}
