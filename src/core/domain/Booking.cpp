/*
 * Turns the clinic's JSON replies and the visitor's choices into what the booking screens show and
 * send. The flow starts at a day from the picker range, loads that day's times, accepts one of
 * them, and ends in a request payload. Choice holds the day, the offered times and the chosen
 * time, and lets a send begin only when day and time are set. PageState wraps the public page
 * around this, moving from loading to an error, the form or the success view. Replies are read
 * tolerantly: absent or blank values fall back to defaults or empty texts.
 */
#include "domain/Booking.h"

#include "domain/Formats.h"

#include <algorithm>
#include <cstdint>

namespace booking {

// The clock is read once, so both ends derive from the same today even if midnight passes
// meanwhile. With today 2025-03-01 the last day is 2025-04-30; a chosen 2025-02-27 opens on
// 2025-03-01. No choice, or an invalid date, opens on today.
PickerRange pickerRange(const Clock& clock, const std::optional<QDate>& chosen) {
    PickerRange r;
    r.first = clock.now().date();
    r.last = r.first.addDays(daysAhead);
    // A day chosen before midnight passed may now lie before the range.
    r.initial = chosen && chosen->isValid() ? std::clamp(*chosen, r.first, r.last) : r.first;
    return r;
}

// The two lists work in opposite directions: a day must be in `weekdays` and must not be in
// `closed`.
bool OpenDays::isOpen(const QDate& day) const {
    return day.isValid() && weekdays.contains(day.dayOfWeek()) && !closed.contains(day);
}

// Starts from the all-open defaults and replaces the weekdays only if at least one entry is
// usable: [1, 9, "3", 5] gives 1 and 5, since 9 is out of range and "3" is not an integer. The
// range is checked on 64 bits before narrowing to int, so a huge number cannot wrap into a
// weekday.
OpenDays OpenDays::from(const Json& info) {
    OpenDays out;
    if (const Json* days = json::member(info, "diasAtencion"); days && days->is_array()) {
        QList<int> weekdays;
        for (const Json& d : *days)
            if (d.is_number_integer() && d.get<std::int64_t>() >= 1 && d.get<std::int64_t>() <= 7)
                weekdays.push_back(int(d.get<std::int64_t>()));
        // A list naming no valid day would close the calendar: the backend never sends one.
        if (!weekdays.isEmpty())
            out.weekdays = weekdays;
    }
    if (const Json* closed = json::member(info, "diasCerrados"); closed && closed->is_array())
        for (const Json& d : *closed) {
            const QDate day = QDate::fromString(json::text(d), Qt::ISODate);
            if (day.isValid())
                out.closed.push_back(day);
        }
    return out;
}

QString dayText(const QDate& day) {
    return DateFormat::longDate(day);
}

// An invalid date has 0 as its weekday, day and month, so it must be turned away before the names
// are looked up.
QString dayMonthText(const QDate& day) {
    if (!day.isValid())
        return {};
    return DateFormat::weekdayName(day.dayOfWeek()) + QLatin1Char(' ') + QString::number(day.day()) +
           QLatin1Char(' ') + DateFormat::monthName(day.month());
}

QString dayButtonLabel(const std::optional<QDate>& day) {
    return day ? dayText(*day) : QStringLiteral("Seleccionar fecha");
}

// The texts are kept exactly as received, because chooseTime compares them and the payloads send
// them back unchanged.
QStringList offeredTimes(const Json& slotsReply) {
    QStringList out;
    const Json* available = json::member(slotsReply, "available");
    if (!available || !available->is_array())
        return out;
    for (const Json& t : *available) {
        const QString text = json::text(t);
        if (!text.isEmpty())
            out.push_back(text);
    }
    return out;
}

// The old time belonged to another day; left in place, it would let beginSending accept the new
// day with it. With the list emptied, chooseTime refuses everything until timesArrived fills it
// again.
void Choice::pickDay(const QDate& day) {
    m_day = day;
    m_time.reset();
    m_times.clear();
}

// The list is replaced before the check, so a chosen "10:00" survives a reply that still has it
// and is dropped by one offering just "09:00" and "11:00".
void Choice::timesArrived(const Json& slotsReply) {
    m_times = offeredTimes(slotsReply);
    if (m_time && !m_times.contains(*m_time))
        m_time.reset();
}

// The match is on the exact text: "9:00" is refused when "09:00" is offered.
bool Choice::chooseTime(const QString& time) {
    if (!m_times.contains(time))
        return false;
    m_time = time;
    return true;
}

// On true the caller owes a finishSending, after a failure too; until then further presses answer
// false.
bool Choice::beginSending() {
    if (m_sending || !m_day || !m_time)
        return false;
    m_sending = true;
    return true;
}

QString portalNoTimesText() {
    return QStringLiteral("Sin horarios disponibles.");
}

QString publicNoTimesText() {
    return QStringLiteral("No hay horarios disponibles para esta fecha.");
}

namespace {
std::string orDefault(const QString& text, const char* fallback) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::string(fallback) : trimmed.toStdString();
}
} // namespace

