#pragma once

#include <optional>
#include <string>
#include <string_view>

// Random values and hashes the identity emulator needs (OpenSSL underneath); Base64 is
// encoding/Base64.
namespace sanvira::server::idp {

// n bytes from the CSPRNG; throws std::runtime_error when it fails.
std::string randomBytes(std::size_t n);

// A random (version 4) UUID in lower-case text.
std::string randomUuid();
// The same shape from 16 given bytes.
std::string uuidFrom(std::string_view sixteenBytes);

// Lower-case hex of the bytes.
std::string hex(std::string_view bytes);

// HMAC-SHA256 of the data under the key, raw.
std::string hmacSha256(std::string_view key, std::string_view data);

// Lower-case hex SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);

} // namespace sanvira::server::idp
