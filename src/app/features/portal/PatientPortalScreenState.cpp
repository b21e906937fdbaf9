/*
 * Runs the portal page from one PageState: _load asks the API for the view, records the outcome
 * there and publishes it through applyPage, which fills the header, lists and tabs QML reads. A
 * timer repeats the load silently. The booking form is a separate object that renewForm replaces,
 * and it calls back into _onRequestSent once a request is accepted. downloadPdf works from the
 * view held in PageState. Code resuming after a co_await checks `shown` before it touches a
 * member, since the page may have closed meanwhile.
 */
#include "features/portal/PatientPortalScreenState.h"

#include "di/AppProviders.h"
#include "features/shared/PdfShareSheet.h"
#include "services/Clock.h"
#include "documents/PrescriptionPdfService.h"
#include "ui/Ui.h"

namespace {

// Offers a prescription as the record page does: open, save or print.
QCoro::Task<bool> handOverPrescription(QByteArray bytes, QString fileName, QObject* owner) {
    co_await PdfShareSheet::open(std::move(bytes), std::move(fileName), owner);
    // The value says nothing in itself; it gives `attempt` something to wrap, so _downloadPdf can
    // read a failure from the Outcome.
    co_return true;
}

QVariantMap appointmentItem(const Json& appointment) {
    const portal::AppointmentCard card = portal::AppointmentCard::from(appointment);
    return {{QStringLiteral("title"), card.title},
            {QStringLiteral("subtitle"), card.subtitle},
            {QStringLiteral("status"), card.status},
            {QStringLiteral("statusLabel"), card.statusLabel}};
}

QVariantMap recordItem(const Json& record) {
    const portal::RecordCard card = portal::RecordCard::from(record);
    // The labelled blocks, only those with text.
    QVariantList blocks;
    const std::pair<QString, QString> all[] = {{QStringLiteral("Diagnóstico"), card.diagnosis},
                                               {QStringLiteral("Diagnósticos secundarios"), card.secondaryDiagnoses},
                                               {QStringLiteral("Tratamiento"), card.treatment},
                                               {QStringLiteral("Indicaciones"), card.indications}};
    // The array's order is the order of the blocks: a record with only a diagnosis and indications
    // gives two, "Diagnóstico" then "Indicaciones".
    for (const auto& [label, text] : all)
        if (!text.isEmpty())
            blocks.push_back(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("text"), text}});
    return {{QStringLiteral("date"), card.date},
            {QStringLiteral("offersPrescription"), card.offersPrescription},
            {QStringLiteral("diagnosis"), card.diagnosis},
            {QStringLiteral("blocks"), blocks}};
}

} // namespace

PatientPortalScreenState::PatientPortalScreenState(QObject* parent)
    : ScreenState(parent), m_api(AppProviders::instance().config().apiBaseUrl) {
    // Only the interval is set here; componentComplete starts the timer.
    m_refresh.setInterval(portal::refreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { _load(true); });
    // The first form is made with the empty token, so bookingForm is not null even before setToken
    // runs.
    renewForm();
}

void PatientPortalScreenState::setToken(const QString& token) {
    if (token == m_page.token())
        return;
    m_page = portal::PageState(token);
    // The form copied the old token when it was made, so it must be replaced to ask for times and
    // send with the new one.
    renewForm();
    Q_EMIT pageChanged();
}

QString PatientPortalScreenState::body() const {
    switch (m_page.body()) {
    case portal::PageState::Body::Loading:
        return QStringLiteral("loading");
    case portal::PageState::Body::Error:
        return QStringLiteral("error");
    case portal::PageState::Body::Content:
        break;
    }
    return QStringLiteral("content");
}

void PatientPortalScreenState::selectTab(int tab) {
    // The range is checked before the cast, because QML can pass any int. Choosing the current tab
    // again returns here too and emits nothing.
    if (tab < 0 || tab > int(portal::Tab::request) || tab == int(m_tab) ||
        !m_offeredTabs.contains(portal::Tab(tab)))
        return;
    m_tab = portal::Tab(tab);
    Q_EMIT tabChanged();
}

// Takes a position in the strip, not a Tab value. The two differ once a tab is left out: in a
// strip of appointments and request, index 1 is the request tab.
void PatientPortalScreenState::selectTabAt(int index) {
    if (index >= 0 && index < m_offeredTabs.size())
        selectTab(int(m_offeredTabs[index]));
}

QVariantList PatientPortalScreenState::tabs() const {
    QVariantList out;
    for (portal::Tab t : m_offeredTabs) {
        QString icon;
        switch (t) {
        case portal::Tab::appointments:
            icon = QStringLiteral("calendar");
            break;
        case portal::Tab::history:
            icon = QStringLiteral("medical_information");
            break;
        case portal::Tab::request:
            icon = QStringLiteral("add");
            break;
        }
        out.push_back(QVariantMap{{QStringLiteral("tab"), int(t)},
                                  {QStringLiteral("label"), portal::tabLabel(t)},
                                  {QStringLiteral("icon"), icon}});
    }
    return out;
}

// Not filtered like tabs(): a label's position stands for its Tab value, so leaving one out would
// shift those after it.
QStringList PatientPortalScreenState::tabLabels() const {
    return {portal::tabLabel(portal::Tab::appointments), portal::tabLabel(portal::Tab::history),
            portal::tabLabel(portal::Tab::request)};
}

