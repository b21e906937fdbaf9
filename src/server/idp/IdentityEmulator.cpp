/*
 * Answers the Cognito-style JSON operations posted to "/": sign-up, codes, SRP sign-in, refresh
 * and sign-out. handle() charges the client's request budget, checks the headers, parses the body
 * and passes it to Emulator::dispatch, which picks the operation by name. Operations refuse by
 * throwing ServiceError, which handle() turns into the service's error format. Sign-in takes two
 * calls: InitiateAuth seals its state into a block the client carries, and RespondToAuthChallenge
 * opens that block, checks the password proof and issues tokens. Accounts, codes, failures and
 * sessions are kept in IdpStore.
 */
#include "idp/IdentityEmulator.h"
#include "store/Sql.h"
#include "auth/identity/Srp.h"
#include "idp/Clock.h"
#include "idp/Encoding.h"
#include "encoding/Base64.h"
#include "idp/IdpStore.h"
#include "idp/RequestBudget.h"
#include "idp/TokenService.h"
#include "rest/Secrets.h"

#include <QLoggingCategory>
#include <QString>

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(lcIdp, "sanvira.server.idp")

namespace sanvira::server::idp {

namespace {

constexpr std::string_view kTargetPrefix = "AWSCognitoIdentityProviderService.";
constexpr const char* kContentType = "application/x-amz-json-1.1";
constexpr std::int64_t kSignUpCodeSeconds = 24 * 3600;
constexpr std::int64_t kRecoveryCodeSeconds = 3600;
// How long the client has between InitiateAuth and its answer.
constexpr std::int64_t kChallengeSeconds = 300;
constexpr std::int64_t kRefreshSeconds = 30 * 24 * 3600;
constexpr std::size_t kMaxTextLength = 2048;
// One text for a wrong password and for a name without an account, so the two refusals read the
// same.
constexpr const char* kWrongPassword = "Incorrect username or password.";
constexpr const char* kCodeMismatch = "Invalid verification code provided, please try again.";
constexpr const char* kTooManyCodes = "Attempt limit exceeded, please try after some time.";
constexpr const char* kCodesLocked = "Too many failed attempts. Please try again later.";

// An error answer of the service: status 400, {"__type", "message"} and x-amzn-ErrorType.
struct ServiceError {
    // Sent twice, in the body as "__type" and in the x-amzn-ErrorType header.
    std::string type;
    std::string message;
};

// Never returns, so code after a failed check may rely on it: an optional tested this way can be
// dereferenced on the next line.
[[noreturn]] void reject(std::string type, std::string message) {
    throw ServiceError{std::move(type), std::move(message)};
}

// One PASSWORD_VERIFIER challenge between InitiateAuth and RespondToAuthChallenge. It travels
// sealed (AES-GCM under the secrets key) as the secret block the client echoes, so whichever
// server process of the database gets the answer can check it; b never reaches the disk.
struct Challenge {
    std::string sub;
    std::string srpAHex;
    std::string secretBHex;
    std::string session;
    std::int64_t expiresAt = 0;
    std::optional<std::string> decoyName; // the user name, when it has no account (a stand-in)
};

// seal() and open() are both given this text, so changing it affects blocks already handed to
// clients.
constexpr const char* kChallengeContext = "idp:srp-challenge";

// Packs the challenge as JSON, seals it and encodes it in Base64 for the client. openChallenge()
// reads the same one-letter keys; a change to one side needs the other, and blocks from a process
// running the older form may still come back for five minutes.
std::string sealChallenge(const rest::Secrets& secrets, const Challenge& c) {
    Json j = Json::object();
    j["sub"] = c.sub;
    j["a"] = c.srpAHex;
    j["b"] = c.secretBHex;
    j["s"] = c.session;
    j["e"] = c.expiresAt;
    if (c.decoyName)
        j["d"] = *c.decoyName;
    std::string plain = j.dump();
    const std::string sealed = secrets.seal(plain, kChallengeContext);
    // The serialized text contains the secret b, so this buffer is wiped as soon as it is sealed.
    OPENSSL_cleanse(plain.data(), plain.size());
    return base64::encode(sealed);
}

// Reverses sealChallenge(). Bad Base64, a seal that does not open and an unexpected JSON shape all
// give nullopt, so the caller has one failure to answer. Expiry and reuse are not looked at here;
// respondToAuthChallenge() does both.
std::optional<Challenge> openChallenge(const rest::Secrets& secrets, const std::string& block) {
    const auto bytes = base64::decode(block, base64::kStandard);
    if (!bytes.ok())
        return std::nullopt;
    auto plain = secrets.open(bytes.bytes, kChallengeContext);
    if (!plain)
        return std::nullopt;
    // Parsing without exceptions gives a discarded value on bad input, and is_object() is false
    // for that.
    const Json j = Json::parse(*plain, nullptr, false);
    OPENSSL_cleanse(plain->data(), plain->size());
    if (!j.is_object() || !j.contains("sub") || !j["sub"].is_string() || !j["a"].is_string() ||
        !j["b"].is_string() || !j["s"].is_string() || !j["e"].is_number_integer())
        return std::nullopt;
    Challenge c;
    c.sub = j["sub"];
    c.srpAHex = j["a"];
    c.secretBHex = j["b"];
    c.session = j["s"];
    c.expiresAt = j["e"];
    // Present only when the challenge was made for a name without an account.
    if (j.contains("d") && j["d"].is_string())
        c.decoyName = j["d"].get<std::string>();
    return c;
}

// One instance serves the requests of this server, possibly on several threads, so nothing about a
// single request is kept in a member: it goes into the sealed challenge or the store.
struct Emulator {
    ServerContext& ctx;
    IdpStore store;
    RequestBudget budget; // every identity operation, per client address
    // Goes into each verifier made here and into each signature check. Accounts made under one
    // pool name need the same name at sign-in.
    std::string pool;

