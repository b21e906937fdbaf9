/*
 * Turns a location string into the route, token and slug that QML shows, and diverts between the
 * login and the workspace according to the session. start(), go() and the session's change signal
 * all end in navigate(), which applies redirectFor(), then match(), then emits changed(). The
 * static functions depend on their arguments alone, so the rules can be evaluated without a
 * router.
 */
#include "routing/Router.h"

#include "auth/AuthService.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcRouter, "sanvira.router")

namespace {

QString pathOf(const QString& location) {
    const qsizetype end = location.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return end < 0 ? location : location.left(end);
}

bool isPublicPath(const QString& path) {
    return path.startsWith(QLatin1String("/patient/")) || path.startsWith(QLatin1String("/reservar/"));
}

} // namespace

Router::Router(AuthService* auth, QObject* parent) : QObject(parent), m_auth(auth) {
    connect(m_auth, &AuthService::changed, this, &Router::reevaluate);
}

void Router::start(const QString& location) {
    m_started = true;
    navigate(location.isEmpty() ? QStringLiteral("/") : location);
}

void Router::go(const QString& location) {
    navigate(location);
}

// Running the current location again is what moves the user on: after a sign-in "/auth/login"
// becomes "/", and after a sign-out "/" becomes "/auth/login".
void Router::reevaluate() {
    navigate(m_location);
}

void Router::navigate(QString location) {
    if (!location.startsWith(QLatin1Char('/')))
        location.prepend(QLatin1Char('/'));
    // A redirect never leads to another redirect here, but a bound keeps a future rule from looping.
    for (int hops = 0; m_redirectEnabled && hops < 4; ++hops) {
        // A redirect replaces the whole location, so the query of the original one is dropped. The
        // loop ends once the target is itself allowed.
        const auto target = redirectFor(pathOf(location), m_auth->isAuthenticated(), m_auth->isRestoring());
        if (!target || *target == location)
            break;
        location = *target;
    }
    const Match next = match(location);
    // This decides only whether the route is logged. The location stays out of the log line, and
    // with it a portal token.
    const bool moved = location != m_location || next.route != m_match.route;
    m_location = location;
    m_match = next;
    if (moved)
        qCDebug(lcRouter) << "route" << m_match.route;
    // Also when nothing moved: whether the neutral page is shown follows the session.
    Q_EMIT changed();
}

// A new token or slug changes the key even when the route stays the same; the slug "centro" gives
// "booking||centro".
QString Router::pageKey() const {
    return m_match.route + QLatin1Char('|') + m_match.token + QLatin1Char('|') + m_match.slug;
}

bool Router::waiting() const {
    return m_redirectEnabled && m_auth->isRestoring() && !isPublicPath(pathOf(m_location));
}

std::optional<QString> Router::redirectFor(const QString& path, bool signedIn, bool restoring) {
    // Public paths come first, so neither the session nor its restoration affects them.
    if (isPublicPath(path))
        return std::nullopt;
    // Until the restoration ends it is not known who is signed in. Staying put keeps the requested
    // location, which reevaluate() judges when the session next notifies.
    if (restoring)
        return std::nullopt;
    const bool goingToAuth = path.startsWith(QLatin1String("/auth"));
    if (!signedIn && !goingToAuth)
        return QStringLiteral("/auth/login");
    if (signedIn && goingToAuth)
        return QStringLiteral("/");
    return std::nullopt;
}

Router::Match Router::match(const QString& location) {
    const QUrl url(location, QUrl::TolerantMode);
    // Paths are compared whole: "/auth/login/" with a trailing slash is "notFound".
    const QString path = pathOf(location);
    if (path == QLatin1String("/patient/view")) {
        const QUrlQuery query(url);
        return {
            QStringLiteral("portal"), query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), {}};
    }
    // The slug is a single segment, decoded only after the match, so "/reservar/a%2Fb" gives "a/b"
    // while "/reservar/a/b" is "notFound".
    static const QRegularExpression booking(QStringLiteral("^/reservar/([^/]+)$"));
    if (const auto m = booking.match(path); m.hasMatch())
        return {QStringLiteral("booking"), {}, QUrl::fromPercentEncoding(m.captured(1).toUtf8())};
    if (path == QLatin1String("/auth/login"))
        return {QStringLiteral("login"), {}, {}};
    if (path == QLatin1String("/auth/register"))
        return {QStringLiteral("register"), {}, {}};
    if (path == QLatin1String("/"))
        return {QStringLiteral("dashboard"), {}, {}};
    return {QStringLiteral("notFound"), {}, {}};
}

QString Router::initialLocation(const QString& startPath) {
    static const QRegularExpression booking(QStringLiteral("/reservar/([^/?#]+)"));
    const auto m = booking.match(startPath);
    // The slug stays percent-encoded here because match() decodes it.
    if (m.hasMatch())
        return QStringLiteral("/reservar/") + m.captured(1);
    return QStringLiteral("/");
}

std::optional<QString> Router::locationFromArgument(const QString& argument) {
    const QString arg = argument.trimmed();
    if (arg.startsWith(QLatin1Char('/')))
        return arg;
    const QUrl url(arg, QUrl::StrictMode);
    // A plain word or an option such as "--x" has no scheme and gives nothing.
    if (!url.isValid() || url.scheme().isEmpty() || url.isLocalFile())
        return std::nullopt;
    // The encoded form is kept since the result is parsed again: a decoded "%3F" would be taken
    // for the start of a query.
    QString location = url.path(QUrl::FullyEncoded);
    if (location.isEmpty())
        location = QStringLiteral("/");
    if (url.hasQuery())
        location += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return location;
}
