/*
 * Recognises image data URIs and decodes what follows the first comma; a failed step gives an
 * empty optional.
 */
#include "domain/LogoDataUri.h"

bool isLogoDataUri(const QString& text) { return text.startsWith(QLatin1String("data:image/")); }

std::optional<QByteArray> decodeLogoDataUri(const QString& text) {
    if (!isLogoDataUri(text))
        return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // Without the abort flag Qt skips invalid characters and would return damaged bytes.
    auto result = QByteArray::fromBase64Encoding(text.mid(comma + 1).toLatin1(),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}
