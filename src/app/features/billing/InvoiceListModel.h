#pragma once

#include "json/Json.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The receipts in the backend's order; a card's texts are made when the view asks for them,
// so only the cards scrolled into view cost anything.
class InvoiceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the receipts list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        TitleRole,    // `numero` · `tipoLabel`
        Line1Role,    // `clienteNombre` · `monto` in soles
        Line2Role,    // `fechaEmision`, empty when missing
        AcceptedRole, // `sunatAccepted` is true
        ToneRole,     // the badge's tone: "success" or "warning"
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setInvoices(JsonList invoices);
    const JsonList& invoices() const { return m_invoices; }
    const Json* invoiceAt(int row) const;
    int count() const { return int(m_invoices.size()); }

Q_SIGNALS:
    void countChanged();

private:
    JsonList m_invoices;
};
