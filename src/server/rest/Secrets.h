#pragma once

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

// True when a PKCS#12 bundle opens with the password and holds a key and a certificate;
// a PEM file counts when its private key opens with the password and a certificate is present.
bool certificateOpens(const std::string& bytes, const std::string& password);

} // namespace sanvira::server::rest
