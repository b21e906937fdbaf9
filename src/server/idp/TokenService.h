#pragma once

#include "http/ServerContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sanvira::server {

// RS256 tokens of the identity emulator. The RSA key is made once and kept in the database.
class TokenService {
public:
    static constexpr std::int64_t kTokenLifetimeSeconds = 3600;

    explicit TokenService(ServerContext& ctx);
    ~TokenService();

    // ID token: sub, email, email_verified, cognito:username, token_use "id", aud, iss, iat, exp (1 h).
    std::string issueIdToken(const std::string& sub, const std::string& email, std::int64_t now) const;
    // Access token: token_use "access", client_id, sub, username, iss, iat, exp (1 h).
    std::string issueAccessToken(const std::string& sub, const std::string& email, std::int64_t now) const;

    // The key id ("kid") every token names in its header.
    const std::string& keyId() const;

    // Verifies an ID token: alg RS256 only (with our kid), signature, exp, iss, aud, token_use "id".
    std::optional<Identity> verifyIdToken(std::string_view jwt, std::int64_t now) const;

    // The public key set served at "/.well-known/jwks.json".
    Json jwks() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The caller of a signed-in request: "Authorization: Bearer <ID token>" verified now.
std::optional<Identity> authenticate(const ServerContext& ctx, const httplib::Request& req);

} // namespace sanvira::server
