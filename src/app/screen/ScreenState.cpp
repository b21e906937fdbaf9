/*
 * Runs the load cycle that screens share and decides whether a late reply may still touch them.
 * start() attaches the screen to the live refresh and makes the first load, and later ticks arrive
 * through onLiveRefresh(); both end in the screen's own _load(). beginVisibleLoad() and
 * reportLoadFailure() are the two ends of a load, before and after its request.
 */
#include "screen/ScreenState.h"

#include "di/AppProviders.h"
#include "ui/Ui.h"

StillShown::StillShown(QObject* object) : m_object(object) {
}

StillShown::StillShown(ScreenState* screen) : StillShown(screen, screen) {
}

StillShown::StillShown(QObject* part, ScreenState* screen) : m_object(part), m_screen(screen), m_onScreen(true) {
}

StillShown::operator bool() const {
    if (!m_object)
        return false;
    // m_onScreen remembers that a screen was given, so a deleted screen, whose pointer is now
    // null, reads as gone and not as never set.
    return !m_onScreen || (m_screen && !m_screen->pageGone());
}

ScreenState::ScreenState(QObject* parent, Refresh refresh, LoadFailure failure)
    : DialogState(parent), m_refresh(refresh), m_failure(failure) {
}

void ScreenState::onLiveRefresh(bool silent) {
    // A tick is a silent load; a screen refreshed on request takes none.
    if (silent && m_refresh == Refresh::onRequest)
        return;
    // The task is not awaited: a QCoro task starts running when called, up to its first
    // suspension.
    _load(silent);
}

void ScreenState::beginVisibleLoad() {
    setLoading(true);
    if (!m_loadError.isEmpty()) {
        m_loadError.clear();
        Q_EMIT loadErrorChanged();
    }
}

void ScreenState::reportLoadFailure(bool silent, const QString& error) {
    if (silent) {
        // Only a screen refreshed on request loads silently after the user's own change.
        if (!error.isEmpty() && m_refresh == Refresh::onRequest)
            showMessage(error);
        return;
    }
    if (m_failure == LoadFailure::inView) {
        if (error != m_loadError) {
            m_loadError = error;
            Q_EMIT loadErrorChanged();
        }
    } else if (!error.isEmpty()) {
        showMessage(loadFailureText(error));
    }
}

void ScreenState::start() {
    if (m_started)
        return;
    // Set before loading, so a second call cannot attach or load again.
    m_started = true;
    attachLiveData(this);
    onLiveRefresh(false);
}

QCoro::Task<bool> ScreenState::sendChange(QCoro::Task<> change) {
    // Taken before the wait, because afterwards this object may be deleted and no member may be
    // read.
    const StillShown shown = stillShown();
    Outcome<void> done = co_await attempt(std::move(change));
    if (!shown)
        co_return false;
    if (!done)
        showMessage(done.error);
    co_return bool(done);
}

void ScreenState::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

SanviraRepository* ScreenState::repository() {
    return AppProviders::instance().repository();
}

Ui* ScreenState::ui() {
    return AppProviders::instance().ui();
}

void ScreenState::showMessage(const QString& text) {
    ui()->showMessage(text);
}
