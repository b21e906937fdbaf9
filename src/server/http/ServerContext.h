#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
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
namespace rest {
class Secrets;
}

// What clients may hold of the server. Idle and slow connections wait in one poller thread, never
// in a worker; these bound how long and how many. Tests shorten the times.
struct ConnectionLimits {
    std::size_t maxBodyBytes = 2 * 1024 * 1024; // with Content-Length or in chunks alike
    std::size_t maxHeadBytes = 64 * 1024;
    std::chrono::milliseconds headTimeout{10'000};     // a request's first byte to its blank line
    std::chrono::milliseconds bodyTimeout{60'000};     // the blank line to the body's last byte
    std::chrono::milliseconds keepAliveTimeout{5'000}; // idle between requests
    std::chrono::milliseconds writeTimeout{30'000};    // to send one answer
    int maxRequestsPerConnection = 1000;
    int maxConnectionsPerAddress = 128;
    int maxConnections = 1000;
    int workers = 8; // threads that run handlers on requests already read in full
};

// What the identity emulator lets one client address and one user name try, so codes and
// passwords cannot be guessed. Tests tighten or loosen them.
struct IdentityLimits {
    // Every identity operation from one address spends from a bucket of this size, refilled at
    // this rate: far above what a person signing in needs, far below a guessing loop.
    double requestBurst = 40;
    double requestsPerSecond = 5;
    int triesPerCode = 5;                // wrong guesses that void one code
    int codeFailuresPerHour = 20;        // wrong guesses of one user's codes in an hour, then…
    std::int64_t codeLockSeconds = 3600; // …every code of that user is refused this long
    int codesPerHour = 5;                // codes sent to one user in an hour
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8787;            // 0: an ephemeral port
    // A SQLite file, ":memory:" for a throw-away database, or a postgresql:// URI.
    std::string dbPath = "sanvira.db";
    int dbPoolSize = 8;                                   // PostgreSQL connections per process
    std::chrono::milliseconds dbStatementTimeout{10'000}; // PostgreSQL: bounds every statement
    bool demo = false;
    std::string publicUrl;      // where patients open portal links; default http://HOST:PORT
    std::string userPoolId = "us-east-1_SanviraLocal";
    std::string clientId = "sanvira-desktop";
    std::string keyFile;        // secrets key; default: beside the database file
    bool quiet = false;
    // Keep the codes "e-mailed" in a development outbox and serve it at GET /dev/outbox. Off,
    // codes are not delivered anywhere (the local backend sends no e-mail).
    bool devOutbox = false;
    // The reverse proxy in front of the server: only requests from this address have their
    // X-Forwarded-For read (its last entry), to rate limit per visitor instead of per proxy.
    std::string trustedProxy;
    // Where POST /v1/admin/backup writes (made 0700 when missing); empty: the route is off.
    std::string backupDir;
    ConnectionLimits limits;
    IdentityLimits identity;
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
    bool loopback = false; // listening on a loopback address only
    // The key that seals the clinics' billing secrets (made by rest::install; the seed seals
    // with it too: a database in memory has a key only this process knows).
    std::shared_ptr<rest::Secrets> secrets;
    std::string publicUrl() const;
    std::string issuer() const; // the "iss" of our tokens
};

// JSON reply helpers.
void sendJson(httplib::Response& res, int status, const Json& body);
void sendError(httplib::Response& res, int status, const std::string& message);

} // namespace sanvira::server
