#pragma once

#include <string>

namespace sanvira::server::rest {

// An opaque record id: 16 hex characters from the system's random source.
std::string newId();
// A bearer secret for links: 256 random bits, base64url without padding.
std::string newSecretToken();
// Lower-case hex SHA-256, how link secrets are stored.
std::string sha256Hex(const std::string& data);

} // namespace sanvira::server::rest
