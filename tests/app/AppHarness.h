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
#include "ui/QmlUi.h"
#include "ui/ScriptedUi.h"

#include "Await.h"
#include "WindowDriver.h"

#include <QBuffer>
#include <QImage>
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

// A small real picture as PNG bytes (the backend decodes pictures before it stores them).
inline QByteArray pngBytes(int side = 16, Qt::GlobalColor colour = Qt::darkCyan) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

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

// The real root window offscreen, driven as a person would (WindowDriver). Destroy it before the
// providers.
struct AppWindow : WindowDriver {
    QQmlApplicationEngine engine;

    explicit AppWindow(QSize size = QSize(1280, 800), int settleAfterInput = 60)
        : WindowDriver(nullptr, settleAfterInput) {
        window = buildSanviraApp(engine, false);
        if (window) {
            window->resize(size);
            window->show();
        }
    }
};

// The running application's Ui (QmlUi) in the real window, without a backend: for components
// opened on their own and driven by mouse and keyboard.
struct RealUi {
    Providers providers{nullptr, QString(), false};
    AppWindow app;
    QmlUi* ui = nullptr;

    explicit RealUi(int settleAfterInput = 60) : app(QSize(1280, 800), settleAfterInput) {
        ui = dynamic_cast<QmlUi*>(providers->ui());
        if (!app.window || !ui || !ui->host())
            qFatal("the window or its Ui did not load");
        app.settle();
    }
    ~RealUi() {
        if (ui)
            ui->closeAll();
    }
};

} // namespace apptest