    explicit Emulator(ServerContext& c)
        : ctx(c), store(*c.db, *c.secrets, c.options.identity, c.options.devOutbox),
          budget(c.options.identity.requestBurst, c.options.identity.requestsPerSecond),
          pool(srp::poolName(c.options.userPoolId)) {}

    // The client's address, for the limits kept per address.
    Json dispatch(const std::string& op, const Json& body, const std::string& address);

    Json signUp(const Json& body, const std::string& address);
    Json confirmSignUp(const Json& body, const std::string& address);
    Json resendConfirmationCode(const Json& body, const std::string& address);
    Json forgotPassword(const Json& body, const std::string& address);
    Json confirmForgotPassword(const Json& body, const std::string& address);
    Json initiateAuth(const Json& body, const std::string& address);
    Json respondToAuthChallenge(const Json& body, const std::string& address);
    Json revokeToken(const Json& body, const std::string& address);
    Json globalSignOut(const Json& body, const std::string& address);
    Json getUser(const Json& body, const std::string& address);

    Json srpChallenge(const Json& params, const std::string& address);
    Json refresh(const Json& params);
    Json tokensFor(const UserRecord& user, const std::string& originJti, bool withRefreshToken);
    Json deliveryDetails(const std::string& email) const;
    void sendCode(const UserRecord& user, CodeKind kind, bool force = false);
    // The answer of a code sent to `user`, and the same answer for a name without an account
    // (nothing sent, the sends counted alike).
    Json codeSent(const UserRecord& user, CodeKind kind);
    Json pretendCodeSent(const std::string& username);
    void answerCodeCheck(CodeCheck check);
    std::pair<UserRecord, AccessClaims> signedInUser(const Json& body);
    UserRecord decoyFor(const std::string& username) const;
};

// ---- input checks ----

// A required text member; a missing, null or non-text value is refused as the service does.
std::string requiredText(const Json& obj, const char* name) {
    // An empty string is refused too, and the length counts bytes, so 2048 is the limit for UTF-8
    // text whatever its number of characters.
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null())
        reject("InvalidParameterException", std::string("Missing required parameter ") + name);
    if (!it->is_string())
        reject("InvalidParameterException",
               std::string("Invalid type for parameter ") + name + ", expected a string");
    const auto& s = it->get_ref<const std::string&>();
    if (s.empty() || s.size() > kMaxTextLength)
        reject("InvalidParameterException",
               std::string("1 validation error detected: Value at '") + name +
                   "' failed to satisfy constraint: Member must have length between 1 and 2048");
    return s;
}

// Absent and null both give nullopt. An empty string counts as present and no length is checked,
// so callers that care must test the value themselves.
std::optional<std::string> optionalText(const Json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        reject("InvalidParameterException",
               std::string("Invalid type for parameter ") + name + ", expected a string");
    return it->get<std::string>();
}

// Returns a reference into the given JSON, which must stay alive while the result is used.
const Json& requiredObject(const Json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null())
        reject("InvalidParameterException", std::string("Missing required parameter ") + name);
    if (!it->is_object())
        reject("InvalidParameterException",
               std::string("Invalid type for parameter ") + name + ", expected a map");
    return *it;
}

// A plain shape check: one '@' that is neither first nor last, a dot somewhere after it, no spaces
// or control characters, at most 128 bytes. "a@b" fails for want of a dot. Bytes above 0x7F pass,
// so non-ASCII names are accepted.
bool looksLikeEmail(const std::string& s) {
    const auto at = s.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= s.size() || s.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7F)
            return false;
    return s.find('.', at) != std::string::npos && s.size() <= 128;
}

