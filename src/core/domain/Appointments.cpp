/*
 * Turns raw appointment records into what the agenda shows and into WhatsApp reminder links.
 * Status codes are resolved against one fixed list, whose first entry stands in for unknown codes.
 * For a week, buildWeek() finds the Monday of the selected day, groups the records by the text of
 * their date, and uses those groups both for the badge counts and for the sorted list of the day.
 * Reminders go from phone digits and message text to a link, and records that yield no link are
 * dropped. Dates and times of appointments are compared as stored text, so they match only in the
 * exact form that DateFormat::isoDate() writes.
 */
#include "domain/Appointments.h"

#include "config/AppConfig.h"
#include "domain/Formats.h"
#include "domain/StatusTone.h"

#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kPending = QStringLiteral("pendiente");

// Unknown and absent codes take the pending entry.
const AppointmentStatuses::Status& statusOf(const QString& code) {
    // The fallback index 0 relies on "pendiente" being the first entry of all(). The reference
    // returned points into that static list, so it outlives this call.
    const auto& all = AppointmentStatuses::all();
    const int i = AppointmentStatuses::indexOf(code);
    return all[i < 0 ? 0 : i];
}

} // namespace

// Built on the first call and shared afterwards. The order matters: positions are handed out by
// indexOf(), options() lists the entries in the same order, and entry 0 is the fallback of
// statusOf().
const QList<AppointmentStatuses::Status>& AppointmentStatuses::all() {
    static const QList<Status> statuses{
        {kPending, QStringLiteral("Pendiente")},
        {QStringLiteral("confirmada"), QStringLiteral("Confirmada")},
        {QStringLiteral("en_sala"), QStringLiteral("En sala de espera")},
        {QStringLiteral("en_consulta"), QStringLiteral("En consulta")},
        {QStringLiteral("completada"), QStringLiteral("Completada")},
        {QStringLiteral("cancelada"), QStringLiteral("Cancelada")},
        {QStringLiteral("no_asistio"), QStringLiteral("No asistió")},
    };
    return statuses;
}

int AppointmentStatuses::indexOf(const QString& code) {
    const auto& statuses = all();
    for (int i = 0; i < statuses.size(); ++i)
        if (statuses[i].code == code)
            return i;
    return -1;
}

QString AppointmentStatuses::label(const QString& code) {
    return statusOf(code).label;
}

// Differs from the input only for a code outside the list: "Confirmada" with a capital gives
// "pendiente", because codes compare exactly.
QString AppointmentStatuses::codeOf(const QString& code) {
    return statusOf(code).code;
}

QVariantList AppointmentStatuses::options() {
    QVariantList out;
    for (const auto& s : all())
        out.push_back(QVariantMap{{QStringLiteral("code"), s.code}, {QStringLiteral("label"), s.label}});
    return out;
}

QString AppointmentDeleteDialog::title() {
    return QStringLiteral("Eliminar cita");
}

QString AppointmentDeleteDialog::message(const Json& appointment) {
    const QString name = json::text(appointment, "pacienteNombre");
    if (name.isEmpty())
        return QStringLiteral("¿Eliminar esta cita?");
    return QStringLiteral("¿Eliminar la cita de ") + name + QLatin1Char('?');
}

AppointmentRow AppointmentRow::from(const Json& appointment) {
    AppointmentRow row;
    row.id = json::text(appointment, "id");
    row.time = json::text(appointment, "hora");
    // The dash replaces an absent name only; a name stored as empty text stays empty.
    row.patientName = json::isAbsent(appointment, "pacienteNombre")
                          ? QStringLiteral("—")
                          : json::text(appointment, "pacienteNombre");
    row.reason = json::text(appointment, "motivo");
    row.status = json::text(appointment, "estado");
    // status keeps the stored text while statusCode and statusLabel come from the resolved entry,
    // so an unknown code is drawn as pending and also counts as pending for the reminder below.
    const auto& status = statusOf(row.status);
    row.statusCode = status.code;
    row.statusLabel = status.label;
    row.hasPhone = !json::text(appointment, "pacienteTelefono").isEmpty();
    row.offersReminder =
        row.hasPhone && (row.statusCode == kPending || row.statusCode == QLatin1String("confirmada"));
    // The type is tested before the value is read, so a text "true" or a number 1 leaves the mark
    // empty.
    if (const Json* unverified = json::member(appointment, "noVerificado");
        unverified && unverified->is_boolean() && unverified->get<bool>()) {
        row.mark = QStringLiteral("No verificado");
        row.markTone = statustone::warning;
    }
    return row;
}

