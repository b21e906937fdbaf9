#pragma once

#include "json/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

// A kind of Peruvian identity document and the limits of its number.
struct PatientDocumentType {
    QString code;
    QString label;
    QString hint;
    bool numericOnly = false;
    int minLength = 0;
    int maxLength = 0;
};

// DNI, CE, PAS, PTP, OTRO: the order of the type list. DNI is the default and the fallback.
const QList<PatientDocumentType>& patientDocumentTypes();
// The type with exactly that code (case matters); DNI for an absent ("") or unlisted code.
const PatientDocumentType& patientDocumentTypeByCode(const QString& code);
// The code of patientDocumentTypeByCode, except "Pasaporte" for the passport.
QString patientDocumentShortLabel(const QString& code);
// Nothing when valid, otherwise the first failing check's message.
std::optional<QString> validatePatientDocumentNumber(const QString& value, const QString& code);

// Input filters, applied to the whole text after every edit.
// Number field: first cut to the type's maxLength, then keep only digits (numeric types) or
// ASCII letters and digits (the others), so a pasted text can end up shorter than the limit.
QString filterPatientDocumentNumber(const QString& text, const QString& code);
// Phone field: first keep only digits, then cut to nine.
QString filterPatientPhone(const QString& text);
// The phone rule: empty (after dropping non-digits) is valid; else nine digits starting with 9.
std::optional<QString> validatePatientPhone(const QString& value);
// "Requerido" when empty after trimming.
std::optional<QString> validatePatientName(const QString& value);

struct PatientFormErrors {
    std::optional<QString> name;
    std::optional<QString> documentNumber;
    std::optional<QString> phone;
    bool ok() const { return !name && !documentNumber && !phone; }
};

// The values of the patient form fields: name, document type and number, phone. The texts keep
// what the user typed (after the input filters); changing the type leaves the number as it is.
class PatientFormFields {
public:
    // Empty fields and DNI for a new patient; the record's texts otherwise (DNI when the record
    // has no `documentType`; an unlisted stored code is kept and sent back unless changed).
    explicit PatientFormFields(const std::optional<Json>& existing = std::nullopt);

    QString name;
    QString documentType;
    QString documentNumber;
    QString phone;

    // Dialog texts of the patients list: "Nuevo paciente"/"Editar paciente", "Guardar"/"Actualizar".
    bool isNew() const { return m_new; }
    QString title() const;
    QString submitLabel() const;

    const PatientDocumentType& type() const { return patientDocumentTypeByCode(documentType); }
    // "Número de " + the short label of the chosen type.
    QString numberLabel() const;
    QString numberHint() const { return type().hint; }
    bool numberNumericOnly() const { return type().numericOnly; }
    // Position of the chosen code in the type list, -1 for an unlisted stored code.
    int typeIndex() const;
    // [{code, label}] for the type drop-down.
    static QVariantList typeOptions();

    void setDocumentType(const QString& code) { documentType = code; }
    // Store an edit of the number or phone field through its input filters; answers the kept text.
    QString editDocumentNumber(const QString& text);
    QString editPhone(const QString& text);

    // The checks, run on save only.
    PatientFormErrors validate() const;
    // nombre, documentType, documentNumber, telefono: the texts trimmed, the chosen code.
    Json payload() const;

private:
    bool m_new = true;
};

// The deletion confirmation of a patient.
struct PatientDeleteDialog {
    static QString title(); // "Eliminar paciente"
    // "¿Eliminar a <nombre>? Esta acción no se puede deshacer."; "¿Eliminar este paciente? …"
    // without a name.
    static QString message(const Json& patient);
};

// A row of the patients list.
struct PatientRow {
    QString id;
    QString title;    // `nombre`, "—" when absent
    QString subtitle; // short label + ": " + number, then " · " + phone when there is one
    // "Reserva online · por confirmar" for a patient an online booking created (`porConfirmar`
    // exactly true), for the staff to confirm or merge; empty otherwise.
    QString note;
    QString noteTone; // the note's StatusTone code ("warning"); empty without a note
    static PatientRow from(const Json& patient);
};

