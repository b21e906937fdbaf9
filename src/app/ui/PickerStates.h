#pragma once

#include "domain/Formats.h"
#include "ui/DialogState.h"
#include "ui/Ui.h"

#include <QAbstractListModel>
#include <QDate>
#include <QTime>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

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

// Hours 0–23 and minutes 0–59 on two wheels, or typed as "HH:mm". The minute wheel offers steps of
// 5 plus the exact minute of the time shown (10:07 stays 10:07); any other minute is typed. Answers
// the time.
class TimePickerState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through Ui::pickTime")
    Q_PROPERTY(int hour READ hour WRITE setHour NOTIFY changed)
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY changed)
    Q_PROPERTY(QVariantList hours READ hours CONSTANT)
    Q_PROPERTY(QVariantList minutes READ minutes NOTIFY changed)
    Q_PROPERTY(int minuteIndex READ minuteIndex WRITE setMinuteIndex NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY changed)
    Q_PROPERTY(bool typedValid READ typedValid NOTIFY changed)

public:
    static constexpr int kMinuteStep = 5;

    explicit TimePickerState(QTime initial, QObject* parent = nullptr);

    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    void setHour(int hour);
    void setMinute(int minute);
    QVariantList hours() const;
    // 00, 05 … 55, and the minute shown when it lies between two steps.
    QVariantList minutes() const;
    int minuteIndex() const;
    void setMinuteIndex(int index);
    QString timeText() const { return DateFormat::hourMinute(m_hour, m_minute); }

    // The text of the typing field. A complete time ("10:30", "9:05", "1030") is taken as soon as
    // it is typed; commitTyped() also takes "10" (10:00) and "930" and writes the time back as
    // "HH:mm"; text that is no time stays as typed (typedValid false).
    QString typed() const { return m_typed; }
    void setTyped(const QString& text);
    bool typedValid() const;
    Q_INVOKABLE bool commitTyped();
    // "HH:mm" text as a time: complete forms only, or the shorter ones when `lenient`.
    static std::optional<QTime> parseTyped(const QString& text, bool lenient);


    // Enter: the typed time, when it reads as one, then the answer.
    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel() { finish(); }

Q_SIGNALS:
    void changed();

private:
    void set(int hour, int minute, bool fromTyping);

    int m_hour = 0;
    int m_minute = 0;
    QString m_typed;
};