QVariantMap AgendaDayCell::toVariantMap() const {
    return {{QStringLiteral("date"), date},       {QStringLiteral("iso"), DateFormat::isoDate(date)},
            {QStringLiteral("weekday"), weekday}, {QStringLiteral("dayOfMonth"), dayOfMonth},
            {QStringLiteral("count"), count},     {QStringLiteral("selected"), selected},
            {QStringLiteral("today"), today}};
}

namespace agenda {

QDate today(const Clock& clock) {
    return clock.now().date();
}

// dayOfWeek() runs from 1 for Monday to 7 for Sunday. Thursday 6 March 2025 is day 4, so 1 - 4 =
// -3 leads to Monday 3 March; a Sunday goes back six days, and a Monday stays.
QDate startOfWeek(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

std::array<QDate, 7> weekDays(const QDate& weekStart) {
    std::array<QDate, 7> days;
    for (int i = 0; i < 7; ++i)
        days[std::size_t(i)] = weekStart.addDays(i);
    return days;
}

// Widened before multiplying, so a large delta cannot overflow int.
QDate shiftWeek(const QDate& weekStart, int delta) {
    return weekStart.addDays(qint64(delta) * 7);
}

// For Monday 3 March 2025 this gives "2025-03-03" to "2025-03-09": six days are added, not seven,
// because the end is included.
WeekRange weekRange(const QDate& weekStart) {
    return {DateFormat::isoDate(weekStart), DateFormat::isoDate(weekStart.addDays(6))};
}

QString weekTitle(const QDate& weekStart) {
    return DateFormat::monthYear(weekStart);
}

// Stores positions instead of copies of the records, so the groups are meaningful only with the
// same, unchanged list they were built from.
QHash<QString, QList<int>> groupByDate(const JsonList& appointments) {
    QHash<QString, QList<int>> groups;
    groups.reserve(16);
    for (int i = 0; i < int(appointments.size()); ++i)
        groups[json::text(appointments[std::size_t(i)], "fecha")].push_back(i);
    return groups;
}

namespace {

// The time text is extracted once per record, before sorting, instead of at every comparison. The
// sort is stable, so records with the same time keep the order of positions, which both callers
// supply in load order.
JsonList sortedByTime(const JsonList& appointments, const QList<int>& positions) {
    std::vector<std::pair<QString, int>> keyed;
    keyed.reserve(std::size_t(positions.size()));
    for (int i : positions)
        keyed.emplace_back(json::text(appointments[std::size_t(i)], "hora"), i);
    // Plain text order, as the times are stored: no time is parsed.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    JsonList out;
    out.reserve(keyed.size());
    for (const auto& k : keyed)
        out.push_back(appointments[std::size_t(k.second)]);
    return out;
}

} // namespace

// Scans the whole list for a single day; buildWeek() gets the same result from its groups. Both
// end in sortedByTime(), so the order agrees.
JsonList dayItems(const JsonList& appointments, const QDate& day) {
    const QString key = DateFormat::isoDate(day);
    QList<int> positions;
    for (int i = 0; i < int(appointments.size()); ++i)
        if (json::text(appointments[std::size_t(i)], "fecha") == key)
            positions.push_back(i);
    return sortedByTime(appointments, positions);
}

// The keys of groups must be the ISO text of the dates, as groupByDate() gives for records stored
// in that form. A group under the empty key or any other text is counted in no cell.
std::array<AgendaDayCell, 7> weekCells(const QDate& weekStart, const QDate& selected, const QDate& today,
                                       const QHash<QString, QList<int>>& groups) {
    std::array<AgendaDayCell, 7> cells;
    const auto days = weekDays(weekStart);
    for (std::size_t i = 0; i < 7; ++i) {
        AgendaDayCell& c = cells[i];
        c.date = days[i];
        c.weekday = DateFormat::weekdayCell(c.date);
        c.dayOfMonth = c.date.day();
        // constFind leaves the shared hash untouched and tells a day without appointments apart,
        // which then counts 0.
        const auto it = groups.constFind(DateFormat::isoDate(c.date));
        c.count = it == groups.cend() ? 0 : int(it->size());
        c.selected = c.date == selected;
        c.today = c.date == today;
    }
    return cells;
}

WeekView buildWeek(const JsonList& appointments, const QDate& selected, const QDate& today) {
    WeekView view;
    // The week is derived from the selected day, so that day is among the seven cells: selecting 6
    // March 2025 gives the cells of 3 to 9 March.
    view.weekStart = startOfWeek(selected);
    view.title = weekTitle(view.weekStart);
    const auto groups = groupByDate(appointments);
    view.cells = weekCells(view.weekStart, selected, today, groups);
    const auto it = groups.constFind(DateFormat::isoDate(selected));
    // A day without a group leaves dayItems empty.
    if (it != groups.cend())
        view.dayItems = sortedByTime(appointments, *it);
    return view;
}

QString pendingRemindersTitle(qsizetype count) {
    return QString::number(count) + QStringLiteral(" recordatorio(s) pendiente(s)");
}

} // namespace agenda

namespace reminders {

// The explicit range keeps ASCII digits only, where QChar::isDigit() would also accept those of
// other scripts. The result can therefore go into a URL unencoded: "(01) 234-567" becomes
// "01234567".
QString phoneDigits(const QString& phone) {
    QString digits;
    digits.reserve(phone.size());
    for (QChar c : phone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

QString message(const Json& appointment, const QString& clinicName) {
    return QStringLiteral("Hola ") + json::text(appointment, "pacienteNombre") +
           QStringLiteral(", le recordamos su cita en ") + clinicName + QStringLiteral(" el ") +
           json::text(appointment, "fecha") + QStringLiteral(" a las ") + json::text(appointment, "hora") +
           QStringLiteral(". Confirme su asistencia. Gracias.");
}

// The text is encoded as UTF-8 first, so "á" becomes "%C3%A1" and a space "%20". The result is
// plain ASCII, which fromLatin1 converts without loss.
QString encodeUriComponent(const QString& text) {
    // toPercentEncoding leaves letters, digits and - . _ ~ alone; the rest of the unreserved
    // marks of a URI component are added here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

std::optional<QString> link(const Json& appointment, const QString& clinicName, const QString& baseUrl) {
    const QString digits = phoneDigits(json::text(appointment, "pacienteTelefono"));
    if (digits.isEmpty())
        return std::nullopt;
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) // a configured "https://wa.me/" must not give "//51"
        base.chop(1);
    return base + QStringLiteral("/51") + digits + QStringLiteral("?text=") +
           encodeUriComponent(message(appointment, clinicName));
}

std::optional<QString> link(const Json& appointment, const QString& clinicName, const AppConfig& config) {
    return link(appointment, clinicName, config.whatsappBaseUrl);
}

// The result can be shorter than pending, so positions in the two lists need not agree; the id
// carried with each link ties it back to its appointment.
QList<Reminder> toOpen(const JsonList& pending, const QString& clinicName, const QString& baseUrl) {
    QList<Reminder> out;
    for (const Json& appointment : pending)
        if (auto url = link(appointment, clinicName, baseUrl))
            out.push_back({json::text(appointment, "id"), *url});
    return out;
}

QString allSentMessage() {
    return QStringLiteral("Recordatorios enviados por WhatsApp");
}

} // namespace reminders
