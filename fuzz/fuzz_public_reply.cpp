// The public pages' replies (patient portal, public booking): decoded as their client does and
// read by every rule the two pages show them with. The same reply is read as a portal view, a
// clinic's info, a slots reply and a booking reply: each reader must take any object.
// Input: "<status> <Content-Type>\n<body>".

#include "FuzzReply.h"

#include "domain/Booking.h"
#include "domain/Portal.h"
#include "net/Errors.h"
#include "net/PublicApi.h"

#include <QDate>

namespace {

void readAsPortalView(const Json& view) {
    (void)portal::offeredTabs(view);
    (void)portal::pageTitle(view);
    (void)portal::Header::from(view);
    (void)portal::offersRequests(view);
    for (const Json& record : portal::records(view))
        (void)portal::RecordCard::from(record);
    for (const Json& appointment : portal::appointments(view))
        (void)portal::AppointmentCard::from(appointment);
    (void)portal::prescriptionPatient(view);
    (void)portal::prescriptionDoctor(view);
    (void)portal::prescriptionClinicName(view);
    portal::PageState state(QStringLiteral("token"));
    if (state.beginLoad(true))
        state.loadSucceeded(view, true);
    (void)state.body();
    (void)state.title();
}

void readAsBooking(const Json& reply) {
    const booking::OpenDays open = booking::OpenDays::from(reply);
    const QDate first(2026, 12, 1);
    for (int i = 0; i < 14; ++i)
        (void)open.isOpen(first.addDays(i));
    const QStringList times = booking::offeredTimes(reply);
    booking::Choice choice;
    choice.pickDay(first);
    choice.beginLoadingTimes();
    if (!times.isEmpty())
        (void)choice.chooseTime(times.first());
    choice.timesArrived(reply);
    choice.finishLoadingTimes();
    (void)choice.showsNoTimes();

    (void)publicbooking::pageTitle(reply);
    (void)publicbooking::Header::from(reply);
    (void)publicbooking::hoursLine(reply);
    (void)publicbooking::successMessage(publicbooking::replyMessage(reply));
    publicbooking::PageState page;
    page.beginLoad();
    page.clinicLoaded(reply);
    page.booked(reply);
    (void)page.header();
    (void)page.body();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpReply reply = fuzzinput::reply(fuzzinput::split(data, size));

    try {
        const Json decoded = PortalApi::_decode(reply);
        readAsPortalView(decoded);
        readAsBooking(decoded);
    } catch (const SanviraError& e) {
        (void)e.text();
    }
    return 0;
}
