/*
 * Fetches the clinic profile and stores its texts as read; trimming and fallbacks wait until a
 * getter runs, so the members may hold blanks or nothing.
 */
#include "services/ClinicBranding.h"
#include "net/ApiClient.h"
#include "services/ClinicService.h"

#include <QPointer>

namespace {
// Blank counts as missing: "  " trims to empty and gives the fallback, while " Norte " gives
// "Norte".
QString trimmedOr(const std::optional<QString>& value, const QString& fallback) {
    if (!value)
        return fallback;
    const QString t = value->trimmed();
    return t.isEmpty() ? fallback : t;
}

std::optional<QString> optionalText(const Json& profile, const char* key) {
    if (json::isAbsent(profile, key))
        return std::nullopt;
    return json::text(profile, key);
}
} // namespace

ClinicBranding::ClinicBranding(ApiClient* api, QObject* parent) : QObject(parent), m_api(api) {}

QCoro::Task<> ClinicBranding::refresh() {
    // This object can be destroyed while the request is awaited, so the guarded pointer is tested
    // before any member is touched again.
    QPointer<ClinicBranding> self(this);
    ClinicService clinic(m_api);
    try {
        Json profile = co_await clinic.profile();
        if (self)
            _apply(profile);
    } catch (...) {
        // The branding stays as it was; nothing is shown.
    }
}

void ClinicBranding::_apply(const Json& profile) {
    m_clinicName = optionalText(profile, "clinicName");
    m_clinicTagline = optionalText(profile, "clinicTagline");
    m_logoUrl = optionalText(profile, "logoUrl");
    m_logoData = optionalText(profile, "logoData");
    // Emitted last, so a directly connected slot reads all four values from the same profile; it
    // fires even when nothing differs.
    Q_EMIT changed();
}

QString ClinicBranding::displayName() const { return trimmedOr(m_clinicName, QStringLiteral("Sanvira")); }
QString ClinicBranding::tagline() const { return trimmedOr(m_clinicTagline, QStringLiteral("Policlínico en la nube")); }
QString ClinicBranding::logoUrl() const { return trimmedOr(m_logoUrl, {}); }
QString ClinicBranding::logoData() const { return trimmedOr(m_logoData, {}); }
