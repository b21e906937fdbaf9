/*
 * Builds the HTTP server around a listener that owns the sockets and a cpp-httplib object that
 * only routes. A request read in full goes to Dispatcher::answer, which replays its bytes to the
 * router through ReplayStream and hands the collected reply back. The constructor creates the
 * database, router and listener; bind() then opens the port and installs the modules' routes, and
 * listen() serves until stop(). The modules share the one ServerContext held here, by reference.
 */
#include "http/SanviraServer.h"
#include "http/Listener.h"
#include "idp/IdentityEmulator.h"
#include "idp/TokenService.h"
#include "rest/Errors.h"
#include "rest/RestApi.h"
#include "store/Database.h"
#include "web/WebPages.h"

#include <httplib.h>

#include <cmath>

namespace sanvira::server {

std::string ServerContext::publicUrl() const {
    if (!options.publicUrl.empty())
        return options.publicUrl;
    return "http://" + options.host + ":" + std::to_string(options.port);
}

// Behind a proxy every process of one database answers at the public address, so tokens name
// that one; a lone server names where it listens.
std::string ServerContext::issuer() const {
    // Trailing slashes go first, so exactly one slash separates base and pool id: a public URL
    // ending in "//" with pool "p" ends in "/p".
    if (!options.publicUrl.empty()) {
        std::string base = options.publicUrl;
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        return base + "/" + options.userPoolId;
    }
    return "http://" + options.host + ":" + std::to_string(options.port) + "/" + options.userPoolId;
}

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw while the
    // answer is being written.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, Json{{"error", message}});
}

namespace {

// A request the listener has read in full, offered to cpp-httplib as if it came off a socket;
// the answer is collected for the listener to send.
class ReplayStream final : public httplib::Stream {
public:
    // Both arguments are kept as references, so they must outlive the stream; answer() uses it
    // only within its own call.
    ReplayStream(const http::Incoming& request, std::string& out) : m_request(request), m_out(out) {}

    bool is_readable() const override { return m_read < m_request.bytes.size(); }
    bool is_writable() const override { return true; }
    // Copies what is left, up to size, and answers 0 at the end: with 10 bytes, 8 of them read, a
    // call for 4 gets 2 and the next gets 0.
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t n = std::min(size, m_request.bytes.size() - m_read);
        std::copy_n(m_request.bytes.data() + m_read, n, ptr);
        m_read += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        m_out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = m_request.remoteAddress;
        port = m_request.remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = m_request.localAddress;
        port = m_request.localPort;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    const http::Incoming& m_request;
    std::string& m_out;
    std::size_t m_read = 0;
};

// cpp-httplib as the router only: the listener owns the sockets.
class Dispatcher final : public httplib::Server {
public:
    http::Outgoing answer(const http::Incoming& request) {
        http::Outgoing out;
        ReplayStream stream(request, out.bytes);
        bool closed = false;
        const bool ok = process_request(stream, request.last, closed, nullptr);
        // The listener is told to close after the last request it allows, when the router asks for
        // it, or when processing failed.
        out.close = request.last || closed || !ok;
        return out;
    }
};

} // namespace

SanviraServer::SanviraServer(ServerOptions options) {
    m_ctx.options = std::move(options);
    m_db = std::make_unique<Database>(DatabaseOptions{m_ctx.options.dbPath, m_ctx.options.dbPoolSize,
                                                      m_ctx.options.dbStatementTimeout});
    m_ctx.db = m_db.get();
    auto dispatcher = std::make_unique<Dispatcher>();
    // Taken before ownership moves to m_http, whose static type has no answer(). The listener's
    // callback keeps this raw pointer, so the router must live as long as requests are served.
    Dispatcher* router = dispatcher.get();
    m_http = std::move(dispatcher);
    const ConnectionLimits& limits = m_ctx.options.limits;
    m_http->set_payload_max_length(limits.maxBodyBytes);
    // Only for the Keep-Alive header of answers: the listener enforces both.
    m_http->set_keep_alive_max_count(static_cast<size_t>(std::max(1, limits.maxRequestsPerConnection)));
    // Rounded up to whole seconds: 5000 ms gives 5, 1500 gives 2, and 200 gives 1 instead of 0.
    m_http->set_keep_alive_timeout(static_cast<time_t>(std::ceil(limits.keepAliveTimeout.count() / 1000.0)));
    m_http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // An error that already has a body was written by a handler and is left as it is.
        if (res.body.empty()) {
            if (res.status == 404)
                sendError(res, 404, "Ruta no encontrada");
            else if (res.status == 413)
                sendError(res, 413, "El contenido enviado es demasiado grande");
            else
                sendError(res, res.status, "Error " + std::to_string(res.status));
        }
    });
    m_http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        try {
            // Rethrown to sort it by type: an unavailable store is temporary and gets 503 with a
            // retry hint, the rest a plain 500 without details.
            std::rethrow_exception(e);
        } catch (const store::Unavailable&) {
            res.set_header("Retry-After", "5");
            sendError(res, 503, rest::kUnavailable);
        } catch (...) {
            sendError(res, 500, "Error interno del servidor");
        }
    });
    m_listener = std::make_unique<http::Listener>(
        limits, [router](const http::Incoming& request) { return router->answer(request); });
}

// Joins the background thread first: destroying a joinable std::thread ends the process.
SanviraServer::~SanviraServer() { stop(); }

bool SanviraServer::bind() {
    if (!m_listener->open(m_ctx.options.host, m_ctx.options.port, m_bindError))
        return false;
    m_port = m_listener->port();
    // With port 0 the system picks one, so the real port is written back before publicUrl() and
    // issuer() are used below.
    m_ctx.options.port = m_port;
    m_ctx.loopback = m_listener->loopback();
    m_listener->setHostPolicy(http::HostPolicy(m_ctx.options.host, m_port, m_ctx.publicUrl(), m_ctx.loopback));
    installModules();
    return true;
}

void SanviraServer::prepareDatabase() { installModules(); }

void SanviraServer::installModules() {
    // Tokens name the issuer by host and port, so they are made once the port is known.
    m_tokens = std::make_unique<TokenService>(m_ctx);
    m_ctx.tokens = m_tokens.get();
    idp::install(m_ctx, *m_http);
    rest::install(m_ctx, *m_http);
    m_db->refuseNewerSchema();
    web::install(m_ctx, *m_http);
    if (m_ctx.options.demo)
        rest::seedDemo(m_ctx);
}

void SanviraServer::listen() { m_listener->run(); }

int SanviraServer::startInBackground() {
    if (!bind())
        return -1;
    // Started only after a successful bind, so a failure answers -1 with no thread left behind.
    m_thread = std::thread([this] { listen(); });
    waitUntilReady();
    return m_port;
}

void SanviraServer::waitUntilReady() {
    while (!m_listener->started())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SanviraServer::stop() {
    if (m_listener)
        m_listener->stop();
    // False when listen() runs on the caller's own thread, and after a first join, so the
    // destructor can call stop() again.
    if (m_thread.joinable())
        m_thread.join();
}

// The port is 0 until bind() has succeeded.
std::string SanviraServer::baseUrl() const { return "http://" + m_ctx.options.host + ":" + std::to_string(m_port); }

} // namespace sanvira::server
