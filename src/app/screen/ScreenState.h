#pragma once

#include "live/LiveDataMixin.h"
#include "screen/Outcome.h"
#include "screen/StillShown.h"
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
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)

public:
    // When the screen reads its data again.
    enum class Refresh {
        // On every live tick (silently) and after each of its own changes: the default.
        live,
        // When shown and when pulled only, so nothing the user typed is ever overwritten by a
        // tick; after one of its own changes it reads its data again in place (no indicator, a
        // failure shown, since the user just acted).
        onRequest,
    };
    // Where a failed visible load says so.
    enum class LoadFailure {
        message, // the message bar; the data shown stays
        inView,  // `loadError`, which the view shows with "Reintentar" (refresh())
    };

    explicit ScreenState(QObject* parent = nullptr, Refresh refresh = Refresh::live,
                         LoadFailure failure = LoadFailure::message);

    bool loading() const { return m_loading; }
    // The failure of the last visible load, for a screen that shows it in its view; "" otherwise.
    QString loadError() const { return m_loadError; }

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
    void onLiveRefresh(bool silent = false) final;

Q_SIGNALS:
    void loadingChanged();
    void loadErrorChanged();

protected:
    // The body of a load: the indicator unless silent, the request, the still-shown check, the
    // failure's text (where the screen's LoadFailure says; a silent load's only for a screen
    // refreshed on request), the indicator off. Answers the reply only when it arrived and
    // the screen is still shown: the caller applies it (and must not touch the state otherwise).
    template <typename T> QCoro::Task<std::optional<T>> runLoad(bool silent, QCoro::Task<T> request);

    // A change sent to the backend: when it succeeds and the screen is still shown, `done` is
    // shown (when given), every screen hears of it (live data) and this one reads its data again
    // silently (in place, for a screen refreshed on request); a failure shows its text. Answers
    // whether it succeeded with the screen still shown.
    template <typename T> QCoro::Task<bool> runChange(QCoro::Task<T> change, QString done = {});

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
    // The indicator on, and the last failure no longer shown.
    void beginVisibleLoad();
    // What a finished load says of its failure (none: "").
    void reportLoadFailure(bool silent, const QString& error);

    const Refresh m_refresh;
    const LoadFailure m_failure;
    bool m_loading = true;
    bool m_started = false;
    QString m_loadError;
};

template <typename T>
QCoro::Task<std::optional<T>> ScreenState::runLoad(bool silent, QCoro::Task<T> request) {
    const StillShown shown = stillShown();
    if (!silent)
        beginVisibleLoad();
    Outcome<T> reply = co_await attempt(std::move(request));
    if (!shown)
        co_return std::nullopt;
    reportLoadFailure(silent, reply ? QString() : reply.error);
    if (!silent)
        setLoading(false);
    co_return std::move(reply.value);
}

template <typename T> QCoro::Task<bool> ScreenState::runChange(QCoro::Task<T> change, QString done) {
    const StillShown shown = stillShown();
    Outcome<T> reply = co_await attempt(std::move(change));
    if (!shown)
        co_return false;
    if (!reply) {
        showMessage(reply.error);
        co_return false;
    }
    if (!done.isEmpty())
        showMessage(done);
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
