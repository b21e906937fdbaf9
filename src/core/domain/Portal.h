#pragma once

#include "json/Json.h"

#include <QList>
#include <QString>

#include <optional>

// The patient portal's texts and load rules, computed from the portal view record as received.
// Every member of the view is optional; a missing one and a null one read alike.
namespace portal {

QString missingTokenError();          // "Falta el código de acceso. Solicite el enlace a su médico."
QString newConsultationsMessage();    // "Historial actualizado con nuevas consultas"
QString requestSentMessage();         // "Cita solicitada. Pendiente de confirmación."
QString noAppointmentsText();         // "No tiene citas programadas."
QString noRecordsText();              // "Aún no hay consultas registradas."
QString onlineRequestsDisabledText(); // "La clínica no tiene solicitud de citas online habilitada. …"
constexpr int refreshIntervalMs = 30000;
constexpr int messageMs = 4000;

// The three tabs, in their order; the page opens on the first.
enum class Tab { appointments, history, request };
QString tabLabel(Tab tab); // "Citas", "Historial", "Solicitar"
// The tabs offered, in order: all three, except "Historial" when the view's `historial` is
// exactly false (a link made by someone without access to clinical records).
QList<Tab> offeredTabs(const Json& view);

// The view's `clinicName`, or "Portal del paciente" without a view or a name (blank counts as none).
QString pageTitle(const std::optional<Json>& view);

// "Dr(a). " + the name, unless the name already starts with a title ("Dr.", "Dra.", "Dr ",
// "Dra ", "Dr(a).", any case): "Dr(a). Dr. Pérez" is not written. Blanks around it are dropped.
QString doctorTitle(const QString& name);

// The teal band above the tabs.
struct Header {
    QString patientName; // "Paciente" when missing or blank
    QString clinicName;  // "Sanvira" when missing or blank
    QString doctorLine;  // doctorTitle(`doctorName`); empty (no line) when the name is empty
    QString tagline;     // empty (no line) when missing
    QString logoUrl;
    QString logoData;
    static Header from(const Json& view);
};

// Requests are offered unless the view's `onlineBookingEnabled` is exactly false.
bool offersRequests(const Json& view);

// The elements of the view's `records` (none when missing or not an array), in the order received.
JsonList records(const Json& view);
// The elements of the view's `appointments`, soonest first: by `fecha` then `hora`, both as
// written (an offset in `fecha` is not applied). Those whose `fecha` is not a date come last, in
// the order received.
JsonList appointments(const Json& view);

// "d/M/y HH:mm" of ISO 8601 text as written: a date-time with an offset ("…T22:30:00-05:00")
// shows its own clock, 22:30, never the UTC one. Text that is not a date is returned as it is.
QString dateTimeAsWritten(const QString& isoText);
// The number of `records`, 0 when missing.
int recordCount(const Json& view);

// One appointment card.
struct AppointmentCard {
    QString title; // shortDate of `fecha` as written + " · " + `hora`; a missing one and its separator are
                   // left out
    QString subtitle; // `motivo`, empty when missing
    QString status;   // the status code as stored, "pendiente" when missing or empty
    // What the status chip reads, the agenda's label of the code (AppointmentStatuses::label):
    // the chip is the same one in both places.
    QString statusLabel;
    static AppointmentCard from(const Json& appointment);
};

// One consultation card. The portal prefers the older keys and falls back to the SOAP ones
// only when the older key is missing (the record page does the reverse).
struct RecordCard {
    QString date;                    // dateTimeAsWritten(`fecha`); empty when missing
    bool offersPrescription = false; // `prescripcion` (or `tratamiento` when missing) not empty
    QString diagnosis;               // `diagnostico`, or `analisis` when missing; no block when empty
    QString treatment;               // `tratamiento`, or `plan` when missing; no block when empty
    QString indications;             // `indicaciones`; no block when empty
    // `cie10Secundarios` one a line, "E11.9 — Diabetes…" (secondarydiagnoses::lines); no block when
    // empty, as for every record from before the list.
    QString secondaryDiagnoses;
    static RecordCard from(const Json& record);
};

// What the prescription PDF of a consultation is given.
// {"nombre": `patientName` or "Paciente", "documentType": `patientDocumentType`,
// "documentNumber": `patientDocumentNumber`}, the document keys only when the view has them,
// shaped like the Patient record the record page gives the PDF ("DNI: 12345678").
Json prescriptionPatient(const Json& view);
// {"nombre": `doctorName` or "Médico", "cmp", "especialidad", "clinicName"}, missing ones empty,
// and "firmaMedico": `doctorFirma` when it has text. The PDF signs with the record's own author
// when the record names one; this is the fall-back for older records.
Json prescriptionDoctor(const Json& view);
// The view's `clinicName` text; none when missing.
std::optional<QString> prescriptionClinicName(const Json& view);

// "Historial actualizado con nuevas consultas" is shown only after a silent refresh that brings
// more records than the view held before it; never on the first load or a non-silent one.
bool announcesNewConsultations(bool silent, bool viewWasHeld, int previousCount, int newCount);

// The page's state through its loads: the view, the error and the loading flag. A silent load
// never clears an error and a failed silent load changes nothing; only a non-silent load brings
// the content back after an error.
class PageState {
public:
    explicit PageState(QString token);

    enum class Body { Loading, Error, Content };

    // Steps before the request. Answers false when no request is to be made: without a token the
    // missing-code error is set (also on silent runs) and loading ends.
    bool beginLoad(bool silent);
    // A reply arrived: the view is replaced and its record count remembered. Answers true when
    // the new-consultations message is to be shown.
    bool loadSucceeded(Json view, bool silent);
    // A failure's text: shown instead of the content after a non-silent load; ignored otherwise.
    void loadFailed(const QString& errorText, bool silent);
    // The end of a load, whatever its outcome: a non-silent one clears the loading flag.
    void loadFinished(bool silent);

    const QString& token() const { return m_token; }
    const std::optional<Json>& view() const { return m_view; }
    const std::optional<QString>& error() const { return m_error; }
    bool loading() const { return m_loading; }
    int lastRecordCount() const { return m_lastCount; }

    Body body() const;
    QString title() const { return pageTitle(m_view); }
    // The tab strip shows only while a view is held and no error is set.
    bool showsTabs() const { return m_view && !m_error; }
    // "Reintentar" is offered in the error view only when there is a token.
    bool offersRetry() const { return !m_token.isEmpty(); }

private:
    QString m_token;
    std::optional<Json> m_view;
    std::optional<QString> m_error;
    bool m_loading = true;
    int m_lastCount = 0;
};

} // namespace portal
