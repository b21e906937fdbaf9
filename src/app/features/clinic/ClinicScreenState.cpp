/*
 * Runs the clinic settings screen: it loads the clinic, turns it into rows and chips for QML, and
 * sends changes to the booking switch, opening days, holidays, members and locations. What the
 * controls show comes from the stored view, which only applyLoaded replaces after construction.
 * Day and holiday changes apply the clinic from the reply and are sent one at a time, while the
 * other changes go through runChange. After a refused change, clinicChanged alone puts the
 * controls back, because the stored view was never altered.
 */
#include "features/clinic/ClinicScreenState.h"

#include "di/AppProviders.h"
#include "features/clinic/InviteMemberState.h"
#include "features/clinic/NewLocationState.h"
#include "services/ClinicService.h"
#include "services/UserRoleService.h"
#include "ui/Assign.h"
#include "ui/Ui.h"

#include <QVariantMap>

namespace {
ClinicService* clinicService() {
    return AppProviders::instance().clinic();
}
} // namespace

ClinicScreenState::ClinicScreenState(QObject* parent)
    : ScreenState(parent, Refresh::onRequest, LoadFailure::inView) {
    // An empty object gives the getters a view to read before the first load.
    m_view = clinic::ClinicView::from(Json::object());
    // The view kind is computed from the role, the loading flag and the load error and stored
    // nowhere, so a change in each of the three has to announce it.
    connect(AppProviders::instance().roles(), &UserRoleService::changed, this,
            &ClinicScreenState::viewChanged);
    connect(this, &ScreenState::loadingChanged, this, &ClinicScreenState::viewChanged);
    connect(this, &ScreenState::loadErrorChanged, this, &ClinicScreenState::viewChanged);
}

clinic::View ClinicScreenState::viewKind() const {
    const UserRoleService* roles = AppProviders::instance().roles();
    // An empty error text means no failure, and is passed on as no value so that it is not taken
    // for an error.
    std::optional<QString> error;
    if (!loadError().isEmpty())
        error = loadError();
    return clinic::view(roles->roleKnown(), roles->userRole(), loading(), error);
}

QString ClinicScreenState::view() const {
    switch (viewKind()) {
    case clinic::View::progress:
        return QStringLiteral("progress");
    case clinic::View::forbidden:
        return QStringLiteral("forbidden");
    case clinic::View::error:
        return QStringLiteral("error");
    case clinic::View::content:
        return QStringLiteral("content");
    }
    // Only for a value outside the enum.
    return QStringLiteral("progress");
}

QVariantList ClinicScreenState::locations() const {
    QVariantList out;
    for (const clinic::LocationRow& row : m_view.locations)
        out << QVariantMap{{QStringLiteral("title"), row.title},
                           {QStringLiteral("subtitle"), row.subtitle},
                           {QStringLiteral("icon"), row.icon},
                           {QStringLiteral("isDefault"), row.isDefault}};
    return out;
}

QVariantList ClinicScreenState::members() const {
    QVariantList out;
    for (const clinic::MemberRow& row : m_view.members)
        out << QVariantMap{{QStringLiteral("title"), row.title},
                           {QStringLiteral("subtitle"), row.subtitle},
                           {QStringLiteral("initial"), row.initial}};
    return out;
}

QVariantList ClinicScreenState::dayChips() const {
    QVariantList out;
    for (const clinic::WeekdayChip& chip : clinic::weekdayChips())
        out << QVariantMap{{QStringLiteral("day"), chip.day},
                           {QStringLiteral("label"), chip.label},
                           {QStringLiteral("name"), chip.name},
                           {QStringLiteral("checked"), m_view.openDays.contains(chip.day)}};
    return out;
}

// The link of a clinic that takes no bookings is shown inactive and not offered for copying.
void ClinicScreenState::copyLink() {
    if (!m_view.hasBookingLink || !m_view.onlineBooking)
        return;
    ui()->copyToClipboard(m_view.bookingUrl);
    ui()->showMessage(clinic::linkCopiedMessage(), Ui::kMessageDurationMs);
}

void ClinicScreenState::applyLoaded(Json clinic) {
    // The view is read from the clinic first, since the next line moves it away.
    m_view = clinic::ClinicView::from(clinic);
    m_clinic = std::move(clinic);
    Q_EMIT clinicChanged();
}

QCoro::Task<> ClinicScreenState::_load(bool silent) {
    // A load that brings no clinic leaves the former one in place.
    std::optional<Json> clinic = co_await runLoad(silent, clinicService()->getClinic());
    if (clinic)
        applyLoaded(std::move(*clinic));
}

QCoro::Task<> ClinicScreenState::_toggleOnlineBooking(bool enabled) {
    co_await runChange(clinicService()->updateClinic(clinic::bookingSwitchBody(enabled)),
                       clinic::bookingSwitchedMessage(enabled));
}

void ClinicScreenState::setSavingDays(bool saving) {
    if (assign(m_savingDays, saving))
        Q_EMIT savingDaysChanged();
}

QCoro::Task<> ClinicScreenState::_setDayOpen(int day, bool open) {
    // Each request carries a whole list worked out from the stored days. A second toggle before
    // the reply would start from the old list: with Monday and Tuesday open, closing one and then
    // the other would send two lists that each undo the other.
    if (m_savingDays)
        co_return;
    // Gives no list when the change would close the last open day.
    const std::optional<QList<int>> days = clinic::toggledDays(m_view.openDays, day, open);
    if (!days) {
        // The chip shows the stored value again; the backend would refuse an empty list too.
        Q_EMIT clinicChanged();
        ui()->showMessage(clinic::lastDayMessage(), Ui::kMessageDurationMs);
        co_return;
    }
    co_await _saveDays(clinic::openDaysBody(*days));
}

QCoro::Task<> ClinicScreenState::_setOpenOnHolidays(bool open) {
    // Shares the flag with the day chips, so a holiday change and a day change never overlap
    // either.
    if (m_savingDays)
        co_return;
    co_await _saveDays(clinic::holidaysBody(open));
}

// The reply is the clinic itself: applied in place, without a reload, so the content stays.
QCoro::Task<> ClinicScreenState::_saveDays(Json body) {
    const StillShown shown = stillShown();
    // Set before the request is awaited, so a further tap already meets the checks in the two
    // callers.
    setSavingDays(true);
    std::optional<Json> reply = co_await sendChange(clinicService()->updateClinic(std::move(body)));
    if (!shown)
        co_return;
    // Cleared on success and failure alike, or the day and holiday controls would ignore every
    // later change.
    setSavingDays(false);
    if (reply)
        applyLoaded(std::move(*reply));
    else
        Q_EMIT clinicChanged(); // the controls show the stored value again
}

QCoro::Task<> ClinicScreenState::_inviteMember() {
    const StillShown shown = stillShown();
    const std::optional<Json> payload = co_await InviteMemberDialog::open(this);
    // The page may have closed behind the dialog, and a cancelled dialog brings no payload; in
    // both cases nothing is sent.
    if (!shown || !payload)
        co_return;
    // The new member shows in the list, read in place.
    co_await runChange(clinicService()->inviteMember(*payload), clinic::inviteSentMessage());
}

QCoro::Task<> ClinicScreenState::_addLocation() {
    const StillShown shown = stillShown();
    const std::optional<Json> payload = co_await NewLocationDialog::open(this);
    if (!shown || !payload)
        co_return;
    // Passes no success message, unlike the invitation.
    co_await runChange(clinicService()->createLocation(*payload));
}
