#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A logo travels as "data:image/<type>[;params],<base64>"; only the part after the first ","
// is decoded, the type and parameters are not examined.
bool isLogoDataUri(const QString& text);
std::optional<QByteArray> decodeLogoDataUri(const QString& text);
