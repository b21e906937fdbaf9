/*
 * Holds the state of the calendar and clock dialogs. In the calendar, the grid model derives its
 * rows from the picker, and changes of day or month refresh it before the signal. In the clock,
 * the hour and minute are the accepted time, while the typed text is kept beside them and may for
 * a while be incomplete. Wheels and typing both go through set(), which differs only in whether it
 * rewrites the text; accept() settles the text before it answers.
 */
#include "ui/PickerStates.h"


#include <QLocale>
#include <QRegularExpression>

namespace {
QLocale peru() {
    return QLocale(QLocale::Spanish, QLocale::Peru);
}

QDate monthOf(QDate day) {
    return QDate(day.year(), day.month(), 1);
}
} // namespace

CalendarDaysModel::CalendarDaysModel(DatePickerState* picker) : QAbstractListModel(picker), m_picker(picker) {
}

void CalendarDaysModel::refresh() {
    const QDate first = m_picker->shownMonth();
    // dayOfWeek() is 1 for Monday, so a month that starts on one, such as February 2027, has its
    // own first day in row 0.
    const QDate firstShown = first.addDays(1 - first.dayOfWeek());
    if (firstShown != m_firstShown) {
        // A new first date changes the day behind every row, and the first refresh also takes the
        // row count from 0 to 42, so the model is reset.
        beginResetModel();
        m_firstShown = firstShown;
        endResetModel();
    } else {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
}

QDate CalendarDaysModel::dateAt(int row) const {
    return m_firstShown.addDays(row);
}

void CalendarDaysModel::choose(int row) {
    if (row >= 0 && row < rowCount())
        m_picker->select(dateAt(row));
}

int CalendarDaysModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_firstShown.isValid() ? 0 : 42;
}

QVariant CalendarDaysModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QDate day = dateAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DayRole:
        return day.day();
    case InMonthRole:
        // The month number is enough without the year, because the grid reaches only a few days
        // into the neighbouring months.
        return day.month() == m_picker->shownMonth().month();
    case SelectableRole:
        return day.month() == m_picker->shownMonth().month() && m_picker->isSelectable(day);
    case SelectedRole:
        return day == m_picker->selected();
    case TodayRole:
        return day == m_picker->today();
    case AccessibleRole:
        return peru().toString(day, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
    default:
        return {};
    }
}

QHash<int, QByteArray> CalendarDaysModel::roleNames() const {
    return {{DayRole, "day"},           {InMonthRole, "inMonth"}, {SelectableRole, "selectable"},
            {SelectedRole, "selected"}, {TodayRole, "today"},     {AccessibleRole, "accessibleName"}};
}

DatePickerState::DatePickerState(QDate initial, QDate first, QDate last, DayFilter open, QDate today, QObject* parent)
    : DialogState(parent), m_first(first), m_last(last), m_today(today), m_open(std::move(open)) {
    // Limits given in reverse are swapped before the clamping below, which relies on first <=
    // last.
    if (m_first.isValid() && m_last.isValid() && m_last < m_first)
        std::swap(m_first, m_last);
    QDate day = initial.isValid() ? initial : QDate::currentDate();
    if (m_first.isValid() && day < m_first)
        day = m_first;
    if (m_last.isValid() && day > m_last)
        day = m_last;
    // A closed day is never offered: the nearest open one, later days first (the filter only
    // narrows a bounded range, so the search ends).
    if (m_open && !isSelectable(day) && m_first.isValid() && m_last.isValid()) {
        // Later days win even when an earlier one is closer: from the 10th, with only the 8th and
        // 14th open, the 14th is taken.
        for (QDate d = day.addDays(1); d <= m_last; d = d.addDays(1))
            if (isSelectable(d)) {
                day = d;
                break;
            }
        if (!isSelectable(day))
            for (QDate d = day.addDays(-1); d >= m_first; d = d.addDays(-1))
                if (isSelectable(d)) {
                    day = d;
                    break;
                }
    }
    m_selected = day;
    m_shown = monthOf(day);
    m_days.refresh();
}

void DatePickerState::update() {
    m_days.refresh();
    Q_EMIT changed();
}

QStringList DatePickerState::weekdays() const {
    QStringList names;
    for (int day = 1; day <= 7; ++day)
        names << DateFormat::weekdayAbbreviation(day).left(2);
    return names;
}

// Written as the agenda writes its month: "diciembre 2026".
QString DatePickerState::monthTitle() const {
    return DateFormat::monthYear(m_shown);
}

QString DatePickerState::selectedText() const {
    QString text = peru().toString(m_selected, QStringLiteral("ddd, d 'de' MMM"));
    // Spanish weekday names are lower case, so the first letter is raised for use as a heading.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool DatePickerState::canGoPrevious() const {
    return !m_first.isValid() || m_shown > monthOf(m_first);
}

bool DatePickerState::canGoNext() const {
    return !m_last.isValid() || m_shown < monthOf(m_last);
}

bool DatePickerState::isSelectable(QDate day) const {
    return day.isValid() && (!m_first.isValid() || day >= m_first) && (!m_last.isValid() || day <= m_last) &&
           (!m_open || m_open(day));
}

// Choosing a day also brings its month on screen; the month buttons, in contrast, leave the
// selection alone.
void DatePickerState::select(QDate day) {
    if (!isSelectable(day) || day == m_selected)
        return;
    m_selected = day;
    m_shown = monthOf(day);
    update();
}

