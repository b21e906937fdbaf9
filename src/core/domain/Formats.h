#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// Every date and number the screens show, in Spanish (Peru). Built by hand: Qt's es_PE number
// format groups with commas and uses a decimal point, and the screens must not depend on the
// locale data installed on the machine.

// Amounts in soles: "S/. 1.234,50".
struct MoneyFormat {
    // "S/. " + the amount with a full stop between groups of three digits, a decimal comma and
    // exactly two decimals, rounded half away from zero on the exact binary value
    // (99.999 gives "S/. 100,00"). A negative amount keeps its "-" after the prefix; one that
    // rounds to zero shows as zero ("S/. 0,00"). NaN and infinities, which no JSON reply can
    // carry, show as zero.
    static QString pen(double amount);
    // The number alone, without the prefix: "1.234,50".
    static QString number(double amount);
};

// An amount the user typed, read one way for every field that takes one.
namespace money {

struct TypedAmount {
    double value = 0;
    QString error; // empty when the text reads
    bool ok() const { return error.isEmpty(); }
};

// Blanks around ignored, an optional sign, digits with at most one decimal separator (a comma or
// a full stop) and at most two decimals: "1234,50", "1234.5", "80,5", "0,99", "7,", ",5".
// Screens group thousands with a full stop, so a separator followed by exactly three digits
// after a non-zero whole part ("1.234", "12,345") could be a grouping: it is refused rather
// than guessed, like every text with a grouping ("1.234,50", "1,234.50").
// Errors: "Requerido" (blank), kThousandsError, kTooManyDecimals, kNotAnAmount.
TypedAmount parseTyped(const QString& text);

inline const QString kThousandsError = QStringLiteral("Escriba el monto sin separador de miles, p. ej. 1234,50");
inline const QString kTooManyDecimals = QStringLiteral("Máximo dos decimales");
inline const QString kNotAnAmount = QStringLiteral("Escriba un monto, p. ej. 1234,50");

} // namespace money

// A date or date-time read from ISO 8601 text, as written.
struct IsoDateTime {
    QDate date;
    QTime time{0, 0}; // 00:00 for a date alone
    bool hasTime = false;
    bool hasZone = false; // Z or an offset: date and time are then in UTC
};

struct DateFormat {
    // Month 1..12: "enero" … "diciembre" (Peru writes "setiembre"). Empty outside 1..12.
    static QString monthName(int month);
    // Day of week 1 (Monday) .. 7 (Sunday): "lunes" … "domingo". Empty outside 1..7.
    static QString weekdayName(int dayOfWeek);
    // "lun" … "dom", the abbreviation of the "EEE" pattern.
    static QString weekdayAbbreviation(int dayOfWeek);

    // "yyyy-MM-dd": how dates travel. Empty for an invalid date.
    static QString isoDate(const QDate& date);
    // "MMMM y": "abril 2025".
    static QString monthYear(const QDate& date);
    // formats::longDate: "jueves 6 de marzo de 2025".
    static QString longDate(const QDate& date);
    // "EEE" in upper case, as the week strip shows it: "LUN", "MIÉ".
    static QString weekdayCell(const QDate& date);
    // "HH:mm" on the 24-hour clock, each part padded to two digits: 9:05 gives "09:05".
    static QString hourMinute(int hour, int minute);
    // "d/M/y HH:mm" of ISO 8601 text, as written (no conversion to local time); a text with Z or
    // an offset is shown in UTC. Text that is not an ISO 8601 date is returned as it is.
    static QString dayMonthYearTime(const QString& isoText);

    // Reads "yyyy-MM-dd", optionally followed by "T" (or a blank) and "HH", "HH:mm", "HH:mm:ss"
    // or "HH:mm:ss.fff", optionally followed by "Z" or an offset ("+05:00", "-0500", "+05").
    // The basic forms without separators are read too. Out-of-range fields make the text
    // unreadable rather than rolling over into the next day or month.
    static std::optional<IsoDateTime> parseIso(const QString& text);
    // The same text read as written: an offset is checked but not applied, so the date and time
    // are the ones in the text (hasZone still tells that it had one).
    static std::optional<IsoDateTime> parseIsoAsWritten(const QString& text);

    // "d/M/y": "3/6/2024". Empty for an invalid date.
    static QString dayMonthYear(const QDate& date);
    // "yyyyMMdd": "20240603". Empty for an invalid date.
    static QString compactDate(const QDate& date);
    // "d/M/y" of the date written in ISO 8601 text; other text is returned as it is.
    static QString dayMonthYearAsWritten(const QString& isoText);
};

// The two ways every screen writes a day, so that a date looks the same wherever it shows.
// Dates from the backend are read as written: an offset ("…T22:30:00-05:00") is never applied,
// so the day and the clock are the ones in the text, whatever the machine's zone.
namespace formats {

// "15/12/2026": day and month without leading zeros ("5/3/2025"), the full year. Empty for an
// invalid date.
QString shortDate(const QDate& date);
// "martes 15 de diciembre de 2026". Empty for an invalid date.
QString longDate(const QDate& date);
// "martes 15 de diciembre de 2026, 09:20".
QString longDateTime(const QDate& date, const QTime& time);

// shortDate of the day written in ISO 8601 text; other text is returned as it is.
QString shortDateAsWritten(const QString& isoText);
// longDate of the day written in ISO 8601 text, followed by ", HH:mm" when the text carries a
// time; other text is returned as it is.
QString longDateAsWritten(const QString& isoText);
// A receipt's issue date as SUNAT receipts write it: "15/12/2026", or "15/12/2026 11:23" when the
// text carries a time (the clock written in it). Other text is returned as it is.
QString receiptDate(const QString& isoText);

} // namespace formats