// At least 8 characters, a letter and a digit: what the registration page tells the user.
void checkPasswordPolicy(const std::string& password) {
    // This limit counts bytes, before any decoding; the minimum below counts characters.
    if (password.size() > 256)
        reject("InvalidParameterException",
               "1 validation error detected: Value at 'password' failed to satisfy "
               "constraint: Member must have length less than or equal to 256");
    const QString p = QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size()));
    // Counted in code points: an emoji takes two UTF-16 units in the QString but is one character
    // here. "abcdef1" has 7 and is refused, "abcdefg1" has 8 and passes.
    if (p.toUcs4().size() < 8)
        reject("InvalidPasswordException", "Password did not conform with policy: Password not long enough");
    bool letter = false, digit = false;
    for (const QChar c : p) {
        // A letter of any alphabet counts, while the digit on the next line must be 0 to 9.
        letter = letter || c.isLetter();
        digit = digit || (c >= u'0' && c <= u'9');
    }
    if (!letter)
        reject("InvalidPasswordException",
               "Password did not conform with policy: Password must have letters");
    if (!digit)
        reject("InvalidPasswordException",
               "Password did not conform with policy: Password must have numeric characters");
}

std::string sixDigitCode() {
    // Rejection sampling keeps the digits uniform.
    for (;;) {
        std::uint32_t r = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
            throw std::runtime_error("random generator failed");
        // 4294000000 is the largest multiple of 1000000 that fits in 32 bits. Keeping only smaller
        // values gives each code exactly 4294 of them; the 967296 values above would favour the
        // low codes.
        if (r >= 4294000000u)
            continue;
        std::string s = std::to_string(r % 1000000u);
        // Padded on the left, so a remainder of 42 becomes "000042" and the code is always six
        // characters.
        return std::string(6 - s.size(), '0') + s;
    }
}

// Keeps the first character of the name and of the domain: an "ana" at "example" shows as
// a***@e***. Text without a usable '@' gives only "***", which matters because pretendCodeSent()
// passes in whatever name the client typed.
std::string mask(const std::string& email) {
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= email.size())
        return "***";
    return email.substr(0, 1) + "***@" + email.substr(at + 1, 1) + "***";
}

// ---- operations ----

Json Emulator::deliveryDetails(const std::string& email) const {
    Json d = Json::object();
    d["AttributeName"] = "email";
    d["DeliveryMedium"] = "EMAIL";
    d["Destination"] = mask(email);
    return d;
}

// Creates a code, has the store record it and logs that it exists. The store decides whether the
// user has had too many, and then the call throws, so a caller that gets past it knows the code
// was issued. force is passed through for a new account's first code.
void Emulator::sendCode(const UserRecord& user, CodeKind kind, bool force) {
    const std::int64_t t = now();
    const std::string code = sixDigitCode();
    // At t = 1000 a sign-up code expires at 87400 and a recovery code at 4600.
    if (store.issueCode(user, kind, code,
                        t + (kind == CodeKind::SignUp ? kSignUpCodeSeconds : kRecoveryCodeSeconds), t,
                        force) == CodeSend::TooMany)
        reject("LimitExceededException", kTooManyCodes);
    // The code itself is only in the development outbox, and only when one is kept.
    if (ctx.options.quiet)
        return;
    if (ctx.options.devOutbox)
        qCInfo(lcIdp).noquote() << "outbox:" << kindName(kind) << "code for"
                                << QString::fromStdString(user.email) << "(GET /dev/outbox)";
    else
        qCInfo(lcIdp).noquote() << "a" << kindName(kind) << "code for" << QString::fromStdString(user.email)
                                << "was not delivered: this server sends no e-mail (--dev-outbox keeps codes "
                                   "at /dev/outbox)";
}

// Returns only for an accepted code and throws otherwise, so callers go straight on to the success
// answer.
void Emulator::answerCodeCheck(CodeCheck check) {
    switch (check) {
    case CodeCheck::Accepted:
        return;
    case CodeCheck::Mismatch:
        reject("CodeMismatchException", kCodeMismatch);
    case CodeCheck::Locked:
        reject("TooManyFailedAttemptsException", kCodesLocked);
    case CodeCheck::Missing:
        // Leaves the switch for the shared refusal below; the cases above need no break because
        // reject() does not return.
        break;
    }
    reject("ExpiredCodeException", "Invalid code provided, please request a code again.");
}

// A user name without an account signs in like one with an account and a wrong password (the
// service's "prevent user existence errors"): a challenge with a salt, an SRP identity and a
// verifier derived from the name and the server's secret, so they stay the same for the same
// name, and the same SRP work before the refusal.
UserRecord Emulator::decoyFor(const std::string& username) const {
    const std::string name = IdpStore::key(username);
    const auto derive = [&](const std::string& purpose) {
        return hmacSha256(store.decoySecret(), purpose + "\n" + name);
    };
    UserRecord u;
    u.username = username;
    u.email = username;
    // Marked as confirmed like an ordinary account; sign-in is refused before this flag would
    // matter.
    u.confirmed = true;
    u.sub = uuidFrom(derive("sub"));
    // As a real salt: 16 bytes, the first one odd, in hex without leading zeros.
    std::string salt = derive("salt").substr(0, 16);
    // Makes the first byte non-zero, so its hex has at most one leading zero to drop.
    salt[0] = static_cast<char>(salt[0] | 0x01);
    // A first byte of 0x04 becomes 0x05, and "05…" loses its zero, leaving 31 digits; 0xA2 becomes
    // 0xA3 and keeps all 32.
    u.saltHex = hex(salt).substr(salt[0] & 0xF0 ? 0 : 1);
    // 3072 bits with the top one clear, so below the group's prime; it never leaves the server
    // (B = k·v + g^b looks the same whatever v is).
    std::string verifier;
    // An HMAC-SHA256 gives 32 bytes, so twelve numbered blocks fill the 384.
    for (int block = 0; verifier.size() < 384; ++block)
        verifier += derive("verifier" + std::to_string(block));
    verifier.resize(384);
    // The first byte ends up between 0x40 and 0x7F (0xC3 becomes 0x43), so the number has 3071
    // bits and its hex is 768 digits for any name.
    verifier[0] = static_cast<char>((verifier[0] & 0x7F) | 0x40);
    u.verifierHex = hex(verifier);
    return u;
}

