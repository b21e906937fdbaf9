#pragma once

#include "http/ServerContext.h"

#include <atomic>
#include <memory>
#include <thread>

namespace sanvira::server {

namespace http {
class Listener;
}

// The local backend: the identity emulator on POST "/" and the /v1 REST interface, on SQLite or PostgreSQL.
class SanviraServer {
public:
    explicit SanviraServer(ServerOptions options);
    ~SanviraServer();

    // Binds (port 0 picks an ephemeral one); false when it cannot, with the reason in bindError().
    bool bind();
    // What bind() does to the database without listening: every migration, the schema and key
    // checks (a restored database is made ready this way).
    void prepareDatabase();
    const std::string& bindError() const { return m_bindError; }
    // Serves until stop(); blocks.
    void listen();
    // bind() and serve on a background thread; answers the bound port (tests).
    int startInBackground();
    // Safe from a signal handler.
    void stop();
    // Blocks until listen() accepts connections.
    void waitUntilReady();

    int port() const { return m_port; }
    std::string baseUrl() const;
    ServerContext& context() { return m_ctx; }
    // Whether GET /dev/outbox is served: only when asked for with devOutbox.
    bool servesOutbox() const { return m_ctx.options.devOutbox; }

private:
    void installModules();
    ServerContext m_ctx;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<http::Listener> m_listener;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<TokenService> m_tokens;
    std::thread m_thread;
    std::string m_bindError;
    int m_port = 0;
};

} // namespace sanvira::server
