#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

// A query in the order the caller built it.
using QueryMap = QList<QPair<QString, QString>>;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A raw HTTP reply: status, headers as received, body bytes.
struct HttpReply {
    int status = 0;
    HeaderList headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const;
};

namespace http {

// The thread's shared network access manager (one per thread, created on first use).
QNetworkAccessManager& network();

// Percent-encodes a value so it stays one path segment: "/", "?", "#" and "%" cannot change the
// request's path. "", "." and ".." throw ClientException("Identificador no válido").
QString pathSegment(const QString& value);

// Base URL followed by the path unchanged; a non-empty query replaces the URL's query, each key
// and value percent-encoded.
QUrl buildUrl(const QString& baseUrl, const QString& path, const QueryMap& query = {});

// Plain http is allowed to loopback addresses only (the local backend); anything else must be
// https. Throws ClientException otherwise.
void ensureSecureTransport(const QUrl& url);

// Sends one request and answers the raw reply whatever its status. A transport failure (no
// connection, TLS refused) throws NetworkException with the HTTP client's text.
QCoro::Task<HttpReply> send(QByteArray method, QUrl url, HeaderList headers,
                            std::optional<QByteArray> body = std::nullopt,
                            QNetworkAccessManager* nam = nullptr);

// The reply body as UTF-8 bytes: by the declared charset when it is one we know; without one,
// "application/json" counts as UTF-8 and anything else as Latin-1. No copy when already UTF-8.
QByteArray bodyAsUtf8(const HttpReply& reply);

} // namespace http
