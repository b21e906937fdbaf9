#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace sanvira::server::rest::utf8 {

// A broken sequence reads as this, one byte at a time.
inline constexpr char32_t kBroken = 0xFFFD;

// Calls visit(codePoint, start, length) for each character of UTF-8 text. A visit that answers a
// bool stops the walk with false; answers whether every character was visited.
template <typename Visit> bool forEach(std::string_view s, Visit visit) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        if (len == 0 || i + len > s.size()) {
            cp = kBroken;
            len = 1;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) {
                cp = kBroken;
                len = k;
                break;
            }
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        const std::size_t start = i;
        i += len;
        if constexpr (std::is_same_v<std::invoke_result_t<Visit, char32_t, std::size_t, std::size_t>, bool>) {
            if (!visit(cp, start, len))
                return false;
        } else {
            visit(cp, start, len);
        }
    }
    return true;
}

} // namespace sanvira::server::rest::utf8
