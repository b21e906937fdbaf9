#pragma once

// SRP-6a as the user-pool service speaks it: the 3072-bit group of RFC 5054 with g = 2, SHA-256,
// k = H(PAD(N) | PAD(g)), u = H(PAD(A) | PAD(B)), x = H(PAD(salt) | H(poolName | userId | ":" | password)),
// the session key from HKDF-SHA256 (info "Caldera Derived Key", 16 bytes) and the password claim
// signature HMAC-SHA256(key, poolName | userId | secretBlockBytes | timestamp) in base64.
// Both halves live here: the client's (sign-in) and the emulator's (verifier, B, signature check).
// Values travel as lower-case hex text; every input from the wire is checked.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace srp {

// Refused input (B ≡ 0 mod N, u = 0, oversized or non-hex values, …).
class SrpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Tue Jan 2 03:04:05 UTC 2024": UTC, English names, day of month unpadded.
std::string timestamp(std::chrono::system_clock::time_point when);

// The text after "_" in a pool id ("us-east-1_Abc" → "Abc"); a further "_" ends it, as in the public SDKs.
std::string poolName(const std::string& userPoolId);

// PAD of a hex value, as hex: whole bytes, leading zeros dropped, "00" in front when the top bit is set.
// Throws SrpError on refused hex.
std::string padHex(const std::string& hex);

// A public value from the wire (SRP_A, SRP_B): hex, at most 3072 bits, not ≡ 0 mod N; SrpError otherwise.
void checkPublicValue(const std::string& hex);

// Client half: a is 1024 random bits from a CSPRNG, cleared when the object dies.
class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // A = g^a mod N, hex.
    std::string largeAHex() const;

    // The PASSWORD_VERIFIER signature (base64). Throws SrpError on refused B, salt or block.
    std::string passwordClaimSignature(const std::string& poolName, const std::string& userIdForSrp,
                                       const std::string& password, const std::string& saltHex,
                                       const std::string& srpBHex, const std::string& secretBlockBase64,
                                       const std::string& timestamp) const;

    // A client with a chosen a (hex): known-answer tests only.
    static std::unique_ptr<Client> withSecretForTesting(const std::string& smallAHex);

private:
    explicit Client(const std::string& smallAHex);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Sign-up: a random salt (hex) and the verifier v = g^x mod N (hex). No password is kept.
struct Verifier {
    std::string saltHex;
    std::string verifierHex;
};
Verifier makeVerifier(const std::string& poolName, const std::string& userIdForSrp,
                      const std::string& password);
// The same with a given salt (a new password keeps the user's salt).
Verifier makeVerifier(const std::string& poolName, const std::string& userIdForSrp,
                      const std::string& password, const std::string& saltHex);

// Emulator half of one challenge: b random, B = k·v + g^b mod N.
class Server {
public:
    explicit Server(const std::string& verifierHex);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string largeBHex() const;
    std::string secretBHex() const; // to keep b between InitiateAuth and RespondToAuthChallenge
    static std::unique_ptr<Server> resume(const std::string& verifierHex, const std::string& secretBHex);

    // True when the client's signature matches. Throws SrpError on a refused A (A ≡ 0 mod N, …).
    bool verifySignature(const std::string& poolName, const std::string& userIdForSrp,
                         const std::string& saltHex, const std::string& srpAHex,
                         const std::string& secretBlockBase64, const std::string& timestamp,
                         const std::string& signatureBase64) const;

private:
    Server();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace srp
