#pragma once

#include "TestHttpServer.h"
#include "TestTokenSource.h"

#include "net/ApiClient.h"

#include <memory>

// The REST client of one test case against a scripted server, with a scripted token source: a
// test class derives from it (after QObject), calls startClient() in init() and stopClient() in
// cleanup(), and scripts `server` and `tokens`.
class ApiClientFixture {
protected:
    void startClient() {
        server = std::make_unique<TestHttpServer>();
        tokens = ScriptedTokenSource();
        api = std::make_unique<ApiClient>(&tokens, server->baseUrl());
    }
    void stopClient() {
        api.reset();
        server.reset();
    }

    std::unique_ptr<TestHttpServer> server;
    ScriptedTokenSource tokens;
    std::unique_ptr<ApiClient> api;
};
