#pragma once

#include <optional>
#include <string>
#include <string_view>

// Byte encodings and hashes the identity emulator needs (OpenSSL underneath).
namespace sanvira::server::idp {

// base64url without padding (JWT segments).
std::string base64UrlEncode(std::string_view bytes);
// Strict: only the url alphabet, no padding, no stray bits; nullopt otherwise.
std::optional<std::string> base64UrlDecode(std::string_view text);

std::string base64Encode(std::string_view bytes);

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
