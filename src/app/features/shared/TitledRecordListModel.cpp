#include "features/shared/TitledRecordListModel.h"

int TitledRecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant TitledRecordListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.texts.title;
    case Qt::AccessibleTextRole:
        return row.texts.title + QStringLiteral(", ") + row.texts.subtitle;
    case RecordIdRole:
        return row.id;
    case SubtitleRole:
        return row.texts.subtitle;
    default:
        return {};
    }
}

QHash<int, QByteArray> TitledRecordListModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {Qt::AccessibleTextRole, "accessibleText"},
            {RecordIdRole, "recordId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"}};
}

void TitledRecordListModel::replace(JsonList records, const std::function<Texts(const Json&)>& texts) {
    const int before = count();
    beginResetModel();
    m_records = std::move(records);
    m_rows.clear();
    m_rows.reserve(m_records.size());
    for (const Json& r : m_records)
        m_rows.push_back(Row{json::text(r, "id"), texts(r)});
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

const Json* TitledRecordListModel::recordAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    return &m_records[std::size_t(row)];
}
