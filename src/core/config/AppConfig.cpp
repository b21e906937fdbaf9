/*
 * Builds the settings from compiled values, lays environment variables over them and keeps one
 * shared copy for the process. That copy is filled on the first call to current unless setCurrent
 * has already supplied one.
 */
#include "config/AppConfig.h"
#include "config/BuildDefaults.h"

#include <optional>

namespace {
// Created on first use, so it is ready even for callers that run during static initialisation.
std::optional<AppConfig>& slot() {
    static std::optional<AppConfig> config;
    return config;
}

void overrideFrom(const char* name, QString& field) {
    // A variable that is set but empty also counts, and replaces the default with empty text.
    if (qEnvironmentVariableIsSet(name))
        field = qEnvironmentVariable(name);
}
} // namespace

AppConfig AppConfig::defaults() {
    AppConfig c;
    c.apiBaseUrl = QStringLiteral(SANVIRA_DEFAULT_API_BASE_URL);
    c.userPoolId = QStringLiteral(SANVIRA_DEFAULT_USER_POOL_ID);
    c.clientId = QStringLiteral(SANVIRA_DEFAULT_CLIENT_ID);
    c.idpEndpoint = QStringLiteral(SANVIRA_DEFAULT_IDP_ENDPOINT);
    c.termsUrl = QStringLiteral(SANVIRA_DEFAULT_TERMS_URL);
    c.vendorNotice = QString::fromUtf8(SANVIRA_DEFAULT_VENDOR_NOTICE);
    c.whatsappBaseUrl = QStringLiteral(SANVIRA_DEFAULT_WHATSAPP_BASE_URL);
    c.webAppUrl = QStringLiteral(SANVIRA_DEFAULT_WEB_APP_URL);
    c.storeUrl = QStringLiteral(SANVIRA_DEFAULT_STORE_URL);
    c.windowsDownloadUrl = QStringLiteral(SANVIRA_DEFAULT_WINDOWS_DOWNLOAD_URL);
    return c;
}

AppConfig AppConfig::fromEnvironment() {
    AppConfig c = defaults();
    overrideFrom("SANVIRA_API_BASE_URL", c.apiBaseUrl);
    overrideFrom("SANVIRA_USER_POOL_ID", c.userPoolId);
    overrideFrom("SANVIRA_CLIENT_ID", c.clientId);
    overrideFrom("SANVIRA_IDP_ENDPOINT", c.idpEndpoint);
    overrideFrom("SANVIRA_TERMS_URL", c.termsUrl);
    overrideFrom("SANVIRA_VENDOR_NOTICE", c.vendorNotice);
    overrideFrom("SANVIRA_WHATSAPP_BASE_URL", c.whatsappBaseUrl);
    overrideFrom("SANVIRA_WEB_APP_URL", c.webAppUrl);
    overrideFrom("SANVIRA_STORE_URL", c.storeUrl);
    overrideFrom("SANVIRA_WINDOWS_DOWNLOAD_URL", c.windowsDownloadUrl);
    return c;
}

const AppConfig& AppConfig::current() {
    auto& s = slot();
    // Later changes to the environment have no effect, and after setCurrent it is not read here at
    // all.
    if (!s)
        s = fromEnvironment();
    return *s;
}

void AppConfig::setCurrent(const AppConfig& config) {
    // Once filled, the slot is assigned in place, so references obtained earlier from current show
    // the new values.
    slot() = config;
}
