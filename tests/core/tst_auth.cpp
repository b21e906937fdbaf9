/*
 * Checks how AuthService keeps a session: restoring it at start, handing out and refreshing the ID
 * token, signing in and out, and the registration and password steps. init() gives each test fresh
 * fakes: a secret store in memory, preferences in a temporary file, a scripted identity provider
 * and a fixed clock. The service works on plain pointers to them, so they must outlive it.
 * Creating a service starts its restoration, and tests that need a settled one wait until
 * isRestoring() is false, mostly through restored() or signedIn(). Outcomes are read from the
 * session, both stores, the provider's recorded calls and the count of changed() signals.
 */
#include "auth/AuthService.h"
#include "auth/store/MemorySecretStore.h"
#include "auth/store/Preferences.h"
#include "services/Clock.h"

#include "ScriptedIdentityProvider.h"
#include "TestJwt.h"
#include "Await.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include <memory>

// Lets an Answer be the type of a table column, which failedRefreshSignsOut_data needs. The macro
// has to stand outside any namespace and before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(ScriptedIdentityProvider::Answer)

namespace {

// Seconds since the epoch at which the clock starts. Expiry rows are counted from it, and the
// payloads with a fixed exp of 1800000000 rely on lying well after it.
constexpr qint64 kNow = 1'700'000'000;

// Preferences in a throw-away INI file that can log what it is asked and refuse writes.
class TestPreferences : public Preferences {
public:
    using Preferences::Preferences;
    // Not owned, and null means that nothing is logged. Tests set it only after restored() has
    // returned, so preparation and restoration leave no entries.
    QStringList* journal = nullptr;
    QSet<QString> failingWrites;

    // The attempt is logged before it can be refused, so the journal counts writes tried and not
    // writes done. failingWriteStopsBeforePublishing depends on this, as its last entry must be
    // the key that failed.
    void writeText(const QString& key, const QString& value) override {
        if (journal)
            journal->append(QStringLiteral("preferences write ") + key);
        // A refused key throws before the base class is called, so the old value in the file stays
        // as it was.
        if (failingWrites.contains(key))
            throw StoreException(QStringLiteral("escritura rechazada: %1").arg(key));
        Preferences::writeText(key, value);
    }
    void remove(const QString& key) override {
        if (journal)
            journal->append(QStringLiteral("preferences remove ") + key);
        Preferences::remove(key);
    }
};

// A provider whose revocation answers after a turn of the event loop, succeeding or failing as
// told, and tells whether it has answered yet.
class RevokingProvider : public ScriptedIdentityProvider {
public:
    QStringList revoked;
    // Null lets the revocation succeed; otherwise this error is thrown once the delay has passed.
    std::exception_ptr revokeError;
    bool answered = false;

    // The token is taken by value because a coroutine keeps its own copy of such a parameter. A
    // reference could point to a string that is gone by the time the sleep ends.
    QCoro::Task<> revokeToken(QString refreshToken) override {
        revoked << refreshToken;
        // Hands control back to the event loop, which leaves time for the service's changed()
        // signal to be seen while the answer is still outstanding.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // Set before the error is thrown, so it means "has answered" for a refusal as well as for
        // a success.
        answered = true;
        if (revokeError)
            std::rethrow_exception(revokeError);
    }
};

} // namespace

class TestAuth : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The service is handed plain pointers to these objects. A test that wants another provider
    // must put it here before it creates the service, because replacing it later would leave the
    // service with a dangling pointer.
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<TestPreferences> m_prefs;
    std::unique_ptr<ScriptedIdentityProvider> m_idp;
    std::unique_ptr<FixedClock> m_clock;
    QStringList m_journal;

    // The expiry is counted from the clock as it stands at the call, so a token made after
    // signedIn() has moved the clock is good for that long from the new time. The marker sets
    // apart tokens that would otherwise carry the same claims.
    QString token(qint64 secondsFromNow, const QString& marker = {},
                  const QString& sub = QStringLiteral("user-1")) {
        return testjwt::expiringIn(m_clock->nowSeconds(), secondsFromNow, sub, marker);
    }

    // Fills both stores directly, as an earlier run of the program would have left them. Call it
    // before makeService(), since the restoration reads what is there.
    void storeSession(const QString& idToken, const QString& refresh = QStringLiteral("refresh-old")) {
        m_secrets->entries.insert(AuthService::kIdTokenKey, idToken);
        m_secrets->entries.insert(AuthService::kAccessTokenKey, QStringLiteral("access-old"));
        // A null refresh token leaves the key out altogether, which is how tests set up a session
        // that cannot be refreshed.
        if (!refresh.isNull())
            m_secrets->entries.insert(AuthService::kRefreshTokenKey, refresh);
        m_prefs->writeText(AuthService::kEmailKey, QStringLiteral("Ana@Clinica.pe"));
        m_prefs->writeText(AuthService::kUserIdKey, QStringLiteral("user-1"));
    }

    // The restoration is only under way when this returns; use restored() where the outcome
    // matters. Tests that count its signals attach their spy straight after this call, before the
    // event loop runs again.
    std::unique_ptr<AuthService> makeService() {
        return std::make_unique<AuthService>(m_secrets.get(), m_prefs.get(), m_idp.get(), m_clock.get());
    }

    // A service restored from the stores as they are now.
    std::unique_ptr<AuthService> restored() {
        auto auth = makeService();
        // qWaitFor keeps the event loop turning, which the restoration needs to make progress.
        // QVERIFY cannot be used here because it returns without a value, so a restoration that
        // hangs ends the whole run instead.
        if (!QTest::qWaitFor([&] { return !auth->isRestoring(); }, 5000))
            qFatal("restoration did not end");
        return auth;
    }

    // A signed-in service whose ID token expires `secondsLeft` from now. The session is restored
    // while the token is fresh (so the restoration refreshes nothing), then the clock moves on.
    std::unique_ptr<AuthService> signedIn(qint64 secondsLeft,
                                          const QString& refresh = QStringLiteral("refresh-old")) {
        // The order is the point. signedIn(30) stores a token good for 3600 s, restores it, then
        // moves the clock on by 3570 s, which leaves 30. With the clock moved first, the
        // restoration would already have refreshed the token and the call counts of the tests
        // would be off.
        storeSession(token(3600, QStringLiteral("old")), refresh);
        auto auth = restored();
        m_clock->advanceSeconds(3600 - secondsLeft);
        return auth;
    }

