#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sanvira::server {
class Database;
}

namespace sanvira::server::idp {

// One account of the user pool. The user name is the e-mail as registered (case kept); lookups
// compare it case-insensitively. The SRP identity (USER_ID_FOR_SRP) is the sub.
struct UserRecord {
    std::string sub;
    std::string username;
    std::string email;
    std::string saltHex;
    std::string verifierHex;
    bool confirmed = false;
    int failedAttempts = 0;
    std::int64_t lockedUntil = 0;
};

enum class CodeKind { SignUp, Recovery };
const char* kindName(CodeKind kind); // "signup", "recovery"

enum class CodeCheck { Accepted, Mismatch, Missing };

struct OutboxItem {
    std::string email;
    std::string kind;
    std::string code;
    std::string createdAt; // ISO 8601, UTC
};

// The emulator's tables: users, pending codes, refresh tokens (hashed) and the development outbox.
class IdpStore {
public:
    static constexpr int kCodeTries = 5;
    static constexpr int kLockoutThreshold = 5;

    explicit IdpStore(Database& db);

    static std::string key(const std::string& username); // ASCII lower case

    std::optional<UserRecord> findByUsername(const std::string& username) const;
    std::optional<UserRecord> findBySub(const std::string& sub) const;

    // False when the user name is taken (whatever its case).
    bool insertUser(const UserRecord& user, std::int64_t now);

    // Replaces any pending code of that kind and writes the outbox entry, in one transaction.
    void issueCode(const UserRecord& user, CodeKind kind, const std::string& code, std::int64_t expiresAt,
                   std::int64_t now);

    // Checks a code; a wrong one spends a try (the last try voids the code), an expired one is voided.
    // When accepted the code is consumed and, in the same transaction, the sign-up is confirmed or the
    // new verifier is set (recovery: failures cleared, refresh tokens revoked).
    CodeCheck useCode(const std::string& sub, CodeKind kind, const std::string& code, std::int64_t now,
                      const std::string& newVerifierHex = {});

    // One password attempt, counted before the password is checked, in one transaction with the
    // lock check: refused while locked; otherwise the count grows and, from the threshold on, the
    // user is locked for a window that doubles with each further attempt. Attempts sent at once
    // therefore cannot all be checked before the lock takes hold. A right password then clears
    // the count. An unknown sub is allowed and counts nothing.
    struct Attempt {
        bool allowed = true;
        std::int64_t lockedUntil = 0; // the lock this attempt started, 0 for none
    };
    Attempt beginAttempt(const std::string& sub, std::int64_t now);
    void clearFailures(const std::string& sub);

    // A random secret made once per database, from which unknown user names get their stable
    // stand-in salt and verifier.
    const std::string& decoySecret() const { return m_decoySecret; }

    void addRefreshToken(const std::string& tokenHash, const std::string& sub, std::int64_t expiresAt,
                         std::int64_t now);
    struct RefreshLookup {
        std::string sub;
        std::int64_t expiresAt = 0;
    };
    std::optional<RefreshLookup> findRefreshToken(const std::string& tokenHash) const;

    std::vector<OutboxItem> outbox(const std::string& emailFilter, int limit) const;

private:
    Database& m_db;
    std::string m_decoySecret;
};

} // namespace sanvira::server::idp
