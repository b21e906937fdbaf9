#pragma once

#include "net/Errors.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The tokens of a provider session. A member the answer did not carry is empty.
struct IdentitySession {
    QString idToken;
    QString accessToken;
    QString refreshToken;
};

// An error answer of the identity service: its HTTP status, error code and name, and message.
// Text form: a Spanish sentence for the person (identityErrorLead), then on the next line what
// support reads: IdentityProviderException{statusCode: 400, code: X, name: X, message: M}.
class IdentityProviderException : public SanviraError {
public:
    IdentityProviderException(int statusCode, QString code, QString name, QString message)
        : SanviraError(std::move(message)), m_statusCode(statusCode), m_code(std::move(code)),
          m_name(std::move(name)) {}

    int statusCode() const { return m_statusCode; }
    const QString& code() const { return m_code; }
    const QString& name() const { return m_name; }
    QString technicalText() const;
    QString text() const override;

private:
    int m_statusCode;
    QString m_code;
    QString m_name;
};

// No answer from the identity service at all (no connection, name not resolved, TLS refused):
// the sentence for the person, then "NetworkException: " and the HTTP client's text. Still a
// NetworkException for whoever catches those.
class IdentityConnectionException : public NetworkException {
public:
    using NetworkException::NetworkException;
    QString text() const override;
};

// The sentence that leads the text of an identity-service error of this code and message.
QString identityErrorLead(const QString& code, const QString& message);
// The sentence for an identity service that could not be reached.
QString identityConnectionLead();

// The user-pool operations the session relies on. Errors are raised (IdentityProviderException
// for an error answer, NetworkException for a transport failure); "no session" is std::nullopt.
class IdentityProvider {
public:
    virtual ~IdentityProvider() = default;

    // Secure Remote Password sign-in. Another challenge (new password, MFA) or an answer without
    // tokens is no session.
    virtual QCoro::Task<std::optional<IdentitySession>> authenticate(QString username, QString password) = 0;
    // New ID and access tokens; the refresh token only when the service sends a new one.
    virtual QCoro::Task<std::optional<IdentitySession>> refreshSession(QString username,
                                                                       QString refreshToken) = 0;
    virtual QCoro::Task<> signUp(QString username, QString password) = 0;
    virtual QCoro::Task<> confirmRegistration(QString username, QString code) = 0;
    virtual QCoro::Task<> forgotPassword(QString username) = 0;
    virtual QCoro::Task<> confirmPassword(QString username, QString code, QString newPassword) = 0;
    // Forgets the client's own cached tokens for the user; no network call.
    virtual void signOut(QString username) = 0;
    // Asks the service to end the session of a refresh token (the token and the access tokens
    // issued from it stop working). A provider that cannot revoke has nothing to do.
    virtual QCoro::Task<> revokeToken(QString refreshToken) {
        Q_UNUSED(refreshToken);
        co_return;
    }
};

// The provider user for one user name, built on the pool.
class IdentityUser {
public:
    IdentityUser(IdentityProvider* provider, QString username)
        : m_provider(provider), m_username(std::move(username)) {}

    const QString& username() const { return m_username; }
    QCoro::Task<std::optional<IdentitySession>> authenticateUser(QString password) const {
        return m_provider->authenticate(m_username, std::move(password));
    }
    QCoro::Task<std::optional<IdentitySession>> refreshSession(QString refreshToken) const {
        return m_provider->refreshSession(m_username, std::move(refreshToken));
    }
    QCoro::Task<> confirmRegistration(QString code) const {
        return m_provider->confirmRegistration(m_username, std::move(code));
    }
    QCoro::Task<> forgotPassword() const { return m_provider->forgotPassword(m_username); }
    QCoro::Task<> confirmPassword(QString code, QString newPassword) const {
        return m_provider->confirmPassword(m_username, std::move(code), std::move(newPassword));
    }
    void signOut() const { m_provider->signOut(m_username); }

private:
    IdentityProvider* m_provider;
    QString m_username;
};
