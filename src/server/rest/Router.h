#pragma once

#include "http/ServerContext.h"
#include "rest/AccessLog.h"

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
    audit,   // the access record of clinical data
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

    // Where the request comes from: the peer's address, or behind the trusted proxy the address
    // the proxy saw (the same choice the public pages' rate limit makes).
    std::string clientAddress() const;

    // On a route that keeps the access record (AccessLog.h): the action, the portal link's patient
    // as actor once the link is checked (a member is the caller), and what the request is about as
    // far as known.
    void setAccessAction(const char* action) { m_accessAction = action; }
    void setPortalActor(const std::string& clinicId, const std::string& patientId);
    void aboutPatient(const std::string& patientId) { m_accessPatient = patientId; }
    void aboutRecord(const std::string& recordId) { m_accessRecord = recordId; }
    // The entry as it stands; nullopt on a route without the record or while no actor is known.
    std::optional<accesslog::Entry> accessEntry(bool ok) const;
    // Appends the success's entry inside the action's own transaction.
    void recordAccess(store::Connection& db) const;

private:
    std::smatch m_match;
    std::optional<Json> m_body;
    std::optional<Caller> m_caller;
    const char* m_accessAction = nullptr;
    std::optional<std::pair<std::string, std::string>> m_portalActor; // clinic, patient
    std::optional<std::string> m_accessPatient;
    std::optional<std::string> m_accessRecord;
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
    // A route naming `accessAction` keeps the access record of clinical data (AccessLog.h).
    void authed(const std::string& method, const std::string& pattern, Area area, Handler handler,
                std::vector<std::string> cachedBy = {}, const char* accessAction = nullptr);
    // Public route, rate limited per client address; `write` routes have the tighter budget.
    void open(const std::string& method, const std::string& pattern, bool write, Handler handler,
              const char* accessAction = nullptr);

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
        const char* accessAction = nullptr;
    };
    void answerCached(const Route& route, Call& call);
    void recordRefusal(const Call& call, int status);
    ServerContext& m_ctx;
    std::vector<Route> m_routes;
    std::unique_ptr<RateLimiter> m_limiter;
    std::unique_ptr<ListCache> m_cache;
};

} // namespace sanvira::server::rest
