/*
 * Keeps the workspace's selected section and passes on what the shared services report: branding
 * and role changes become signals for the chrome, section requests become selections, and the
 * application's state switches the live data on or off. The constructor connects to branding,
 * roles and the application state; open() adds the navigation requests and asks for both
 * refreshes. A click in the section list, a choice in the mobile menu and a request from another
 * screen all end in _selectSection.
 */
#include "features/dashboard/DashboardShellState.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "features/dashboard/MobileMenuState.h"
#include "features/dashboard/SectionScreens.h"
#include "screen/Outcome.h"
#include "screen/StillShown.h"
#include "services/ClinicBranding.h"
#include "services/DashboardNavigationService.h"
#include "services/LiveDataCoordinator.h"
#include "services/UserRoleService.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QGuiApplication>
#include <QPointer>

DashboardShellState::DashboardShellState(QObject* parent) : QObject(parent) {
    AppProviders& providers = AppProviders::instance();
    connect(providers.branding(), &ClinicBranding::changed, this, &DashboardShellState::brandingChanged);
    // The list is updated before rolesChanged goes out, so whoever reacts to the signal already
    // finds the new role's sections in the model.
    connect(providers.roles(), &UserRoleService::changed, this, [this] {
        updateSections();
        Q_EMIT rolesChanged();
    });
    // The cast gives null when the running application is not a GUI one; its state is then not
    // followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &DashboardShellState::_onLifecycleChanged);
    m_sections.setSelected(m_selected);
    connect(&m_sections, &SectionListModel::activated, this, &DashboardShellState::selectSection);
    updateSections();
}

QUrl DashboardShellState::sectionSource() const {
    const QUrl screen = component::fileOf(sectionScreen(m_selected));
    return screen.isEmpty() ? component::fileOf(u"SectionPlaceholder") : screen;
}

QString DashboardShellState::displayName() const {
    return AppProviders::instance().branding()->displayName();
}
QString DashboardShellState::tagline() const {
    return AppProviders::instance().branding()->tagline();
}
QString DashboardShellState::logoUrl() const {
    return AppProviders::instance().branding()->logoUrl();
}
QString DashboardShellState::logoData() const {
    return AppProviders::instance().branding()->logoData();
}

bool DashboardShellState::showReceptionBadge() const {
    return AppProviders::instance().roles()->userRole() == UserRole::reception;
}

QList<AppSection> DashboardShellState::visibleSections() const {
    // The role is asked on each call and nothing is cached; the result keeps the order of
    // appSections().
    const UserRoleService& roles = *AppProviders::instance().roles();
    QList<AppSection> visible;
    for (const AppSectionInfo& info : appSections()) {
        if (isAppSectionVisible(info.section, roles))
            visible << info.section;
    }
    return visible;
}

void DashboardShellState::updateSections() {
    // The selected section stays selected even when the new role no longer offers it.
    m_sections.setSections(visibleSections());
}

void DashboardShellState::open() {
    // Without this guard a second call would connect again, and each navigation change would then
    // run its handler twice.
    if (m_opened)
        return;
    m_opened = true;
    AppProviders& providers = AppProviders::instance();
    connect(providers.navigation(), &DashboardNavigationService::changed, this,
            &DashboardShellState::_onNavigationRequest);
    // Both swallow their failures; the chrome shows what is held until they answer.
    providers.branding()->refresh();
    providers.roles()->refresh();
}

void DashboardShellState::selectSection(int section) {
    // QML hands over a plain int, so the range is checked before the cast. The check relies on
    // home and profile being the ends of the enum: a section numbered outside them would be
    // ignored here.
    if (section < int(AppSection::home) || section > int(AppSection::profile))
        return;
    _selectSection(AppSection(section));
}

bool DashboardShellState::_selectSection(AppSection section) {
    if (section == m_selected)
        return false;
    // The member and the model are both updated before the signal, so bindings that read again on
    // selectionChanged see one and the same section.
    m_selected = section;
    m_sections.setSelected(section);
    Q_EMIT selectionChanged();
    AppProviders::instance().liveData()->bump();
    return true;
}

void DashboardShellState::_onNavigationRequest() {
    // The request is taken out of the service here; when nothing is pending, the selection stays
    // as it is.
    const auto pending = AppProviders::instance().navigation()->consumePending();
    if (pending)
        _selectSection(*pending);
}

void DashboardShellState::_onLifecycleChanged(Qt::ApplicationState state) {
    // Only ApplicationActive counts as active: an inactive, hidden or suspended application
    // switches the live data off.
    AppProviders::instance().liveData()->setActive(state == Qt::ApplicationActive);
}

void DashboardShellState::signOut() {
    _signOut();
}

void DashboardShellState::openMobileMenu() {
    _openMobileMenu();
}

QCoro::Task<> DashboardShellState::_openMobileMenu() {
    const StillShown shown(this);
    // The entries of the role at the moment the menu opens.
    const std::optional<AppSection> chosen =
        co_await MobileMenuSheet::open(visibleSections(), m_selected, this);
    // A dismissed menu answers nothing and leaves the selection alone.
    if (shown && chosen)
        selectSection(int(*chosen));
}

QCoro::Task<> DashboardShellState::_signOut() {
    const StillShown shown(this);
    // The sign-in redirect then shows the login; nothing navigates from here.
    const Outcome<void> signedOut = co_await attempt(AppProviders::instance().auth()->signOut());
    // attempt turns a failed sign-out into an outcome, so the error can be shown as a message, and
    // only while the shell is still there.
    if (shown && !signedOut)
        AppProviders::instance().ui()->showMessage(signedOut.error);
}
