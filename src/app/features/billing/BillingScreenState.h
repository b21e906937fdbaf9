#pragma once

#include "features/billing/InvoiceListModel.h"
#include "screen/ScreenState.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// "Comprobantes SUNAT": the receipts the backend issued, each with its PDF for printing. While
// there are none it points to the billing set-up and to the cash register, where receipts are
// issued. It loads when shown and when pulled, never on the live ticks.
class BillingScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel* model READ itemModel CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

public:
    explicit BillingScreenState(QObject* parent = nullptr) : ScreenState(parent, Refresh::onRequest) {}

    InvoiceListModel* model() { return &m_invoices; }
    QAbstractListModel* itemModel() { return &m_invoices; }
    QString emptyTitle() const;
    QString emptyText() const;

    // The clinic administration, where billing is configured.
    Q_INVOKABLE void configure();
    Q_INVOKABLE void goToCash();
    Q_INVOKABLE void downloadPdf(int row);

    // Silent loads are the live ticks, which this list does not follow.
    QCoro::Task<> _load(bool silent = false) override;
    // The receipt's PDF in the share sheet (open, save, print), named after its number; a failure
    // is shown, the list stays.
    QCoro::Task<> _downloadPdf(Json invoice);

private:
    InvoiceListModel m_invoices;
};

// A receipt's PDF in the share sheet, named after `numero`; every failure travels out as an
// exception. The receipt is given by its id, or found by its number among the issued ones
// (an income knows only the number): "Comprobante no encontrado" when none has it.
QCoro::Task<> shareInvoicePdf(QString id, QString number, QObject* owner);
QCoro::Task<> shareInvoicePdfByNumber(QString number, QObject* owner);
