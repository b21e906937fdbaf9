#pragma once

#include "domain/Formats.h"
#include "ui/DialogState.h"

#include <QString>
#include <QTime>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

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
