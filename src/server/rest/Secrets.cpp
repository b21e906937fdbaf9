/*
 * Encrypts short secrets with AES-256-GCM under one 32-byte key, and tests whether a certificate
 * file opens with its password without letting the file dictate the cost. The key is set once in
 * the constructor, from a file or at random, and seal and open share it unchanged.
 * checkCertificate does not use that key: it first walks the file, adding up its iteration counts
 * in an IterationBudget, and goes on to the real parse only if that walk succeeds.
 */
#include "rest/Secrets.h"
#include "store/PgConnection.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace sanvira::server::rest {

namespace {
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

std::string randomKey() {
    std::string key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(kKeySize)) != 1)
        throw std::runtime_error("random source unavailable");
    return key;
}

// Reads to the end of the file, or until more than 32 bytes have arrived, which is enough for
// readKey to refuse it. False means a read error only; a short file answers true.
bool readAll(int fd, std::string& out) {
    char buf[64];
    out.clear();
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > kKeySize)
            return true;
    }
}

// Takes ownership of fd and closes it before the size check can throw.
std::string readKey(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600); // someone loosened it: tighten it again
    std::string key;
    const bool ok = readAll(fd, key);
    ::close(fd);
    // The length must be exactly 32: a file of 33 bytes, say with a newline added by an editor, is
    // refused rather than cut.
    if (!ok || key.size() != kKeySize)
        throw std::runtime_error("the secrets key file is damaged");
    return key;
}

// Loads the key, or creates it with owner-only permissions when the file does not exist yet.
// A new key is written whole to a private file first and then linked into place, so that several
// server processes started together on one database agree on one key and none reads it half-written.
std::string loadOrCreateKey(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        return readKey(fd);
    // Only a file that does not exist leads to a new key. On any other error a key may be there,
    // and a replacement could not open what was sealed with it.
    if (errno != ENOENT)
        throw std::runtime_error("cannot read the secrets key file");
    // The pid keeps processes that start together off each other's temporary file. The unlink
    // clears one left by an earlier process with the same pid, which O_EXCL would trip over.
    const std::string temp = path + ".new." + std::to_string(::getpid());
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create the secrets key file");
    const std::string key = randomKey();
    // fsync comes before the link, so that the final name is not given to a key still waiting to
    // reach the disk.
    const bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails with EEXIST when the path is taken, where a rename would replace a key that
    // another process may already be using.
    const bool linked = ok && ::link(temp.c_str(), path.c_str()) == 0;
    // Saved now because the unlink below may change errno.
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (!ok)
        throw std::runtime_error("cannot write the secrets key file");
    if (linked)
        return key;
    if (linkError != EEXIST)
        throw std::runtime_error("cannot create the secrets key file");
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); // another process made it first
    if (fd < 0)
        throw std::runtime_error("cannot read the secrets key file");
    return readKey(fd);
}

// Frees the context on each way out of seal and open, including the throw. p may be null, so both
// test it.
struct CipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
};

const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
} // namespace

Secrets::Secrets(const std::string& keyFile) : m_key(keyFile.empty() ? randomKey() : loadOrCreateKey(keyFile)) {}

// Passed to the constructor, an empty answer gives a key that lives only in memory. Otherwise the
// key sits beside the database: "clinic.db" gives "clinic.db.secrets.key".
std::string Secrets::defaultKeyFile(const std::string& dbPath) {
    // A PostgreSQL database has no folder of its own: its servers are given the key file.
    if (dbPath.empty() || dbPath == ":memory:" || dbPath.rfind("file:", 0) == 0 || store::isPgUri(dbPath))
        return {};
    return dbPath + ".secrets.key";
}

