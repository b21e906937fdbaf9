/*
 * Builds the prescription's PDF in memory with libharu and gives it a file name. build() creates
 * the document, prepares the fonts, lets prescription::layOut() place everything, copies the
 * placed rules and texts into the document page by page and saves it. The results of single
 * drawing calls are not read: the document keeps the error, and check() turns it into a
 * ClientException after each group of calls.
 */
#include "documents/PrescriptionPdfService.h"

#include "documents/HaruDocument.h"
#include "documents/PrescriptionLayout.h"
#include "domain/Formats.h"
#include "net/Errors.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>

namespace {

// The status is padded to four hex digits, so 4117 reads 0x1015, and the detail code follows in
// decimal.
[[noreturn]] void fail(const HaruDocument& document) {
    throw ClientException(QStringLiteral("No se pudo generar la receta (error PDF 0x%1/%2)")
                              .arg(qulonglong(document.status()), 4, 16, QLatin1Char('0'))
                              .arg(qulonglong(document.detail())));
}

void check(const HaruDocument& document) {
    if (document.failed())
        fail(document);
}

} // namespace

QString PrescriptionPdfService::fileName(const QString& patientName, const QDate& date) {
    QString name = patientName;
    for (QChar& ch : name) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c < 0x20 || c == 0x7F || QStringView(u"/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    }
    const QString prefix = QStringLiteral("receta_");
    const QString suffix = QLatin1Char('_') + DateFormat::compactDate(date) + QStringLiteral(".pdf");
    // Counted in UTF-8 bytes: 7 for the prefix and 13 for the suffix with its eight-digit date
    // leave 100 for the name.
    const qsizetype fixed = prefix.toUtf8().size() + suffix.toUtf8().size();
    if (fixed + name.toUtf8().size() <= kMaxFileNameBytes)
        return prefix + name + suffix;
    // Too long for a file system (a name in a script of three UTF-8 bytes a character passes 255
    // bytes at some 80 characters): the longest start of whole characters that fits, and a hash.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(patientName.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    // One byte for "_" and eight for the hash leave 91 here, so 30 characters of three bytes fit.
    // The hash is taken from the name before the replacements, so names that differ only in
    // replaced characters are still told apart.
    const qsizetype budget = kMaxFileNameBytes - fixed - 1 - hash.size();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype cut = 0;
    qsizetype used = 0;
    // toNextBoundary() answers -1 at the end. cut moves only past a whole grapheme that fits, so a
    // letter is not parted from its combining accent.
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        used += name.mid(cut, next - cut).toUtf8().size();
        if (used > budget)
            break;
        cut = next;
    }
    return prefix + name.left(cut) + QLatin1Char('_') + hash + suffix;
}

PrescriptionPdf PrescriptionPdfService::build(const std::optional<QString>& clinicName, const Json& patient,
                                              const Json& doctor, const Json& record, const QDateTime& now) {
    return build(PrescriptionContent::from(clinicName, patient, doctor, record, now));
}

PrescriptionPdf PrescriptionPdfService::build(const PrescriptionContent& content, const PrescriptionFontFiles& fonts) {
    HaruDocument document;
    HPDF_Doc pdf = document.get();
    if (!pdf)
        throw ClientException(QStringLiteral("No se pudo generar la receta"));
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "Sanvira");
    HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, pdftext::toWinAnsi(QStringLiteral("Receta médica")).constData());
    // The same object measures in layOut() and supplies the fonts below, so the widths agree with
    // what is drawn.
    pdftext::Fonts metrics(document, fonts);
    check(document);

    const std::vector<prescription::Page> pages = prescription::layOut(content, metrics);
    check(document);
    for (const prescription::Page& p : pages) {
        HPDF_Page page = HPDF_AddPage(pdf);
        check(document);
        // The size the layout assumes, 595.276 by 841.89 with the origin at the lower left, so its
        // coordinates pass unchanged.
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        // Rules come before the texts: libharu refuses path calls between BeginText and EndText.
        for (const prescription::RuleOp& r : p.rules) {
            HPDF_Page_SetLineWidth(page, r.thickness);
            HPDF_Page_SetRGBStroke(page, r.color.r, r.color.g, r.color.b);
            HPDF_Page_MoveTo(page, r.x1, r.y);
            HPDF_Page_LineTo(page, r.x2, r.y);
            HPDF_Page_Stroke(page);
        }
        HPDF_Page_BeginText(page);
        for (const prescription::TextOp& t : p.texts) {
            HPDF_Page_SetFontAndSize(page, metrics.font(t.text, t.style.bold), t.style.size);
            HPDF_Page_SetRGBFill(page, t.style.color.r, t.style.color.g, t.style.color.b);
            HPDF_Page_TextOut(page, t.x, t.y, t.text.bytes.constData());
        }
        HPDF_Page_EndText(page);
        check(document);
    }

    std::optional<QByteArray> bytes = document.save();
    if (!bytes)
        fail(document);

    PrescriptionPdf out;
    out.bytes = std::move(*bytes);
    out.fileName = fileName(content.patientName, content.madeAt.date());
    out.pageCount = int(pages.size());
    return out;
}
