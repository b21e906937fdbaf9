#include "ui/TimePickerState.h"

#include <QRegularExpression>

#include <algorithm>

TimePickerState::TimePickerState(QTime initial, QObject* parent) : DialogState(parent) {
    const QTime t = initial.isValid() ? initial : QTime(9, 0);
    m_hour = t.hour();
    m_minute = t.minute();
    m_typed = timeText();
}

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

QVariantList TimePickerState::minutes() const {
    QVariantList list;
    for (int m = 0; m < 60; m += kMinuteStep) {
        if (m_minute > m - kMinuteStep && m_minute < m && m_minute % kMinuteStep != 0)
            list << m_minute;
        list << m;
    }
    if (m_minute > 60 - kMinuteStep && m_minute % kMinuteStep != 0)
        list << m_minute;
    return list;
}

int TimePickerState::minuteIndex() const {
    return int(minutes().indexOf(QVariant(m_minute)));
}

void TimePickerState::setMinuteIndex(int index) {
    const QVariantList list = minutes();
    if (index >= 0 && index < list.size())
        setMinute(list.at(index).toInt());
}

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
    if (const auto time = parseTyped(text, false))
        set(time->hour(), time->minute(), true);
    Q_EMIT changed();
}

bool TimePickerState::typedValid() const {
    // "10:3" is on its way to a time, not a mistake.
    static const QRegularExpression underway(QStringLiteral("^[0-9]{1,2}[:.h][0-9]$"));
    const QString t = m_typed.trimmed().toLower();
    return t.isEmpty() || parseTyped(t, true).has_value() || underway.match(t).hasMatch();
}

bool TimePickerState::commitTyped() {
    const auto time = parseTyped(m_typed, true);
    if (!time)
        return false; // the text stays, marked as no time, until it is mended
    set(time->hour(), time->minute(), true);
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
    finish(QTime(m_hour, m_minute));
}
