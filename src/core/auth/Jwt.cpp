/*
 * Splits a token at its dots and turns one chosen part into a JSON object; the caller picks the
 * part, and each failed decoding stage ends in the same FormatException.
 */
#include "auth/Jwt.h"

#include "encoding/Base64.h"
#include "net/Errors.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>

#include <string_view>

namespace jwt {

QStringList parts(const QString& token) {
    // Empty parts are kept: "a..b" gives three entries, and an empty token gives one empty entry.
    return token.split(QLatin1Char('.'));
}

Json decodePayload(const QString& part) {
    const std::u16string_view units(QStringView(part).utf16(), std::size_t(part.size()));
    const base64::Decoded decoded = base64::decode(units, base64::kUrlOptionalPadding);
    if (!decoded.ok())
        throw FormatException(QStringLiteral("carga útil del token no válida"));

    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(decoded.bytes.data(), qsizetype(decoded.bytes.size())));
    if (utf8.hasError())
        throw FormatException(QStringLiteral("carga útil del token no válida"));

    const std::string bytes = text.toStdString();
    Json payload = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!payload.is_object())
        throw FormatException(QStringLiteral("carga útil del token no válida"));
    return payload;
}

} // namespace jwt
