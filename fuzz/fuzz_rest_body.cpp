// Every /v1 resource's handling of a request body, through the real router, handlers and an
// in-memory SQLite database, without the network: the token is the server's own, the caller
// owns a clinic with one record of each kind, so a body reaches the same checks it would from
// a client. A body must be answered (2xx or 4xx), never with a 500 or a crash.
// Input: "<METHOD> <path>\n<body>", or "TEXT -\n<text>" for the text rules of Validation alone
// on raw bytes (what a JSON string can carry after decoding). In the path and the body,
// {patient}, {appointment}, {income}, {record}, {invoice}, {slug} and {token} stand for the ids
// of the records made at start, {date} for a day a week ahead (inside the booking window).

#include "FuzzInput.h"

#include "idp/TokenService.h"
#include "rest/Errors.h"
#include "rest/Module.h"
#include "rest/Router.h"
#include "rest/Schema.h"
#include "rest/Secrets.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

using namespace sanvira::server;

namespace {

struct Backend {
    ServerContext ctx;
    std::unique_ptr<Database> db;
    std::unique_ptr<TokenService> tokens;
    std::unique_ptr<rest::Module> module;
    std::unique_ptr<rest::Router> router;
    std::string bearer;
    std::map<std::string, std::string> ids; // placeholder → id
    unsigned long calls = 0;
    std::time_t signedInAt = 0;

    // A fresh ID token for the clinic's owner (they last an hour; a run may be longer).
    void signIn() {
        signedInAt = std::time(nullptr);
        bearer = "Bearer " + tokens->issueIdToken("fuzz-owner", "duena@clinica.example", signedInAt);
    }

    Backend() {
        ctx.options.dbPath = ":memory:";
        ctx.options.port = 8787;
        ctx.options.quiet = true;
        db = std::make_unique<Database>(ctx.options.dbPath);
        ctx.db = db.get();
        tokens = std::make_unique<TokenService>(ctx); // makes ctx.secrets (in memory) too
        ctx.tokens = tokens.get();
        rest::migrate(*db);
        module = std::make_unique<rest::Module>(rest::Module{ctx, *ctx.secrets});
        router = std::make_unique<rest::Router>(ctx);
        rest::installPatients(*router, *module);
        rest::installAppointments(*router, *module);
        rest::installIncome(*router, *module);
        rest::installDashboard(*router, *module);
        rest::installClinicalRecords(*router, *module);
        rest::installBilling(*router, *module);
        rest::installClinic(*router, *module);
        rest::installPortal(*router, *module);
        rest::installPublicBooking(*router, *module);
        signIn();

        restoreClinic();
        ids["{slug}"] = made("GET", "/v1/clinic", "", "/meta/slug");
        ids["{patient}"] = made("POST", "/v1/patients",
                                R"({"nombre":"Ana Quispe","documentType":"DNI","documentNumber":"45123456","telefono":"987654321"})");
        ids["{appointment}"] = made("POST", "/v1/appointments",
                                    R"({"pacienteId":")" + ids["{patient}"] + R"(","fecha":"2031-03-04","hora":"10:00","motivo":"Control"})");
        ids["{income}"] = made("POST", "/v1/income",
                               R"({"monto":80,"metodo":"efectivo","descripcion":"Consulta","fecha":"2026-12-01"})");
        ids["{record}"] = made("POST", "/v1/clinical-records",
                               R"({"pacienteId":")" + ids["{patient}"] + R"(","subjetivo":"Cefalea","analisis":"Migraña"})");
        ids["{token}"] = made("POST", "/v1/portal/tokens", R"({"patientId":")" + ids["{patient}"] + R"("})", "/token");
        send("PUT", "/v1/billing/config",
             R"({"ruc":"20123456789","razonSocial":"Clínica Sol SAC","direccion":"Av. Perú 123","ubigeo":"150101","environment":"beta","provision":true})");
        ids["{invoice}"] = made("POST", "/v1/invoices",
                                R"({"tipoDoc":"03","monto":80,"incomeId":")" + ids["{income}"] + R"(","cliente":{"tipoDoc":"1","numDoc":"45872136","rznSocial":"Ana Quispe"}})");
        const std::time_t week = std::time(nullptr) + 7 * 24 * 3600;
        char day[16];
        std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&week));
        ids["{date}"] = day;
    }

    // Online booking on, every day open: what the public routes need to reach their checks.
    void restoreClinic() {
        send("PUT", "/v1/clinic",
             R"({"onlineBookingEnabled":true,"bookingHours":{"start":"08:00","end":"20:00"},"diasAtencion":[1,2,3,4,5,6,7],"atiendeFeriados":true})");
    }

    std::string made(const std::string& method, const std::string& path, const std::string& body,
                     const char* pointer = "/id") {
        const httplib::Response res = send(method, path, body);
        const Json reply = Json::parse(res.body, nullptr, false);
        const Json::json_pointer at(pointer);
        if (res.status >= 300 || !reply.is_object() || !reply.contains(at) || !reply[at].is_string()) {
            std::fprintf(stderr, "setup %s %s failed: %d %s\n", method.c_str(), path.c_str(), res.status,
                         res.body.c_str());
            std::abort();
        }
        return reply[at].get<std::string>();
    }

    httplib::Response send(const std::string& method, const std::string& target, const std::string& body) {
        if (std::time(nullptr) - signedInAt > 1800)
            signIn();
        httplib::Request req;
        req.method = method;
        const auto question = target.find('?');
        req.path = target.substr(0, question);
        if (question != std::string::npos)
            httplib::detail::parse_query_text(target.substr(question + 1), req.params);
        req.body = body;
        req.set_header("Authorization", bearer);
        req.set_header("Content-Type", "application/json");
        // Each call from its own address: the public routes' budget per address stays out of the way.
        ++calls;
        req.remote_addr = "10.7." + std::to_string((calls >> 8) & 255) + "." + std::to_string(calls & 255);
        httplib::Response res;
        router->dispatch(method, req, res);
        return res;
    }

    std::string fill(std::string text) const {
        for (const auto& [placeholder, id] : ids)
            for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + id.size()))
                text.replace(at, placeholder.size(), id);
        return text;
    }
};

