#pragma once

#include "json/Json.h"

#include <QByteArray>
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

// The TrueType files of the Unicode font that draws what Helvetica's WinAnsi cannot hold
// (Chinese, Cyrillic, Greek names…), embedded as a subset when a text needs it.
struct PrescriptionFontFiles {
    QString regular;
    QString bold; // the regular face stands in when this one is missing
    // DejaVu Sans from fonts-dejavu-core. Where the files are missing, such characters print
    // as "?".
    static PrescriptionFontFiles system();
};

struct PrescriptionPdf {
    QByteArray bytes;
    QString fileName;
    int pageCount = 0;
};

// The medical prescription ("RECETA MÉDICA") of one clinical record as an A4 PDF in the base-14
// Helvetica fonts; a text with characters WinAnsi lacks (not even in a plain form) is drawn whole
// in the embedded Unicode font instead. Content that does not fit one page continues on further pages, each headed by
// the patient's name and the date; the signature block closes the last page. Keeps no state.
class PrescriptionPdfService {
public:
    // Builds the document and its file name. Fails with ClientException when the document cannot
    // be made; never aborts the process.
    static PrescriptionPdf build(const std::optional<QString>& clinicName, const Json& patient, const Json& doctor,
                                 const Json& record, const QDateTime& now);
    static PrescriptionPdf build(const PrescriptionContent& content,
                                 const PrescriptionFontFiles& fonts = PrescriptionFontFiles::system());

    // "receta_" + the name with blanks as "_" + "_" + yyyyMMdd + ".pdf"; characters a file name
    // cannot hold on Windows or elsewhere ("/", "\\", ":", "*", "?", quotes, "<", ">", "|",
    // control characters) become "_" too. A name that would make it longer than
    // kMaxFileNameBytes in UTF-8 is cut between characters and followed by "_" and 8 hex digits
    // of the full name's SHA-256, so two long names that begin alike still differ.
    static QString fileName(const QString& patientName, const QDate& date);
    // Well under the 255 bytes a file name may take on common file systems.
    static constexpr int kMaxFileNameBytes = 120;
    // "Peso 70,5 kg · Talla 170 cm · IMC 24.4 · PA … · FC … lpm · T … °C · SpO₂ …%": the keys
    // with a value in this order, values as stored; a null or empty value is left out like a
    // missing key. The respiratory rate is not printed.
    static QString vitalsLine(const Json& vitals);
    // Text as Windows-1252 (the fonts' WinAnsi encoding). A character it lacks is written in its
    // plain form when there is one ("SpO₂" → "SpO2", "≥" → ">=", "ă" → "a"), else as "?".
    // Line breaks and other control characters become blanks.
    static QByteArray toWinAnsi(const QString& text);

    // A folder only the user can read, for copies opened in the system's viewer.
    static QString privateFolder();
    // Writes the document into `folder` (created owner-only when missing) under its file name,
    // readable by the owner alone, replacing an earlier copy; answers the path.
    static QString writePrivateCopy(const PrescriptionPdf& pdf, const QString& folder = privateFolder());
};