private Q_SLOTS:
    // Sends the standard paths to test locations, so a run does not touch the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_secrets = std::make_unique<MemorySecretStore>();
        m_prefs = std::make_unique<TestPreferences>(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_idp = std::make_unique<ScriptedIdentityProvider>();
        // Rounding to the nearest second would give kNow + 1 and upset the rows that sit exactly
        // on the 120 s limit.
        m_clock = std::make_unique<FixedClock>(kNow * 1000 + 999); // milliseconds are truncated
        m_journal.clear();
    }

    // Runs once the test's own service, a local variable, is gone. Dropping the preferences here
    // closes their file before the next init() replaces the temporary folder.
    void cleanup() {
        m_prefs.reset();
        m_secrets.reset();
        m_idp.reset();
    }

    // --- client-side expiry test ---

    void expiryTest_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expired");
        // Wraps any bytes as the middle part of a token, so rows can hold payloads that
        // testjwt::make could not produce, such as text that is not JSON.
        auto raw = [](const QByteArray& payload) { return testjwt::withRawPayload(payload); };
        const QByteArray header = testjwt::base64Url(R"({"alg":"none"})");
        // A token counts as expired when exp is no later than now + 120 s. This row and the next
        // two stand on either side of that limit: 121 is valid, 120 and 119 are not.
        QTest::newRow("exp 121 s ahead is valid") << testjwt::make({{"exp", kNow + 121}}) << false;
        QTest::newRow("exp 120 s ahead is expired") << testjwt::make({{"exp", kNow + 120}}) << true;
        QTest::newRow("exp 119 s ahead is expired") << testjwt::make({{"exp", kNow + 119}}) << true;
        QTest::newRow("exp in the past") << testjwt::make({{"exp", kNow - 3600}}) << true;
        QTest::newRow("exp one hour ahead") << testjwt::make({{"exp", kNow + 3600}}) << false;
        // The fraction must not be cut off: 120.5 lies past the limit, but truncated to 120 it
        // would count as expired.
        QTest::newRow("real exp 120.5 s ahead is valid") << testjwt::make({{"exp", kNow + 120.5}}) << false;
        QTest::newRow("real exp 119.5 s ahead is expired") << testjwt::make({{"exp", kNow + 119.5}}) << true;
        // The largest unsigned 64-bit number. Read as a signed one it would become -1, and a token
        // from the far future would look expired.
        QTest::newRow("huge exp") << testjwt::make({{"exp", std::uint64_t(18446744073709551615ull)}})
                                  << false;
        // Close to the lowest signed 64-bit number. Subtracting the current time from it would
        // overflow, so the comparison has to be arranged without that step.
        QTest::newRow("negative exp")
            << testjwt::make({{"exp", std::int64_t(-9223372036854775807ll)}}) << true;
        // From here on, an expiry that is absent or not a number makes the token expired. The
        // caller then refreshes instead of sending a token of unknown age.
        QTest::newRow("missing exp") << testjwt::make({{"sub", "x"}}) << true;
        // The text holds a moment one hour ahead, so the row fails if a string is converted to a
        // number.
        QTest::newRow("exp as text") << testjwt::make({{"exp", std::to_string(kNow + 3600)}}) << true;
        QTest::newRow("exp null") << testjwt::make({{"exp", nullptr}}) << true;
        QTest::newRow("exp true") << testjwt::make({{"exp", true}}) << true;
        // A payload that cannot be decoded is answered with "expired" and not with an exception,
        // unlike _userIdFromToken below, which throws for the same kind of token.
        QTest::newRow("payload not base64url") << QString::fromLatin1(header + ".%%%%.sig") << true;
        // Five characters cannot be base64: groups of four leave a remainder of one, which is too
        // little for a single byte.
        QTest::newRow("payload impossible length") << QString::fromLatin1(header + ".abcde.sig") << true;
        QTest::newRow("payload not JSON") << raw("not json") << true;
        QTest::newRow("payload a JSON array") << raw("[1700009999]") << true;
        // The exp in this payload lies in the future, so only the invalid UTF-8 bytes after it can
        // make the answer "expired".
        QTest::newRow("payload not UTF-8") << raw("{\"exp\": 1800000000, \"n\": \"\xff\xfe\"}") << true;
        QTest::newRow("one part") << QStringLiteral("abc") << true;
        QTest::newRow("empty") << QString() << true;
        // A payload whose base64url text needs padding (length % 4 == 2 and == 3) still decodes.
        const QByteArray p2 = R"({"exp":1800000000})"; // 18 bytes: 24 chars, no padding needed
        // 18 bytes fill six groups of three exactly. The next two payloads have 25 and 26 bytes,
        // giving 34 and 35 characters, so they lack two and one padding signs.
        QTest::newRow("no padding needed") << raw(p2) << false;
        QTest::newRow("two pad chars missing") << raw(R"({"exp":1800000000,"a":12})") << false;
        QTest::newRow("one pad char missing") << raw(R"({"exp":1800000000,"a":123})") << false;
        // toBase64 without the omit option keeps the trailing "==". A decoder that always adds
        // padding must not be thrown by a token that already has it.
        QTest::newRow("padding present")
            << QString::fromLatin1(
                   header + '.' +
                   QByteArray(R"({"exp":1800000000,"a":12})").toBase64(QByteArray::Base64UrlEncoding) + ".s")
            << false;
        // The bytes after "n" produce the characters in which the URL alphabet differs from plain
        // base64. A decoder set to the plain alphabet would fail here.
        QTest::newRow("base64url alphabet (- and _)")
            << raw("{\"exp\":1800000000,\"n\":\"\xc3\xbf\xef\xbf\xbe?>\"}") << false;
    }
    void expiryTest() {
        QFETCH(QString, token);
        QFETCH(bool, expired);
        auto auth = makeService();
        // The restoration may still be running at this point, which does not matter: the answer
        // depends only on the token and the clock.
        QCOMPARE(auth->_isTokenExpired(token), expired);
    }

    void paddingCasesReallyNeedPadding() {
        // Guards the table above: the payloads chosen do produce unpadded lengths 2 and 3 mod 4.
        QCOMPARE(testjwt::base64Url(R"({"exp":1800000000,"a":12})").size() % 4, 2);
        QCOMPARE(testjwt::base64Url(R"({"exp":1800000000,"a":123})").size() % 4, 3);
        const QByteArray alphabet =
            testjwt::base64Url("{\"exp\":1800000000,\"n\":\"\xc3\xbf\xef\xbf\xbe?>\"}");
        // If an edit of the payload removed both characters, the alphabet row in expiryTest_data
        // would still pass but prove nothing.
        QVERIFY(alphabet.contains('-') || alphabet.contains('_'));
    }

    void userIdFromToken_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("userId");
        QTest::newRow("sub") << testjwt::make({{"sub", "4f1c-aa"}, {"exp", 1}}) << "4f1c-aa";
        // A missing sub gives an empty id, and so does a token with fewer than two parts; neither
        // is an error. Only a payload that is there but cannot be decoded throws, as the next test
        // checks.
        QTest::newRow("no sub") << testjwt::make({{"exp", 1}}) << "";
        QTest::newRow("fewer than two parts") << QStringLiteral("opaque") << "";
    }
    void userIdFromToken() {
        QFETCH(QString, token);
        QFETCH(QString, userId);
        QCOMPARE(AuthService::_userIdFromToken(token), userId);
    }

    void userIdFromUndecodableTokenFails() {
        QVERIFY_THROWS_EXCEPTION(FormatException, AuthService::_userIdFromToken(QStringLiteral("a.%%%.c")));
    }

    // --- valid token and the shared refresh ---

    void tokenRefreshedOnlyWithinMargin_data() {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<bool>("refreshes");
        // The two rows are one second apart on either side of the 120 s margin, the same limit as
        // in expiryTest.
        QTest::newRow("121 s left: used as is") << qint64(121) << false;
        QTest::newRow("120 s left: refreshed") << qint64(120) << true;
    }
    void tokenRefreshedOnlyWithinMargin() {
        QFETCH(qint64, secondsLeft);
        QFETCH(bool, refreshes);
        auto auth = signedIn(secondsLeft);
        // Made after signedIn() has moved the clock, so it is good for a full hour from the
        // present time.
        const QString fresh = token(3600, QStringLiteral("new"));
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(fresh, QStringLiteral("access-new"))};
        const std::optional<QString> got = await(auth->getValidIdToken());
        QVERIFY(got);
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), refreshes ? 1 : 0);
        // Without a refresh the caller must get the token that the session already holds.
        QCOMPARE(*got, refreshes ? fresh : auth->session()->idToken());
    }

    void tokenWithoutUsableExpIsRefreshedEveryTime() {
        storeSession(testjwt::make({{"sub", "user-1"}, {"exp", "tomorrow"}}));
        // Each answer again lacks a numeric exp, so the restoration and each request refresh again.
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(testjwt::make({{"sub", "user-1"}}),
                                                                   QStringLiteral("access-new"))};
        auto auth = restored();
        // The restoration itself makes the first refresh, because an exp that is text counts as
        // expired.
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 1);
        // The new token lacks an exp too, yet it is handed out as it is. Checking it again before
        // returning would refresh without end.
        QVERIFY(await(auth->getValidIdToken()));
        QVERIFY(await(auth->getValidIdToken()));
        // One refresh from the restoration and one for each of the two requests. The single
        // scripted answer serves all three.
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 3);
        QVERIFY(auth->isAuthenticated());
    }

    void tenCallersShareOneRefresh() {
        auto auth = signedIn(30);
        const QString fresh = token(3600, QStringLiteral("new"));
        // Keeps the first refresh open while the other nine calls come in. An immediate answer
        // could finish before the second call and would not show any sharing.
        m_idp->delayMs = 20;
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(fresh, QStringLiteral("access-new"))};
        QSignalSpy changed(auth.get(), &AuthService::changed);

        QList<std::optional<QString>> results;
        // None of the ten calls is awaited here, so they overlap; each result is collected
        // whenever it arrives.
        for (int i = 0; i < 10; ++i)
            auth->getValidIdToken().then([&results](std::optional<QString> t) { results.append(t); });
        QTRY_COMPARE(results.size(), 10);

        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 1);
        for (const auto& r : results)
            QCOMPARE(r, std::optional<QString>(fresh));
        // One refresh publishes the new session once, however many callers were waiting for it.
        QCOMPARE(changed.count(), 1);
        // The slot is free again: a valid token is answered without another refresh.
        QCOMPARE(await(auth->getValidIdToken()), std::optional<QString>(fresh));
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 1);
    }

    void tenCallersShareOneFailedRefresh() {
        auto auth = signedIn(30);
        m_idp->delayMs = 20;
        m_idp->refreshAnswers = {ScriptedIdentityProvider::failure(IdentityProviderException(
            400, "NotAuthorizedException", "NotAuthorizedException", "Invalid Refresh Token"))};
        QList<std::optional<QString>> results;
        // Even calls ask for a forced refresh and odd ones do not. Both kinds have to join the
        // refresh that is already running instead of starting another.
        for (int i = 0; i < 10; ++i)
            auth->getValidIdToken(i % 2 == 0).then([&results](std::optional<QString> t) {
                results.append(t);
            });
        QTRY_COMPARE(results.size(), 10);
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 1);
        for (const auto& r : results)
            QVERIFY(!r);
        // The shared failure gives each caller an empty answer and ends the session, with the
        // stored secrets removed.
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(m_secrets->entries.isEmpty());
    }

    void forceRefreshesAValidToken() {
        auto auth = signedIn(3600);
        const QString fresh = token(3600, QStringLiteral("new"));
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(fresh, QStringLiteral("access-new"))};
        // The token still has an hour to run, so only the force argument can cause this refresh.
        QCOMPARE(await(auth->getValidIdToken(true)), std::optional<QString>(fresh));
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 1);
        // The provider gets the e-mail in the case it was stored in, together with the current
        // refresh token.
        QCOMPARE(m_idp->calls.last().args,
                 (QStringList{QStringLiteral("Ana@Clinica.pe"), QStringLiteral("refresh-old")}));
    }

    void refreshWithoutNewRefreshTokenKeepsTheOld() {
        auto auth = signedIn(30);
        // The new token names another user, which shows that the user id is read again from each
        // refreshed token and then stored, while the e-mail stays that of the session.
        const QString fresh = token(3600, QStringLiteral("new"), QStringLiteral("user-2"));
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(fresh, QStringLiteral("access-new"))};
        QVERIFY(await(auth->getValidIdToken()));
        const AuthSession s = *auth->session();
        // A provider may answer a refresh without a new refresh token. The old one must then
        // survive in the session and in the store, or the next refresh would have nothing to send.
        QCOMPARE(s.refreshToken(), QStringLiteral("refresh-old"));
        QCOMPARE(m_secrets->entries.value(AuthService::kRefreshTokenKey), QStringLiteral("refresh-old"));
        QCOMPARE(s.idToken(), fresh);
        QCOMPARE(s.accessToken(), QStringLiteral("access-new"));
        QCOMPARE(s.userId(), QStringLiteral("user-2"));
        QCOMPARE(s.email(), QStringLiteral("Ana@Clinica.pe"));
        QCOMPARE(m_secrets->entries.value(AuthService::kIdTokenKey), fresh);
        QCOMPARE(m_prefs->readText(AuthService::kUserIdKey),
                 std::optional<QString>(QStringLiteral("user-2")));
    }

    void refreshWithNewRefreshTokenStoresIt() {
        auto auth = signedIn(30);
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(
            token(3600, QStringLiteral("new")), QStringLiteral("access-new"), QStringLiteral("refresh-new"))};
        QVERIFY(await(auth->getValidIdToken()));
        QCOMPARE(auth->session()->refreshToken(), QStringLiteral("refresh-new"));
        // When a new refresh token does come, it has to replace the old one in the store too;
        // otherwise the next start would restore the replaced one.
        QCOMPARE(m_secrets->entries.value(AuthService::kRefreshTokenKey), QStringLiteral("refresh-new"));
    }

    void failedRefreshSignsOut_data() {
        QTest::addColumn<ScriptedIdentityProvider::Answer>("answer");
        // A default Answer holds neither a session nor an error: the provider replied, but with
        // nothing to use.
        QTest::newRow("no session") << ScriptedIdentityProvider::Answer{};
        QTest::newRow("empty access token")
            << ScriptedIdentityProvider::session(token(3600, QStringLiteral("new")), QString());
        QTest::newRow("empty ID token")
            << ScriptedIdentityProvider::session(QString(), QStringLiteral("access-new"));
        // Both tokens are present here, but the user id cannot be read from the ID token. The
        // exception this raises must end as a sign-out and not reach the caller.
        QTest::newRow("undecodable ID token")
            << ScriptedIdentityProvider::session(QStringLiteral("a.%%%.c"), QStringLiteral("access-new"));
        QTest::newRow("provider error") << ScriptedIdentityProvider::failure(IdentityProviderException(
            400, "NotAuthorizedException", "NotAuthorizedException", "Refresh Token has expired"));
        // A lost connection is treated like a refusal: the caller gets no token and the session
        // ends.
        QTest::newRow("network failure")
            << ScriptedIdentityProvider::failure(NetworkException(QStringLiteral("Connection refused")));
    }
    void failedRefreshSignsOut() {
        QFETCH(ScriptedIdentityProvider::Answer, answer);
        auto auth = signedIn(30);
        // A key that the service does not know. It has to be gone as well, because signing out
        // empties the whole secret store and not just its own entries.
        m_secrets->entries.insert(QStringLiteral("other_key"), QStringLiteral("x"));
        m_idp->refreshAnswers = {answer};
        QSignalSpy changed(auth.get(), &AuthService::changed);
        QCOMPARE(await(auth->getValidIdToken()), std::nullopt);
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(m_secrets->entries.isEmpty());
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey), std::nullopt);
        QCOMPARE(m_prefs->readText(AuthService::kUserIdKey), std::nullopt);
        // The whole failure is announced once, as a single sign-out.
        QCOMPARE(changed.count(), 1);
    }

    void failingStoreDuringRefreshSignsOut() {
        auto auth = signedIn(30);
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(token(3600, QStringLiteral("new")),
                                                                   QStringLiteral("access-new"))};
        // By the order that persistWritesInOrder expects, the new ID token is already stored when
        // this write fails. The half-written session must not be used, so the caller gets nothing
        // and is signed out.
        m_secrets->failingWrites = {AuthService::kAccessTokenKey};
        QCOMPARE(await(auth->getValidIdToken()), std::nullopt);
        QVERIFY(!auth->isAuthenticated());
    }

    void expiredTokenWithoutRefreshTokenSignsOutWithoutCallingProvider() {
        storeSession(token(30), QString()); // no refresh token stored
        auto auth = restored();
        QVERIFY(auth->isAuthenticated()); // restored with its expired token
        // The restoration lets the expired token stand because there is nothing to refresh it
        // with. The first request for a token is what ends the session, without a call to the
        // provider.
        QCOMPARE(await(auth->getValidIdToken()), std::nullopt);
        QVERIFY(!auth->isAuthenticated());
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 0);
    }

    void signOutDuringRefreshDropsItsAnswer() {
        auto auth = signedIn(30);
        m_idp->delayMs = 20;
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(token(3600, QStringLiteral("new")),
                                                                   QStringLiteral("access-new"))};
        // Two levels are needed: the outer one tells whether the call has answered at all, the
        // inner one whether it brought a token.
        std::optional<std::optional<QString>> result;
        auth->getValidIdToken().then([&result](std::optional<QString> t) { result = t; });
        // The sign-out happens while the refresh still waits for its answer, 20 ms away.
        await(auth->signOut());
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
        QVERIFY(!auth->isAuthenticated());
        // The late answer carries usable tokens. Storing them would bring back a session the user
        // has just ended, and the next start would restore it.
        QVERIFY(m_secrets->entries.isEmpty());
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey), std::nullopt);
    }

    void noTokenBeforeRestorationEnds() {
        storeSession(token(3600));
        // Makes the store answer late, so the request below is sure to arrive while the
        // restoration is running.
        m_secrets->delayMs = 10;
        auto auth = makeService();
        QVERIFY(auth->isRestoring());
        // A request made during the restoration is answered at once with nothing; it does not wait
        // for the result. Callers have to ask again once isRestoring() is false.
        QCOMPARE(await(auth->getValidIdToken()), std::nullopt);
        QTRY_VERIFY(!auth->isRestoring());
        QVERIFY(await(auth->getValidIdToken()));
    }

    // --- restoration ---

    void restoration_data() {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("authenticated");
        // Without the account in the preferences the keychain is never asked (a fresh user's
        // login does not wait on it).
        QTest::addColumn<bool>("readsKeychain");
        QTest::newRow("everything stored") << QStringList{} << true << true;
        // The refresh token is the only optional part: without it the session is still restored,
        // and it simply cannot be renewed.
        QTest::newRow("refresh token missing") << QStringList{AuthService::kRefreshTokenKey} << true << true;
        QTest::newRow("e-mail missing") << QStringList{AuthService::kEmailKey} << false << false;
        QTest::newRow("user id missing") << QStringList{AuthService::kUserIdKey} << false << false;
        QTest::newRow("nothing stored")
            << QStringList{AuthService::kEmailKey, AuthService::kUserIdKey, AuthService::kIdTokenKey,
                           AuthService::kAccessTokenKey, AuthService::kRefreshTokenKey}
            << false << false;
        // The account is complete in these last two rows, so the secrets are read, but a session
        // needs both the ID token and the access token.
        QTest::newRow("ID token missing") << QStringList{AuthService::kIdTokenKey} << false << true;
        QTest::newRow("access token missing") << QStringList{AuthService::kAccessTokenKey} << false << true;
    }
    void restoration() {
        QFETCH(QStringList, missing);
        QFETCH(bool, authenticated);
        QFETCH(bool, readsKeychain);
        QStringList asked;
        m_secrets->journal = [&asked](const QString& op) { asked << op; };
        const QString idToken = token(3600);
        storeSession(idToken);
        for (const QString& key : missing) {
            // The key is removed from both stores because the row does not say which one holds it;
            // removing a key that is not there changes nothing.
            m_secrets->entries.remove(key);
            m_prefs->remove(key);
        }
        const auto storedSecrets = m_secrets->entries;

        auto auth = makeService();
        QSignalSpy changed(auth.get(), &AuthService::changed);
        QVERIFY(auth->isRestoring());
        // The restoration ends with a signal whether or not it found a session, so listeners can
        // rely on it to leave their waiting state.
        QVERIFY(changed.wait(5000));
        QVERIFY(!auth->isRestoring());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(auth->isAuthenticated(), authenticated);
        if (authenticated) {
            const AuthSession s = *auth->session();
            QCOMPARE(s.idToken(), idToken);
            QCOMPARE(s.accessToken(), QStringLiteral("access-old"));
            QCOMPARE(s.email(), QStringLiteral("Ana@Clinica.pe"));
            QCOMPARE(s.userId(), QStringLiteral("user-1"));
            QCOMPARE(s.refreshToken(), missing.contains(AuthService::kRefreshTokenKey)
                                           ? QString()
                                           : QStringLiteral("refresh-old"));
        }
        QCOMPARE(!asked.isEmpty(), readsKeychain);
        // The callback refers to the local list above and must not stay in the store after this
        // method has ended.
        m_secrets->journal = nullptr;
        // Nothing is deleted either way.
        QCOMPARE(m_secrets->entries, storedSecrets);
        // The token is good for an hour, so the restoration has no reason to contact the provider.
        QCOMPARE(m_idp->calls.size(), 0);
    }

    void restorationRefreshesAnExpiredToken() {
        // 60 s is inside the 120 s margin, so the token is refreshed before the restoration
        // reports its end.
        storeSession(token(60));
        const QString fresh = token(3600, QStringLiteral("new"));
        m_idp->refreshAnswers = {ScriptedIdentityProvider::session(fresh, QStringLiteral("access-new"))};
        auto auth = makeService();
        QSignalSpy changed(auth.get(), &AuthService::changed);
        QTRY_VERIFY(!auth->isRestoring());
        QCOMPARE(m_idp->count(QStringLiteral("refreshSession")), 1);
        QCOMPARE(auth->session()->idToken(), fresh);
        QCOMPARE(m_secrets->entries.value(AuthService::kIdTokenKey), fresh);
        QCOMPARE(changed.count(), 2); // the refresh's publication, then the end of restoration
    }

    void restorationWithFailedRefreshEndsSignedOut() {
        storeSession(token(60));
        // The provider answers without a session, so the refresh inside the restoration signs out
        // and clears the secrets. Compare restorationFailureLeavesStoresAlone, where the store
        // itself fails and nothing is removed.
        m_idp->refreshAnswers = {ScriptedIdentityProvider::Answer{}};
        auto auth = makeService();
        QSignalSpy changed(auth.get(), &AuthService::changed);
        QTRY_VERIFY(!auth->isRestoring());
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(m_secrets->entries.isEmpty());
        QCOMPARE(changed.count(), 2); // the sign-out, then the end of restoration
    }

    void restorationFailureLeavesStoresAlone() {
        storeSession(token(3600));
        // A store that cannot be read is not the same as an empty one. The user starts signed out,
        // but the entries must survive so that a later start can still restore them.
        m_secrets->failReads = true;
        const auto stored = m_secrets->entries;
        auto auth = makeService();
        QSignalSpy changed(auth.get(), &AuthService::changed);
        QTRY_VERIFY(!auth->isRestoring());
        QVERIFY(!auth->isAuthenticated());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_secrets->entries, stored);
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey),
                 std::optional<QString>(QStringLiteral("Ana@Clinica.pe")));
    }

    // --- sign-in and _persist ---

    void signInTrimsTheEmailAndKeepsItsCase() {
        auto auth = restored();
        const QString id = token(3600, {}, QStringLiteral("sub-42"));
        m_idp->signInAnswer =
            ScriptedIdentityProvider::session(id, QStringLiteral("access"), QStringLiteral("refresh"));
        QSignalSpy changed(auth.get(), &AuthService::changed);
        // The e-mail loses its outer blanks and the tab but keeps its capitals; the password is
        // passed on untouched, since blanks may be part of it.
        await(
            auth->signIn(QStringLiteral("  Ana.Perez@Clinica.PE \t"), QStringLiteral(" pass word ")));

        QCOMPARE(m_idp->calls.first().args,
                 (QStringList{QStringLiteral("Ana.Perez@Clinica.PE"), QStringLiteral(" pass word ")}));
        QCOMPARE(changed.count(), 1);
        const AuthSession s = *auth->session();
        QCOMPARE(s.email(), QStringLiteral("Ana.Perez@Clinica.PE"));
        QCOMPARE(s.userId(), QStringLiteral("sub-42"));
        QCOMPARE(s.idToken(), id);
        QCOMPARE(s.accessToken(), QStringLiteral("access"));
        QCOMPARE(s.refreshToken(), QStringLiteral("refresh"));
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey),
                 std::optional<QString>(QStringLiteral("Ana.Perez@Clinica.PE")));
        QCOMPARE(m_prefs->readText(AuthService::kUserIdKey),
                 std::optional<QString>(QStringLiteral("sub-42")));
        QCOMPARE(m_secrets->entries.value(AuthService::kIdTokenKey), id);
        QCOMPARE(m_secrets->entries.value(AuthService::kAccessTokenKey), QStringLiteral("access"));
        QCOMPARE(m_secrets->entries.value(AuthService::kRefreshTokenKey), QStringLiteral("refresh"));

        // The stored session is what the next start restores.
        auto next = restored();
        // A second service on the same stores must arrive at an equal session, which shows that
        // what is written matches what is read.
        QCOMPARE(next->session(), auth->session());
    }

    void signInWithoutSession() {
        auto auth = restored();
        m_idp->signInAnswer = {};
        QSignalSpy changed(auth.get(), &AuthService::changed);
        // An answer without tokens and without an error still counts as a failed sign-in, with a
        // message of the service's own. Nothing is stored or announced.
        QCOMPARE(failureOf(auth->signIn(QStringLiteral("a@b.pe"), QStringLiteral("x"))),
                 QStringLiteral("Exception: No se pudo iniciar sesión"));
        QVERIFY(!auth->isAuthenticated());
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_secrets->entries.isEmpty());
    }

    void signInErrorsAreRaisedUnchanged() {
        auto auth = restored();
        const IdentityProviderException refusal(400, "UserNotConfirmedException", "UserNotConfirmedException",
                                                "User is not confirmed.");
        m_idp->signInAnswer = ScriptedIdentityProvider::failure(refusal);
        QSignalSpy changed(auth.get(), &AuthService::changed);
        // The provider's error must arrive with its own text, so the caller can still tell one
        // refusal from another.
        QCOMPARE(failureOf(auth->signIn(QStringLiteral("a@b.pe"), QStringLiteral("x"))), refusal.text());
        QVERIFY(refusal.text().endsWith(
            QStringLiteral("IdentityProviderException{statusCode: 400, code: UserNotConfirmedException, name: "
                           "UserNotConfirmedException, message: User is not confirmed.}")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!auth->isAuthenticated());
    }

    void persistWritesInOrder_data() {
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<QStringList>("expected");
        // The key names are written out instead of taken from the constants, so a renamed key
        // fails here. After a rename, sessions stored under the old name would no longer be found.
        // The order counts too: the account goes to the preferences first, then the secrets.
        const QStringList base{QStringLiteral("preferences write sanvira_email"),
                               QStringLiteral("preferences write sanvira_user_id"),
                               QStringLiteral("write sanvira_id_token"),
                               QStringLiteral("write sanvira_access_token")};
        QTest::newRow("with refresh token")
            << "refresh" << (base + QStringList{QStringLiteral("write sanvira_refresh_token")});
        QTest::newRow("empty refresh token") << "" << base;
    }
    void persistWritesInOrder() {
        QFETCH(QString, refreshToken);
        QFETCH(QStringList, expected);
        // Already in the store before the sign-in, to show that an empty refresh token is not
        // written over it. With no account in the preferences, the service still starts signed
        // out.
        m_secrets->entries.insert(AuthService::kRefreshTokenKey, QStringLiteral("kept"));
        auto auth = restored();
        // Switched on only now, so the journal holds the writes of the sign-in alone. Both stores
        // write to the same list, which is what makes their common order visible.
        m_prefs->journal = &m_journal;
        m_secrets->journal = [this](const QString& op) { m_journal.append(op); };
        m_idp->signInAnswer =
            ScriptedIdentityProvider::session(token(3600), QStringLiteral("access"), refreshToken);
        await(auth->signIn(QStringLiteral("a@b.pe"), QStringLiteral("x")));
        QCOMPARE(m_journal, expected);
        QCOMPARE(m_secrets->entries.value(AuthService::kRefreshTokenKey),
                 refreshToken.isEmpty() ? QStringLiteral("kept") : refreshToken);
        QCOMPARE(auth->session()->refreshToken(), refreshToken);
    }

    void failingWriteStopsBeforePublishing_data() {
        QTest::addColumn<QString>("failing");
        // The position of the failing key in the write order. The user id is second, for example,
        // so exactly two attempts must be logged and none after it.
        QTest::addColumn<int>("writesTried");
        QTest::newRow("e-mail") << AuthService::kEmailKey << 1;
        QTest::newRow("user id") << AuthService::kUserIdKey << 2;
        QTest::newRow("ID token") << AuthService::kIdTokenKey << 3;
        QTest::newRow("access token") << AuthService::kAccessTokenKey << 4;
        QTest::newRow("refresh token") << AuthService::kRefreshTokenKey << 5;
    }
    void failingWriteStopsBeforePublishing() {
        QFETCH(QString, failing);
        QFETCH(int, writesTried);
        auto auth = restored();
        m_prefs->journal = &m_journal;
        m_secrets->journal = [this](const QString& op) { m_journal.append(op); };
        // Both fakes get the same key, so a row need not say which store it belongs to; the one
        // that does not use it is not affected.
        m_prefs->failingWrites = {failing};
        m_secrets->failingWrites = {failing};
        m_idp->signInAnswer =
            ScriptedIdentityProvider::session(token(3600), QStringLiteral("access"), QStringLiteral("r"));
        QSignalSpy changed(auth.get(), &AuthService::changed);
        QVERIFY(failureOf(auth->signIn(QStringLiteral("a@b.pe"), QStringLiteral("x")))
                    .startsWith(QStringLiteral("Exception: ")));
        QCOMPARE(m_journal.size(), writesTried);
        QVERIFY(m_journal.last().endsWith(failing));
        QVERIFY(!auth->isAuthenticated());
        // The session becomes visible only after the last write has succeeded. A failure at any of
        // the five leaves the service signed out and silent.
        QCOMPARE(changed.count(), 0);
    }

    // --- sign-out ---

    void signOutWithoutSessionClearsBothStores() {
        auto auth = restored(); // nothing stored: signed out
        m_secrets->entries.insert(AuthService::kIdTokenKey, QStringLiteral("stale"));
        // The two stores are cleared differently: the secret store is emptied, this foreign entry
        // included, while the preferences lose only the account keys and keep other_pref.
        m_secrets->entries.insert(QStringLiteral("unrelated"), QStringLiteral("x"));
        m_prefs->writeText(AuthService::kEmailKey, QStringLiteral("a@b.pe"));
        m_prefs->writeText(AuthService::kUserIdKey, QStringLiteral("u"));
        m_prefs->writeText(QStringLiteral("other_pref"), QStringLiteral("kept"));
        QSignalSpy changed(auth.get(), &AuthService::changed);
        await(auth->signOut());
        // The change is announced even though no one was signed in.
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_secrets->entries.isEmpty());
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey), std::nullopt);
        QCOMPARE(m_prefs->readText(AuthService::kUserIdKey), std::nullopt);
        QCOMPARE(m_prefs->readText(QStringLiteral("other_pref")),
                 std::optional<QString>(QStringLiteral("kept")));
        // With no session there is no e-mail to name, so the provider is not asked to sign anyone
        // out.
        QCOMPARE(m_idp->count(QStringLiteral("signOut")), 0);
    }

    void signOutSignsTheProviderUserOutLocally() {
        auto auth = signedIn(3600);
        QSignalSpy changed(auth.get(), &AuthService::changed);
        await(auth->signOut());
        QVERIFY(!auth->isAuthenticated());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_idp->count(QStringLiteral("signOut")), 1);
        // The provider is told which user to sign out by the e-mail of the session that has just
        // ended, so the service has to take it before clearing the session.
        QCOMPARE(m_idp->calls.last().args, QStringList{QStringLiteral("Ana@Clinica.pe")});
        QCOMPARE(await(auth->getValidIdToken()), std::nullopt);
    }

    // Sign-out ends the session here first (stores cleared, listeners told), then asks the service
    // to revoke the refresh token; a refusal or no connection changes nothing for the caller.
    void signOutRevokesTheSessionAfterEndingItHere_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("revoked") << "";
        QTest::newRow("no connection") << "connection";
        QTest::newRow("refused") << "refused";
    }
    void signOutRevokesTheSessionAfterEndingItHere() {
        QFETCH(QString, failure);
        // m_idp takes ownership; the plain pointer is kept only to reach the members that the base
        // class lacks. The swap has to come before signedIn(), which hands the provider to the
        // service.
        auto* provider = new RevokingProvider;
        m_idp.reset(provider);
        if (failure == QLatin1String("connection"))
            provider->revokeError = std::make_exception_ptr(IdentityConnectionException(QStringLiteral("refused")));
        else if (failure == QLatin1String("refused"))
            provider->revokeError = std::make_exception_ptr(IdentityProviderException(
                400, QStringLiteral("InternalErrorException"), QStringLiteral("InternalErrorException"),
                QStringLiteral("Internal error")));
        auto auth = signedIn(3600);
        bool endedBeforeTheAnswer = false;
        // Connected after the restoration, so it sees only the signal of the sign-out. The state
        // is recorded inside the slot because after the await below the provider has answered and
        // the order could no longer be told.
        connect(auth.get(), &AuthService::changed, this, [&] {
            endedBeforeTheAnswer = !auth->isAuthenticated() && m_secrets->entries.isEmpty() && !provider->answered;
        });
        // This must end normally in all three rows, including the two in which the revocation
        // throws.
        await(auth->signOut());
        QVERIFY(endedBeforeTheAnswer);
        // signOut() finishes only when the revocation has been answered, although the session
        // ended before that.
        QVERIFY(provider->answered);
        QCOMPARE(provider->revoked, QStringList{QStringLiteral("refresh-old")});
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(m_secrets->entries.isEmpty());
        QCOMPARE(await(auth->getValidIdToken()), std::nullopt);
    }

    void signOutWithoutRefreshTokenRevokesNothing() {
        auto* provider = new RevokingProvider;
        m_idp.reset(provider);
        // A null refresh token is not stored, so the service has nothing that it could ask the
        // provider to revoke.
        auto auth = signedIn(3600, QString());
        await(auth->signOut());
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(provider->revoked.isEmpty());
    }

    void signOutStoreFailureIsRaisedAfterTheSessionEnds() {
        auto auth = signedIn(3600);
        m_secrets->failDeleteAll = true;
        QSignalSpy changed(auth.get(), &AuthService::changed);
        // The store's error does reach the caller, unlike a failed revocation, but only after the
        // session has ended, listeners were told and the account was removed from the preferences.
        // The user is therefore signed out despite the error.
        QCOMPARE(failureOf(auth->signOut()), QStringLiteral("Exception: borrado rechazado"));
        QVERIFY(!auth->isAuthenticated());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_prefs->readText(AuthService::kEmailKey), std::nullopt);
    }

    // --- registration and recovery ---

    void accountOperationsTrimAndNeverNotify_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expectedArgs");
        // E-mails and codes are trimmed, while passwords keep their blanks: " Secreto123 " has to
        // arrive as typed.
        QTest::newRow("signUp") << "signUp" << QStringList{"Ana@Clinica.pe", " Secreto123 "};
        // The name the fake records for this call differs from the service's method,
        // confirmSignUp. The test below compares against the recorded name.
        QTest::newRow("confirmSignUp") << "confirmRegistration" << QStringList{"Ana@Clinica.pe", "123456"};
        QTest::newRow("forgotPassword") << "forgotPassword" << QStringList{"Ana@Clinica.pe"};
        QTest::newRow("confirmPassword")
            << "confirmPassword" << QStringList{"Ana@Clinica.pe", "654321", " Nuevo123 "};
    }
    void accountOperationsTrimAndNeverNotify() {
        QFETCH(QString, operation);
        QFETCH(QStringList, expectedArgs);
        auto auth = restored();
        QSignalSpy changed(auth.get(), &AuthService::changed);
        const QString email = QStringLiteral("  Ana@Clinica.pe  ");
        if (operation == QLatin1String("signUp"))
            await(auth->signUp(email, QStringLiteral(" Secreto123 ")));
        else if (operation == QLatin1String("confirmRegistration"))
            await(auth->confirmSignUp(email, QStringLiteral(" 123456 ")));
        else if (operation == QLatin1String("forgotPassword"))
            await(auth->forgotPassword(email));
        else
            await(
                auth->confirmPassword(email, QStringLiteral("\t654321 "), QStringLiteral(" Nuevo123 ")));
        // Exactly one call to the provider: confirming a registration or a new password does not
        // sign the user in as well.
        QCOMPARE(m_idp->calls.size(), 1);
        QCOMPARE(m_idp->calls.first().operation, operation);
        QCOMPARE(m_idp->calls.first().args, expectedArgs);
        // These steps leave the session as it is, so listeners must not be told of a change.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!auth->isAuthenticated());
    }

    void accountOperationErrorsAreRaisedUnchanged() {
        auto auth = restored();
        const IdentityProviderException refusal(400, "CodeMismatchException", "CodeMismatchException",
                                                "Invalid verification code provided, please try again.");
        // The error that the fake raises for the plain account operations, which have no session
        // to answer with.
        m_idp->plainError = std::make_exception_ptr(refusal);
        QCOMPARE(failureOf(auth->confirmSignUp(QStringLiteral("a@b.pe"), QStringLiteral("1"))), refusal.text());
        QVERIFY(refusal.text().endsWith(
            QStringLiteral("IdentityProviderException{statusCode: 400, code: CodeMismatchException, name: "
                           "CodeMismatchException, message: Invalid verification code provided, please try again.}")));
    }

    void serviceDestroyedDuringRestorationIsHarmless() {
        storeSession(token(3600));
        // Longer than the 5 ms wait below, so the service is destroyed while its read of the store
        // is still open.
        m_secrets->delayMs = 20;
        {
            auto auth = makeService();
            QTest::qWait(5); // restoration started and waiting on the store
        }
        // Long enough for the 20 ms answer to arrive. Nothing is compared: the test passes if the
        // late answer does not touch the destroyed service and bring the program down.
        QTest::qWait(60); // the store answers after the service is gone
    }
};

// No window system is needed, but an event loop is: the awaited tasks, the delays of the fakes and
// the signal spies all depend on it. The moc include must follow, as the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAuth)
#include "tst_auth.moc"
