#pragma once

#include "http/ServerContext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sanvira::server {
class Database;
namespace rest {
class Secrets;
}
} // namespace sanvira::server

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
};

enum class CodeKind { SignUp, Recovery };
const char* kindName(CodeKind kind); // "signup", "recovery"

// Locked: too many wrong codes for that user name lately; no code is checked until the lock ends.
enum class CodeCheck { Accepted, Mismatch, Missing, Locked };
// TooMany: the name was sent its share of codes this hour, or its codes are locked.
enum class CodeSend { Sent, TooMany };

struct OutboxItem {
    std::string email;
    std::string kind;
    std::string code;
    std::string createdAt; // ISO 8601, UTC
};

// The emulator's tables: users, pending codes (HMAC with a sealed key), the counters that stop
// guessing, refresh tokens (hashed) and, for development only, the outbox.
//
// Code limits are kept per user name (lower case), whether an account has it or not, so a name
// without an account is answered exactly as one with an account.
class IdpStore {
public:
    static constexpr int kLockoutThreshold = 5;

    // Accounts only (the demo seed, tests): codes cannot be issued or checked through it.
    explicit IdpStore(Database& db);
    // The emulator's store: codes are HMACs under a key sealed with `secrets`; the outbox is kept
    // only when asked for.
    IdpStore(Database& db, const rest::Secrets& secrets, IdentityLimits limits, bool keepOutbox);

    static std::string key(const std::string& username); // ASCII lower case

    std::optional<UserRecord> findByUsername(const std::string& username) const;
    std::optional<UserRecord> findBySub(const std::string& sub) const;

    // False when the user name is taken (whatever its case). A new account starts with clean
    // code counters.
    bool insertUser(const UserRecord& user, std::int64_t now);

    // Counts one code sent to the name and replaces any pending code of that kind (with its outbox
    // entry), in one transaction. Past the hourly share, or while the name's codes are locked,
    // nothing changes and TooMany is answered; `force` (the sign-up's own code) skips that check.
    CodeSend issueCode(const UserRecord& user, CodeKind kind, const std::string& code, std::int64_t expiresAt,
                       std::int64_t now, bool force = false);
    // The same count for a name without an account: nothing is sent.
    CodeSend countPretendSend(const std::string& username, std::int64_t now);

    // Checks a code in constant time; a wrong one spends a try of the code (the last voids it) and
    // counts against the name: past the hourly share every code of the name is voided and the name
    // locked. An expired code is voided. Accepted: the code is consumed and, in the same
    // transaction, the sign-up is confirmed or the new verifier set (recovery: sign-in failures
    // cleared, sessions ended).
    CodeCheck useCode(const UserRecord& user, CodeKind kind, const std::string& code, std::int64_t now,
                      const std::string& newVerifierHex = {});
    // A code offered for a name without an account: counted like a wrong one.
    CodeCheck failPretendCode(const std::string& username, std::int64_t now);

    // One password attempt of a user from one client address, counted before the password is
    // checked, in one transaction with the lock check: refused while that pair is locked;
    // otherwise the count grows and, from the threshold on, the pair is locked for a window that
    // doubles with each further attempt (at most 15 min). An hour without failures forgets the
    // count. A right password clears it. Another address is not affected, so nobody can lock a
    // user out from elsewhere. Works for the stand-in subs of names without an account too.
    struct Attempt {
        bool allowed = true;
        std::int64_t lockedUntil = 0; // the lock this attempt started, 0 for none
    };
    Attempt beginAttempt(const std::string& sub, const std::string& address, std::int64_t now);
    bool signInLocked(const std::string& sub, const std::string& address, std::int64_t now) const;
    void clearFailures(const std::string& sub, const std::string& address);
    // Marks a sign-in challenge (by its hash) as answered; false when it already was, by this
    // process or another one on the same database. Forgets challenges past their expiry.
    bool spendChallenge(const std::string& blockHash, std::int64_t expiresAt, std::int64_t now);

    // A random secret made once per database, from which unknown user names get their stable
    // stand-in salt and verifier.
    const std::string& decoySecret() const { return m_decoySecret; }

    // Refresh tokens are kept as hashes with the "origin_jti" their tokens carry.
    void addRefreshToken(const std::string& tokenHash, const std::string& sub, const std::string& originJti,
                         std::int64_t expiresAt, std::int64_t now);
    struct RefreshLookup {
        std::string sub;
        std::int64_t expiresAt = 0;
        std::string originJti; // empty for a token made before origins were kept
    };
    std::optional<RefreshLookup> findRefreshToken(const std::string& tokenHash) const;
    void setOrigin(const std::string& tokenHash, const std::string& originJti);
    // Ends one session: the refresh token is deleted and the access tokens of its origin refused
    // until `revokedUntil` (when the last of them expires). False when no such token is held.
    bool revokeRefreshToken(const std::string& tokenHash, std::int64_t revokedUntil, std::int64_t now);
    // Ends every session of the user the same way, and the session `alsoOrigin` names even when
    // its refresh token is gone.
    void revokeAllSessions(const std::string& sub, std::int64_t revokedUntil, std::int64_t now,
                           const std::string& alsoOrigin = {});
    bool originRevoked(const std::string& originJti, std::int64_t now) const;

    // Entries whose code is still pending and valid, newest first.
    std::vector<OutboxItem> outbox(const std::string& emailFilter, int limit, std::int64_t now) const;

private:
    void migrate();
    const std::string& codeKey() const;

    Database& m_db;
    IdentityLimits m_limits;
    bool m_keepOutbox;
    std::string m_decoySecret;
    std::string m_codeKey;
};

} // namespace sanvira::server::idp
