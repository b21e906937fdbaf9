/*
 * Serves the receipts to a list view as a flat, read-only model. It stores the raw JSON records
 * and derives a row's texts at each request, so nothing derived has to be kept in step with them.
 * New data replaces the whole list in a model reset.
 */
#include "features/billing/InvoiceListModel.h"

#include "domain/Invoices.h"
#include "services/OffThread.h"

int InvoiceListModel::rowCount(const QModelIndex& parent) const {
    // Qt asks this for children too; a valid parent is a receipt, which has none.
    return parent.isValid() ? 0 : count();
}

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid and nested indexes and rows past the end, so the element access below stays
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const invoices::InvoiceRow row = invoices::InvoiceRow::from(m_invoices[std::size_t(index.row())]);
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(", ") + row.line1 + QStringLiteral(", ") + row.line2;
    case RecordIdRole:
        return row.id;
    case Line1Role:
        return row.line1;
    case Line2Role:
        return row.line2;
    case AcceptedRole:
        return row.accepted;
    case ToneRole:
        return row.badge;
    default:
        return {};
    }
}

QHash<int, QByteArray> InvoiceListModel::roleNames() const {
    return {{Qt::DisplayRole, "display"}, {Qt::AccessibleTextRole, "accessibleText"},
            {RecordIdRole, "recordId"},   {TitleRole, "title"},
            {Line1Role, "line1"},         {Line2Role, "line2"},
            {AcceptedRole, "accepted"},   {ToneRole, "tone"}};
}

void InvoiceListModel::setInvoices(JsonList invoices) {
    // Read before the swap: replacing 3 receipts by 3 others resets the model but emits no
    // countChanged.
    const int before = count();
    beginResetModel();
    replaceReleasingOld(m_invoices, std::move(invoices));
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

// The pointer leads into the stored list and holds only until the next setInvoices(); copy the
// record before waiting on anything.
const Json* InvoiceListModel::invoiceAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    return &m_invoices[std::size_t(row)];
}