// The text rules every reader applies, on any bytes.
void textRules(const std::string& text) {
    namespace v = rest::validate;
    (void)v::nameError(text, "nombre");
    (void)v::freeTextError(text, "motivo");
    (void)v::sortKey(text);
    (void)v::trim(text);
    (void)v::lower(text);
    (void)v::isDate(text);
    (void)v::isTime(text);
    if (v::isTime(text))
        (void)v::hhmm(v::minutesOf(text));
    for (const char* type : {"DNI", "CE", "PAS", "PTP", "OTRO"})
        (void)v::documentNumberError(text, type);
    (void)v::phoneError(text);
    (void)v::isEmail(text);
    (void)v::isRuc(text);
    (void)v::isUbigeo(text);
    (void)v::isSeries(text, 'B');
    (void)v::logoError(text);
    try {
        (void)v::parseObject(text);
    } catch (const rest::ApiError&) {
    }
}

Backend& backend() {
    static Backend* b = new Backend;
    return *b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Backend& b = backend();
    const fuzzinput::Framed in = fuzzinput::split(data, size);
    const std::string head = in.head.toStdString();
    const auto blank = head.find(' ');
    if (blank == std::string::npos)
        return 0;
    const std::string method = head.substr(0, blank);
    if (method == "TEXT") {
        textRules(in.rest.toStdString());
        return 0;
    }
    // Bodies only: a DELETE would take away the records the other inputs name.
    if (method != "POST" && method != "PUT")
        return 0;
    const std::string path = b.fill(head.substr(blank + 1));
    const httplib::Response res = b.send(method, path, b.fill(in.rest.toStdString()));
    // SANVIRA_FUZZ_VERBOSE=1 prints each answer: to check that the seeds reach what they are for.
    static const bool verbose = std::getenv("SANVIRA_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "%s %s -> %d %.200s\n", method.c_str(), path.c_str(), res.status, res.body.c_str());
    if (res.status >= 500 && res.status != 503) {
        std::fprintf(stderr, "%s %s answered %d: %s\n", method.c_str(), path.c_str(), res.status, res.body.c_str());
        std::abort();
    }
    if (res.status < 300 && (path == "/v1/clinic" || path.rfind("/v1/clinic?", 0) == 0))
        b.restoreClinic();
    return 0;
}
