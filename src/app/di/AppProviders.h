#pragma once

#include "config/AppConfig.h"
#include "routing/Router.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ApiClient;
class AuthService;
class BillingService;
class ClinicBranding;
class ClinicService;
class Clock;
class DashboardNavigationService;
class IdentityProvider;
class LiveDataCoordinator;
class Preferences;
class QJSEngine;
class QQmlEngine;
class SanviraRepository;
class SecretStore;
class Ui;
class UserRoleService;

// The composition root: every application-wide service, created once on first use and kept for
// the whole run. C++ reaches it through instance(), QML as the singleton AppProviders.
//
// Tests and the gallery replace parts before their first use (setConfig, setSecretStore,
// setPreferences, setIdentityProvider, setUi, setClock), and reset() between cases.
class AppProviders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Router* router READ router CONSTANT)
    Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT)
    Q_PROPERTY(QString vendorNotice READ vendorNotice CONSTANT)

public:
    static AppProviders& instance();
    // The QML singleton is the one instance; QML never owns it.
    static AppProviders* create(QQmlEngine*, QJSEngine*);

    // 1–9 of the composition, in order of dependency.
    AuthService* auth();
    LiveDataCoordinator* liveData();
    DashboardNavigationService* navigation();
    ApiClient* api();
    SanviraRepository* repository();
    BillingService* billing();
    ClinicService* clinic();
    ClinicBranding* branding();
    UserRoleService* roles();

    Router* router();
    Ui* ui();
    const AppConfig& config();
    const Clock* clock();
    SecretStore* secretStore();
    Preferences* preferences();
    IdentityProvider* identityProvider();

    // Before first use.
    void setConfig(const AppConfig& config);
    void setSecretStore(std::unique_ptr<SecretStore> store);
    void setPreferences(std::unique_ptr<Preferences> preferences);
    void setIdentityProvider(std::unique_ptr<IdentityProvider> provider);
    void setUi(std::unique_ptr<Ui> ui);
    void setClock(const Clock* clock);
    void setLiveDataPeriodMs(int periodMs);
    // The location the router starts at (see Router::initialLocation); "/" when never set.
    void setStartLocation(const QString& location);

    // The running window's UiHost registers itself here (QmlUi shows everything in it).
    Q_INVOKABLE void attachUiHost(QQuickItem* host);
    // Opens the licence-terms page in the browser (the sign-in footer).
    Q_INVOKABLE void openTerms();

    QString termsUrl() { return config().termsUrl; }
    QString vendorNotice() { return config().vendorNotice; }

    // Disposes the services (the ticker stops, listeners are released) and forgets every part,
    // replacements included; the next look-up starts afresh. Called when the application ends
    // and between test cases.
    void reset();

private:
    AppProviders();
    ~AppProviders() override;

    struct Parts;
    std::unique_ptr<Parts> d;
};
