#include "ui/PickerStates.h"

#include "di/AppProviders.h"
#include "services/Clock.h"

#include <QLocale>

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
    const int weekStart = int(peru().firstDayOfWeek());
    const int back = (first.dayOfWeek() - weekStart + 7) % 7;
    const QDate firstShown = first.addDays(-back);
    if (firstShown != m_firstShown) {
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

DatePickerState::DatePickerState(QDate initial, QDate first, QDate last, QObject* parent)
    : DialogState(parent), m_first(first), m_last(last) {
    if (m_first.isValid() && m_last.isValid() && m_last < m_first)
        std::swap(m_first, m_last);
    QDate day = initial.isValid() ? initial : QDate::currentDate();
    if (m_first.isValid() && day < m_first)
        day = m_first;
    if (m_last.isValid() && day > m_last)
        day = m_last;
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
    const int start = int(peru().firstDayOfWeek());
    for (int i = 0; i < 7; ++i) {
        const int day = (start - 1 + i) % 7 + 1;
        names << peru().dayName(day, QLocale::ShortFormat).left(2);
    }
    return names;
}

QDate DatePickerState::today() const {
    return AppProviders::instance().clock()->now().date();
}

QString DatePickerState::monthTitle() const {
    QString text = peru().toString(m_shown, QStringLiteral("MMMM 'de' yyyy"));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString DatePickerState::selectedText() const {
    QString text = peru().toString(m_selected, QStringLiteral("ddd, d 'de' MMM"));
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
    return day.isValid() && (!m_first.isValid() || day >= m_first) && (!m_last.isValid() || day <= m_last);
}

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
    m_shown = m_shown.addMonths(-1);
    update();
}

void DatePickerState::nextMonth() {
    if (!canGoNext())
        return;
    m_shown = m_shown.addMonths(1);
    update();
}

TimePickerState::TimePickerState(QTime initial, QObject* parent) : DialogState(parent) {
    const QTime t = initial.isValid() ? initial : QTime(9, 0);
    m_hour = t.hour();
    m_minute = t.minute();
}

void TimePickerState::setHour(int hour) {
    hour = std::clamp(hour, 0, 23);
    if (hour == m_hour)
        return;
    m_hour = hour;
    Q_EMIT changed();
}

void TimePickerState::setMinute(int minute) {
    minute = std::clamp(minute, 0, 59);
    if (minute == m_minute)
        return;
    m_minute = minute;
    Q_EMIT changed();
}