std::string Secrets::seal(const std::string& plaintext, const std::string& context) const {
    // GCM ciphertext is as long as its plaintext, so a 5-byte secret takes 12 + 5 + 16 = 33 bytes.
    std::string out(kNonceSize + plaintext.size() + kTagSize, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // Each call needs a fresh nonce: repeating one under the same key would break both the secrecy
    // and the authentication of GCM.
    if (RAND_bytes(o, static_cast<int>(kNonceSize)) != 1)
        throw std::runtime_error("random source unavailable");
    CipherCtx c;
    int len = 0;
    // The order is fixed: key and nonce, then the context through an update with no output buffer,
    // then the text, and the tag only after the final step.
    if (!c.p || EVP_EncryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, u(m_key), o) != 1 ||
        EVP_EncryptUpdate(c.p, nullptr, &len, u(context), static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(c.p, o + kNonceSize, &len, u(plaintext), static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(c.p, o + kNonceSize + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                            o + kNonceSize + plaintext.size()) != 1)
        throw std::runtime_error("encryption failed");
    return out;
}

std::optional<std::string> Secrets::open(const std::string& sealed, const std::string& context) const {
    // Also keeps the subtraction below from wrapping around. A blob of exactly 28 bytes is a
    // sealed empty string.
    if (sealed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const std::size_t n = sealed.size() - kNonceSize - kTagSize;
    std::string plain(n, '\0');
    std::string tag = sealed.substr(kNonceSize + n);
    CipherCtx c;
    int len = 0;
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    // The final step compares the tag, which must be set before it. Until it succeeds, the bytes
    // in plain are unverified and must not be returned.
    if (!c.p || EVP_DecryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, u(m_key), u(sealed)) != 1 ||
        EVP_DecryptUpdate(c.p, nullptr, &len, u(context), static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(c.p, p, &len, u(sealed) + kNonceSize, static_cast<int>(n)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.p, p + len, &len) != 1)
        return std::nullopt;
    return plain;
}

namespace {

// The iteration count of a password-based encryption, or nullopt for a scheme not known here
// (which then does not open: OpenSSL would not know it either, or it is scrypt, costly otherwise).
std::optional<std::uint64_t> pbeIterations(const X509_ALGOR* alg) {
    std::uint64_t iterations = 0;
    bool known = false;
    // PBES2 nests its count: its parameter names a key derivation, whose own parameter holds the
    // PBKDF2 count. Other schemes are read as salt and count directly.
    if (OBJ_obj2nid(alg->algorithm) == NID_pbes2) {
        auto* pbes2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), alg->parameter));
        if (pbes2 && OBJ_obj2nid(pbes2->keyfunc->algorithm) == NID_id_pbkdf2) {
            auto* kdf = static_cast<PBKDF2PARAM*>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter));
            known = kdf && ASN1_INTEGER_get_uint64(&iterations, kdf->iter) == 1;
            PBKDF2PARAM_free(kdf);
        }
        PBE2PARAM_free(pbes2);
    } else {
        auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), alg->parameter));
        known = pbe && ASN1_INTEGER_get_uint64(&iterations, pbe->iter) == 1;
        PBEPARAM_free(pbe);
    }
    return known ? std::optional(iterations) : std::nullopt;
}

struct IterationBudget {
    std::uint64_t spent = 0;
    bool exceeded = false;
    bool unknown = false;
    bool spend(std::optional<std::uint64_t> count) {
        // The single limit is tested first, so a huge count is never added and spent cannot wrap.
        // Three counts of 1,000,000 just fit, as 3,000,000 is not over the total; one more
        // iteration exceeds it.
        if (!count)
            unknown = true;
        else if (*count > kMaxCertificateIterations || (spent += *count) > kMaxCertificateIterationsTotal)
            exceeded = true;
        return !unknown && !exceeded;
    }
};

bool spendOnBags(const STACK_OF(PKCS12_SAFEBAG) * bags, IterationBudget& budget, int depth) {
    for (int i = 0; bags && i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        const int nid = PKCS12_SAFEBAG_get_nid(bag);
        if (nid == NID_pkcs8ShroudedKeyBag) {
            const X509_ALGOR* alg = nullptr;
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &alg, nullptr);
            if (!alg || !budget.spend(pbeIterations(alg)))
                return false;
        } else if (nid == NID_safeContentsBag) {
            // The file chooses the nesting, so the recursion is bounded: bags at depths 0 to 4 are
            // read, and a container found at depth 4 makes the bundle fail.
            if (depth >= 4 || !spendOnBags(PKCS12_SAFEBAG_get0_safes(bag), budget, depth + 1))
                return false;
        }
    }
    return true;
}

