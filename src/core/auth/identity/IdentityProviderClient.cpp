/*
 * Carries out the user-pool operations as JSON requests that all go through call(), which posts
 * them and turns the outcome into a JSON object or an exception. Sign-in takes up to two round
 * trips: InitiateAuth sends the client's public SRP value, and RespondToAuthChallenge sends a
 * signature computed from the answer, so the password itself does not travel there. The sessions
 * obtained by authenticate and refreshSession are kept in m_cache under the user name the caller
 * gave, and signOut drops them. The remaining operations leave the cache alone.
 */
#include "auth/identity/IdentityProviderClient.h"

#include "auth/AuthLog.h"
#include "auth/identity/Srp.h"
#include "config/AppConfig.h"
#include "net/Http.h"

#include <QRegularExpression>

#include <chrono>

namespace {

const QByteArray kContentType = "application/x-amz-json-1.1";
const QByteArray kTargetPrefix = "AWSCognitoIdentityProviderService.";

std::string std8(const QString& s) {
    return s.toStdString();
}

// A member that must be text; anything else (missing, null, a number) gives "".
QString stringMember(const Json& object, std::string_view key) {
    // errorFromReply passes on whatever the parser gave, which for a body that is not JSON is a
    // discarded value and not an object.
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

IdentityProviderClient::IdentityProviderClient(QString userPoolId, QString clientId, QString endpointOverride,
                                               QNetworkAccessManager* nam)
    : m_userPoolId(std::move(userPoolId)), m_clientId(std::move(clientId)), m_nam(nam) {
    // Asks for word characters or hyphens, an underscore and some text after it: "us-east-1_AbC"
    // passes, "_AbC" and "us-east-1_" fail. The static object compiles the pattern once.
    static const QRegularExpression poolPattern(QStringLiteral("^[\\w-]+_.+$"));
    m_poolValid = poolPattern.match(m_userPoolId).hasMatch();
    if (!endpointOverride.isEmpty()) {
        m_endpoint = QUrl(endpointOverride);
        if (m_endpoint.path().isEmpty())
            m_endpoint.setPath(QStringLiteral("/"));
    } else if (m_poolValid) {
        // "us-east-1_AbC" gives the region "us-east-1". With an invalid id and no override the
        // endpoint stays empty, and ensurePool() throws before it is used.
        const QString region = m_userPoolId.section(QLatin1Char('_'), 0, 0);
        m_endpoint = QUrl(QStringLiteral("https://cognito-idp.%1.amazonaws.com/").arg(region));
    }
}

std::unique_ptr<IdentityProviderClient> IdentityProviderClient::fromConfig(const AppConfig& config,
                                                                           QNetworkAccessManager* nam) {
    // The client keeps nam as a plain pointer and never deletes it, so a manager passed here must
    // outlive the client.
    return std::make_unique<IdentityProviderClient>(config.userPoolId, config.clientId, config.idpEndpoint,
                                                    nam);
}

void IdentityProviderClient::ensurePool() const {
    // A bad setting becomes a clear error on use instead of a crash at start-up.
    if (!m_poolValid)
        throw ClientException(
            QStringLiteral("Identificador de grupo de usuarios no válido: %1").arg(m_userPoolId));
}

IdentityProviderException IdentityProviderClient::errorFromReply(int status,
                                                                 const QByteArray& errorTypeHeader,
                                                                 const QByteArray& body) {
    // A body that is not JSON does not throw here; its members then read as empty and the
    // fallbacks below fill in the error.
    Json data = Json::parse(body.constBegin(), body.constEnd(), nullptr, /*allow_exceptions=*/false);
    QString type = stringMember(data, "__type");
    if (!type.isEmpty()) {
        // The last "#" field is the name, so "prefix#CodeMismatchException" gives
        // "CodeMismatchException"; a type without "#" is kept whole.
        type = type.section(QLatin1Char('#'), -1);
    } else if (!errorTypeHeader.isEmpty()) {
        type = QString::fromLatin1(errorTypeHeader).section(QLatin1Char(':'), 0, 0).trimmed();
    }
    // Also covers a type that ends in "#", which is empty once the prefix is cut.
    if (type.isEmpty())
        type = QStringLiteral("UnknownError");
    QString message = stringMember(data, "message");
    if (message.isEmpty())
        message = stringMember(data, "Message");
    if (message.isEmpty())
        message = QStringLiteral("Unknown error");
    // The service gives one identifier, so it serves as both code and name.
    return IdentityProviderException(status, type, type, message);
}

// The parameters are taken by value because the coroutine keeps using them after the first
// suspension, when a caller's temporaries may be gone.
QCoro::Task<Json> IdentityProviderClient::call(QString operation, Json request) {
    ensurePool();
    HeaderList headers;
    headers.append({"Content-Type", kContentType});
    headers.append({"X-Amz-Target", kTargetPrefix + operation.toLatin1()});
    QByteArray body = QByteArray::fromStdString(request.dump());
    request = Json(); // the request may hold a password: keep no second copy alive across the wait

    HttpReply reply;
    try {
        reply = co_await http::send("POST", m_endpoint, std::move(headers), std::move(body), m_nam);
    } catch (const NetworkException& e) {
        // Sign-in, registration and recovery show it: the person reads why first.
        throw IdentityConnectionException(e.message());
    }
    // Log the operation and status only: request and reply bodies can hold passwords and tokens.
    qCDebug(lcAuth) << "identity" << operation << "answered" << reply.status;
    if (reply.status < 200 || reply.status >= 300)
        throw errorFromReply(reply.status, reply.header("x-amzn-ErrorType"), reply.body);
    // A 2xx answer with a blank body counts as success with an empty object, so operations whose
    // result is ignored do not fail on it.
    if (reply.body.trimmed().isEmpty())
        co_return Json::object();
    Json data =
        Json::parse(reply.body.constBegin(), reply.body.constEnd(), nullptr, /*allow_exceptions=*/false);
    // Malformed JSON ends here too, because a discarded parse result is not an object.
    if (!data.is_object())
        throw FormatException(
            QStringLiteral("respuesta del servicio de identidad no válida (%1)").arg(operation));
    co_return data;
}

std::optional<IdentitySession> IdentityProviderClient::sessionFrom(const Json& reply) const {
    auto it = reply.find("AuthenticationResult");
    if (it == reply.end() || !it->is_object())
        return std::nullopt;
    IdentitySession s{stringMember(*it, "IdToken"), stringMember(*it, "AccessToken"),
                      stringMember(*it, "RefreshToken")};
    // One token is enough for a session. A refresh answer with only ID and access tokens passes,
    // with refreshToken left empty.
    if (s.idToken.isEmpty() && s.accessToken.isEmpty() && s.refreshToken.isEmpty())
        return std::nullopt;
    return s;
}

QCoro::Task<std::optional<IdentitySession>> IdentityProviderClient::authenticate(QString username,
                                                                                 QString password) {
    // call() makes this check as well; doing it first avoids generating an SRP key pair for a pool
    // that cannot be used.
    ensurePool();
    // Lives across both round trips: the signature needs the secret behind the very SRP_A sent in
    // the first request, so a new client per request would never match.
    srp::Client srpClient;
    Json start = Json::object();
    start["AuthFlow"] = "USER_SRP_AUTH";
    start["ClientId"] = std8(m_clientId);
    start["AuthParameters"] = Json::object();
    start["AuthParameters"]["USERNAME"] = std8(username);
    start["AuthParameters"]["SRP_A"] = srpClient.largeAHex();
    const Json challenge = co_await call(QStringLiteral("InitiateAuth"), std::move(start));

    // Tokens may come at once, without a password challenge; then the second round trip is
    // skipped.
    if (challenge.contains("AuthenticationResult")) {
        auto session = sessionFrom(challenge);
        if (session)
            m_cache.insert(username, *session);
        co_return session;
    }
    if (stringMember(challenge, "ChallengeName") != QLatin1String("PASSWORD_VERIFIER")) {
        qCDebug(lcAuth) << "sign-in answered with another challenge:"
                        << stringMember(challenge, "ChallengeName");
        co_return std::nullopt;
    }
    const Json params = challenge.value("ChallengeParameters", Json::object());
    // The service's own id for the user may differ from the name typed. It goes into the signature
    // and back as USERNAME, while the cache stays keyed by the typed name.
    const QString userIdForSrp = stringMember(params, "USER_ID_FOR_SRP");
    const QString salt = stringMember(params, "SALT");
    const QString srpB = stringMember(params, "SRP_B");
    const QString secretBlock = stringMember(params, "SECRET_BLOCK");
    if (userIdForSrp.isEmpty() || salt.isEmpty() || srpB.isEmpty() || secretBlock.isEmpty())
        throw FormatException(QStringLiteral("desafío PASSWORD_VERIFIER incompleto"));

    // The same string must go into the signature and the TIMESTAMP field. Formatting the time
    // twice could cross a second and make the two disagree.
    const std::string timestamp = srp::timestamp(std::chrono::system_clock::now());
    std::string signature;
    try {
        signature = srpClient.passwordClaimSignature(srp::poolName(std8(m_userPoolId)), std8(userIdForSrp),
                                                     std8(password), std8(salt), std8(srpB),
                                                     std8(secretBlock), timestamp);
    } catch (const srp::SrpError&) {
        // The reason may describe the server's values; only the fact is reported.
        throw ClientException(QStringLiteral("Desafío de inicio de sesión no válido"));
    }

    Json respond = Json::object();
    respond["ChallengeName"] = "PASSWORD_VERIFIER";
    respond["ClientId"] = std8(m_clientId);
    respond["ChallengeResponses"] = Json::object();
    respond["ChallengeResponses"]["USERNAME"] = std8(userIdForSrp);
    respond["ChallengeResponses"]["PASSWORD_CLAIM_SECRET_BLOCK"] = std8(secretBlock);
    respond["ChallengeResponses"]["TIMESTAMP"] = timestamp;
    respond["ChallengeResponses"]["PASSWORD_CLAIM_SIGNATURE"] = std::move(signature);
    // The Session value ties the response to its challenge, so it is sent back when present and
    // left out when the service gave none.
    const QString sessionId = stringMember(challenge, "Session");
    if (!sessionId.isEmpty())
        respond["Session"] = std8(sessionId);
    const Json answer = co_await call(QStringLiteral("RespondToAuthChallenge"), std::move(respond));

    // The password may be right and a further step still be asked for; such a sign-in ends without
    // a session and without touching the cache.
    if (!stringMember(answer, "ChallengeName").isEmpty()) {
        qCDebug(lcAuth) << "sign-in answered with another challenge:"
                        << stringMember(answer, "ChallengeName");
        co_return std::nullopt;
    }
    auto session = sessionFrom(answer);
    if (session)
        m_cache.insert(username, *session);
    co_return session;
}

QCoro::Task<std::optional<IdentitySession>> IdentityProviderClient::refreshSession(QString username,
                                                                                   QString refreshToken) {
    Json request = Json::object();
    request["AuthFlow"] = "REFRESH_TOKEN_AUTH";
    request["ClientId"] = std8(m_clientId);
    request["AuthParameters"] = Json::object();
    request["AuthParameters"]["REFRESH_TOKEN"] = std8(refreshToken);
    const Json answer = co_await call(QStringLiteral("InitiateAuth"), std::move(request));
    if (!stringMember(answer, "ChallengeName").isEmpty())
        co_return std::nullopt;
    auto session = sessionFrom(answer);
    if (session) {
        // The cache and the caller get different copies. If the service sends no new refresh
        // token, the cached copy keeps the one just used, while the returned session has it empty
        // so that the caller can tell nothing was replaced.
        IdentitySession cached = *session;
        if (cached.refreshToken.isEmpty())
            cached.refreshToken = refreshToken;
        m_cache.insert(username, cached);
    }
    co_return session;
}

QCoro::Task<> IdentityProviderClient::signUp(QString username, QString password) {
    Json request = Json::object();
    request["ClientId"] = std8(m_clientId);
    request["Username"] = std8(username);
    request["Password"] = std8(password);
    // The reply object is dropped: success is simply the absence of an exception. The same holds
    // for the confirmation, recovery and revocation calls below.
    co_await call(QStringLiteral("SignUp"), std::move(request));
}

QCoro::Task<> IdentityProviderClient::confirmRegistration(QString username, QString code) {
    Json request = Json::object();
    request["ClientId"] = std8(m_clientId);
    request["Username"] = std8(username);
    request["ConfirmationCode"] = std8(code);
    co_await call(QStringLiteral("ConfirmSignUp"), std::move(request));
}

QCoro::Task<> IdentityProviderClient::forgotPassword(QString username) {
    Json request = Json::object();
    request["ClientId"] = std8(m_clientId);
    request["Username"] = std8(username);
    co_await call(QStringLiteral("ForgotPassword"), std::move(request));
}

QCoro::Task<> IdentityProviderClient::confirmPassword(QString username, QString code, QString newPassword) {
    Json request = Json::object();
    request["ClientId"] = std8(m_clientId);
    request["Username"] = std8(username);
    request["ConfirmationCode"] = std8(code);
    request["Password"] = std8(newPassword);
    co_await call(QStringLiteral("ConfirmForgotPassword"), std::move(request));
}

void IdentityProviderClient::signOut(QString username) {
    // Purely local, and harmless for a user with no entry. The tokens stay valid at the service
    // until they expire or revokeToken is called.
    m_cache.remove(username);
}

// Works from the token alone, so it cannot find the cache entry, which is keyed by user name;
// signOut has to clear that separately.
QCoro::Task<> IdentityProviderClient::revokeToken(QString refreshToken) {
    Json request = Json::object();
    request["ClientId"] = std8(m_clientId);
    request["Token"] = std8(refreshToken);
    co_await call(QStringLiteral("RevokeToken"), std::move(request));
}
