/*
 * Starts real servers in the test process and checks their RS256 tokens and the key that signs
 * them. One server is shared through the class: set-up unseals its private key from the database,
 * so helpers can sign any header and payload just as the server would. A table of bad tokens is
 * then run against the verifier, each with the time at which it is judged, and a few good tokens
 * show that the refusals have the right cause. The later tests follow the signing key itself
 * through storage, upgrade, a changed key file and file modes, and those that need another
 * database start servers of their own.
 */
#include "IdpHarness.h"

#include "idp/TokenService.h"
#include "rest/Secrets.h"
#include "store/Database.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <ctime>
#include <utility>

using namespace idptest;
using sanvira::server::TokenService;

namespace {

// The form JWT segments take: the URL alphabet without trailing "=" signs, so the text can be
// joined with dots as it is.
std::string b64url(const std::string& bytes) {
    return QByteArray::fromStdString(bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Qt's decoder accepts text without padding and skips characters outside the alphabet, so this
// helper never fails. It suits reading our own tokens, not judging whether a token is well formed.
std::string unb64url(const std::string& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(text), QByteArray::Base64UrlEncoding)
        .toStdString();
}

// Keeps empty segments: "a.b." gives three parts with the last one empty, and an empty text gives
// one empty part. Callers that index [1] or [2] therefore need a token with that many segments.
std::vector<std::string> parts(const std::string& jwt) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto dot = jwt.find('.', start);
        out.push_back(jwt.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return out;
        start = dot + 1;
    }
}

// Makes an RS256 signature over the input as given. RSA keys use PKCS#1 v1.5 padding here by
// default, which is what RS256 means, and that padding has no random part: the same key and input
// give the same bytes.
std::string rsaSign(EVP_PKEY* key, const std::string& input) {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::size_t len = 0;
    EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key);
    // With no output buffer this call just reports the largest size a signature can have, 256
    // bytes for a 2048-bit key. The second call signs and sets len to the size really written.
    EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::string sig(len, '\0');
    EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(input.data()), input.size());
    EVP_MD_CTX_free(md);
    sig.resize(len);
    return sig;
}

// The signing key as stored: kid, the clear-text column, the sealed one.
struct StoredKey {
    std::string kid, pem, sealed;
};
// Reads the first row of the key table, whichever form the key is in. A NULL sealed column comes
// back as an empty string.
StoredKey storedKey(sanvira::server::Database& db) {
    return db.read([](sanvira::server::store::Connection& conn) {
        sanvira::server::store::Statement q(conn, "SELECT kid, private_key_pem, sealed_key FROM idp_signing_keys");
        q.executeStep();
        // The sealed key is binary and may hold zero bytes, so it is copied by pointer and length.
        // The copy is made while the statement is alive, because the blob's memory belongs to it.
        const sanvira::server::store::Column sealed = q.getColumn(2);
        return StoredKey{q.getColumn(0).getString(), q.getColumn(1).getString(),
                         sealed.isNull() ? std::string()
                                         : std::string(static_cast<const char*>(sealed.getBlob()),
                                                       static_cast<std::size_t>(sealed.getBytes()))};
    });
}

// Gives the nine permission bits, or -1 when the file cannot be examined, so a missing file never
// equals an expected mode.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// RS256 tokens: what they carry, that the published key set checks them, and that no forged,
// altered, foreign or stale token passes.
class TestIdpTokens : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;
    EVP_PKEY* serverKey = nullptr; // the real signing key, read from the database to forge well-signed tokens
    const std::string sub = "3f1c2b7a-0000-4000-8000-000000000001";
    const std::string email = "Medica@Clinica.pe";

    TokenService& tokens() { return *h->server.context().tokens; }
    std::int64_t now() const { return static_cast<std::int64_t>(std::time(nullptr)); }

    // Takes the claims from a token the server has just issued instead of writing them out here. A
    // forged token built on them differs from a good one just where a test changes it.
    Json validClaims() {
        const Json p = Json::parse(unb64url(parts(tokens().issueIdToken(sub, email, now()))[1]));
        return p;
    }

    // The signature covers the encoded text "header.payload", not the JSON, so the very same
    // string must be signed and sent.
    std::string sign(const Json& header, const Json& payload) {
        const std::string input = b64url(header.dump()) + "." + b64url(payload.dump());
        return input + "." + b64url(rsaSign(serverKey, input));
    }

    Json ourHeader() { return Json{{"kid", tokens().keyId()}, {"alg", "RS256"}}; }

