/*
 * Wraps OpenSSL's random generator, SHA-256 and HMAC for the emulator and writes bytes as hex or
 * UUID text. Binary results travel as std::string, which may hold zero bytes, and an OpenSSL
 * failure is thrown instead of returning a weaker value.
 */
#include "idp/Encoding.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace sanvira::server::idp {

std::string randomBytes(std::size_t n) {
    std::string out(n, '\0');
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("random generator failed");
    return out;
}

std::string randomUuid() { return uuidFrom(randomBytes(16)); }

std::string uuidFrom(std::string_view sixteenBytes) {
    std::string b(sixteenBytes.substr(0, 16));
    // Shorter input is filled with zero bytes and longer input was cut above, so the loop below
    // can index 16 bytes.
    b.resize(16, '\0');
    // The high half of byte 6 becomes version 4 and the top two bits of byte 8 become 10: 0xAB
    // turns into 0x4B, 0xFF into 0xBF.
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        const auto c = static_cast<unsigned char>(b[i]);
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, because a negative char shifted right would index before the digit table.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), mac, &length))
        throw std::runtime_error("HMAC failed");
    // Built with an explicit length, since the digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

} // namespace sanvira::server::idp
