#pragma once

#include "http/ServerContext.h"

namespace sanvira::server::idp {
// Creates its tables and registers POST "/" (X-Amz-Target), GET "/.well-known/jwks.json" and,
// on loopback or with devOutbox, GET "/dev/outbox".
void install(ServerContext& ctx, httplib::Server& http);
} // namespace sanvira::server::idp