private Q_SLOTS:
    // Runs once before the tests and their data functions, which all rely on the server and on
    // serverKey.
    void initTestCase() {
        h = std::make_unique<Harness>();
        const StoredKey stored = storedKey(*h->server.context().db);
        // The key is opened under a label that includes its kid, so the stored kid has to be read
        // along with the sealed bytes.
        const auto opened = h->server.context().secrets->open(stored.sealed, "idp:signing-key:" + stored.kid);
        QVERIFY(opened);
        const std::string pem = *opened;
        // The memory BIO reads straight from pem without copying it, so pem must live until the
        // BIO is freed.
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        serverKey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        QVERIFY(serverKey);
        QCOMPARE(EVP_PKEY_get_bits(serverKey), 2048);
    }

    // Also runs when set-up failed; freeing a null key does nothing.
    void cleanupTestCase() {
        EVP_PKEY_free(serverKey);
        h.reset();
    }

    // One time t is used for issuing, comparing and verifying, so iat and exp can be checked
    // exactly even if the clock ticks during the test.
    void idTokenClaims() {
        const std::int64_t t = now();
        const std::string jwt = tokens().issueIdToken(sub, email, t);
        const auto p = parts(jwt);
        QCOMPARE(p.size(), size_t(3));
        const Json header = Json::parse(unb64url(p[0]));
        QCOMPARE(js(header["alg"]), js("RS256"));
        QCOMPARE(js(header["kid"]), js(tokens().keyId()));
        const Json claims = Json::parse(unb64url(p[1]));
        QCOMPARE(js(claims["sub"]), js(sub));
        QCOMPARE(js(claims["email"]), js(email));
        QCOMPARE(js(claims["email_verified"]), js(true));
        // The user name claim carries the sub, not the e-mail address.
        QCOMPARE(js(claims["cognito:username"]), js(sub));
        QCOMPARE(js(claims["token_use"]), js("id"));
        QCOMPARE(js(claims["aud"]), js(h->clientId()));
        QCOMPARE(js(claims["iss"]), js(h->server.context().issuer()));
        QCOMPARE(js(claims["iat"]), js(t));
        QCOMPARE(js(claims["exp"]), js(t + 3600));

        const auto identity = tokens().verifyIdToken(jwt, t);
        QVERIFY(identity);
        QCOMPARE(identity->sub, sub);
        QCOMPARE(identity->email, email);
    }

    // An access token names the client in client_id and has no aud, the reverse of how an ID token
    // names it. It is signed by the same key, so its claims are what must keep it from passing as
    // an ID token.
    void accessTokenClaims() {
        const std::int64_t t = now();
        const std::string jwt = tokens().issueAccessToken(sub, email, t);
        const Json claims = Json::parse(unb64url(parts(jwt)[1]));
        QCOMPARE(js(claims["token_use"]), js("access"));
        QCOMPARE(js(claims["client_id"]), js(h->clientId()));
        QCOMPARE(js(claims["username"]), js(sub));
        QCOMPARE(js(claims["exp"]), js(t + 3600));
        QVERIFY(!claims.contains("aud"));
        // Not an ID token: never accepted as the bearer of a REST call.
        QVERIFY(!tokens().verifyIdToken(jwt, t));
    }

    // An independent check: the published key set verifies the signature with plain OpenSSL.
    void jwksVerifiesSignature() {
        const Json jwks = h->getJson("/.well-known/jwks.json");
        const Json& jwk = jwks["keys"][0];
        QCOMPARE(js(jwk["alg"]), js("RS256"));
        QCOMPARE(js(jwk["use"]), js("sig"));
        const std::string n = unb64url(jwk["n"].get<std::string>());
        const std::string e = unb64url(jwk["e"].get<std::string>());
        // A 2048-bit modulus is exactly 256 bytes, so this also catches a leading zero byte in the
        // published number.
        QCOMPARE(n.size(), size_t(256));

        BIGNUM* bn =
            BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), static_cast<int>(n.size()), nullptr);
        BIGNUM* be =
            BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), static_cast<int>(e.size()), nullptr);
        // The builder keeps references to the two numbers until the parameters are made from it,
        // so bn and be must not be freed before OSSL_PARAM_BLD_to_param.
        OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be);
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY* pub = nullptr;
        EVP_PKEY_fromdata_init(pctx);
        // The public half of an RSA key needs nothing but n and e, so the key set alone is enough
        // to build the verifier.
        QCOMPARE(EVP_PKEY_fromdata(pctx, &pub, EVP_PKEY_PUBLIC_KEY, params), 1);

        const std::string jwt = tokens().issueIdToken(sub, email, now());
        const auto p = parts(jwt);
        const std::string input = p[0] + "." + p[1];
        const std::string sig = unb64url(p[2]);
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, pub);
        // The result is 1 for a good signature, 0 for a bad one and may be negative on other
        // errors, so it must be compared with 1 and not tested as true or false.
        const int ok = EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                        reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(md);
        EVP_PKEY_free(pub);
        EVP_PKEY_CTX_free(pctx);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);
        BN_free(bn);
        BN_free(be);
        // Compared after the clean-up because a failing QCOMPARE returns from the function at
        // once.
        QCOMPARE(ok, 1);
    }

    // Builds one row per token that must be refused, with the time to judge it at. Most rows use
    // the issuing time t, when the unaltered token is valid, so expiry cannot be what refuses them
    // however long the run takes.
    void refused_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("at");
        const std::int64_t t = now();
        const std::string good = tokens().issueIdToken(sub, email, t);
        const auto p = parts(good);
        Json claims = validClaims();

        const auto row = [](const char* name, const std::string& token, std::int64_t at) {
            QTest::newRow(name) << QString::fromStdString(token) << qint64(at);
        };
        // The header's algorithm and key.
        const std::string none = b64url(Json{{"alg", "none"}, {"kid", tokens().keyId()}}.dump());
        // The final dot leaves an empty third segment, so the token still has three parts and is
        // not refused for its shape.
        row("alg none, no signature", none + "." + p[1] + ".", t);
        row("alg none, signature kept", none + "." + p[1] + "." + p[2], t);
        {
            // HS256 keyed with the public modulus: the classic confusion attack.
            const Json hs{{"kid", tokens().keyId()}, {"alg", "HS256"}};
            const std::string input = b64url(hs.dump()) + "." + p[1];
            const Json jwks = h->getJson("/.well-known/jwks.json");
            // The secret is the modulus as the base64url text in the key set, not its decoded
            // bytes.
            const std::string secret = jwks["keys"][0]["n"].get<std::string>();
            unsigned char mac[32];
            unsigned len = 0;
            // HMAC with SHA-256 gives 32 bytes, the size of mac.
            HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
                 reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
            row("alg HS256 keyed with the public key",
                input + "." + b64url(std::string(reinterpret_cast<char*>(mac), len)), t);
        }
        // This row and the next three carry a real RS256 signature over their own header, so the
        // header's alg or kid is what is wrong with them.
        row("alg rs256 in lower case", sign(Json{{"kid", tokens().keyId()}, {"alg", "rs256"}}, claims), t);
        row("alg PS256", sign(Json{{"kid", tokens().keyId()}, {"alg", "PS256"}}, claims), t);
        row("other kid", sign(Json{{"kid", "another-key"}, {"alg", "RS256"}}, claims), t);
        row("no kid", sign(Json{{"alg", "RS256"}}, claims), t);
        // The payload and signature.
        {
            Json changed = Json::parse(unb64url(p[1]));
            changed["email"] = "intrusa@clinica.pe";
            row("payload changed, signature kept", p[0] + "." + b64url(changed.dump()) + "." + p[2], t);
        }
        // The 256-byte signature is 342 characters long. Dropping four leaves 338, which still
        // decode cleanly, to 253 bytes.
        row("signature cut short", p[0] + "." + p[1] + "." + p[2].substr(0, p[2].size() - 4), t);
        // Issued a second later so that iat and exp differ. With equal claims the signature could
        // come out the same, and the token would be a good one.
        row("signature of another token",
            p[0] + "." + p[1] + "." + parts(tokens().issueIdToken(sub, email, t + 1))[2], t);
        row("signature missing", p[0] + "." + p[1], t);
        // The first three segments are a good token, so a verifier that ignored the rest would let
        // it pass.
        row("four segments", good + ".AAAA", t);
        // 342 characters need exactly two "=" signs in padded base64, so a lenient decoder would
        // read the right signature. The strict form is required.
        row("padding added", good + "==", t);
        row("not base64url", p[0] + "." + p[1] + "." + "@@@@", t);
        row("empty", "", t);
        row("garbage", "garbage", t);
        // Well signed, wrong claims.
        const auto with = [&](const char* key, Json value) {
            // Works on a copy, so each row starts again from the right claims. A null value
            // removes the claim instead of setting it to null.
            Json c = claims;
            if (value.is_null())
                c.erase(key);
            else
                c[key] = value;
            return sign(ourHeader(), c);
        };
        row("wrong audience", with("aud", "other-client"), t);
        // The JWT standard allows a list of audiences, but here even a list holding the right
        // client is refused: aud must be a plain string.
        row("audience as a list", with("aud", Json::array({h->clientId()})), t);
        row("wrong issuer", with("iss", "https://cognito-idp.us-east-1.amazonaws.com/us-east-1_Other"), t);
        row("access token use", with("token_use", "access"), t);
        row("no token use", with("token_use", nullptr), t);
        row("no exp", with("exp", nullptr), t);
        // The right moment in the wrong type: a numeric string does not count as an expiry time.
        row("exp as text", with("exp", std::to_string(t + 3600)), t);
        row("no sub", with("sub", nullptr), t);
        row("empty sub", with("sub", ""), t);
        row("payload not an object", sign(ourHeader(), Json::array({1, 2})), t);
        // Expiry.
        row("expired by a second", good, t + 3601);
        // The token's exp is t + 3600 and that second is already too late: it is valid while the
        // time is below exp. acceptedUntilExpiry checks the last good second, t + 3599.
        row("at the expiry second", good, t + 3600);
    }
    void refused() {
        QFETCH(QString, token);
        QFETCH(qint64, at);
        QVERIFY(!tokens().verifyIdToken(token.toStdString(), at));
    }

    // The counterpart of the table of refusals: without it, a verifier that refused everything
    // would pass that table.
    void acceptedUntilExpiry() {
        const std::int64_t t = now();
        const std::string good = tokens().issueIdToken(sub, email, t);
        QVERIFY(tokens().verifyIdToken(good, t + 3599));
        // A token we sign ourselves with the real key and the right claims passes: the refusals above are
        // about the claims, not the forging.
        QVERIFY(tokens().verifyIdToken(sign(ourHeader(), validClaims()), t));
    }

    void authenticateReadsBearer_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("accepted");
        const std::string good = tokens().issueIdToken(sub, email, now());
        QTest::newRow("bearer") << QString::fromStdString("Bearer " + good) << true;
        QTest::newRow("scheme in lower case") << QString::fromStdString("bearer " + good) << true;
        // A null QString stands for a request without the header, which differs from a header with
        // an empty value.
        QTest::newRow("no header") << QString() << false;
        QTest::newRow("no scheme") << QString::fromStdString(good) << false;
        QTest::newRow("basic") << QString::fromStdString("Basic " + good) << false;
        QTest::newRow("bearer of nothing") << "Bearer " << false;
        // authenticate is given no time to judge by, so the token is issued in the past instead:
        // its exp is now - 3601 + 3600, one second ago.
        QTest::newRow("expired token")
            << QString::fromStdString("Bearer " + tokens().issueIdToken(sub, email, now() - 3601)) << false;
        QTest::newRow("access token")
            << QString::fromStdString("Bearer " + tokens().issueAccessToken(sub, email, now())) << false;
    }
    void authenticateReadsBearer() {
        QFETCH(QString, header);
        QFETCH(bool, accepted);
        httplib::Request req;
        if (!header.isNull())
            req.headers.emplace("Authorization", header.toStdString());
        const auto identity = sanvira::server::authenticate(h->server.context(), req);
        // Comes before the sub is read: if a wanted identity is missing, QCOMPARE returns here and
        // the empty optional is not dereferenced.
        QCOMPARE(identity.has_value(), accepted);
        if (accepted)
            QCOMPARE(identity->sub, sub);
    }

    // The signing key is sealed with the secrets key: the database holds no PEM, and a copy of it
    // without the key file reveals nothing.
    void signingKeySealed() {
        const StoredKey stored = storedKey(*h->server.context().db);
        QVERIFY(stored.pem.empty());
        // An empty column would also pass the search below, so the size first shows that something
        // as large as a whole private key is there.
        QVERIFY(stored.sealed.size() > 1000);
        QVERIFY(stored.sealed.find("PRIVATE KEY") == std::string::npos);
    }

    // A database an older server left (key in the clear) keeps its key, now sealed: the same
    // published key, so tokens issued before the upgrade still verify.
    void olderClearKeyResealed() {
        // Imitates the older database by starting a server, opening its key and writing it back in
        // the clear, then starts a second server on the same file. The folder is declared first so
        // that it is removed after both servers are gone.
        QTemporaryDir dir;
        auto options = Harness::defaults();
        testdb::named(options, dir.filePath(QStringLiteral("old.db")).toStdString());
        Json before;
        std::string pem;
        {
            Harness old(options);
            before = old.server.context().tokens->jwks();
            const StoredKey stored = storedKey(*old.server.context().db);
            pem = *old.server.context().secrets->open(stored.sealed, "idp:signing-key:" + stored.kid);
            old.server.context().db->write([&](sanvira::server::store::Connection& db) {
                sanvira::server::store::Statement up(db,
                                     "UPDATE idp_signing_keys SET private_key_pem = ?, sealed_key = NULL");
                // Clearing sealed_key in the same statement matters: the clear column is then the
                // one place the key can be read from.
                up.bind(1, pem);
                up.exec();
            });
        }
        Harness upgraded(options);
        // The key set holds the kid and the public numbers, so equal sets mean clients see no
        // change.
        QCOMPARE(js(upgraded.server.context().tokens->jwks()), js(before));
        const StoredKey stored = storedKey(*upgraded.server.context().db);
        QVERIFY(stored.pem.empty());
        QCOMPARE(*upgraded.server.context().secrets->open(stored.sealed, "idp:signing-key:" + stored.kid),
                 pem);
        // Nor is it left in the file's free pages or the log.
        upgraded.server.stop();
        // Read after the stop, when the server has finished writing. A file that cannot be opened
        // is passed over, since SQLite normally removes its log when the last connection closes.
        for (const char* file : {"old.db", "old.db-wal"}) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            if (f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains("BEGIN PRIVATE KEY"), file);
        }
    }

    // Without the key file the sealed key does not open: the server refuses to start rather than
    // make a new key behind everyone's back.
    void otherKeyFileRefused() {
        QTemporaryDir dir;
        auto options = Harness::defaults();
        // Started and ended just to leave a database whose signing key is sealed with the first
        // key file.
        testdb::named(options, dir.filePath(QStringLiteral("keyed.db")).toStdString());
        { Harness first(options); }
        options.keyFile = dir.filePath(QStringLiteral("another.key")).toStdString();
        bool refused = false;
        // The refusal may come as an exception or as a bind that returns false, and either one
        // counts.
        try {
            sanvira::server::SanviraServer server(options);
            refused = !server.bind();
        } catch (const std::exception&) {
            refused = true;
        }
        QVERIFY(refused);
    }

    // The database and its side files are the owner's alone, in a folder the server makes
    // owner-only; an existing file that others could read is tightened.
    void databaseFilesOwnerOnly() {
        SKIP_ON_POSTGRES("the modes of SQLite's own files");
        QTemporaryDir dir;
        // Two levels that do not exist yet, so the server has to make both, and both are checked
        // for mode 0700.
        const QString folder = dir.filePath(QStringLiteral("datos/servidor"));
        auto options = Harness::defaults();
        options.dbPath = (folder + QStringLiteral("/sanvira.db")).toStdString();
        {
            Harness server(options);
            QCOMPARE(server.signUp("modo@clinica.pe", "Clave2024").status, 200); // something in the log
            QCOMPARE(modeOf(folder), 0700);
            QCOMPARE(modeOf(dir.filePath(QStringLiteral("datos"))), 0700);
            // Checked while the server is running, since SQLite may remove the -wal and -shm files
            // on closing. The empty suffix is the database itself.
            for (const char* suffix : {"", "-wal", "-shm", ".secrets.key"})
                QCOMPARE(modeOf(folder + QStringLiteral("/sanvira.db") + QString::fromLatin1(suffix)), 0600);
        }
        // An older database others could read.
        const QString loose = dir.filePath(QStringLiteral("suelto.db"));
        // Leaves an empty file, which SQLite takes as a new database. The temporary QFile closes
        // it at the end of the statement.
        QFile(loose).open(QIODevice::WriteOnly);
        QFile::setPermissions(loose, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Makes sure the file really starts out readable by others; otherwise the 0600 below would
        // prove nothing.
        QCOMPARE(modeOf(loose), 0644);
        options.dbPath = loose.toStdString();
        Harness server(options);
        QCOMPARE(modeOf(loose), 0600);
        // SQLite creates its log with the mode of the database file, so a log made before the
        // tightening could still be open to others.
        QCOMPARE(modeOf(loose + QStringLiteral("-wal")), 0600);
    }

    void tokensOfAnotherServerRefused() {
        // Same pool and client, another key (a second in-memory database): its tokens do not pass here.
        Harness other;
        // The sub, e-mail, pool and client match this server's, which leaves the signing key as
        // the reason for refusal.
        const std::string foreign = other.server.context().tokens->issueIdToken(sub, email, now());
        QVERIFY(!tokens().verifyIdToken(foreign, now()));
    }
};

// Runs the tests without a GUI. The moc include after it is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestIdpTokens)
#include "tst_idp_tokens.moc"