Json portalRequest(const QDate& day, const QString& time, const QString& reason) {
    Json request = Json::object();
    request["fecha"] = DateFormat::isoDate(day).toStdString();
    request["hora"] = time.toStdString();
    request["motivo"] = orDefault(reason, "Consulta");
    return request;
}

// Applies the same trimming as publicRequest, so a contact that passes here cannot send a blank
// name or phone. The document number and the reason stay optional.
std::optional<QString> contactError(const Contact& contact) {
    if (contact.name.trimmed().isEmpty() || contact.phone.trimmed().isEmpty())
        return QStringLiteral("Nombre y teléfono son obligatorios");
    return std::nullopt;
}

// Checks nothing itself: contactError has to be asked first.
Json publicRequest(const QDate& day, const QString& time, const Contact& contact) {
    Json request = Json::object();
    request["fecha"] = DateFormat::isoDate(day).toStdString();
    request["hora"] = time.toStdString();
    request["nombre"] = contact.name.trimmed().toStdString();
    request["telefono"] = contact.phone.trimmed().toStdString();
    request["documentNumber"] = contact.dni.trimmed().toStdString();
    request["documentType"] = "DNI";
    request["motivo"] = orDefault(contact.reason, "Consulta online");
    return request;
}

} // namespace booking

namespace publicbooking {

namespace {
// Trimming serves only the blank test; a text that passes is returned with its own spaces.
QString orWhenBlank(const Json& object, std::string_view key, const QString& fallback) {
    const QString text = json::text(object, key);
    return text.trimmed().isEmpty() ? fallback : text;
}
} // namespace

QString pageTitle(const std::optional<Json>& clinicInfo) {
    const QString fallback = QStringLiteral("Reservar cita");
    return clinicInfo ? orWhenBlank(*clinicInfo, "clinicName", fallback) : fallback;
}

QString hoursLine(const Json& clinicInfo) {
    const Json* hours = json::member(clinicInfo, "bookingHours");
    const Json none = Json::object();
    // Both branches are const objects that outlive the reference, so nothing is copied. Each end
    // then falls back separately: a lone start of "08:00" gives "Horario: 08:00 – 18:00".
    const Json& h = hours && hours->is_object() ? *hours : none;
    return QStringLiteral("Horario: ") + orWhenBlank(h, "start", QStringLiteral("09:00")) +
           QStringLiteral(" – ") + orWhenBlank(h, "end", QStringLiteral("18:00"));
}

Header Header::from(const Json& clinicInfo) {
    Header h;
    h.clinicName = json::text(clinicInfo, "clinicName");
    h.tagline = json::text(clinicInfo, "clinicTagline");
    h.logoUrl = json::text(clinicInfo, "logoUrl");
    h.logoData = json::text(clinicInfo, "logoData");
    // The qualification is needed: inside Header the bare name means the field, which hides the
    // function.
    h.hoursLine = publicbooking::hoursLine(clinicInfo);
    return h;
}

QString footerText() {
    return QStringLiteral("Reserva segura con Sanvira. La clínica confirmará su cita.");
}

QString successTitle() {
    return QStringLiteral("¡Cita solicitada!");
}

QString successMessage(const std::optional<QString>& replyMessage) {
    return replyMessage ? *replyMessage : QStringLiteral("La clínica confirmará su reserva.");
}

std::optional<QString> replyMessage(const Json& reply) {
    const QString text = json::text(reply, "message");
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString successWhen(const std::optional<QDate>& day, const std::optional<QString>& time) {
    if (!day || !time)
        return {};
    return booking::dayMonthText(*day) + QStringLiteral(" · ") + *time;
}

// The clinic info and the booked outcome are kept, so a reload does not lose the page title.
void PageState::beginLoad() {
    m_loading = true;
    m_error.reset();
}

void PageState::booked(const Json& reply) {
    m_booked = true;
    m_message = replyMessage(reply);
}

// The order of the tests is the priority. An error stored by loadFailed stays hidden until
// loadFinished turns loading off, and a new page starts as Loading because the flag begins true.
PageState::Body PageState::body() const {
    if (m_loading)
        return Body::Loading;
    if (m_error)
        return Body::Error;
    if (m_booked)
        return Body::Success;
    return Body::Form;
}

} // namespace publicbooking
