#pragma once

#include "models/AgendaDayModel.h"
#include "screen/ScreenState.h"

#include <QDate>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The agenda: one week (Monday to Sunday) with the selected day's appointments, the patients for
// the form, and the appointments awaiting a WhatsApp reminder. Creates, edits and deletes
// appointments and sends reminders through click-to-chat links.
class AgendaScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Also the text of a C++-built entry, so it stays here.
    Q_PROPERTY(QString reminderText READ reminderText CONSTANT)
    Q_PROPERTY(QString weekTitle READ weekTitle NOTIFY weekChanged)
    Q_PROPERTY(QVariantList days READ days NOTIFY weekChanged)
    Q_PROPERTY(QString selectedDayText READ selectedDayText NOTIFY weekChanged)
    // QML sees the day as a plain list model.
    Q_PROPERTY(QAbstractListModel* dayModel READ dayItemModel CONSTANT)
    Q_PROPERTY(bool hasPendingReminders READ hasPendingReminders NOTIFY remindersChanged)
    Q_PROPERTY(QString pendingTitle READ pendingTitle NOTIFY remindersChanged)
    Q_PROPERTY(bool sendingReminders READ sendingReminders NOTIFY remindersChanged)

public:
    explicit AgendaScreenState(QObject* parent = nullptr);
    QString reminderText() const { return QStringLiteral("WhatsApp recordatorio"); }

    QString weekTitle() const { return m_weekTitle; }
    QVariantList days() const { return m_days; }
    // The selected day in words, naming the day list for screen readers.
    QString selectedDayText() const;
    AgendaDayModel* dayModel() { return &m_dayModel; }
    QAbstractListModel* dayItemModel() { return &m_dayModel; }
    bool hasPendingReminders() const { return !m_pending.empty(); }
    QString pendingTitle() const;
    bool sendingReminders() const { return m_sending; }

    const QDate& selectedDay() const { return m_selected; }
    QDate weekStart() const;
    const JsonList& appointments() const { return m_appointments; }
    const JsonList& patients() const { return m_patients; }
    const JsonList& pendingReminders() const { return m_pending; }

    Q_INVOKABLE void previousWeek() { _shiftWeek(-1); }
    Q_INVOKABLE void nextWeek() { _shiftWeek(1); }
    Q_INVOKABLE void goToday() { _goToday(); }
    // A cell of the strip, 0 (Monday) to 6.
    Q_INVOKABLE void selectDay(int index);
    Q_INVOKABLE void openNew() { _openForm(std::nullopt); }
    // A row of the day list.
    Q_INVOKABLE void showActions(int row);
    Q_INVOKABLE void sendWhatsApp(int row);
    Q_INVOKABLE void sendAllReminders() { _sendAllReminders(); }

    // The week's appointments, the patients and the pending reminders, together.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _shiftWeek(int delta);
    QCoro::Task<> _goToday();
    void _selectDay(const QDate& day);
    QCoro::Task<> _openForm(std::optional<Json> existing);
    QCoro::Task<> _showActions(Json appointment);
    QCoro::Task<> _deleteAppointment(Json appointment);
    // Answers false when the walk of all reminders must stop here (the link could not be handed
    // to the system, or the screen is gone); a phone without digits is skipped and answers true.
    QCoro::Task<bool> _sendWhatsApp(Json appointment);
    QCoro::Task<> _sendAllReminders();

    // The three lists of a successful load, replaced together.
    void applyLoaded(JsonList appointments, JsonList patients, JsonList pending);

Q_SIGNALS:
    void weekChanged();
    void remindersChanged();

private:
    void setSending(bool sending);
    void redraw();
    QDate today() const;

    bool m_sending = false;
    QDate m_selected;
    JsonList m_appointments;
    JsonList m_patients;
    JsonList m_pending;
    QString m_weekTitle;
    QVariantList m_days;
    AgendaDayModel m_dayModel;
};
