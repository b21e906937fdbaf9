#pragma once

#include "http/ServerContext.h"

namespace sanvira::server::rest {
// Creates its tables and registers every /v1 route.
void install(ServerContext& ctx, httplib::Server& http);
// Seeds the demo clinic (idempotent).
void seedDemo(ServerContext& ctx);
} // namespace sanvira::server::rest
