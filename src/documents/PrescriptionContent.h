#pragma once

#include "json/Json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What a prescription prints, with every fall-back applied.
struct PrescriptionContent {
    QString clinicName;    // the argument, else the doctor's `clinicName`, else "Consultorio médico"
    QString patientName;   // `nombre`, else "Paciente"
    QString documentLine;  // `documentType` ("DNI") + ": " + `documentNumber` ("")
    // The physician who signs: the record's author (`autorFirma`, else `autorNombre`;
    // `autorEspecialidad`; `autorCmp`) when the record names one (any `autor*` key with text),
    // so a prescription printed by a colleague still carries who wrote the consultation; only a
    // record without an author takes the doctor argument's `firmaMedico`, else `nombre`,
    // `especialidad` and `cmp`. Nothing of the two is mixed.
    QString signatureName; // …, else "Médico tratante"
    QString speciality;
    QString cmpLine;       // "CMP N.° " + the CMP, or "CMP N.° ___________" without one
    QString diagnosis;     // `analisis`, else `diagnostico`
    QString prescription;  // `prescripcion`, else `tratamiento`
    QString instructions;  // `indicaciones`
    QString codeLine;      // "CIE-10: " + `cie10` [+ " — " + `cie10Descripcion`]; empty without a code
    // The secondary diagnoses under it, "E11.9 — Diabetes…" each (`cie10Secundarios`, read
    // as the record form reads it: entries without a code left out); none without the key.
    QStringList secondaryLines;
    std::optional<QString> vitalsLine; // present when `vitals` is an object with a non-null member
    QDate documentDate; // the date the document carries: the record's `fecha` as written, else madeAt's
    QDateTime madeAt;   // when it was printed: "Impreso el d/M/yyyy" at the foot, and the file name

    // Missing and null members take the fall-back; an empty text is used as it is. A record whose
    // `vitals` is there but not an object fails (ClientException).
    static PrescriptionContent from(const std::optional<QString>& clinicName, const Json& patient, const Json& doctor,
                                    const Json& record, const QDateTime& now);
};

namespace prescription {

// "Peso 70,5 kg · Talla 170 cm · IMC 24.4 · PA … · FC … lpm · T … °C · SpO₂ …%": the keys
// with a value in this order, values as stored; a null or empty value is left out like a
// missing key. The respiratory rate is not printed.
QString vitalsLine(const Json& vitals);

} // namespace prescription
