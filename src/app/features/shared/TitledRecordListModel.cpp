/*
 * Serves records as list rows whose texts are computed once, when the list is prepared, so drawing
 * only reads strings. Records and rows are two parallel lists that are swapped in together under a
 * model reset. Preparing touches no member, so it can run away from the model's thread before
 * setPrepared() installs the result.
 */
#include "features/shared/TitledRecordListModel.h"

#include "services/OffThread.h"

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

TitledRecordListModel::Prepared TitledRecordListModel::prepare(JsonList records,
                                                               const std::function<Texts(const Json&)>& texts) {
    Prepared out;
    out.rows.reserve(records.size());
    // One row per record in the same order: count() measures the records while data() indexes the
    // rows, so the two must match in length.
    for (const Json& r : records)
        out.rows.push_back(Row{json::text(r, "id"), texts(r)});
    out.records = std::move(records);
    return out;
}

void TitledRecordListModel::replace(JsonList records, const std::function<Texts(const Json&)>& texts) {
    setPrepared(prepare(std::move(records), texts));
}

void TitledRecordListModel::setPrepared(Prepared prepared) {
    const int before = count();
    beginResetModel();
    std::swap(m_records, prepared.records);
    std::swap(m_rows, prepared.rows);
    endResetModel();
    // After the swaps `prepared` holds the replaced list, so this size is the old one's.
    if (prepared.records.size() >= kOffThreadItems)
        releaseOffThread(std::move(prepared));
    if (count() != before)
        Q_EMIT countChanged();
}

const Json* TitledRecordListModel::recordAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    // Points into the model's own list; do not keep it past the next setPrepared().
    return &m_records[std::size_t(row)];
}
