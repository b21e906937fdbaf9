#pragma once

#include "http/ServerContext.h"

#include <string>

namespace sanvira::server::seed {

// Makes sure a confirmed account exists in the identity emulator for this e-mail; an existing
// account keeps its password. Answers false when it could not be created.
bool ensureAccount(ServerContext& ctx, const std::string& email, const std::string& password);

} // namespace sanvira::server::seed
