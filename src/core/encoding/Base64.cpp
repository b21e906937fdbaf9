/*
 * Turns Base64 text into bytes and bytes back into text, with one set of rules steering both
 * directions. The two decode overloads share a single loop, written once for bytes and UTF-16
 * units, which gathers six bits per digit and gives out a byte whenever eight are there. A fault
 * comes back inside the result, not as an exception, and the bytes decoded before it are
 * discarded.
 */
#include "encoding/Base64.h"

#include <algorithm>
#include <type_traits>

namespace base64 {

namespace {

int valueOf(char32_t c, Alphabet alphabet) {
    if (c >= U'A' && c <= U'Z')
        return int(c - U'A');
    if (c >= U'a' && c <= U'z')
        return int(c - U'a') + 26;
    if (c >= U'0' && c <= U'9')
        return int(c - U'0') + 52;
    if (c == (alphabet == Alphabet::url ? U'-' : U'+'))
        return 62;
    if (c == (alphabet == Alphabet::url ? U'_' : U'/'))
        return 63;
    return -1;
}

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\n' || c == U'\r' || c == U'\t';
}

template <typename Char> Decoded decodeUnits(std::basic_string_view<Char> text, const Rules& rules) {
    using Unit = std::make_unsigned_t<Char>;
    Decoded out;
    out.units = text.size();
    out.bytes.reserve(text.size() / 4 * 3 + 2);
    auto fail = [&](Fault fault, std::size_t at, char32_t unit) {
        out.bytes.clear();
        out.fault = fault;
        out.at = at;
        out.unit = unit;
        return out;
    };
    std::size_t data = 0;
    std::size_t padding = 0;
    unsigned acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Going through the unsigned type keeps a byte such as 0xF3 at 0xF3; where char is signed
        // it would otherwise widen to 0xFFFFFFF3 and be reported as that unit.
        const char32_t c = static_cast<Unit>(text[i]);
        if (rules.blanksIgnored && isBlank(c))
            continue;
        if (c == U'=' && rules.padding != Padding::none) {
            if (++padding > 2)
                return fail(Fault::padding, i + 1, c);
            continue;
        }
        const int v = valueOf(c, rules.alphabet);
        if (v < 0)
            return fail(Fault::character, i + 1, c);
        if (padding > 0)
            return fail(Fault::afterPadding, i + 1, c);
        ++data;
        // Old bits may run off the top of acc: at most 12 are pending at a time, and the mask
        // below cuts out just the byte.
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.bytes += char((acc >> bits) & 0xFF);
        }
    }
    const std::size_t total = data + padding;
    // One digit beyond a multiple of four holds six bits, too few for a byte, so that count fails
    // under every padding rule. With optional padding "QUI" passes, while "QQ=" fails because its
    // total is 3.
    const bool lengthOk = rules.padding == Padding::required ? total % 4 == 0
                                                             : data % 4 != 1 && (padding == 0 || total % 4 == 0);
    if (!lengthOk)
        return fail(Fault::length, 0, 0);
    // "QQ" is 010000 010000: the byte 0x41 and four zero bits over. "QR" gives the same byte but
    // leaves 0001, so it is refused.
    if (rules.exactBits && bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return fail(Fault::strayBits, 0, 0);
    return out;
}

} // namespace

Decoded decode(std::string_view text, const Rules& rules) {
    return decodeUnits(text, rules);
}

Decoded decode(std::u16string_view text, const Rules& rules) {
    return decodeUnits(text, rules);
}

std::string encode(std::string_view bytes, const Rules& rules) {
    static constexpr char kStandardDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr char kUrlDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const char* digits = rules.alphabet == Alphabet::url ? kUrlDigits : kStandardDigits;
    const bool padded = rules.padding != Padding::none;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes need n + 1 digits: a single byte gives two digits and, when padded, two "=".
            if (k <= n)
                out += digits[(v >> (18 - 6 * k)) & 63];
            else if (padded)
                out += '=';
        }
    }
    return out;
}

} // namespace base64
