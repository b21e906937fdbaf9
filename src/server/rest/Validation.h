#pragma once

#include "http/ServerContext.h"

#include <optional>
#include <string>
#include <string_view>

// Every input rule of the REST interface, in one place. Readers throw ApiError(400) with a
// Spanish message naming the field; rules answer the message of the first broken check.
namespace sanvira::server::rest::validate {

// The body as a JSON object: empty body → {}; not JSON or not an object → 400.
Json parseObject(const std::string& body);

// Limits of stored text, in characters. Every text read through Fields has one: kLongText unless
// the field names its own. Receipt fields follow SUNAT's (client name 100, description 500).
namespace limits {
inline constexpr std::size_t kLongText = 20000;   // clinical notes
inline constexpr std::size_t kName = 200;         // people, clinics, places
inline constexpr std::size_t kShortText = 100;    // specialty, tagline, codes
inline constexpr std::size_t kReason = 500;       // appointment reasons, income descriptions
inline constexpr std::size_t kAddress = 300;
inline constexpr std::size_t kEmail = 254;
inline constexpr std::size_t kReceiptClientName = 100;
inline constexpr std::size_t kReceiptDescription = 500;
inline constexpr std::size_t kReceiptDocument = 15;
// Amounts: finite and at most ten million soles either way.
inline constexpr double kMaxAmount = 10'000'000;
} // namespace limits

// Typed readers of one member of a JSON object. Absent and null read as nullopt;
// any other type than the expected one is a 400, and so is a text longer than its limit.
// No text holds NUL or a bidirectional embedding, override or isolate (they can make a stored
// text read differently from what it holds); line breaks and tabs are fine in free text.
class Fields {
public:
    explicit Fields(const Json& object) : m_object(object) {}

    bool has(const char* key) const;
    std::optional<std::string> text(const char* key, std::size_t maxChars = limits::kLongText) const;
    // Present, a string, and not blank.
    std::string requiredText(const char* key, const std::string& missingMessage,
                             std::size_t maxChars = limits::kLongText) const;
    // A person's, clinic's or place's name: text whose every character shows (see nameError).
    // An empty name reads as empty; one that is only blanks is refused.
    std::optional<std::string> name(const char* key, std::size_t maxChars = limits::kName) const;
    // A name that must be given: absent, empty or blank answers `missingMessage`.
    std::string requiredName(const char* key, const std::string& missingMessage,
                             std::size_t maxChars = limits::kName) const;
    std::optional<double> number(const char* key) const;
    // A number, finite and within ±limits::kMaxAmount.
    std::optional<double> amount(const char* key) const;
    std::optional<bool> boolean(const char* key) const;
    // A nested object (nullptr when absent or null).
    const Json* object(const char* key) const;
    // An identifier: a string, or an integer as the client may echo it.
    std::optional<std::string> id(const char* key) const;

private:
    const Json& m_object;
};

// The message for a name holding a character that does not show as itself: C0 and C1 controls
// (NUL, line breaks, tabs), U+2028/U+2029, format characters (zero-width spaces and joiners,
// bidirectional marks, embeddings, overrides and isolates, U+2060–U+2064, U+FEFF, U+061C, soft
// hyphen); or one made only of blanks. Names the field; nullopt when the name is fine.
std::optional<std::string> nameError(std::string_view utf8, const char* key);
// The message for free text holding NUL or a bidirectional embedding, override or isolate.
std::optional<std::string> freeTextError(std::string_view utf8, const char* key);

std::string trim(std::string_view s);
bool isDigits(std::string_view s);
bool isAlnumAscii(std::string_view s);
// Case-folded, accent-free form used to sort names as a person reads them.
std::string sortKey(const std::string& name);

// Calendar day "yyyy-MM-dd" that exists.
bool isDate(std::string_view s);
// Clock time "HH:mm", 00:00 to 23:59.
bool isTime(std::string_view s);
void requireDate(std::string_view s, const char* key);
void requireTime(std::string_view s, const char* key);
int minutesOf(std::string_view hhmm);
std::string hhmm(int minutes);

// Identity documents: "DNI", "CE", "PAS", "PTP", "OTRO".
bool isDocumentType(std::string_view code);
// The message for a number that breaks its type's rule; nullopt when it is valid.
std::optional<std::string> documentNumberError(std::string_view number, std::string_view type);
// Mobile phone: empty, or nine digits starting with 9.
std::optional<std::string> phoneError(std::string_view phone);

bool isAppointmentStatus(std::string_view code);
bool isPaymentMethod(std::string_view code);
bool isRole(std::string_view role);
bool isEmail(std::string_view email);
std::string lower(std::string_view s);

// A logo as "data:image/<png|jpeg|webp|gif>;base64,…" of at most 280 KB whose bytes decode
// completely as a PNG or JPEG picture, or empty for none.
std::optional<std::string> logoError(const std::string& dataUri);
inline constexpr std::size_t kMaxLogoBytes = 280 * 1024;
inline constexpr std::size_t kMaxLogoText = 64 + (kMaxLogoBytes + 2) / 3 * 4; // "data:…;base64," and the Base64

// SUNAT numbers: RUC of 11 digits; six-digit ubigeo; a series of four characters starting with
// the receipt's letter (B boleta, F factura).
bool isRuc(std::string_view s);
bool isUbigeo(std::string_view s);
bool isSeries(std::string_view s, char letter);

} // namespace sanvira::server::rest::validate
