#pragma once

#include "domain/Appointments.h"
#include "json/Json.h"

#include <QAbstractListModel>
#include <QDate>

#include <vector>

// The selected day's appointments in the agenda's order (by the `hora` text), display-ready.
class AgendaDayModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        TimeRole,        // as stored, empty when absent
        PatientNameRole, // "—" when absent
        ReasonRole,
        StatusRole,     // as stored
        StatusCodeRole, // one of the seven codes: the chip's colour is the theme's for it
        StatusLabelRole,
        HasPhoneRole, // the patient has a phone
        RecordRole,   // the record as a map
        MarkRole,     // "No verificado" or ""
        MarkToneRole, // the mark's tone code
        OffersReminderRole, // the reminder button: a phone, and the appointment pending or confirmed
    };
    Q_ENUM(Role)

    explicit AgendaDayModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The day's appointments, already in day order (agenda::dayItems or WeekView::dayItems).
    void setAppointments(JsonList dayItems);
    // Picks and orders `day`'s appointments out of the week's.
    void setDay(const JsonList& weekAppointments, const QDate& day);

    const JsonList& appointments() const { return m_records; }
    const Json* appointmentAt(int row) const;
    Q_INVOKABLE QVariantMap get(int row) const;
    int count() const { return int(m_records.size()); }

Q_SIGNALS:
    void countChanged();

private:
    JsonList m_records;
    std::vector<AppointmentRow> m_rows;
};
