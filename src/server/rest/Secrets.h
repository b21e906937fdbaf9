#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sanvira::server::rest {

// AES-256-GCM for the secrets a clinic hands us (SOL password, signing certificate and its
// password). The key lives in its own file beside the database, owner-only, so a copy of the
// database alone reveals nothing. A database in memory gets a key in memory.
class Secrets {
public:
    // keyFile empty: an ephemeral key.
    explicit Secrets(const std::string& keyFile);

    // nonce(12) | ciphertext | tag(16); `context` (clinic and field) is bound as associated data,
    // so a blob cannot be moved to another clinic or field.
    std::string seal(const std::string& plaintext, const std::string& context) const;
    std::optional<std::string> open(const std::string& sealed, const std::string& context) const;

    // The key file the server uses for a database path (empty for ":memory:").
    static std::string defaultKeyFile(const std::string& dbPath);

private:
    std::string m_key;
};

// Opening a certificate costs one hash per iteration of each password-derived key, and the file
// names the counts. Real ones use at most a few hundred thousand (OpenSSL 2 048, Windows 2 000).
inline constexpr std::uint64_t kMaxCertificateIterations = 1'000'000;       // any one count
inline constexpr std::uint64_t kMaxCertificateIterationsTotal = 3'000'000;  // all of a file's counts

enum class CertificateCheck { opens, doesNotOpen, tooCostly };

// `opens` when a PKCS#12 bundle opens with the password and holds a key and a certificate, or a
// PEM file's private key opens with the password and a certificate is present. Iteration counts
// are read (MAC, encrypted contents, shrouded keys) before any key is derived: past the limits,
// `tooCostly` without opening anything.
CertificateCheck checkCertificate(const std::string& bytes, const std::string& password);

} // namespace sanvira::server::rest
