/*
 * Checks what clients send: it turns a request body into a JSON object, reads typed fields from
 * it, and tests single values such as dates, document numbers, phones and logos. parseObject comes
 * first; the Fields readers then treat a null like an absent key and answer a wrong type through
 * badRequest. Helpers ending in Error return the message instead, or nullopt when the value is
 * fine, which leaves the report to their caller. Yes-or-no tests such as isTime guard conversions
 * that check nothing themselves, such as minutesOf.
 */
#include "rest/Validation.h"
#include "rest/Errors.h"
#include "rest/Picture.h"
#include "rest/Utf8.h"

#include "encoding/Base64.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace sanvira::server::rest::validate {

namespace {
std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// Calls `visit(codePoint)` for each character of UTF-8 text (U+FFFD for a broken sequence)
// until it answers false; answers whether every character was visited.
template <typename Visit> bool eachCodePoint(std::string_view s, Visit visit) {
    // The declared bool return makes utf8::forEach take the branch that can stop early.
    return utf8::forEach(s, [&](char32_t cp, std::size_t, std::size_t) -> bool { return visit(cp); });
}

// These characters reorder the text around them on screen, so a value could read differently from
// what is stored.
bool isBidiOverride(char32_t cp) { return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069); }

// Characters that do not show as themselves in a name.
bool hiddenInName(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
        return true;
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: break;
    }
    // Listed too in case the Unicode tables at hand class one of them otherwise.
    return cp == 0x061C || cp == 0xFEFF || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2060 && cp <= 0x2064) ||
           isBidiOverride(cp);
}

// A character that shows nothing by itself: spaces, fillers, combining marks.
bool blankInName(char32_t cp) {
    // Unicode classes these fillers and the blank braille pattern as letters or symbols, though
    // they draw nothing, so the category test below would miss them.
    if (cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0 || cp == 0x2800)
        return true;
    switch (QChar::category(cp)) {
    case QChar::Separator_Space:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing: return true;
    default: break;
    }
    return false;
}
} // namespace

// One hidden character anywhere refuses the name, while blanks are allowed as long as some other
// character shows. Empty text passes here; requiredName is what refuses it.
std::optional<std::string> nameError(std::string_view utf8, const char* key) {
    bool shows = false;
    const bool clean = eachCodePoint(utf8, [&](char32_t cp) {
        if (hiddenInName(cp))
            return false;
        shows = shows || !blankInName(cp);
        return true;
    });
    if (!clean)
        return "El campo " + quoted(key) +
               " contiene caracteres no permitidos en un nombre (saltos de línea, controles o caracteres invisibles)";
    if (!utf8.empty() && !shows)
        return "El campo " + quoted(key) + " está en blanco";
    return std::nullopt;
}

// Looser than nameError: line breaks, tabs and blank text pass.
std::optional<std::string> freeTextError(std::string_view utf8, const char* key) {
    if (!eachCodePoint(utf8, [](char32_t cp) { return cp != 0 && !isBidiOverride(cp); }))
        return "El campo " + quoted(key) + " contiene caracteres no permitidos (nulos o de control de dirección del texto)";
    return std::nullopt;
}

// An empty or all-blank body counts as an object without fields, so a request may omit it.
Json parseObject(const std::string& body) {
    if (std::all_of(body.begin(), body.end(), [](unsigned char c) { return std::isspace(c); }))
        return Json::object();
    // The JSON parser stops at a NUL as at the end of the text, so what follows would go unread.
    if (body.find('\0') != std::string::npos)
        badRequest("El cuerpo de la solicitud contiene un byte nulo");
    // Invalid UTF-8 inside strings is a parse error too, so nothing undecodable is stored.
    Json parsed = Json::parse(body, nullptr, false);
    // The parser was told not to throw, so a failure shows up as a discarded value.
    if (parsed.is_discarded())
        badRequest("El cuerpo de la solicitud no es un JSON válido");
    if (!parsed.is_object())
        badRequest("El cuerpo de la solicitud debe ser un objeto JSON");
    return parsed;
}

// An explicit null counts as absent here and in the readers below.
bool Fields::has(const char* key) const {
    auto it = m_object.find(key);
    return it != m_object.end() && !it->is_null();
}

