#pragma once

// An in-process sanvira-server on an ephemeral port and a thin user-pool client over HTTP, with
// SRP done by srp::Client, for the identity emulator's tests.

#include "auth/identity/Srp.h"
#include "TestDatabase.h"
#include "http/SanviraServer.h"

#include <httplib.h>

#include <QTest>

#include <chrono>
#include <memory>
#include <string>

namespace idptest {

using Json = sanvira::server::Json;

// Json values compared as their text (QCOMPARE cannot take nlohmann values directly).
inline QString js(const Json& j) {
    return QString::fromStdString(j.dump());
}

struct Reply {
    int status = 0;
    Json body;
    std::string errorHeader;
    std::string type() const {
        return body.is_object() && body.contains("__type") ? body["__type"].get<std::string>() : "";
    }
    std::string message() const {
        return body.is_object() && body.contains("message") ? body["message"].get<std::string>() : "";
    }
};

struct Challenge {
    Reply reply;
    std::unique_ptr<srp::Client> client;
    std::string userIdForSrp, salt, srpB, block, session;
};

class Harness {
public:
    explicit Harness(sanvira::server::ServerOptions options = defaults()) : server(std::move(options)) {
        port = server.startInBackground();
        from("");
    }

    // The development outbox on, and no per-address budget in the way of the many calls a test
    // makes at once (the budget has its own tests).
    static sanvira::server::ServerOptions defaults() {
        sanvira::server::ServerOptions o;
        o.dbPath = testdb::fresh();
        o.port = 0;
        o.devOutbox = true;
        o.identity.requestBurst = 1e9;
        return o;
    }

    // Later calls come from this source address ("" for the default, 127.0.0.1); any 127.x.y.z
    // is loopback on Linux, so a test can play two clients on two addresses.
    void from(const std::string& source) {
        http = std::make_unique<httplib::Client>("127.0.0.1", port);
        http->set_read_timeout(30, 0);
        if (!source.empty())
            http->set_interface(source);
    }

    sanvira::server::SanviraServer server;
    int port = 0;
    std::unique_ptr<httplib::Client> http;

    const std::string& clientId() { return server.context().options.clientId; }
    std::string pool() { return srp::poolName(server.context().options.userPoolId); }

    // One user-pool call; ClientId is added unless the body names one (or holds null for it).
    Reply call(const std::string& op, Json body,
               const std::string& contentType = "application/x-amz-json-1.1") {
        if (body.is_object() && !body.contains("ClientId"))
            body["ClientId"] = clientId();
        return raw(op, body.dump(), contentType);
    }

    Reply raw(const std::string& op, const std::string& payload,
              const std::string& contentType = "application/x-amz-json-1.1") {
        httplib::Headers headers{{"X-Amz-Target", "AWSCognitoIdentityProviderService." + op}};
        auto res = http->Post("/", headers, payload, contentType);
        Reply r;
        if (!res)
            return r;
        r.status = res->status;
        r.body = Json::parse(res->body, nullptr, false);
        r.errorHeader = res->get_header_value("x-amzn-ErrorType");
        return r;
    }

    Json getJson(const std::string& path) {
        auto res = http->Get(path);
        if (!res || res->status != 200)
            return Json();
        return Json::parse(res->body, nullptr, false);
    }

    // The latest code the outbox holds for an e-mail (empty when none).
    std::string latestCode(const std::string& email) {
        const Json out = getJson("/dev/outbox?email=" + httplib::detail::encode_query_param(email));
        if (!out.is_object() || out["items"].empty())
            return {};
        return out["items"][0]["code"].get<std::string>();
    }

    Reply signUp(const std::string& email, const std::string& password) {
        return call("SignUp", Json{{"Username", email}, {"Password", password}});
    }

    Reply confirm(const std::string& email, const std::string& code) {
        return call("ConfirmSignUp", Json{{"Username", email}, {"ConfirmationCode", code}});
    }

    void signUpConfirmed(const std::string& email, const std::string& password) {
        QCOMPARE(signUp(email, password).status, 200);
        QCOMPARE(confirm(email, latestCode(email)).status, 200);
    }

    Challenge initiate(const std::string& username) {
        Challenge c;
        c.client = std::make_unique<srp::Client>();
        c.reply =
            call("InitiateAuth",
                 Json{{"AuthFlow", "USER_SRP_AUTH"},
                      {"AuthParameters", Json{{"USERNAME", username}, {"SRP_A", c.client->largeAHex()}}}});
        if (c.reply.status == 200) {
            const Json& p = c.reply.body["ChallengeParameters"];
            c.userIdForSrp = p["USER_ID_FOR_SRP"].get<std::string>();
            c.salt = p["SALT"].get<std::string>();
            c.srpB = p["SRP_B"].get<std::string>();
            c.block = p["SECRET_BLOCK"].get<std::string>();
            if (c.reply.body.contains("Session"))
                c.session = c.reply.body["Session"].get<std::string>();
        }
        return c;
    }

    Json answer(const Challenge& c, const std::string& password, const std::string& timestamp) {
        Json responses{{"USERNAME", c.userIdForSrp},
                       {"PASSWORD_CLAIM_SECRET_BLOCK", c.block},
                       {"TIMESTAMP", timestamp},
                       {"PASSWORD_CLAIM_SIGNATURE",
                        c.client->passwordClaimSignature(pool(), c.userIdForSrp, password, c.salt, c.srpB,
                                                         c.block, timestamp)}};
        return Json{{"ChallengeName", "PASSWORD_VERIFIER"},
                    {"ChallengeResponses", responses},
                    {"Session", c.session}};
    }

    Reply respond(const Challenge& c, const std::string& password) {
        return call("RespondToAuthChallenge",
                    answer(c, password, srp::timestamp(std::chrono::system_clock::now())));
    }

    // The whole SRP sign-in: the InitiateAuth error, or the RespondToAuthChallenge reply.
    Reply signIn(const std::string& username, const std::string& password) {
        Challenge c = initiate(username);
        if (c.reply.status != 200)
            return c.reply;
        return respond(c, password);
    }

    // The tokens of a successful sign-in.
    struct Tokens {
        std::string id, access, refresh;
    };
    Tokens tokens(const std::string& username, const std::string& password) {
        const Reply r = signIn(username, password);
        if (r.status != 200)
            return {};
        const Json& result = r.body["AuthenticationResult"];
        return {result["IdToken"].get<std::string>(), result["AccessToken"].get<std::string>(),
                result["RefreshToken"].get<std::string>()};
    }

    Reply refresh(const std::string& refreshToken) {
        return call("InitiateAuth", Json{{"AuthFlow", "REFRESH_TOKEN_AUTH"},
                                         {"AuthParameters", Json{{"REFRESH_TOKEN", refreshToken}}}});
    }
};

} // namespace idptest