Json Emulator::signUp(const Json& body, const std::string&) {
    const std::string username = requiredText(body, "Username");
    const std::string password = requiredText(body, "Password");
    std::string email = username;
    // The attribute list is optional, and null counts as absent. Attributes other than "email" are
    // ignored, and if "email" is repeated the last one is used.
    if (auto attrs = body.find("UserAttributes"); attrs != body.end() && !attrs->is_null()) {
        if (!attrs->is_array())
            reject("InvalidParameterException", "Invalid type for parameter UserAttributes, expected a list");
        for (const auto& a : *attrs) {
            if (!a.is_object() || !a.contains("Name") || !a["Name"].is_string())
                reject("InvalidParameterException", "Invalid attribute in UserAttributes");
            if (a["Name"] == "email") {
                if (!a.contains("Value") || !a["Value"].is_string())
                    reject("InvalidParameterException", "Invalid email address format.");
                email = a["Value"].get<std::string>();
            }
        }
    }
    if (!looksLikeEmail(username))
        reject("InvalidParameterException", "Username should be an email.");
    // Compared by lookup key, so a difference the key ignores is accepted; the stored email is the
    // user name as typed.
    if (IdpStore::key(email) != IdpStore::key(username))
        reject("InvalidParameterException", "The email attribute must be the user name.");
    checkPasswordPolicy(password);
    // An early answer that spares the verifier computation. It does not settle a race: two
    // sign-ups for one name can both get past it, and the result of insertUser() below decides.
    if (store.findByUsername(username))
        reject("UsernameExistsException", "An account with the given email already exists.");

    UserRecord user;
    user.sub = randomUuid();
    user.username = username;
    user.email = username;
    // The SRP identity is the new sub, not the email. That is why the challenge later sends the
    // sub as USER_ID_FOR_SRP: a client hashing the email would compute a different value. Only
    // salt and verifier are put in the record, not the password.
    const auto v = srp::makeVerifier(pool, user.sub, password);
    user.saltHex = v.saltHex;
    user.verifierHex = v.verifierHex;
    if (!store.insertUser(user, now()))
        reject("UsernameExistsException", "An account with the given email already exists.");
    // A name is signed up once, so its own first code is always sent (and counted).
    sendCode(user, CodeKind::SignUp, true);

    Json out = Json::object();
    out["CodeDeliveryDetails"] = deliveryDetails(user.email);
    // The account cannot sign in until ConfirmSignUp has accepted its code.
    out["UserConfirmed"] = false;
    out["UserSub"] = user.sub;
    return out;
}

// A name without an account is answered as an account whose code is wrong (and counted the
// same way), so these operations do not tell who has an account.
Json Emulator::confirmSignUp(const Json& body, const std::string&) {
    const std::string username = requiredText(body, "Username");
    const std::string code = requiredText(body, "ConfirmationCode");
    const auto user = store.findByUsername(username);
    if (!user) {
        answerCodeCheck(store.failPretendCode(username, now()));
        return Json::object();
    }
    // Tested before the code is looked at, so repeating a confirmation that already worked does
    // not reach useCode().
    if (user->confirmed)
        reject("NotAuthorizedException", "User cannot be confirmed. Current status is CONFIRMED");
    answerCodeCheck(store.useCode(*user, CodeKind::SignUp, code, now()));
    return Json::object();
}

Json Emulator::codeSent(const UserRecord& user, CodeKind kind) {
    // Throws when the user has had too many codes, so delivery details are answered only for a
    // code that was issued.
    sendCode(user, kind);
    Json out = Json::object();
    out["CodeDeliveryDetails"] = deliveryDetails(user.email);
    return out;
}

Json Emulator::pretendCodeSent(const std::string& username) {
    if (store.countPretendSend(username, now()) == CodeSend::TooMany)
        reject("LimitExceededException", kTooManyCodes);
    Json out = Json::object();
    // The typed name stands in for the email, which for an account created by signUp() is the user
    // name as well.
    out["CodeDeliveryDetails"] = deliveryDetails(username);
    return out;
}

