#pragma once

#include <QByteArray>
#include <QStringView>

// Standard Base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /", "=" padding to a multiple of four),
// decoded strictly: anything else, white space and the URL-safe alphabet included, is refused
// with a message that names the fault and where it is. QByteArray::fromBase64 only tells that
// something failed, and a user printing a receipt is owed more than that.
namespace base64 {

// The bytes of the text. Throws FormatException (text "FormatException: " + message), for example
// "Invalid character '%' (at character 12)" or "Invalid length, must be a multiple of four (is 5)".
// Positions count characters of the text from 1. The empty text gives no bytes.
QByteArray decode(QStringView text);

// Standard Base64 with padding and no line breaks.
QString encode(const QByteArray& bytes);

} // namespace base64
