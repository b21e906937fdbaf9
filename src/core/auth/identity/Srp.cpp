/*
 * Implements both sides of the user pool's SRP password check on OpenSSL. The client shows that it
 * knows the password by signing the server's secret block, and the server checks the signature
 * with only a verifier. Each side computes the same S by its own formula, then uses the shared
 * deriveKey and claimMac, so a change to padding, hashing or field order there affects both.
 * Client fixes its secret and public value on construction, as does Server, which resume() can
 * rebuild from stored hex. Unusable protocol values raise SrpError, while a wrong or malformed
 * signature makes verifySignature return false.
 */
#include "auth/identity/Srp.h"
#include "encoding/Base64.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace srp {

namespace {

// RFC 5054, 3072-bit group (the same prime as RFC 3526 group 15).
constexpr const char* kNHex =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3"
    "CD3A4"
    "31B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F2"
    "4117C4"
    "B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED"
    "52907709"
    "6966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2"
    "BCBF695"
    "5817183995497CEA956AE515D2261898FA051015728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8A"
    "EA71575D"
    "060C7DB3970F85A6E1E4C7ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A6452"
    "1F2B181"
    "77B200CBBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF";

// The width of N. The limit lets through values of the same width that are not below N, so zero
// checks are made modulo N.
constexpr int kMaxBits = 3072;
constexpr int kSecretBits = 1024;
constexpr std::size_t kMaxHexChars = 2048; // leading zeros allowed, but not without bound
constexpr std::size_t kKeyBytes = 16;
// Both ends must feed HKDF the same bytes; deriveKey passes sizeof - 1 so that the terminating
// zero stays out.
constexpr char kInfo[] = "Caldera Derived Key";

struct BnFree {
    // Clears the number before freeing it, because many of these hold secrets or values computed
    // from them.
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree {
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

// Wipes a std::string holding secret bytes when it goes out of scope.
struct Wiped {
    std::string bytes;
    // A plain memset just before destruction may be optimised away; OPENSSL_cleanse is not.
    ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

[[noreturn]] void fail(const char* what) {
    throw SrpError(what);
}

Bn newBn() {
    Bn b(BN_new());
    if (!b)
        throw std::bad_alloc();
    return b;
}

Ctx newCtx() {
    Ctx c(BN_CTX_new());
    if (!c)
        throw std::bad_alloc();
    return c;
}

void check(int rc) {
    if (rc != 1)
        fail("SRP arithmetic failed");
}

Bn fromBytes(const std::string& bytes) {
    Bn b(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                   nullptr));
    if (!b)
        throw std::bad_alloc();
    return b;
}

// Whole bytes, big-endian, with a zero byte in front when the top bit is set (a positive two's complement
// number), as the public SDKs pad hex before hashing. Zero is one zero byte.
std::string pad(const BIGNUM* v) {
    const int n = BN_num_bytes(v);
    std::string out(static_cast<std::size_t>(n), '\0');
    BN_bn2bin(v, reinterpret_cast<unsigned char*>(out.data()));
    // 0x7F stays 7F, 0x80 becomes 00 80, and zero, which has no bytes in OpenSSL's form, becomes
    // 00. These bytes are hashed, so a changed rule would alter k, u, x and the key.
    if (out.empty() || (static_cast<unsigned char>(out[0]) & 0x80))
        out.insert(out.begin(), '\0');
    return out;
}

std::string hexOf(const BIGNUM* v) {
    static constexpr char digits[] = "0123456789abcdef";
    const std::string bytes = pad(v);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    // Leading zeros go, including the one pad() may add: 0x0A is written "a" and zero "0". Compare
    // such values as numbers, not by a fixed length.
    const auto first = out.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : out.substr(first);
}

// A wire value: hex digits only, at most 3072 significant bits.
Bn parseHex(const std::string& hex, const char* what) {
    if (hex.empty() || hex.size() > kMaxHexChars)
        throw SrpError(std::string(what) + " is empty or too long");
    // BN_hex2bn by itself accepts a leading minus sign and stops quietly at the first character
    // that is not a digit, so each character is checked beforehand.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw SrpError(std::string(what) + " is not hexadecimal");
    BIGNUM* raw = nullptr;
    if (BN_hex2bn(&raw, hex.c_str()) != static_cast<int>(hex.size()) || !raw) {
        BN_clear_free(raw);
        throw SrpError(std::string(what) + " is not hexadecimal");
    }
    Bn b(raw);
    // Counts significant bits and not digits, so leading zeros within the length limit do no harm.
    if (BN_num_bits(b.get()) > kMaxBits)
        throw SrpError(std::string(what) + " is larger than 3072 bits");
    return b;
}

std::string sha256(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr) != 1)
        fail("SHA-256 failed");
    return std::string(reinterpret_cast<const char*>(md.data()), len);
}

struct Group {
    Bn N = newBn();
    Bn g = newBn();
    Bn k;
    Group() {
        // BN_hex2bn fills the number through a pointer to a pointer, so the owner lets go for the
        // call and takes it back afterwards.
        BIGNUM* n = N.release();
        if (BN_hex2bn(&n, kNHex) == 0)
            fail("bad group");
        N.reset(n);
        check(BN_set_word(g.get(), 2));
        // k = H(pad(N) | pad(g)). N has its top bit set and takes 1 + 384 bytes, while g = 2 takes
        // a single byte 02, so 386 bytes are hashed; g is not widened to the length of N.
        k = fromBytes(sha256(pad(N.get()) + pad(g.get())));
    }
};

const Group& group() {
    // Built on first use, once even with several threads, and only read afterwards.
    static const Group instance;
    return instance;
}

// g^e mod N with a secret exponent: constant-time exponentiation.
Bn modExpSecret(const BIGNUM* base, const BIGNUM* exponent, BN_CTX* ctx) {
    // The constant-time flag belongs to the number itself, so it is set on a copy and the caller's
    // const exponent stays untouched.
    Bn e(BN_dup(exponent));
    Bn r = newBn();
    if (!e)
        throw std::bad_alloc();
    BN_set_flags(e.get(), BN_FLG_CONSTTIME);
    check(BN_mod_exp(r.get(), base, e.get(), group().N.get(), ctx));
    return r;
}

Bn randomSecret() {
    Bn r = newBn();
    // BN_priv_rand draws from the CSPRNG's private stream.
    check(BN_priv_rand(r.get(), kSecretBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY));
    return r;
}

bool isZeroModN(const BIGNUM* v, BN_CTX* ctx) {
    Bn r = newBn();
    // Taking the remainder catches N as well as 0; both are equally degenerate as public values.
    check(BN_nnmod(r.get(), v, group().N.get(), ctx));
    return BN_is_zero(r.get());
}

Bn computeU(const BIGNUM* A, const BIGNUM* B) {
    // A comes before B on both sides; swapping them on one side alone would make each signature
    // fail.
    return fromBytes(sha256(pad(A) + pad(B)));
}

Bn computeX(const std::string& poolName, const std::string& userId, const std::string& password,
            const BIGNUM* salt) {
    // x = H(pad(salt) | H(poolName userId ":" password)). Only the password is set off by a
    // separator, and the inner hash enters as raw bytes, not hex. The three steps are held in
    // Wiped because each derives from the password.
    Wiped inner{sha256(poolName + userId + ":" + password)};
    Wiped both{pad(salt) + inner.bytes};
    Wiped x{sha256(both.bytes)};
    return fromBytes(x.bytes);
}

// HKDF-SHA256(ikm = PAD(S), salt = PAD(u), info = "Caldera Derived Key"), 16 bytes.
std::string deriveKey(const BIGNUM* S, const BIGNUM* u) {
    Wiped ikm{pad(S)};
    std::string salt = pad(u);
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* kctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The context holds its own reference to the algorithm, so this one can go at once; freeing
    // null is harmless if the fetch failed.
    EVP_KDF_free(kdf);
    if (!kctx)
        fail("HKDF unavailable");
    char digest[] = "SHA256";
    // The parameters only point at ikm, salt and digest, so these locals must stay alive and
    // unchanged until the derivation is done.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm.bytes.data(), ikm.bytes.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kInfo), sizeof(kInfo) - 1),
        OSSL_PARAM_construct_end(),
    };
    std::string key(kKeyBytes, '\0');
    const int rc = EVP_KDF_derive(kctx, reinterpret_cast<unsigned char*>(key.data()), key.size(), params);
    // Freed before the result is checked, so that a failure does not leak the context.
    EVP_KDF_CTX_free(kctx);
    if (rc != 1)
        fail("HKDF failed");
    return key;
}

