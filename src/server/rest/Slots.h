#pragma once

#include "http/ServerContext.h"
#include "rest/Records.h"

#include <SQLiteCpp/Database.h>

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
std::vector<std::string> freeTimes(SQLite::Database& db, const records::Clinic& clinic, const std::string& date);

// Creates `request` as a "pendiente" appointment at one of the free times (its fecha and hora),
// inside the caller's transaction: 400 for a time outside the hours, off the grid or in the past,
// 409 when it is taken.
Json book(SQLite::Database& db, const records::Clinic& clinic, records::NewAppointment request);

} // namespace sanvira::server::rest::slots
