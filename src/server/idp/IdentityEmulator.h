#pragma once

#include "http/ServerContext.h"

namespace sanvira::server::idp {
// Creates its tables and registers POST "/" (X-Amz-Target), GET "/.well-known/jwks.json" and,
// only with devOutbox, GET "/dev/outbox". Needs ctx.tokens (which also makes ctx.secrets).
void install(ServerContext& ctx, httplib::Server& http);
} // namespace sanvira::server::idp
