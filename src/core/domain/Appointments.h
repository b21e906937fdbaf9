#pragma once

#include "services/Clock.h"
#include "json/Json.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <optional>

struct AppConfig;

// The seven appointment status codes, in the order of the form's status list, with their labels.
// Codes compare exactly: anything else, and an absent code, is "pendiente". The status's colour is
// the theme's (Theme.statusColor(code)): core answers the code.
struct AppointmentStatuses {
    struct Status {
        QString code;
        QString label;
    };

    static const QList<Status>& all();
    static QString label(const QString& code);
    // One of the seven codes: the code itself, "pendiente" for anything else.
    static QString codeOf(const QString& code);
    // Index in all() of the code, or -1 when it is not one of the seven.
    static int indexOf(const QString& code);
    // [{code, label}] for the status drop-down.
    static QVariantList options();
};

// The deletion confirmation of an appointment.
struct AppointmentDeleteDialog {
    static QString title(); // "Eliminar cita"
    // "¿Eliminar la cita de <pacienteNombre>?"; "¿Eliminar esta cita?" without a name.
    static QString message(const Json& appointment);
};

// One row of the day list, ready to draw.
struct AppointmentRow {
    QString id;
    QString time;        // as stored, empty when absent
    QString patientName; // "—" when absent
    QString reason;
    QString status;     // as stored
    QString statusCode; // one of the seven codes (the chip's colour by the theme)
    QString statusLabel;
    bool hasPhone = false; // the chat button is offered
    // "WhatsApp recordatorio" in the actions sheet: a phone, and an appointment still to come
    // (status "pendiente" or "confirmada"); a completed or cancelled one needs no reminder.
    bool offersReminder = false;
    // "No verificado" for an online booking whose name or phone differ from the patient record
    // (`noVerificado` exactly true); empty otherwise.
    QString mark;
    QString markTone; // the mark's StatusTone code ("warning"); empty without a mark

    static AppointmentRow from(const Json& appointment);
};

// One cell of the week strip.
struct AgendaDayCell {
    QDate date;
    QString weekday; // "LUN"
    int dayOfMonth = 0;
    int count = 0; // appointments of that day, every status; no badge at 0
    bool selected = false;
    bool today = false; // the selected tint wins over this one where both apply

    QVariantMap toVariantMap() const;
};

// The agenda's week, computed from the week's appointments and the selected day.
namespace agenda {

// The current local date: the agenda's "today" and the day it opens on.
QDate today(const Clock& clock);
// The Monday of the day's week. Calendar-day arithmetic: subtracting 24-hour periods from local
// midnight would land on 23:00 of the wrong day where the clock moves for daylight saving.
QDate startOfWeek(const QDate& day);
// The week start and the six days after it, Monday first.
std::array<QDate, 7> weekDays(const QDate& weekStart);
// The week `delta` weeks away.
QDate shiftWeek(const QDate& weekStart, int delta);
// The week query's `from` (Monday) and `to` (Sunday), both "yyyy-MM-dd", both included.
struct WeekRange {
    QString from;
    QString to;
};
WeekRange weekRange(const QDate& weekStart);
// "MMMM y" of the week's Monday: a week across two months takes its Monday's month.
QString weekTitle(const QDate& weekStart);

// Positions in `appointments` of each `fecha` text ("" when absent), each in load order.
QHash<QString, QList<int>> groupByDate(const JsonList& appointments);
// The selected day's appointments (`fecha` text equal to the day's "yyyy-MM-dd"), ordered by
// the plain text of `hora` (absent counts as ""): "08:30" < "09:00" < "14:15" < "9:00".
JsonList dayItems(const JsonList& appointments, const QDate& day);

// The seven cells of the strip with their badge counts.
std::array<AgendaDayCell, 7> weekCells(const QDate& weekStart, const QDate& selected, const QDate& today,
                                       const QHash<QString, QList<int>>& groups);

// Everything the agenda draws for one week, computed in one pass over the loaded appointments.
struct WeekView {
    QDate weekStart;
    QString title;
    std::array<AgendaDayCell, 7> cells;
    JsonList dayItems;
};
WeekView buildWeek(const JsonList& appointments, const QDate& selected, const QDate& today);

// " recordatorio(s) pendiente(s)" after the count.
QString pendingRemindersTitle(qsizetype count);

} // namespace agenda

// WhatsApp reminders: the client opens a click-to-chat link and then records the reminder.
namespace reminders {

// The decimal digits 0-9 of a phone; everything else goes (blanks, hyphens, "+").
QString phoneDigits(const QString& phone);
// The reminder text: date and time as stored, the patient's name and the clinic's name inserted.
QString message(const Json& appointment, const QString& clinicName);
// Percent-encoding of a URI component: everything but letters, digits and - _ . ! ~ * ' ( ).
QString encodeUriComponent(const QString& text);
// base + "/51" + digits + "?text=" + the encoded message; nothing when the phone has no digit.
// Peru's calling code goes in front of whatever the digits begin with.
std::optional<QString> link(const Json& appointment, const QString& clinicName, const QString& baseUrl);
std::optional<QString> link(const Json& appointment, const QString& clinicName, const AppConfig& config);

struct Reminder {
    QString appointmentId; // text of `id`, for recording the reminder as sent
    QString url;
};
// The reminders "Enviar" opens, in list order; appointments without a usable phone are skipped.
QList<Reminder> toOpen(const JsonList& pending, const QString& clinicName, const QString& baseUrl);

QString allSentMessage(); // "Recordatorios enviados por WhatsApp"

} // namespace reminders
