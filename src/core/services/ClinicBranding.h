#pragma once

#include "json/Json.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;

// The clinic's display name, tagline and logo, from the profile. Empty texts mean "none".
class ClinicBranding : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString tagline READ tagline NOTIFY changed)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(QString logoData READ logoData NOTIFY changed)

public:
    explicit ClinicBranding(ApiClient* api, QObject* parent = nullptr);

    // GET /v1/profile, then _apply. Every failure is swallowed: the branding stays as it was.
    QCoro::Task<> refresh();
    // The four members replaced together: one missing from the profile clears what was shown.
    void _apply(const Json& profile);

    QString displayName() const; // trimmed clinicName, or "Sanvira" when blank
    QString tagline() const;     // trimmed clinicTagline, or "Policlínico en la nube" when blank
    QString logoUrl() const;     // trimmed, or empty
    QString logoData() const;    // trimmed, or empty

Q_SIGNALS:
    void changed();

private:
    ApiClient* m_api;
    std::optional<QString> m_clinicName, m_clinicTagline, m_logoUrl, m_logoData;
};
