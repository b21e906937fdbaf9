/*
 * Turns amounts and dates into the Spanish texts the screens show, and reads typed amounts and ISO
 * 8601 text back into values. The work is done by free and static functions over constant name
 * tables and patterns, so nothing carries over from one call to the next. Text with a date goes
 * through readIso, then its fields go to one of the formatters. DateFormat and formats lean on
 * each other: DateFormat::longDate forwards to formats::longDate, which takes its names from
 * DateFormat. Bad input never throws here: invalid dates give empty text, and the functions that
 * reformat ISO text hand back what they could not read.
 */
#include "domain/Formats.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

// Spanish (Peru) names from the CLDR es_PE data; lower case, as Spanish writes them mid-sentence.
const std::array<QString, 12> kMonths{
    QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
    QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
    QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("setiembre"),
    QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
// Monday comes first because QDate::dayOfWeek counts from 1 for Monday, and the lookups subtract 1
// from it. The short list below must keep the same order.
const std::array<QString, 7> kWeekdays{QStringLiteral("lunes"),     QStringLiteral("martes"),
                                       QStringLiteral("miércoles"), QStringLiteral("jueves"),
                                       QStringLiteral("viernes"),   QStringLiteral("sábado"),
                                       QStringLiteral("domingo")};
const std::array<QString, 7> kWeekdaysShort{
    QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"), QStringLiteral("jue"),
    QStringLiteral("vie"), QStringLiteral("sáb"), QStringLiteral("dom")};

// Two is a minimum width, so 9 gives "09" while 123 stays "123".
QString pad2(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// 1234.5 becomes "1234.50", is split at the point into "1234" and "50", and comes out as
// "1.234,50".
QString MoneyFormat::number(double amount) {
    if (!std::isfinite(amount))
        amount = 0;
    // Qt's own fixed-point conversion rounds the exact binary value correctly (ties away from
    // zero); only the symbols and the grouping are ours.
    const QString fixed = QString::number(std::abs(amount), 'f', 2);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    const QString whole = fixed.left(dot);
    const QString decimals = fixed.mid(dot + 1);

    QString out;
    // Room for the digits, at most one full stop per three of them, and four more: the sign, the
    // comma and two decimals.
    out.reserve(whole.size() + whole.size() / 3 + 4);
    // The sign is decided on the rounded text as well as the value: -0.001 rounds to "0.00" and
    // must not show as "-0,00".
    const bool negative = amount < 0 && fixed != QLatin1String("0.00");
    if (negative)
        out += QLatin1Char('-');
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // The digits still to be written, this one included, are counted. In "1234" three remain
        // at i = 1, so the stop goes before the 2; i > 0 keeps "123" from starting with one.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += QLatin1Char('.');
        out += whole[i];
    }
    out += QLatin1Char(',');
    out += decimals;
    return out;
}

// The checks run from the shape of the text to its size, and the first that fails picks the
// message. A failed result has value 0, so callers must look at ok() before using it.
money::TypedAmount money::parseTyped(const QString& text) {
    static const QRegularExpression single(QStringLiteral(R"(^([+-]?)([0-9]*)(?:([.,])([0-9]*))?$)"));
    // Consulted only after the first pattern has failed, to choose the message: "1.234,50" is told
    // about thousands, "1.2.3" is told it is not an amount.
    static const QRegularExpression grouped(QStringLiteral(R"(^[+-]?[0-9]{1,3}(?:[.,][0-9]{3})+(?:[.,][0-9]*)?$)"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {0, QStringLiteral("Requerido")};
    const auto m = single.match(t);
    if (!m.hasMatch())
        return {0, grouped.match(t).hasMatch() ? kThousandsError : kNotAnAmount};
    const QString whole = m.captured(2);
    const QString decimals = m.captured(4);
    // The pattern lets both digit groups be empty, so a lone "-", "," or "+." gets this far.
    if (whole.isEmpty() && decimals.isEmpty())
        return {0, kNotAnAmount};
    // toLongLong gives 0 for a number too long for it. That does no harm, since the next test also
    // wants at most three digits.
    const bool wholeCounts = !whole.isEmpty() && whole.toLongLong() != 0;
    // Must come before the general limit on decimals, which would also catch three digits but with
    // the other message. "12,345" could be a grouping; "0,999", "012,345" and "1234,567" could
    // not, and fall through to the too-many-decimals error.
    if (decimals.size() == 3 && wholeCounts && whole.size() <= 3 && !whole.startsWith(QLatin1Char('0')))
        return {0, kThousandsError};
    if (decimals.size() > 2)
        return {0, kTooManyDecimals};
    bool ok = false;
    const double value = (m.captured(1) + (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.') +
                          (decimals.isEmpty() ? QStringLiteral("0") : decimals))
                             .toDouble(&ok);
    // More digits than a double holds overflow to infinity, which no payload can carry.
    if (!ok || !std::isfinite(value))
        return {0, kNotAnAmount};
    return {value, {}};
}

QString MoneyFormat::pen(double amount) {
    return QStringLiteral("S/. ") + number(amount);
}

QString DateFormat::monthName(int month) {
    return month >= 1 && month <= 12 ? kMonths[std::size_t(month - 1)] : QString();
}

QString DateFormat::weekdayName(int dayOfWeek) {
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? kWeekdays[std::size_t(dayOfWeek - 1)] : QString();
}

QString DateFormat::weekdayAbbreviation(int dayOfWeek) {
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? kWeekdaysShort[std::size_t(dayOfWeek - 1)] : QString();
}

QString DateFormat::isoDate(const QDate& date) {
    if (!date.isValid())
        return {};
    // The year fills the lowest marker first, then the last call fills month and day together: 3
    // June 2024 gives "2024-06-03".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(pad2(date.month()), pad2(date.day()));
}

QString DateFormat::monthYear(const QDate& date) {
    if (!date.isValid())
        return {};
    return monthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
}

QString DateFormat::longDate(const QDate& date) {
    return formats::longDate(date);
}

QString DateFormat::weekdayCell(const QDate& date) {
    return date.isValid() ? weekdayAbbreviation(date.dayOfWeek()).toUpper() : QString();
}

QString DateFormat::hourMinute(int hour, int minute) {
    return pad2(hour) + QLatin1Char(':') + pad2(minute);
}

namespace {

// The one parser behind parseIso and parseIsoAsWritten; offsetToUtc is their only difference.
// Groups 1 to 3 are the date, 4 to 7 the clock with its fraction, 8 a Z, and 9 to 11 the sign,
// hours and minutes of an offset. The zone sits inside the optional time part, so a date followed
// directly by a zone does not match. The fraction is accepted but dropped.
std::optional<IsoDateTime> readIso(const QString& text, bool offsetToUtc) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"((?:(Z|z)|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    IsoDateTime out;
    // The pattern checks only digit counts; QDate refuses days that do not exist, such as
    // 2025-02-30.
    out.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!out.date.isValid())
        return std::nullopt;
    if (!m.hasCaptured(4))
        return out;

    out.hasTime = true;
    const int hour = m.captured(4).toInt();
    const int minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
    const int second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
    // Checked before the QTime is built. 24:00 and a leap second of 60 are both refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    out.time = QTime(hour, minute, second);

    if (m.hasCaptured(8)) {
        out.hasZone = true;
    } else if (m.hasCaptured(9) && !offsetToUtc) {
        // The offset is held to the same range as in the converting branch, so both readings
        // refuse "+25:00". Then it is only flagged: 22:30-05:00 stays 22:30 on the same day.
        if (m.captured(10).toInt() > 23 || (m.hasCaptured(11) && m.captured(11).toInt() > 59))
            return std::nullopt;
        out.hasZone = true;
    } else if (m.hasCaptured(9)) {
        const int offHours = m.captured(10).toInt();
        const int offMinutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (offHours > 23 || offMinutes > 59)
            return std::nullopt;
        // An offset says how far the clock is ahead of UTC, so it is subtracted below. For
        // 22:30-05:00 that is 81000 + 18000 = 99000 seconds.
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        // The same moment in UTC, by plain arithmetic: no time zone of the machine takes part.
        const int seconds =
            out.time.msecsSinceStartOfDay() / 1000 - sign * (offHours * 3600 + offMinutes * 60);
        // One day either way is enough, because the offset is at most 23:59. 99000 seconds goes
        // past 86400, so the date moves on by one day and 12600 seconds remain, 03:30. 02:00+05:00
        // gives -10800, which is 21:00 of the day before.
        const int dayShift = seconds < 0 ? -1 : (seconds >= 86400 ? 1 : 0);
        out.date = out.date.addDays(dayShift);
        out.time = QTime::fromMSecsSinceStartOfDay((seconds - dayShift * 86400) * 1000);
        out.hasZone = true;
    }
    if (!out.date.isValid())
        return std::nullopt;
    return out;
}

} // namespace

std::optional<IsoDateTime> DateFormat::parseIso(const QString& text) {
    return readIso(text, true);
}

std::optional<IsoDateTime> DateFormat::parseIsoAsWritten(const QString& text) {
    return readIso(text, false);
}

QString DateFormat::dayMonthYear(const QDate& date) {
    return formats::shortDate(date);
}

QString DateFormat::compactDate(const QDate& date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1%2%3").arg(date.year(), 4, 10, QLatin1Char('0')).arg(pad2(date.month()), pad2(date.day()));
}

QString DateFormat::dayMonthYearAsWritten(const QString& isoText) {
    const auto parsed = parseIsoAsWritten(isoText);
    return parsed ? dayMonthYear(parsed->date) : isoText;
}

// Goes through parseIso, so an offset is applied: "2025-03-06T22:30:00-05:00" gives "7/3/2025
// 03:30". A date alone shows "00:00".
QString DateFormat::dayMonthYearTime(const QString& isoText) {
    const auto parsed = parseIso(isoText);
    if (!parsed)
        return isoText;
    return QString::number(parsed->date.day()) + QLatin1Char('/') + QString::number(parsed->date.month()) +
           QLatin1Char('/') + QString::number(parsed->date.year()) + QLatin1Char(' ') +
           hourMinute(parsed->time.hour(), parsed->time.minute());
}

namespace formats {

QString shortDate(const QDate& date) {
    if (!date.isValid())
        return {};
    return QString::number(date.day()) + QLatin1Char('/') + QString::number(date.month()) + QLatin1Char('/') +
           QString::number(date.year());
}

QString longDate(const QDate& date) {
    if (!date.isValid())
        return {};
    return DateFormat::weekdayName(date.dayOfWeek()) + QLatin1Char(' ') + QString::number(date.day()) +
           QStringLiteral(" de ") + DateFormat::monthName(date.month()) + QStringLiteral(" de ") +
           QString::number(date.year());
}

QString longDateTime(const QDate& date, const QTime& time) {
    if (!date.isValid())
        return {};
    return longDate(date) + QStringLiteral(", ") + DateFormat::hourMinute(time.hour(), time.minute());
}

// Blanks around the text are dropped only for reading; unreadable text is returned with them.
QString shortDateAsWritten(const QString& isoText) {
    const auto parsed = DateFormat::parseIsoAsWritten(isoText.trimmed());
    return parsed ? shortDate(parsed->date) : isoText;
}

QString longDateAsWritten(const QString& isoText) {
    const auto parsed = DateFormat::parseIsoAsWritten(isoText.trimmed());
    if (!parsed)
        return isoText;
    // hasTime, not the clock value, decides, so a written midnight still shows ", 00:00".
    return parsed->hasTime ? longDateTime(parsed->date, parsed->time) : longDate(parsed->date);
}

// Day and month are padded here, unlike in shortDate: "2025-03-05" gives "05/03/2025".
QString receiptDate(const QString& isoText) {
    const auto parsed = DateFormat::parseIsoAsWritten(isoText.trimmed());
    if (!parsed)
        return isoText;
    const QDate& d = parsed->date;
    QString text = QStringLiteral("%1/%2/%3")
                       .arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.year(), 4, 10, QLatin1Char('0'));
    if (parsed->hasTime)
        text += QLatin1Char(' ') + DateFormat::hourMinute(parsed->time.hour(), parsed->time.minute());
    return text;
}

} // namespace formats
