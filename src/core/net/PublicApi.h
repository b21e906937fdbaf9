#pragma once

#include "net/Http.h"
#include "json/Json.h"

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace publicapi {
// Reply decoding shared by the two unauthenticated clients: empty body → {}; below 400 the body
// must be an object; 400 and above fail with ClientException(`error` text | "Error" | "Error " + status).
Json decode(const HttpReply& reply);

QCoro::Task<Json> request(QByteArray method, QString baseUrl, QString path, QueryMap query,
                          std::optional<Json> body, QNetworkAccessManager* nam);
} // namespace publicapi

// The patient portal's client: no bearer token, never a session refresh.
class PortalApi {
public:
    explicit PortalApi(QString baseUrl, QNetworkAccessManager* nam = nullptr)
        : m_baseUrl(std::move(baseUrl)), m_nam(nam) {}

    QCoro::Task<Json> view(QString token);
    QCoro::Task<Json> slots(QString token, QString date);
    QCoro::Task<Json> requestAppointment(QString token, Json request);

    static Json _decode(const HttpReply& reply) { return publicapi::decode(reply); }

private:
    QString m_baseUrl;
    QNetworkAccessManager* m_nam;
};

// A clinic's public booking page client; the slug is one path segment.
class PublicBookingApi {
public:
    explicit PublicBookingApi(QString baseUrl, QNetworkAccessManager* nam = nullptr)
        : m_baseUrl(std::move(baseUrl)), m_nam(nam) {}

    QCoro::Task<Json> clinicInfo(QString slug);
    QCoro::Task<Json> slots(QString slug, QString date);
    QCoro::Task<Json> book(QString slug, Json request);

    static Json _decode(const HttpReply& reply) { return publicapi::decode(reply); }

private:
    QString m_baseUrl;
    QNetworkAccessManager* m_nam;
};