Json Emulator::resendConfirmationCode(const Json& body, const std::string&) {
    const std::string username = requiredText(body, "Username");
    const auto user = store.findByUsername(username);
    if (!user)
        return pretendCodeSent(username);
    if (user->confirmed)
        reject("InvalidParameterException", "User is already confirmed.");
    return codeSent(*user, CodeKind::SignUp);
}

Json Emulator::forgotPassword(const Json& body, const std::string&) {
    const std::string username = requiredText(body, "Username");
    const auto user = store.findByUsername(username);
    if (!user)
        return pretendCodeSent(username);
    if (!user->confirmed)
        reject("InvalidParameterException",
               "Cannot reset password for the user as there is no registered/verified email or phone_number");
    return codeSent(*user, CodeKind::Recovery);
}

Json Emulator::confirmForgotPassword(const Json& body, const std::string&) {
    const std::string username = requiredText(body, "Username");
    const std::string code = requiredText(body, "ConfirmationCode");
    const std::string password = requiredText(body, "Password");
    // Checked before the code, so a password that breaks the policy costs the user neither the
    // code nor one of the tries.
    checkPasswordPolicy(password);
    const auto user = store.findByUsername(username);
    if (!user) {
        answerCodeCheck(store.failPretendCode(username, now()));
        return Json::object();
    }
    // The salt stays; only the verifier changes.
    const auto v = srp::makeVerifier(pool, user->sub, password, user->saltHex);
    // The new verifier travels with the code check, so the password change is left to the same
    // store call that accepts the code; a refused code throws here.
    answerCodeCheck(store.useCode(*user, CodeKind::Recovery, code, now(), v.verifierHex));
    return Json::object();
}

// Chooses between a password sign-in and a refresh. The address matters only to the first, which
// keeps its failures per address.
Json Emulator::initiateAuth(const Json& body, const std::string& address) {
    const std::string flow = requiredText(body, "AuthFlow");
    const Json& params = requiredObject(body, "AuthParameters");
    // DEVICE_KEY (absent, null or a value) plays no part here: no device tracking.
    if (flow == "USER_SRP_AUTH")
        return srpChallenge(params, address);
    if (flow == "REFRESH_TOKEN_AUTH" || flow == "REFRESH_TOKEN")
        return refresh(params);
    reject("InvalidParameterException", "Initiate Auth method not supported.");
}

// First half of the password sign-in: answers a salt, the server's public value B and the sealed
// block. Nothing is written to the store for the challenge itself, so an abandoned sign-in leaves
// nothing to clean up. The client proves the password in respondToAuthChallenge().
Json Emulator::srpChallenge(const Json& params, const std::string& address) {
    const std::string username = requiredText(params, "USERNAME");
    const std::string srpA = requiredText(params, "SRP_A");
    try {
        // Checked before the user lookup, and its SrpError is turned into a parameter error,
        // because handle() would not report it as the client's mistake.
        srp::checkPublicValue(srpA);
    } catch (const srp::SrpError&) {
        reject("InvalidParameterException", "Invalid SRP_A value.");
    }
    const auto found = store.findByUsername(username);
    const std::int64_t t = now();
    const UserRecord user = found ? *found : decoyFor(username);
    // Locked for this address only; a name without an account locks the same way.
    if (store.signInLocked(user.sub, address, t))
        reject("LimitExceededException", "Password attempts exceeded");

    srp::Server server(user.verifierHex);
    Challenge c;
    c.sub = user.sub;
    if (!found)
        c.decoyName = username;
    // The client's A is sealed with the rest, so the second call checks the proof against the A
    // this challenge was made for.
    c.srpAHex = srpA;
    c.secretBHex = server.secretBHex();
    c.session = base64::encode(randomBytes(48), base64::kUrl);
    // Made at t = 1000, the challenge ends at 1300; an answer arriving at 1300 is already refused.
    c.expiresAt = t + kChallengeSeconds;
    // Sent in the open and also sealed in the block, so the copy a client returns can be compared
    // without storing it.
    const std::string session = c.session;
    const std::string block = sealChallenge(*ctx.secrets, c);

    Json cp = Json::object();
    cp["SALT"] = user.saltHex;
    cp["SECRET_BLOCK"] = block;
    cp["SRP_B"] = server.largeBHex();
    // The sub replaces the typed name here, and clients normally answer with it;
    // respondToAuthChallenge() accepts either.
    cp["USERNAME"] = user.sub;
    cp["USER_ID_FOR_SRP"] = user.sub;
    Json out = Json::object();
    out["ChallengeName"] = "PASSWORD_VERIFIER";
    out["ChallengeParameters"] = cp;
    out["Session"] = session;
    return out;
}