void PatientPortalScreenState::componentComplete() {
    ScreenState::componentComplete();
    // QML calls componentComplete after the initial property values are set, so no tick can load
    // before the token is in place.
    m_refresh.start();
}

void PatientPortalScreenState::renewForm() {
    QPointer<PortalBookingFormState> previous = m_form;
    // The callback captures `this` unguarded; that holds because the form is also this object's
    // child and is destroyed with it.
    m_form = new PortalBookingFormState(this, &m_api, m_page.token(), [this] { _onRequestSent(); }, this);
    m_form->setOpenDays(booking::OpenDays::from(m_page.view().value_or(Json::object())));
    // What the patient chose and typed survives "Actualizar", "Reintentar" and a pull-down.
    if (previous) {
        m_form->carryOver(*previous);
        // deleteLater rather than delete: QML stays bound to the old form until bookingFormChanged
        // below, and the object must live until control is back in the event loop.
        previous->deleteLater();
    }
    Q_EMIT bookingFormChanged();
}

// The page's texts follow the state; the lists are rebuilt only when the view itself changed,
// so a silent refresh that brings the same view leaves the cards (and the scroll) alone.
void PatientPortalScreenState::applyPage() {
    setLoading(m_page.loading());
    // Compares the whole JSON by value. Before the first reply both sides are empty, so the
    // defaults of the header, lists and tabs stay.
    if (m_page.view() != m_shownView) {
        m_shownView = m_page.view();
        const Json view = m_shownView.value_or(Json::object());
        // A silent load does not call renewForm, so this is where the form on screen learns of
        // changed open days.
        if (m_form)
            m_form->setOpenDays(booking::OpenDays::from(view));
        m_header = portal::Header::from(view);
        m_appointments.clear();
        for (const Json& appointment : portal::appointments(view))
            m_appointments.push_back(appointmentItem(appointment));
        m_records.clear();
        for (const Json& record : portal::records(view))
            m_records.push_back(recordItem(record));
        m_offersRequests = portal::offersRequests(view);
        // A link without the history drops its tab; whoever was on it goes back to "Citas".
        if (QList<portal::Tab> offered = portal::offeredTabs(view); offered != m_offeredTabs) {
            m_offeredTabs = std::move(offered);
            Q_EMIT tabsChanged();
            if (!m_offeredTabs.contains(m_tab))
                m_tab = portal::Tab::appointments;
            Q_EMIT tabChanged(); // the chosen tab, or its place in the strip, moved
        }
        // Emitted after the header, both lists and the tabs are filled, so a handler reads values
        // that all come from the same view.
        Q_EMIT viewChanged();
    }
    // Emitted even for an unchanged view, because the loading state, the body or the error may
    // have moved without it.
    Q_EMIT pageChanged();
}

QCoro::Task<> PatientPortalScreenState::_load(bool silent) {
    const StillShown shown = stillShown();
    // When PageState refuses the load, its state is still published but no request goes out.
    if (!m_page.beginLoad(silent)) {
        applyPage();
        co_return;
    }
    // The content gives way to the indicator: the request form is made anew with the choices kept.
    if (!silent)
        renewForm();
    // First of two calls: this one shows the state while the request is under way, the one at the
    // end shows its result.
    applyPage();
    Outcome<Json> reply = co_await attempt(m_api.view(m_page.token()));
    if (!shown)
        co_return;
    if (reply) {
        // loadSucceeded stores the reply and answers whether to announce new consultations.
        if (m_page.loadSucceeded(std::move(*reply.value), silent))
            ui()->showMessage(portal::newConsultationsMessage(), portal::messageMs);
    } else {
        m_page.loadFailed(reply.error, silent);
    }
    // Must come before applyPage, which reads the loading flag; the other way round the page would
    // be published as still loading.
    m_page.loadFinished(silent);
    applyPage();
}

void PatientPortalScreenState::_onRequestSent() {
    // Silent on purpose: a normal load would call renewForm and replace the form whose _submit is
    // still running this callback. The load is not awaited, so the tab and the message do not wait
    // for the reply.
    _load(true);
    selectTab(int(portal::Tab::appointments));
    ui()->showMessage(portal::requestSentMessage(), portal::messageMs);
}

void PatientPortalScreenState::downloadPdf(int row) {
    // The same portal::records order filled m_records, so a row in the QML list is also an index
    // here. A row out of range does nothing.
    const JsonList records = portal::records(m_page.view().value_or(Json::object()));
    if (row >= 0 && row < int(records.size()))
        _downloadPdf(records[std::size_t(row)]);
}

// Builds the PDF synchronously, then awaits the hand-over. A build failure is shown without
// checking `shown`, as nothing has been awaited by then.
QCoro::Task<> PatientPortalScreenState::_downloadPdf(Json record) {
    const StillShown shown = stillShown();
    const Json view = m_page.view().value_or(Json::object());
    Outcome<PrescriptionPdf> pdf = attemptNow([&] {
        return PrescriptionPdfService::build(portal::prescriptionClinicName(view), portal::prescriptionPatient(view),
                                             portal::prescriptionDoctor(view), record,
                                             AppProviders::instance().clock()->now());
    });
    if (!pdf) {
        showMessage(pdf.error);
        co_return;
    }
    const Outcome<bool> handed =
        co_await attempt(handOverPrescription(std::move(pdf.value->bytes), pdf.value->fileName, this));
    // The sheet may stay open longer than the page; its failure is dropped once the page is gone.
    if (shown && !handed)
        showMessage(handed.error);
}
