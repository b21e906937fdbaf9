#include "Gallery.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "features/billing/BillingConfigCardState.h"
#include "features/clinic/ClinicAdminScreenState.h"
#include "features/dashboard/DashboardShellState.h"
#include "features/profile/ProfileScreenState.h"
#include "net/Http.h"
#include "routing/Router.h"
#include "seed/DemoSeed.h"
#include "ui/QmlUi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Registers, confirms (code from the local backend's outbox) and signs in a new account, which
// becomes the owner of a new clinic: billing not set up, no logo.
QCoro::Task<> signUpNewOwner(QString email, QString password, std::shared_ptr<bool> done) {
    try {
        AppProviders& providers = AppProviders::instance();
        AuthService* auth = providers.auth();
        co_await auth->signUp(email, password);
        const QUrl outbox = http::buildUrl(providers.config().apiBaseUrl, QStringLiteral("/dev/outbox"),
                                           {{QStringLiteral("email"), email}});
        const HttpReply reply = co_await http::send("GET", outbox, {});
        const Json body = Json::parse(reply.body.toStdString(), nullptr, false);
        QString code;
        if (body.is_object() && body.contains("items") && body["items"].is_array() && !body["items"].empty())
            code = json::text(body["items"].at(0), "code");
        co_await auth->confirmSignUp(email, code);
        co_await auth->signIn(email, password);
    } catch (...) {
    }
    *done = true;
}

} // namespace

// The clinic administration (owner with billing ready, a new clinic without it, and "Sin
// permiso" for reception), both of its dialogs, and the profile with and without a logo.
// Starts and ends signed out.
void Gallery::adminShots() {
    const QStringList shots{"clinic-admin",         "clinic-admin-team",   "billing-ready",
                            "invite-member-dialog", "new-location-dialog", "profile-logo",
                            "clinic-forbidden",     "billing-not-ready",   "profile-no-logo"};
    if (std::none_of(shots.begin(), shots.end(), [this](const QString& s) { return wanted(s); }))
        return;
    // The clinic content is a view's delegate: found through the visual tree, not by parent.
    auto item = [this](const QString& name) -> QQuickItem* {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* at) -> QQuickItem* {
            if (at->objectName() == name)
                return at;
            for (QQuickItem* child : at->childItems())
                if (QQuickItem* found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(m_window->contentItem());
    };
    auto waitFor = [this](const std::function<bool()>& done) {
        QElapsedTimer wait;
        wait.start();
        while (!done() && wait.elapsed() < 15000)
            settle(50);
    };
    // The clinic section shown, loaded and, when asked, scrolled so the named item is at the top.
    auto showClinic = [&](DashboardShellState* shell) -> ClinicAdminScreenState* {
        closeAll();
        shell->selectSection(int(AppSection::clinica));
        settle(300);
        auto* admin = m_window->findChild<ClinicAdminScreenState*>();
        if (!admin)
            return nullptr;
        waitFor([admin] { return admin->view() != QLatin1String("progress"); });
        waitFor([&] {
            QQuickItem* cardItem = item(QStringLiteral("billingConfigCard"));
            auto* card = cardItem ? cardItem->findChild<BillingConfigCardState*>() : nullptr;
            return admin->view() != QLatin1String("content") || (card && !card->loading());
        });
        return admin;
    };
    auto scrollTo = [&](const QString& name, bool toEnd = false) {
        QQuickItem* content = item(QStringLiteral("clinicContent"));
        QQuickItem* target = name.isEmpty() ? nullptr : item(name);
        if (!content)
            return;
        const qreal end = std::max<qreal>(0, content->property("contentHeight").toReal() - content->height());
        const qreal y = toEnd || !target ? end : std::min(end, target->y() - 12);
        content->setProperty("contentY", std::max<qreal>(0, y));
    };
    auto showProfile = [&](DashboardShellState* shell) -> ProfileScreenState* {
        closeAll();
        shell->selectSection(int(AppSection::ajustes));
        settle(300);
        auto* profile = m_window->findChild<ProfileScreenState*>();
        if (profile)
            waitFor([profile] { return !profile->loading(); });
        return profile;
    };

    // The demo clinic's owner: billing ready, two locations, the team, the logo.
    if (signIn(QString::fromLatin1(sanvira::server::seed::kDemoOwnerEmail))) {
        auto* shell = m_window->findChild<DashboardShellState*>();
        if (ClinicAdminScreenState* admin = shell ? showClinic(shell) : nullptr) {
            if (wanted(QStringLiteral("clinic-admin")))
                shoot(QStringLiteral("clinic-admin"));
            if (wanted(QStringLiteral("billing-ready"))) {
                scrollTo(QStringLiteral("billingConfigCard"));
                shoot(QStringLiteral("billing-ready"));
            }
            if (wanted(QStringLiteral("clinic-admin-team"))) {
                scrollTo({}, true);
                shoot(QStringLiteral("clinic-admin-team"));
            }
            if (wanted(QStringLiteral("invite-member-dialog"))) {
                admin->inviteMember();
                shoot(QStringLiteral("invite-member-dialog"));
                closeAll();
            }
            if (wanted(QStringLiteral("new-location-dialog"))) {
                admin->addLocation();
                shoot(QStringLiteral("new-location-dialog"));
                closeAll();
            }
        } else {
            m_failures << QStringLiteral("the clinic screen did not open");
        }
        if (wanted(QStringLiteral("profile-logo")) && shell) {
            if (showProfile(shell))
                shoot(QStringLiteral("profile-logo"));
        }
        signOut();
    }

    // Reception reaching the section: the refusal only.
    if (wanted(QStringLiteral("clinic-forbidden")) &&
        signIn(QString::fromLatin1(sanvira::server::seed::kDemoReceptionEmail))) {
        if (auto* shell = m_window->findChild<DashboardShellState*>()) {
            showClinic(shell);
            shoot(QStringLiteral("clinic-forbidden"));
        }
        signOut();
    }

    // A clinic just made: billing to be set up, no logo.
    if (wanted(QStringLiteral("billing-not-ready")) || wanted(QStringLiteral("profile-no-logo"))) {
        static int accounts = 0;
        const QString email =
            QStringLiteral("nuevo.%1.%2@clinica.pe").arg(QCoreApplication::applicationPid()).arg(++accounts);
        show(QStringLiteral("/auth/login"));
        auto done = std::make_shared<bool>(false);
        signUpNewOwner(email, QStringLiteral("Consultorio2026"), done);
        waitFor([done] { return *done; });
        waitFor([this] { return m_router->route() == QLatin1String("dashboard"); });
        settle(800);
        auto* shell = m_window->findChild<DashboardShellState*>();
        if (!shell) {
            m_failures << QStringLiteral("a new clinic could not be made");
            return;
        }
        if (wanted(QStringLiteral("billing-not-ready")) && showClinic(shell)) {
            scrollTo(QStringLiteral("billingConfigCard"));
            shoot(QStringLiteral("billing-not-ready"));
        }
        if (wanted(QStringLiteral("profile-no-logo")) && showProfile(shell))
            shoot(QStringLiteral("profile-no-logo"));
        signOut();
    }
}
