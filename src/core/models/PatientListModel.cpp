#include "models/PatientListModel.h"

#include "services/OffThread.h"

#include "domain/SearchText.h"

#include <algorithm>
#include <utility>

namespace {

// Beyond this many separate removal and insertion steps a reset is cheaper for the view.
constexpr std::size_t kMaxSteps = 32;

struct Run {
    int first;
    int last;
};

} // namespace

PatientListModel::PatientListModel(QObject* parent) : QAbstractListModel(parent) {
}

int PatientListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant PatientListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int pos = m_visible[std::size_t(index.row())];
    const PatientRow& row = m_rows[std::size_t(pos)];
    const Json& record = m_records[std::size_t(pos)];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(", ") + row.subtitle +
               (row.note.isEmpty() ? QString() : QStringLiteral(", ") + row.note);
    case RecordIdRole:
        return row.id;
    case SubtitleRole:
        return row.subtitle;
    case DocumentLabelRole:
        return patientDocumentShortLabel(json::text(record, "documentType"));
    case DocumentNumberRole:
        return json::text(record, "documentNumber");
    case PhoneRole:
        return json::text(record, "telefono");
    case RecordRole:
        return json::toVariant(record);
    case NoteRole:
        return row.note;
    case NoteToneRole:
        return row.noteTone;
    default:
        return {};
    }
}

QHash<int, QByteArray> PatientListModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {RecordIdRole, "recordId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {DocumentLabelRole, "documentLabel"},
            {DocumentNumberRole, "documentNumber"},
            {PhoneRole, "phone"},
            {RecordRole, "record"},
            {NoteRole, "note"},
            {NoteToneRole, "noteTone"}};
}

const Json* PatientListModel::patientAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    return &m_records[std::size_t(m_visible[std::size_t(row)])];
}

QVariantMap PatientListModel::get(int row) const {
    const Json* record = patientAt(row);
    return record ? json::toVariant(*record).toMap() : QVariantMap();
}

PatientListModel::Prepared PatientListModel::prepare(JsonList patients) {
    Prepared out;
    out.rows.reserve(patients.size());
    out.keys.reserve(patients.size());
    for (const Json& p : patients) {
        out.rows.push_back(PatientRow::from(p));
        out.keys.push_back(PatientSearchKey::from(p));
    }
    out.records = std::move(patients);
    return out;
}

void PatientListModel::setPrepared(Prepared prepared) {
    // The same patients in the same order (a live reload): rows are updated in place so the view
    // keeps its position; any other change starts the list afresh.
    const JsonList& patients = prepared.records;
    const bool sameIds = patients.size() == m_records.size() &&
                         std::equal(patients.begin(), patients.end(), m_records.begin(), [](const Json& a, const Json& b) {
                             const auto ia = a.find("id"), ib = b.find("id");
                             return (ia == a.end()) == (ib == b.end()) && (ia == a.end() || *ia == *ib);
                         });
    if (!sameIds)
        beginResetModel();
    // What the list held goes on a worker; a big clinic's records take a frame to free.
    if (m_records.size() >= kOffThreadItems)
        releaseOffThread(Prepared{std::move(m_records), std::move(m_rows), std::move(m_keys)});
    m_records = std::move(prepared.records);
    m_rows = std::move(prepared.rows);
    m_keys = std::move(prepared.keys);
    const int before = count();
    if (!sameIds) {
        m_visible = computeVisible(m_queryWords, nullptr);
        endResetModel();
    } else {
        applyVisible(computeVisible(m_queryWords, nullptr));
        if (count() > 0)
            Q_EMIT dataChanged(index(0), index(count() - 1));
    }
    if (count() != before)
        Q_EMIT countChanged();
}

void PatientListModel::setFilter(const QString& filter) {
    if (filter == m_filter)
        return;
    const QString folded = searchtext::fold(filter);
    const QStringList queryWords = searchtext::words(filter);
    // A longer search that begins with the previous one can only keep rows already shown: its
    // words are the same or longer.
    const bool narrowing = !m_queryWords.isEmpty() && folded.startsWith(m_folded);
    std::vector<int> next = computeVisible(queryWords, narrowing ? &m_visible : nullptr);
    m_filter = filter;
    m_folded = folded;
    m_queryWords = queryWords;
    const int before = count();
    applyVisible(std::move(next));
    Q_EMIT filterChanged();
    if (count() != before)
        Q_EMIT countChanged();
}

std::vector<int> PatientListModel::computeVisible(const QStringList& queryWords,
                                                  const std::vector<int>* candidates) const {
    std::vector<int> out;
    if (candidates) {
        out.reserve(candidates->size());
        for (int pos : *candidates)
            if (m_keys[std::size_t(pos)].matches(queryWords))
                out.push_back(pos);
        return out;
    }
    out.reserve(m_keys.size());
    for (int pos = 0; pos < int(m_keys.size()); ++pos)
        if (m_keys[std::size_t(pos)].matches(queryWords))
            out.push_back(pos);
    return out;
}

void PatientListModel::applyVisible(std::vector<int> next) {
    if (next == m_visible)
        return;
    // Both lists are ascending positions: one merge finds the runs of rows that leave (by old row)
    // and the runs that arrive (by new row).
    std::vector<Run> removed, inserted;
    std::size_t i = 0, j = 0;
    auto extend = [](std::vector<Run>& runs, int row) {
        if (!runs.empty() && runs.back().last + 1 == row)
            runs.back().last = row;
        else
            runs.push_back({row, row});
    };
    while (i < m_visible.size() || j < next.size()) {
        if (j == next.size() || (i < m_visible.size() && m_visible[i] < next[j])) {
            extend(removed, int(i++));
        } else if (i == m_visible.size() || next[j] < m_visible[i]) {
            extend(inserted, int(j++));
        } else {
            ++i;
            ++j;
        }
        if (removed.size() + inserted.size() > kMaxSteps)
            break;
    }
    if (removed.size() + inserted.size() > kMaxSteps) {
        beginResetModel();
        m_visible = std::move(next);
        endResetModel();
        return;
    }
    // Removals from the last run back keep the earlier rows' numbers valid; after them the list
    // holds the kept rows, and insertions in new-row order land at their final rows.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        beginRemoveRows(QModelIndex(), it->first, it->last);
        m_visible.erase(m_visible.begin() + it->first, m_visible.begin() + it->last + 1);
        endRemoveRows();
    }
    for (const Run& run : inserted) {
        beginInsertRows(QModelIndex(), run.first, run.last);
        m_visible.insert(m_visible.begin() + run.first, next.begin() + run.first,
                         next.begin() + run.last + 1);
        endInsertRows();
    }
}
