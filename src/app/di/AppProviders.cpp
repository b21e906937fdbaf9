/*
 * Creates the application's services on demand and keeps them in one Parts object. A look-up fills
 * its empty slot and gets what the constructor needs through the other look-ups, so asking for the
 * router first builds the session service, which in turn builds the stores and the identity
 * provider. Setters write to the same slots, which is why they have to run before the first
 * look-up that depends on them. Look-ups take no lock and hand out plain pointers that are valid
 * until the slot is replaced or reset() runs.
 */
#include "di/AppProviders.h"

#include "auth/AuthService.h"
#include "auth/identity/IdentityProviderClient.h"
#include "auth/store/KeychainSecretStore.h"
#include "auth/store/Preferences.h"
#include "net/ApiClient.h"
#include "routing/Router.h"
#include "services/BillingService.h"
#include "services/ClinicBranding.h"
#include "services/ClinicService.h"
#include "services/Clock.h"
#include "services/DashboardNavigationService.h"
#include "services/LiveDataCoordinator.h"
#include "services/SanviraRepository.h"
#include "services/UserRoleService.h"
#include "ui/QmlUi.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQuickItem>

// In the pointer slots, null means not created yet, and the look-ups test for just that.
struct AppProviders::Parts {
    std::optional<AppConfig> config;
    // Not owned: whoever sets a clock keeps it alive until reset(). Null stands for the system
    // clock.
    const Clock* clock = nullptr;
    int liveDataPeriodMs = 45000;
    QString startLocation = QStringLiteral("/");

    // Declared in reverse order of destruction: dependants after what they depend on.
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<IdentityProvider> identity;
    std::unique_ptr<Ui> ui;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<LiveDataCoordinator> liveData;
    std::unique_ptr<DashboardNavigationService> navigation;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SanviraRepository> repository;
    std::unique_ptr<BillingService> billing;
    std::unique_ptr<ClinicService> clinic;
    std::unique_ptr<ClinicBranding> branding;
    std::unique_ptr<UserRoleService> roles;
    std::unique_ptr<Router> router;
};

AppProviders::AppProviders() : d(std::make_unique<Parts>()) {
}

// Defined here because destroying the unique_ptr needs the complete Parts, which the header only
// declares.
AppProviders::~AppProviders() = default;

AppProviders& AppProviders::instance() {
    // Never destroyed at exit: the services are QObjects and go with reset() while the
    // application object still exists.
    static AppProviders* providers = new AppProviders;
    return *providers;
}

AppProviders* AppProviders::create(QQmlEngine*, QJSEngine*) {
    AppProviders* providers = &instance();
    // Without this the engine could take the singleton for its own and delete it, though C++ and
    // other engines still use it.
    QJSEngine::setObjectOwnership(providers, QJSEngine::CppOwnership);
    return providers;
}

// The reference points into Parts, so it must not be kept across reset().
const AppConfig& AppProviders::config() {
    if (!d->config)
        d->config = AppConfig::current();
    return *d->config;
}

const Clock* AppProviders::clock() {
    // The fallback is not stored, so a clock set later is seen by the next call, but not by a
    // service that was already given the old one.
    return d->clock ? d->clock : Clock::system();
}

SecretStore* AppProviders::secretStore() {
    if (!d->secrets)
        d->secrets = std::make_unique<KeychainSecretStore>();
    return d->secrets.get();
}

Preferences* AppProviders::preferences() {
    if (!d->preferences)
        d->preferences = std::make_unique<Preferences>();
    return d->preferences.get();
}

IdentityProvider* AppProviders::identityProvider() {
    if (!d->identity)
        d->identity = IdentityProviderClient::fromConfig(config());
    return d->identity.get();
}

AuthService* AppProviders::auth() {
    // Builds the stores and the identity provider too if they are missing. Replacements for them
    // therefore have to be set before anything asks for the session, the API client or the router.
    if (!d->auth)
        d->auth = std::make_unique<AuthService>(secretStore(), preferences(), identityProvider(), clock());
    return d->auth.get();
}

LiveDataCoordinator* AppProviders::liveData() {
    // The period is read only here, so setLiveDataPeriodMs() has no effect on a coordinator that
    // already exists.
    if (!d->liveData)
        d->liveData = std::make_unique<LiveDataCoordinator>(d->liveDataPeriodMs);
    return d->liveData.get();
}

