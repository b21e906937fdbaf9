#pragma once

#include "json/Json.h"

#include <QString>
#include <QStringList>

// Reading a JWT's payload without verifying it: the client only schedules refreshes with it.
namespace jwt {

// The dot-separated parts of a token.
QStringList parts(const QString& token);

// Decodes one payload part: base64url (missing "=" padding allowed), then strict UTF-8, then
// JSON, which must be an object. Throws FormatException otherwise; the message never carries
// the token.
Json decodePayload(const QString& part);

} // namespace jwt
