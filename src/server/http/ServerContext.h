#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace sanvira::server {

using Json = nlohmann::ordered_json;

class Database;
class TokenService;

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8787;            // 0: an ephemeral port
    std::string dbPath = "sanvira.db"; // ":memory:" for a throw-away database
    bool demo = false;
    std::string publicUrl;      // where patients open portal links; default http://HOST:PORT
    std::string userPoolId = "us-east-1_SanviraLocal";
    std::string clientId = "sanvira-desktop";
    std::string keyFile;        // secrets key; default: beside the database file
    bool quiet = false;
};

// The signed-in caller as proven by a verified ID token.
struct Identity {
    std::string sub;
    std::string email;
};

// What every module of the server shares: options, storage, tokens.
struct ServerContext {
    ServerOptions options;
    Database* db = nullptr;
    TokenService* tokens = nullptr;
    std::string publicUrl() const;
    std::string issuer() const; // the "iss" of our tokens
};

// JSON reply helpers.
void sendJson(httplib::Response& res, int status, const Json& body);
void sendError(httplib::Response& res, int status, const std::string& message);

} // namespace sanvira::server
