#include "rest/Router.h"
#include "idp/TokenService.h"
#include "rest/Errors.h"
#include "rest/ListCache.h"
#include "rest/RateLimiter.h"
#include "rest/Tenancy.h"
#include "rest/Validation.h"
#include "store/Database.h"
#include "store/Sql.h"

#include <QLoggingCategory>

#include <httplib.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace sanvira::server::rest {

Q_LOGGING_CATEGORY(lcRest, "sanvira.server.rest")

Role roleFromText(const std::string& text) {
    if (text == "owner")
        return Role::owner;
    if (text == "admin")
        return Role::admin;
    if (text == "recepcion")
        return Role::reception;
    return Role::doctor;
}

const char* roleText(Role role) {
    switch (role) {
    case Role::owner: return "owner";
    case Role::admin: return "admin";
    case Role::reception: return "recepcion";
    case Role::doctor: break;
    }
    return "medico";
}

// The role table: the owner everything; admin all but backups; medico all but running the clinic,
// its billing set-up and backups; reception the front desk only.
bool mayUse(Role role, Area area) {
    switch (role) {
    case Role::owner: return true;
    case Role::admin: return area != Area::backups;
    case Role::doctor: return area != Area::clinic && area != Area::billingConfig && area != Area::backups;
    case Role::reception:
        return area == Area::patients || area == Area::appointments || area == Area::dashboard ||
               area == Area::portalLinks || area == Area::profile;
    }
    return false;
}

namespace {
// An address in a comparable form: IPv4 as 4 bytes (also when written IPv4-mapped), IPv6 as 16;
// empty when the text is not an address.
std::string addressBytes(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    text.erase(0, start);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    std::array<unsigned char, 16> b{};
    if (inet_pton(AF_INET, text.c_str(), b.data()) == 1)
        return std::string(reinterpret_cast<const char*>(b.data()), 4);
    if (inet_pton(AF_INET6, text.c_str(), b.data()) != 1)
        return {};
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(b.data(), kMapped, 12) == 0)
        return std::string(reinterpret_cast<const char*>(b.data()) + 12, 4);
    return std::string(reinterpret_cast<const char*>(b.data()), 16);
}

// Who a public request counts against. Behind the trusted proxy it is the address the proxy
// saw: the last entry of X-Forwarded-For, the one the proxy appended (earlier entries are
// whatever the visitor sent). From anyone else the header is the visitor's own words and ignored.
std::string clientAddress(const ServerOptions& options, const httplib::Request& req) {
    if (options.trustedProxy.empty() || addressBytes(req.remote_addr) != addressBytes(options.trustedProxy))
        return req.remote_addr;
    const std::size_t count = req.get_header_value_count("X-Forwarded-For");
    if (count == 0)
        return req.remote_addr;
    const std::string header = req.get_header_value("X-Forwarded-For", count - 1);
    const auto comma = header.rfind(',');
    const std::string last = comma == std::string::npos ? header : header.substr(comma + 1);
    const std::string bytes = addressBytes(last);
    return bytes.empty() ? req.remote_addr : "fwd:" + bytes;
}

std::string refusal(Area area) {
    switch (area) {
    case Area::clinicalRecords: return "Su rol no tiene acceso a las historias clínicas";
    case Area::income: return "Su rol no tiene acceso a la caja";
    case Area::receipts: return "Su rol no tiene acceso a los comprobantes";
    case Area::billingConfig: return "Solo el dueño o un administrador puede configurar la facturación";
    case Area::clinic: return "Solo el dueño o un administrador puede administrar la clínica";
    case Area::backups: return "Solo el dueño de la clínica puede hacer copias de seguridad";
    default: break;
    }
    return "Su rol no tiene permiso para esta acción";
}
} // namespace

Call::Call(ServerContext& c, const httplib::Request& rq, httplib::Response& rs, std::smatch match)
    : ctx(c), req(rq), res(rs), m_match(std::move(match)) {}

std::optional<std::string> Call::query(const char* key) const {
    if (!req.has_param(key))
        return std::nullopt;
    return req.get_param_value(key);
}

const Json& Call::body() {
    if (!m_body)
        m_body = validate::parseObject(req.body);
    return *m_body;
}

void Call::reply(const Json& body, int status) { sendJson(res, status, body); }

void Call::noContent() {
    res.status = 204;
    res.body.clear();
}

Router::Router(ServerContext& ctx)
    : m_ctx(ctx),
      // Public pages: a visitor browses freely (burst 60, one a second) but books only a few times.
      m_limiter(std::make_unique<RateLimiter>(RateLimiter::Budget{60, 1.0}, RateLimiter::Budget{10, 1.0 / 60})),
      m_cache(std::make_unique<ListCache>()) {}

Router::~Router() = default;

void Router::authed(const std::string& method, const std::string& pattern, Area area, Handler handler,
                    std::vector<std::string> cachedBy) {
    m_routes.push_back(Route{method, std::regex(pattern), false, false, area, std::move(handler), std::move(cachedBy)});
}