std::string secretBlockBytes(const std::string& secretBlockBase64) {
    base64::Decoded block = base64::decode(secretBlockBase64, base64::kStandardOptionalPadding);
    // Empty text is refused as well. The signature covers the decoded bytes, not the base64 text.
    if (secretBlockBase64.empty() || !block.ok())
        fail("the secret block is not base64");
    return std::move(block.bytes);
}

std::string claimMac(const std::string& key, const std::string& poolName, const std::string& userId,
                     const std::string& block, const std::string& timestamp) {
    // The fields are joined without separators, in this order, and the timestamp enters exactly as
    // the text that was sent.
    const std::string message = poolName + userId + block + timestamp;
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(), &len))
        fail("HMAC failed");
    std::string out(reinterpret_cast<const char*>(mac.data()), len);
    // Clears the local copy; callers put the returned one in Wiped.
    OPENSSL_cleanse(mac.data(), mac.size());
    return out;
}

} // namespace

std::string timestamp(std::chrono::system_clock::time_point when) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        fail("time out of range");
    char buf[64];
    // The day has no leading zero but the time fields do: day 5 at seven is "5 07:00:00". The
    // names come from the tables above, so the user's locale cannot change them.
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d UTC %d", days[tm.tm_wday], months[tm.tm_mon],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return buf;
}

