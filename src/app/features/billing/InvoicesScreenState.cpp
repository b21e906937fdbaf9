#include "features/billing/InvoicesScreenState.h"

#include "di/AppProviders.h"
#include "domain/Invoices.h"
#include "services/BillingService.h"
#include "services/DashboardNavigationService.h"
#include "ui/Ui.h"

namespace {
// The PDF from the reply to the closed print dialog; every failure travels out as an exception.
QCoro::Task<> printInvoice(QString id) {
    const Json reply = co_await AppProviders::instance().billing()->invoicePdf(id);
    QByteArray bytes = invoices::pdfBytes(reply);
    QString job = invoices::printJobName();
    co_await AppProviders::instance().ui()->printPdf(std::move(bytes), std::move(job));
}
} // namespace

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
    if (const Json* invoice = m_invoices.invoiceAt(row))
        _downloadPdf(*invoice);
}

QCoro::Task<> InvoicesScreenState::_load(bool silent) {
    if (silent)
        co_return;
    std::optional<JsonList> list = co_await runLoad(false, AppProviders::instance().billing()->invoices());
    if (list)
        m_invoices.setInvoices(std::move(*list));
}

QCoro::Task<> InvoicesScreenState::_downloadPdf(Json invoice) {
    const StillShown shown = stillShown();
    Outcome<void> printed = co_await attempt(printInvoice(json::text(invoice, "id")));
    if (shown && !printed)
        showMessage(printed.error);
}
