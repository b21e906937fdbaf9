/*
 * Serves one day's appointments to a view as a flat list. Each load stores the raw records and
 * builds from them a parallel vector of display rows, so painting reads ready texts and the record
 * is converted only when asked for. Both vectors share their row numbers and are replaced together
 * inside one model reset.
 */
#include "models/AgendaDayModel.h"

#include <QStringList>

#include <utility>

AgendaDayModel::AgendaDayModel(QObject* parent) : QAbstractListModel(parent) {
}

int AgendaDayModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant AgendaDayModel::data(const QModelIndex& index, int role) const {
    // Past this check the row is known to lie within the list, so the vectors below are indexed
    // without further tests.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppointmentRow& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case PatientNameRole:
        return row.patientName;
    case Qt::AccessibleTextRole: {
        QStringList parts{row.time, row.patientName, row.reason, row.statusLabel, row.mark};
        // Empty parts go before joining, so an appointment without a reason or mark does not leave
        // ", , " in the text a screen reader speaks.
        parts.removeAll(QString());
        return parts.join(QStringLiteral(", "));
    }
    case RecordIdRole:
        return row.id;
    case TimeRole:
        return row.time;
    case ReasonRole:
        return row.reason;
    case StatusRole:
        return row.status;
    case StatusLabelRole:
        return row.statusLabel;
    case StatusCodeRole:
        return row.statusCode;
    case HasPhoneRole:
        return row.hasPhone;
    case RecordRole:
        return json::toVariant(m_records[std::size_t(index.row())]);
    case MarkRole:
        return row.mark;
    case MarkToneRole:
        return row.markTone;
    case OffersReminderRole:
        return row.offersReminder;
    default:
        return {};
    }
}

QHash<int, QByteArray> AgendaDayModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {RecordIdRole, "recordId"},
            {TimeRole, "time"},
            {PatientNameRole, "patientName"},
            {ReasonRole, "reason"},
            {StatusRole, "status"},
            {StatusCodeRole, "statusCode"},
            {StatusLabelRole, "statusLabel"},
            {HasPhoneRole, "hasPhone"},
            {RecordRole, "record"},
            {MarkRole, "mark"},
            {MarkToneRole, "markTone"},
            {OffersReminderRole, "offersReminder"}};
}

void AgendaDayModel::setAppointments(JsonList dayItems) {
    // Taken before the records are replaced, since count reads m_records directly.
    const int before = count();
    beginResetModel();
    m_records = std::move(dayItems);
    m_rows.clear();
    m_rows.reserve(m_records.size());
    // Rows are built from m_records, not from dayItems, which the move above has already emptied.
    for (const Json& a : m_records)
        m_rows.push_back(AppointmentRow::from(a));
    endResetModel();
    // Sent after the reset has ended, so a handler that reads the model finds the new rows; a
    // reload with the same number of appointments sends nothing.
    if (count() != before)
        Q_EMIT countChanged();
}

void AgendaDayModel::setDay(const JsonList& weekAppointments, const QDate& day) {
    setAppointments(agenda::dayItems(weekAppointments, day));
}

const Json* AgendaDayModel::appointmentAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    // Points into m_records, so it holds only until the next setAppointments or setDay.
    return &m_records[std::size_t(row)];
}

QVariantMap AgendaDayModel::get(int row) const {
    const Json* record = appointmentAt(row);
    return record ? json::toVariant(*record).toMap() : QVariantMap();
}
