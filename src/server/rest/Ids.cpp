/*
 * Makes record ids and link tokens from OpenSSL's random generator, and digests strings with
 * SHA-256. Ids and digests share one hex writer, while tokens are base64 encoded.
 */
#include "rest/Ids.h"

#include "encoding/Base64.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace sanvira::server::rest {

namespace {
std::string randomBytes(std::size_t n) {
    std::string out(n, '\0');
    // RAND_bytes answers 1 on success. Anything else throws, because the buffer would otherwise go
    // out still holding its zero fill.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("random source unavailable");
    return out;
}

std::string hex(const unsigned char* data, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        // High half first, so 0x3f becomes "3f" and every byte takes two digits.
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}
} // namespace

std::string newId() {
    const std::string bytes = randomBytes(8);
    return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string newSecretToken() {
    return base64::encode(randomBytes(32), base64::kUrl);
}

std::string sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return hex(digest, sizeof digest);
}

} // namespace sanvira::server::rest
