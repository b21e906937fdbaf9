#include "features/home/HomeScreenState.h"

#include "di/AppProviders.h"
#include "net/Errors.h"
#include "services/ClinicBranding.h"
#include "services/SanviraRepository.h"
#include "ui/Ui.h"

#include <QPointer>
#include <QUrl>

namespace {
// Each figure card has its own accent.
const char* const kAccents[] = {"#14B8A6", "#6366F1", "#EA580C"};
} // namespace

HomeScreenState::HomeScreenState(QObject* parent) : QObject(parent), m_summary(HomeSummary::from(Json::object())) {
    connect(AppProviders::instance().branding(), &ClinicBranding::changed, this, &HomeScreenState::titleChanged);
}

QString HomeScreenState::title() const {
    return AppProviders::instance().branding()->displayName();
}

QVariantList HomeScreenState::figures() const {
    QVariantList out;
    const QList<HomeSummary::Figure> figures = m_summary.figures();
    for (qsizetype i = 0; i < figures.size(); ++i) {
        out.push_back(QVariantMap{{QStringLiteral("value"), figures[i].value},
                                  {QStringLiteral("label"), figures[i].label},
                                  {QStringLiteral("icon"), figures[i].icon},
                                  {QStringLiteral("accent"), QString::fromLatin1(kAccents[i % 3])}});
    }
    return out;
}

QVariantList HomeScreenState::chips() const {
    QVariantList out;
    for (const DownloadChip& chip : homeDownloadChips(AppProviders::instance().config()))
        out.push_back(QVariantMap{{QStringLiteral("label"), chip.label}, {QStringLiteral("icon"), chip.icon}});
    return out;
}

void HomeScreenState::start() {
    attachLiveData(this);
    onLiveRefresh();
}

void HomeScreenState::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void HomeScreenState::applySummary(const Json& summary) {
    m_summary = HomeSummary::from(summary);
    Q_EMIT summaryChanged();
}

void HomeScreenState::openChip(int index) {
    const QList<DownloadChip> chips = homeDownloadChips(AppProviders::instance().config());
    if (index < 0 || index >= chips.size())
        return;
    // The launcher's answer is not looked at.
    AppProviders::instance().ui()->openUrl(QUrl(chips[index].url));
}

QCoro::Task<> HomeScreenState::_load(bool silent) {
    QPointer<HomeScreenState> self(this);
    if (!silent)
        setLoading(true);
    std::optional<Json> summary;
    std::exception_ptr failure;
    try {
        Json reply = co_await AppProviders::instance().repository()->dashboard();
        summary = std::move(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->pageGone())
        co_return;
    if (summary)
        applySummary(*summary);
    else if (!silent)
        AppProviders::instance().ui()->showMessage(homeLoadFailureMessage(errorText(failure)));
    if (!silent)
        setLoading(false);
}
