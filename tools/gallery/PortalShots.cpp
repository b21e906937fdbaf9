/*
 * Walks the patient portal and the public booking page in the gallery's window and takes a picture
 * at each stage. Data comes first: a token made for the patient of an existing clinical record
 * feeds both the prescription PDF and the links to that patient's portal. Each page is then opened
 * with show(), awaited through its state object, driven through that object and shot. This runs
 * once per window size, and the temporary patient and the booking switch are put back within the
 * same round.
 */
#include "Gallery.h"

#include "Await.h"

#include "di/AppProviders.h"
#include "features/booking/PublicBookingScreenState.h"
#include "domain/Portal.h"
#include "features/portal/PatientPortalScreenState.h"
#include "net/PublicApi.h"
#include "routing/Router.h"
#include "seed/DemoSeed.h"
#include "services/ClinicService.h"
#include "services/Clock.h"
#include "documents/PrescriptionPdfService.h"
#include "services/SanviraRepository.h"

#include <QQuickWindow>

#include <functional>
#include <memory>

namespace {

// Gives a task without a value the result true, so that resultOf() can run it like the calls that
// return data. The task is taken by value and so lives in the coroutine frame until the await is
// over.
QCoro::Task<bool> finished(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

} // namespace

// The patient-facing pages: the portal of a demo patient (its three tabs with data, and empty for
// a patient with nothing yet), its error views, the request form, and the demo clinic's public
// page at each step; on the narrow pass also in a phone-sized window. Runs signed in (the portal
// link is made through the clinic's own API); the pages themselves use no session.
void Gallery::portalShots() {
    // The names tested with wanted() further down. Checking them before anything is requested
    // means a run for other shots makes no token; a name left out here would never be reached when
    // chosen alone.
    const QStringList shots{"portal-citas",   "portal-historial",     "portal-solicitar",   "portal-solicitar-horas",
                            "portal-motivo",  "portal-empty",         "portal-no-requests", "portal-error",
                            "portal-no-token", "booking-step1",       "booking-step2",      "booking-step3",
                            "booking-success", "booking-error",    "portal-prescription-page1"};
    if (std::none_of(shots.begin(), shots.end(), [this](const QString& s) { return wanted(s); }))
        return;
    SanviraRepository* repo = AppProviders::instance().repository();
    ClinicService* clinic = AppProviders::instance().clinic();

    // A demo patient with consultations, and the link made for them.
    QString token;
    // Starting from a clinical record rather than a patient list ensures that the patient has at
    // least one consultation for the history tab. A failed call or an empty list leaves the token
    // empty, which ends the method below.
    if (const auto records = resultOf(repo->clinicalRecords()); records && !records->empty()) {
        Json body = Json::object();
        body["patientId"] = json::text(records->front(), "pacienteId").toStdString();
        if (const auto link = resultOf(repo->createPortalToken(body)))
            token = json::text(*link, "token");
    }
    if (token.isEmpty()) {
        m_failures << QStringLiteral("no portal link for a demo patient");
        return;
    }
    // The prescription the portal prints, a week after the visit: signed by the record's author,
    // dated with the consultation, printed today.
    if (m_wide && wanted("portal-prescription-page1")) {
        // Reads the portal data straight from the public API with the token, so the PDF needs no
        // open page.
        PortalApi api(AppProviders::instance().config().apiBaseUrl);
        if (const auto view = resultOf(api.view(token))) {
            const JsonList records = portal::records(*view);
            // The first record is the fallback; the loop replaces it with the first one that has
            // both a prescription text and secondary diagnoses. If only the third of three records
            // has both, chosen moves from the first to the third. It points into records, which
            // must outlive it.
            const Json* chosen = records.empty() ? nullptr : &records.front();
            for (const Json& r : records)
                if (!json::text(r, "prescripcion").isEmpty() && r.contains("cie10Secundarios")) {
                    chosen = &r;
                    break;
                }
            if (chosen) {
                const PrescriptionPdf pdf = PrescriptionPdfService::build(
                    portal::prescriptionClinicName(*view), portal::prescriptionPatient(*view),
                    portal::prescriptionDoctor(*view), *chosen, AppProviders::instance().clock()->now().addDays(7));
                shootPdfPage(QStringLiteral("portal-prescription-page1"), pdf.bytes);
            }
        } else {
            m_failures << QStringLiteral("the portal view did not load");
        }
    }
    // A weekday a week ahead, so the clinic offers times.
    QDate day = AppProviders::instance().clock()->now().date().addDays(7);
    // Qt counts Monday as 1 and Sunday as 7. From a Saturday, seven days ahead is again a
    // Saturday, so two steps lead to Monday, nine days ahead; from a Tuesday the day stays at
    // seven.
    while (day.dayOfWeek() > 5)
        day = day.addDays(1);
    const QSize size = m_window->size();
    const bool phone = !m_wide;

    // Opens a portal link and waits until the page has left its loading state, whether it ends in
    // data or an error. Answers null when the window holds no such page, so callers that go on to
    // use the state check it first.
    auto portalPage = [&](const QString& link) -> PatientPortalScreenState* {
        show(link);
        PatientPortalScreenState* portal = m_window->findChild<PatientPortalScreenState*>();
        if (portal)
            waitFor([portal] { return portal->body() != QLatin1String("loading"); });
        return portal;
    };
    auto bookingPage = [&](const QString& slug) -> PublicBookingScreenState* {
        show(QStringLiteral("/reservar/") + slug);
        PublicBookingScreenState* booking = m_window->findChild<PublicBookingScreenState*>();
        if (booking)
            waitFor([booking] { return booking->body() != QLatin1String("loading"); });
        return booking;
    };
    // Serves both the portal's request form and the public page's choice. The times are read only
    // once loading has ended, and are returned as a copy that callers can index after the state
    // changes.
    auto chooseDay = [&](BookingChoiceState* choice) {
        choice->_chooseDay(day);
        waitFor([choice] { return !choice->loadingTimes(); });
        const QStringList times = choice->times();
        return times;
    };

    // Each shot on this window, and on the narrow pass again in a phone-sized one.
    const QList<QSize> sizes = phone ? QList<QSize>{size, QSize(360, 740)} : QList<QSize>{size};
    for (const QSize& windowSize : sizes) {
        m_window->resize(windowSize);
        settle(150);
        // On the narrow pass the first round keeps the plain name and the second adds to it:
        // "portal-citas", then "portal-citas-phone".
        const QString suffix = windowSize == size ? QString() : QStringLiteral("-phone");
        const QString link = QStringLiteral("/patient/view?token=") + token;

        // One visit serves these five shots, so asking for one runs the whole walk: the tabs in
        // order, then a day, then a time and a reason.
        if (wanted("portal-citas") || wanted("portal-historial") || wanted("portal-solicitar") ||
            wanted("portal-solicitar-horas") || wanted("portal-motivo")) {
            if (PatientPortalScreenState* portal = portalPage(link)) {
                shoot(QStringLiteral("portal-citas") + suffix);
                portal->selectTab(1);
                shoot(QStringLiteral("portal-historial") + suffix);
                portal->selectTab(2);
                shoot(QStringLiteral("portal-solicitar") + suffix);
                PortalBookingFormState* form = portal->bookingForm();
                const QStringList times = chooseDay(form);
                shoot(QStringLiteral("portal-solicitar-horas") + suffix);
                // Index 2 needs at least three times. With fewer, the form stays without time and
                // reason, and the shot is still taken.
                if (times.size() > 2) {
                    form->chooseTime(times.at(2));
                    form->setReason(QStringLiteral("Control de presión"));
                }
                shoot(QStringLiteral("portal-motivo") + suffix);
            }
        }
        if (wanted("portal-empty")) {
            // A patient with nothing yet, removed again afterwards (erased: no history).
            Json body = Json::object();
            body["nombre"] = "Paciente Nuevo";
            body["documentType"] = "DNI";
            // The same document number is used in each round, so the patient is deleted before the
            // next one begins.
            body["documentNumber"] = "70000001";
            if (const auto patient = resultOf(repo->createPatient(body))) {
                Json request = Json::object();
                request["patientId"] = json::text(*patient, "id").toStdString();
                if (const auto newLink = resultOf(repo->createPortalToken(request))) {
                    if (PatientPortalScreenState* portal =
                            portalPage(QStringLiteral("/patient/view?token=") + json::text(*newLink, "token"))) {
                        shoot(QStringLiteral("portal-empty-citas") + suffix);
                        portal->selectTab(1);
                        shoot(QStringLiteral("portal-empty-historial") + suffix);
                    }
                }
                // Leaves the portal before its patient is deleted. Both steps run even when no
                // link could be made.
                show(QStringLiteral("/"));
                resultOf(finished(repo->deletePatient(json::text(*patient, "id"))));
            }
        }
        if (wanted("portal-no-requests")) {
            Json off = Json::object();
            off["onlineBookingEnabled"] = false;
            // Online booking is off only while this shot is taken. It is turned on again even if
            // the page was not found, so the booking pages below run with it on.
            if (resultOf(clinic->updateClinic(off))) {
                if (PatientPortalScreenState* portal = portalPage(link)) {
                    portal->selectTab(2);
                    shoot(QStringLiteral("portal-no-requests") + suffix);
                }
                Json on = Json::object();
                on["onlineBookingEnabled"] = true;
                resultOf(clinic->updateClinic(on));
            }
        }
        if (wanted("portal-error")) {
            portalPage(QStringLiteral("/patient/view?token=enlace-vencido"));
            shoot(QStringLiteral("portal-error") + suffix);
        }
        if (wanted("portal-no-token")) {
            portalPage(QStringLiteral("/patient/view"));
            shoot(QStringLiteral("portal-no-token") + suffix);
        }

        const QString slug = QString::fromLatin1(sanvira::server::seed::kDemoSlug);
        if (wanted("booking-step1") || wanted("booking-step2") || wanted("booking-step3") ||
            wanted("booking-success")) {
            if (PublicBookingScreenState* booking = bookingPage(slug)) {
                shoot(QStringLiteral("booking-step1") + suffix);
                const QStringList times = chooseDay(booking->choice());
                shoot(QStringLiteral("booking-step2") + suffix);
                // Index 3 needs at least four times; the list is loaded afresh in each round.
                if (times.size() > 3) {
                    booking->choice()->chooseTime(times.at(3));
                    booking->setName(QStringLiteral("Rosa Díaz Huamán"));
                    booking->setPhone(QStringLiteral("912345678"));
                    shoot(QStringLiteral("booking-step3") + suffix);
                    // Sends the request to the backend, so it happens only when this shot is
                    // wanted; the earlier steps just fill in the form.
                    if (wanted("booking-success")) {
                        booking->submit();
                        waitFor([booking] { return !booking->choice()->sending(); });
                        shoot(QStringLiteral("booking-success") + suffix);
                    }
                }
            }
        }
        if (wanted("booking-error")) {
            bookingPage(QStringLiteral("clinica-que-no-existe"));
            shoot(QStringLiteral("booking-error") + suffix);
        }
    }
    // The last narrow round leaves the window phone-sized, so the size from the start is restored
    // for whatever is shot next.
    m_window->resize(size);
    show(QStringLiteral("/"));
    settle(600);
}
