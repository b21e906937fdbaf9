#pragma once

#include "http/ServerContext.h"

#include <string>
#include <string_view>

namespace sanvira::server::web {

// The two pages patients open in a phone's browser from the links the clinic sends: the portal
// (/patient/view?token=…) and the public booking page (/reservar/<slug>). Each page is a small
// HTML shell with one style sheet and one script of ours, served from the binary under /web/;
// the script speaks to the same public /v1 endpoints the desktop pages use.
void install(ServerContext& ctx, httplib::Server& http);

// The policy every page and asset is served with: nothing from another host, no inline script
// or style, no framing, no forms posted anywhere.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A file embedded from src/server/web/assets at build time.
struct Asset {
    const char* name;        // "sanvira.js"
    const char* contentType; // with its charset
    std::string_view body;
};
extern const Asset kAssets[];
extern const std::size_t kAssetCount;

} // namespace sanvira::server::web
