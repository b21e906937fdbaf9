#include "http/SanviraServer.h"
#include "idp/IdentityEmulator.h"
#include "idp/TokenService.h"
#include "rest/RestApi.h"
#include "store/Database.h"

#include <httplib.h>

namespace sanvira::server {

std::string ServerContext::publicUrl() const {
    if (!options.publicUrl.empty())
        return options.publicUrl;
    return "http://" + options.host + ":" + std::to_string(options.port);
}

std::string ServerContext::issuer() const {
    return "http://" + options.host + ":" + std::to_string(options.port) + "/" + options.userPoolId;
}

void sendJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, Json{{"error", message}});
}

SanviraServer::SanviraServer(ServerOptions options) {
    m_ctx.options = std::move(options);
    m_db = std::make_unique<Database>(m_ctx.options.dbPath);
    m_ctx.db = m_db.get();
    m_http = std::make_unique<httplib::Server>();
    m_http->set_payload_max_length(2 * 1024 * 1024);
    // Small JSON replies go out at once instead of waiting on Nagle for the peer's delayed ACK.
    m_http->set_tcp_nodelay(true);
    // A worker stays with a keep-alive connection between its requests, so the pool is sized for
    // a clinic's desktops and phones at once rather than for the cores.
    m_http->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Reconnecting every few requests costs a handshake each time and, with the short listen
    // backlog, a dropped SYN under load; keep connections for longer.
    m_http->set_keep_alive_max_count(1000);
    m_http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            if (res.status == 404)
                sendError(res, 404, "Ruta no encontrada");
            else if (res.status == 413)
                sendError(res, 413, "El contenido enviado es demasiado grande");
            else
                sendError(res, res.status, "Error " + std::to_string(res.status));
        }
    });
    m_http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        sendError(res, 500, "Error interno del servidor");
    });
}

SanviraServer::~SanviraServer() { stop(); }

bool SanviraServer::bind() {
    if (m_ctx.options.port == 0) {
        m_port = m_http->bind_to_any_port(m_ctx.options.host);
        if (m_port <= 0)
            return false;
        m_ctx.options.port = m_port;
    } else {
        if (!m_http->bind_to_port(m_ctx.options.host, m_ctx.options.port))
            return false;
        m_port = m_ctx.options.port;
    }
    // Tokens name the issuer by host and port, so they are made once the port is known.
    m_tokens = std::make_unique<TokenService>(m_ctx);
    m_ctx.tokens = m_tokens.get();
    idp::install(m_ctx, *m_http);
    rest::install(m_ctx, *m_http);
    if (m_ctx.options.demo)
        rest::seedDemo(m_ctx);
    return true;
}

void SanviraServer::listen() { m_http->listen_after_bind(); }

int SanviraServer::startInBackground() {
    if (!bind())
        return -1;
    m_thread = std::thread([this] { listen(); });
    waitUntilReady();
    return m_port;
}

void SanviraServer::waitUntilReady() {
    while (!m_http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SanviraServer::stop() {
    if (m_http)
        m_http->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string SanviraServer::baseUrl() const { return "http://" + m_ctx.options.host + ":" + std::to_string(m_port); }

} // namespace sanvira::server