std::string poolName(const std::string& userPoolId) {
    // As the public SDKs split it: the field between the first and the second "_".
    const auto first = userPoolId.find('_');
    if (first == std::string::npos)
        return {};
    const auto second = userPoolId.find('_', first + 1);
    // "us-east-1_AbC" gives "AbC". In "a_b_c" the underscores are at 1 and 3, so the length is 3 -
    // 1 - 1 = 1 and the result "b".
    return userPoolId.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string padHex(const std::string& hex) {
    Bn v = parseHex(hex, "value");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Unlike hexOf, this keeps the padding zeros: "80" gives "0080", "7f" stays "7f" and "0" gives
    // "00".
    for (unsigned char c : pad(v.get())) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void checkPublicValue(const std::string& hex) {
    Bn v = parseHex(hex, "public value");
    Ctx ctx = newCtx();
    if (isZeroModN(v.get(), ctx.get()))
        fail("public value is 0 mod N");
}

// ---- client ----

struct Client::Impl {
    Bn a;
    Bn A;

    void init(Bn secret) {
        Ctx ctx = newCtx();
        a = std::move(secret);
        // A = g^a mod N. Only A is sent; a stays here for the signature.
        A = modExpSecret(group().g.get(), a.get(), ctx.get());
    }
};

Client::Client() : d(std::make_unique<Impl>()) {
    Ctx ctx = newCtx();
    // The server refuses a public value that is 0 mod N, so the secret would be drawn again in
    // that case.
    do
        d->init(randomSecret());
    while (isZeroModN(d->A.get(), ctx.get()));
}

Client::Client(const std::string& smallAHex) : d(std::make_unique<Impl>()) {
    d->init(parseHex(smallAHex, "a"));
    Ctx ctx = newCtx();
    // A given secret cannot be redrawn, so an unusable one is an error. With a = 0, A would be 1
    // and hide nothing.
    if (BN_is_zero(d->a.get()) || isZeroModN(d->A.get(), ctx.get()))
        fail("a is unusable");
}

std::unique_ptr<Client> Client::withSecretForTesting(const std::string& smallAHex) {
    return std::unique_ptr<Client>(new Client(smallAHex));
}

// Defined here because destroying the unique_ptr needs the complete Impl.
Client::~Client() = default;

std::string Client::largeAHex() const {
    return hexOf(d->A.get());
}

std::string Client::passwordClaimSignature(const std::string& poolName, const std::string& userIdForSrp,
                                           const std::string& password, const std::string& saltHex,
                                           const std::string& srpBHex, const std::string& secretBlockBase64,
                                           const std::string& timestamp) const {
    const Group& grp = group();
    Ctx ctx = newCtx();
    Bn B = parseHex(srpBHex, "SRP_B");
    if (isZeroModN(B.get(), ctx.get()))
        fail("SRP_B is 0 mod N");
    Bn salt = parseHex(saltHex, "SALT");
    const std::string block = secretBlockBytes(secretBlockBase64);

    Bn u = computeU(d->A.get(), B.get());
    // With u = 0 the term u·x vanishes and the password would no longer affect the exponent.
    if (BN_is_zero(u.get()))
        fail("u is 0");
    Bn x = computeX(poolName, userIdForSrp, password, salt.get());

    // S = (B - k·g^x)^(a + u·x) mod N
    Bn gx = modExpSecret(grp.g.get(), x.get(), ctx.get());
    Bn kgx = newBn();
    check(BN_mod_mul(kgx.get(), grp.k.get(), gx.get(), grp.N.get(), ctx.get()));
    Bn base = newBn();
    // The modular subtraction stays in range even when B is smaller than k·g^x.
    check(BN_mod_sub(base.get(), B.get(), kgx.get(), grp.N.get(), ctx.get()));
    Bn exponent = newBn();
    // The exponent is a plain integer and must not be reduced mod N, since exponents do not repeat
    // with that period. u and x have at most 256 bits each and a 1024, so the sum stays within
    // 1025 bits.
    check(BN_mul(exponent.get(), u.get(), x.get(), ctx.get()));
    check(BN_add(exponent.get(), exponent.get(), d->a.get()));
    Bn S = modExpSecret(base.get(), exponent.get(), ctx.get());

    Wiped key{deriveKey(S.get(), u.get())};
    Wiped mac{claimMac(key.bytes, poolName, userIdForSrp, block, timestamp)};
    return base64::encode(mac.bytes);
}

// ---- verifier ----

Verifier makeVerifier(const std::string& poolName, const std::string& userIdForSrp,
                      const std::string& password) {
    std::string salt(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        fail("random generator failed");
    salt[0] = static_cast<char>(salt[0] | 0x01); // no leading zero byte: the hex has one spelling
    // Goes through a number so that the salt gets the same hex spelling as the other values.
    Bn s = fromBytes(salt);
    return makeVerifier(poolName, userIdForSrp, password, hexOf(s.get()));
}

Verifier makeVerifier(const std::string& poolName, const std::string& userIdForSrp,
                      const std::string& password, const std::string& saltHex) {
    // Read as a number, so "0A" and "a" give the same x, and the stored salt gets the normalised
    // spelling.
    Bn salt = parseHex(saltHex, "salt");
    Bn x = computeX(poolName, userIdForSrp, password, salt.get());
    Ctx ctx = newCtx();
    Bn v = modExpSecret(group().g.get(), x.get(), ctx.get());
    return Verifier{hexOf(salt.get()), hexOf(v.get())};
}

// ---- server ----

struct Server::Impl {
    Bn v;
    Bn b;
    Bn B;

    // B = k·v + g^b mod N. Needs v and b set beforehand, and the same pair always gives the same
    // B, which resume() relies on.
    void computeB(BN_CTX* ctx) {
        const Group& grp = group();
        Bn gb = modExpSecret(grp.g.get(), b.get(), ctx);
        Bn kv = newBn();
        check(BN_mod_mul(kv.get(), grp.k.get(), v.get(), grp.N.get(), ctx));
        B = newBn();
        check(BN_mod_add(B.get(), kv.get(), gb.get(), grp.N.get(), ctx));
    }
};

Server::Server() : d(std::make_unique<Impl>()) {
}

Server::Server(const std::string& verifierHex) : Server() {
    d->v = parseHex(verifierHex, "verifier");
    Ctx ctx = newCtx();
    if (isZeroModN(d->v.get(), ctx.get()))
        fail("verifier is 0 mod N");
    do {
        d->b = randomSecret();
        // The sum can come out as 0 mod N, which the client must refuse, so another b is drawn.
        d->computeB(ctx.get());
    } while (BN_is_zero(d->B.get()));
}

Server::~Server() = default;

// Restores a challenge from the stored verifier and b. B is computed again instead of being
// stored, and b cannot be redrawn here because the client has already signed against the earlier
// B.
std::unique_ptr<Server> Server::resume(const std::string& verifierHex, const std::string& secretBHex) {
    std::unique_ptr<Server> s(new Server());
    s->d->v = parseHex(verifierHex, "verifier");
    s->d->b = parseHex(secretBHex, "b");
    Ctx ctx = newCtx();
    if (BN_is_zero(s->d->b.get()) || isZeroModN(s->d->v.get(), ctx.get()))
        fail("unusable challenge");
    s->d->computeB(ctx.get());
    if (BN_is_zero(s->d->B.get()))
        fail("unusable challenge");
    return s;
}

std::string Server::largeBHex() const {
    return hexOf(d->B.get());
}

std::string Server::secretBHex() const {
    // Meant for storing and handing to resume(); whoever has b and the verifier can compute S, so
    // it must not reach the client.
    return hexOf(d->b.get());
}

bool Server::verifySignature(const std::string& poolName, const std::string& userIdForSrp,
                             const std::string& saltHex, const std::string& srpAHex,
                             const std::string& secretBlockBase64, const std::string& timestamp,
                             const std::string& signatureBase64) const {
    const Group& grp = group();
    Ctx ctx = newCtx();
    // Only checks the form of the salt: the verifier already contains its effect, so the number
    // itself is not needed.
    parseHex(saltHex, "salt");
    Bn A = parseHex(srpAHex, "SRP_A");
    // With A = 0 mod N, S would be 0 whatever the verifier is, and a matching signature would need
    // no password.
    if (isZeroModN(A.get(), ctx.get()))
        fail("SRP_A is 0 mod N");
    const std::string block = secretBlockBytes(secretBlockBase64);
    Bn u = computeU(A.get(), d->B.get());
    if (BN_is_zero(u.get()))
        fail("u is 0");

    // S = (A · v^u)^b mod N
    Bn vu = newBn();
    // u follows from the public A and B, so this exponent needs no constant-time treatment; b
    // below does.
    check(BN_mod_exp(vu.get(), d->v.get(), u.get(), grp.N.get(), ctx.get()));
    Bn base = newBn();
    check(BN_mod_mul(base.get(), A.get(), vu.get(), grp.N.get(), ctx.get()));
    Bn S = modExpSecret(base.get(), d->b.get(), ctx.get());

    Wiped key{deriveKey(S.get(), u.get())};
    Wiped expected{claimMac(key.bytes, poolName, userIdForSrp, block, timestamp)};
    base64::Decoded decoded = base64::decode(signatureBase64, base64::kStandardOptionalPadding);
    Wiped given{std::move(decoded.bytes)};
    // The lengths must agree first, because the comparison reads the expected 32 bytes from both
    // buffers. Malformed base64 counts as a wrong signature, not as an error.
    if (!decoded.ok() || given.bytes.size() != expected.bytes.size())
        return false;
    // Takes the same time wherever the first difference lies, so the timing does not show how much
    // of a guess was right.
    return CRYPTO_memcmp(given.bytes.data(), expected.bytes.data(), expected.bytes.size()) == 0;
}

} // namespace srp
