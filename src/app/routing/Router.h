#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AuthService;

// The application's five locations, the sign-in redirect (evaluated before every navigation and
// again whenever the session notifies) and the location the application starts at.
//
// Routes: "/patient/view" (portal; query "token"), "/reservar/:slug" (public booking),
// "/auth/login", "/auth/register", "/" (the workspace); anything else is "notFound".
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router is created once by the composition root")
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString route READ route NOTIFY changed)
    Q_PROPERTY(QString token READ token NOTIFY changed)
    Q_PROPERTY(QString slug READ slug NOTIFY changed)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)

public:
    struct Match {
        QString route; // "portal", "booking", "login", "register", "dashboard", "notFound"
        QString token;
        QString slug;
    };

    explicit Router(AuthService* auth, QObject* parent = nullptr);

    // Navigates to the start location and follows the session from now on.
    void start(const QString& location);
    // Navigates to a location (a path with an optional query), through the redirect.
    Q_INVOKABLE void go(const QString& location);

    QString location() const { return m_location; }
    QString route() const { return m_match.route; }
    QString token() const { return m_match.token; }
    QString slug() const { return m_match.slug; }
    // Identity of the page on screen: the route and its parameters. A new key builds a new page.
    QString pageKey() const;
    // The session is still being restored and the location is not a public page: a neutral
    // page is shown until the restoration ends.
    bool waiting() const;

    // Off only for the gallery and the self-test, which show every page without a session.
    void setRedirectEnabled(bool enabled) { m_redirectEnabled = enabled; }

    // Where a navigation to `path` (no query) is sent instead, or nothing.
    static std::optional<QString> redirectFor(const QString& path, bool signedIn, bool restoring);
    // The route of a location.
    static Match match(const QString& location);
    // The start location from the path of the start address: "/reservar/<slug>" for the first
    // match of "/reservar/([^/?#]+)" anywhere in it, otherwise "/".
    static QString initialLocation(const QString& startPath);
    // A command-line argument as a location: a path is taken as it is, a URL gives its path and
    // query; anything else nothing.
    static std::optional<QString> locationFromArgument(const QString& argument);

Q_SIGNALS:
    void changed();

private:
    void reevaluate();
    void navigate(QString location);

    AuthService* m_auth;
    QString m_location = QStringLiteral("/");
    Match m_match{QStringLiteral("dashboard"), {}, {}};
    bool m_started = false;
    bool m_redirectEnabled = true;
};
