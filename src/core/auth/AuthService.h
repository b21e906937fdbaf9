#pragma once

#include "auth/AuthSession.h"
#include "auth/identity/IdentityProvider.h"
#include "net/TokenSource.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class Preferences;
class SecretStore;

// Owns the signed-in user's session: sign-in (SRP), registration and confirmation, password
// recovery, the stored session restored at start-up, the ID token refreshed before it expires
// with one refresh shared by every caller, and sign-out (local first, then the refresh token
// revoked at the service, best-effort). changed() tells listeners (the router, QML) whenever a
// session begins, changes or ends and when the restoration ends.
class AuthService : public QObject, public TokenSource {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(bool isRestoring READ isRestoring NOTIFY changed)

public:
    static inline const QString kIdTokenKey = QStringLiteral("sanvira_id_token");
    static inline const QString kAccessTokenKey = QStringLiteral("sanvira_access_token");
    static inline const QString kRefreshTokenKey = QStringLiteral("sanvira_refresh_token");
    static inline const QString kEmailKey = QStringLiteral("sanvira_email");
    static inline const QString kUserIdKey = QStringLiteral("sanvira_user_id");
    // A token counts as expired this many seconds before its "exp".
    static constexpr qint64 kExpiryMarginSeconds = 120;

    // The collaborators are not owned and must outlive the service. The restoration of a stored
    // session starts from the event loop right after construction; nothing waits for it.
    AuthService(SecretStore* secrets, Preferences* preferences, IdentityProvider* provider,
                const Clock* clock = nullptr, QObject* parent = nullptr);
    ~AuthService() override;

    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> signUp(QString email, QString password);
    QCoro::Task<> confirmSignUp(QString email, QString code);
    QCoro::Task<> forgotPassword(QString email);
    QCoro::Task<> confirmPassword(QString email, QString code, QString newPassword);
    QCoro::Task<> signOut();
    QCoro::Task<std::optional<QString>> getValidIdToken(bool force = false) override;

    bool isAuthenticated() const { return m_session.has_value(); }
    bool isRestoring() const { return m_isRestoring; }
    const std::optional<AuthSession>& session() const { return m_session; }

    // Client-side scheduling test of a JWT: expired 120 s before "exp"; anything unreadable is
    // expired. The signature is not checked.
    bool _isTokenExpired(const QString& token) const;
    // The "sub" claim; empty when the token has fewer than two parts or no "sub". Throws
    // FormatException when the payload cannot be decoded.
    static QString _userIdFromToken(const QString& token);

Q_SIGNALS:
    void changed();

private:
    struct InFlightRefresh;

    QCoro::Task<> _restore();
    QCoro::Task<> _refreshSession();
    QCoro::Task<> _persist(AuthSession session);
    QCoro::Task<> _runSharedRefresh(std::shared_ptr<InFlightRefresh> flight);
    IdentityUser _user(const QString& email) const;

    SecretStore* m_secrets;
    Preferences* m_preferences;
    IdentityProvider* m_provider;
    const Clock* m_clock;
    std::optional<AuthSession> m_session;
    bool m_isRestoring = true;
    std::shared_ptr<InFlightRefresh> m_inFlight;
};
