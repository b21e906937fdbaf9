/*
 * Drives the app window through up to three sign-ins, one after another, and shoots the wanted
 * screens of each. The lambdas work on the same window: showClinic and showProfile open a section
 * and wait for its data, scrollTo moves the clinic content, and the shot then takes what is on
 * screen. The owner's part is entered whenever one of these shots is wanted; reception and the new
 * clinic only for their own.
 */
#include "Gallery.h"

#include "ScreenHarness.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "features/billing/BillingConfigCardState.h"
#include "features/clinic/ClinicScreenState.h"
#include "features/dashboard/DashboardShellState.h"
#include "features/profile/ProfileScreenState.h"
#include "routing/Router.h"
#include "seed/DemoSeed.h"
#include "ui/QmlUi.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <functional>
#include <memory>

// The clinic administration (owner with billing ready, a new clinic without it, and "Sin
// permiso" for reception), both of its dialogs, and the profile with and without a logo.
// Starts and ends signed out.
void Gallery::adminShots() {
    // A new shot must be listed here as well as taken below, or asking for it alone returns before
    // any sign-in.
    const QStringList shots{"clinic-admin",         "clinic-admin-team",   "billing-ready",
                            "invite-member-dialog", "new-location-dialog", "profile-logo",
                            "clinic-forbidden",     "billing-not-ready",   "profile-no-logo"};
    if (std::none_of(shots.begin(), shots.end(), [this](const QString& s) { return wanted(s); }))
        return;
    // The clinic content is a view's delegate: found through the visual tree, not by parent.
    auto item = [this](const QString& name) -> QQuickItem* {
        // Depth first, a parent before its children, so the first match wins when a name occurs
        // twice. It is a std::function because the lambda calls itself.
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
    // The outcome of the wait is not passed on: callers go on with whatever the window then shows.
    const auto waitLong = [this](const std::function<bool()>& done) { waitFor(done, 15000); }; // a new clinic
    // The clinic section shown, loaded and, when asked, scrolled so the named item is at the top.
    auto showClinic = [&](DashboardShellState* shell) -> ClinicScreenState* {
        closeAll();
        shell->selectSection(int(AppSection::clinic));
        settle(300);
        auto* admin = m_window->findChild<ClinicScreenState*>();
        if (!admin)
            return nullptr;
        // Two waits, since the view can leave "progress" before the billing card has its own data.
        // The second looks the card up afresh on each check, as its delegate may not exist yet,
        // and ends at once for a view other than "content", such as a refusal, where no card will
        // come.
        waitLong([admin] { return admin->view() != QLatin1String("progress"); });
        waitLong([&] {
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
        // The furthest the content can scroll: 1800 high in a 700 high view gives 1100, and
        // content shorter than the view gives 0.
        const qreal end = std::max<qreal>(0, content->property("contentHeight").toReal() - content->height());
        // The 12 leaves a small gap above the target. With an end of 1100, a target at y 900
        // scrolls to 888 and one at 1500 stops at 1100; one at 5 gives -7, which the next line
        // raises to 0. An empty or unknown name goes to the end.
        const qreal y = toEnd || !target ? end : std::min(end, target->y() - 12);
        content->setProperty("contentY", std::max<qreal>(0, y));
    };
    auto showProfile = [&](DashboardShellState* shell) -> ProfileScreenState* {
        closeAll();
        shell->selectSection(int(AppSection::profile));
        settle(300);
        auto* profile = m_window->findChild<ProfileScreenState*>();
        if (profile)
            waitLong([profile] { return !profile->loading(); });
        return profile;
    };

    // The demo clinic's owner: billing ready, two locations, the team, the logo.
    if (signIn(QString::fromLatin1(sanvira::server::seed::kDemoOwnerEmail))) {
        auto* shell = m_window->findChild<DashboardShellState*>();
        if (ClinicScreenState* admin = shell ? showClinic(shell) : nullptr) {
            // Comes first because the scrolling for the shots below stays in effect, and this one
            // shows the screen as it opens.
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
                // Without this the dialog would still be open over the next shot.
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
        // Asks for the shell again, as the profile can still be shot when the clinic screen did
        // not open.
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
            // The result is not needed: the call is made to open the section and wait until the
            // view has settled.
            showClinic(shell);
            shoot(QStringLiteral("clinic-forbidden"));
        }
        signOut();
    }

    // A clinic just made: billing to be set up, no logo.
    if (wanted(QStringLiteral("billing-not-ready")) || wanted(QStringLiteral("profile-no-logo"))) {
        show(QStringLiteral("/auth/login"));
        try {
            screentest::registerAndSignIn(*m_server, screentest::freshEmail(QStringLiteral("nuevo")));
        } catch (...) {
            // shown below: the workspace does not open
        }
        // Also where a failed registration surfaces: the route never becomes "dashboard", the wait
        // runs out, and the missing shell below is noted as the failure.
        waitLong([this] { return m_router->route() == QLatin1String("dashboard"); });
        settle(800);
        auto* shell = m_window->findChild<DashboardShellState*>();
        if (!shell) {
            m_failures << QStringLiteral("a new clinic could not be made");
            return;
        }
        // The wanted test stands first so the section is not opened, nor its waits spent, for a
        // shot nobody asked for.
        if (wanted(QStringLiteral("billing-not-ready")) && showClinic(shell)) {
            scrollTo(QStringLiteral("billingConfigCard"));
            shoot(QStringLiteral("billing-not-ready"));
        }
        if (wanted(QStringLiteral("profile-no-logo")) && showProfile(shell))
            shoot(QStringLiteral("profile-no-logo"));
        signOut();
    }
}
