#pragma once

#include <QString>

// The signed-in user's session. Immutable: every change makes a new one.
class AuthSession {
public:
    AuthSession(QString userId, QString email, QString idToken, QString accessToken, QString refreshToken)
        : m_userId(std::move(userId)), m_email(std::move(email)), m_idToken(std::move(idToken)),
          m_accessToken(std::move(accessToken)), m_refreshToken(std::move(refreshToken)) {}

    // The "sub" claim of the ID token; empty when the token has none.
    const QString& userId() const { return m_userId; }
    // Trimmed; also the identity provider's user name.
    const QString& email() const { return m_email; }
    // The bearer token of every backend request.
    const QString& idToken() const { return m_idToken; }
    // Stored, never sent to the backend.
    const QString& accessToken() const { return m_accessToken; }
    // May be empty.
    const QString& refreshToken() const { return m_refreshToken; }

    bool operator==(const AuthSession&) const = default;

private:
    QString m_userId;
    QString m_email;
    QString m_idToken;
    QString m_accessToken;
    QString m_refreshToken;
};