// Walks the bundle as PKCS12_parse will, reading every count before the key it guards is derived.
// Encrypted contents are opened (within the budget) to reach the keys inside.
bool spendOnBundle(PKCS12* p12, const std::string& password, IterationBudget& budget) {
    if (PKCS12_mac_present(p12)) {
        const ASN1_INTEGER* iterations = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, p12);
        std::uint64_t count = 1; // absent: one, by the standard
        if (iterations && ASN1_INTEGER_get_uint64(&count, iterations) != 1)
            return budget.spend(std::nullopt);
        if (!budget.spend(count))
            return false;
    }
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
    if (!safes)
        return false;
    bool ok = true;
    for (int i = 0; ok && i < sk_PKCS7_num(safes); ++i) {
        PKCS7* p7 = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        const int nid = OBJ_obj2nid(p7->type);
        if (nid == NID_pkcs7_data) {
            bags = PKCS12_unpack_p7data(p7);
        } else if (nid == NID_pkcs7_encrypted && p7->d.encrypted && p7->d.encrypted->enc_data) {
            // Charged before unpacking, since the unpacking itself derives the key. If the charge
            // is refused, bags stays null and ok turns false.
            if (budget.spend(pbeIterations(p7->d.encrypted->enc_data->algorithm)))
                bags = PKCS12_unpack_p7encdata(p7, password.c_str(), static_cast<int>(password.size()));
        }
        ok = bags && spendOnBags(bags, budget, 0);
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    return ok;
}

// Every "ENCRYPTED PRIVATE KEY" block of a PEM file; traditional encrypted keys derive theirs
// with a single hash.
bool spendOnPem(const std::string& bytes, IterationBudget& budget) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())),
                                                  &BIO_free);
    if (!bio)
        return false;
    while (X509_SIG* sig = PEM_read_bio_PKCS8(bio.get(), nullptr, nullptr, nullptr)) {
        const X509_ALGOR* alg = nullptr;
        X509_SIG_get0(sig, &alg, nullptr);
        const bool within = alg && budget.spend(pbeIterations(alg));
        X509_SIG_free(sig);
        if (!within)
            return false;
    }
    return true;
}

} // namespace

CertificateCheck checkCertificate(const std::string& bytes, const std::string& password) {
    // Certificates handed out in Peru are often sealed with older ciphers (RC2, 3DES) that
    // OpenSSL 3 keeps in its legacy provider.
    static const bool providers = [] {
        // Loading a provider explicitly turns off OpenSSL's automatic loading of the default one,
        // so both are named. If the legacy one is not installed, the error is simply cleared.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        ERR_clear_error();
        return true;
    }();
    (void)providers;
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return CertificateCheck::doesNotOpen;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())),
                                                  &BIO_free);
    if (!bio)
        return CertificateCheck::doesNotOpen;
    IterationBudget budget;
    bool ok = false;
    if (bytes.find("-----BEGIN") != std::string::npos) {
        if (spendOnPem(bytes, budget)) {
            // With no callback, OpenSSL takes this argument as a NUL-terminated passphrase through
            // a non-const pointer, hence the copy.
            std::string pass = password;
            EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, pass.data());
            // The certificate may stand before the key in the file, and reading the key has moved
            // bio past it, so the search restarts from the first byte.
            std::unique_ptr<BIO, decltype(&BIO_free)> again(
                BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), &BIO_free);
            X509* cert = again ? PEM_read_bio_X509(again.get(), nullptr, nullptr, nullptr) : nullptr;
            ok = key && cert;
            EVP_PKEY_free(key);
            X509_free(cert);
        }
    } else if (PKCS12* p12 = d2i_PKCS12_bio(bio.get(), nullptr)) {
        if (spendOnBundle(p12, password, budget)) {
            EVP_PKEY* key = nullptr;
            X509* cert = nullptr;
            STACK_OF(X509)* chain = nullptr;
            ok = PKCS12_parse(p12, password.c_str(), &key, &cert, &chain) == 1 && key && cert;
            EVP_PKEY_free(key);
            X509_free(cert);
            sk_X509_pop_free(chain, X509_free);
        }
        PKCS12_free(p12);
    }
    // Failed reads leave entries in the thread's OpenSSL error queue, which later unrelated calls
    // could mistake for their own.
    ERR_clear_error();
    if (budget.exceeded)
        return CertificateCheck::tooCostly;
    return ok ? CertificateCheck::opens : CertificateCheck::doesNotOpen;
}

} // namespace sanvira::server::rest
