/*
 * Presents the loaded income entries to the view as rows, each made from its JSON at the moment a
 * role is asked for. A new list replaces the old one as a whole through a model reset, so pointers
 * from incomeAt do not outlast the next setIncome.
 */
#include "features/cash/IncomeListModel.h"

#include "domain/Cash.h"
#include "services/OffThread.h"

int IncomeListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: an entry has no rows beneath it.
    return parent.isValid() ? 0 : count();
}

QVariant IncomeListModel::data(const QModelIndex& index, int role) const {
    // Rejects an invalid, out-of-range or nested index before the row is used to reach into the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const cash::IncomeRow row = cash::IncomeRow::from(m_income[std::size_t(index.row())]);
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(", ") + row.subtitle;
    case RecordIdRole:
        return row.id;
    case SubtitleRole:
        return row.subtitle;
    case InvoiceNumberRole:
        return row.invoiceNumber;
    default:
        return {};
    }
}

QHash<int, QByteArray> IncomeListModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {Qt::AccessibleTextRole, "accessibleText"},
            {RecordIdRole, "recordId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {InvoiceNumberRole, "invoiceNumber"}};
}

void IncomeListModel::setIncome(JsonList income) {
    // Taken before the swap, as count reads the live list; replacing 5 entries by 5 others resets
    // the rows without countChanged.
    const int before = count();
    beginResetModel();
    replaceReleasingOld(m_income, std::move(income));
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

const Json* IncomeListModel::incomeAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    return &m_income[std::size_t(row)];
}
