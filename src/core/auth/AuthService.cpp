#include "auth/AuthService.h"

#include "auth/AuthLog.h"
#include "auth/Jwt.h"
#include "auth/store/Preferences.h"
#include "auth/store/SecretStore.h"
#include "net/Errors.h"
#include "services/Clock.h"
#include "json/Json.h"

#include <QPointer>

#include <limits>

Q_LOGGING_CATEGORY(lcAuth, "sanvira.auth")

// The refresh that every caller of getValidIdToken waits for: one run, any number of waiters,
// all resumed when it ends.
struct AuthService::InFlightRefresh {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Holds a plain pointer: the waiter keeps the shared state alive, and the awaiter is an
    // aggregate built inside the co_await statement, which GCC 12 destroys twice when it owns
    // anything with a destructor.
    struct Awaiter {
        InFlightRefresh* flight;
        bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
};

AuthService::AuthService(SecretStore* secrets, Preferences* preferences, IdentityProvider* provider,
                         const Clock* clock, QObject* parent)
    : QObject(parent), m_secrets(secrets), m_preferences(preferences), m_provider(provider),
      m_clock(clock ? clock : Clock::system()) {
    // Started from the event loop so that whoever built the service can connect to changed()
    // before the restoration can end.
    QMetaObject::invokeMethod(
        this, [this] { _restore(); }, Qt::QueuedConnection);
}

AuthService::~AuthService() = default;

IdentityUser AuthService::_user(const QString& email) const {
    return IdentityUser(m_provider, email);
}

QCoro::Task<> AuthService::_restore() {
    QPointer<AuthService> self(this);
    try {
        // Without the account in the preferences no stored session can be used: the keychain is
        // not read at all, so a fresh user's login shows without waiting on it.
        if (!m_preferences->readText(kEmailKey) || !m_preferences->readText(kUserIdKey)) {
            if (!m_session)
                qCDebug(lcAuth) << "no stored session";
            m_isRestoring = false;
            qCDebug(lcAuth) << "restoration ended; signed in:" << isAuthenticated();
            Q_EMIT changed();
            co_return;
        }
        const std::optional<QString> idToken = co_await m_secrets->read(kIdTokenKey);
        if (!self)
            co_return;
        const std::optional<QString> accessToken = co_await m_secrets->read(kAccessTokenKey);
        if (!self)
            co_return;
        const std::optional<QString> refreshToken = co_await m_secrets->read(kRefreshTokenKey);
        if (!self)
            co_return;
        const std::optional<QString> email = m_preferences->readText(kEmailKey);
        const std::optional<QString> userId = m_preferences->readText(kUserIdKey);

        // A sign-in that finished while the stores were being read wins over what they held.
        if (idToken && accessToken && email && userId && !m_session) {
            m_session =
                AuthSession(*userId, *email, *idToken, *accessToken, refreshToken.value_or(QString()));
            if (_isTokenExpired(*idToken) && refreshToken && !refreshToken->isEmpty()) {
                co_await _refreshSession();
                if (!self)
                    co_return;
            }
        } else if (!m_session) {
            qCDebug(lcAuth) << "no stored session";
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCWarning(lcAuth) << "restoring the session failed:" << errorText(e);
        m_session.reset();
    }
    m_isRestoring = false;
    qCDebug(lcAuth) << "restoration ended; signed in:" << isAuthenticated();
    Q_EMIT changed();
}

QCoro::Task<> AuthService::signIn(QString email, QString password) {
    const QString username = email.trimmed();
    qCDebug(lcAuth) << "signing in";
    const IdentityUser user = _user(username);
    const std::optional<IdentitySession> answer = co_await user.authenticateUser(std::move(password));
    if (!answer)
        throw ClientException(QStringLiteral("No se pudo iniciar sesión"));
    AuthSession session(_userIdFromToken(answer->idToken), username, answer->idToken, answer->accessToken,
                        answer->refreshToken);
    co_await _persist(std::move(session));
    qCDebug(lcAuth) << "signed in";
}

QCoro::Task<> AuthService::signUp(QString email, QString password) {
    co_await m_provider->signUp(email.trimmed(), std::move(password));
}

QCoro::Task<> AuthService::confirmSignUp(QString email, QString code) {
    const IdentityUser user = _user(email.trimmed());
    co_await user.confirmRegistration(code.trimmed());
}

QCoro::Task<> AuthService::forgotPassword(QString email) {
    const IdentityUser user = _user(email.trimmed());
    co_await user.forgotPassword();
}

QCoro::Task<> AuthService::confirmPassword(QString email, QString code, QString newPassword) {
    const IdentityUser user = _user(email.trimmed());
    co_await user.confirmPassword(code.trimmed(), std::move(newPassword));
}

QCoro::Task<> AuthService::signOut() {
    QPointer<AuthService> self(this);
    const QString refreshToken = m_session ? m_session->refreshToken() : QString();
    if (m_session) {
        try {
            _user(m_session->email()).signOut();
        } catch (...) {
            // Local only; nothing to report.
        }
    }
    m_session.reset();

    // Every store is cleared even when an earlier one fails; the first failure is raised after
    // listeners have heard of the sign-out.
    std::exception_ptr error;
    try {
        m_preferences->remove(kEmailKey);
        m_preferences->remove(kUserIdKey);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        co_await m_secrets->deleteAll();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (!self)
        co_return;
    qCDebug(lcAuth) << "signed out";
    Q_EMIT changed();

    // Then the service ends the session too, so a copy of the refresh token is worth nothing.
    // Best-effort: signed out here already, whatever the answer (or none).
    if (!refreshToken.isEmpty()) {
        try {
            co_await m_provider->revokeToken(refreshToken);
            if (!self)
                co_return;
            qCDebug(lcAuth) << "session revoked";
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qCInfo(lcAuth) << "the session could not be revoked:" << errorText(e);
        }
    }
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<std::optional<QString>> AuthService::getValidIdToken(bool force) {
    if (!m_session)
        co_return std::nullopt;
    if (!force && !_isTokenExpired(m_session->idToken()))
        co_return m_session->idToken();

    std::shared_ptr<InFlightRefresh> flight = m_inFlight;
    if (!flight) {
        flight = std::make_shared<InFlightRefresh>();
        m_inFlight = flight;
        _runSharedRefresh(flight); // runs up to its first wait, then goes on by itself
    }
    InFlightRefresh::Awaiter waitForRefresh{flight.get()};
    co_await waitForRefresh;
    if (!m_session)
        co_return std::nullopt;
    co_return m_session->idToken();
}

QCoro::Task<> AuthService::_runSharedRefresh(std::shared_ptr<InFlightRefresh> flight) {
    QPointer<AuthService> self(this);
    try {
        co_await _refreshSession();
    } catch (const std::exception& e) {
        // _refreshSession handles its own failures; this only keeps the waiters from hanging.
        qCWarning(lcAuth) << "refresh ended abnormally:" << errorText(e);
    }
    // Waiters of a service that is gone are never resumed: they would read a dead object.
    if (!self)
        co_return;
    if (m_inFlight == flight)
        m_inFlight.reset();
    flight->done = true;
    const std::vector<std::coroutine_handle<>> waiters = std::move(flight->waiters);
    flight->waiters.clear();
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

QCoro::Task<> AuthService::_refreshSession() {
    QPointer<AuthService> self(this);
    if (!m_session || m_session->refreshToken().isEmpty()) {
        qCDebug(lcAuth) << "no refresh token; signing out";
        try {
            co_await signOut();
        } catch (const std::exception& e) {
            qCWarning(lcAuth) << "sign-out after a failed refresh:" << errorText(e);
        }
        co_return;
    }

    const AuthSession current = *m_session;
    bool failed = false;
    try {
        const IdentityUser user = _user(current.email());
        const std::optional<IdentitySession> answer = co_await user.refreshSession(current.refreshToken());
        if (!self)
            co_return;
        // A sign-out or a new sign-in during the wait: this answer belongs to a session that is gone.
        if (m_session != current)
            co_return;
        if (!answer) {
            qCInfo(lcAuth) << "refresh answered no session";
            failed = true;
        } else if (answer->idToken.isEmpty() || answer->accessToken.isEmpty()) {
            qCInfo(lcAuth) << "refresh answered without ID or access token";
            failed = true;
        } else {
            const QString refreshToken =
                answer->refreshToken.isEmpty() ? current.refreshToken() : answer->refreshToken;
            AuthSession next(_userIdFromToken(answer->idToken), current.email(), answer->idToken,
                             answer->accessToken, refreshToken);
            co_await _persist(std::move(next));
            if (!self)
                co_return;
            qCDebug(lcAuth) << "session refreshed";
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCInfo(lcAuth) << "refresh failed:" << errorText(e);
        failed = true;
    }
    if (!failed)
        co_return;
    if (m_session && *m_session != current)
        co_return;
    try {
        co_await signOut();
    } catch (const std::exception& e) {
        qCWarning(lcAuth) << "sign-out after a failed refresh:" << errorText(e);
    }
}

QCoro::Task<> AuthService::_persist(AuthSession session) {
    QPointer<AuthService> self(this);
    m_preferences->writeText(kEmailKey, session.email());
    m_preferences->writeText(kUserIdKey, session.userId());
    co_await m_secrets->write(kIdTokenKey, session.idToken());
    if (!self)
        co_return;
    co_await m_secrets->write(kAccessTokenKey, session.accessToken());
    if (!self)
        co_return;
    // An empty refresh token leaves a stored one in place.
    if (!session.refreshToken().isEmpty()) {
        co_await m_secrets->write(kRefreshTokenKey, session.refreshToken());
        if (!self)
            co_return;
    }
    m_session = std::move(session);
    Q_EMIT changed();
}

bool AuthService::_isTokenExpired(const QString& token) const {
    const QStringList parts = jwt::parts(token);
    if (parts.size() < 2)
        return true;
    try {
        const Json payload = jwt::decodePayload(parts[1]);
        const auto it = payload.find("exp");
        if (it == payload.end() || !it->is_number())
            return true;
        const qint64 now = m_clock->nowSeconds();
        // now ≥ exp − margin, written so that no extreme "exp" can overflow.
        if (it->is_number_float())
            return double(now + kExpiryMarginSeconds) >= it->get<double>();
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return false;
        return now + kExpiryMarginSeconds >= it->get<std::int64_t>();
    } catch (...) {
        return true;
    }
}

QString AuthService::_userIdFromToken(const QString& token) {
    const QStringList parts = jwt::parts(token);
    if (parts.size() < 2)
        return {};
    const Json payload = jwt::decodePayload(parts[1]);
    return json::text(payload, "sub");
}
