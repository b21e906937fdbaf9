#include "screen/ScreenState.h"

#include "di/AppProviders.h"
#include "ui/Ui.h"

StillShown::StillShown(ScreenState* state) : m_state(state) {
}

StillShown::operator bool() const {
    return m_state && !m_state->pageGone();
}

ScreenState::ScreenState(QObject* parent) : DialogState(parent) {
}

void ScreenState::start() {
    if (m_started)
        return;
    m_started = true;
    attachLiveData(this);
    onLiveRefresh(false);
}

QCoro::Task<bool> ScreenState::sendChange(QCoro::Task<> change) {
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
