#include "live/LiveDataMixin.h"

#include "di/AppProviders.h"
#include "services/LiveDataCoordinator.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <functional>

namespace {
// Hears a page's Component.onDestruction (its attached object's class is not public API).
class PageWatcher : public QObject {
    Q_OBJECT
public:
    PageWatcher(QObject* state, std::function<void()> gone) : QObject(state), m_gone(std::move(gone)) {}

public Q_SLOTS:
    void onDestruction() { m_gone(); }

private:
    std::function<void()> m_gone;
};
} // namespace

LiveDataMixin::~LiveDataMixin() {
    detachLiveData();
}

void LiveDataMixin::attachLiveData(QObject* context) {
    if (m_attached)
        return;
    m_coordinator = AppProviders::instance().liveData();
    // Qt calls connections in the order they were made: screens reload in the order they attached.
    m_connection = QObject::connect(m_coordinator, &LiveDataCoordinator::refreshRequested, context,
                                    [this] { _onLiveTick(); });
    m_attached = true;
    // A page's QML context is torn down before its state is deleted (a moment later, from the
    // event loop): from then on the screen is gone, and a late reply must change nothing.
    if (qmlEngine(context)) {
        if (QObject* component = qmlAttachedPropertiesObject<QQmlComponent>(context, true)) {
            auto* watcher = new PageWatcher(context, [this] {
                m_pageGone = true;
                detachLiveData();
            });
            QObject::connect(component, SIGNAL(destruction()), watcher, SLOT(onDestruction()));
        }
    }
}

void LiveDataMixin::bumpLiveData() {
    if (m_attached && m_coordinator)
        m_coordinator->bump();
}

void LiveDataMixin::detachLiveData() {
    if (m_connection)
        QObject::disconnect(m_connection);
    m_connection = {};
}

#include "LiveDataMixin.moc"
