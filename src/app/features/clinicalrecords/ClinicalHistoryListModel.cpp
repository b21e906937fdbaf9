#include "features/clinicalrecords/ClinicalHistoryListModel.h"

#include "domain/ClinicalRecords.h"

int ClinicalHistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ClinicalHistoryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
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
    default:
        return {};
    }
}

QHash<int, QByteArray> ClinicalHistoryListModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {Qt::AccessibleTextRole, "accessibleText"},
            {RecordIdRole, "recordId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"}};
}

void ClinicalHistoryListModel::setRecords(JsonList records, const JsonList& patients) {
    const int before = count();
    beginResetModel();
    m_records = std::move(records);
    m_rows.clear();
    m_rows.reserve(m_records.size());
    for (const Json& r : m_records)
        m_rows.push_back(Row{json::text(r, "id"), clinicalhistory::recordTitle(r),
                             clinicalhistory::recordSubtitle(r, patients)});
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

const Json* ClinicalHistoryListModel::recordAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    return &m_records[std::size_t(row)];
}