// Second half of the sign-in. The steps run in a fixed order: open the block, spend it, find the
// account, count the attempt, check the signature, then look at the confirmation and issue tokens.
// Moving the signature check ahead of the spending or counting would let guesses through that
// neither of them sees.
Json Emulator::respondToAuthChallenge(const Json& body, const std::string& address) {
    const std::string name = requiredText(body, "ChallengeName");
    if (name != "PASSWORD_VERIFIER")
        reject("InvalidParameterException", "Unsupported challenge " + name);
    const Json& responses = requiredObject(body, "ChallengeResponses");
    const std::string username = requiredText(responses, "USERNAME");
    const std::string block = requiredText(responses, "PASSWORD_CLAIM_SECRET_BLOCK");
    const std::string signature = requiredText(responses, "PASSWORD_CLAIM_SIGNATURE");
    const std::string timestamp = requiredText(responses, "TIMESTAMP");
    // May be missing. A session that is sent has to match the sealed one.
    const auto session = optionalText(body, "Session");

    const std::int64_t t = now();
    const auto opened = openChallenge(*ctx.secrets, block);
    if (!opened || opened->expiresAt <= t)
        reject("NotAuthorizedException", "Invalid session for the user, session is expired.");
    // Single use: spent whatever happens next.
    if (!store.spendChallenge(sha256Hex(block), opened->expiresAt, t))
        reject("NotAuthorizedException", "Invalid session for the user, session is expired.");
    const Challenge& c = *opened;
    if (session && *session != c.session)
        reject("NotAuthorizedException", "Invalid session for the user.");

    // A stand-in goes through the same steps as an account, so both answer alike and as fast.
    auto user = store.findBySub(c.sub);
    if (!user && c.decoyName)
        user = decoyFor(*c.decoyName);
    // The SDKs answer with USER_ID_FOR_SRP; the user name works too.
    if (!user || (username != user->sub && IdpStore::key(username) != IdpStore::key(user->username)))
        reject("NotAuthorizedException", kWrongPassword);
    // Counted before the password proof is checked, so attempts running side by side are each
    // recorded first; a correct password clears the count further down.
    const IdpStore::Attempt attempt = store.beginAttempt(user->sub, address, t);
    if (!attempt.allowed)
        reject("LimitExceededException", "Password attempts exceeded");

    bool ok = false;
    try {
        // Rebuilds the server side from the stored verifier and the sealed b, so no SRP object has
        // to be kept between the two calls. A password changed in between makes the proof fail,
        // since the verifier is read afresh.
        const auto server = srp::Server::resume(user->verifierHex, c.secretBHex);
        ok = server->verifySignature(pool, user->sub, user->saltHex, c.srpAHex, block, timestamp, signature);
    } catch (const srp::SrpError&) {
        // Values the SRP code cannot work with count as a wrong password, not as a server error.
        ok = false;
    }
    if (!ok || c.decoyName) {
        if (attempt.lockedUntil > 0 && !ctx.options.quiet)
            qCInfo(lcIdp).noquote() << "sign-in attempts for a user are being slowed down";
        reject("NotAuthorizedException", kWrongPassword);
    }
    // Cleared before the confirmation check: the password was right even if the account is not
    // confirmed yet.
    store.clearFailures(user->sub, address);
    // Tested only after the password proof, so this answer goes only to someone who knows the
    // password.
    if (!user->confirmed)
        reject("UserNotConfirmedException", "User is not confirmed.");
    // Each sign-in starts a session: its tokens carry an origin that revocation can name.
    return tokensFor(*user, randomUuid(), true);
}

// Issues new ID and access tokens for a stored refresh token. No new refresh token is made and the
// old one's expiry is not moved, so a session ends 30 days after sign-in however often it is
// refreshed.
Json Emulator::refresh(const Json& params) {
    const std::string token = requiredText(params, "REFRESH_TOKEN");
    // The store knows tokens by their SHA-256 only, so each lookup hashes what the client sent.
    const auto found = store.findRefreshToken(sha256Hex(token));
    if (!found)
        reject("NotAuthorizedException", "Invalid Refresh Token");
    if (found->expiresAt <= now())
        reject("NotAuthorizedException", "Refresh Token has expired");
    const auto user = store.findBySub(found->sub);
    // The account is read again on each refresh, so one that has gone stops getting tokens even
    // though its refresh token is still held.
    if (!user || !user->confirmed)
        reject("NotAuthorizedException", "Invalid Refresh Token");
    std::string origin = found->originJti;
    if (origin.empty()) { // a session from before origins were kept gets one now
        origin = randomUuid();
        // Saved so that later refreshes of this token reuse the same origin and revoking the
        // session covers the tokens issued now.
        store.setOrigin(sha256Hex(token), origin);
    }
    return tokensFor(*user, origin, false);
}

Json Emulator::tokensFor(const UserRecord& user, const std::string& originJti, bool withRefreshToken) {
    // Read once, so both tokens and the refresh token's expiry count from the same second.
    const std::int64_t t = now();
    Json result = Json::object();
    result["AccessToken"] = ctx.tokens->issueAccessToken(user.sub, user.email, t, originJti);
    result["ExpiresIn"] = TokenService::kTokenLifetimeSeconds;
    result["IdToken"] = ctx.tokens->issueIdToken(user.sub, user.email, t, originJti);
    if (withRefreshToken) {
        // 48 random bytes make 64 URL-safe characters without padding, which pass the character
        // check in revokeToken(). The client gets the only clear copy, as the store receives the
        // hash.
        const std::string refresh = base64::encode(randomBytes(48), base64::kUrl);
        store.addRefreshToken(sha256Hex(refresh), user.sub, originJti, t + kRefreshSeconds, t);
        result["RefreshToken"] = refresh;
    }
    result["TokenType"] = "Bearer";
    Json out = Json::object();
    out["AuthenticationResult"] = result;
    out["ChallengeParameters"] = Json::object();
    return out;
}

