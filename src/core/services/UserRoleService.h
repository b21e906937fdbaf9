#pragma once

#include "json/Json.h"

#include <QObject>
#include <qcoro/qcorotask.h>

class ApiClient;

enum class UserRole { owner, admin, doctor, reception };

// The role text of a profile: "owner", "admin", "recepcion"; anything else (or none) is medico.
UserRole userRoleFromText(const QString& text);
QString userRoleText(UserRole role);

// The signed-in user's staff role, from the profile. medico until a profile has been applied.
class UserRoleService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(bool roleKnown READ roleKnown NOTIFY changed)
    Q_PROPERTY(bool canViewCash READ canViewCash NOTIFY changed)
    Q_PROPERTY(bool canManageClinic READ canManageClinic NOTIFY changed)

public:
    explicit UserRoleService(ApiClient* api, QObject* parent = nullptr);

    // GET /v1/profile, then applyFromProfile. Any failure leaves the role as it was, silently.
    QCoro::Task<> refresh();
    void applyFromProfile(const Json& profile);

    UserRole userRole() const { return m_role; }
    QString role() const { return userRoleText(m_role); }
    // False until a profile has been applied (the role shown before is only the default).
    bool roleKnown() const { return m_known; }
    bool canViewCash() const { return m_role != UserRole::reception; }
    bool canManageClinic() const { return m_role == UserRole::owner || m_role == UserRole::admin; }

Q_SIGNALS:
    void changed();

private:
    ApiClient* m_api;
    UserRole m_role = UserRole::doctor;
    bool m_known = false;
};
