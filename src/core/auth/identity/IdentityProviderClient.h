#pragma once

#include "auth/identity/IdentityProvider.h"
#include "json/Json.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
struct AppConfig;

// Our client of the user-pool service: JSON over POST "/" with
// "Content-Type: application/x-amz-json-1.1" and "X-Amz-Target: AWSCognitoIdentityProviderService.<Op>".
// It keeps the tokens of the last session per user in memory only; a local sign-out forgets them.
class IdentityProviderClient : public IdentityProvider {
public:
    // An empty endpoint override means the pool's regional endpoint
    // ("https://cognito-idp.<region>.amazonaws.com/", region = text before the first "_").
    IdentityProviderClient(QString userPoolId, QString clientId, QString endpointOverride = {},
                           QNetworkAccessManager* nam = nullptr);
    static std::unique_ptr<IdentityProviderClient> fromConfig(const AppConfig& config,
                                                              QNetworkAccessManager* nam = nullptr);

    QCoro::Task<std::optional<IdentitySession>> authenticate(QString username, QString password) override;
    QCoro::Task<std::optional<IdentitySession>> refreshSession(QString username,
                                                               QString refreshToken) override;
    QCoro::Task<> signUp(QString username, QString password) override;
    QCoro::Task<> confirmRegistration(QString username, QString code) override;
    QCoro::Task<> forgotPassword(QString username) override;
    QCoro::Task<> confirmPassword(QString username, QString code, QString newPassword) override;
    void signOut(QString username) override;
    // RevokeToken {ClientId, Token}.
    QCoro::Task<> revokeToken(QString refreshToken) override;

    // True when a pool id of the form region "_" identifier was given.
    bool isValidPool() const { return m_poolValid; }
    const QUrl& endpoint() const { return m_endpoint; }
    // Whether tokens of the user are cached (until a local sign-out).
    bool hasCachedSession(const QString& username) const { return m_cache.contains(username); }

    // One call: POST the request, answer the reply object; an error answer raises
    // IdentityProviderException, no answer at all IdentityConnectionException.
    QCoro::Task<Json> call(QString operation, Json request);

    // The error of a non-2xx answer, code and name from "__type" ("prefix#" stripped), else from
    // the "x-amzn-ErrorType" header (text before ":").
    static IdentityProviderException errorFromReply(int status, const QByteArray& errorTypeHeader,
                                                    const QByteArray& body);

private:
    void ensurePool() const;
    std::optional<IdentitySession> sessionFrom(const Json& reply) const;

    QString m_userPoolId;
    QString m_clientId;
    QUrl m_endpoint;
    bool m_poolValid = false;
    QNetworkAccessManager* m_nam;
    QHash<QString, IdentitySession> m_cache;
};
