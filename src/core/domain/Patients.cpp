/*
 * Holds the rules for patient records: document types and their limits, form input and checks,
 * list rows, search, and the texts of the patient page and its portal links. Form edits go through
 * the filters into PatientFormFields; validate() and payload() then read the stored texts
 * independently, so a caller has to validate before sending. Document codes are resolved by one
 * lookup that falls back to DNI, which labels, limits and search all share. Both searches split
 * records and query with searchtext::words and compare them with searchtext::matches.
 */
#include "domain/Patients.h"

#include "domain/Formats.h"
#include "domain/SearchText.h"
#include "domain/StatusTone.h"
#include "net/Errors.h"

#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Narrower than QChar::isDigit(), which also accepts the digits of other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Accented letters, "ñ", blanks and hyphens fail this test, so "AB-12 ñ3" filtered with it becomes
// "AB123".
bool isAsciiAlnum(QChar c) {
    return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

template <typename Keep> QString keepOnly(const QString& text, Keep keep) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (keep(c))
            out += c;
    return out;
}

// A text shown in place of an absent value; a present value is shown as it is, even if empty.
QString orWhenAbsent(const Json& record, std::string_view key, const QString& fallback) {
    return json::isAbsent(record, key) ? fallback : json::text(record, key);
}

// Checking the type first matters because get<bool>() throws on a value that is not a boolean.
bool isTrue(const Json& record, std::string_view key) {
    const Json* value = json::member(record, key);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

// DNI has to stay first, since patientDocumentTypeByCode falls back to the first entry. The two
// numbers closing each entry are the minimum and maximum length in characters. The list is static,
// so references to its entries stay valid.
const QList<PatientDocumentType>& patientDocumentTypes() {
    static const QList<PatientDocumentType> types{
        {QStringLiteral("DNI"), QStringLiteral("DNI — Documento Nacional de Identidad"),
         QStringLiteral("8 dígitos"), true, 8, 8},
        {QStringLiteral("CE"), QStringLiteral("CE — Carné de Extranjería"),
         QStringLiteral("Hasta 12 caracteres"), false, 9, 12},
        {QStringLiteral("PAS"), QStringLiteral("Pasaporte"), QStringLiteral("Número de pasaporte"), false, 6,
         12},
        {QStringLiteral("PTP"), QStringLiteral("PTP — Permiso Temporal de Permanencia"),
         QStringLiteral("Hasta 12 caracteres"), false, 9, 12},
        {QStringLiteral("OTRO"), QStringLiteral("Otro documento"), QStringLiteral("Número de documento"),
         false, 4, 20},
    };
    return types;
}

const PatientDocumentType& patientDocumentTypeByCode(const QString& code) {
    const auto& types = patientDocumentTypes();
    for (const auto& t : types)
        if (t.code == code)
            return t;
    return types.first();
}

QString patientDocumentShortLabel(const QString& code) {
    const auto& type = patientDocumentTypeByCode(code);
    // The code compared is that of the resolved type, not the argument, so an unlisted code is
    // labelled "DNI" rather than shown raw.
    return type.code == QLatin1String("PAS") ? QStringLiteral("Pasaporte") : type.code;
}

// The order of the checks decides which message appears. For a DNI, "12a" gives "Solo números"
// although it is also too short, while "1234567" gives "Mínimo 8 caracteres". Blanks around the
// number count for nothing.
std::optional<QString> validatePatientDocumentNumber(const QString& value, const QString& code) {
    const auto& type = patientDocumentTypeByCode(code);
    const QString v = value.trimmed();
    if (v.isEmpty())
        return QStringLiteral("Ingrese el número de documento");
    if (type.numericOnly && !std::all_of(v.begin(), v.end(), isDigit))
        return QStringLiteral("Solo números");
    if (v.size() < type.minLength)
        return QStringLiteral("Mínimo %1 caracteres").arg(type.minLength);
    if (v.size() > type.maxLength)
        return QStringLiteral("Máximo %1 caracteres").arg(type.maxLength);
    return std::nullopt;
}

QString filterPatientDocumentNumber(const QString& text, const QString& code) {
    const auto& type = patientDocumentTypeByCode(code);
    // Cutting before filtering lets dropped characters use up the limit: for a DNI, "12-345678" is
    // cut to "12-34567" and ends as "1234567", seven digits.
    const QString cut = text.left(type.maxLength);
    return type.numericOnly ? keepOnly(cut, isDigit) : keepOnly(cut, isAsciiAlnum);
}

QString filterPatientPhone(const QString& text) {
    // Here the filter runs before the cut, so separators cost nothing: "987-654-321" keeps all
    // nine digits.
    return keepOnly(text, isDigit).left(9);
}

std::optional<QString> validatePatientPhone(const QString& value) {
    // Separators are ignored, and a text without a single digit counts as no phone, which is
    // allowed. The empty case has to return before digits[0] is read below.
    const QString digits = keepOnly(value, isDigit);
    if (digits.isEmpty())
        return std::nullopt;
    if (digits.size() != 9)
        return QStringLiteral("Celular peruano: 9 dígitos");
    if (digits[0] != QLatin1Char('9'))
        return QStringLiteral("Debe empezar con 9");
    return std::nullopt;
}

std::optional<QString> validatePatientName(const QString& value) {
    if (value.trimmed().isEmpty())
        return QStringLiteral("Requerido");
    return std::nullopt;
}

// Stored texts are taken as they are, without the input filters, so an old number that breaks
// today's limits stays visible and is reported by validate() instead of being altered silently.
PatientFormFields::PatientFormFields(const std::optional<Json>& existing)
    : documentType(QStringLiteral("DNI")), m_new(!existing) {
    if (!existing)
        return;
    name = json::text(*existing, "nombre");
    documentNumber = json::text(*existing, "documentNumber");
    phone = json::text(*existing, "telefono");
    // The DNI set in the initialiser list survives only when the record has no `documentType`.
    if (!json::isAbsent(*existing, "documentType"))
        documentType = json::text(*existing, "documentType");
}

QString PatientFormFields::title() const {
    return m_new ? QStringLiteral("Nuevo paciente") : QStringLiteral("Editar paciente");
}

QString PatientFormFields::submitLabel() const {
    return m_new ? QStringLiteral("Guardar") : QStringLiteral("Actualizar");
}

QString PatientFormFields::numberLabel() const {
    return QStringLiteral("Número de ") + patientDocumentShortLabel(documentType);
}

// For an unlisted stored code this answers -1 while type() falls back to DNI, so the number is
// then filtered and checked with the DNI limits.
int PatientFormFields::typeIndex() const {
    const auto& types = patientDocumentTypes();
    for (int i = 0; i < types.size(); ++i)
        if (types[i].code == documentType)
            return i;
    return -1;
}

QVariantList PatientFormFields::typeOptions() {
    QVariantList out;
    for (const auto& t : patientDocumentTypes())
        out.push_back(QVariantMap{{QStringLiteral("code"), t.code}, {QStringLiteral("label"), t.label}});
    return out;
}

// The filter uses the type chosen at this moment. A later change of type does not filter the
// number again; validate() is what applies the new limits to it. The returned text can differ from
// the typed one, so the field should show it.
QString PatientFormFields::editDocumentNumber(const QString& text) {
    documentNumber = filterPatientDocumentNumber(text, documentType);
    return documentNumber;
}

QString PatientFormFields::editPhone(const QString& text) {
    phone = filterPatientPhone(text);
    return phone;
}

PatientFormErrors PatientFormFields::validate() const {
    // All three checks run, so every faulty field gets its message at once. The values must follow
    // the member order of PatientFormErrors: they share one type, and a swap would still compile.
    return {validatePatientName(name), validatePatientDocumentNumber(documentNumber, documentType),
            validatePatientPhone(phone)};
}

// Nothing is checked here. An empty phone is sent as an empty text, not left out.
Json PatientFormFields::payload() const {
    Json body = Json::object();
    body["nombre"] = json::toStd(name.trimmed());
    body["documentType"] = json::toStd(documentType.trimmed());
    body["documentNumber"] = json::toStd(documentNumber.trimmed());
    body["telefono"] = json::toStd(phone.trimmed());
    return body;
}

QString PatientDeleteDialog::title() {
    return QStringLiteral("Eliminar paciente");
}

QString PatientDeleteDialog::message(const Json& patient) {
    const QString name = json::text(patient, "nombre");
    const QString who = name.isEmpty() ? QStringLiteral("este paciente") : QStringLiteral("a ") + name;
    return QStringLiteral("¿Eliminar ") + who + QStringLiteral("? Esta acción no se puede deshacer.");
}

PatientRow PatientRow::from(const Json& patient) {
    PatientRow row;
    row.id = json::text(patient, "id");
    row.title = orWhenAbsent(patient, "nombre", QStringLiteral("—"));
    row.subtitle = patientDocumentShortLabel(json::text(patient, "documentType")) + QStringLiteral(": ") +
                   json::text(patient, "documentNumber");
    const QString phone = json::text(patient, "telefono");
    if (!phone.isEmpty())
        row.subtitle += QStringLiteral(" · ") + phone;
    if (isTrue(patient, "porConfirmar")) {
        row.note = QStringLiteral("Reserva online · por confirmar");
        row.noteTone = statustone::warning;
    }
    return row;
}

PatientSearchKey PatientSearchKey::from(const Json& patient) {
    // The blanks keep the fields apart as words. Without them, "Ana" and "4512" would run together
    // and a search for "4512" would no longer find the start of a word.
    const QString text = json::text(patient, "nombre") + QLatin1Char(' ') + json::text(patient, "documentNumber") +
                         QLatin1Char(' ') + patientDocumentShortLabel(json::text(patient, "documentType"));
    return {searchtext::words(text)};
}

bool PatientSearchKey::matches(const QStringList& queryWords) const {
    return searchtext::matches(words, queryWords);
}

QList<int> filterPatients(const JsonList& patients, const QString& search) {
    QList<int> out;
    // The query is split once for the whole list, while each patient's key is built again on every
    // call. The result holds positions, not copies, so it fits only the list it was computed from.
    const QStringList queryWords = searchtext::words(search);
    for (int i = 0; i < int(patients.size()); ++i)
        if (PatientSearchKey::from(patients[std::size_t(i)]).matches(queryWords))
            out.push_back(i);
    return out;
}

QVariantList patientChoiceOptions(const JsonList& patients) {
    QVariantList out;
    out.reserve(qsizetype(patients.size()));
    for (const Json& p : patients) {
        const QString number = json::text(p, "documentNumber");
        // Without a number the detail stays empty, so no bare "DNI: " appears under the name.
        const QString detail = number.isEmpty() ? QString()
                                                : patientDocumentShortLabel(json::text(p, "documentType")) +
                                                      QStringLiteral(": ") + number;
        // PatientChoiceIndex reads "label" and "detail" by these names; a renamed key would drop
        // its text from the search.
        out.push_back(QVariantMap{{QStringLiteral("value"), json::text(p, "id")},
                                  {QStringLiteral("label"), orWhenAbsent(p, "nombre", QStringLiteral("—"))},
                                  {QStringLiteral("detail"), detail}});
    }
    return out;
}

// One entry is added for each option, even one that yields no words, because a position in m_words
// is taken as the position in the options. The index is a snapshot and has to be rebuilt when the
// options change.
PatientChoiceIndex::PatientChoiceIndex(const QVariantList& options) {
    m_words.reserve(std::size_t(options.size()));
    for (const QVariant& option : options) {
        const QVariantMap entry = option.toMap();
        m_words.push_back(searchtext::words(entry.value(QStringLiteral("label")).toString() + QLatin1Char(' ') +
                                            entry.value(QStringLiteral("detail")).toString()));
    }
}

QList<int> PatientChoiceIndex::match(const QString& query, int limit) const {
    QList<int> out;
    const QStringList queryWords = searchtext::words(query);
    // The scan stops as soon as `limit` matches are found; a limit of zero or less gives an empty
    // list.
    for (std::size_t i = 0; i < m_words.size() && out.size() < limit; ++i)
        if (searchtext::matches(m_words[i], queryWords))
            out.push_back(int(i));
    return out;
}

// Counts past any limit given to match(): if match() stops at 20 and this answers 35, 15 matches
// are not listed.
int PatientChoiceIndex::count(const QString& query) const {
    const QStringList queryWords = searchtext::words(query);
    return int(std::count_if(m_words.begin(), m_words.end(),
                             [&](const QStringList& words) { return searchtext::matches(words, queryWords); }));
}

namespace patientdetail {

QString title(const Json& patient) {
    return orWhenAbsent(patient, "nombre", QStringLiteral("Paciente"));
}

QString identityTitle(const Json& patient) {
    return patientDocumentShortLabel(json::text(patient, "documentType")) + QStringLiteral(": ") +
           json::text(patient, "documentNumber");
}

QString identitySubtitle(const Json& patient) {
    return QStringLiteral("Tel: ") + orWhenAbsent(patient, "telefono", QStringLiteral("—"));
}

QString recordTitle(const Json& record) {
    return orWhenAbsent(record, "diagnostico", QStringLiteral("Consulta"));
}

QString recordSubtitle(const Json& record) {
    // The separator is written even when the date or the symptoms are empty.
    return DateFormat::dayMonthYearTime(json::text(record, "fecha")) + QStringLiteral(" · ") +
           json::text(record, "sintomas");
}

Json portalTokenRequest(const Json& patient) {
    Json body = Json::object();
    const Json* id = json::member(patient, "id");
    // A default Json is null, so a patient without an id sends "patientId": null.
    body["patientId"] = id ? *id : Json();
    return body;
}

QString portalLinkFromReply(const Json& reply) {
    const QString url = json::text(reply, "url");
    if (url.isEmpty())
        throw ClientException(QStringLiteral("No se generó enlace"));
    return url;
}

QString portalLinkCopiedMessage(const QString& link) {
    return QStringLiteral("Enlace copiado (válido 90 días):\n") + link;
}

QString newPortalLinkId(const Json& reply) {
    return json::text(reply, "id");
}

// Converts whatever number the reply holds to a non-negative int, with a separate path for each
// JSON number kind, because a plain conversion could wrap or be undefined for large values.
int otherActivePortalLinks(const Json& reply) {
    const Json* count = json::member(reply, "anterioresActivos");
    if (!count || !count->is_number())
        return 0;
    // Unsigned values come first because is_number_integer() is true for them too, and a huge one
    // read as signed could turn negative. Large counts are capped: 5000000000 becomes 2147483647.
    if (count->is_number_unsigned())
        return int(std::min<quint64>(count->get<quint64>(), quint64(INT_MAX)));
    // Negative values end here and are raised to 0, so -3 counts as no links.
    if (count->is_number_integer())
        return int(std::clamp<qint64>(count->get<qint64>(), 0, INT_MAX));
    const double value = count->get<double>();
    // The range is tested before the cast, since casting a double that does not fit an int is
    // undefined. 2.0 gives 2, while 2.5 and values above INT_MAX give 0, so fractions are not
    // rounded and large values are not capped as integers are.
    return value >= 1 && value <= double(INT_MAX) && value == std::floor(value) ? int(value) : 0;
}

QString revokeOlderLinksTitle() {
    return QStringLiteral("Enlaces anteriores");
}

QString revokeOlderLinksMessage(int count) {
    // Noun, adjective and pronoun all change with the number in Spanish, so each form is a whole
    // phrase; any count other than 1 takes the plural.
    const QString older = count == 1 ? QStringLiteral("1 enlace anterior activo. ¿Revocarlo?")
                                     : QStringLiteral("%1 enlaces anteriores activos. ¿Revocarlos?").arg(count);
    return QStringLiteral("Este paciente tiene ") + older + QStringLiteral(" El enlace nuevo sigue activo.");
}

QString revokeText() {
    return QStringLiteral("Revocar");
}

QString keepText() {
    return QStringLiteral("Mantener");
}

QString olderLinksRevokedMessage() {
    return QStringLiteral("Enlaces anteriores revocados");
}

PortalLinkRow PortalLinkRow::from(const Json& link) {
    PortalLinkRow row;
    row.id = json::text(link, "id");
    row.title = QStringLiteral("Creado el ") + DateFormat::dayMonthYearAsWritten(json::text(link, "creado"));
    if (const QString by = json::text(link, "creadoPorNombre"); !by.isEmpty())
        row.title += QStringLiteral(" por ") + by;
    const Json* historial = json::member(link, "historial");
    // Only an explicit false counts as without history. A missing `historial`, null or a text
    // "false" is listed as "con historial".
    const bool withoutHistory = historial && historial->is_boolean() && !historial->get<bool>();
    row.subtitle = QStringLiteral("Vence el ") + DateFormat::dayMonthYearAsWritten(json::text(link, "expira")) +
                   (withoutHistory ? QStringLiteral(" · sin historial") : QStringLiteral(" · con historial"));
    return row;
}

QString portalLinksText() {
    return QStringLiteral("Enlaces del portal");
}

QString noPortalLinksText() {
    return QStringLiteral("No hay enlaces activos");
}

QString revokeLinkTitle() {
    return QStringLiteral("Revocar enlace");
}

// The date is formatted as in PortalLinkRow's title, so the question names the link by the same
// date the list shows.
QString revokeLinkMessage(const Json& link) {
    return QStringLiteral("¿Revocar el enlace creado el ") +
           DateFormat::dayMonthYearAsWritten(json::text(link, "creado")) +
           QStringLiteral("? El paciente ya no podrá abrir su portal con él.");
}

QString portalLinkRevokedMessage() {
    return QStringLiteral("Enlace revocado");
}

} // namespace patientdetail
