/*
 * Gathers the texts of a prescription from the patient, doctor and record JSON, settling the
 * fall-backs so that the result holds finished strings. from() runs top to bottom: names, signing
 * physician, diagnosis and treatment, codes, vitals, then dates. Two local readers differ on
 * purpose: `present` accepts an empty text as a value, while `filled` treats blank text as
 * missing. The vitals line is built by a separate function that reads only its argument.
 */
#include "documents/PrescriptionContent.h"

#include "domain/Formats.h"
#include "net/Errors.h"

#include <algorithm>
#include <array>

PrescriptionContent PrescriptionContent::from(const std::optional<QString>& clinicName, const Json& patient,
                                              const Json& doctor, const Json& record, const QDateTime& now) {
    auto present = [](const Json& object, std::string_view key) -> std::optional<QString> {
        if (json::isAbsent(object, key))
            return std::nullopt;
        return json::text(object, key);
    };
    PrescriptionContent c;
    // An empty clinicName argument still wins over the doctor's, because only its absence opens
    // the fall-back.
    c.clinicName = clinicName ? *clinicName : present(doctor, "clinicName").value_or(QStringLiteral("Consultorio médico"));
    c.patientName = present(patient, "nombre").value_or(QStringLiteral("Paciente"));
    c.documentLine = present(patient, "documentType").value_or(QStringLiteral("DNI")) + QStringLiteral(": ") +
                     json::text(patient, "documentNumber");
    auto filled = [](const Json& object, std::string_view key) -> std::optional<QString> {
        QString text = json::text(object, key).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    QString cmp;
    // One filled key is enough to commit to the record's author. With just `autorCmp` present, the
    // signature reads "Médico tratante" and the speciality is empty, rather than borrowing the
    // doctor's and pairing one person's name with another's number.
    const bool authored = filled(record, "autorId") || filled(record, "autorNombre") || filled(record, "autorFirma") ||
                          filled(record, "autorCmp");
    if (authored) {
        c.signatureName = filled(record, "autorFirma")
                              .value_or(filled(record, "autorNombre").value_or(QStringLiteral("Médico tratante")));
        c.speciality = json::text(record, "autorEspecialidad");
        cmp = json::text(record, "autorCmp");
    } else {
        if (auto signature = present(doctor, "firmaMedico"))
            c.signatureName = *signature;
        else
            c.signatureName = present(doctor, "nombre").value_or(QStringLiteral("Médico tratante"));
        c.speciality = json::text(doctor, "especialidad");
        cmp = json::text(doctor, "cmp");
    }
    // Here an empty number does count as missing, unlike the `present` fields, and leaves a rule
    // to fill in by hand.
    c.cmpLine = QStringLiteral("CMP N.° ") + (cmp.isEmpty() ? QStringLiteral("___________") : cmp);
    c.diagnosis = present(record, "analisis").value_or(json::text(record, "diagnostico"));
    c.prescription = present(record, "prescripcion").value_or(json::text(record, "tratamiento"));
    c.instructions = json::text(record, "indicaciones");
    if (const QString code = json::text(record, "cie10"); !code.isEmpty()) {
        c.codeLine = QStringLiteral("CIE-10: ") + code;
        if (const QString desc = json::text(record, "cie10Descripcion"); !desc.isEmpty())
            c.codeLine += QStringLiteral(" — ") + desc;
    }
    // Read as the record form reads them: entries without a code are left out.
    if (const Json* list = json::member(record, "cie10Secundarios"); list && list->is_array()) {
        // Entries that are not objects are skipped without failing the document. The code is
        // trimmed before the test, so one made of blanks drops its entry, while a code without a
        // description stands alone.
        for (const Json& entry : *list) {
            if (!entry.is_object())
                continue;
            const QString code = json::text(entry, "codigo").trimmed();
            const QString description = json::text(entry, "descripcion");
            if (!code.isEmpty())
                c.secondaryLines << (description.isEmpty() ? code : code + QStringLiteral(" — ") + description);
        }
    }
    if (!json::isAbsent(record, "vitals")) {
        // The absence test above guards this dereference, so keep the two together.
        const Json& v = *json::member(record, "vitals");
        if (!v.is_object())
            throw ClientException(QStringLiteral("Los signos vitales de la consulta no son válidos"));
        // A null member is as if missing: an object of nulls is an empty one.
        if (std::any_of(v.begin(), v.end(), [](const Json& value) { return !value.is_null(); }))
            c.vitalsLine = prescription::vitalsLine(v);
    }
    // A missing or unparsable date leaves documentDate an invalid QDate here, and is not an error.
    if (const auto written = present(record, "fecha"))
        if (const auto parsed = DateFormat::parseIsoAsWritten(*written))
            c.documentDate = parsed->date;
    c.madeAt = now;
    return c;
}

namespace prescription {

// Walks a fixed table, so the order printed does not depend on the JSON. A `pesoKg` of "70" and a
// `spo2` of "98" give "Peso 70 kg · SpO₂ 98%"; without any value the result is an empty string.
QString vitalsLine(const Json& vitals) {
    struct Piece {
        const char* key;
        const char* before;
        const char* after;
    };
    // The labels are narrow UTF-8 literals; "°" and "₂" take several bytes, hence the fromUtf8
    // when the pieces are joined.
    static constexpr std::array<Piece, 7> kPieces{{{"pesoKg", "Peso ", " kg"},
                                                   {"tallaCm", "Talla ", " cm"},
                                                   {"imc", "IMC ", ""},
                                                   {"presionArterial", "PA ", ""},
                                                   {"fc", "FC ", " lpm"},
                                                   {"temperatura", "T ", " °C"},
                                                   {"spo2", "SpO₂ ", "%"}}};
    QStringList pieces;
    for (const Piece& p : kPieces)
        // A null reads as a missing key; an empty value would print "Peso  kg".
        if (const QString value = json::text(vitals, p.key).trimmed(); !value.isEmpty())
            pieces << QString::fromUtf8(p.before) + value + QString::fromUtf8(p.after);
    return pieces.join(QStringLiteral(" · "));
}

} // namespace prescription
