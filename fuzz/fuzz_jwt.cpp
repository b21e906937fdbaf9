// The session's reading of a JWT without verifying it: its parts, the payload (base64url,
// UTF-8, JSON object), the user id and the expiry the refresh is scheduled by.
// Input: the token text as stored or received (UTF-8).

#include "auth/AuthService.h"
#include "auth/Jwt.h"
#include "auth/store/MemorySecretStore.h"
#include "net/Errors.h"
#include "services/Clock.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {
// Built once and never destroyed: the service queues its restoration on an event loop that
// never runs here.
AuthService& service() {
    static int argc = 1;
    static char name[] = "fuzz_jwt";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    static auto* clock = new FixedClock(1'781'000'000'000);
    static auto* secrets = new MemorySecretStore;
    static auto* auth = new AuthService(secrets, nullptr, nullptr, clock);
    (void)app;
    return *auth;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AuthService& auth = service();
    const QString token = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)auth._isTokenExpired(token);
    try {
        const QStringList parts = jwt::parts(token);
        for (const QString& part : parts)
            (void)jwt::decodePayload(part);
    } catch (const SanviraError& e) {
        (void)e.text();
    }
    try {
        (void)AuthService::_userIdFromToken(token);
    } catch (const SanviraError& e) {
        (void)e.text();
    }
    return 0;
}
