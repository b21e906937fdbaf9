/*
 * Turns the two logo texts into one picture address and its kind. A setter that sees a real change
 * stores the text and calls update(), which works out the whole choice again before emitting the
 * signal the properties share. Embedded bytes go to the image provider's store and are then
 * addressed by the key it returns.
 */
#include "theme/LogoSource.h"

#include "domain/LogoDataUri.h"
#include "theme/ImageProviders.h"

LogoSource::Choice LogoSource::choose(const QString& logoUrl, const QString& logoData) {
    const QString data = logoData.trimmed();
    const QString url = logoUrl.trimmed();
    const QString candidate = data.isEmpty() ? url : data;
    if (isLogoDataUri(candidate)) {
        if (const auto bytes = decodeLogoDataUri(candidate))
            return {QStringLiteral("data"),
                    QUrl(QStringLiteral("image://logo/") + LogoImageProvider::store(*bytes))};
    }
    // Reached too when embedded data does not decode: a web address is then tried, while a broken
    // data URI in logoUrl falls through to the product logo.
    if (!url.isEmpty() && !isLogoDataUri(url)) {
        const QUrl address(url);
        // Only web addresses are fetched: a profile must not make the app read local files.
        const QString scheme = address.scheme().toLower();
        if (address.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            return {QStringLiteral("url"), address};
        return {QStringLiteral("none"), QUrl()};
    }
    return {QStringLiteral("asset"), kProductLogo};
}

void LogoSource::setLogoUrl(const QString& value) {
    if (value == m_logoUrl)
        return;
    m_logoUrl = value;
    update();
}

void LogoSource::setLogoData(const QString& value) {
    if (value == m_logoData)
        return;
    m_logoData = value;
    update();
}

void LogoSource::update() {
    m_choice = choose(m_logoUrl, m_logoData);
    Q_EMIT changed();
}
