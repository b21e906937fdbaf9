#include "PressWatcher.h"

#include <QMouseEvent>
#include <QTouchEvent>

void PressWatcher::setWindow(QQuickWindow* window) {
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    Q_EMIT windowChanged();
}

bool PressWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::MouseButtonPress) {
            Q_EMIT pressed(static_cast<QMouseEvent*>(event)->scenePosition());
        } else if (event->type() == QEvent::TouchBegin) {
            const auto* touch = static_cast<QTouchEvent*>(event);
            if (!touch->points().isEmpty())
                Q_EMIT pressed(touch->points().first().scenePosition());
        }
    }
    return QObject::eventFilter(watched, event);
}
