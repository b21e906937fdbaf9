#include "rest/Holidays.h"

#include <algorithm>

namespace sanvira::server::rest::holidays {

namespace {
struct MonthDay {
    int month;
    int day;
};
// Año Nuevo, Día del Trabajo, Batalla de Arica, San Pedro y San Pablo, Fuerza Aérea, Fiestas
// Patrias (two days), Batalla de Junín, Santa Rosa de Lima, Angamos, Todos los Santos, Inmaculada
// Concepción, Batalla de Ayacucho, Navidad.
constexpr MonthDay kFixed[] = {{1, 1},  {5, 1},  {6, 7},  {6, 29},  {7, 23}, {7, 28}, {7, 29},
                               {8, 6},  {8, 30}, {10, 8}, {11, 1}, {12, 8}, {12, 9}, {12, 25}};
} // namespace

QDate easter(int year) {
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

std::vector<QDate> ofYear(int year) {
    std::vector<QDate> out;
    for (const MonthDay& md : kFixed)
        out.push_back(QDate(year, md.month, md.day));
    const QDate sunday = easter(year);
    out.push_back(sunday.addDays(-3)); // Jueves Santo
    out.push_back(sunday.addDays(-2)); // Viernes Santo
    std::sort(out.begin(), out.end());
    return out;
}

bool isHoliday(const QDate& day) {
    if (!day.isValid())
        return false;
    const std::vector<QDate> year = ofYear(day.year());
    return std::binary_search(year.begin(), year.end(), day);
}

} // namespace sanvira::server::rest::holidays
