/*
 * Feeds the landing page from the dashboard summary held in m_summary and from the branding, role
 * and config services, which the getters read afresh at each call. _load fetches the summary,
 * applySummary stores it and emits summaryChanged, and QML then reads the figures again. The chips
 * come from the config alone and wait for no load.
 */
#include "features/home/HomeScreenState.h"

#include "di/AppProviders.h"
#include "services/ClinicBranding.h"
#include "services/SanviraRepository.h"
#include "services/UserRoleService.h"
#include "ui/Ui.h"

#include <QUrl>

HomeScreenState::HomeScreenState(QObject* parent)
    : ScreenState(parent), m_summary(HomeSummary::from(Json::object())) {
    connect(AppProviders::instance().branding(), &ClinicBranding::changed, this, &HomeScreenState::titleChanged);
    // The role decides whether the income is among the figures, so a role change makes figures()
    // stale even though m_summary is the same.
    connect(AppProviders::instance().roles(), &UserRoleService::changed, this, &HomeScreenState::summaryChanged);
}

bool HomeScreenState::incomeShown() const {
    // Until the profile names the role, the summary tells: the backend leaves the income out for
    // a user who may not see it.
    const UserRoleService* roles = AppProviders::instance().roles();
    // A known role wins over the summary: with canViewCash() false the income stays hidden even
    // when incomeGiven is true.
    return roles->roleKnown() ? roles->canViewCash() : m_summary.incomeGiven;
}

QString HomeScreenState::title() const {
    return AppProviders::instance().branding()->displayName();
}

QVariantList HomeScreenState::figures() const {
    QVariantList out;
    const QList<HomeSummary::Figure> figures = m_summary.figures(incomeShown());
    for (const HomeSummary::Figure& figure : figures) {
        out.push_back(QVariantMap{{QStringLiteral("value"), figure.value},
                                  {QStringLiteral("label"), figure.label},
                                  {QStringLiteral("icon"), figure.icon}});
    }
    return out;
}

QVariantList HomeScreenState::chips() const {
    QVariantList out;
    for (const DownloadChip& chip : homeDownloadChips(AppProviders::instance().config()))
        out.push_back(QVariantMap{{QStringLiteral("label"), chip.label}, {QStringLiteral("icon"), chip.icon}});
    return out;
}

void HomeScreenState::applySummary(const Json& summary) {
    m_summary = HomeSummary::from(summary);
    Q_EMIT summaryChanged();
}

void HomeScreenState::openChip(int index) {
    // The index is a place in the list chips() returned, so the list is built again from the same
    // config to make the places match.
    const QList<DownloadChip> chips = homeDownloadChips(AppProviders::instance().config());
    // With 3 chips, 0 to 2 open an address; -1 and 3 do nothing.
    if (index < 0 || index >= chips.size())
        return;
    // The launcher's answer is not looked at.
    ui()->openUrl(QUrl(chips[index].url));
}

QCoro::Task<> HomeScreenState::_load(bool silent) {
    std::optional<Json> summary = co_await runLoad(silent, repository()->dashboard());
    if (summary)
        applySummary(*summary);
}
