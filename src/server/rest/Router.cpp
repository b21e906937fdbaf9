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
// its billing set-up, its access record and backups; reception the front desk only.
bool mayUse(Role role, Area area) {
    switch (role) {
    case Role::owner: return true;
    case Role::admin: return area != Area::backups;
    case Role::doctor:
        return area != Area::clinic && area != Area::billingConfig && area != Area::audit && area != Area::backups;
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

// Where a request comes from behind the trusted proxy: the address the proxy saw, the last entry
// of X-Forwarded-For, the one the proxy appended (earlier entries are whatever the visitor sent),
// as addressBytes. Empty from anyone else, whose header is the visitor's own words and ignored.
std::string forwardedBytes(const ServerOptions& options, const httplib::Request& req) {
    if (options.trustedProxy.empty() || addressBytes(req.remote_addr) != addressBytes(options.trustedProxy))
        return {};
    const std::size_t count = req.get_header_value_count("X-Forwarded-For");
    if (count == 0)
        return {};
    const std::string header = req.get_header_value("X-Forwarded-For", count - 1);
    const auto comma = header.rfind(',');
    return addressBytes(comma == std::string::npos ? header : header.substr(comma + 1));
}

// Who a public request counts against: the forwarded address apart from the peers' own.
std::string rateKey(const ServerOptions& options, const httplib::Request& req) {
    const std::string bytes = forwardedBytes(options, req);
    return bytes.empty() ? req.remote_addr : "fwd:" + bytes;
}

std::string refusal(Area area) {
    switch (area) {
    case Area::clinicalRecords: return "Su rol no tiene acceso a las historias clínicas";
    case Area::income: return "Su rol no tiene acceso a la caja";
    case Area::receipts: return "Su rol no tiene acceso a los comprobantes";
    case Area::billingConfig: return "Solo el dueño o un administrador puede configurar la facturación";
    case Area::clinic: return "Solo el dueño o un administrador puede administrar la clínica";
    case Area::audit: return "Solo el dueño o un administrador puede ver el registro de accesos";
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

std::string Call::clientAddress() const {
    const std::string bytes = forwardedBytes(ctx.options, req);
    if (bytes.empty())
        return req.remote_addr;
    char text[INET6_ADDRSTRLEN] = {};
    const int family = bytes.size() == 4 ? AF_INET : AF_INET6;
    return inet_ntop(family, bytes.data(), text, sizeof text) ? std::string(text) : req.remote_addr;
}

void Call::setPortalActor(const std::string& clinicId, const std::string& patientId) {
    m_portalActor.emplace(clinicId, patientId);
}

std::optional<accesslog::Entry> Call::accessEntry(bool ok) const {
    if (!m_accessAction || (!m_caller && !m_portalActor))
        return std::nullopt;
    accesslog::Entry e;
    if (m_caller) {
        e.clinicId = m_caller->clinicId;
        e.actorKind = "member";
        e.actorId = m_caller->memberId;
        e.actorRole = roleText(m_caller->role);
    } else {
        e.clinicId = m_portalActor->first;
        e.actorKind = "portal";
        e.actorId = m_portalActor->second;
    }
    e.patientId = m_accessPatient;
    e.recordId = m_accessRecord;
    e.action = m_accessAction;
    e.ok = ok;
    e.address = clientAddress();
    return e;
}

void Call::recordAccess(store::Connection& db) const {
    if (auto entry = accessEntry(true))
        accesslog::append(db, *entry);
}

Router::Router(ServerContext& ctx)
    : m_ctx(ctx),
      // Public pages: a visitor browses freely (burst 60, one a second) but books only a few times.
      m_limiter(std::make_unique<RateLimiter>(RateLimiter::Budget{60, 1.0}, RateLimiter::Budget{10, 1.0 / 60})),
      m_cache(std::make_unique<ListCache>()) {}

Router::~Router() = default;

void Router::authed(const std::string& method, const std::string& pattern, Area area, Handler handler,
                    std::vector<std::string> cachedBy, const char* accessAction) {
    m_routes.push_back(Route{method, std::regex(pattern), false, false, area, std::move(handler), std::move(cachedBy),
                             accessAction});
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

void Router::open(const std::string& method, const std::string& pattern, bool write, Handler handler,
                  const char* accessAction) {
    m_routes.push_back(Route{method, std::regex(pattern), true, write, Area::profile, std::move(handler), {},
                             accessAction});
}

// The refusals AccessLog.h names, of a known actor, in a transaction of their own: the action's
// was rolled back with the refusal. Failing to write one does not change the answer.
void Router::recordRefusal(const Call& call, int status) {
    if (status != 400 && status != 403 && status != 404)
        return;
    const auto entry = call.accessEntry(false);
    if (!entry)
        return;
    try {
        // A lone insert shares no row with the clinic's other writes, so it need not queue behind
        // them on PostgreSQL: behind the clinic's lock every read of its list would wait its turn.
        const Database::WriteScope unqueued{std::string()};
        m_ctx.db->write([&](store::Connection& db) { accesslog::append(db, *entry); });
    } catch (const std::exception& e) {
        qCWarning(lcRest) << "refusal not written to the access record:" << call.req.method.c_str()
                          << call.req.path.c_str() << "-" << typeid(e).name();
    }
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
            if (!m_limiter->allow(rateKey(m_ctx.options, req), route->write)) {
                res.set_header("Retry-After", "60");
                fail(429, "Demasiadas solicitudes. Intente de nuevo en unos minutos.");
            }
        } else {
            const auto identity = authenticate(m_ctx, req);
            if (!identity)
                fail(401, "Sesión no válida o expirada. Inicie sesión de nuevo.");
            call.setCaller(resolveCaller(*m_ctx.db, *identity));
        }
        if (route->accessAction) {
            // What the request names; handlers add what they find.
            call.setAccessAction(route->accessAction);
            if (route->pattern.mark_count() > 0)
                call.aboutRecord(call.param(1));
            if (auto patientId = call.query("patientId"))
                call.aboutPatient(*patientId);
        }
        // Writes of one clinic queue on PostgreSQL rather than abort each other (public pages
        // find their clinic inside the handler and go without).
        const Database::WriteScope scope(route->isPublic ? std::string() : call.caller().clinicId);
        try {
            if (!route->isPublic && !mayUse(call.caller().role, route->area))
                fail(403, refusal(route->area));
            if (!route->cachedBy.empty() && method == "GET")
                answerCached(*route, call);
            else
                route->handler(call);
            // A cached list is answered without its handler, so its read is recorded here (a 304
            // too), in a small write of its own.
            if (route->accessAction && !route->cachedBy.empty() && res.status < 400) {
                const Database::WriteScope unqueued{std::string()}; // see recordRefusal
                m_ctx.db->write([&](store::Connection& db) { call.recordAccess(db); });
            }
        } catch (const ApiError& e) {
            recordRefusal(call, e.status());
            throw;
        }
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
