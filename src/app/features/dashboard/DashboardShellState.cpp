#include "features/dashboard/DashboardShellState.h"

#include "auth/AuthService.h"
#include "di/AppProviders.h"
#include "features/dashboard/MobileMenuState.h"
#include "net/Errors.h"
#include "services/ClinicBranding.h"
#include "services/DashboardNavigationService.h"
#include "services/LiveDataCoordinator.h"
#include "services/UserRoleService.h"
#include "ui/Ui.h"

#include <QGuiApplication>
#include <QPointer>

DashboardShellState::DashboardShellState(QObject* parent) : QObject(parent) {
    AppProviders& providers = AppProviders::instance();
    connect(providers.branding(), &ClinicBranding::changed, this, &DashboardShellState::brandingChanged);
    connect(providers.roles(), &UserRoleService::changed, this, [this] {
        updateSections();
        Q_EMIT rolesChanged();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &DashboardShellState::_onLifecycleChanged);
    m_sections.setSelected(m_selected);
    connect(&m_sections, &SectionListModel::activated, this, &DashboardShellState::selectSection);
    updateSections();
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
    return AppProviders::instance().roles()->userRole() == UserRole::recepcion;
}

QList<AppSection> DashboardShellState::visibleSections() const {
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
    if (section < int(AppSection::inicio) || section > int(AppSection::ajustes))
        return;
    _selectSection(AppSection(section));
}

bool DashboardShellState::_selectSection(AppSection section) {
    if (section == m_selected)
        return false;
    m_selected = section;
    m_sections.setSelected(section);
    Q_EMIT selectionChanged();
    AppProviders::instance().liveData()->bump();
    return true;
}

void DashboardShellState::_onNavigationRequest() {
    const auto pending = AppProviders::instance().navigation()->consumePending();
    if (pending)
        _selectSection(*pending);
}

void DashboardShellState::_onLifecycleChanged(Qt::ApplicationState state) {
    AppProviders::instance().liveData()->setActive(state == Qt::ApplicationActive);
}

void DashboardShellState::signOut() {
    _signOut();
}

void DashboardShellState::openMobileMenu() {
    _openMobileMenu();
}

QCoro::Task<> DashboardShellState::_openMobileMenu() {
    QPointer<DashboardShellState> self(this);
    // The entries of the role at the moment the menu opens.
    QPointer<MobileMenuState> menu = new MobileMenuState(visibleSections(), m_selected, this);
    const SheetOptions options{0.55, 0.35, 0.92};
    const QVariant answer =
        co_await AppProviders::instance().ui()->sheet(QStringLiteral("MobileMenuSheet"), menu, {}, options);
    if (!self)
        co_return;
    if (menu)
        menu->deleteLater();
    bool ok = false;
    const int section = answer.toInt(&ok);
    if (answer.isValid() && ok)
        selectSection(section);
}

QCoro::Task<> DashboardShellState::_signOut() {
    QPointer<DashboardShellState> self(this);
    std::exception_ptr failure;
    try {
        // The sign-in redirect then shows the login; nothing navigates from here.
        co_await AppProviders::instance().auth()->signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        AppProviders::instance().ui()->showMessage(errorText(failure));
}
