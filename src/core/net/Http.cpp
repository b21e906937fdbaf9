/*
 * Builds, sends and decodes single HTTP exchanges for the API clients. Callers make the address
 * with pathSegment and buildUrl, then send checks the transport, waits for the reply and copies
 * status, headers and body into an HttpReply. A reply with any status is a result here; only the
 * lack of one throws, so judging the status is left to the caller. bodyAsUtf8 comes last and
 * converts the bytes by what the reply's headers declare.
 */
#include "net/Http.h"
#include "net/Errors.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThreadStorage>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

Q_LOGGING_CATEGORY(lcNet, "sanvira.net")

QByteArray HttpReply::header(QByteArrayView name) const {
    // The first match wins when a header is repeated; an absent header and an empty one both give
    // an empty array.
    for (const auto& [k, v] : headers)
        if (QByteArrayView(k).compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

namespace http {

QNetworkAccessManager& network() {
    // QThreadStorage owns the stored pointer and deletes it when its thread ends. A manager may be
    // used only from the thread it belongs to.
    static QThreadStorage<QNetworkAccessManager*> storage;
    if (!storage.hasLocalData()) {
        auto* nam = new QNetworkAccessManager;
        // Redirects could carry the bearer token to another host; the backend never redirects.
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        storage.setLocalData(nam);
    }
    return *storage.localData();
}

QString pathSegment(const QString& value) {
    // "", "." and ".." would name the collection, the current or the parent folder, and no
    // encoding survives URL normalisation for the dots, so they are refused outright.
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw ClientException(QStringLiteral("Identificador no válido"));
    // The encoded form is pure ASCII, so fromLatin1 loses nothing: "a/b" becomes "a%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl buildUrl(const QString& baseUrl, const QString& path, const QueryMap& query) {
    // Strict parsing rejects malformed text; the second attempt uses QUrl's default tolerant mode,
    // which corrects some mistakes. The result may still be invalid, and nothing is thrown here.
    QUrl url(baseUrl + path, QUrl::StrictMode);
    if (!url.isValid())
        url = QUrl(baseUrl + path);
    if (!query.isEmpty()) {
        QByteArray q;
        for (const auto& [k, v] : query) {
            if (!q.isEmpty())
                q += '&';
            // Each part is encoded before it is joined, so a value cannot split the pair or add
            // another: "a&b" goes out as "a%26b".
            q += QUrl::toPercentEncoding(k);
            q += '=';
            q += QUrl::toPercentEncoding(v);
        }
        url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    }
    return url;
}

void ensureSecureTransport(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            return;
        QHostAddress addr;
        if (addr.setAddress(host) && addr.isLoopback())
            return;
        throw ClientException(QStringLiteral("Conexión no segura rechazada: %1 debe usar https").arg(host));
    }
    throw ClientException(QStringLiteral("Dirección no válida: %1").arg(url.toDisplayString()));
}

QCoro::Task<HttpReply> send(QByteArray method, QUrl url, HeaderList headers, std::optional<QByteArray> body,
                            QNetworkAccessManager* nam) {
    // Comes before the request is built, since the headers may hold a bearer token.
    ensureSecureTransport(url);
    QNetworkRequest request(url);
    for (const auto& [k, v] : headers)
        request.setRawHeader(k, v);
    // Qt 6 allows HTTP/2 by default; this keeps the exchange on HTTP/1.1.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkAccessManager& manager = nam ? *nam : network();

    std::unique_ptr<QNetworkReply> reply;
    // A body given with GET is ignored; POST, PUT and a DELETE with a body take the custom
    // request.
    if (method == "GET")
        reply.reset(manager.get(request));
    else if (method == "DELETE" && !body)
        reply.reset(manager.deleteResource(request));
    else
        reply.reset(manager.sendCustomRequest(request, method, body.value_or(QByteArray())));

    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP reply arrived. A 404 or 500 has one and is returned, even
    // though Qt reports those as errors too.
    if (!status.isValid()) {
        // url.path() leaves out the query, which holds the token in some portal calls.
        qCDebug(lcNet) << method << url.path() << "failed:" << reply->error();
        throw NetworkException(reply->errorString());
    }
    HttpReply out;
    out.status = status.toInt();
    out.headers = reply->rawHeaderPairs();
    out.body = reply->readAll();
    qCDebug(lcNet) << method << url.path() << out.status << out.body.size() << "bytes";
    co_return out;
}

QByteArray bodyAsUtf8(const HttpReply& reply) {
    const QByteArray contentType = reply.header("Content-Type");
    QByteArray mime;
    QByteArray charset;
    const auto parts = contentType.split(';');
    if (!parts.isEmpty())
        mime = parts.first().trimmed().toLower();
    // The first part is the media type, the rest are parameters. From `text/html;
    // charset="ISO-8859-1"` come the mime text/html and the charset iso-8859-1, without its
    // quotes.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
            charset = charset.toLower();
        }
    }
    if (!charset.isEmpty()) {
        if (charset == "utf-8" || charset == "utf8")
            return reply.body;
        if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" || charset == "us-ascii")
            return QString::fromLatin1(reply.body).toUtf8();
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return QString(decoder(reply.body)).toUtf8();
        // An unknown charset falls back to the rule for a reply without one.
    }
    if (mime == "application/json")
        return reply.body;
    // Latin-1 has a character for each byte, so this cannot fail; the two UTF-8 bytes of "é" would
    // come out as two characters.
    return QString::fromLatin1(reply.body).toUtf8();
}

} // namespace http
