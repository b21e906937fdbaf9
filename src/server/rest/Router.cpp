#include "rest/Router.h"
#include "idp/TokenService.h"
#include "rest/Errors.h"
#include "rest/RateLimiter.h"
#include "rest/Tenancy.h"
#include "rest/Validation.h"
#include "store/Sql.h"

#include <QLoggingCategory>

#include <httplib.h>

#include <arpa/inet.h>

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

// The role table: owner and admin everything; medico all but running the clinic and its billing
// set-up; reception the front desk only.
bool mayUse(Role role, Area area) {
    switch (role) {
    case Role::owner:
    case Role::admin: return true;
    case Role::doctor: return area != Area::clinic && area != Area::billingConfig;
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
      m_limiter(std::make_unique<RateLimiter>(RateLimiter::Budget{60, 1.0}, RateLimiter::Budget{10, 1.0 / 60})) {}

Router::~Router() = default;

void Router::authed(const std::string& method, const std::string& pattern, Area area, Handler handler) {
    m_routes.push_back(Route{method, std::regex(pattern), false, false, area, std::move(handler)});
}

void Router::open(const std::string& method, const std::string& pattern, bool write, Handler handler) {
    m_routes.push_back(Route{method, std::regex(pattern), true, write, Area::profile, std::move(handler)});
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
