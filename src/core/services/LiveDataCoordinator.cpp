#include "services/LiveDataCoordinator.h"

LiveDataCoordinator::LiveDataCoordinator(int periodMs, QObject* parent) : QObject(parent) {
    m_timer.setInterval(periodMs);
    // The ticker never changes period or stops while the application runs; the flag gates it.
    connect(&m_timer, &QTimer::timeout, this, &LiveDataCoordinator::bump);
    m_timer.start();
}

void LiveDataCoordinator::bump() {
    if (m_active)
        Q_EMIT refreshRequested();
}

void LiveDataCoordinator::setActive(bool active) {
    const bool changed = m_active != active;
    m_active = active;
    if (changed)
        Q_EMIT activeChanged();
    if (active)
        bump();
}

void LiveDataCoordinator::dispose() {
    m_timer.stop();
    disconnect(this, &LiveDataCoordinator::refreshRequested, nullptr, nullptr);
}
