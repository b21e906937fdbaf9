/*
 * Works out which half-hour start times of a clinic can still be booked on a day, and books one of
 * them. Times are compared as minutes since midnight, so "HH:mm" text is checked for its form
 * before minutesOf turns it into a number. freeTimes and book apply the same tests: the open day,
 * the grid, the present time and the taken times. freeTimes leaves out what fails, while book
 * answers with an error that fits the case.
 */
#include "rest/Slots.h"
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Holidays.h"
#include "rest/Validation.h"

#include "store/Sql.h"

#include <QDate>

#include <algorithm>
#include <cstdlib>

namespace sanvira::server::rest::slots {

namespace {
// Text that is no such date gives an invalid QDate, which isOpen treats as a closed day.
QDate parse(const std::string& date) { return QDate::fromString(QString::fromStdString(date), QStringLiteral("yyyy-MM-dd")); }

// The grid of start times within the hours; an appointment takes its 30 minutes.
std::vector<int> grid(const records::Clinic& clinic) {
    std::vector<int> out;
    if (!validate::isTime(clinic.bookingStart) || !validate::isTime(clinic.bookingEnd))
        return out;
    const int start = validate::minutesOf(clinic.bookingStart);
    const int end = validate::minutesOf(clinic.bookingEnd);
    // The whole appointment has to end by closing time: 09:00 to 10:45 gives 09:00, 09:30 and
    // 10:00, since 10:30 would end at 11:00.
    for (int t = start; t + kStepMinutes <= end; t += kStepMinutes)
        out.push_back(t);
    return out;
}

std::vector<int> takenTimes(store::Connection& db, const std::string& clinicId, const std::string& date) {
    store::Statement q(db, "SELECT hora FROM appointments WHERE clinic_id = ? AND fecha = ? AND estado <> 'cancelada'");
    q.bind(1, clinicId);
    q.bind(2, date);
    std::vector<int> out;
    while (q.executeStep()) {
        const std::string time = q.getColumn(0).getString();
        // A stored time that cannot be read is left out, as minutesOf does no checks of its own.
        if (validate::isTime(time))
            out.push_back(validate::minutesOf(time));
    }
    return out;
}

bool overlaps(int slot, const std::vector<int>& taken) {
    // Bookings need not lie on the grid. One at 09:05 blocks 09:00 and 09:30, which are 5 and 25
    // minutes away, but not 10:00; a distance of exactly 30 is free.
    for (int t : taken)
        if (std::abs(t - slot) < kStepMinutes)
            return true;
    return false;
}

// Minutes of the day before which no time is offered (past times today; none on later days).
int earliest(const std::string& date) {
    const QDateTime now = clock::now();
    const QDate day = parse(date);
    // -1 rather than 0, because callers keep only times later than this and midnight is minute 0.
    // For the same reason a time equal to the present minute counts as past.
    if (day > now.date())
        return -1;
    return now.time().hour() * 60 + now.time().minute();
}
} // namespace

void requireBookableDate(const std::string& date) {
    validate::requireDate(date, "date");
    const QDate day = parse(date);
    const QDate today = clock::now().date();
    if (day < today || day > today.addDays(kDaysAhead))
        badRequest("Elija una fecha entre hoy y los próximos 60 días");
}

bool isOpen(const records::Clinic& clinic, const QDate& day) {
    if (!day.isValid())
        return false;
    const auto& days = clinic.openDays;
    if (std::find(days.begin(), days.end(), day.dayOfWeek()) == days.end())
        return false;
    return clinic.openOnHolidays || !holidays::isHoliday(day);
}

std::vector<std::string> closedDates(const records::Clinic& clinic) {
    std::vector<std::string> out;
    if (clinic.openOnHolidays)
        return out;
    const QDate today = clock::now().date();
    const QDate last = today.addDays(kDaysAhead);
    // Sixty days from December reach into the next year, so the holidays of both years are looked
    // at.
    for (int year = today.year(); year <= last.year(); ++year)
        for (const QDate& day : holidays::ofYear(year))
            if (day >= today && day <= last)
                out.push_back(day.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    return out;
}

void putOpeningDays(Json& out, const records::Clinic& clinic) {
    out["diasAtencion"] = clinic.openDays;
    out["atiendeFeriados"] = clinic.openOnHolidays;
    out["diasCerrados"] = closedDates(clinic);
}

std::vector<std::string> freeTimes(store::Connection& db, const records::Clinic& clinic, const std::string& date) {
    if (!isOpen(clinic, parse(date)))
        return {};
    const std::vector<int> taken = takenTimes(db, clinic.id, date);
    const int notBefore = earliest(date);
    std::vector<std::string> out;
    for (int t : grid(clinic))
        if (t > notBefore && !overlaps(t, taken))
            out.push_back(validate::hhmm(t));
    return out;
}

Json book(store::Connection& db, const records::Clinic& clinic, records::NewAppointment request) {
    const std::string& date = request.date;
    const std::string& time = request.time;
    // The format checks come first because minutesOf indexes the characters of the time directly.
    validate::requireDate(date, "fecha");
    validate::requireTime(time, "hora");
    const QDate day = parse(date);
    const QDate today = clock::now().date();
    if (day < today || day > today.addDays(kDaysAhead))
        badRequest("Elija una fecha entre hoy y los próximos 60 días");
    if (!isOpen(clinic, day)) {
        const auto& days = clinic.openDays;
        // isOpen gives no reason, but for a valid day whose weekday is listed only the holiday
        // rule can have closed it.
        if (std::find(days.begin(), days.end(), day.dayOfWeek()) != days.end())
            badRequest("La clínica no atiende ese día: es feriado. Elija otra fecha.");
        badRequest("La clínica no atiende ese día. Elija otra fecha.");
    }
    const int t = validate::minutesOf(time);
    const auto g = grid(clinic);
    if (std::find(g.begin(), g.end(), t) == g.end()) {
        // Inside the opening hours but off the grid: the visitor asked for a time never offered.
        const bool withinHours = validate::isTime(clinic.bookingStart) && validate::isTime(clinic.bookingEnd) &&
                                 t >= validate::minutesOf(clinic.bookingStart) &&
                                 t < validate::minutesOf(clinic.bookingEnd);
        // With hours 09:00 to 13:00, 12:45 gets this message, while 13:00 itself counts as outside
        // the hours.
        if (withinHours)
            badRequest("La hora " + time + " no es uno de los horarios ofrecidos. Elija otro.");
        badRequest("La hora " + time + " no está dentro del horario de atención");
    }
    if (t <= earliest(date))
        badRequest("Ese horario ya pasó. Elija otro.");
    // Checked and written in the same transaction, so two visitors cannot take one time.
    if (overlaps(t, takenTimes(db, clinic.id, date)))
        fail(409, "Ese horario ya fue tomado. Elija otro.");
    // Replaces whatever status the request carried, so a new booking starts out pending.
    request.status = "pendiente";
    return records::insertAppointment(db, clinic.id, request);
}

} // namespace sanvira::server::rest::slots
