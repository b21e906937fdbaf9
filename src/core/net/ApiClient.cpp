#include "net/ApiClient.h"

ApiClient::ApiClient(TokenSource* auth, QString baseUrl, QNetworkAccessManager* nam)
    : m_auth(auth), m_baseUrl(std::move(baseUrl)), m_nam(nam) {
}

QCoro::Task<Json> ApiClient::get(QString path, QueryMap query) {
    co_return co_await _request(QStringLiteral("GET"), std::move(path), std::nullopt, std::move(query));
}

QCoro::Task<JsonList> ApiClient::getList(QString path, QueryMap query) {
    Json reply = co_await get(std::move(path), std::move(query));
    co_return itemsOf(std::move(reply));
}

QCoro::Task<Json> ApiClient::post(QString path, Json body) {
    co_return co_await _request(QStringLiteral("POST"), std::move(path), std::move(body));
}

QCoro::Task<Json> ApiClient::put(QString path, Json body) {
    co_return co_await _request(QStringLiteral("PUT"), std::move(path), std::move(body));
}

QCoro::Task<> ApiClient::del(QString path) {
    co_await _request(QStringLiteral("DELETE"), std::move(path));
}

QCoro::Task<Json> ApiClient::_request(QString method, QString path, std::optional<Json> body, QueryMap query,
                                      bool retried) {
    for (;;) {
        // Not `m_auth ? co_await … : …`: GCC 12 destroys the value of such a conditional twice.
        std::optional<QString> token;
        if (m_auth)
            token = co_await m_auth->getValidIdToken(retried);
        if (!token || token->isEmpty())
            throw ApiException(QStringLiteral("Sesión expirada. Inicie sesión de nuevo."));
        HttpReply reply = co_await _send(method, path, *token, body, query);
        if (reply.status == 401 && !retried) {
            retried = true;
            continue;
        }
        co_return _parseResponse(reply);
    }
}

QCoro::Task<HttpReply> ApiClient::_send(QString method, QString path, QString idToken,
                                        std::optional<Json> body, QueryMap query) {
    const QUrl url = http::buildUrl(m_baseUrl, path, query);
    HeaderList headers{{"Content-Type", "application/json"}, {"Authorization", "Bearer " + idToken.toUtf8()}};
    if (method == QLatin1String("GET"))
        co_return co_await http::send("GET", url, std::move(headers), std::nullopt, m_nam);
    if (method == QLatin1String("POST") || method == QLatin1String("PUT")) {
        const Json& b = body ? *body : Json::object();
        QByteArray bytes = QByteArray::fromStdString(b.is_null() ? std::string("{}") : b.dump());
        co_return co_await http::send(method.toLatin1(), url, std::move(headers), std::move(bytes), m_nam);
    }
    if (method == QLatin1String("DELETE"))
        co_return co_await http::send("DELETE", url, std::move(headers), std::nullopt, m_nam);
    throw ApiException(QStringLiteral("Método no soportado"));
}

Json decodeJsonBody(const HttpReply& reply) {
    if (reply.body.isEmpty())
        return nullptr;
    const QByteArray utf8 = http::bodyAsUtf8(reply);
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const Json::parse_error& e) {
        throw FormatException(QString::fromUtf8(e.what()));
    }
}

Json ApiClient::_parseResponse(const HttpReply& reply) {
    Json data = decodeJsonBody(reply);
    const bool isObject = data.is_object();
    if (reply.status < 400)
        return isObject ? std::move(data) : Json::object();
    if (isObject) {
        auto it = data.find("error");
        if (it != data.end() && !it->is_null())
            throw ApiException(json::text(*it));
    }
    throw ApiException(QStringLiteral("Error %1").arg(reply.status));
}

JsonList ApiClient::itemsOf(Json reply) {
    JsonList out;
    if (!reply.is_object())
        return out;
    auto it = reply.find("items");
    if (it == reply.end() || !it->is_array())
        return out;
    out.reserve(it->size());
    for (auto& element : *it) {
        if (!element.is_object())
            throw FormatException(QStringLiteral("un elemento de la lista no es un objeto JSON"));
        out.push_back(std::move(element));
    }
    return out;
}
