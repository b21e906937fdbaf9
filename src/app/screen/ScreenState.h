#pragma once

#include "live/LiveDataMixin.h"
#include "screen/Outcome.h"
#include "ui/DialogState.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

class SanviraRepository;
class ScreenState;
class Ui;

// The "still shown" rule, in one place. Taken before a co_await and tested after it: true while
// the state is alive and its page has not been taken down (a page goes a moment before its state
// is deleted, see LiveDataMixin::pageGone). A screen changes nothing once it is false.
class StillShown {
public:
    explicit StillShown(ScreenState* state);
    explicit operator bool() const;

private:
    QPointer<ScreenState> m_state;
};

// The base of every screen's state: a workspace section's (created by its QML, started when
// complete) or a page's over the workspace (created by its opener; the page's QML calls start(),
// and finish() closes it).
//
// It owns `loading` (true until the first load has ended), start() (attach to the live refresh,
// then the first, non-silent load; once), refresh() (pull-to-refresh) and the live ticks (silent
// loads). A screen implements _load(silent) with runLoad, and sends its changes with runChange or
// sendChange; docs/architecture.md shows a whole screen.
class ScreenState : public DialogState, public QQmlParserStatus, public LiveDataMixin {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the screens' states")
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit ScreenState(QObject* parent = nullptr);

    bool loading() const { return m_loading; }

    // The screen is in place: attach to the live refresh and make the first, non-silent load.
    // Later calls do nothing.
    Q_INVOKABLE void start();
    // Pull-to-refresh: a non-silent load.
    Q_INVOKABLE void refresh() { _load(false); }

    // Loads the screen's data and applies it. Silent: no progress indicator, no failure message,
    // the data shown kept on failure.
    virtual QCoro::Task<> _load(bool silent = false) = 0;

    StillShown stillShown() { return StillShown(this); }

    void classBegin() override {}
    void componentComplete() override { start(); }
    void onLiveRefresh(bool silent = false) final { _load(silent); }

Q_SIGNALS:
    void loadingChanged();

protected:
    // The body of a load: the indicator unless silent, the request, the still-shown check, the
    // failure's text unless silent, the indicator off. Answers the reply only when it arrived and
    // the screen is still shown: the caller applies it (and must not touch the state otherwise).
    template <typename T> QCoro::Task<std::optional<T>> runLoad(bool silent, QCoro::Task<T> request);

    // A change sent to the backend: when it succeeds and the screen is still shown, every screen
    // hears of it (live data) and this one reloads silently; a failure shows its text. Answers
    // whether it succeeded with the screen still shown.
    template <typename T> QCoro::Task<bool> runChange(QCoro::Task<T> change);

    // A change whose reply the screen applies itself: the reply, or nothing when it failed (its
    // text shown) or the screen is gone. Nothing is bumped or reloaded.
    template <typename T> QCoro::Task<std::optional<T>> sendChange(QCoro::Task<T> change);
    QCoro::Task<bool> sendChange(QCoro::Task<> change);

    // The message a failed non-silent load shows, given the failure's text.
    virtual QString loadFailureText(const QString& error) const { return error; }

    static SanviraRepository* repository();
    static Ui* ui();
    static void showMessage(const QString& text);

    // For a screen whose loads show failures in its own view, or follow rules of their own.
    void setLoading(bool loading);

private:
    bool m_loading = true;
    bool m_started = false;
};

template <typename T>
QCoro::Task<std::optional<T>> ScreenState::runLoad(bool silent, QCoro::Task<T> request) {
    const StillShown shown = stillShown();
    if (!silent)
        setLoading(true);
    Outcome<T> reply = co_await attempt(std::move(request));
    if (!shown)
        co_return std::nullopt;
    if (!reply && !silent)
        showMessage(loadFailureText(reply.error));
    if (!silent)
        setLoading(false);
    co_return std::move(reply.value);
}

template <typename T> QCoro::Task<bool> ScreenState::runChange(QCoro::Task<T> change) {
    const StillShown shown = stillShown();
    Outcome<T> reply = co_await attempt(std::move(change));
    if (!shown)
        co_return false;
    if (!reply) {
        showMessage(reply.error);
        co_return false;
    }
    bumpLiveData();
    co_await _load(true);
    co_return bool(shown);
}

template <typename T> QCoro::Task<std::optional<T>> ScreenState::sendChange(QCoro::Task<T> change) {
    const StillShown shown = stillShown();
    Outcome<T> reply = co_await attempt(std::move(change));
    if (!shown)
        co_return std::nullopt;
    if (!reply)
        showMessage(reply.error);
    co_return std::move(reply.value);
}
