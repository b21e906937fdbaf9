#include "rest/Router.h"
#include "idp/TokenService.h"
#include "rest/Errors.h"
#include "rest/RateLimiter.h"
#include "rest/Tenancy.h"
#include "rest/Validation.h"

#include <QLoggingCategory>

#include <httplib.h>

namespace sanvira::server::rest {

Q_LOGGING_CATEGORY(lcRest, "sanvira.server.rest")

Role roleFromText(const std::string& text) {
    if (text == "owner")
        return Role::owner;
    if (text == "admin")
        return Role::admin;
    if (text == "recepcion")
        return Role::recepcion;
    return Role::medico;
}

const char* roleText(Role role) {
    switch (role) {
    case Role::owner: return "owner";
    case Role::admin: return "admin";
    case Role::recepcion: return "recepcion";
    case Role::medico: break;
    }
    return "medico";
}

// The role table: owner and admin everything; medico all but running the clinic and its billing
// set-up; reception the front desk only.
bool mayUse(Role role, Area area) {
    switch (role) {
    case Role::owner:
    case Role::admin: return true;
    case Role::medico: return area != Area::clinic && area != Area::billingConfig;
    case Role::recepcion:
        return area == Area::patients || area == Area::appointments || area == Area::dashboard ||
               area == Area::portalLinks || area == Area::profile;
    }
    return false;
}

namespace {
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
            if (!m_limiter->allow(req.remote_addr, route->write)) {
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
    } catch (const std::exception& e) {
        // The message may carry stored values; only the route goes to the log.
        qCWarning(lcRest) << "request failed:" << method.c_str() << req.path.c_str() << "-" << typeid(e).name();
        sendError(res, 500, "Error interno del servidor");
    } catch (...) {
        sendError(res, 500, "Error interno del servidor");
    }
}

} // namespace sanvira::server::rest
