/*
 * Turns the portal view, a loosely filled JSON record, into what the patient page shows: header,
 * tabs, sorted appointments, record cards and the patient and doctor data for a prescription. The
 * free functions and the `from` builders keep no state and read the view through a few local
 * helpers that decide when a fallback applies. PageState holds what lasts between loads: the view,
 * the error, the loading flag and the last record count. A load runs beginLoad, then, if that
 * answers true, loadSucceeded or loadFailed, and last loadFinished, with the same `silent` value
 * throughout.
 */
#include "domain/Portal.h"

#include "domain/Appointments.h"
#include "domain/ClinicalRecords.h"
#include "domain/Formats.h"

#include <QTime>

#include <algorithm>
#include <tuple>

namespace portal {

namespace {

// Only a missing or null key gives the fallback; a text that is present but blank is kept, unlike
// in orWhenBlank.
QString orWhenAbsent(const Json& object, std::string_view key, const QString& fallback) {
    return json::isAbsent(object, key) ? fallback : json::text(object, key);
}

// A blank name is no name: the header and the title bar never show an empty line.
QString orWhenBlank(const Json& object, std::string_view key, const QString& fallback) {
    const QString text = json::text(object, key);
    // Trimming only decides whether the text is blank; a name that has text is returned with its
    // own spaces.
    return text.trimmed().isEmpty() ? fallback : text;
}

// The older key's text, or the newer key's when the older one is missing.
QString preferring(const Json& record, std::string_view older, std::string_view newer) {
    // Presence decides, not content: an older key holding an empty text still wins, and the newer
    // one is not read.
    return json::isAbsent(record, older) ? json::text(record, newer) : json::text(record, older);
}

JsonList arrayMember(const Json& view, std::string_view key) {
    const Json* member = json::member(view, key);
    if (!member || !member->is_array())
        return {};
    // The elements are copied, so the caller may reorder or move them without touching the view.
    return JsonList(member->begin(), member->end());
}

// "H:mm" or "H:mm:ss" of `hora`; none when missing or unreadable.
std::optional<QTime> timeOf(const QString& timeText) {
    // The pattern must fit the whole text: "9:05" is read by the first one, "9:05:30" only by the
    // second.
    for (const auto* pattern : {"H:mm", "H:mm:ss"})
        if (const QTime t = QTime::fromString(timeText.trimmed(), QString::fromLatin1(pattern)); t.isValid())
            return t;
    return std::nullopt;
}

// Where an appointment goes in the list: readable dates first, soonest first, by the date and time
// as written (an offset is not applied, as everywhere else); `hora` wins over a time in `fecha`,
// and no time at all counts as the start of the day. Unreadable dates keep their order at the end.
struct AppointmentKey {
    // Stays true when the constructor returns early, with a null date and 0:00; such keys compare
    // equal, so a stable sort keeps their order.
    bool unreadable = true;
    QDate date;
    QTime time{0, 0};

