#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Reports every press and release in a window (mouse or the first touch) before the window
// delivers it, in scene coordinates. Qt's Overlay.pressed fires for presses inside a popup as well as outside and
// carries no position, so a dialog that must ask before it is dismissed by a click outside needs
// the position itself.
class PressWatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

Q_SIGNALS:
    void windowChanged();
    void pressed(QPointF scenePosition);
    void released(QPointF scenePosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> m_window;
};
