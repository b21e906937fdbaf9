#pragma once

#include "json/Json.h"

#include <QByteArray>
#include <QString>

// Unsigned JWT-shaped texts for tests of the client's payload reading.
namespace testjwt {

inline QByteArray base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// header.payload.signature with the payload given as raw bytes (any text, even broken).
inline QString withRawPayload(const QByteArray& payload) {
    return QString::fromLatin1(base64Url(R"({"alg":"RS256","typ":"JWT"})") + '.' + base64Url(payload) +
                               ".c2ln");
}

inline QString make(const Json& payload) {
    return withRawPayload(QByteArray::fromStdString(payload.dump()));
}

// A token whose "exp" is `secondsFromNow` after `nowSeconds`, with the given "sub".
inline QString expiringIn(qint64 nowSeconds, qint64 secondsFromNow,
                          const QString& sub = QStringLiteral("sub-1"), const QString& marker = {}) {
    Json payload = Json::object();
    payload["sub"] = sub.toStdString();
    payload["exp"] = nowSeconds + secondsFromNow;
    if (!marker.isEmpty())
        payload["jti"] = marker.toStdString(); // tells tokens with the same claims apart
    return make(payload);
}

} // namespace testjwt
