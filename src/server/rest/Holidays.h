#pragma once

#include <QDate>

#include <vector>

// Peru's national holidays, computed per year: the fixed dates of the calendar and Jueves and
// Viernes Santo, which follow Easter.
namespace sanvira::server::rest::holidays {

// Easter Sunday of a Gregorian year (the anonymous Gregorian algorithm).
QDate easter(int year);
// The year's holidays in date order.
std::vector<QDate> ofYear(int year);
bool isHoliday(const QDate& day);

} // namespace sanvira::server::rest::holidays