    explicit AppointmentKey(const Json& appointment) {
        const auto written = DateFormat::parseIsoAsWritten(json::text(appointment, "fecha").trimmed());
        if (!written)
            return;
        unreadable = false;
        date = written->date;
        // With `fecha` "2024-05-03T08:00" and `hora` "9:30" the key holds 9:30; with an unreadable
        // `hora` it holds 8:00.
        time = timeOf(json::text(appointment, "hora")).value_or(written->time);
    }
    bool operator<(const AppointmentKey& other) const {
        return std::tie(unreadable, date, time) < std::tie(other.unreadable, other.date, other.time);
    }
};

} // namespace

QString missingTokenError() {
    return QStringLiteral("Falta el código de acceso. Solicite el enlace a su médico.");
}

QString newConsultationsMessage() {
    return QStringLiteral("Historial actualizado con nuevas consultas");
}

QString requestSentMessage() {
    return QStringLiteral("Cita solicitada. Pendiente de confirmación.");
}

QString noAppointmentsText() {
    return QStringLiteral("No tiene citas programadas.");
}

QString noRecordsText() {
    return QStringLiteral("Aún no hay consultas registradas.");
}

QString onlineRequestsDisabledText() {
    return QStringLiteral("La clínica no tiene solicitud de citas online habilitada. Contacte recepción.");
}

QString tabLabel(Tab tab) {
    switch (tab) {
    case Tab::appointments:
        return QStringLiteral("Citas");
    case Tab::history:
        return QStringLiteral("Historial");
    case Tab::request:
        return QStringLiteral("Solicitar");
    }
    return {};
}

QString pageTitle(const std::optional<Json>& view) {
    const QString fallback = QStringLiteral("Portal del paciente");
    return view ? orWhenBlank(*view, "clinicName", fallback) : fallback;
}

QString doctorTitle(const QString& name) {
    const QString trimmed = name.trimmed();
    const QString lower = trimmed.toLower();
    // The entries without a dot end in a space, so that "Drake" is not taken for a title and
    // becomes "Dr(a). Drake".
    for (const char* title : {"dr.", "dra.", "dr ", "dra ", "dr(a)"})
        if (lower.startsWith(QLatin1String(title)))
            return trimmed;
    return QStringLiteral("Dr(a). ") + trimmed;
}

Header Header::from(const Json& view) {
    Header h;
    h.patientName = orWhenBlank(view, "patientName", QStringLiteral("Paciente"));
    h.clinicName = orWhenBlank(view, "clinicName", QStringLiteral("Sanvira"));
    const QString doctor = json::text(view, "doctorName");
    // Without this test a blank name would give a line reading just "Dr(a). ".
    if (!doctor.trimmed().isEmpty())
        h.doctorLine = doctorTitle(doctor);
    h.tagline = json::text(view, "clinicTagline");
    h.logoUrl = json::text(view, "logoUrl");
    h.logoData = json::text(view, "logoData");
    return h;
}

QList<Tab> offeredTabs(const Json& view) {
    const Json* historial = json::member(view, "historial");
    // The type is checked before get<bool>(), so a null, a number or the text "false" leaves the
    // history tab in place.
    if (historial && historial->is_boolean() && !historial->get<bool>())
        return {Tab::appointments, Tab::request};
    return {Tab::appointments, Tab::history, Tab::request};
}

bool offersRequests(const Json& view) {
    const Json* enabled = json::member(view, "onlineBookingEnabled");
    return !(enabled && enabled->is_boolean() && !enabled->get<bool>());
}

QString dateTimeAsWritten(const QString& isoText) {
    const auto parsed = DateFormat::parseIsoAsWritten(isoText);
    if (!parsed)
        return isoText;
    return DateFormat::dayMonthYear(parsed->date) + QLatin1Char(' ') +
           DateFormat::hourMinute(parsed->time.hour(), parsed->time.minute());
}

JsonList records(const Json& view) {
    return arrayMember(view, "records");
}

JsonList appointments(const Json& view) {
    JsonList list = arrayMember(view, "appointments");
    std::vector<std::pair<AppointmentKey, Json>> keyed;
    keyed.reserve(list.size());
    for (Json& appointment : list) {
        // The key reads `fecha` and `hora`, so it must be built before the appointment is moved
        // away. Building it once here also spares parsing the dates again at each comparison.
        AppointmentKey key(appointment);
        keyed.emplace_back(std::move(key), std::move(appointment));
    }
    // Stability matters: appointments with the same date and time, and those without a readable
    // date, stay in the order received.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    JsonList sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, appointment] : keyed)
        sorted.push_back(std::move(appointment));
    return sorted;
}

int recordCount(const Json& view) {
    const Json* member = json::member(view, "records");
    // Follows the same rule as arrayMember, so the count equals the size of records(view) without
    // copying the elements.
    return member && member->is_array() ? int(member->size()) : 0;
}

AppointmentCard AppointmentCard::from(const Json& appointment) {
    AppointmentCard c;
    const QString dateText = formats::shortDateAsWritten(json::text(appointment, "fecha"));
    const QString timeText = json::text(appointment, "hora");
    // When either part is empty, plain concatenation yields the other one alone, with no
    // separator.
    c.title = dateText.isEmpty() || timeText.isEmpty() ? dateText + timeText : dateText + QStringLiteral(" · ") + timeText;
    c.subtitle = json::text(appointment, "motivo");
    c.status = json::text(appointment, "estado");
    // The default is set before the label is looked up, so the chip text matches the code stored
    // in the card.
    if (c.status.isEmpty())
        c.status = QStringLiteral("pendiente");
    c.statusLabel = AppointmentStatuses::label(c.status);
    return c;
}

RecordCard RecordCard::from(const Json& record) {
    RecordCard c;
    c.date = json::isAbsent(record, "fecha") ? QString() : dateTimeAsWritten(json::text(record, "fecha"));
    // An empty `prescripcion` means no prescription is offered, even if `tratamiento` has text,
    // because preferring() goes by presence.
    c.offersPrescription = !preferring(record, "prescripcion", "tratamiento").isEmpty();
    c.diagnosis = preferring(record, "diagnostico", "analisis");
    c.treatment = preferring(record, "tratamiento", "plan");
    c.indications = json::text(record, "indicaciones");
    c.secondaryDiagnoses = secondarydiagnoses::lines(secondarydiagnoses::of(record));
    return c;
}

Json prescriptionPatient(const Json& view) {
    Json patient = Json::object();
    patient["nombre"] = orWhenAbsent(view, "patientName", QStringLiteral("Paciente")).toStdString();
    if (!json::isAbsent(view, "patientDocumentType"))
        patient["documentType"] = json::text(view, "patientDocumentType").toStdString();
    if (!json::isAbsent(view, "patientDocumentNumber"))
        patient["documentNumber"] = json::text(view, "patientDocumentNumber").toStdString();
    return patient;
}

Json prescriptionDoctor(const Json& view) {
    Json doctor = Json::object();
    doctor["nombre"] = orWhenAbsent(view, "doctorName", QStringLiteral("Médico")).toStdString();
    doctor["cmp"] = json::text(view, "doctorCmp").toStdString();
    doctor["especialidad"] = json::text(view, "doctorSpecialty").toStdString();
    doctor["clinicName"] = json::text(view, "clinicName").toStdString();
    if (const QString signature = json::text(view, "doctorFirma"); !signature.trimmed().isEmpty())
        doctor["firmaMedico"] = signature.toStdString();
    return doctor;
}

std::optional<QString> prescriptionClinicName(const Json& view) {
    if (json::isAbsent(view, "clinicName"))
        return std::nullopt;
    return json::text(view, "clinicName");
}

bool announcesNewConsultations(bool silent, bool viewWasHeld, int previousCount, int newCount) {
    // Going from 3 records to 4 is announced, from 3 to 3 is not, even if their contents changed.
    // viewWasHeld keeps a first load, counted up from 0, from being announced.
    return silent && viewWasHeld && previousCount < newCount;
}

PageState::PageState(QString token) : m_token(std::move(token)) {
}

// A missing token also ends loading here, since no request follows. A silent run leaves the flag
// and the error alone, so the page does not flicker back to its loading state.
bool PageState::beginLoad(bool silent) {
    if (m_token.isEmpty()) {
        m_error = missingTokenError();
        m_loading = false;
        return false;
    }
    if (!silent) {
        m_loading = true;
        m_error.reset();
    }
    return true;
}

bool PageState::loadSucceeded(Json view, bool silent) {
    const int count = recordCount(view);
    // Must come before the two assignments below: it needs the previous count and whether a view
    // was held before this reply.
    const bool announce = announcesNewConsultations(silent, m_view.has_value(), m_lastCount, count);
    m_view = std::move(view);
    m_lastCount = count;
    return announce;
}

void PageState::loadFailed(const QString& errorText, bool silent) {
    // The held view and its count stay as they are, so a later silent refresh is still compared
    // with the last successful load.
    if (!silent)
        m_error = errorText;
}

void PageState::loadFinished(bool silent) {
    if (!silent)
        m_loading = false;
}

PageState::Body PageState::body() const {
    // Loading is tested first, so an error set by loadFailed shows only once loadFinished has
    // cleared the flag. The flag starts true, which makes a new page open as Loading.
    if (m_loading)
        return Body::Loading;
    if (m_error)
        return Body::Error;
    return Body::Content;
}

} // namespace portal
