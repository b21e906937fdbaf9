#pragma once

#include <QMetaObject>
#include <QPointer>

class LiveDataCoordinator;
class QObject;

// The silent-reload hook of a data screen's state. The state derives from it (next to QObject),
// calls attachLiveData(this) once its screen is in place (componentComplete), and implements
// onLiveRefresh(silent) by running its _load with the same option. Every live-refresh signal then
// reloads it silently; bumpLiveData() sends the signal after the screen changed data. The hook
// detaches itself when its page is taken down or the state destroyed.
class LiveDataMixin {
public:
    virtual ~LiveDataMixin();

    // Reloads the screen's data; silent: no progress indicator, no failure message, data kept on failure.
    virtual void onLiveRefresh(bool silent = false) = 0;

    // When not attached yet: looks the coordinator up and listens to it. Later calls do nothing.
    void attachLiveData(QObject* context);
    // When attached, bumps the coordinator (every attached screen reloads silently, this one too).
    void bumpLiveData();
    // Stops listening (also done on destruction).
    void detachLiveData();

    bool isLiveDataAttached() const { return m_attached; }
    // The screen's page has been taken down (its state lingers until deleted): change nothing.
    bool pageGone() const { return m_pageGone; }

    // The listener: a silent refresh.
    void _onLiveTick() { onLiveRefresh(true); }

private:
    QPointer<LiveDataCoordinator> m_coordinator;
    QMetaObject::Connection m_connection;
    bool m_attached = false;
    bool m_pageGone = false;
};
