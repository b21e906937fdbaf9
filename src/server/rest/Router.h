#pragma once

#include "http/ServerContext.h"

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace sanvira::server::rest {

class RateLimiter;
class ListCache;

enum class Role { owner, admin, doctor, reception };
Role roleFromText(const std::string& text);
const char* roleText(Role role);

// What a signed-in endpoint touches; the role table in Router.cpp says who may.
enum class Area {
    patients,
    appointments,
    dashboard,
    portalLinks,
    profile,
    clinicalRecords,
    income,
    receipts,
    billingConfig,
    clinic,
    backups, // copies of the whole database: the owner only
};
bool mayUse(Role role, Area area);

// The signed-in caller inside their clinic.
struct Caller {
    std::string sub;
    std::string email;
    std::string memberId;
    std::string clinicId;
    Role role = Role::doctor;
};

// One request being answered.
class Call {
public:
    Call(ServerContext& ctx, const httplib::Request& req, httplib::Response& res, std::smatch match);

    ServerContext& ctx;
    const httplib::Request& req;
    httplib::Response& res;

    // The n-th group of the route pattern (a path segment, already decoded).
    std::string param(std::size_t n) const { return m_match[n].str(); }
    // A query value, nullopt when absent.
    std::optional<std::string> query(const char* key) const;
    // The body as a JSON object ({} for an empty body); 400 otherwise.
    const Json& body();

    const Caller& caller() const { return *m_caller; }
    void setCaller(Caller caller) { m_caller = std::move(caller); }

    void reply(const Json& body, int status = 200);
    void noContent();

private:
    std::smatch m_match;
    std::optional<Json> m_body;
    std::optional<Caller> m_caller;
};

using Handler = std::function<void(Call&)>;

// The /v1 routes. One dispatcher answers every method on every /v1 path, so an unknown path is 404,
// a known path with another method is 405, and every failure becomes {"error": …}.
class Router {
public:
    explicit Router(ServerContext& ctx);
    ~Router();

    // Signed-in route: bearer ID token, caller resolved to a clinic member, role checked for area.
    // A GET route naming the lists its reply is built from (`cachedBy`, rows of list_versions) is
    // answered from the cache while they are unchanged, with an ETag and 304 on If-None-Match.
    void authed(const std::string& method, const std::string& pattern, Area area, Handler handler,
                std::vector<std::string> cachedBy = {});
    // Public route, rate limited per client address; `write` routes have the tighter budget.
    void open(const std::string& method, const std::string& pattern, bool write, Handler handler);

    void dispatch(const std::string& method, const httplib::Request& req, httplib::Response& res);

private:
    struct Route {
        std::string method;
        std::regex pattern;
        bool isPublic = false;
        bool write = false;
        Area area = Area::profile;
        Handler handler;
        std::vector<std::string> cachedBy;
    };
    void answerCached(const Route& route, Call& call);
    ServerContext& m_ctx;
    std::vector<Route> m_routes;
    std::unique_ptr<RateLimiter> m_limiter;
    std::unique_ptr<ListCache> m_cache;
};

} // namespace sanvira::server::rest