void Router::answerCached(const Route& route, Call& call) {
    const Caller& who = call.caller();
    // Read before the reply is built: a write landing in between makes the entry look older than
    // it is (one rebuild too many), never newer.
    const std::vector<std::int64_t> versions = m_ctx.db->read([&](store::Connection& db) {
        store::Statement q(db, "SELECT list, version FROM list_versions WHERE clinic_id = ?");
        q.bind(1, who.clinicId);
        std::vector<std::pair<std::string, std::int64_t>> all;
        while (q.executeStep())
            all.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt64());
        std::vector<std::int64_t> out;
        for (const std::string& list : route.cachedBy) {
            auto it = std::find_if(all.begin(), all.end(), [&](const auto& row) { return row.first == list; });
            if (it == all.end())
                return std::vector<std::int64_t>{}; // not versioned: never cached
            out.push_back(it->second);
        }
        return out;
    });
    if (versions.empty()) {
        route.handler(call);
        return;
    }
    // The reply depends on the clinic, on who asks and on the whole query; each part is
    // length-prefixed so that no two different requests share a key.
    std::string key;
    auto add = [&key](const std::string& part) { key += std::to_string(part.size()) + ':' + part; };
    add(who.clinicId);
    add(who.memberId);
    add(roleText(who.role));
    add(call.req.path);
    for (const auto& [name, value] : call.req.params) {
        add(name);
        add(value);
    }
    const std::string etag = ListCache::etagFor(key, versions);
    auto tag = [&] {
        call.res.set_header("ETag", etag);
        call.res.set_header("Cache-Control", "private, no-cache");
    };
    if (call.req.has_header("If-None-Match") && ListCache::matches(call.req.get_header_value("If-None-Match"), etag)) {
        call.res.status = 304;
        call.res.body.clear();
        tag();
        return;
    }
    if (auto hit = m_cache->find(key, versions)) {
        call.res.status = 200;
        call.res.body = *hit->body;
        call.res.set_header("Content-Type", "application/json; charset=utf-8");
        tag();
        return;
    }
    route.handler(call);
    if (call.res.status != 200)
        return;
    tag();
    m_cache->put(key, ListCache::Entry{versions, std::make_shared<const std::string>(call.res.body), etag});
}

void Router::open(const std::string& method, const std::string& pattern, bool write, Handler handler) {
    m_routes.push_back(Route{method, std::regex(pattern), true, write, Area::profile, std::move(handler), {}});
}

void Router::dispatch(const std::string& method, const httplib::Request& req, httplib::Response& res) {
    try {
        const Route* route = nullptr;
        std::smatch match;
        std::string allowed;
        for (const Route& r : m_routes) {
            std::smatch m;
            if (!std::regex_match(req.path, m, r.pattern))
                continue;
            if (r.method == method) {
                route = &r;
                match = std::move(m);
                break;
            }
            if (allowed.find(r.method) == std::string::npos)
                allowed += (allowed.empty() ? "" : ", ") + r.method;
        }
        if (!route) {
            if (allowed.empty())
                fail(404, "Ruta no encontrada");
            res.set_header("Allow", allowed);
            fail(405, "Método no permitido en esta ruta");
        }

        Call call(m_ctx, req, res, std::move(match));
        if (route->isPublic) {
            if (!m_limiter->allow(clientAddress(m_ctx.options, req), route->write)) {
                res.set_header("Retry-After", "60");
                fail(429, "Demasiadas solicitudes. Intente de nuevo en unos minutos.");
            }
        } else {
            const auto identity = authenticate(m_ctx, req);
            if (!identity)
                fail(401, "Sesión no válida o expirada. Inicie sesión de nuevo.");
            Caller caller = resolveCaller(*m_ctx.db, *identity);
            if (!mayUse(caller.role, route->area))
                fail(403, refusal(route->area));
            call.setCaller(std::move(caller));
        }
        // Writes of one clinic queue on PostgreSQL rather than abort each other (public pages
        // find their clinic inside the handler and go without).
        const Database::WriteScope scope(route->isPublic ? std::string() : call.caller().clinicId);
        if (!route->cachedBy.empty() && method == "GET")
            answerCached(*route, call);
        else
            route->handler(call);
    } catch (const ApiError& e) {
        sendError(res, e.status(), e.what());
    } catch (const store::Unavailable&) {
        // Nothing was stored: the client keeps what it sent and tries again.
        res.set_header("Retry-After", "5");
        sendError(res, 503, kUnavailable);
    } catch (const std::exception& e) {
        // The message may carry stored values; only the route goes to the log.
        qCWarning(lcRest) << "request failed:" << method.c_str() << req.path.c_str() << "-" << typeid(e).name();
        sendError(res, 500, "Error interno del servidor");
    } catch (...) {
        sendError(res, 500, "Error interno del servidor");
    }
}

} // namespace sanvira::server::rest
