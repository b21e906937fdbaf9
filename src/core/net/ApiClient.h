#pragma once

#include "net/Errors.h"
#include "net/Http.h"
#include "net/TokenSource.h"
#include "json/Json.h"

#include <qcoro/qcorotask.h>

#include <QHash>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The one door to the practice backend for signed-in users: bearer ID token, JSON in and out,
// error replies as ApiException, one forced refresh and one repetition after a 401.
class ApiClient {
public:
    ApiClient(TokenSource* auth, QString baseUrl, QNetworkAccessManager* nam = nullptr);
    // Requests still out end with an error instead of touching the client.
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    QCoro::Task<Json> get(QString path, QueryMap query = {});
    QCoro::Task<JsonList> getList(QString path, QueryMap query = {});
    QCoro::Task<Json> post(QString path, Json body);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<> del(QString path);

    QCoro::Task<Json> _request(QString method, QString path, std::optional<Json> body = std::nullopt,
                               QueryMap query = {}, bool retried = false);
    // The reply as it came, after the one forced token refresh on a 401.
    QCoro::Task<HttpReply> _exchange(QString method, QString path, std::optional<Json> body, QueryMap query,
                                     HeaderList extra = {}, bool retried = false);
    QCoro::Task<HttpReply> _send(QString method, QString path, QString idToken, std::optional<Json> body,
                                 QueryMap query, HeaderList extra = {});
    static Json _parseResponse(const HttpReply& reply);

    // The items of a list reply: each element must be an object; a missing or non-array
    // `items` gives an empty list.
    static JsonList itemsOf(Json reply);

    const QString& baseUrl() const { return m_baseUrl; }

private:
    // The last list each address answered with its tag: sent back as If-None-Match, and given
    // again on a 304 instead of downloading and decoding the same list.
    struct HeldList {
        QByteArray etag;
        std::shared_ptr<const JsonList> items;
    };
    // Shared with the requests in flight, which may outlive the client (a screen's reply that
    // arrives after its services were replaced): they check `alive` after each wait.
    struct Shared {
        bool alive = true;
        QHash<QString, HeldList> held;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();

    TokenSource* m_auth;
    QString m_baseUrl;
    QNetworkAccessManager* m_nam;
};

// Decodes a reply body as JSON: empty → no data (null); not JSON → FormatException.
Json decodeJsonBody(const HttpReply& reply);
