#include "idp/IdentityEmulator.h"

#include <httplib.h>

namespace sanvira::server::idp {
void install(ServerContext&, httplib::Server&) {}
} // namespace sanvira::server::idp
