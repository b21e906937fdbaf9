#pragma once

#include "http/ServerContext.h"
#include "rest/Records.h"

#include "store/Sql.h"

#include <QDate>

#include <string>
#include <vector>

// Free start times offered to patients: every 30 minutes within the clinic's booking hours,
// for a day from today to 60 days ahead, leaving out past times and times near a booked
// (not cancelled) appointment.
namespace sanvira::server::rest::slots {

inline constexpr int kStepMinutes = 30;
inline constexpr int kDaysAhead = 60;

// 400 unless `date` is a "yyyy-MM-dd" day within the bookable range.
void requireBookableDate(const std::string& date);
// The clinic opens on that weekday, and on a national holiday only when it says so.
bool isOpen(const records::Clinic& clinic, const QDate& day);
// The holidays the clinic closes on within the bookable range ("yyyy-MM-dd", ascending); none
// when it opens on holidays. Closed weekdays are not listed: `diasAtencion` says them.
std::vector<std::string> closedDates(const records::Clinic& clinic);
// The keys the booking pages grey their calendar with: diasAtencion, atiendeFeriados, diasCerrados.
void putOpeningDays(Json& out, const records::Clinic& clinic);
// None on a day the clinic is closed.
std::vector<std::string> freeTimes(store::Connection& db, const records::Clinic& clinic, const std::string& date);

// Creates `request` as a "pendiente" appointment at one of the free times (its fecha and hora),
// inside the caller's transaction: 400 for a day the clinic is closed, a time outside the hours,
// off the grid or in the past, 409 when it is taken.
Json book(store::Connection& db, const records::Clinic& clinic, records::NewAppointment request);

} // namespace sanvira::server::rest::slots
