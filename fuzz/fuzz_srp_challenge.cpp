// SRP sign-in with values from the wire. The client's step on the identity service's
// PASSWORD_VERIFIER challenge (salt, B, secret block, user id for SRP), and the emulator's check
// of the client's answer (A, secret block, signature), with the same fuzzed texts.
// Input: lines "salt hex", "SRP_B hex", "SECRET_BLOCK base64", "USER_ID_FOR_SRP", "signature base64".

#include "auth/identity/Srp.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kPool = "SanviraLocal";

// A fixed client secret and one emulator challenge, made once: each run then spends its time
// on the fuzzed values, not on key generation.
struct Fixed {
    std::unique_ptr<srp::Client> client = srp::Client::withSecretForTesting(
        "3f1c9a4b7e2d5f60818293a4b5c6d7e8f90112233445566778899aabbccddeeff00112233445566778899aab");
    srp::Verifier verifier = srp::makeVerifier(kPool, "user-1", "Clave-Segura-1", "a1b2c3d4e5f60718293a4b5c6d7e8f90");
    std::string secretB = srp::Server(verifier.verifierHex).secretBHex();
    std::unique_ptr<srp::Server> server = srp::Server::resume(verifier.verifierHex, secretB);
};

const Fixed& fixed() {
    static const Fixed* f = new Fixed;
    return *f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fixed& f = fixed();
    std::vector<std::string> lines(5);
    std::size_t line = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && line + 1 < lines.size())
            ++line;
        else
            lines[line] += char(data[i]);
    }
    const std::string& salt = lines[0];
    const std::string& srpB = lines[1];
    const std::string& block = lines[2];
    const std::string& userId = lines[3];
    const std::string& signature = lines[4];
    const std::string timestamp = srp::timestamp(std::chrono::system_clock::time_point(std::chrono::seconds(1781000000)));

    try {
        (void)srp::padHex(srpB);
        srp::checkPublicValue(srpB);
    } catch (const srp::SrpError&) {
    }
    try {
        (void)f.client->passwordClaimSignature(kPool, userId, "Clave-Segura-1", salt, srpB, block, timestamp);
    } catch (const srp::SrpError&) {
    }
    try {
        // The emulator reads the client's A from the same line as B.
        (void)f.server->verifySignature(kPool, userId, salt, srpB, block, timestamp, signature);
    } catch (const srp::SrpError&) {
    }
    (void)srp::poolName(userId);
    return 0;
}
