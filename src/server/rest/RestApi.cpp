/*
 * Puts the REST API on an HTTP server. Tables are migrated and secrets made first, then the
 * resources add their routes to one Router, and the server passes it whatever falls under /v1.
 * Seeding the demo data needs the same two first steps.
 */
#include "rest/RestApi.h"
#include "rest/Module.h"
#include "rest/Router.h"
#include "rest/Schema.h"
#include "rest/Secrets.h"
#include "seed/DemoSeed.h"
#include "store/Database.h"

#include <httplib.h>

#include <memory>

namespace sanvira::server::rest {

namespace {
// The module and its routes live as long as the server's handlers that hold them.
struct Installed {
    Module module;
    Router router;
    // Dereferences ctx.secrets, so makeSecrets must have run.
    explicit Installed(ServerContext& ctx) : module{ctx, *ctx.secrets}, router(ctx) {}
};

void makeSecrets(ServerContext& ctx) {
    // Secrets already present are kept, so install and seedDemo can share one context.
    if (!ctx.secrets)
        ctx.secrets = std::make_shared<Secrets>(
            ctx.options.keyFile.empty() ? Secrets::defaultKeyFile(ctx.options.dbPath) : ctx.options.keyFile);
}
} // namespace

void install(ServerContext& ctx, httplib::Server& http) {
    migrate(*ctx.db);
    makeSecrets(ctx);
    auto installed = std::make_shared<Installed>(ctx);
    Module& m = installed->module;
    Router& r = installed->router;
    installPatients(r, m);
    installAppointments(r, m);
    installIncome(r, m);
    installDashboard(r, m);
    installClinicalRecords(r, m);
    installBilling(r, m);
    installClinic(r, m);
    installPortal(r, m);
    installPublicBooking(r, m);
    installAccessLog(r, m);
    installAdmin(r, m);
    // Matches "/v1" and "/v1/patients" but not "/v1x"; unknown paths below it get their 404 from
    // the Router.
    const std::string all = R"(/v1(/.*)?)";
    // Every handler holds a copy of the shared pointer, which keeps the Router alive after install
    // returns.
    auto bind = [installed](const char* method) {
        return [installed, method](const httplib::Request& req, httplib::Response& res) {
            installed->router.dispatch(method, req, res);
        };
    };
    http.Get(all, bind("GET"));
    http.Post(all, bind("POST"));
    http.Put(all, bind("PUT"));
    http.Delete(all, bind("DELETE"));
    http.Patch(all, bind("PATCH"));
    http.Options(all, bind("OPTIONS"));
}

void seedDemo(ServerContext& ctx) {
    migrate(*ctx.db);
    makeSecrets(ctx);
    seed::seedDemo(ctx, *ctx.secrets);
}

} // namespace sanvira::server::rest
