/*
 * Sends the signed-in JSON requests as coroutines. The verb methods go through _exchange, which
 * asks for a token, lets _send issue the request and repeats once with a forced refresh after a
 * 401. get, post, put and del decode the reply in _request, while getList handles the raw reply
 * itself so that it can keep decoded lists beside their ETag and reuse them on a 304. The held
 * lists and the alive flag sit in a shared block that getList and _exchange copy before their
 * first wait, because the client may be destroyed while a reply is pending.
 */
#include "net/ApiClient.h"

#include "services/OffThread.h"

namespace {
// Counted per full address, query included; getList enforces the bound before it inserts.
constexpr qsizetype kHeldLists = 32;
// From this size on a list is decoded on a worker thread: a 10,000-patient list takes the UI
// thread well over a frame (about 17 ms); a small one costs less than the hop.
constexpr qsizetype kDecodeOffThreadBytes = 64 * 1024;

// What a decode hands back across threads: a FormatException travels as its text in formatError,
// and getList raises it again once it is back from the worker.
struct DecodedList {
    JsonList items;
    std::shared_ptr<const JsonList> kept; // set when the reply carried a tag
    std::optional<QString> formatError;
};

// Runs on a worker thread, so it uses only its arguments and static functions. With keep the list
// is copied: one for the caller to move away, one immutable for the held table.
DecodedList decodeList(const HttpReply& reply, bool keep) {
    DecodedList out;
    try {
        // getList hands over only replies with status 200, so the ApiException branch of
        // _parseResponse is not reached from here.
        out.items = ApiClient::itemsOf(ApiClient::_parseResponse(reply));
        if (keep)
            out.kept = std::make_shared<const JsonList>(out.items);
    } catch (const FormatException& e) {
        out.formatError = e.message();
    }
    return out;
}
} // namespace

ApiClient::ApiClient(TokenSource* auth, QString baseUrl, QNetworkAccessManager* nam)
    : m_auth(auth), m_baseUrl(std::move(baseUrl)), m_nam(nam) {
}

ApiClient::~ApiClient() {
    // The block outlives this object for as long as a waiting coroutine holds a reference, which
    // is why the flag lives there and not in a plain member.
    m_shared->alive = false;
}

namespace {
// Call it after a wait and before the next use of a member, with the flag read from the
// coroutine's own copy of the shared pointer: m_shared is itself a member and may be gone.
void throwIfGone(bool alive) {
    if (!alive)
        throw ApiException(QStringLiteral("Solicitud cancelada"));
}
} // namespace

QCoro::Task<Json> ApiClient::get(QString path, QueryMap query) {
    co_return co_await _request(QStringLiteral("GET"), std::move(path), std::nullopt, std::move(query));
}

QCoro::Task<JsonList> ApiClient::getList(QString path, QueryMap query) {
    // The whole URL is the key, so the same path with two different queries is held as two lists.
    // It must be built before path and query are moved into _exchange.
    const QString key = http::buildUrl(m_baseUrl, path, query).toString();
    // Only `shared` after a wait: the client may be gone by then.
    const std::shared_ptr<Shared> shared = m_shared;
    HeaderList extra;
    // Held by this call: another list's reply may drop it from the held lists while this one is out.
    std::shared_ptr<const JsonList> held;
    if (auto it = shared->held.constFind(key); it != shared->held.constEnd()) {
        extra.push_back(qMakePair(QByteArray("If-None-Match"), it->etag));
        held = it->items;
    }
    HttpReply reply = co_await _exchange(QStringLiteral("GET"), std::move(path), std::nullopt, std::move(query),
                                         std::move(extra));
    throwIfGone(shared->alive);
    // A 304 is below 400 and carries no body, so _parseResponse would turn it into {} and the
    // caller would see an empty list; it has to be caught first.
    if (reply.status == 304) {
        if (!held)
            throw ApiException(QStringLiteral("Error 304")); // a 304 for a tag this client never sent
        if (held->size() < kOffThreadItems)
            co_return *held;
        // The lambda holds its own reference, so the source list stays alive while the worker
        // copies it. Nothing shared is used afterwards, hence no further alive check.
        auto copyHeld = [held] { return JsonList(*held); };
        JsonList copy = co_await offThread(std::move(copyHeld));
        co_return copy;
    }
    // Only a plain 200 can be stored: any other status leaves the tag empty, and the list is then
    // not kept.
    const QByteArray etag = reply.status == 200 ? reply.header("ETag") : QByteArray();
    DecodedList decoded;
    if (reply.status == 200 && reply.body.size() >= kDecodeOffThreadBytes) {
        const bool keep = !etag.isEmpty();
        // Captured by value so that the worker does not depend on this coroutine's locals; the Qt
        // containers in reply share their data, so the copy is cheap.
        auto decode = [reply, keep] { return decodeList(reply, keep); };
        decoded = co_await offThread(std::move(decode));
        throwIfGone(shared->alive);
        if (decoded.formatError)
            throw FormatException(*decoded.formatError);
    } else {
        // Throws for a status of 400 or more, before the held table is touched, so a failed reload
        // leaves the earlier list and its tag in place.
        decoded.items = itemsOf(_parseResponse(reply));
        if (!etag.isEmpty())
            decoded.kept = std::make_shared<const JsonList>(decoded.items);
    }
    if (!decoded.kept) {
        // Without a tag the new list cannot be revalidated, and the older one for this address is
        // now out of date, so it goes too.
        shared->held.remove(key);
        co_return std::move(decoded.items);
    }
    // Replacing an address already held does not grow the table, so it is exempt. With 32 lists
    // held, a 33rd address clears them all and becomes the only entry.
    if (shared->held.size() >= kHeldLists && !shared->held.contains(key))
        shared->held.clear(); // a handful of lists are reloaded; weeks browsed long ago need not stay
    HeldList entry;
    entry.etag = etag;
    entry.items = std::move(decoded.kept);
    shared->held.insert(key, std::move(entry));
    co_return std::move(decoded.items);
}

