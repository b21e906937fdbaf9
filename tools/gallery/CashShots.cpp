// The cash register and the receipts: the list with entries and empty, a row's actions, the income
// form new and edited, the receipts list and its empty state, the emission dialog as boleta and as
// factura.
#include "Gallery.h"

#include "features/billing/InvoiceEmitState.h"
#include "features/billing/BillingScreenState.h"
#include "features/cash/CashScreenState.h"
#include "features/dashboard/DashboardShellState.h"

#include <QQuickWindow>

#include <algorithm>

namespace {
// Walks every QObject under the window and tries to cast its "dialogState" property to State. An
// object without that property gives a null pointer, which qobject_cast passes through as null, so
// it is skipped. The first match wins; null means no dialog with this state is open, and callers
// must test for it.
template <typename State> State* openDialogState(QQuickWindow* window) {
    for (QObject* object : window->findChildren<QObject*>()) {
        if (auto* state = qobject_cast<State*>(object->property("dialogState").value<QObject*>()))
            return state;
    }
    return nullptr;
}
} // namespace

void Gallery::cashShots() {
    const QStringList shots{"caja",           "caja-empty",    "caja-actions",         "income-form",
                            "income-form-edit", "invoices",    "invoices-empty",       "invoice-emit-boleta",
                            "invoice-emit-factura"};
    if (std::none_of(shots.begin(), shots.end(), [this](const QString& s) { return wanted(s); }))
        return;
    auto* shell = m_window->findChild<DashboardShellState*>();
    if (!shell)
        return;

    closeAll();
    shell->selectSection(int(AppSection::cash));
    settle(300);
    auto* cash = m_window->findChild<CashScreenState*>();
    if (!cash) {
        m_failures << QStringLiteral("the cash register did not open");
        return;
    }
    // Entries load asynchronously, so the model is read only after this wait; otherwise the list
    // could still be blank and the dialog shots below would be skipped.
    waitFor([cash] { return !cash->loading(); });
    const JsonList income = cash->model()->income();
    if (wanted(QStringLiteral("caja")))
        shoot(QStringLiteral("caja"));
    // The sheet and the forms all need a row, and front() is not valid on an empty list. The
    // caja-empty shot stays outside this block because it needs no entry.
    if (!income.empty()) {
        // An entry with a receipt shows its number in the sheet.
        const auto issued = std::find_if(income.begin(), income.end(),
                                         [](const Json& r) { return !json::text(r, "invoiceNumero").isEmpty(); });
        const auto open = std::find_if(income.begin(), income.end(),
                                       [](const Json& r) { return json::text(r, "invoiceNumero").isEmpty(); });
        if (wanted(QStringLiteral("caja-actions"))) {
            // An end() iterator means no entry has a receipt, and the first entry stands in. With
            // numbers "", "A-1", "" the second entry is shown here, while the receipt dialogs
            // below take the first.
            cash->_showActions(issued != income.end() ? *issued : income.front());
            shoot(QStringLiteral("caja-actions"));
            closeAll();
        }
        if (wanted(QStringLiteral("income-form"))) {
            cash->openNew();
            shoot(QStringLiteral("income-form"));
            closeAll();
        }
        if (wanted(QStringLiteral("income-form-edit"))) {
            cash->_openForm(income.front());
            shoot(QStringLiteral("income-form-edit"));
            closeAll();
        }
        // Prefers an entry without a receipt number, since the emission dialog is about to be
        // opened for it.
        const Json forReceipt = open != income.end() ? *open : income.front();
        if (wanted(QStringLiteral("invoice-emit-boleta"))) {
            cash->_emitInvoice(forReceipt);
            settle(200);
            if (auto* form = openDialogState<InvoiceEmitState>(m_window)) {
                form->setDocumentNumber(QStringLiteral("45678912"));
                form->setBusinessName(QStringLiteral("Ana María Pérez"));
            }
            shoot(QStringLiteral("invoice-emit-boleta"));
            closeAll();
        }
        if (wanted(QStringLiteral("invoice-emit-factura"))) {
            // The boleta dialog was closed above, so the factura starts from a newly opened one
            // and does not inherit the typed name.
            cash->_emitInvoice(forReceipt);
            settle(200);
            if (auto* form = openDialogState<InvoiceEmitState>(m_window)) {
                form->chooseKind(QStringLiteral("01"));
                form->setDocumentNumber(QStringLiteral("20512345678"));
                // The lookup comes after the number is set, and the wait keeps the picture from
                // showing a lookup still in progress.
                form->lookupRuc();
                waitFor([form] { return !form->lookingUp(); });
            }
            shoot(QStringLiteral("invoice-emit-factura"));
            closeAll();
        }
    }
    if (wanted(QStringLiteral("caja-empty"))) {
        // Clears the model itself, so it must come after every shot that opens an entry.
        cash->model()->setIncome({});
        shoot(QStringLiteral("caja-empty"));
    }

    closeAll();
    shell->selectSection(int(AppSection::billing));
    settle(300);
    auto* receipts = m_window->findChild<BillingScreenState*>();
    if (!receipts) {
        m_failures << QStringLiteral("the receipts list did not open");
        return;
    }
    waitFor([receipts] { return !receipts->loading(); });
    if (wanted(QStringLiteral("invoices")))
        shoot(QStringLiteral("invoices"));
    if (wanted(QStringLiteral("invoices-empty"))) {
        receipts->model()->setInvoices({});
        shoot(QStringLiteral("invoices-empty"));
    }
    closeAll();
    // Leaves the application on the home section, as schedulingShots() does, so the next group
    // starts from a known place.
    shell->selectSection(int(AppSection::home));
    settle(300);
}
