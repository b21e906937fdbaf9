#pragma once

// Shared set-up of the application's tests: the composition root with throw-away stores, a
// scripted Ui and, where wanted, the real local backend in process; and a window with the real
// QML offscreen.

#include "SanviraApp.h"
#include "auth/AuthService.h"
#include "auth/identity/IdentityProviderClient.h"
#include "auth/store/MemorySecretStore.h"
#include "auth/store/Preferences.h"
#include "di/AppProviders.h"
#include "routing/Router.h"
#include "ui/ScriptedUi.h"

#include "Await.h"

#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace apptest {

// Every message of a category at warning level or above, for tests that fail on QML warnings.
class WarningCollector {
public:
    WarningCollector() {
        s_self = this;
        m_previous = qInstallMessageHandler(&WarningCollector::handle);
    }
    ~WarningCollector() {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    QStringList take() {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_warnings, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (s_self && type != QtDebugMsg && type != QtInfoMsg) {
            QMutexLocker lock(&s_self->m_mutex);
            s_self->m_warnings << message;
        }
        if (s_self && s_self->m_previous)
            s_self->m_previous(type, context, message);
    }
    static inline WarningCollector* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_warnings;
};

// The composition root for one test: memory secret store, preferences in a temporary file, the
// scripted Ui, and the given identity provider (or our client of the given endpoint).
struct Providers {
    QTemporaryDir dir;
    ScriptedUi* ui = nullptr;
    MemorySecretStore* secrets = nullptr;

    explicit Providers(std::unique_ptr<IdentityProvider> identity = {}, const QString& baseUrl = {},
                       bool scriptedUi = true, int liveDataPeriodMs = 45000) {
        QStandardPaths::setTestModeEnabled(true);
        AppProviders& p = AppProviders::instance();
        p.reset();
        AppConfig config = AppConfig::defaults();
        if (!baseUrl.isEmpty()) {
            config.apiBaseUrl = baseUrl;
            config.idpEndpoint = baseUrl;
        } else {
            // Nothing listens here: a request that should not be made fails fast.
            config.apiBaseUrl = QStringLiteral("http://127.0.0.1:9");
            config.idpEndpoint = QStringLiteral("http://127.0.0.1:9");
        }
        p.setConfig(config);
        auto store = std::make_unique<MemorySecretStore>();
        secrets = store.get();
        p.setSecretStore(std::move(store));
        p.setPreferences(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
        if (identity)
            p.setIdentityProvider(std::move(identity));
        if (scriptedUi) {
            auto scripted = std::make_unique<ScriptedUi>();
            ui = scripted.get();
            p.setUi(std::move(scripted));
        }
        p.setLiveDataPeriodMs(liveDataPeriodMs);
    }
    ~Providers() { AppProviders::instance().reset(); }

    AppProviders& operator*() { return AppProviders::instance(); }
    AppProviders* operator->() { return &AppProviders::instance(); }

    // Waits until the stored session has been read.
    bool restored(int timeoutMs = 10000) {
        AuthService* auth = AppProviders::instance().auth();
        return QTest::qWaitFor([auth] { return !auth->isRestoring(); }, timeoutMs);
    }
};

// The real root window offscreen. Destroy it before the providers.
struct AppWindow {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    explicit AppWindow(QSize size = QSize(1280, 800)) {
        window = buildSanviraApp(engine, false);
        if (window) {
            window->resize(size);
            window->show();
        }
    }
    template <typename T> T* find(const QString& name = {}) const { return window->findChild<T*>(name); }
    // Items by the visual tree (delegates of views have no QObject parent to be found by).
    QList<QQuickItem*> items(const std::function<bool(QQuickItem*)>& wanted) const {
        QList<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (wanted(item))
                found << item;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return found;
    }
    // Lets bindings, popups' transitions and a frame run.
    void settle(int ms = 120) const {
        window->update();
        QTest::qWait(ms);
    }
};

} // namespace apptest
