#pragma once

#include <QObject>
#include <QTimer>

// The application-wide live-refresh signal: every 45 seconds while the application is in the
// foreground, and on demand. Data screens connect to refreshRequested() and reload silently.
class LiveDataCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
public:
    explicit LiveDataCoordinator(int periodMs = 45000, QObject* parent = nullptr);

    // Notifies every listener when active; dropped (not queued) when inactive.
    Q_INVOKABLE void bump();
    // Becoming (or staying) active signals at once.
    Q_INVOKABLE void setActive(bool active);
    // Stops the ticker and releases the listeners.
    void dispose();

    bool isActive() const { return m_active; }
    int periodMs() const { return m_timer.interval(); }

Q_SIGNALS:
    void refreshRequested();
    void activeChanged();

private:
    QTimer m_timer;
    bool m_active = true;
};
