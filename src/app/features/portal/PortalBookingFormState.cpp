/*
 * Adds the reason and the sending to the day and time choice of BookingChoiceState. The base
 * fetches times through the lambda given to it, and _submit posts the request with the same token,
 * then runs the portal's callback or shows the error.
 */
#include "features/portal/PortalBookingFormState.h"

#include "di/AppProviders.h"
#include "net/PublicApi.h"
#include "screen/Outcome.h"
#include "ui/Assign.h"
#include "ui/Ui.h"

// The base is built first, so its lambda copies `token` before m_token takes it by move.
PortalBookingFormState::PortalBookingFormState(ScreenState* portal, PortalApi* api, QString token,
                                               std::function<void()> completed, QObject* parent)
    : BookingChoiceState(
          portal, booking::portalNoTimesText(), [api, token](QString date) { return api->slots(token, date); }, parent),
      m_api(api), m_token(std::move(token)), m_completed(std::move(completed)) {
}

// With no day chosen in `previous`, only the reason is taken over.
void PortalBookingFormState::carryOver(const PortalBookingFormState& previous) {
    setReason(previous.reason());
    if (const std::optional<QDate> day = previous.choice().day())
        _resume(*day, previous.chosenTime());
}

void PortalBookingFormState::setReason(const QString& reason) {
    if (assign(m_reason, reason))
        Q_EMIT reasonChanged();
}

QCoro::Task<> PortalBookingFormState::_submit() {
    if (!beginSending())
        co_return;
    const StillShown shown = stillShown();
    // Dereferencing needs both a day and a time; beginSending above is the only gate before it.
    const Json request = booking::portalRequest(*choice().day(), *choice().time(), m_reason);
    const Outcome<Json> reply = co_await attempt(m_api->requestAppointment(m_token, request));
    if (!shown)
        co_return;
    if (reply)
        m_completed();
    else
        AppProviders::instance().ui()->showMessage(reply.error);
    // The completion may have replaced this form (it reloads the portal silently, which keeps it).
    if (shown)
        finishSending();
}
