#pragma once

#include <QString>

// The program's settings: compiled defaults (CMake cache variables) with environment overrides
// for development and tests. There is no configuration file and no settings screen.
struct AppConfig {
    QString apiBaseUrl;         // SANVIRA_API_BASE_URL
    QString userPoolId;         // SANVIRA_USER_POOL_ID
    QString clientId;           // SANVIRA_CLIENT_ID
    QString idpEndpoint;        // SANVIRA_IDP_ENDPOINT (empty: the pool's regional endpoint)
    QString termsUrl;           // SANVIRA_TERMS_URL
    QString vendorNotice;       // SANVIRA_VENDOR_NOTICE
    QString whatsappBaseUrl;    // SANVIRA_WHATSAPP_BASE_URL
    QString webAppUrl;          // SANVIRA_WEB_APP_URL
    QString storeUrl;           // SANVIRA_STORE_URL
    QString windowsDownloadUrl; // SANVIRA_WINDOWS_DOWNLOAD_URL

    // Compiled defaults only.
    static AppConfig defaults();
    // Defaults, then the environment.
    static AppConfig fromEnvironment();

    // The process-wide configuration (read once from the environment); tests may replace it.
    static const AppConfig& current();
    static void setCurrent(const AppConfig& config);
};