std::optional<std::string> Fields::text(const char* key, std::size_t maxChars) const {
    auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        badRequest("El campo " + quoted(key) + " debe ser texto");
    const auto& value = it->get_ref<const std::string&>();
    // Characters, not bytes: the parser has checked the UTF-8, so every byte but a continuation
    // byte starts one.
    if (value.size() > maxChars &&
        static_cast<std::size_t>(std::count_if(value.begin(), value.end(), [](char c) {
            // Continuation bytes look like 10xxxxxx. "ñandú" has 7 bytes but 5 characters, so a
            // limit of 5 accepts it. The count runs only when the byte size is over the limit, as
            // characters cannot outnumber bytes.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        })) > maxChars)
        badRequest("El campo " + quoted(key) + " admite hasta " + std::to_string(maxChars) + " caracteres");
    if (auto error = freeTextError(value, key))
        badRequest(*error);
    return value;
}

std::optional<std::string> Fields::name(const char* key, std::size_t maxChars) const {
    auto value = text(key, maxChars);
    if (value) {
        if (auto error = nameError(*value, key))
            badRequest(*error);
    }
    return value;
}

std::string Fields::requiredName(const char* key, const std::string& missingMessage, std::size_t maxChars) const {
    auto value = text(key, maxChars);
    // Blank input gets the caller's own message before nameError can word it. Trimming serves this
    // test only: the value is returned with its outer spaces.
    if (!value || trim(*value).empty())
        badRequest(missingMessage);
    if (auto error = nameError(*value, key))
        badRequest(*error);
    return *value;
}

std::string Fields::requiredText(const char* key, const std::string& missingMessage, std::size_t maxChars) const {
    auto value = text(key, maxChars);
    if (!value || trim(*value).empty())
        badRequest(missingMessage);
    return *value;
}

std::optional<double> Fields::number(const char* key) const {
    auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        badRequest("El campo " + quoted(key) + " debe ser un número");
    return it->get<double>();
}

std::optional<double> Fields::amount(const char* key) const {
    const auto value = number(key);
    // The size is tested on the absolute value, so negative amounts pass down to the same limit.
    if (value && (!std::isfinite(*value) || std::fabs(*value) > limits::kMaxAmount))
        badRequest("El campo " + quoted(key) + " debe ser un monto de hasta 10,000,000.00");
    return value;
}

std::optional<bool> Fields::boolean(const char* key) const {
    auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        badRequest("El campo " + quoted(key) + " debe ser verdadero o falso");
    return it->get<bool>();
}

// The pointer leads into m_object, so it must not outlive it. Null means the key is absent or
// null.
const Json* Fields::object(const char* key) const {
    auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        badRequest("El campo " + quoted(key) + " debe ser un objeto");
    return &*it;
}

std::optional<std::string> Fields::id(const char* key) const {
    auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    // An integer becomes its decimal text, 42 giving "42", so both forms reach the caller as a
    // string. A number written as 4.0 is refused.
    if (it->is_number_integer())
        return it->dump();
    badRequest("El campo " + quoted(key) + " debe ser un identificador");
}

std::string trim(std::string_view s) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && isBlank(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// Empty text answers false, so callers need no separate test for it.
bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isAlnumAscii(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

std::string sortKey(const std::string& name) {
    // Decomposing splits a letter from its accent, so dropping the marks leaves the bare letter:
    // "Ñandú" becomes "nandu". slugify depends on this, as it keeps only a-z and 0-9.
    const QString decomposed = QString::fromStdString(name).trimmed().normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        key.append(c);
    }
    return key.toCaseFolded().toStdString();
}

bool isDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    if (!isDigits(s.substr(0, 4)) || !isDigits(s.substr(5, 2)) || !isDigits(s.substr(8, 2)))
        return false;
    // The shape is right by now; this refuses days that do not exist, such as 2023-02-29.
    return QDate::fromString(QString::fromLatin1(s.data(), static_cast<int>(s.size())), QStringLiteral("yyyy-MM-dd"))
        .isValid();
}

bool isTime(std::string_view s) {
    if (s.size() != 5 || s[2] != ':' || !isDigits(s.substr(0, 2)) || !isDigits(s.substr(3, 2)))
        return false;
    const int h = (s[0] - '0') * 10 + (s[1] - '0');
    const int m = (s[3] - '0') * 10 + (s[4] - '0');
    return h < 24 && m < 60;
}

void requireDate(std::string_view s, const char* key) {
    if (!isDate(s))
        badRequest("El campo " + quoted(key) + " debe ser una fecha con el formato AAAA-MM-DD");
}

void requireTime(std::string_view s, const char* key) {
    if (!isTime(s))
        badRequest("El campo " + quoted(key) + " debe ser una hora con el formato HH:mm");
}

// Does no checks, so t must have passed isTime. "09:30" gives 9 * 60 + 30 = 570.
int minutesOf(std::string_view t) { return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0'); }

std::string hhmm(int minutes) {
    char buf[8];
    // Hours wrap at a full day, so 1440 prints as "00:00".
    std::snprintf(buf, sizeof buf, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
    return buf;
}

namespace {
// The rule for one document type. numericOnly chooses between digits alone and ASCII letters with
// digits, and both lengths are inclusive.
struct DocumentRule {
    std::string_view code;
    std::string_view label;
    bool numericOnly;
    std::size_t minLength;
    std::size_t maxLength;
};
// The first row doubles as the fallback in documentNumberError, so its place matters.
constexpr std::array<DocumentRule, 5> kDocumentRules{{
    {"DNI", "DNI", true, 8, 8},
    {"CE", "CE", false, 9, 12},
    {"PAS", "pasaporte", false, 6, 12},
    {"PTP", "PTP", false, 9, 12},
    {"OTRO", "documento", false, 4, 20},
}};
} // namespace

bool isDocumentType(std::string_view code) {
    return std::any_of(kDocumentRules.begin(), kDocumentRules.end(), [&](const auto& r) { return r.code == code; });
}

// Answers the first rule broken, in the order empty, characters, length. With the characters
// checked first, the byte size equals the number of characters. "1234567" as DNI passes the digits
// test and then fails, as 7 is below 8.
std::optional<std::string> documentNumberError(std::string_view number, std::string_view type) {
    auto rule = std::find_if(kDocumentRules.begin(), kDocumentRules.end(), [&](const auto& r) { return r.code == type; });
    // An unknown type is judged by the DNI row instead of being refused; isDocumentType is the
    // test for the type itself.
    if (rule == kDocumentRules.end())
        rule = kDocumentRules.begin();
    const std::string value = trim(number);
    const std::string prefix = "Número de " + std::string(rule->label) + ": ";
    if (value.empty())
        return prefix + "ingrese el número de documento";
    if (rule->numericOnly && !isDigits(value))
        return prefix + "solo números";
    if (!rule->numericOnly && !isAlnumAscii(value))
        return prefix + "solo letras y números, sin espacios ni guiones";
    if (value.size() < rule->minLength)
        return prefix + "mínimo " + std::to_string(rule->minLength) + " caracteres";
    if (value.size() > rule->maxLength)
        return prefix + "máximo " + std::to_string(rule->maxLength) + " caracteres";
    return std::nullopt;
}

std::optional<std::string> phoneError(std::string_view phone) {
    const std::string value = trim(phone);
    // The phone is optional, so blank text is no error.
    if (value.empty())
        return std::nullopt;
    if (value.size() != 9 || !isDigits(value))
        return std::string("Teléfono: celular peruano de 9 dígitos");
    if (value[0] != '9')
        return std::string("Teléfono: debe empezar con 9");
    return std::nullopt;
}

// Codes are matched exactly, case included. The query for taken times in Slots.cpp spells out
// "cancelada" itself, so a change to that code has to be made in both places.
bool isAppointmentStatus(std::string_view code) {
    static constexpr std::array<std::string_view, 7> kCodes{"pendiente",   "confirmada", "en_sala",   "en_consulta",
                                                            "completada", "cancelada",  "no_asistio"};
    return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end();
}

bool isPaymentMethod(std::string_view code) {
    static constexpr std::array<std::string_view, 5> kCodes{"efectivo", "yape", "plin", "tarjeta", "transferencia"};
    return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end();
}

bool isRole(std::string_view role) {
    return role == "owner" || role == "admin" || role == "medico" || role == "recepcion";
}

// A test of shape only: a single '@' with text before it, and a domain that contains a dot but
// neither starts nor ends with one.
bool isEmail(std::string_view email) {
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
        return false;
    const auto domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    // The test for no dot comes first, so back() is not called on an empty domain.
    if (dot == std::string_view::npos || dot == 0 || domain.back() == '.')
        return false;
    return std::none_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // UTF-8 bytes can have as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::optional<std::string> logoError(const std::string& dataUri) {
    if (dataUri.empty())
        return std::nullopt;
    static constexpr std::array<std::string_view, 4> kTypes{"png", "jpeg", "webp", "gif"};
    const std::string_view prefix = "data:image/";
    const auto comma = dataUri.find(";base64,");
    const std::string message = "El logo debe ser una imagen PNG, JPG, WEBP o GIF en formato data URI";
    if (dataUri.rfind(prefix, 0) != 0 || comma == std::string::npos)
        return message;
    // In "data:image/png;base64," the prefix is 11 long and the marker starts at 14, so the type
    // is the 3 characters "png" and the data begins at 14 + 8 = 22. The prefix holds no ';', so
    // the marker cannot start before 11 and the length cannot wrap.
    const std::string_view type = std::string_view(dataUri).substr(prefix.size(), comma - prefix.size());
    if (std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end())
        return message;
    const std::string bytes = base64::decode(std::string_view(dataUri).substr(comma + 8), base64::kStandardBlanksIgnored).bytes;
    if (bytes.empty())
        return std::string("El logo no es un Base64 válido");
    // The limit applies to the decoded bytes, not to the longer Base64 text, and is tested before
    // the costlier picture decoding.
    if (bytes.size() > kMaxLogoBytes)
        return std::string("El logo es muy grande. Use una imagen menor a 280 KB.");
    // Every byte is decoded now, so a damaged file never reaches the documents drawn later.
    if (!decodePicture(bytes))
        return std::string("El logo no se pudo leer: use una imagen PNG o JPG que no esté dañada");
    return std::nullopt;
}

bool isRuc(std::string_view s) { return s.size() == 11 && isDigits(s); }

bool isUbigeo(std::string_view s) { return s.size() == 6 && isDigits(s); }

// With the letter 'F', "F001" passes while "f001" and "F01" do not. The length is tested first, so
// s[0] and the rest exist when they are read.
bool isSeries(std::string_view s, char letter) {
    return s.size() == 4 && (s[0] == letter) && isAlnumAscii(s.substr(1)) &&
           std::none_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace sanvira::server::rest::validate
