#pragma once

#include "features/booking/BookingChoiceState.h"

#include <functional>

class PortalApi;

// The portal's "Solicitar" tab (PortalBookingForm.qml): day, time, reason, and the request sent
// with the portal's token. It lives while its content is on screen; a non-silent reload of the
// portal makes a new one, which takes over the day, time and reason of the one before (carryOver).
class PortalBookingFormState : public BookingChoiceState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the patient portal")
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged)

public:
    // `api` belongs to the portal and outlives the form; `completed` runs after a request the
    // backend accepted.
    PortalBookingFormState(ScreenState* portal, PortalApi* api, QString token, std::function<void()> completed,
                           QObject* parent);

    QString reason() const { return m_reason; }
    void setReason(const QString& reason);

    Q_INVOKABLE void submit() { _submit(); }
    // Takes the reason, day and time chosen in `previous`; the time is kept only if the day's
    // next slots reply still offers it.
    void carryOver(const PortalBookingFormState& previous);

    // Sends the request for the chosen day and time; a failure keeps everything on screen.
    QCoro::Task<> _submit();

Q_SIGNALS:
    void reasonChanged();

private:
    PortalApi* m_api;
    QString m_token;
    std::function<void()> m_completed;
    QString m_reason;
};
