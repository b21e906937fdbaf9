/*
 * Keeps the state of a calendar dialog and the 42-day grid it shows. The picker owns the range,
 * the filter, the selection and the shown month; the model stores only its first date and asks the
 * picker for the rest. A change of selection or month goes through update(), which refreshes the
 * grid before signalling, so bindings that react find the rows already current.
 */
#include "ui/DatePickerState.h"

#include "domain/Formats.h"

#include <QLocale>

#include <utility>

namespace {
QLocale peru() {
    return QLocale(QLocale::Spanish, QLocale::Peru);
}

QDate monthOf(QDate day) {
    return QDate(day.year(), day.month(), 1);
}
} // namespace

// The model is both a member and a QObject child of the picker. Members are destroyed before the
// QObject base, so it leaves the child list before the base deletes its children.
CalendarDaysModel::CalendarDaysModel(DatePickerState* picker) : QAbstractListModel(picker), m_picker(picker) {
}

void CalendarDaysModel::refresh() {
    const QDate first = m_picker->shownMonth();
    // Steps back to Monday: 1 December 2026 is a Tuesday (2), so one day is taken off and the grid
    // starts on 30 November.
    const QDate firstShown = first.addDays(1 - first.dayOfWeek());
    if (firstShown != m_firstShown) {
        beginResetModel();
        m_firstShown = firstShown;
        endResetModel();
    } else {
        // Same month, so the dates stay and only their states, such as the selection, are read
        // again.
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
    // Six weeks cover the longest case: 6 leading days and 31 of the month make 37, more than five
    // weeks hold.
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

DatePickerState::DatePickerState(QDate initial, QDate first, QDate last, DayFilter open, QDate today, QObject* parent)
    : DialogState(parent), m_first(first), m_last(last), m_today(today), m_open(std::move(open)) {
    if (m_first.isValid() && m_last.isValid() && m_last < m_first)
        std::swap(m_first, m_last);
    // Without a valid initial date the system's date is used, not the `today` argument, which only
    // marks the grid.
    QDate day = initial.isValid() ? initial : QDate::currentDate();
    if (m_first.isValid() && day < m_first)
        day = m_first;
    if (m_last.isValid() && day > m_last)
        day = m_last;
    // A closed day is never offered: the nearest open one, later days first (the filter only
    // narrows a bounded range, so the search ends).
    if (m_open && !isSelectable(day) && m_first.isValid() && m_last.isValid()) {
        for (QDate d = day.addDays(1); d <= m_last; d = d.addDays(1))
            if (isSelectable(d)) {
                day = d;
                break;
            }
        // Still closed means no later day was open. If the search backwards finds none either, the
        // closed day stays selected and canAccept() is false.
        if (!isSelectable(day))
            for (QDate d = day.addDays(-1); d >= m_first; d = d.addDays(-1))
                if (isSelectable(d)) {
                    day = d;
                    break;
                }
    }
    m_selected = day;
    m_shown = monthOf(day);
    // Must follow m_shown, from which the grid takes its first date.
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
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

bool DatePickerState::canGoPrevious() const {
    return !m_first.isValid() || m_shown > monthOf(m_first);
}

// Both sides are firsts of a month: with a last day of 15 March, 1 March is not before 1 March, so
// the calendar stops there.
bool DatePickerState::canGoNext() const {
    return !m_last.isValid() || m_shown < monthOf(m_last);
}

// The filter is asked last, so it sees only valid days inside the range.
bool DatePickerState::isSelectable(QDate day) const {
    return day.isValid() && (!m_first.isValid() || day >= m_first) && (!m_last.isValid() || day <= m_last) &&
           (!m_open || m_open(day));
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
