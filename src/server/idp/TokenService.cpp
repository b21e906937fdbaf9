/*
 * Signs and checks JSON Web Tokens with one RSA key that is kept in the database. The constructor
 * loads that key, seals it or creates it, and fills the key, its id and the public JWK that the
 * other methods read. Issuing builds the claims and hands them to the signer. Checking first goes
 * through signedPayload, which tests shape, header and signature, and then tests the claims that
 * tell ID tokens from access tokens. At the end, authenticate takes a bearer token from an HTTP
 * request and passes it to the ID token check.
 */
#include "idp/TokenService.h"
#include "idp/Encoding.h"
#include "encoding/Base64.h"
#include "rest/Secrets.h"
#include "store/Database.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace sanvira::server {

namespace {

// Stateless deleter, so the smart pointer below frees the key on an early return or a throw as
// well.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// Writes the key as unencrypted PEM (no cipher, no passphrase), so the result must be sealed
// before it is stored.
std::string privatePem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot encode the signing key");
    // The pointer refers to the BIO's own buffer, so the text is copied into a string before the
    // BIO is freed at the end of the function.
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    std::string pem(data, static_cast<std::size_t>(len));
    return pem;
}

// Parses the PEM in place: the BIO does not copy the text, so it must not outlive the string. A
// key that is not RSA is refused, because signing as RS256 and the n and e of the JWK depend on
// it.
Pkey readPem(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw std::runtime_error("the stored signing key cannot be read");
    return key;
}

// Returns a key parameter as unsigned big-endian bytes without leading zeros, the form a JWK
// encodes. For example, an exponent of 65537 gives the three bytes 01 00 01, which is "AQAB" in
// base64.
std::string bnBytes(EVP_PKEY* key, const char* name) {
    // Must start as null: OpenSSL then allocates the number itself, and it has to be freed here.
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        throw std::runtime_error("cannot read the signing key");
    std::string out(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(bn);
    return out;
}

std::string uuidKid() {
    return idp::randomUuid();
}

// Parses without exceptions (the last argument), so malformed text gives nullopt, as does valid
// JSON that is not an object, such as an array or a number.
std::optional<Json> parseObject(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    return j;
}

// A missing key or a value of another type counts as a mismatch instead of throwing. An "aud"
// given as an array is therefore refused even if it holds the expected text.
bool isString(const Json& obj, const char* key, const std::string& expected) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

} // namespace

struct TokenService::Impl {
    ServerContext& ctx;
    Pkey key;
    std::string kid;
    Json jwk;

    explicit Impl(ServerContext& c) : ctx(c) {}

    // Builds header.payload.signature, where the signature covers the two encoded parts and the
    // dot between them. The kid in the header must be the one signedPayload compares with, or the
    // server would refuse its own tokens.
    std::string sign(const Json& payload) const {
        Json header = Json::object();
        header["kid"] = kid;
        header["alg"] = "RS256";
        const std::string input =
            base64::encode(header.dump(), base64::kUrl) + "." + base64::encode(payload.dump(), base64::kUrl);
        MdCtx md(EVP_MD_CTX_new());
        std::size_t len = 0;
        // With a null output buffer this call signs nothing and only reports the room a signature
        // needs, 256 bytes for a 2048-bit key.
        if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
            EVP_DigestSign(md.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()),
                           input.size()) != 1)
            throw std::runtime_error("token signing failed");
        std::string sig(len, '\0');
        if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                           reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
            throw std::runtime_error("token signing failed");
        // The second call sets len to the bytes really written, which may be fewer than the size
        // reported first.
        sig.resize(len);
        return input + "." + base64::encode(sig, base64::kUrl);
    }

    // The results are compared with 1 because OpenSSL can report an error as a negative number,
    // which would count as true in a plain test.
    bool verifySignature(std::string_view signingInput, const std::string& sig) const {
        MdCtx md(EVP_MD_CTX_new());
        return md && EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
               EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                reinterpret_cast<const unsigned char*>(signingInput.data()),
                                signingInput.size()) == 1;
    }
};

