/*
 * Checks routing in two layers. Table-driven tests call the static functions with plain strings,
 * covering redirects, matching, the start location and command-line arguments. The later tests
 * take a live router from the providers, with a scripted identity provider behind it, and watch
 * its location while the session is restored, signed in and signed out. In those, the router is
 * first read before the event loop has run, and restored() then waits for the stored session to be
 * read.
 */
#include "AppHarness.h"
#include "ScriptedIdentityProvider.h"
#include "TestJwt.h"

#include <QSignalSpy>

// The five locations, the sign-in redirect and the start location, on a real session service.
class TestRouter : public QObject {
    Q_OBJECT

    // A signed-in session for the scripted provider to hand out.
    static ScriptedIdentityProvider::Answer session() {
        // One clock reading serves both tokens, so they expire at the same moment, 3600 seconds
        // ahead, well beyond the length of a test.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        return ScriptedIdentityProvider::session(testjwt::expiringIn(now, 3600, QStringLiteral("user-1")),
                                                 testjwt::expiringIn(now, 3600), QStringLiteral("refresh-1"));
    }

private Q_SLOTS:
    // The rows cross kinds of path with the two session flags. While restoring is true no redirect
    // is given, whatever signedIn says, because the answer could still change.
    void redirect_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("restoring");
        QTest::addColumn<QString>("target"); // empty: stays

        QTest::newRow("signed out to workspace") << "/" << false << false << "/auth/login";
        QTest::newRow("signed out while restoring") << "/" << false << true << "";
        QTest::newRow("signed out on login") << "/auth/login" << false << false << "";
        QTest::newRow("signed out on register") << "/auth/register" << false << false << "";
        QTest::newRow("signed in on register") << "/auth/register" << true << false << "/";
        QTest::newRow("signed in on login") << "/auth/login" << true << false << "/";
        QTest::newRow("signed in on login while restoring") << "/auth/login" << true << true << "";
        QTest::newRow("signed in on workspace") << "/" << true << false << "";
        // The portal and booking rows come in signed-out and signed-in pairs with the same empty
        // target: the session has no influence on a public page.
        QTest::newRow("portal signed out") << "/patient/view" << false << false << "";
        QTest::newRow("portal signed in") << "/patient/view" << true << false << "";
        QTest::newRow("booking signed out") << "/reservar/clinica-sol" << false << false << "";
        QTest::newRow("booking signed in") << "/reservar/clinica-sol" << true << false << "";
        // The public prefix includes its final slash, so the bare word is treated like a private
        // path and leads to the login.
        QTest::newRow("reservar without slash is not public")
            << "/reservar" << false << false << "/auth/login";
        QTest::newRow("unknown path signed out") << "/agenda" << false << false << "/auth/login";
        // The sign-in pages are recognised by the bare prefix "/auth", without a slash.
        // "/authority" therefore counts as one of them, and a signed-in user is sent to "/".
        QTest::newRow("auth prefix counts") << "/authority" << true << false << "/";
    }
    void redirect() {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(bool, restoring);
        QFETCH(QString, target);
        // No redirect comes back as an empty optional, which value_or turns into the empty target
        // of the table.
        QCOMPARE(Router::redirectFor(path, signedIn, restoring).value_or(QString()), target);
    }

    void match_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("slug");

        QTest::newRow("workspace") << "/"
                                   << "dashboard"
                                   << ""
                                   << "";
        QTest::newRow("login") << "/auth/login"
                               << "login"
                               << ""
                               << "";
        QTest::newRow("register") << "/auth/register"
                                  << "register"
                                  << ""
                                  << "";
        QTest::newRow("portal with token") << "/patient/view?token=abc123"
                                           << "portal"
                                           << "abc123"
                                           << "";
        QTest::newRow("portal without token") << "/patient/view"
                                              << "portal"
                                              << ""
                                              << "";
        // The query has to be split before it is decoded. "a%2Bb%26c" becomes "a+b&c", whereas
        // decoding first would expose the "&" as a separator and cut the token down to "a+b". The
        // decoded plus sign must also stay a plus and not become a space.
        QTest::newRow("portal encoded token") << "/patient/view?token=a%2Bb%26c"
                                              << "portal"
                                              << "a+b&c"
                                              << "";
        QTest::newRow("booking") << "/reservar/clinica-sol"
                                 << "booking"
                                 << ""
                                 << "clinica-sol";
        // The query is cut off before the slug is read, otherwise the slug would be
        // "clinica-sol?x=1".
        QTest::newRow("booking with query") << "/reservar/clinica-sol?x=1"
                                            << "booking"
                                            << ""
                                            << "clinica-sol";
        // A booking needs exactly one non-empty segment after the prefix: none, as here, or two,
        // as in "/reservar/a/b", ends in notFound with an empty slug.
        QTest::newRow("booking without slug") << "/reservar/"
                                              << "notFound"
                                              << ""
                                              << "";
        QTest::newRow("booking two segments") << "/reservar/a/b"
                                              << "notFound"
                                              << ""
                                              << "";
        QTest::newRow("unknown") << "/nada"
                                 << "notFound"
                                 << ""
                                 << "";
    }
    // All three fields are compared in each row, so a token or slug that leaks into another route
    // fails as well.
    void match() {
        QFETCH(QString, location);
        QFETCH(QString, route);
        QFETCH(QString, token);
        QFETCH(QString, slug);
        const Router::Match m = Router::match(location);
        QCOMPARE(m.route, route);
        QCOMPARE(m.token, token);
        QCOMPARE(m.slug, slug);
    }

    void initialLocation_data() {
        QTest::addColumn<QString>("startPath");
        QTest::addColumn<QString>("location");

        QTest::newRow("booking address") << "/reservar/clinica-sol"
                                         << "/reservar/clinica-sol";
        // The booking part is searched for anywhere in the path and ends at the next slash, so
        // both the leading "/app" and the trailing "/extra" are dropped.
        QTest::newRow("booking inside a longer path") << "/app/reservar/clinica-sol/extra"
                                                      << "/reservar/clinica-sol";
        QTest::newRow("first match wins") << "/reservar/a/reservar/b"
                                          << "/reservar/a";
        QTest::newRow("no slug") << "/reservar/"
                                 << "/";
        QTest::newRow("no slash") << "/reservar"
                                  << "/";
        QTest::newRow("case-sensitive") << "/Reservar/clinica-sol"
                                        << "/";
        // The start path may be an ordinary directory instead of a web address. Without a booking
        // part in it, the start is "/".
        QTest::newRow("a working folder") << "/home/ana/Documentos"
                                          << "/";
        QTest::newRow("empty") << ""
                               << "/";
    }
    void initialLocation() {
        QFETCH(QString, startPath);
        QFETCH(QString, location);
        QCOMPARE(Router::initialLocation(startPath), location);
    }

    void locationFromArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("location"); // "-": refused

        QTest::newRow("a location") << "/reservar/clinica-sol"
                                    << "/reservar/clinica-sol";
        QTest::newRow("a location with query") << "/patient/view?token=abc"
                                               << "/patient/view?token=abc";
        QTest::newRow("a full booking URL") << "https://app.sanvira.pe/reservar/clinica-sol"
                                            << "/reservar/clinica-sol";
        // The query is passed on still encoded, because match() decodes it later. Decoding here as
        // well would decode the token twice, and an encoded "&" would then split it.
        QTest::newRow("a portal URL keeps its query") << "https://app.sanvira.pe/patient/view?token=t%2B1"
                                                      << "/patient/view?token=t%2B1";
        // A web address with an empty path still names a place, the root, so it is accepted and
        // not refused.
        QTest::newRow("a URL without path") << "https://app.sanvira.pe"
                                            << "/";
        QTest::newRow("not a location") << "reservar"
                                        << "-";
        // A file URL does have a path, "/tmp/x", but its scheme gets it refused before that path
        // could be taken for a location.
        QTest::newRow("a local file") << "file:///tmp/x"
                                      << "-";
    }
    void locationFromArgument() {
        QFETCH(QString, argument);
        QFETCH(QString, location);
        QCOMPARE(Router::locationFromArgument(argument).value_or(QStringLiteral("-")), location);
        // An accepted argument must also be something match() can name. notFound is a name too, so
        // this asks for a route, not for a known page.
        if (location != QLatin1String("-"))
            QCOMPARE(Router::match(location).route.isEmpty(), false);
    }

    void parseArguments() {
        // The first entry is the program name, as in argv, and is not read as a location. The
        // option and the address after it are both taken, and the address is reduced to its path.
        auto options =
            sanviraapp::parseArguments({QStringLiteral("sanvira"), QStringLiteral("--exit-after-first-frame"),
                                        QStringLiteral("https://x.pe/reservar/sol")});
        QVERIFY(options.error.isEmpty());
        QVERIFY(options.exitAfterFirstFrame);
        QCOMPARE(options.startLocation, QStringLiteral("/reservar/sol"));
        options = sanviraapp::parseArguments({QStringLiteral("sanvira"), QStringLiteral("--bogus")});
        QVERIFY(!options.error.isEmpty());
        // Without an argument the start location falls back to the platform default, so the test
        // compares with that function and not with a fixed path.
        options = sanviraapp::parseArguments({QStringLiteral("sanvira")});
        QCOMPARE(options.startLocation, sanviraapp::defaultStartLocation());
    }

    // Nobody is sent anywhere before the stored session has been read; then the signed-out user
    // goes to the login, and the neutral page is shown only meanwhile.
    void redirectWaitsForTheRestoration() {
        auto idp = std::make_unique<ScriptedIdentityProvider>();
        apptest::Providers providers(std::move(idp));
        // The delay keeps the read of the stored session pending, so the checks before restored()
        // see the router in its waiting state. It has to be set before anything starts that read.
        providers.secrets->delayMs = 150;
        providers->setStartLocation(QStringLiteral("/"));
        Router* router = providers->router();
        QCOMPARE(router->location(), QStringLiteral("/"));
        QCOMPARE(router->route(), QStringLiteral("dashboard"));
        QVERIFY(router->waiting());
        QVERIFY(providers.restored());
        QCOMPARE(router->location(), QStringLiteral("/auth/login"));
        QVERIFY(!router->waiting());
    }

    // Public pages are shown at once, signed in or not, even while restoring.
    void publicPagesNeverWait_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("route");
        QTest::newRow("booking") << "/reservar/clinica-sol"
                                 << "booking";
        QTest::newRow("portal") << "/patient/view"
                                << "portal";
    }
    void publicPagesNeverWait() {
        QFETCH(QString, start);
        QFETCH(QString, route);
        apptest::Providers providers(std::make_unique<ScriptedIdentityProvider>());
        providers.secrets->delayMs = 100;
        providers->setStartLocation(start);
        Router* router = providers->router();
        // The secrets are still delayed at this point, so a router that waited on public pages too
        // would fail here.
        QVERIFY(!router->waiting());
        QCOMPARE(router->route(), route);
        QVERIFY(providers.restored());
        QCOMPARE(router->location(), start);
        QCOMPARE(router->route(), route);
    }

    // The redirect follows every notification of the session: sign-in leaves the sign-in pages,
    // sign-out sends the user to the login from wherever they are, except the public pages.
    void redirectFollowsTheSession() {
        auto idpOwned = std::make_unique<ScriptedIdentityProvider>();
        ScriptedIdentityProvider* idp = idpOwned.get();
        // The answer is scripted through the raw pointer before ownership moves to the providers.
        // From then on the providers decide how long the object lives.
        idp->signInAnswer = session();
        apptest::Providers providers(std::move(idpOwned));
        Router* router = providers->router();
        QVERIFY(providers.restored());
        QCOMPARE(router->location(), QStringLiteral("/auth/login"));

        // Moving between sign-in pages is allowed while signed out. It also puts the router on a
        // page other than the login, so the sign-in below is seen to leave that one too.
        router->go(QStringLiteral("/auth/register"));
        QCOMPARE(router->route(), QStringLiteral("register"));
        await(providers->auth()->signIn(QStringLiteral("ana@clinica.pe"), QStringLiteral("x")));
        QCOMPARE(router->location(), QStringLiteral("/"));

        // Signed in, the sign-in pages are out of reach.
        router->go(QStringLiteral("/auth/register"));
        QCOMPARE(router->location(), QStringLiteral("/"));

        // The booking page stays through the sign-out because it is public. The following go("/")
        // shows that the session really ended, since the same call would have stayed on "/" a
        // moment before.
        router->go(QStringLiteral("/reservar/clinica-sol"));
        await(providers->auth()->signOut());
        QCOMPARE(router->route(), QStringLiteral("booking"));
        router->go(QStringLiteral("/"));
        QCOMPARE(router->location(), QStringLiteral("/auth/login"));
    }

    // The same location again keeps the page; new parameters make a new page.
    void pageKey() {
        // The portal is used because it is public: these signed-out visits are not redirected, and
        // the token is the one thing that differs between them.
        apptest::Providers providers(std::make_unique<ScriptedIdentityProvider>());
        Router* router = providers->router();
        QVERIFY(providers.restored());
        router->go(QStringLiteral("/patient/view?token=a"));
        const QString first = router->pageKey();
        router->go(QStringLiteral("/patient/view?token=a"));
        QCOMPARE(router->pageKey(), first);
        router->go(QStringLiteral("/patient/view?token=b"));
        QVERIFY(router->pageKey() != first);
    }
};

// Nothing here opens a window, so a core application with an event loop is enough.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
