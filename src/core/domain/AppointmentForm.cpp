/*
 * Holds the values of one appointment while it is created or edited and turns them into the record
 * to send. The constructor seeds the fields from a stored record or from defaults, the choose and
 * set methods change them, and submit() builds the payload once a patient is chosen. The patient's
 * name and phone are copies kept beside the id, so the three have to be replaced together.
 */
#include "domain/AppointmentForm.h"

#include "domain/Appointments.h"
#include "domain/Formats.h"
#include "domain/Patients.h"

#include <QVariantMap>

#include <algorithm>
#include <tuple>

namespace {

const QString kPending = QStringLiteral("pendiente");

// An empty or non-numeric piece fails to parse and takes the fallback, as does a number outside 0
// to max.
int wholeNumber(const QString& piece, int fallback, int max) {
    bool ok = false;
    const int n = piece.toInt(&ok);
    return ok && n >= 0 && n <= max ? n : fallback;
}

} // namespace

AppointmentForm::AppointmentForm(std::optional<Json> existing, const QDate& initialDate)
    : m_existing(std::move(existing)), m_date(initialDate), m_status(kPending) {
    if (!m_existing)
        return;
    // The record is read through m_existing because the parameter has been moved into it.
    const Json& e = *m_existing;
    const QString id = json::text(e, "pacienteId");
    // An empty id leaves m_patientId unset, so patientError() still asks for a patient.
    if (!id.isEmpty())
        m_patientId = id;
    m_patientName = json::text(e, "pacienteNombre");
    m_patientPhone = json::text(e, "pacienteTelefono");
    if (const auto parsed = DateFormat::parseIso(json::text(e, "fecha")))
        m_date = parsed->date;
    std::tie(m_hour, m_minute) = timeFromText(json::text(e, "hora")); // absent gives 09:00
    chooseStatus(json::text(e, "estado"));
    m_reason = json::text(e, "motivo");
}

QString AppointmentForm::title() const {
    return isNew() ? QStringLiteral("Nueva cita") : QStringLiteral("Editar cita");
}

QString AppointmentForm::submitLabel() const {
    return isNew() ? QStringLiteral("Guardar") : QStringLiteral("Actualizar");
}

QString AppointmentForm::dateText() const {
    return DateFormat::longDate(m_date);
}

QString AppointmentForm::timeText() const {
    return DateFormat::hourMinute(m_hour, m_minute);
}

void AppointmentForm::choosePatient(const QString& id, const JsonList& patients) {
    m_patientId = id;
    const auto it = std::find_if(patients.begin(), patients.end(),
                                 [&](const Json& p) { return json::text(p, "id") == id; });
    // A named empty object gives the reference below something to bind to when no patient matches,
    // so name and phone become empty instead of staying those of the previous patient.
    const Json none = Json::object();
    const Json& patient = it == patients.end() ? none : *it;
    m_patientName = json::text(patient, "nombre");
    m_patientPhone = json::text(patient, "telefono");
}

void AppointmentForm::chooseStatus(const QString& code) {
    m_status = code.isEmpty() ? kPending : code;
}

void AppointmentForm::setDate(const QDate& date) {
    if (date.isValid())
        m_date = date;
}

// Both parts are taken or neither: setTime(10, 75) changes nothing, while timeFromText() judges
// each piece alone.
void AppointmentForm::setTime(int hour, int minute) {
    if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) {
        m_hour = hour;
        m_minute = minute;
    }
}

std::optional<QString> AppointmentForm::patientError() const {
    if (!m_patientId || m_patientId->isEmpty())
        return QStringLiteral("Seleccione paciente");
    return std::nullopt;
}

std::optional<Json> AppointmentForm::submit() const {
    if (patientError())
        return std::nullopt;
    return payload();
}

// The time is rebuilt from the parsed numbers, so a stored "14:30:00" goes back as "14:30". Called
// directly without a patient, this gives an empty pacienteId; submit() stops before that.
Json AppointmentForm::payload() const {
    Json body = Json::object();
    body["pacienteId"] = json::toStd(m_patientId.value_or(QString()));
    body["pacienteNombre"] = json::toStd(m_patientName);
    body["pacienteTelefono"] = json::toStd(m_patientPhone);
    body["fecha"] = json::toStd(DateFormat::isoDate(m_date));
    body["hora"] = json::toStd(timeText());
    body["motivo"] = json::toStd(m_reason.trimmed());
    body["estado"] = json::toStd(m_status);
    return body;
}

// A stored date of 3 May 2019 moves the start back to that day; one in 2025 leaves it at 1 January
// 2020.
QDate AppointmentForm::firstPickableDate() const {
    return std::min(QDate(2020, 1, 1), m_date);
}

QDate AppointmentForm::lastPickableDate() const {
    return std::max(QDate(2035, 1, 1), m_date);
}

QVariantList AppointmentForm::patientOptions(const JsonList& patients) {
    return patientChoiceOptions(patients);
}

// Stops at the first match, as choosePatient() does, so a duplicated id points to the same record
// in both.
int AppointmentForm::patientIndex(const JsonList& patients) const {
    if (!m_patientId)
        return -1;
    for (std::size_t i = 0; i < patients.size(); ++i)
        if (json::text(patients[i], "id") == *m_patientId)
            return int(i);
    return -1;
}

int AppointmentForm::statusIndex() const {
    return AppointmentStatuses::indexOf(m_status);
}

// Each piece falls back separately: "25:30" gives 09:30 and "14:xx" gives 14:00. Empty text splits
// into one empty piece and gives 09:00; pieces after the second are ignored.
std::pair<int, int> AppointmentForm::timeFromText(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(':'));
    const int hour = wholeNumber(pieces.value(0), 9, 23);
    const int minute = pieces.size() > 1 ? wholeNumber(pieces[1], 0, 59) : 0;
    return {hour, minute};
}