// Ends the session of a refresh token: the token and the access tokens of its session stop
// working. A token not held (unknown, expired, already revoked) is answered alike.
Json Emulator::revokeToken(const Json& body, const std::string&) {
    const std::string token = requiredText(body, "Token");
    // Read as unsigned char because std::isalnum is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    for (unsigned char c : token)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '=' && c != '.')
            reject("InvalidParameterException",
                   "1 validation error detected: Value at 'token' failed to satisfy constraint: Member must "
                   "satisfy regular expression pattern: [A-Za-z0-9-_=.]+");
    // Only refresh tokens are revoked here; a JWT (ID or access token) is not one.
    if (std::count(token.begin(), token.end(), '.') == 2)
        reject("UnsupportedTokenTypeException", "Unsupported token type.");
    const std::int64_t t = now();
    // Access tokens already issued for the session run out within one token lifetime, so the
    // revocation needs to be remembered no longer than that. The result is not looked at, which
    // gives a token not held the same empty answer.
    store.revokeRefreshToken(sha256Hex(token), t + TokenService::kTokenLifetimeSeconds, t);
    return Json::object();
}

// The account of the AccessToken member, refused as the service refuses a bad, expired or
// revoked access token.
std::pair<UserRecord, AccessClaims> Emulator::signedInUser(const Json& body) {
    const std::string token = requiredText(body, "AccessToken");
    const std::int64_t t = now();
    bool expired = false;
    // expired is set by the call and separates a token that has run out from one that is not
    // valid, which the two messages below tell the client.
    const auto claims = ctx.tokens->verifyAccessToken(token, t, expired);
    if (!claims)
        reject("NotAuthorizedException", expired ? "Access Token has expired" : "Invalid Access Token");
    // A valid signature is not enough: revocation is recorded by origin in the store, so it is
    // looked up on each use.
    if (!claims->originJti.empty() && store.originRevoked(claims->originJti, t))
        reject("NotAuthorizedException", "Access Token has been revoked");
    const auto user = store.findBySub(claims->sub);
    // The token can outlive its account, so the account is looked up even when the token is good.
    if (!user)
        reject("UserNotFoundException", "User does not exist.");
    return {*user, *claims};
}

// Ends every session of the user: refresh tokens stop working at once, access tokens at the next
// operation that takes one.
Json Emulator::globalSignOut(const Json& body, const std::string&) {
    const auto [user, claims] = signedInUser(body);
    const std::int64_t t = now();
    // Takes the user and also the origin of the access token used for the call. The time limit
    // follows the same reasoning as in revokeToken().
    store.revokeAllSessions(user.sub, t + TokenService::kTokenLifetimeSeconds, t, claims.originJti);
    return Json::object();
}

Json Emulator::getUser(const Json& body, const std::string&) {
    const auto [user, claims] = signedInUser(body);
    Json attributes = Json::array();
    attributes.push_back(Json{{"Name", "sub"}, {"Value", user.sub}});
    // Attribute values are text, so this is "true" or "false" and not a JSON boolean. It follows
    // the confirmed flag, which the emailed sign-up code sets.
    attributes.push_back(Json{{"Name", "email_verified"}, {"Value", user.confirmed ? "true" : "false"}});
    attributes.push_back(Json{{"Name", "email"}, {"Value", user.email}});
    Json out = Json::object();
    out["UserAttributes"] = attributes;
    // The user name answered is the sub, as in the sign-in challenge; the email is among the
    // attributes.
    out["Username"] = user.sub;
    return out;
}

Json Emulator::dispatch(const std::string& op, const Json& body, const std::string& address) {
    using Handler = Json (Emulator::*)(const Json&, const std::string&);
    struct Operation {
        Handler handler;
        bool needsClientId; // operations authorised by an access token name no client
    };
    // Built once, on the first call, and only read afterwards, so threads can share it. A new
    // operation needs a member function with the Handler signature and an entry here; without the
    // entry it is answered as unknown.
    static const std::map<std::string, Operation, std::less<>> operations = {
        {"InitiateAuth", {&Emulator::initiateAuth, true}},
        {"RespondToAuthChallenge", {&Emulator::respondToAuthChallenge, true}},
        {"SignUp", {&Emulator::signUp, true}},
        {"ConfirmSignUp", {&Emulator::confirmSignUp, true}},
        {"ResendConfirmationCode", {&Emulator::resendConfirmationCode, true}},
        {"ForgotPassword", {&Emulator::forgotPassword, true}},
        {"ConfirmForgotPassword", {&Emulator::confirmForgotPassword, true}},
        {"RevokeToken", {&Emulator::revokeToken, true}},
        {"GlobalSignOut", {&Emulator::globalSignOut, false}},
        {"GetUser", {&Emulator::getUser, false}},
    };
    const auto it = operations.find(op);
    if (it == operations.end())
        reject("UnknownOperationException", "Unknown operation " + op);
    if (it->second.needsClientId) {
        // Null and absent both count as missing, while an empty text is compared like any other id
        // and refused as an unknown client.
        const auto clientId = optionalText(body, "ClientId");
        if (!clientId)
            reject("InvalidParameterException", "Missing required parameter ClientId");
        if (*clientId != ctx.options.clientId)
            reject("ResourceNotFoundException", "User pool client " + *clientId + " does not exist.");
    }
    return (this->*(it->second.handler))(body, address);
}

