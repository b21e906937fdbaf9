// The identity emulator's token verifier on tokens from anyone: as received in a bearer header,
// and, to reach the claim checks behind the signature, fuzzed payloads signed with the server's
// own key (read back from its database the way the server opens it).
// Input: "raw\n<token>" (also any input without a known first line), or "signed\n<payload
// bytes>" (header {"alg":"RS256","kid":<the key's id>}).

#include "FuzzInput.h"

#include "encoding/Base64.h"
#include "idp/TokenService.h"
#include "rest/Secrets.h"
#include "store/Database.h"
#include "store/Sql.h"

#include <httplib.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace sanvira::server;

namespace {

// Both token checks take this fixed time, so whether an input counts as expired in them does not
// change with the day of the run.
constexpr std::int64_t kNow = 1'781'000'000;

struct Verifier {
    ServerContext ctx;
    std::unique_ptr<Database> db;
    std::unique_ptr<TokenService> tokens;
    EVP_PKEY* key = nullptr;
    std::string header;

    // Order matters here: the database comes first, then the token service built on the same
    // context. The query below needs a signing key row to exist by then, and a missing row aborts
    // at once rather than fuzzing without a key.
    Verifier() {
        ctx.options.dbPath = ":memory:";
        ctx.options.quiet = true;
        db = std::make_unique<Database>(ctx.options.dbPath);
        ctx.db = db.get();
        tokens = std::make_unique<TokenService>(ctx);
        ctx.tokens = tokens.get();
        const auto [kid, sealed] = db->read([](store::Connection& c) {
            store::Statement q(c, "SELECT kid, sealed_key FROM idp_signing_keys");
            if (!q.executeStep())
                std::abort();
            const store::Column blob = q.getColumn(1);
            // Both columns are copied into strings inside the callback, because the blob's memory
            // belongs to the statement and goes with it. The explicit length keeps zero bytes in
            // the sealed key.
            return std::pair{q.getColumn(0).getString(),
                             std::string(static_cast<const char*>(blob.getBlob()), std::size_t(blob.getBytes()))};
        });
        const auto pem = ctx.secrets->open(sealed, "idp:signing-key:" + kid);
        if (!pem)
            std::abort();
        // The BIO reads straight from the memory of pem, which therefore has to outlive it. The
        // parsed key is an object of its own, so the BIO can be freed before the result is
        // checked.
        BIO* bio = BIO_new_mem_buf(pem->data(), int(pem->size()));
        key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        if (!key)
            std::abort();
        Json h = Json::object();
        h["alg"] = "RS256";
        h["kid"] = kid;
        header = base64::encode(h.dump(), base64::kUrl);
    }

    // Joins the prepared header and the encoded payload with a dot and signs exactly that text.
    // The payload is not parsed, so it need not be JSON.
    std::string sign(const std::string& payload) const {
        const std::string input = header + "." + base64::encode(payload, base64::kUrl);
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        std::size_t len = 0;
        std::string sig;
        // The first EVP_DigestSign has no output buffer and only reports the room needed, for
        // example 256 bytes for a 2048-bit RSA key. The second one writes the signature and sets
        // len to the size used, hence the second resize.
        if (EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1) {
            sig.resize(len);
            if (EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                               reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
                std::abort();
            sig.resize(len);
        }
        EVP_MD_CTX_free(md);
        return input + "." + base64::encode(sig, base64::kUrl);
    }

    // Sends one token down three paths: as an ID token, as an access token and as a bearer header.
    // The answers are dropped, since a rejected token is a normal outcome here.
    void verify(const std::string& token) const {
        (void)tokens->verifyIdToken(token, kNow);
        bool expired = false;
        (void)tokens->verifyAccessToken(token, kNow, expired);
        httplib::Request req;
        req.set_header("Authorization", "Bearer " + token);
        (void)authenticate(ctx, req);
    }
};

const Verifier& verifier() {
    // Built on the first input and kept for the whole process, so the runs share one key and one
    // in-memory database.
    static const Verifier* v = new Verifier;
    return *v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Verifier& v = verifier();
    const fuzzinput::Framed in = fuzzinput::split(data, size);
    // "signed\n{}" signs the payload {} and verifies the result, while "raw\nabc" verifies abc as
    // it stands. With another first line, as in "foo\nbar", the whole input is the token, that
    // line included.
    if (in.head == "signed")
        v.verify(v.sign(in.rest.toStdString()));
    else if (in.head == "raw")
        v.verify(in.rest.toStdString());
    else
        v.verify(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
