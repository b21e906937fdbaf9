#pragma once

#include "ui/DialogState.h"
#include "ui/Ui.h"

#include <QAbstractListModel>
#include <QDate>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class DatePickerState;

// The days the calendar shows: six weeks from the Monday of the week that holds the first of the
// month (weeks start on Monday in Peru, as in the agenda; Qt's es_PE data says Sunday), each with
// the text and state it is drawn with.
class CalendarDaysModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the date picker")

public:
    enum Role {
        DayRole = Qt::UserRole + 1,
        InMonthRole,
        SelectableRole,
        SelectedRole,
        TodayRole,
        AccessibleRole
    };

    explicit CalendarDaysModel(DatePickerState* picker);

    QDate dateAt(int row) const;
    // Chooses the day of the row (when it may be chosen).
    Q_INVOKABLE void choose(int row);
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    DatePickerState* m_picker;
    QDate m_firstShown;
};

// The calendar dialog: one month at a time, days outside [first, last] or refused by the day
// filter disabled. Answers the date. It opens on the allowed day nearest to `initial`, later days
// first; with no day allowed nothing can be accepted.
class DatePickerState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through Ui::pickDate")
    Q_PROPERTY(QDate selected READ selected WRITE select NOTIFY changed)
    Q_PROPERTY(QDate first READ first CONSTANT)
    Q_PROPERTY(QDate last READ last CONSTANT)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed) // 0-based, as the calendar grid counts
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    Q_PROPERTY(CalendarDaysModel* days READ days CONSTANT)
    Q_PROPERTY(QStringList weekdays READ weekdays CONSTANT)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY changed)

public:
    // `today` is marked on the grid (the caller's clock; none when invalid).
    DatePickerState(QDate initial, QDate first, QDate last, DayFilter open = {}, QDate today = {},
                    QObject* parent = nullptr);

    CalendarDaysModel* days() { return &m_days; }
    // Two-letter names of the weekdays, Monday first: "lu" … "do".
    QStringList weekdays() const;
    // The first day of the month on screen.
    QDate shownMonth() const { return m_shown; }
    // Today, as the caller gave it.
    QDate today() const { return m_today; }

    QDate selected() const { return m_selected; }
    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    int year() const { return m_shown.year(); }
    int month() const { return m_shown.month() - 1; }
    QString monthTitle() const;
    QString selectedText() const;
    bool canGoPrevious() const;
    bool canGoNext() const;

    Q_INVOKABLE bool isSelectable(QDate day) const;
    // The calendar grid's days by year, 0-based month and day (no time-zone round trip).
    Q_INVOKABLE bool isSelectableDay(int year, int month0, int day) const {
        return isSelectable(QDate(year, month0 + 1, day));
    }
    Q_INVOKABLE bool isSelectedDay(int year, int month0, int day) const {
        return QDate(year, month0 + 1, day) == m_selected;
    }
    Q_INVOKABLE void selectDay(int year, int month0, int day) { select(QDate(year, month0 + 1, day)); }
    Q_INVOKABLE void select(QDate day);
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    bool canAccept() const { return isSelectable(m_selected); }
    Q_INVOKABLE void accept() {
        if (canAccept())
            finish(m_selected);
    }
    Q_INVOKABLE void cancel() { finish(); }

Q_SIGNALS:
    void changed();

private:
    void update();

    QDate m_first, m_last, m_selected, m_shown; // m_shown: first day of the month on screen
    QDate m_today;
    DayFilter m_open;
    CalendarDaysModel m_days{this};
};
