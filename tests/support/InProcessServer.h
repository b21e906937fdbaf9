#pragma once

// The local backend in the test's own process, for targets that link sanvira_server: a database
// in memory, an ephemeral port on the loopback, the client's view of its development outbox.

#include "Await.h"

#include "http/SanviraServer.h"
#include "net/Http.h"
#include "json/Json.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>

class InProcessServer {
public:
    ~InProcessServer() { stop(); }

    // Starts once; later calls do nothing. A server that cannot start stops the test program.
    void start() {
        if (m_server)
            return;
        sanvira::server::ServerOptions options;
        options.dbPath = ":memory:";
        options.port = 0;
        options.quiet = true;
        options.demo = demo;
        options.devOutbox = true; // codeFor reads it
        // One test program signs up and in hundreds of times in seconds from one address; the
        // per-address budget has its own tests (tst_idp_guessing).
        options.identity.requestBurst = 1e6;
        options.identity.requestsPerSecond = 1e6;
        m_server = std::make_unique<sanvira::server::SanviraServer>(options);
        const int port = m_server->startInBackground();
        if (port <= 0)
            qFatal("the local backend did not start");
        baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    void stop() {
        if (m_server)
            m_server->stop();
        m_server.reset();
    }

    // The newest confirmation code the server "e-mailed" to the address; "" when there is none.
    QString codeFor(const QString& email) const {
        const QUrl url =
            http::buildUrl(baseUrl, QStringLiteral("/dev/outbox"), {{QStringLiteral("email"), email}});
        const HttpReply reply = await(http::send("GET", url, {}));
        if (reply.status != 200)
            return {};
        const Json body = Json::parse(reply.body.toStdString(), nullptr, false);
        if (!body.is_object() || !body.contains("items") || !body.at("items").is_array() ||
            body.at("items").empty())
            return {};
        return json::text(body.at("items").at(0), "code");
    }

    QString baseUrl;
    // Set before start(): the demo clinic with its people and a week of data (the gallery's).
    bool demo = false;

private:
    std::unique_ptr<sanvira::server::SanviraServer> m_server;
};
