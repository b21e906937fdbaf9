#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 (RFC 4648) for every part of the tree: the client, SRP and the local backend. Each wire
// format names its rules, so one decoder serves the strict reader whose failures say what and
// where, the lenient reader of pasted certificates and the exact reader of token segments.
namespace base64 {

enum class Alphabet {
    standard, // "A-Z a-z 0-9 + /"
    url,      // "A-Z a-z 0-9 - _"
};

enum class Padding {
    required, // "=" to a multiple of four
    optional, // "=" allowed at the end, but then to a multiple of four
    none,     // "=" is not a character of the text
};

struct Rules {
    Alphabet alphabet = Alphabet::standard;
    Padding padding = Padding::required;
    bool blanksIgnored = false; // spaces, tabs and line breaks anywhere are skipped
    bool exactBits = false;     // the bits left over after the last byte must be zero: one spelling a value
};

// Standard with padding: what QByteArray::toBase64 writes, the strict reader of receipts and
// logos, the SRP secret block.
inline constexpr Rules kStandard{};
// Standard with the padding left to the writer: SRP's secret block and signature.
inline constexpr Rules kStandardOptionalPadding{Alphabet::standard, Padding::optional};
// Standard with blanks and line breaks anywhere, as a certificate or logo pasted from a file.
inline constexpr Rules kStandardBlanksIgnored{Alphabet::standard, Padding::required, true};
// URL-safe without padding, exact: JWT segments, link and session tokens.
inline constexpr Rules kUrl{Alphabet::url, Padding::none, false, true};
// URL-safe with the padding left to the writer: the JWT payload the client reads (never checks)
// to time its refreshes, whichever way the identity provider wrote it.
inline constexpr Rules kUrlOptionalPadding{Alphabet::url, Padding::optional};

enum class Fault {
    none,
    character,    // not of the alphabet (nor a blank the rules skip)
    padding,      // a third "="
    afterPadding, // a character of the alphabet after "="
    length,       // the count the padding rule wants is not there
    strayBits,    // exactBits, and the last character carries bits no byte takes
};

struct Decoded {
    std::string bytes;
    Fault fault = Fault::none;
    std::size_t at = 0;  // the faulty unit, counted from 1 (0 for length and stray bits)
    char32_t unit = 0;   // that unit (a byte or a UTF-16 unit)
    std::size_t units = 0; // the text's length in units
    bool ok() const { return fault == Fault::none; }
};

// The text's bytes under the rules; the first fault in reading order stops it. Padding is never
// written by kUrl; the empty text gives no bytes.
Decoded decode(std::string_view text, const Rules& rules = kStandard);
Decoded decode(std::u16string_view text, const Rules& rules = kStandard);

// The bytes in the rules' alphabet, padded unless the rules have none; no line breaks.
std::string encode(std::string_view bytes, const Rules& rules = kStandard);

} // namespace base64
