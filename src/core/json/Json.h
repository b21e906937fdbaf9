#pragma once

#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

// A record travels as received: key order kept, integers kept apart from reals.
using Json = nlohmann::ordered_json;
using JsonList = std::vector<Json>;

namespace json {

// The text form of a value: missing and null alike give "", strings through displayText,
// integers in decimal, reals in the shortest form that reads back the same (no ".0" for whole
// values), booleans "true"/"false". Arrays and objects give their compact JSON text.
QString text(const Json& value);

// A received text as it may be shown, printed or edited: without the invisible characters that
// reorder or hide what is around them (bidirectional embeddings, overrides, isolates and marks,
// zero-width characters, the byte order mark) nor control characters other than tab and line
// breaks. Every string read through text() and toVariant() passes here, so a name cannot turn
// the amount beside it around on a screen or in a PDF.
QString displayText(QString value);

// The text form of a member of an object; a non-object or missing key gives "".
QString text(const Json& object, std::string_view key);

// True when the member is missing or null.
bool isAbsent(const Json& object, std::string_view key);

// Pointer to the member, or nullptr when missing (null counts as present here).
const Json* member(const Json& object, std::string_view key);

// The real number in its shortest round-trip form.
QString realText(double value);

QVariant toVariant(const Json& value);
Json fromVariant(const QVariant& value);

inline std::string toStd(const QString& s) {
    return s.toStdString();
}
inline QString toQ(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace json
