/*
 * Maps the profile's role text to an enum and back, and holds the current role for property
 * bindings. refresh() fetches the profile and hands it to applyFromProfile(), which stores the
 * role and then signals.
 */
#include "services/UserRoleService.h"
#include "net/ApiClient.h"
#include "services/ClinicService.h"

#include <QPointer>

UserRole userRoleFromText(const QString& text) {
    if (text == QLatin1String("owner"))
        return UserRole::owner;
    if (text == QLatin1String("admin"))
        return UserRole::admin;
    if (text == QLatin1String("recepcion"))
        return UserRole::reception;
    return UserRole::doctor;
}

QString userRoleText(UserRole role) {
    switch (role) {
    case UserRole::owner:
        return QStringLiteral("owner");
    case UserRole::admin:
        return QStringLiteral("admin");
    case UserRole::reception:
        return QStringLiteral("recepcion");
    case UserRole::doctor:
        break;
    }
    return QStringLiteral("medico");
}

UserRoleService::UserRoleService(ApiClient* api, QObject* parent) : QObject(parent), m_api(api) {}

QCoro::Task<> UserRoleService::refresh() {
    // Taken before the await, since this object may be destroyed while the request is pending; no
    // member is touched afterwards unless the pointer still holds.
    QPointer<UserRoleService> self(this);
    ClinicService clinic(m_api);
    Json profile;
    try {
        profile = co_await clinic.profile();
    } catch (...) {
        co_return;
    }
    if (self)
        applyFromProfile(profile);
}

void UserRoleService::applyFromProfile(const Json& profile) {
    // Both fields are set before the signal, so slots reading the properties see the new values.
    m_role = userRoleFromText(json::text(profile, "role"));
    m_known = true;
    Q_EMIT changed();
}