QCoro::Task<Json> ApiClient::post(QString path, Json body) {
    co_return co_await _request(QStringLiteral("POST"), std::move(path), std::move(body));
}

QCoro::Task<Json> ApiClient::put(QString path, Json body) {
    co_return co_await _request(QStringLiteral("PUT"), std::move(path), std::move(body));
}

// The decoded reply is dropped but still parsed, so an error status or a body that is not JSON
// fails the task.
QCoro::Task<> ApiClient::del(QString path) {
    co_await _request(QStringLiteral("DELETE"), std::move(path));
}

// Touches no member after its wait, since _parseResponse is static, and so needs no alive check of
// its own.
QCoro::Task<Json> ApiClient::_request(QString method, QString path, std::optional<Json> body, QueryMap query,
                                      bool retried) {
    HttpReply reply = co_await _exchange(std::move(method), std::move(path), std::move(body), std::move(query), {},
                                         retried);
    co_return _parseResponse(reply);
}

QCoro::Task<HttpReply> ApiClient::_exchange(QString method, QString path, std::optional<Json> body, QueryMap query,
                                            HeaderList extra, bool retried) {
    const std::shared_ptr<Shared> shared = m_shared;
    // At most two passes: a first 401 sets retried, which forces the token refresh and lets a
    // second 401 leave as the reply. A caller that passes true gets one pass, with a forced
    // refresh.
    for (;;) {
        // Not `m_auth ? co_await … : …`: GCC 12 destroys the value of such a conditional twice.
        std::optional<QString> token;
        if (m_auth)
            token = co_await m_auth->getValidIdToken(retried);
        // _send reads m_baseUrl and m_nam, so the client must still exist at this point.
        throwIfGone(shared->alive);
        // No token source, no token and an empty token all end here, before anything is sent.
        if (!token || token->isEmpty())
            throw ApiException(QStringLiteral("Sesión expirada. Inicie sesión de nuevo."));
        // The arguments are copied, not moved, because a second pass needs them again.
        HttpReply reply = co_await _send(method, path, *token, body, query, extra);
        throwIfGone(shared->alive);
        if (reply.status == 401 && !retried) {
            retried = true;
            continue;
        }
        co_return reply;
    }
}

// Members are read only before the wait, so this coroutine can finish after the client is gone;
// _exchange checks the flag when it returns.
QCoro::Task<HttpReply> ApiClient::_send(QString method, QString path, QString idToken,
                                        std::optional<Json> body, QueryMap query, HeaderList extra) {
    const QUrl url = http::buildUrl(m_baseUrl, path, query);
    HeaderList headers{{"Content-Type", "application/json"}, {"Authorization", "Bearer " + idToken.toUtf8()}};
    for (auto& header : extra)
        headers.push_back(std::move(header));
    if (method == QLatin1String("GET"))
        co_return co_await http::send("GET", url, std::move(headers), std::nullopt, m_nam);
    if (method == QLatin1String("POST") || method == QLatin1String("PUT")) {
        // An absent body and a JSON null are both sent as {}. The reference keeps the temporary
        // chosen by the conditional alive until the end of the block.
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
    // The JSON parser takes UTF-8 only, so the body is converted by its declared charset first.
    const QByteArray utf8 = http::bodyAsUtf8(reply);
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const Json::exception& e) {
        // Not only parse_error: a number beyond a double ("1e400") is out_of_range.
        throw FormatException(QString::fromUtf8(e.what()));
    }
}

// Below 400 anything but an object, such as an empty body or a bare array, becomes {}. From 400 on
// it throws: the text of `error` when there is one, otherwise the status, as in "Error 500". A
// body that is not JSON fails with FormatException first, whatever the status.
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

// Takes the reply by value so that the elements can be moved out; one element of the wrong kind
// fails the whole list instead of being skipped.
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
