/*
 * Drives the public booking page: a load fetches the clinic's info and hands its opening days to
 * the day and time steps, and a submit sends the chosen day and time with the visitor's details.
 * The page state decides which body is shown, and applyPage publishes it at both ends of a load
 * and after a booking attempt. Requests use the slug held when they start, so it must be set
 * before the first load.
 */
#include "features/booking/PublicBookingScreenState.h"

#include "di/AppProviders.h"
#include "ui/Assign.h"
#include "ui/Ui.h"

// The slug is not set yet here, so the slots query reads it through the page at each call instead
// of capturing its value.
PublicBookingScreenState::PublicBookingScreenState(QObject* parent)
    : ScreenState(parent), m_api(AppProviders::instance().config().apiBaseUrl),
      m_choice(new BookingChoiceState(
          this, booking::publicNoTimesText(),
          [this](QString date) { return m_api.slots(m_slug, std::move(date)); }, this)) {
}

void PublicBookingScreenState::setSlug(const QString& slug) {
    if (assign(m_slug, slug))
        Q_EMIT pageChanged();
}

QString PublicBookingScreenState::body() const {
    switch (m_page.body()) {
    case publicbooking::PageState::Body::Loading:
        return QStringLiteral("loading");
    case publicbooking::PageState::Body::Error:
        return QStringLiteral("error");
    case publicbooking::PageState::Body::Success:
        return QStringLiteral("success");
    case publicbooking::PageState::Body::Form:
        break;
    }
    // Form breaks out of the switch to share this return, which also covers a value outside the
    // enum.
    return QStringLiteral("form");
}

// Built from the choice, not from the booking's reply, so the chosen day and time must outlive a
// successful submit.
QString PublicBookingScreenState::successWhen() const {
    return publicbooking::successWhen(m_choice->choice().day(), m_choice->choice().time());
}

QStringList PublicBookingScreenState::stepTitles() const {
    return {QStringLiteral("1. Elija la fecha"), QStringLiteral("2. Elija la hora"), QStringLiteral("3. Sus datos")};
}

QStringList PublicBookingScreenState::fieldLabels() const {
    return {QStringLiteral("Nombre completo *"), QStringLiteral("Teléfono / WhatsApp *"),
            QStringLiteral("DNI (opcional)"), QStringLiteral("Motivo de consulta")};
}

void PublicBookingScreenState::setName(const QString& text) {
    if (assign(m_contact.name, text))
        Q_EMIT contactChanged();
}

void PublicBookingScreenState::setPhone(const QString& text) {
    if (assign(m_contact.phone, text))
        Q_EMIT contactChanged();
}

void PublicBookingScreenState::setDni(const QString& text) {
    if (assign(m_contact.dni, text))
        Q_EMIT contactChanged();
}

void PublicBookingScreenState::setReason(const QString& text) {
    if (assign(m_contact.reason, text))
        Q_EMIT contactChanged();
}

void PublicBookingScreenState::applyPage() {
    setLoading(m_page.loading());
    Q_EMIT pageChanged();
}

QCoro::Task<> PublicBookingScreenState::_load(bool silent) {
    if (!silent)
        co_await _loadClinic();
}

QCoro::Task<> PublicBookingScreenState::_loadClinic() {
    const StillShown shown = stillShown();
    m_page.beginLoad();
    applyPage();
    Outcome<Json> info = co_await attempt(m_api.clinicInfo(m_slug));
    if (!shown)
        co_return;
    if (info) {
        // The opening days are read before the next line moves the info into the page state.
        m_choice->setOpenDays(booking::OpenDays::from(*info.value));
        m_page.clinicLoaded(std::move(*info.value));
    }
    else
        m_page.loadFailed(info.error);
    m_page.loadFinished();
    applyPage();
}

QCoro::Task<> PublicBookingScreenState::_submit() {
    const booking::Choice& choice = m_choice->choice();
    // Also guards the two dereferences below, and drops a second press while a booking is on its
    // way.
    if (!choice.day() || !choice.time() || choice.sending())
        co_return;
    if (const std::optional<QString> error = booking::contactError(m_contact)) {
        showMessage(*error);
        co_return;
    }
    const StillShown shown = stillShown();
    m_choice->beginSending();
    const Json request = booking::publicRequest(*choice.day(), *choice.time(), m_contact);
    const Outcome<Json> reply = co_await attempt(m_api.book(m_slug, request));
    if (!shown)
        co_return;
    if (reply)
        m_page.booked(*reply.value);
    else
        showMessage(reply.error);
    // Runs after a failure too: a sending flag left set would make the check at the top refuse the
    // next try.
    m_choice->finishSending();
    applyPage();
}
