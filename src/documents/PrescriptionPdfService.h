#pragma once

#include "documents/PdfText.h"
#include "documents/PrescriptionContent.h"
#include "json/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The Unicode font's files (pdftext::FontFiles::system(): DejaVu Sans from fonts-dejavu-core).
using PrescriptionFontFiles = pdftext::FontFiles;

struct PrescriptionPdf {
    QByteArray bytes;
    QString fileName;
    int pageCount = 0;
};

// The medical prescription ("RECETA MÉDICA") of one clinical record as an A4 PDF: its content
// (PrescriptionContent) laid out (prescription::layOut) and drawn in the base-14 Helvetica fonts;
// a text with characters WinAnsi lacks (not even in a plain form) is drawn whole in the embedded
// Unicode font instead (pdftext). Keeps no state.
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
};
