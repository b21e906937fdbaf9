/*
 * Calls the endpoints that need no login, for the patient portal and for public booking. Each
 * member puts its path, query and body together, publicapi::request sends them without an
 * Authorization header, and publicapi::decode turns the reply into an object or an exception.
 * There is no token refresh and no repetition. Members of the two clients are read only while the
 * request is being started, so a pending call does not need its client object afterwards.
 */
#include "net/PublicApi.h"
#include "net/ApiClient.h"
#include "net/Errors.h"

namespace publicapi {

// Stricter than ApiClient::_parseResponse: a 200 with [] is a FormatException here, while an empty
// body or a JSON null passes as {}.
Json decode(const HttpReply& reply) {
    Json data = decodeJsonBody(reply);
    if (data.is_null())
        data = Json::object();
    if (reply.status < 400) {
        if (!data.is_object())
            throw FormatException(QStringLiteral("la respuesta no es un objeto JSON"));
        return data;
    }
    // The status appears only when the error body is JSON of another kind, such as a list. An
    // empty body became {} above, so a bare 500 ends at the plain "Error" below.
    if (!data.is_object())
        throw ClientException(QStringLiteral("Error %1").arg(reply.status));
    auto it = data.find("error");
    if (it == data.end() || it->is_null())
        throw ClientException(QStringLiteral("Error"));
    throw ClientException(json::text(*it));
}

QCoro::Task<Json> request(QByteArray method, QString baseUrl, QString path, QueryMap query,
                          std::optional<Json> body, QNetworkAccessManager* nam) {
    const QUrl url = http::buildUrl(baseUrl, path, query);
    // Left unset without a body, which selects the plain Content-Type and tells send that there is
    // nothing to transmit.
    std::optional<QByteArray> bytes;
    if (body)
        bytes = QByteArray::fromStdString(body->dump());
    // With a body the client declares its UTF-8 charset.
    const QByteArray contentType =
        bytes ? QByteArray("application/json; charset=utf-8") : QByteArray("application/json");
    HeaderList headers{{QByteArray("Content-Type"), contentType}};
    HttpReply reply = co_await http::send(std::move(method), url, std::move(headers), std::move(bytes), nam);
    co_return decode(reply);
}

} // namespace publicapi

// Members are coroutines so that every failure, even a refused slug, fails the task.
QCoro::Task<Json> PortalApi::view(QString token) {
    QueryMap query{{QStringLiteral("token"), token}};
    co_return co_await publicapi::request("GET", m_baseUrl, QStringLiteral("/v1/portal/view"),
                                          std::move(query), std::nullopt, m_nam);
}

QCoro::Task<Json> PortalApi::slots(QString token, QString date) {
    QueryMap query{{QStringLiteral("token"), token}, {QStringLiteral("date"), date}};
    co_return co_await publicapi::request("GET", m_baseUrl, QStringLiteral("/v1/portal/slots"),
                                          std::move(query), std::nullopt, m_nam);
}

QCoro::Task<Json> PortalApi::requestAppointment(QString token, Json request) {
    // Anything but an object is replaced by {}, so the token is sent in any case; the argument
    // wins over a "token" already in the request.
    Json body = request.is_object() ? std::move(request) : Json::object();
    // Assigning to a key that exists would only replace its value, so it is removed first to give
    // the new one its place at the end.
    body.erase("token");
    body["token"] = token.toStdString(); // always last
    co_return co_await publicapi::request("POST", m_baseUrl, QStringLiteral("/v1/portal/appointments"), {},
                                          std::move(body), m_nam);
}

namespace {
// Suffixes are joined after the slug is encoded, so "a/b" stays one segment:
// /v1/public/booking/a%2Fb/slots.
QString bookingPath(const QString& slug) {
    return QStringLiteral("/v1/public/booking/") + http::pathSegment(slug);
}
} // namespace

QCoro::Task<Json> PublicBookingApi::clinicInfo(QString slug) {
    co_return co_await publicapi::request("GET", m_baseUrl, bookingPath(slug), {}, std::nullopt, m_nam);
}

QCoro::Task<Json> PublicBookingApi::slots(QString slug, QString date) {
    QueryMap query{{QStringLiteral("date"), date}};
    co_return co_await publicapi::request("GET", m_baseUrl, bookingPath(slug) + QStringLiteral("/slots"),
                                          std::move(query), std::nullopt, m_nam);
}

// The request goes out as the caller built it; unlike requestAppointment, nothing is added and its
// shape is not checked.
QCoro::Task<Json> PublicBookingApi::book(QString slug, Json request) {
    co_return co_await publicapi::request("POST", m_baseUrl,
                                          bookingPath(slug) + QStringLiteral("/appointments"), {},
                                          std::move(request), m_nam);
}