void DatePickerState::previousMonth() {
    if (!canGoPrevious())
        return;
    // The shown date is the first of a month, so adding or taking a month never has to shorten the
    // day.
    m_shown = m_shown.addMonths(-1);
    update();
}

void DatePickerState::nextMonth() {
    if (!canGoNext())
        return;
    m_shown = m_shown.addMonths(1);
    update();
}

// An invalid initial time opens the dialog at 9:00. The text starts equal to timeText(), so an
// untouched field is not parsed on accept.
TimePickerState::TimePickerState(QTime initial, QObject* parent) : DialogState(parent) {
    const QTime t = initial.isValid() ? initial : QTime(9, 0);
    m_hour = t.hour();
    m_minute = t.minute();
    m_typed = timeText();
}

// Out-of-range values are clamped, not wrapped: hour 24 becomes 23. The new time is stored before
// the text is compared, because timeText() has to describe the new time.
void TimePickerState::set(int hour, int minute, bool fromTyping) {
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    const bool same = hour == m_hour && minute == m_minute;
    m_hour = hour;
    m_minute = minute;
    // A wheel puts its time in the field; typing keeps the text as the user is writing it.
    const bool retyped = !fromTyping && m_typed != timeText();
    if (retyped)
        m_typed = timeText();
    // A wheel set to the time already held still signals when it replaces unfinished text.
    if (!same || retyped)
        Q_EMIT changed();
}

void TimePickerState::setHour(int hour) {
    set(hour, m_minute, false);
}

void TimePickerState::setMinute(int minute) {
    set(m_hour, minute, false);
}

QVariantList TimePickerState::hours() const {
    QVariantList list;
    for (int h = 0; h < 24; ++h)
        list << h;
    return list;
}

// Lists the multiples of the step and slips the current minute into its sorted place when it is
// not one of them, so the wheel can show it. With a step of 5, minute 7 would stand between 5 and
// 10.
QVariantList TimePickerState::minutes() const {
    QVariantList list;
    for (int m = 0; m < 60; m += kMinuteStep) {
        if (m_minute > m - kMinuteStep && m_minute < m && m_minute % kMinuteStep != 0)
            list << m_minute;
        list << m;
    }
    // A minute after the last multiple has no later entry to go before, so it is appended: 57
    // after 55 for a step of 5.
    if (m_minute > 60 - kMinuteStep && m_minute % kMinuteStep != 0)
        list << m_minute;
    return list;
}

int TimePickerState::minuteIndex() const {
    return int(minutes().indexOf(QVariant(m_minute)));
}

// The index refers to the list as it is now. Picking another minute can remove the odd entry and
// shift the later ones, so the value is read before it is set.
void TimePickerState::setMinuteIndex(int index) {
    const QVariantList list = minutes();
    if (index >= 0 && index < list.size())
        setMinute(list.at(index).toInt());
}

// Strict parsing takes "9:30", "9.30", "9h30" and "0930". Lenient parsing adds "9" and "9:" as
// 9:00 and "930" as 9:30. An hour above 23 or a minute above 59 gives no time in either mode.
std::optional<QTime> TimePickerState::parseTyped(const QString& text, bool lenient) {
    static const QRegularExpression complete(
        QStringLiteral("^([0-9]{1,2})[:.h]([0-9]{2})$|^([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression shorter(QStringLiteral("^([0-9]{1,2})[:.h]?$|^([0-9])([0-9]{2})$"));
    const QString t = text.trimmed().toLower();
    QRegularExpressionMatch m = complete.match(t);
    if (!m.hasMatch() && lenient)
        m = shorter.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // The captured groups of whichever alternative matched, in order: hour, then minute.
    QStringList parts;
    // For "0930" the first two groups are empty and the last two hold "09" and "30", so empty ones
    // are skipped.
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
        if (!m.captured(i).isEmpty())
            parts << m.captured(i);
    const int hour = parts.value(0).toInt();
    const int minute = parts.size() > 1 ? parts.at(1).toInt() : 0;
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

void TimePickerState::setTyped(const QString& text) {
    if (text == m_typed)
        return;
    m_typed = text;
    // Strict while typing: a lone "1" may be the start of "10:30" and must not move the time to
    // 1:00 yet.
    if (const auto time = parseTyped(text, false))
        set(time->hour(), time->minute(), true);
    // Signalled even when the time stays the same, because the text itself has changed.
    Q_EMIT changed();
}

bool TimePickerState::typedValid() const {
    // "10:3" is on its way to a time, not a mistake.
    static const QRegularExpression underway(QStringLiteral("^[0-9]{1,2}[:.h][0-9]$"));
    const QString t = m_typed.trimmed().toLower();
    // An empty field counts as valid; accept() then answers the time held by the wheels.
    return t.isEmpty() || parseTyped(t, true).has_value() || underway.match(t).hasMatch();
}

bool TimePickerState::commitTyped() {
    const auto time = parseTyped(m_typed, true);
    if (!time)
        return false; // the text stays, marked as no time, until it is mended
    set(time->hour(), time->minute(), true);
    // Brings a short form such as "930" to the standard text, now that the user has finished
    // writing.
    if (m_typed != timeText()) {
        m_typed = timeText();
        Q_EMIT changed();
    }
    return true;
}

void TimePickerState::accept() {
    // What is in the field is what the user means; text that is no time keeps the dialog open.
    if (m_typed != timeText() && !m_typed.trimmed().isEmpty() && !commitTyped())
        return;
    // Reached with the text equal to the time, blank, or just committed, so hour and minute are
    // the answer in each case.
    finish(QTime(m_hour, m_minute));
}
