#include "rest/RestApi.h"
#include "rest/Module.h"
#include "rest/Router.h"
#include "rest/Schema.h"
#include "seed/DemoSeed.h"
#include "store/Database.h"

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>

namespace sanvira::server::rest {

namespace {
// The module and its routes live as long as the process's servers that use them; each install
// keeps its own pair, owned by the handlers registered on that server.
struct Installed {
    Module module;
    Router router;
    Installed(ServerContext& ctx, const std::string& keyFile) : module{ctx, Secrets(keyFile)}, router(ctx) {}
};

std::string keyFileFor(const ServerContext& ctx) {
    return ctx.options.keyFile.empty() ? Secrets::defaultKeyFile(ctx.options.dbPath) : ctx.options.keyFile;
}

// The seed must seal secrets with the same key as the routes (a database in memory has a key
// that exists only in this process), so it finds the module installed for its server.
std::mutex g_registryMutex;
std::map<const ServerContext*, std::weak_ptr<Installed>> g_registry;
} // namespace

void install(ServerContext& ctx, httplib::Server& http) {
    migrate(*ctx.db);
    auto installed = std::make_shared<Installed>(ctx, keyFileFor(ctx));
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
    {
        std::lock_guard lock(g_registryMutex);
        g_registry[&ctx] = installed;
    }
    // The handlers hold the shared module, so it lives exactly as long as the server's routes.
    const std::string all = R"(/v1(/.*)?)";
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
    std::shared_ptr<Installed> installed;
    {
        std::lock_guard lock(g_registryMutex);
        installed = g_registry[&ctx].lock();
    }
    if (installed) {
        seed::seedDemo(ctx, installed->module.secrets);
        return;
    }
    migrate(*ctx.db);
    Secrets secrets(keyFileFor(ctx));
    seed::seedDemo(ctx, secrets);
}

} // namespace sanvira::server::rest
