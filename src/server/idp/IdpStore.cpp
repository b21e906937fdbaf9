/*
 * Keeps the identity service's accounts, one-time codes, sign-in failures, refresh tokens and
 * revoked session origins in SQL tables. Constructing a store brings the tables up to date and
 * then loads its secrets; without the code key, methods that hash a code throw. Each change runs
 * inside a single m_db.write callback, so the check and the update it leads to stay together.
 * Codes are limited per case-folded name, sign-ins per account and address. Expired rows are
 * deleted by later writes rather than on a timer, so reads compare times themselves or hand the
 * expiry to the caller.
 */
#include "idp/IdpStore.h"
#include "idp/Encoding.h"
#include "idp/TokenService.h"
#include "rest/Secrets.h"
#include "store/Database.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace sanvira::server::idp {

namespace {

// Both are 64-bit because beginAttempt shifts the first and passes the result to std::min with the
// second, which needs one common type.
constexpr std::int64_t kFirstLockSeconds = 5;
constexpr std::int64_t kMaxLockSeconds = 15 * 60;
// The sliding window for code events: purgeCodeEvents and countEvents both subtract it from now,
// so they must keep using the same value.
constexpr std::int64_t kHour = 3600;
// Sign-in failures of a pair are forgotten after this long without another one.
constexpr std::int64_t kFailureMemorySeconds = kHour;
// Given to both seal and open for the stored code key, so it has to stay as it is for databases
// that already hold a key sealed with it.
constexpr const char* kCodeKeyContext = "idp:code-key";

// Reads by position, so the order here must match the column list in kUserColumns. Columns count
// from 0, while bind parameters count from 1. The statement must already stand on a row.
UserRecord readUser(store::Statement& q) {
    UserRecord u;
    u.sub = q.getColumn(0).getString();
    u.username = q.getColumn(1).getString();
    u.email = q.getColumn(2).getString();
    u.saltHex = q.getColumn(3).getString();
    u.verifierHex = q.getColumn(4).getString();
    u.confirmed = q.getColumn(5).getInt() != 0;
    return u;
}

// Ends with a space because the finders append their WHERE clause directly to it.
constexpr const char* kUserColumns =
    "SELECT sub, username, email, salt_hex, verifier_hex, confirmed FROM idp_users ";

// Formats Unix seconds as UTC, so 0 becomes 1970-01-01T00:00:00Z. gmtime_r fills the local tm
// instead of a shared static one, which keeps concurrent calls apart.
std::string isoTime(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Takes the length from the column instead of looking for a terminator, since random or sealed
// bytes may contain zeros.
std::string blobOf(const store::Column& c) {
    return std::string(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
}

// A secret made once per database and kept in idp_secrets; sealed with the secrets key when
// `secrets` is given, so a copy of the database alone does not reveal it.
std::string loadSecret(store::Connection& db, const char* name, const rest::Secrets* secrets,
                       const char* context) {
    // The lookup and the insert below belong in one write callback, as both constructors arrange:
    // the insert has no conflict clause, so a second writer slipping in between would make it fail
    // on the primary key.
    store::Statement q(db, "SELECT value FROM idp_secrets WHERE name = ?");
    q.bind(1, name);
    if (q.executeStep()) {
        const std::string stored = blobOf(q.getColumn(0));
        // Nothing in the row tells whether the value is sealed, so a given name must always be
        // loaded in the same way, with or without `secrets`.
        if (!secrets)
            return stored;
        // A value that does not open raises an error instead of being replaced: with a new code
        // key, the hashes already in idp_codes would no longer match any code.
        auto opened = secrets->open(stored, context);
        if (!opened)
            throw std::runtime_error(
                "the identity secrets do not open with the secrets key (another --key-file?)");
        return *opened;
    }
    const std::string secret = randomBytes(32);
    const std::string stored = secrets ? secrets->seal(secret, context) : secret;
    store::Statement ins(db, "INSERT INTO idp_secrets(name, value) VALUES (?, ?)");
    ins.bind(1, name);
    // Bound with an explicit size so that it is stored as a blob, zero bytes included.
    ins.bind(2, stored.data(), static_cast<int>(stored.size()));
    ins.exec();
    return secret;
}

// Removes exactly what the queries no longer count. With now = 10000, an event at 6400 is deleted
// and one at 6401 still counts, matching the `at > now - kHour` test in countEvents. Locks
// likewise end at the very second of locked_until.
void purgeCodeEvents(store::Connection& db, std::int64_t now) {
    store::Statement events(db, "DELETE FROM idp_code_events WHERE at <= ?");
    events.bind(1, now - kHour);
    events.exec();
    store::Statement locks(db, "DELETE FROM idp_code_locks WHERE locked_until <= ?");
    locks.bind(1, now);
    locks.exec();
}

bool codesLocked(store::Connection& db, const std::string& nameKey, std::int64_t now) {
    store::Statement q(db, "SELECT 1 FROM idp_code_locks WHERE name_key = ? AND locked_until > ?");
    q.bind(1, nameKey);
    q.bind(2, now);
    return q.executeStep();
}

// Counts the events of one type, "sent" or "failed", within the last hour. COUNT(*) yields a row
// even when nothing matches, so the result of executeStep needs no check.
int countEvents(store::Connection& db, const std::string& nameKey, const char* event, std::int64_t now) {
    store::Statement q(db,
                        "SELECT COUNT(*) FROM idp_code_events WHERE name_key = ? AND event = ? AND at > ?");
    q.bind(1, nameKey);
    q.bind(2, event);
    q.bind(3, now - kHour);
    q.executeStep();
    return q.getColumn(0).getInt();
}

void addEvent(store::Connection& db, const std::string& nameKey, const char* event, std::int64_t now) {
    store::Statement ins(db, "INSERT INTO idp_code_events(name_key, event, at) VALUES (?, ?, ?)");
    ins.bind(1, nameKey);
    ins.bind(2, event);
    ins.bind(3, now);
    ins.exec();
}

// Whether one more code may be sent to the name now; when so, it is counted.
bool spendSend(store::Connection& db, const std::string& nameKey, const IdentityLimits& limits,
               std::int64_t now, bool force) {
    purgeCodeEvents(db, now);
    // `force` skips the lock and the limit, yet the send is still recorded and weighs on later
    // unforced ones. With codesPerHour = 3, the counts 0, 1 and 2 pass and the fourth request is
    // refused. A refusal adds no event, so repeated asking does not prolong the wait.
    if (!force &&
        (codesLocked(db, nameKey, now) || countEvents(db, nameKey, "sent", now) >= limits.codesPerHour))
        return false;
    addEvent(db, nameKey, "sent", now);
    return true;
}

// Deletes the pending codes of an account together with their outbox copies, so the outbox does
// not show a code that has been voided. A null `kind` means both kinds; the second placeholder
// then does not exist and must not be bound.
void dropCodes(store::Connection& db, const std::string& sub, const char* kind) {
    store::Statement codes(db, kind ? "DELETE FROM idp_codes WHERE sub = ? AND kind = ?"
                                     : "DELETE FROM idp_codes WHERE sub = ?");
    store::Statement outbox(db, kind ? "DELETE FROM idp_outbox WHERE sub = ? AND kind = ?"
                                      : "DELETE FROM idp_outbox WHERE sub = ?");
    for (store::Statement* s : {&codes, &outbox}) {
        s->bind(1, sub);
        if (kind)
            s->bind(2, kind);
        s->exec();
    }
}

// A wrong code for the name: counted; past the hourly share the name is locked and every code
// of the account (if any) voided.
void countFailure(store::Connection& db, const std::string& nameKey, const std::string& sub,
                  const IdentityLimits& limits, std::int64_t now) {
    purgeCodeEvents(db, now);
    addEvent(db, nameKey, "failed", now);
    // The event was added just above, so the count includes the present failure: with
    // codeFailuresPerHour = 10, the tenth one locks. Events outlive a lock shorter than an hour,
    // in which case the next wrong code can lock the name again at once.
    if (countEvents(db, nameKey, "failed", now) < limits.codeFailuresPerHour)
        return;
    store::Statement lock(db, "INSERT INTO idp_code_locks(name_key, locked_until) VALUES (?, ?) "
                              "ON CONFLICT(name_key) DO UPDATE SET locked_until = excluded.locked_until");
    lock.bind(1, nameKey);
    lock.bind(2, now + limits.codeLockSeconds);
    lock.exec();
    if (!sub.empty())
        dropCodes(db, sub, nullptr);
}

void revokeOrigin(store::Connection& db, const std::string& originJti, std::int64_t revokedUntil) {
    // An empty origin is what a refresh token row holds when none was recorded. Listing it would
    // make originRevoked answer true for every session without an origin.
    if (originJti.empty())
        return;
    // On a repeated revocation the later expiry wins, so a call with a shorter time cannot cut an
    // earlier revocation short.
    store::Statement ins(
        db, "INSERT INTO idp_revoked_origins(origin_jti, expires_at) VALUES (?, ?) "
            "ON CONFLICT(origin_jti) DO UPDATE SET expires_at = CASE WHEN idp_revoked_origins.expires_at > excluded.expires_at "
            "THEN idp_revoked_origins.expires_at ELSE excluded.expires_at END");
    ins.bind(1, originJti);
    ins.bind(2, revokedUntil);
    ins.exec();
}

// Ends the sessions of an account in two steps: the origins of its refresh tokens are listed as
// revoked, then the tokens are deleted. The origins must be read first, because the token rows are
// the only place here that links them to the account.
void revokeSessionsOf(store::Connection& db, const std::string& sub, std::int64_t revokedUntil,
                      std::int64_t now) {
    store::Statement purge(db, "DELETE FROM idp_revoked_origins WHERE expires_at <= ?");
    purge.bind(1, now);
    purge.exec();
    store::Statement q(db, "SELECT origin_jti FROM idp_refresh_tokens WHERE sub = ?");
    q.bind(1, sub);
    // Collected before anything is written, so the SELECT is finished and reset by the time
    // revokeOrigin runs its own statements.
    std::vector<std::string> origins;
    while (q.executeStep())
        origins.push_back(q.getColumn(0).getString());
    q.reset();
    for (const std::string& origin : origins)
        revokeOrigin(db, origin, revokedUntil);
    store::Statement del(db, "DELETE FROM idp_refresh_tokens WHERE sub = ?");
    del.bind(1, sub);
    del.exec();
}

} // namespace

// These strings are stored in the kind columns and are part of the hashed text of a code. Changing
// one would leave pending codes that can no longer be found or matched.
const char* kindName(CodeKind kind) {
    return kind == CodeKind::SignUp ? "signup" : "recovery";
}

// Opens the store for account work without the secrets key. m_codeKey stays empty, so issueCode
// and useCode throw through codeKey(). migrate() must come first, since loadSecret reads a table
// it creates.
IdpStore::IdpStore(Database& db) : m_db(db), m_keepOutbox(false) {
    migrate();
    m_db.write([&](store::Connection& conn) { m_decoySecret = loadSecret(conn, "decoy", nullptr, nullptr); });
}

IdpStore::IdpStore(Database& db, const rest::Secrets& secrets, IdentityLimits limits, bool keepOutbox)
    : m_db(db), m_limits(limits), m_keepOutbox(keepOutbox) {
    migrate();
    m_db.write([&](store::Connection& conn) {
        // The decoy secret is stored unsealed in both constructors, so a database first opened by
        // either one can be read by the other.
        m_decoySecret = loadSecret(conn, "decoy", nullptr, nullptr);
        m_codeKey = loadSecret(conn, "code-key", &secrets, kCodeKeyContext);
    });
}

// Callers fetch the key before they enter m_db.write, so a store opened without it fails before
// touching a row.
const std::string& IdpStore::codeKey() const {
    if (m_codeKey.empty())
        throw std::logic_error("this identity store was opened for accounts only");
    return m_codeKey;
}

void IdpStore::migrate() {
    // The steps build on each other and must keep their order: idp-3 alters tables made by idp-1.
    // They use plain CREATE and ALTER, which fail when repeated, so they rely on each name being
    // applied once; a schema change belongs in a new step. UNIQUE on username_key keeps names that
    // differ only in ASCII case from becoming two accounts, and the key (sub, kind) allows one
    // pending code of each kind per account.
    m_db.migrate("idp-1", R"SQL(
        CREATE TABLE idp_users (
            sub TEXT PRIMARY KEY,
            username TEXT NOT NULL,
            username_key TEXT NOT NULL UNIQUE,
            email TEXT NOT NULL,
            salt_hex TEXT NOT NULL,
            verifier_hex TEXT NOT NULL,
            confirmed INTEGER NOT NULL DEFAULT 0,
            failed_attempts INTEGER NOT NULL DEFAULT 0,
            locked_until INTEGER NOT NULL DEFAULT 0,
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL
        );
        CREATE TABLE idp_codes (
            sub TEXT NOT NULL REFERENCES idp_users(sub) ON DELETE CASCADE,
            kind TEXT NOT NULL,
            code_hash TEXT NOT NULL,
            expires_at INTEGER NOT NULL,
            tries_left INTEGER NOT NULL,
            created_at INTEGER NOT NULL,
            PRIMARY KEY (sub, kind)
        );
        CREATE TABLE idp_refresh_tokens (
            token_hash TEXT PRIMARY KEY,
            sub TEXT NOT NULL REFERENCES idp_users(sub) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL,
            created_at INTEGER NOT NULL
        );
        CREATE INDEX idp_refresh_tokens_sub ON idp_refresh_tokens(sub);
        CREATE TABLE idp_outbox (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            email TEXT NOT NULL,
            email_key TEXT NOT NULL,
            kind TEXT NOT NULL,
            code TEXT NOT NULL,
            created_at INTEGER NOT NULL
        );
    )SQL");
    m_db.migrate("idp-2", "CREATE TABLE idp_secrets (name TEXT PRIMARY KEY, value BLOB NOT NULL);");
    // Codes are now HMACs under a sealed key: pending ones (plain SHA-256) and the outbox kept so
    // far are dropped; whoever waits for a code asks again. Sign-in failures are per address,
    // code limits per name, and sessions carry an origin that can be revoked.
    m_db.migrate("idp-3", R"SQL(
        DELETE FROM idp_codes;
        DELETE FROM idp_outbox;
        ALTER TABLE idp_outbox ADD COLUMN sub TEXT NOT NULL DEFAULT '';
        ALTER TABLE idp_outbox ADD COLUMN expires_at INTEGER NOT NULL DEFAULT 0;
        CREATE INDEX idp_outbox_sub ON idp_outbox(sub, kind);
        CREATE TABLE idp_signin_failures (
            sub TEXT NOT NULL,
            address TEXT NOT NULL,
            failures INTEGER NOT NULL,
            locked_until INTEGER NOT NULL,
            last_failure INTEGER NOT NULL,
            PRIMARY KEY (sub, address)
        );
        CREATE TABLE idp_code_events (
            name_key TEXT NOT NULL,
            event TEXT NOT NULL,
            at INTEGER NOT NULL
        );
        CREATE INDEX idp_code_events_name ON idp_code_events(name_key, event, at);
        CREATE INDEX idp_code_events_at ON idp_code_events(at);
        CREATE TABLE idp_code_locks (
            name_key TEXT PRIMARY KEY,
            locked_until INTEGER NOT NULL
        );
        ALTER TABLE idp_refresh_tokens ADD COLUMN origin_jti TEXT NOT NULL DEFAULT '';
        CREATE TABLE idp_revoked_origins (
            origin_jti TEXT PRIMARY KEY,
            expires_at INTEGER NOT NULL
        );
    )SQL");
    // A sign-in challenge travels sealed in its secret block, so any server process of the
    // database can check the answer; answered ones are listed until they expire (single use).
    m_db.migrate("idp-4", R"SQL(
        CREATE TABLE idp_spent_challenges (
            block_hash TEXT PRIMARY KEY,
            expires_at INTEGER NOT NULL
        );
        CREATE INDEX idp_spent_challenges_at ON idp_spent_challenges(expires_at);
    )SQL");
}

// Returns true for the first use of a block hash and false for a repeat while its row is still
// listed. Rows go once expires_at is reached, so the result says nothing about whether the
// challenge itself is still in time.
bool IdpStore::spendChallenge(const std::string& blockHash, std::int64_t expiresAt, std::int64_t now) {
    return m_db.write([&](store::Connection& db) {
        store::Statement old(db, "DELETE FROM idp_spent_challenges WHERE expires_at <= ?");
        old.bind(1, now);
        old.exec();
        store::Statement ins(db, "INSERT INTO idp_spent_challenges(block_hash, expires_at) VALUES (?, ?) "
                                 "ON CONFLICT(block_hash) DO NOTHING");
        ins.bind(1, blockHash);
        ins.bind(2, expiresAt);
        // exec returns the number of changed rows: 1 when the hash was new, 0 when DO NOTHING
        // skipped a duplicate.
        return ins.exec() == 1;
    });
}

std::string IdpStore::key(const std::string& username) {
    std::string k = username;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return k;
}

// Matches on the folded name and returns unconfirmed accounts too; the caller has to look at
// `confirmed`.
std::optional<UserRecord> IdpStore::findByUsername(const std::string& username) const {
    return m_db.read([&](store::Connection& db) -> std::optional<UserRecord> {
        store::Statement q(db, std::string(kUserColumns) + "WHERE username_key = ?");
        q.bind(1, key(username));
        if (!q.executeStep())
            return std::nullopt;
        return readUser(q);
    });
}

std::optional<UserRecord> IdpStore::findBySub(const std::string& sub) const {
    return m_db.read([&](store::Connection& db) -> std::optional<UserRecord> {
        store::Statement q(db, std::string(kUserColumns) + "WHERE sub = ?");
        q.bind(1, sub);
        if (!q.executeStep())
            return std::nullopt;
        return readUser(q);
    });
}

// Returns false and changes nothing when the folded name is taken. The caller supplies `sub`, the
// salt and the verifier; a `sub` already in use is not checked here and violates the primary key
// instead.
bool IdpStore::insertUser(const UserRecord& u, std::int64_t now) {
    return m_db.write([&](store::Connection& db) {
        store::Statement exists(db, "SELECT 1 FROM idp_users WHERE username_key = ?");
        exists.bind(1, key(u.username));
        if (exists.executeStep())
            return false;
        store::Statement ins(
            db, "INSERT INTO idp_users(sub, username, username_key, email, salt_hex, verifier_hex, "
                "confirmed, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ins.bind(1, u.sub);
        ins.bind(2, u.username);
        ins.bind(3, key(u.username));
        ins.bind(4, u.email);
        ins.bind(5, u.saltHex);
        ins.bind(6, u.verifierHex);
        ins.bind(7, u.confirmed ? 1 : 0);
        ins.bind(8, now);
        ins.bind(9, now);
        ins.exec();
        // Whatever was tried on the name before it had an account does not weigh on the account.
        for (const char* sql : {"DELETE FROM idp_code_events WHERE name_key = ?",
                                "DELETE FROM idp_code_locks WHERE name_key = ?"}) {
            store::Statement del(db, sql);
            del.bind(1, key(u.username));
            del.exec();
        }
        return true;
    });
}

// Replaces the pending code of this kind, provided the name may be sent another. On TooMany the
// earlier code stays valid with its remaining tries.
CodeSend IdpStore::issueCode(const UserRecord& user, CodeKind kind, const std::string& code,
                             std::int64_t expiresAt, std::int64_t now, bool force) {
    // The hash covers the account and the kind as well as the code, so a sign-up code does not
    // pass as a recovery code or for another account. useCode must build exactly the same text.
    const std::string hash = hex(hmacSha256(codeKey(), user.sub + "\n" + kindName(kind) + "\n" + code));
    return m_db.write([&](store::Connection& db) {
        if (!spendSend(db, key(user.username), m_limits, now, force))
            return CodeSend::TooMany;
        // Has to precede the insert: (sub, kind) is the primary key and the insert has no conflict
        // clause.
        dropCodes(db, user.sub, kindName(kind));
        store::Statement up(
            db, "INSERT INTO idp_codes(sub, kind, code_hash, expires_at, tries_left, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)");
        up.bind(1, user.sub);
        up.bind(2, kindName(kind));
        up.bind(3, hash);
        up.bind(4, expiresAt);
        // At least one try, even when the configured number is zero or negative, so that a newly
        // issued code can be used.
        up.bind(5, std::max(1, m_limits.triesPerCode));
        up.bind(6, now);
        up.exec();
        // Runs even when this store keeps no outbox, which clears expired rows left by one that
        // did.
        store::Statement purge(db, "DELETE FROM idp_outbox WHERE expires_at <= ?");
        purge.bind(1, now);
        purge.exec();
        // Only the outbox holds the code in clear text; idp_codes gets the hash. Without the
        // outbox, the code exists only with the caller.
        if (m_keepOutbox) {
            store::Statement out(db, "INSERT INTO idp_outbox(email, email_key, kind, code, created_at, sub, "
                                      "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
            out.bind(1, user.email);
            out.bind(2, key(user.email));
            out.bind(3, kindName(kind));
            out.bind(4, code);
            out.bind(5, now);
            out.bind(6, user.sub);
            out.bind(7, expiresAt);
            out.exec();
        }
        return CodeSend::Sent;
    });
}

// Spends from the same per-name allowance as issueCode but stores no code, so a name without an
// account reaches TooMany after the same number of requests. It needs no code key.
CodeSend IdpStore::countPretendSend(const std::string& username, std::int64_t now) {
    return m_db.write([&](store::Connection& db) {
        return spendSend(db, key(username), m_limits, now, false) ? CodeSend::Sent : CodeSend::TooMany;
    });
}

// Checks a code and, if it fits, applies its effect in the same write. A locked name is refused
// before the code is looked at, and a missing or expired code is not counted as a failure.
// `newVerifierHex` matters only for recovery.
CodeCheck IdpStore::useCode(const UserRecord& user, CodeKind kind, const std::string& code, std::int64_t now,
                            const std::string& newVerifierHex) {
    const std::string offered = hex(hmacSha256(codeKey(), user.sub + "\n" + kindName(kind) + "\n" + code));
    const std::string& sub = user.sub;
    return m_db.write([&](store::Connection& db) {
        if (codesLocked(db, key(user.username), now))
            return CodeCheck::Locked;
        store::Statement q(
            db, "SELECT code_hash, expires_at, tries_left FROM idp_codes WHERE sub = ? AND kind = ?");
        q.bind(1, sub);
        q.bind(2, kindName(kind));
        if (!q.executeStep())
            return CodeCheck::Missing;
        const std::string hash = q.getColumn(0).getString();
        const std::int64_t expiresAt = q.getColumn(1).getInt64();
        const int triesLeft = q.getColumn(2).getInt();
        // Finishes the SELECT before the same row is deleted or updated; the values needed were
        // copied out above.
        q.reset();

        if (expiresAt <= now) {
            dropCodes(db, sub, kindName(kind));
            return CodeCheck::Missing;
        }
        // CRYPTO_memcmp takes the same time wherever the first difference lies, but it reads the
        // given length from both buffers, so the sizes are compared first.
        const bool same =
            hash.size() == offered.size() && CRYPTO_memcmp(hash.data(), offered.data(), hash.size()) == 0;
        if (!same) {
            // triesLeft was read before this failure, so 1 means that this was the last try. With
            // three tries, the wrong codes see 3, 2 and 1, and the third one deletes the code.
            if (triesLeft <= 1) {
                dropCodes(db, sub, kindName(kind));
            } else {
                store::Statement dec(
                    db, "UPDATE idp_codes SET tries_left = tries_left - 1 WHERE sub = ? AND kind = ?");
                dec.bind(1, sub);
                dec.bind(2, kindName(kind));
                dec.exec();
            }
            // Counts against the name as well as the code, so asking for a new code, which
            // restores its tries, does not reset the hourly total. Reaching that total also drops
            // the account's codes of the other kind.
            countFailure(db, key(user.username), sub, m_limits, now);
            return CodeCheck::Mismatch;
        }
        // Dropped before the effect is applied, so a code is accepted once.
        dropCodes(db, sub, kindName(kind));
        if (kind == CodeKind::SignUp) {
            store::Statement c(db, "UPDATE idp_users SET confirmed = 1, updated_at = ? WHERE sub = ?");
            c.bind(1, now);
            c.bind(2, sub);
            c.exec();
        } else {
            // The salt is left alone, so the new verifier must have been computed with the
            // account's existing salt. Recovery does not set `confirmed` either.
            store::Statement c(db, "UPDATE idp_users SET verifier_hex = ?, updated_at = ? WHERE sub = ?");
            c.bind(1, newVerifierHex);
            c.bind(2, now);
            c.bind(3, sub);
            c.exec();
            // Clears the failures from all addresses, so a lockout earned with the old password
            // does not block the new one.
            store::Statement f(db, "DELETE FROM idp_signin_failures WHERE sub = ?");
            f.bind(1, sub);
            f.exec();
            // A new password ends the sessions made with the old one.
            revokeSessionsOf(db, sub, now + TokenService::kTokenLifetimeSeconds, now);
        }
        return CodeCheck::Accepted;
    });
}

// The counterpart of useCode for a name without an account: wrong codes add up and lock the name
// by the same rules. The empty `sub` tells countFailure that there are no codes to void.
CodeCheck IdpStore::failPretendCode(const std::string& username, std::int64_t now) {
    return m_db.write([&](store::Connection& db) {
        if (codesLocked(db, key(username), now))
            return CodeCheck::Locked;
        countFailure(db, key(username), {}, m_limits, now);
        return CodeCheck::Mismatch;
    });
}

// Books the attempt as a failure before its outcome is known, so parallel guesses cannot all pass
// on the same old count. clearFailures removes the row again after a success. The result says
// whether the attempt may go on and until when the pair is now locked, 0 meaning not at all.
IdpStore::Attempt IdpStore::beginAttempt(const std::string& sub, const std::string& address,
                                         std::int64_t now) {
    return m_db.write([&](store::Connection& db) -> Attempt {
        // A row goes only when its lock has ended and its last failure is at least an hour old;
        // until then the count keeps growing across locks.
        store::Statement forget(
            db, "DELETE FROM idp_signin_failures WHERE locked_until <= ? AND last_failure <= ?");
        forget.bind(1, now);
        forget.bind(2, now - kFailureMemorySeconds);
        forget.exec();
        store::Statement q(
            db, "SELECT failures, locked_until FROM idp_signin_failures WHERE sub = ? AND address = ?");
        q.bind(1, sub);
        q.bind(2, address);
        int failures = 1;
        if (q.executeStep()) {
            // Returns without writing, so attempts made during a lock neither extend it nor raise
            // the count.
            if (q.getColumn(1).getInt64() > now)
                return Attempt{false, 0};
            failures = q.getColumn(0).getInt() + 1;
        }
        q.reset();
        std::int64_t lockedUntil = 0;
        if (failures >= kLockoutThreshold) {
            // The lock doubles with each failure from the threshold on: 5, 10, 20 and so on up to
            // 640 seconds, after which 5 << 8 = 1280 is cut to 900. Capping the shift at 20 keeps
            // it in range however large the count grows.
            const int doublings = std::min(failures - kLockoutThreshold, 20);
            lockedUntil = now + std::min(kFirstLockSeconds << doublings, kMaxLockSeconds);
        }
        store::Statement up(
            db, "INSERT INTO idp_signin_failures(sub, address, failures, locked_until, last_failure) "
                "VALUES (?, ?, ?, ?, ?) ON CONFLICT(sub, address) DO UPDATE SET failures = excluded.failures, "
                "locked_until = excluded.locked_until, last_failure = excluded.last_failure");
        up.bind(1, sub);
        up.bind(2, address);
        up.bind(3, failures);
        up.bind(4, lockedUntil);
        up.bind(5, now);
        up.exec();
        return Attempt{true, lockedUntil};
    });
}

// Only looks: unlike beginAttempt, it counts nothing and creates no row.
bool IdpStore::signInLocked(const std::string& sub, const std::string& address, std::int64_t now) const {
    return m_db.read([&](store::Connection& db) {
        store::Statement q(
            db, "SELECT 1 FROM idp_signin_failures WHERE sub = ? AND address = ? AND locked_until > ?");
        q.bind(1, sub);
        q.bind(2, address);
        q.bind(3, now);
        return q.executeStep();
    });
}

// Affects this address alone; failures of the same account from elsewhere keep their count and
// lock.
void IdpStore::clearFailures(const std::string& sub, const std::string& address) {
    m_db.write([&](store::Connection& db) {
        store::Statement del(db, "DELETE FROM idp_signin_failures WHERE sub = ? AND address = ?");
        del.bind(1, sub);
        del.bind(2, address);
        del.exec();
    });
}

// Takes the hash of the token, which is also the primary key, so the token itself is not stored
// here. Expired tokens of all accounts are cleared on the way.
void IdpStore::addRefreshToken(const std::string& tokenHash, const std::string& sub,
                               const std::string& originJti, std::int64_t expiresAt, std::int64_t now) {
    m_db.write([&](store::Connection& db) {
        store::Statement purge(db, "DELETE FROM idp_refresh_tokens WHERE expires_at <= ?");
        purge.bind(1, now);
        purge.exec();
        store::Statement ins(
            db, "INSERT INTO idp_refresh_tokens(token_hash, sub, expires_at, created_at, origin_jti) "
                "VALUES (?, ?, ?, ?, ?)");
        ins.bind(1, tokenHash);
        ins.bind(2, sub);
        ins.bind(3, expiresAt);
        ins.bind(4, now);
        ins.bind(5, originJti);
        ins.exec();
    });
}

// Returns an expired token as well if it has not been purged yet, so the caller must compare the
// returned expiry with the current time.
std::optional<IdpStore::RefreshLookup> IdpStore::findRefreshToken(const std::string& tokenHash) const {
    return m_db.read([&](store::Connection& db) -> std::optional<RefreshLookup> {
        store::Statement q(
            db, "SELECT sub, expires_at, origin_jti FROM idp_refresh_tokens WHERE token_hash = ?");
        q.bind(1, tokenHash);
        if (!q.executeStep())
            return std::nullopt;
        return RefreshLookup{q.getColumn(0).getString(), q.getColumn(1).getInt64(),
                             q.getColumn(2).getString()};
    });
}

// Fills in an origin for a row that has none, such as one that existed before the column was
// added. The condition on the empty string keeps a recorded origin from being overwritten.
void IdpStore::setOrigin(const std::string& tokenHash, const std::string& originJti) {
    m_db.write([&](store::Connection& db) {
        store::Statement up(
            db, "UPDATE idp_refresh_tokens SET origin_jti = ? WHERE token_hash = ? AND origin_jti = ''");
        up.bind(1, originJti);
        up.bind(2, tokenHash);
        up.exec();
    });
}

// Ends one session and returns false if the token is unknown, for instance when it was already
// revoked. `revokedUntil` should reach past the expiry of the tokens issued under the origin,
// since the revocation stops counting then.
bool IdpStore::revokeRefreshToken(const std::string& tokenHash, std::int64_t revokedUntil, std::int64_t now) {
    return m_db.write([&](store::Connection& db) {
        store::Statement purge(db, "DELETE FROM idp_revoked_origins WHERE expires_at <= ?");
        purge.bind(1, now);
        purge.exec();
        store::Statement q(db, "SELECT origin_jti FROM idp_refresh_tokens WHERE token_hash = ?");
        q.bind(1, tokenHash);
        if (!q.executeStep())
            return false;
        // Copied before the delete below, which removes the row holding it.
        const std::string origin = q.getColumn(0).getString();
        q.reset();
        revokeOrigin(db, origin, revokedUntil);
        store::Statement del(db, "DELETE FROM idp_refresh_tokens WHERE token_hash = ?");
        del.bind(1, tokenHash);
        del.exec();
        return true;
    });
}

// `alsoOrigin` covers a session whose refresh token row is already gone and which the lookup by
// account would therefore miss. An empty one is ignored.
void IdpStore::revokeAllSessions(const std::string& sub, std::int64_t revokedUntil, std::int64_t now,
                                 const std::string& alsoOrigin) {
    m_db.write([&](store::Connection& db) {
        revokeSessionsOf(db, sub, revokedUntil, now);
        revokeOrigin(db, alsoOrigin, revokedUntil);
    });
}

// Compares the expiry itself because old entries are deleted only when a later revocation runs.
bool IdpStore::originRevoked(const std::string& originJti, std::int64_t now) const {
    return m_db.read([&](store::Connection& db) {
        store::Statement q(db, "SELECT 1 FROM idp_revoked_origins WHERE origin_jti = ? AND expires_at > ?");
        q.bind(1, originJti);
        q.bind(2, now);
        return q.executeStep();
    });
}

// Lists unexpired codes, newest first by id. The filter is folded with key(), as the stored
// email_key was, so case does not matter. SQLite treats a negative LIMIT as no limit.
std::vector<OutboxItem> IdpStore::outbox(const std::string& emailFilter, int limit, std::int64_t now) const {
    return m_db.read([&](store::Connection& db) {
        std::vector<OutboxItem> items;
        store::Statement q(db,
                            emailFilter.empty()
                                ? "SELECT email, kind, code, created_at FROM idp_outbox WHERE expires_at > ? "
                                  "ORDER BY id DESC LIMIT ?"
                                : "SELECT email, kind, code, created_at FROM idp_outbox WHERE expires_at > ? "
                                  "AND email_key = ? "
                                  "ORDER BY id DESC LIMIT ?");
        // The position of the limit depends on the filter: parameter 3 with an address, 2 without.
        int i = 1;
        q.bind(i++, now);
        if (!emailFilter.empty())
            q.bind(i++, key(emailFilter));
        q.bind(i, limit);
        while (q.executeStep())
            items.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(),
                             q.getColumn(2).getString(), isoTime(q.getColumn(3).getInt64())});
        return items;
    });
}

} // namespace sanvira::server::idp
