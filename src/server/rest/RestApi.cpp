#include "rest/RestApi.h"

#include <httplib.h>

namespace sanvira::server::rest {
void install(ServerContext&, httplib::Server&) {}
void seedDemo(ServerContext&) {}
} // namespace sanvira::server::rest
