/*
 * Carries values between JSON, display text and Qt variants. Both the text and the variant
 * direction branch on the JSON type and send strings through the same filter for invisible
 * characters, so a view gets the same wording by either path. Arrays and objects are converted by
 * recursion. A trip to a variant and back is not exact: filtered characters are gone and object
 * keys come back sorted.
 */
#include "json/Json.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace json {

QString realText(double value) {
    // NaN and the infinities are answered first because to_chars would write them in its own
    // lower-case spelling.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    // Shortest representation that round-trips; a whole value prints without ".0".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    // Seventeen significant digits are enough to read any double back unchanged, though not always
    // the shortest form.
    if (ec != std::errc())
        return QString::number(value, 'g', 17);
    return QString::fromLatin1(buf, int(end - buf));
}

namespace {

// Works on single UTF-16 units. None of the ranges touches the surrogates, so a character stored
// as a pair, such as an emoji, is never cut in half.
bool hidden(char16_t c) {
    if (c < 0x20)
        return c != u'\t' && c != u'\n' && c != u'\r';
    if (c < 0x7F)
        return false;
    return c <= 0x9F                       // DEL and the C1 controls
           || c == 0x061C                  // Arabic letter mark
           || (c >= 0x200B && c <= 0x200F) // zero-width space, (non-)joiner, LRM, RLM
           || (c >= 0x202A && c <= 0x202E) // embeddings and overrides
           || c == 0x2060                  // word joiner
           || (c >= 0x2066 && c <= 0x2069) // isolates
           || c == 0xFEFF;                 // byte order mark
}

} // namespace

QString displayText(QString value) {
    // Most texts have none: look first, copy only when one is there.
    const auto first =
        std::find_if(value.cbegin(), value.cend(), [](QChar c) { return hidden(c.unicode()); });
    if (first == value.cend())
        return value;
    QString shown;
    shown.reserve(value.size());
    for (const QChar c : value)
        if (!hidden(c.unicode()))
            shown.append(c);
    return shown;
}

QString text(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::string: {
        const auto& s = value.get_ref<const std::string&>();
        // The explicit length keeps text after an embedded NUL, which displayText then removes;
        // malformed UTF-8 becomes replacement characters.
        return displayText(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    // Kept apart from the signed case so that values above the int64 maximum do not turn negative.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return realText(value.get<double>());
    default:
        // By default dump throws on a string that is not valid UTF-8; the replace handler writes a
        // replacement character instead, so showing a damaged record does not fail.
        return displayText(
            QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
}

// The pointer looks into the object itself: it must not outlive it, and adding or erasing keys may
// invalidate it, since ordered_json keeps its members in a vector.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString text(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    return m ? text(*m) : QString();
}

bool isAbsent(const Json& object, std::string_view key) {
    const Json* m = member(object, key);
    return !m || m->is_null();
}

QVariant toVariant(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::string:
        return text(value);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qlonglong>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<qulonglong>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const auto& v : value)
            list.push_back(toVariant(v));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        // QVariantMap sorts by key, so the received order ends here. Keys are copied as they are;
        // only string values pass through displayText.
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        break;
    }
    return {};
}

// Picks the JSON type from the variant's stored type, not from what it could convert to, so the
// text "12" stays a string and does not become a number.
Json fromVariant(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        // Narrower signed types widen to 64 bits, and the unsigned ones below do likewise, so the
        // sign category survives in the JSON number.
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json arr = Json::array();
        for (const auto& v : value.toList())
            arr.push_back(fromVariant(v));
        return arr;
    }
    case QMetaType::QVariantMap: {
        Json obj = Json::object();
        // A named copy is needed: begin and end must come from the same map, and each toMap call
        // returns a separate one.
        const auto map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            obj[it.key().toStdString()] = fromVariant(it.value());
        return obj;
    }
    default:
        // Other types, such as QString or QDate, travel as their text; what has no text form
        // becomes null.
        if (value.canConvert<QString>())
            return value.toString().toStdString();
        return nullptr;
    }
}

} // namespace json
