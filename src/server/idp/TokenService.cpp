#include "idp/TokenService.h"

#include <httplib.h>

namespace sanvira::server {
struct TokenService::Impl {};
TokenService::TokenService(ServerContext&) : d(std::make_unique<Impl>()) {}
TokenService::~TokenService() = default;
std::string TokenService::issueIdToken(const std::string&, const std::string&, std::int64_t) const { return {}; }
std::string TokenService::issueAccessToken(const std::string&, const std::string&, std::int64_t) const { return {}; }
std::optional<Identity> TokenService::verifyIdToken(std::string_view, std::int64_t) const { return std::nullopt; }
Json TokenService::jwks() const { return Json::object(); }
std::optional<Identity> authenticate(const ServerContext&, const httplib::Request&) { return std::nullopt; }
} // namespace sanvira::server
