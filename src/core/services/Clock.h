#pragma once

#include <QDateTime>
#include <QtGlobal>

// "Now" for everything that depends on it (token expiry, the agenda's week, month totals), so
// tests can fix it.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the epoch.
    virtual qint64 nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

    // Whole seconds since the epoch (milliseconds divided by 1000, truncated).
    qint64 nowSeconds() const { return nowMs() / 1000; }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // The real clock, shared by the whole process.
    static const Clock* system() {
        static const Clock clock;
        return &clock;
    }
};

// A clock that only moves when told to.
class FixedClock : public Clock {
public:
    explicit FixedClock(qint64 ms = 0) : m_ms(ms) {}
    qint64 nowMs() const override { return m_ms; }
    void setMs(qint64 ms) { m_ms = ms; }
    void setSeconds(qint64 s) { m_ms = s * 1000; }
    void advanceSeconds(qint64 s) { m_ms += s * 1000; }

private:
    qint64 m_ms;
};