TokenService::TokenService(ServerContext& ctx) : d(std::make_unique<Impl>(ctx)) {
    ctx.db->migrate("idp-keys-1", R"SQL(
        CREATE TABLE idp_signing_keys (
            kid TEXT PRIMARY KEY,
            private_key_pem TEXT NOT NULL,
            created_at INTEGER NOT NULL
        );
    )SQL");

    // The new column is NULL in rows written before it existed, which is how the code below
    // recognises a key still to be sealed.
    ctx.db->migrate("idp-keys-2", "ALTER TABLE idp_signing_keys ADD COLUMN sealed_key BLOB;");
    // Secrets already set in the context are kept; otherwise they are made here and left there for
    // other users of the context.
    if (!ctx.secrets)
        ctx.secrets = std::make_shared<rest::Secrets>(ctx.options.keyFile.empty()
                                                          ? rest::Secrets::defaultKeyFile(ctx.options.dbPath)
                                                          : ctx.options.keyFile);
    const rest::Secrets& secrets = *ctx.secrets;
    // Ties a sealed key to its kid. Sealing and opening both pass this text, so a change to it
    // must take the keys already stored into account.
    const auto sealContext = [](const std::string& kid) { return "idp:signing-key:" + kid; };

    bool resealed = false;
    const bool sqlite = ctx.db->engine() == store::Engine::sqlite;
    const int secureDelete = sqlite ? ctx.db->read([](store::Connection& db) {
        store::Statement q(db, "PRAGMA secure_delete");
        q.executeStep();
        return q.getColumn(0).getInt();
    })
                                    : 0;
    // Ends in one of three ways: a sealed key is opened, a clear one is sealed, or a new one is
    // made. Each returns the kid with the clear PEM. Only the oldest row is used if there are
    // several.
    auto [kid, pem] = ctx.db->write([&](store::Connection& db) {
        store::Statement q(db, "SELECT kid, private_key_pem, sealed_key FROM idp_signing_keys "
                                "ORDER BY created_at LIMIT 1");
        if (q.executeStep()) {
            std::pair found{q.getColumn(0).getString(), q.getColumn(1).getString()};
            const store::Column sealed = q.getColumn(2);
            if (!sealed.isNull()) {
                auto opened = secrets.open(std::string(static_cast<const char*>(sealed.getBlob()),
                                                       static_cast<std::size_t>(sealed.getBytes())),
                                           sealContext(found.first));
                // Throws rather than falling through to a new key: tokens already issued carry the
                // old kid and would then all be refused.
                if (!opened)
                    throw std::runtime_error(
                        "the token-signing key does not open with the secrets key (another --key-file?)");
                found.second = std::move(*opened);
                return found;
            }
            // Ends the SELECT before its row is updated; the values needed were already copied
            // into found.
            q.reset();
            // Kept in the clear by an older server: sealed now, and the clear text overwritten
            // (secure_delete) and checkpointed out of the write-ahead log.
            const std::string sealedNow = secrets.seal(found.second, sealContext(found.first));
            resealed = true;
            if (sqlite)
                db.exec("PRAGMA secure_delete=ON");
            store::Statement up(
                db, "UPDATE idp_signing_keys SET sealed_key = ?, private_key_pem = '' WHERE kid = ?");
            up.bind(1, sealedNow.data(), static_cast<int>(sealedNow.size()));
            up.bind(2, found.first);
            up.exec();
            return found;
        }
        // Made once: tokens stay valid across restarts of a server on the same database.
        Pkey fresh(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
        if (!fresh)
            throw std::runtime_error("cannot create the signing key");
        // From here on the clear PEM goes only to the caller; the row gets an empty
        // private_key_pem, since that column is NOT NULL.
        std::pair made{uuidKid(), privatePem(fresh.get())};
        const std::string sealedNew = secrets.seal(made.second, sealContext(made.first));
        store::Statement ins(db,
                              "INSERT INTO idp_signing_keys(kid, private_key_pem, sealed_key, created_at) "
                              "VALUES (?, '', ?, ?)");
        ins.bind(1, made.first);
        ins.bind(2, sealedNew.data(), static_cast<int>(sealedNew.size()));
        ins.bind(3, static_cast<std::int64_t>(std::time(nullptr)));
        ins.exec();
        return made;
    });
    // Done after the write has returned, because SQLite refuses a checkpoint on a connection that
    // is inside a write transaction.
    if (resealed && sqlite)
        ctx.db->read([&](store::Connection& db) {
            db.exec("PRAGMA secure_delete=" + std::to_string(secureDelete));
            store::Statement checkpoint(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            while (checkpoint.executeStep()) {
            }
        });
    d->kid = kid;
    d->key = readPem(pem);
    // Must follow readPem, which needs the text. Unlike a plain memset, this wipe is not optimised
    // away.
    OPENSSL_cleanse(pem.data(), pem.size());

    // Holds only the public numbers n and e, so it can be published. Its kid matches the token
    // header, which lets a client pick the right key.
    d->jwk = Json::object();
    d->jwk["alg"] = "RS256";
    d->jwk["e"] = base64::encode(bnBytes(d->key.get(), OSSL_PKEY_PARAM_RSA_E), base64::kUrl);
    d->jwk["kid"] = d->kid;
    d->jwk["kty"] = "RSA";
    d->jwk["n"] = base64::encode(bnBytes(d->key.get(), OSSL_PKEY_PARAM_RSA_N), base64::kUrl);
    d->jwk["use"] = "sig";
}

// Defined here because Impl is complete only in this file, and destroying the unique_ptr needs the
// full type.
TokenService::~TokenService() = default;

const std::string& TokenService::keyId() const {
    return d->kid;
}

// Nothing is looked up: sub and email are written as given and email_verified is always true. The
// time is in seconds, and the random jti keeps two tokens of the same second apart.
std::string TokenService::issueIdToken(const std::string& sub, const std::string& email, std::int64_t now,
                                       const std::string& originJti) const {
    Json p = Json::object();
    p["sub"] = sub;
    p["email_verified"] = true;
    p["iss"] = d->ctx.issuer();
    p["cognito:username"] = sub;
    p["aud"] = d->ctx.options.clientId;
    p["event_id"] = idp::randomUuid();
    p["token_use"] = "id";
    p["auth_time"] = now;
    p["exp"] = now + kTokenLifetimeSeconds;
    p["iat"] = now;
    p["jti"] = idp::randomUuid();
    p["email"] = email;
    if (!originJti.empty())
        p["origin_jti"] = originJti;
    return d->sign(p);
}

// The e-mail argument is ignored. This token carries client_id instead of aud, and its token_use
// is "access", so verifyIdToken refuses it, just as verifyAccessToken refuses an ID token.
std::string TokenService::issueAccessToken(const std::string& sub, const std::string&, std::int64_t now,
                                           const std::string& originJti) const {
    Json p = Json::object();
    p["sub"] = sub;
    p["iss"] = d->ctx.issuer();
    p["client_id"] = d->ctx.options.clientId;
    p["event_id"] = idp::randomUuid();
    p["token_use"] = "access";
    p["scope"] = "aws.cognito.signin.user.admin";
    p["auth_time"] = now;
    p["exp"] = now + kTokenLifetimeSeconds;
    p["iat"] = now;
    p["jti"] = idp::randomUuid();
    p["username"] = sub;
    if (!originJti.empty())
        p["origin_jti"] = originJti;
    return d->sign(p);
}

// The payload of a token signed with our key (RS256 and our kid only: "none", HS256 with the
// public key as secret and the like are refused), before its claims are read.
std::optional<Json> TokenService::signedPayload(std::string_view jwt) const {
    // Checked before any decoding, to bound the work: 16384 bytes still pass, 16385 do not.
    if (jwt.size() > 16 * 1024)
        return std::nullopt;
    const auto dot1 = jwt.find('.');
    if (dot1 == std::string_view::npos)
        return std::nullopt;
    const auto dot2 = jwt.find('.', dot1 + 1);
    // Exactly two dots are required. For "a.b.c" they are at 1 and 3, so the parts are "a", "b"
    // and "c", and the signed text is "a.b".
    if (dot2 == std::string_view::npos || jwt.find('.', dot2 + 1) != std::string_view::npos)
        return std::nullopt;

    const auto headerText = base64::decode(jwt.substr(0, dot1), base64::kUrl);
    const auto payloadText = base64::decode(jwt.substr(dot1 + 1, dot2 - dot1 - 1), base64::kUrl);
    const auto sig = base64::decode(jwt.substr(dot2 + 1), base64::kUrl);
    if (!headerText.ok() || !payloadText.ok() || !sig.ok())
        return std::nullopt;
    const auto header = parseObject(headerText.bytes);
    if (!header || !isString(*header, "alg", "RS256") || !isString(*header, "kid", d->kid))
        return std::nullopt;
    // Checks the encoded text as received, not the parsed JSON written out again, which could
    // differ in key order or spacing.
    if (!d->verifySignature(jwt.substr(0, dot2), sig.bytes))
        return std::nullopt;
    return parseObject(payloadText.bytes);
}

namespace {
// The end is exclusive: with exp 1000 a token passes at 999 and fails at 1000. A missing exp or
// one that is not an integer counts as expired.
bool unexpired(const Json& payload, std::int64_t now) {
    const auto exp = payload.find("exp");
    return exp != payload.end() && exp->is_number_integer() && exp->get<std::int64_t>() > now;
}
} // namespace

std::optional<Identity> TokenService::verifyIdToken(std::string_view jwt, std::int64_t now) const {
    const auto payload = signedPayload(jwt);
    if (!payload || !unexpired(*payload, now))
        return std::nullopt;
    if (!isString(*payload, "iss", d->ctx.issuer()) || !isString(*payload, "aud", d->ctx.options.clientId) ||
        !isString(*payload, "token_use", "id"))
        return std::nullopt;
    const auto sub = payload->find("sub");
    const auto email = payload->find("email");
    if (sub == payload->end() || !sub->is_string() || sub->get_ref<const std::string&>().empty() ||
        email == payload->end() || !email->is_string())
        return std::nullopt;
    return Identity{sub->get<std::string>(), email->get<std::string>()};
}

// Sets expired only for a token that is valid in every other respect, so the caller can tell an
// old token from a bad one. The expiry test must therefore stay last.
std::optional<AccessClaims> TokenService::verifyAccessToken(std::string_view jwt, std::int64_t now,
                                                            bool& expired) const {
    expired = false;
    const auto payload = signedPayload(jwt);
    if (!payload)
        return std::nullopt;
    if (!isString(*payload, "iss", d->ctx.issuer()) ||
        !isString(*payload, "client_id", d->ctx.options.clientId) ||
        !isString(*payload, "token_use", "access"))
        return std::nullopt;
    const auto sub = payload->find("sub");
    const auto iat = payload->find("iat");
    if (sub == payload->end() || !sub->is_string() || sub->get_ref<const std::string&>().empty() ||
        iat == payload->end() || !iat->is_number_integer())
        return std::nullopt;
    if (!unexpired(*payload, now)) {
        expired = true;
        return std::nullopt;
    }
    AccessClaims claims;
    claims.sub = sub->get<std::string>();
    claims.issuedAt = iat->get<std::int64_t>();
    // Optional, as tokens issued without an origin lack it. Revocation is not looked up here; the
    // origin is handed to the caller.
    if (const auto origin = payload->find("origin_jti"); origin != payload->end() && origin->is_string())
        claims.originJti = origin->get<std::string>();
    return claims;
}

Json TokenService::jwks() const {
    Json keys = Json::array();
    keys.push_back(d->jwk);
    Json out = Json::object();
    out["keys"] = keys;
    return out;
}

// Accepts ID tokens only. A missing token service or header gives nullopt, just like a token that
// fails the check.
std::optional<Identity> authenticate(const ServerContext& ctx, const httplib::Request& req) {
    if (!ctx.tokens)
        return std::nullopt;
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    // Refuses a header with nothing after the scheme and keeps the index in the loop below within
    // range.
    if (header.size() <= scheme.size())
        return std::nullopt;
    // The scheme is matched in any case. The cast is needed because tolower is undefined for
    // negative char values.
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i])
            return std::nullopt;
    // A view into header, which lives until the return; the Identity returned holds its own
    // strings.
    std::string_view token(header);
    token.remove_prefix(scheme.size());
    // Extra spaces are dropped at both ends. If nothing is left, signedPayload refuses the empty
    // token for lack of a dot.
    while (!token.empty() && token.front() == ' ')
        token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ')
        token.remove_suffix(1);
    return ctx.tokens->verifyIdToken(token, static_cast<std::int64_t>(std::time(nullptr)));
}

} // namespace sanvira::server