// The patients search (searchtext): capitals and accents aside, every typed word begins a word of
// the name, the document number or the type's short label, in any order ("lopez maria" finds
// "María López", "4512" a number that begins so); the phone is not searched.
struct PatientSearchKey {
    QStringList words; // folded

    static PatientSearchKey from(const Json& patient);
    // `queryWords` are searchtext::words() of the search text; none match everything.
    bool matches(const QStringList& queryWords) const;
};
// Positions in `patients` that match the search text, in list order.
QList<int> filterPatients(const JsonList& patients, const QString& search);

// The patient field of the appointment and consultation forms: one entry per patient, in list
// order, {value: the id, label: `nombre` ("—" when absent), detail: short label + ": " + number
// (empty without a number)}, so that two patients of the same name can be told apart.
QVariantList patientChoiceOptions(const JsonList& patients);

// The typed search of that field, with the patients search's rule over label and detail. The
// words are folded once, when the options change, not on every keystroke.
class PatientChoiceIndex {
public:
    explicit PatientChoiceIndex(const QVariantList& options = {});
    // Positions in the options that match `query`, in order, at most `limit` of them.
    QList<int> match(const QString& query, int limit) const;
    // How many options match `query`.
    int count(const QString& query) const;

private:
    std::vector<QStringList> m_words;
};

// The patient page's texts.
namespace patientdetail {

QString title(const Json& patient);            // `nombre`, "Paciente" when absent
QString identityTitle(const Json& patient);    // short label + ": " + number
QString identitySubtitle(const Json& patient); // "Tel: " + phone, "Tel: —" when the key is absent
QString recordTitle(const Json& record);       // `diagnostico`, "Consulta" when absent
// "d/M/y HH:mm" of `fecha` (empty when absent, as written when unreadable) + " · " + `sintomas`.
QString recordSubtitle(const Json& record);

// The portal-link request: {"patientId": the patient's id as stored}.
Json portalTokenRequest(const Json& patient);
// The link of the reply's `url`; a reply without one fails with ClientException "No se generó
// enlace" (shown as "Exception: No se generó enlace").
QString portalLinkFromReply(const Json& reply);
// "Enlace copiado (válido 90 días):\n" + link, shown for portalLinkMessageMs.
QString portalLinkCopiedMessage(const QString& link);
constexpr int portalLinkMessageMs = 5000;

// The reply of a new link: its id ("" when missing) and how many of the patient's other links
// are still active (`anterioresActivos`; 0 when missing or not a positive whole number).
QString newPortalLinkId(const Json& reply);
int otherActivePortalLinks(const Json& reply);
// The question after a new link while older ones are active: title "Enlaces anteriores",
// the message with the count, "Revocar" and "Mantener".
QString revokeOlderLinksTitle();
QString revokeOlderLinksMessage(int count);
QString revokeText();   // "Revocar"
QString keepText();     // "Mantener"
QString olderLinksRevokedMessage(); // "Enlaces anteriores revocados"

// One active portal link, as the links sheet lists it.
struct PortalLinkRow {
    QString id;
    QString title;    // "Creado el d/M/yyyy por <creadoPorNombre>" (without " por …" when no name)
    QString subtitle; // "Vence el d/M/yyyy · con historial" or "· sin historial" (`historial` false)
    static PortalLinkRow from(const Json& link);
};
QString portalLinksText();      // "Enlaces del portal": the action and the sheet's title
QString noPortalLinksText();    // "No hay enlaces activos"
QString revokeLinkTitle();      // "Revocar enlace"
// "¿Revocar el enlace creado el d/M/yyyy? El paciente ya no podrá abrir su portal con él."
QString revokeLinkMessage(const Json& link);
QString portalLinkRevokedMessage(); // "Enlace revocado"

} // namespace patientdetail
