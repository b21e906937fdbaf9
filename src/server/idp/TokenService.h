#pragma once

#include "http/ServerContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sanvira::server {

// What a verified access token says.
struct AccessClaims {
    std::string sub;
    std::string originJti; // empty for tokens made before sessions had an origin
    std::int64_t issuedAt = 0;
};

// RS256 tokens of the identity emulator. The RSA key is made once and kept in the database,
// sealed with the secrets key (ServerContext::secrets, made here when nobody made it yet); a key
// an older server left in the clear is sealed on start.
class TokenService {
public:
    static constexpr std::int64_t kTokenLifetimeSeconds = 3600;

    explicit TokenService(ServerContext& ctx);
    ~TokenService();

    // ID token: sub, email, email_verified, cognito:username, token_use "id", aud, iss, iat, exp (1 h),
    // and origin_jti when given (the session it belongs to).
    std::string issueIdToken(const std::string& sub, const std::string& email, std::int64_t now,
                             const std::string& originJti = {}) const;
    // Access token: token_use "access", client_id, sub, username, iss, iat, exp (1 h), origin_jti.
    std::string issueAccessToken(const std::string& sub, const std::string& email, std::int64_t now,
                                 const std::string& originJti = {}) const;

    // Verifies an access token: RS256 with our kid, signature, iss, client_id, token_use "access".
    // `expired` tells a token that passed all but its "exp".
    std::optional<AccessClaims> verifyAccessToken(std::string_view jwt, std::int64_t now,
                                                  bool& expired) const;

    // The key id ("kid") every token names in its header.
    const std::string& keyId() const;

    // Verifies an ID token: alg RS256 only (with our kid), signature, exp, iss, aud, token_use "id".
    std::optional<Identity> verifyIdToken(std::string_view jwt, std::int64_t now) const;

    // The public key set served at "/.well-known/jwks.json".
    Json jwks() const;

private:
    std::optional<Json> signedPayload(std::string_view jwt) const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The caller of a signed-in request: "Authorization: Bearer <ID token>" verified now.
std::optional<Identity> authenticate(const ServerContext& ctx, const httplib::Request& req);

} // namespace sanvira::server
