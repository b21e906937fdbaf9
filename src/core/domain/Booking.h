#pragma once

#include "services/Clock.h"
#include "json/Json.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The booking form shared by the patient portal's "Solicitar" tab and the public booking page:
// the day picker's range, the offered times, the chosen time and the request payloads.
namespace booking {

constexpr int daysAhead = 60;

// The date picker: today to 60 calendar days ahead, opening on the chosen day (kept inside the
// range) or today. Calendar days, not 24-hour periods, so a daylight-saving change in the
// machine's zone can neither drop the last day nor offer a 61st.
struct PickerRange {
    QDate first;
    QDate last;
    QDate initial;
};
PickerRange pickerRange(const Clock& clock, const std::optional<QDate>& chosen = std::nullopt);

// The days a clinic takes requests on, from the public page's clinic info or the portal's view:
// `diasAtencion` (ISO weekdays, 1 = lunes … 7 = domingo) and `diasCerrados` (the holidays it
// closes on, "yyyy-MM-dd"). An info without `diasAtencion` (an older backend) opens every day;
// the backend refuses a closed day anyway.
struct OpenDays {
    QList<int> weekdays{1, 2, 3, 4, 5, 6, 7};
    QList<QDate> closed;
    bool isOpen(const QDate& day) const;
    static OpenDays from(const Json& info);
};

// "EEEE d MMMM yyyy" in Spanish, lower case: "lunes 3 junio 2024".
QString dayText(const QDate& day);
// "EEEE d MMMM": "lunes 3 junio".
QString dayMonthText(const QDate& day);
// The day button: "Seleccionar fecha" until a day is chosen, then dayText of it.
QString dayButtonLabel(const std::optional<QDate>& day);

// The texts of the reply's `available`, in reply order; none when missing or not an array.
// Elements without text (null, "") are left out: there is nothing to offer for them.
QStringList offeredTimes(const Json& slotsReply);

// Day, time and the two request flags of the form. The choices survive everything but a new
// day; the screen keeps the typed texts itself.
class Choice {
public:
    const std::optional<QDate>& day() const { return m_day; }
    const std::optional<QString>& time() const { return m_time; }
    const QStringList& times() const { return m_times; }
    bool loadingTimes() const { return m_loadingTimes; }
    bool sending() const { return m_sending; }

    // A picked day starts a new selection: the time and the offered times are cleared. The
    // screen then loads the day's times.
    void pickDay(const QDate& day);
    void beginLoadingTimes() { m_loadingTimes = true; }
    // A slots reply: its times are offered, and a chosen time it no longer offers is cleared
    // (two overlapping day picks: the query that finishes last decides).
    void timesArrived(const Json& slotsReply);
    void finishLoadingTimes() { m_loadingTimes = false; }
    // Answers false, changing nothing, for a time that is not offered.
    bool chooseTime(const QString& time);

    QString dayButtonLabel() const { return booking::dayButtonLabel(m_day); }
    // Step 2 (times) shows once a day is chosen; "no times" only when they are not loading.
    bool showsTimes() const { return m_day.has_value(); }
    bool showsNoTimes() const { return m_day && !m_loadingTimes && m_times.isEmpty(); }
    // The reason and the send button show once a time is chosen.
    bool showsDetails() const { return m_day && m_time; }

    // A press on the send button. False, changing nothing, while a request is in flight (a
    // second press) or without a day and a time.
    bool beginSending();
    void finishSending() { m_sending = false; }

private:
    std::optional<QDate> m_day;
    std::optional<QString> m_time;
    QStringList m_times;
    bool m_loadingTimes = false;
    bool m_sending = false;
};

// The portal's "no times" text: "Sin horarios disponibles."
QString portalNoTimesText();
// The public page's: "No hay horarios disponibles para esta fecha."
QString publicNoTimesText();

// The portal appointment request: `fecha`, `hora` as offered, `motivo` trimmed or "Consulta"
// when blank. The portal client adds `token` last.
Json portalRequest(const QDate& day, const QString& time, const QString& reason);

// What the visitor typed on the public page.
struct Contact {
    QString name;
    QString phone;
    QString dni;
    QString reason;
};
// "Nombre y teléfono son obligatorios" when either is empty after trimming.
std::optional<QString> contactError(const Contact& contact);
// The public booking request: `fecha`, `hora`, `nombre`, `telefono`, `documentNumber` (trimmed,
// "" when blank), `documentType` "DNI", `motivo` trimmed or "Consulta online" when blank.
Json publicRequest(const QDate& day, const QString& time, const Contact& contact);

} // namespace booking

// The public booking page, reached by a clinic's slug.
namespace publicbooking {

// The clinic's `clinicName`, or "Reservar cita" while there is none (blank counts as none).
QString pageTitle(const std::optional<Json>& clinicInfo);

struct Header {
    QString clinicName; // empty when missing
    QString tagline;    // empty (no line) when missing
    QString logoUrl;
    QString logoData;
    QString hoursLine; // "Horario: " + start + " – " + end, "09:00" and "18:00" when missing
    static Header from(const Json& clinicInfo);
};
QString hoursLine(const Json& clinicInfo);

QString footerText();   // "Reserva segura con Sanvira. La clínica confirmará su cita."
QString successTitle(); // "¡Cita solicitada!"
// The reply's `message`, or "La clínica confirmará su reserva." without one.
QString successMessage(const std::optional<QString>& replyMessage);
// The reply's `message` text; none when missing or blank.
std::optional<QString> replyMessage(const Json& reply);
// "EEEE d MMMM · HH:mm" of the booked day and time; empty unless both are chosen.
QString successWhen(const std::optional<QDate>& day, const std::optional<QString>& time);

// The page's state: the clinic info, the error, the loading flag and the booked outcome.
class PageState {
public:
    enum class Body { Loading, Error, Success, Form };

    // A clinic load starts: loading on, error cleared.
    void beginLoad();
    void clinicLoaded(Json info) { m_info = std::move(info); }
    void loadFailed(const QString& errorText) { m_error = errorText; }
    void loadFinished() { m_loading = false; }
    // A successful booking: the success view, for good.
    void booked(const Json& reply);

    const std::optional<Json>& clinicInfo() const { return m_info; }
    const std::optional<QString>& error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool isBooked() const { return m_booked; }
    const std::optional<QString>& message() const { return m_message; }

    Body body() const;
    QString title() const { return pageTitle(m_info); }
    Header header() const { return Header::from(m_info.value_or(Json::object())); }

private:
    std::optional<Json> m_info;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_booked = false;
    std::optional<QString> m_message;
};

} // namespace publicbooking
