#include "idp/IdpStore.h"
#include "idp/Encoding.h"
#include "store/Database.h"

#include <algorithm>
#include <ctime>

namespace sanvira::server::idp {

namespace {

constexpr std::int64_t kFirstLockSeconds = 5;
constexpr std::int64_t kMaxLockSeconds = 15 * 60;

UserRecord readUser(SQLite::Statement& q) {
    UserRecord u;
    u.sub = q.getColumn(0).getString();
    u.username = q.getColumn(1).getString();
    u.email = q.getColumn(2).getString();
    u.saltHex = q.getColumn(3).getString();
    u.verifierHex = q.getColumn(4).getString();
    u.confirmed = q.getColumn(5).getInt() != 0;
    u.failedAttempts = q.getColumn(6).getInt();
    u.lockedUntil = q.getColumn(7).getInt64();
    return u;
}

constexpr const char* kUserColumns = "SELECT sub, username, email, salt_hex, verifier_hex, confirmed, "
                                     "failed_attempts, locked_until FROM idp_users ";

std::string isoTime(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

} // namespace

const char* kindName(CodeKind kind) {
    return kind == CodeKind::SignUp ? "signup" : "recovery";
}

IdpStore::IdpStore(Database& db) : m_db(db) {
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
    m_decoySecret = m_db.write([](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT value FROM idp_secrets WHERE name = 'decoy'");
        if (q.executeStep()) {
            const auto& c = q.getColumn(0);
            return std::string(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
        }
        const std::string secret = randomBytes(32);
        SQLite::Statement ins(db, "INSERT INTO idp_secrets(name, value) VALUES ('decoy', ?)");
        ins.bind(1, secret.data(), static_cast<int>(secret.size()));
        ins.exec();
        return secret;
    });
}

std::string IdpStore::key(const std::string& username) {
    std::string k = username;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return k;
}

std::optional<UserRecord> IdpStore::findByUsername(const std::string& username) const {
    return m_db.read([&](SQLite::Database& db) -> std::optional<UserRecord> {
        SQLite::Statement q(db, std::string(kUserColumns) + "WHERE username_key = ?");
        q.bind(1, key(username));
        if (!q.executeStep())
            return std::nullopt;
        return readUser(q);
    });
}

std::optional<UserRecord> IdpStore::findBySub(const std::string& sub) const {
    return m_db.read([&](SQLite::Database& db) -> std::optional<UserRecord> {
        SQLite::Statement q(db, std::string(kUserColumns) + "WHERE sub = ?");
        q.bind(1, sub);
        if (!q.executeStep())
            return std::nullopt;
        return readUser(q);
    });
}

bool IdpStore::insertUser(const UserRecord& u, std::int64_t now) {
    return m_db.write([&](SQLite::Database& db) {
        SQLite::Statement exists(db, "SELECT 1 FROM idp_users WHERE username_key = ?");
        exists.bind(1, key(u.username));
        if (exists.executeStep())
            return false;
        SQLite::Statement ins(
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
        return true;
    });
}

void IdpStore::issueCode(const UserRecord& user, CodeKind kind, const std::string& code,
                         std::int64_t expiresAt, std::int64_t now) {
    m_db.write([&](SQLite::Database& db) {
        SQLite::Statement up(db,
                             "INSERT OR REPLACE INTO idp_codes(sub, kind, code_hash, expires_at, tries_left, "
                             "created_at) VALUES (?, ?, ?, ?, ?, ?)");
        up.bind(1, user.sub);
        up.bind(2, kindName(kind));
        up.bind(3, sha256Hex(code));
        up.bind(4, expiresAt);
        up.bind(5, kCodeTries);
        up.bind(6, now);
        up.exec();
        SQLite::Statement out(
            db, "INSERT INTO idp_outbox(email, email_key, kind, code, created_at) VALUES (?, ?, ?, ?, ?)");
        out.bind(1, user.email);
        out.bind(2, key(user.email));
        out.bind(3, kindName(kind));
        out.bind(4, code);
        out.bind(5, now);
        out.exec();
    });
}

CodeCheck IdpStore::useCode(const std::string& sub, CodeKind kind, const std::string& code, std::int64_t now,
                            const std::string& newVerifierHex) {
    return m_db.write([&](SQLite::Database& db) {
        SQLite::Statement q(
            db, "SELECT code_hash, expires_at, tries_left FROM idp_codes WHERE sub = ? AND kind = ?");
        q.bind(1, sub);
        q.bind(2, kindName(kind));
        if (!q.executeStep())
            return CodeCheck::Missing;
        const std::string hash = q.getColumn(0).getString();
        const std::int64_t expiresAt = q.getColumn(1).getInt64();
        const int triesLeft = q.getColumn(2).getInt();
        q.reset();

        SQLite::Statement del(db, "DELETE FROM idp_codes WHERE sub = ? AND kind = ?");
        del.bind(1, sub);
        del.bind(2, kindName(kind));
        if (expiresAt <= now) {
            del.exec();
            return CodeCheck::Missing;
        }
        if (hash != sha256Hex(code)) {
            if (triesLeft <= 1) {
                del.exec();
            } else {
                SQLite::Statement dec(
                    db, "UPDATE idp_codes SET tries_left = tries_left - 1 WHERE sub = ? AND kind = ?");
                dec.bind(1, sub);
                dec.bind(2, kindName(kind));
                dec.exec();
            }
            return CodeCheck::Mismatch;
        }
        del.exec();
        if (kind == CodeKind::SignUp) {
            SQLite::Statement c(db, "UPDATE idp_users SET confirmed = 1, updated_at = ? WHERE sub = ?");
            c.bind(1, now);
            c.bind(2, sub);
            c.exec();
        } else {
            SQLite::Statement c(
                db, "UPDATE idp_users SET verifier_hex = ?, failed_attempts = 0, locked_until = 0, "
                    "updated_at = ? WHERE sub = ?");
            c.bind(1, newVerifierHex);
            c.bind(2, now);
            c.bind(3, sub);
            c.exec();
            // A new password ends the sessions made with the old one.
            SQLite::Statement r(db, "DELETE FROM idp_refresh_tokens WHERE sub = ?");
            r.bind(1, sub);
            r.exec();
        }
        return CodeCheck::Accepted;
    });
}

IdpStore::Attempt IdpStore::beginAttempt(const std::string& sub, std::int64_t now) {
    return m_db.write([&](SQLite::Database& db) -> Attempt {
        SQLite::Statement q(db, "SELECT failed_attempts, locked_until FROM idp_users WHERE sub = ?");
        q.bind(1, sub);
        if (!q.executeStep())
            return {};
        if (q.getColumn(1).getInt64() > now)
            return Attempt{false, 0};
        const int failures = q.getColumn(0).getInt() + 1;
        q.reset();
        std::int64_t lockedUntil = 0;
        if (failures >= kLockoutThreshold) {
            const int doublings = std::min(failures - kLockoutThreshold, 20);
            lockedUntil = now + std::min(kFirstLockSeconds << doublings, kMaxLockSeconds);
        }
        SQLite::Statement up(db, "UPDATE idp_users SET failed_attempts = ?, locked_until = ? WHERE sub = ?");
        up.bind(1, failures);
        up.bind(2, lockedUntil);
        up.bind(3, sub);
        up.exec();
        return Attempt{true, lockedUntil};
    });
}

void IdpStore::clearFailures(const std::string& sub) {
    m_db.write([&](SQLite::Database& db) {
        SQLite::Statement up(db,
                             "UPDATE idp_users SET failed_attempts = 0, locked_until = 0 WHERE sub = ? AND "
                             "(failed_attempts <> 0 OR locked_until <> 0)");
        up.bind(1, sub);
        up.exec();
    });
}

void IdpStore::addRefreshToken(const std::string& tokenHash, const std::string& sub, std::int64_t expiresAt,
                               std::int64_t now) {
    m_db.write([&](SQLite::Database& db) {
        SQLite::Statement purge(db, "DELETE FROM idp_refresh_tokens WHERE expires_at <= ?");
        purge.bind(1, now);
        purge.exec();
        SQLite::Statement ins(
            db,
            "INSERT INTO idp_refresh_tokens(token_hash, sub, expires_at, created_at) VALUES (?, ?, ?, ?)");
        ins.bind(1, tokenHash);
        ins.bind(2, sub);
        ins.bind(3, expiresAt);
        ins.bind(4, now);
        ins.exec();
    });
}

std::optional<IdpStore::RefreshLookup> IdpStore::findRefreshToken(const std::string& tokenHash) const {
    return m_db.read([&](SQLite::Database& db) -> std::optional<RefreshLookup> {
        SQLite::Statement q(db, "SELECT sub, expires_at FROM idp_refresh_tokens WHERE token_hash = ?");
        q.bind(1, tokenHash);
        if (!q.executeStep())
            return std::nullopt;
        return RefreshLookup{q.getColumn(0).getString(), q.getColumn(1).getInt64()};
    });
}

std::vector<OutboxItem> IdpStore::outbox(const std::string& emailFilter, int limit) const {
    return m_db.read([&](SQLite::Database& db) {
        std::vector<OutboxItem> items;
        SQLite::Statement q(
            db, emailFilter.empty()
                    ? "SELECT email, kind, code, created_at FROM idp_outbox ORDER BY id DESC LIMIT ?"
                    : "SELECT email, kind, code, created_at FROM idp_outbox WHERE email_key = ? "
                      "ORDER BY id DESC LIMIT ?");
        int i = 1;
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
