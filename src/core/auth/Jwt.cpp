#include "auth/Jwt.h"

#include "net/Errors.h"

#include <QStringDecoder>
#include <QStringList>

namespace jwt {

QStringList parts(const QString& token) {
    return token.split(QLatin1Char('.'));
}

Json decodePayload(const QString& part) {
    QByteArray data = part.toLatin1();
    if (part.size() != data.size() || data.size() % 4 == 1)
        throw FormatException(QStringLiteral("carga útil del token no válida"));
    while (data.size() % 4 != 0)
        data += '=';
    const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::Base64UrlEncoding |
                                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatException(QStringLiteral("carga útil del token no válida"));

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        throw FormatException(QStringLiteral("carga útil del token no válida"));

    const std::string bytes = text.toStdString();
    Json payload = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!payload.is_object())
        throw FormatException(QStringLiteral("carga útil del token no válida"));
    return payload;
}

} // namespace jwt
