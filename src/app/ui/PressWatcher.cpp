/*
 * Turns the mouse and touch events of one window at a time into pressed and released signals, by
 * sitting on that window as an event filter.
 */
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
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            Q_EMIT pressed(static_cast<QMouseEvent*>(event)->scenePosition());
            break;
        case QEvent::MouseButtonRelease:
            Q_EMIT released(static_cast<QMouseEvent*>(event)->scenePosition());
            break;
        case QEvent::TouchBegin:
        case QEvent::TouchEnd: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            // first() must not be called on an empty list, so a touch event without points is not
            // reported.
            if (touch->points().isEmpty())
                break;
            if (event->type() == QEvent::TouchBegin)
                Q_EMIT pressed(touch->points().first().scenePosition());
            else
                Q_EMIT released(touch->points().first().scenePosition());
            break;
        }
        default:
            break;
        }
    }
    // The base class answers false, so the window still receives the event after it was reported.
    return QObject::eventFilter(watched, event);
}
