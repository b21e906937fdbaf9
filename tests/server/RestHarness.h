/*
 * Runs a server inside the test process and turns each HTTP exchange with it into a Reply that a
 * test can compare. The verb helpers all end in send, which picks the credentials, issues the
 * request through one kept client and parses the answer. Tokens come from the token service in the
 * running server's context, so a test needs just a User to act as somebody. Helpers that create
 * data build on post and need an owner or user the server accepts.
 */
#pragma once

// The real sanvira-server in-process on an ephemeral port, spoken to over HTTP like the client
// does, with ID tokens minted by the server's own token service.

#include "TestDatabase.h"
#include "http/SanviraServer.h"
#include "idp/TokenService.h"
#include "rest/Clock.h"
#include "store/Database.h"

#include <httplib.h>

#include <QTest>
#include <QUrl>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace resttest {

using Json = sanvira::server::Json;

inline QString js(const Json& j) { return QString::fromStdString(j.dump()); }
inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// A status of 0 means no HTTP answer arrived, so comparing the status also catches a lost
// connection.
struct Reply {
    int status = 0;
    Json body;
    std::string raw;
    httplib::Headers headers;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    // Yields an empty string for a body that is no object or whose error is no string; the type
    // checks keep get from throwing.
    std::string error() const {
        return body.is_object() && body.contains("error") && body["error"].is_string() ? body["error"].get<std::string>()
                                                                                        : std::string();
    }
    // Throws when the body has no "items", so check the status first. The reference points into
    // this Reply, which must outlive it.
    const Json& items() const { return body.at("items"); }
};

// A staff member of some clinic: the token names the account, the server decides the clinic.
struct User {
    std::string sub;
    std::string email;
};

class Server {
public:
    explicit Server(sanvira::server::ServerOptions options = memory()) : server(std::move(options)) {
        // The options ask for port 0, so the real port is known only once the server has started;
        // the client has to be built after that.
        port = server.startInBackground();
        http = std::make_unique<httplib::Client>("127.0.0.1", port);
        http->set_read_timeout(30, 0);
        http->set_keep_alive(true);
    }

    static sanvira::server::ServerOptions memory() {
        sanvira::server::ServerOptions o;
        o.dbPath = testdb::fresh();
        o.port = 0;
        o.quiet = true;
        return o;
    }

    // Declared before http, so it is destroyed after it: the kept-alive connection closes before
    // the server goes.
    sanvira::server::SanviraServer server;
    int port = 0;
    std::unique_ptr<httplib::Client> http;

    std::string token(const User& u, std::int64_t issuedAt = static_cast<std::int64_t>(std::time(nullptr))) {
        auto* tokens = server.context().tokens;
        return tokens ? tokens->issueIdToken(u.sub, u.email, issuedAt) : std::string();
    }

    Reply send(const std::string& method, const std::string& path, const std::optional<User>& user,
               const std::optional<std::string>& body = std::nullopt, const std::string& bearer = {},
               httplib::Headers headers = {}) {
        // A user wins over a bearer string; with neither, the request goes out without
        // credentials.
        if (user)
            headers.emplace("Authorization", "Bearer " + token(*user));
        else if (!bearer.empty())
            headers.emplace("Authorization", "Bearer " + bearer);
        // Without a body, POST and PUT send an empty JSON object, while PATCH sends nothing.
        const std::string payload = body.value_or(method == "POST" || method == "PUT" ? "{}" : "");
        auto res = [&] {
            if (method == "POST")
                return http->Post(path, headers, payload, "application/json");
            if (method == "PUT")
                return http->Put(path, headers, payload, "application/json");
            if (method == "DELETE")
                return http->Delete(path, headers);
            if (method == "PATCH")
                return http->Patch(path, headers, payload, "application/json");
            return http->Get(path, headers);
        }();
        Reply r;
        if (!res)
            return r;
        r.status = res->status;
        r.raw = res->body;
        r.headers = res->headers;
        // Parsing without exceptions gives a discarded value for text that is not JSON; raw still
        // holds that text.
        r.body = res->body.empty() ? Json() : Json::parse(res->body, nullptr, false);
        return r;
    }

    Reply get(const std::string& path, const std::optional<User>& user) { return send("GET", path, user); }
    Reply post(const std::string& path, const std::optional<User>& user, const Json& body) {
        return send("POST", path, user, body.dump());
    }
    Reply put(const std::string& path, const std::optional<User>& user, const Json& body) {
        return send("PUT", path, user, body.dump());
    }
    Reply del(const std::string& path, const std::optional<User>& user) { return send("DELETE", path, user); }

    // Invites an e-mail into `owner`'s clinic with a role; the invited user joins on first call.
    User member(const User& owner, const std::string& name, const std::string& role) {
        User u{"sub-" + name, name + "@example.pe"};
        const Reply r = post("/v1/clinic/members", owner, Json{{"email", u.email}, {"nombre", name}, {"role", role}});
        // A refused invitation is just logged, and the User is returned all the same.
        if (r.status != 201)
            qWarning("invite failed: %d %s", r.status, r.raw.c_str());
        return u;
    }

    std::string createPatient(const User& u, const std::string& name, const std::string& dni = "",
                              const std::string& phone = "") {
        const Reply r = post("/v1/patients", u,
                             Json{{"nombre", name}, {"documentType", "DNI"}, {"documentNumber", dni}, {"telefono", phone}});
        return r.status == 201 ? r.body["id"].get<std::string>() : std::string();
    }
};

// "Now" for the REST clock: Wednesday 5 March 2025, 10:00 in Lima (15:00 UTC).
inline constexpr std::int64_t kFixedNow = 1741186800;

// Percent-encodes one path segment.
inline std::string seg(const std::string& s) {
    // A slash is encoded too, so "a/b" becomes "a%2Fb" and stays one segment.
    return QUrl::toPercentEncoding(QString::fromStdString(s)).toStdString();
}

} // namespace resttest