// Used for the 400 refusals and for the 503 and 500 answers, so a client can parse them alike.
void sendServiceError(httplib::Response& res, int status, const ServiceError& e) {
    Json body = Json::object();
    body["__type"] = e.type;
    body["message"] = e.message;
    res.status = status;
    res.set_header("x-amzn-ErrorType", e.type + ":");
    // The message can repeat an operation name taken from a header, which need not be valid UTF-8.
    // Replacing bad bytes matters here because handle() calls this from its catch blocks, where a
    // throw would escape.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kContentType);
}

// Runs one request from headers to answer and turns the exceptions of the operations into replies.
// The address charged and passed on is the one the listener gave to ReplayStream, which
// cpp-httplib copies into remote_addr.
void handle(Emulator& emu, const httplib::Request& req, httplib::Response& res) {
    // Set before anything can fail, so error answers carry it too.
    res.set_header("x-amzn-RequestId", randomUuid());
    try {
        // Before anything is parsed or computed: a guessing loop spends its budget here.
        if (!emu.budget.take(req.remote_addr))
            reject("TooManyRequestsException", "Too many requests");
        // An absent header reads as an empty string and fails the prefix test below.
        const std::string target = req.get_header_value("X-Amz-Target");
        if (target.rfind(kTargetPrefix, 0) != 0)
            reject("UnknownOperationException", "Missing or unknown X-Amz-Target");
        // Only the beginning is compared, so a charset after the type is accepted.
        const std::string contentType = req.get_header_value("Content-Type");
        if (contentType.rfind("application/x-amz-json-1.", 0) != 0 &&
            contentType.rfind("application/json", 0) != 0)
            reject("SerializationException", "Expected Content-Type application/x-amz-json-1.1");
        // Without exceptions, so malformed JSON is answered as the client's error and does not
        // reach the 500 branch.
        const Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            reject("SerializationException", "The request body is not a JSON object");
        const Json out = emu.dispatch(target.substr(kTargetPrefix.size()), body, req.remote_addr);
        res.status = 200;
        res.set_content(out.dump(-1, ' ', false, Json::error_handler_t::replace), kContentType);
    } catch (const ServiceError& e) {
        sendServiceError(res, 400, e);
    } catch (const store::Unavailable&) {
        res.set_header("Retry-After", "5");
        sendServiceError(res, 503, ServiceError{"ServiceUnavailableException", "The service is unavailable; try again"});
    } catch (const std::exception& e) {
        // The detail goes to the log only; the client gets a fixed text.
        qCWarning(lcIdp) << "identity request failed:" << e.what();
        sendServiceError(res, 500, ServiceError{"InternalErrorException", "Internal error"});
    }
}

} // namespace

void install(ServerContext& ctx, httplib::Server& http) {
    // Shared by the routes that capture it, so it lives as long as the router keeps them.
    auto emu = std::make_shared<Emulator>(ctx);

    http.Post("/", [emu](const httplib::Request& req, httplib::Response& res) { handle(*emu, req, res); });

    // Both the short path and the one under the issuer, where token libraries look for it.
    const auto jwks = [&ctx](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        // The context is captured by reference and the token service read at each request, so the
        // context must outlive the router.
        sendJson(res, 200, ctx.tokens->jwks());
    };
    http.Get("/.well-known/jwks.json", jwks);
    http.Get("/" + ctx.options.userPoolId + "/.well-known/jwks.json", jwks);

    // Every pending code in one answer: anyone who can read it can take over any account, so only
    // a server started for development with devOutbox has it.
    if (!ctx.options.devOutbox)
        return;
    http.Get("/dev/outbox", [emu](const httplib::Request& req, httplib::Response& res) {
        Json items = Json::array();
        for (const auto& item : emu->store.outbox(req.get_param_value("email"), 100, now())) {
            Json j = Json::object();
            j["email"] = item.email;
            j["kind"] = item.kind;
            j["code"] = item.code;
            j["createdAt"] = item.createdAt;
            items.push_back(std::move(j));
        }
        // The answer holds live codes, so it must not stay in a cache.
        res.set_header("Cache-Control", "no-store");
        sendJson(res, 200, Json{{"items", items}});
    });
}

} // namespace sanvira::server::idp