DashboardNavigationService* AppProviders::navigation() {
    if (!d->navigation)
        d->navigation = std::make_unique<DashboardNavigationService>();
    return d->navigation.get();
}

ApiClient* AppProviders::api() {
    // One client for the run: it holds nothing but the session's token source and the base URL.
    if (!d->api)
        d->api = std::make_unique<ApiClient>(auth(), config().apiBaseUrl);
    return d->api.get();
}

SanviraRepository* AppProviders::repository() {
    if (!d->repository)
        d->repository = std::make_unique<SanviraRepository>(api());
    return d->repository.get();
}

BillingService* AppProviders::billing() {
    if (!d->billing)
        d->billing = std::make_unique<BillingService>(api());
    return d->billing.get();
}

ClinicService* AppProviders::clinic() {
    if (!d->clinic)
        d->clinic = std::make_unique<ClinicService>(api());
    return d->clinic.get();
}

ClinicBranding* AppProviders::branding() {
    if (!d->branding)
        d->branding = std::make_unique<ClinicBranding>(api());
    return d->branding.get();
}

UserRoleService* AppProviders::roles() {
    if (!d->roles)
        d->roles = std::make_unique<UserRoleService>(api());
    return d->roles.get();
}

Router* AppProviders::router() {
    if (!d->router) {
        // Stored before start() runs, so a look-up of the router made during its start finds this
        // one and does not build a second. The start location is used only this once.
        d->router = std::make_unique<Router>(auth());
        d->router->start(d->startLocation);
    }
    return d->router.get();
}

Ui* AppProviders::ui() {
    if (!d->ui)
        d->ui = std::make_unique<QmlUi>();
    return d->ui.get();
}

void AppProviders::setConfig(const AppConfig& config) {
    d->config = config;
}
// Like the other owning setters, it destroys the object it replaces. After auth() has run, that
// would be the store whose plain pointer the session service was given.
void AppProviders::setSecretStore(std::unique_ptr<SecretStore> store) {
    d->secrets = std::move(store);
}
void AppProviders::setPreferences(std::unique_ptr<Preferences> preferences) {
    d->preferences = std::move(preferences);
}
void AppProviders::setIdentityProvider(std::unique_ptr<IdentityProvider> provider) {
    d->identity = std::move(provider);
}
void AppProviders::setUi(std::unique_ptr<Ui> ui) {
    d->ui = std::move(ui);
}
void AppProviders::setClock(const Clock* clock) {
    d->clock = clock;
}
void AppProviders::setLiveDataPeriodMs(int periodMs) {
    d->liveDataPeriodMs = periodMs;
}
void AppProviders::setStartLocation(const QString& location) {
    d->startLocation = location;
}

void AppProviders::attachUiHost(QQuickItem* host) {
    // A replacement Ui that is not a QmlUi has no host to set, so the call then does nothing more.
    if (auto* qmlUi = dynamic_cast<QmlUi*>(ui())) {
        // The date is worked out through clock() at each call, so it follows a clock that is set
        // after the host was attached.
        qmlUi->setHost(host, [this] { return clock()->now().date(); });
        // Copies of documents opened during a session go when it ends.
        if (!qmlUi->followsSession())
            qmlUi->followSession(auth());
    }
}

void AppProviders::openTerms() {
    ui()->openUrl(QUrl(config().termsUrl));
}

void AppProviders::reset() {
    // Disposed while every other service still exists, before the first of them is destroyed.
    if (d->liveData)
        d->liveData->dispose();
    // Dependants first: the router and the stateful services hold the client and the session.
    d->router.reset();
    d->roles.reset();
    d->branding.reset();
    d->clinic.reset();
    d->billing.reset();
    d->repository.reset();
    d->api.reset();
    d->navigation.reset();
    d->liveData.reset();
    d->auth.reset();
    d->ui.reset();
    d->identity.reset();
    d->preferences.reset();
    d->secrets.reset();
    // The resets above clear only the owned services. New Parts also drops the configuration and
    // the clock and brings back the 45000 ms period and the start location "/", so a test has to
    // set its replacements again after each reset.
    d = std::make_unique<Parts>();
}
