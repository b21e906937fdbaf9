/*
 * Draws a receipt as a one-page A4 PDF and returns its bytes as a string. renderInvoicePdf sets up
 * the document, then works down the page with a cursor y that each block lowers, since PDF
 * coordinates start at the bottom left and grow upwards. Text goes through Writer, which picks the
 * font for each string and measures with the same encoding it draws with. Amounts pass through
 * money for figures and amountInWords for the legend. A logo that cannot be used is skipped, while
 * a document that fails to be created, drawn or saved ends in an exception.
 */
#include "rest/InvoicePdf.h"
#include "rest/Picture.h"

#include "documents/HaruDocument.h"
#include "documents/PdfText.h"
#include "encoding/Base64.h"

#include <QString>
#include <hpdf.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sanvira::server::rest {

namespace {

// Prints two decimals, then groups the whole part: -1234567.5 becomes "-1234567.50", is split into
// "1234567" and ".50", and comes back as "-1,234,567.50".
std::string money(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    // Thousands with a comma and decimals with a point, as SUNAT's printed receipts show them.
    std::string s(buf);
    const auto dot = s.find('.');
    std::string whole = s.substr(0, dot);
    // The sign is taken off first so that only digits are counted; otherwise -123456 would be
    // grouped with the minus as a digit and give "-,123,456".
    const bool negative = !whole.empty() && whole[0] == '-';
    if (negative)
        whole.erase(0, 1);
    // Works from the right, so an inserted comma never shifts a position still to come: for
    // "1234567" the commas go in at 4 and then at 1.
    for (int pos = static_cast<int>(whole.size()) - 3; pos > 0; pos -= 3)
        whole.insert(static_cast<std::size_t>(pos), ",");
    return (negative ? "-" : "") + whole + s.substr(dot);
}

// Draws on one page and keeps the fonts for it, so every string of the receipt shares the same
// font choice and measuring.
class Writer {
public:
    Writer(HaruDocument& document, HPDF_Page page) : m_page(page), m_fonts(document) {}
    void text(float x, float y, const std::string& utf8, float size, bool bold = false) {
        // The string is encoded before the font is chosen, because the font has to match the
        // encoding the bytes ended up in.
        const pdftext::Encoded t = m_fonts.encode(QString::fromStdString(utf8));
        HPDF_Page_BeginText(m_page);
        HPDF_Page_SetFontAndSize(m_page, m_fonts.font(t, bold), size);
        HPDF_Page_TextOut(m_page, x, y, t.bytes.constData());
        HPDF_Page_EndText(m_page);
    }
    float width(const std::string& utf8, float size, bool bold = false) {
        return m_fonts.width(m_fonts.encode(QString::fromStdString(utf8)), bold, size);
    }
    // Ends the text at xRight by starting it one measured width to the left; size and bold must be
    // those used for drawing or the column edge would be ragged.
    void right(float xRight, float y, const std::string& utf8, float size, bool bold = false) {
        text(xRight - width(utf8, size, bold), y, utf8, size, bold);
    }
    void centre(float xMid, float y, const std::string& utf8, float size, bool bold = false) {
        text(xMid - width(utf8, size, bold) / 2, y, utf8, size, bold);
    }
    // Word wrap into lines no wider than maxWidth.
    std::vector<std::string> wrap(const std::string& utf8, float size, float maxWidth) {
        std::vector<std::string> lines;
        std::string line, word;
        // Moves the finished word to the current line, or starts a new line with it when the two
        // together are too wide. An empty word, as between two spaces, is ignored, so runs of
        // blanks collapse into one.
        auto flushWord = [&] {
            if (word.empty())
                return;
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The check needs a line already begun, so a single word wider than maxWidth stands
            // whole on its own line instead of being cut.
            if (!line.empty() && width(candidate, size) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            word.clear();
        };
        // Going byte by byte is fine for UTF-8: the separators are ASCII and never occur inside a
        // multi-byte character.
        for (char c : utf8) {
            if (c == ' ' || c == '\n' || c == '\t')
                flushWord();
            else
                word.push_back(c);
        }
        // The last word has no separator after it, so it is flushed here before the last line is
        // stored.
        flushWord();
        if (!line.empty())
            lines.push_back(line);
        // Empty or blank text still gives one empty line, so callers that loop over the result
        // move their cursor down at least once.
        if (lines.empty())
            lines.emplace_back();
        return lines;
    }
    void line(float x1, float y1, float x2, float y2) {
        HPDF_Page_MoveTo(m_page, x1, y1);
        HPDF_Page_LineTo(m_page, x2, y2);
        HPDF_Page_Stroke(m_page);
    }
    void box(float x, float y, float w, float h) {
        HPDF_Page_Rectangle(m_page, x, y, w, h);
        HPDF_Page_Stroke(m_page);
    }

private:
    HPDF_Page m_page;
    pdftext::Fonts m_fonts;
};

// The logo is decoded here and handed to libharu as plain pixels: libharu's own PNG reader lets
// libpng abort the process on a damaged file. A logo that does not decode is left out.
HPDF_Image loadLogo(HaruDocument& document, const std::string& dataUri) {
    // The marker ";base64," is eight characters long, hence the comma + 8 below, where the encoded
    // data begins. A value without it is treated as no logo.
    const auto comma = dataUri.find(";base64,");
    if (comma == std::string::npos)
        return nullptr;
    const std::string bytes = base64::decode(std::string_view(dataUri).substr(comma + 8), base64::kStandardBlanksIgnored).bytes;
    if (bytes.empty())
        return nullptr;
    const auto picture = decodePicture(bytes);
    if (!picture)
        return nullptr;
    // Drawn 64 points wide: four pixels a point is sharp in print and keeps the file small.
    const RgbPicture small = shrinkPicture(*picture, 256);
    HPDF_Image image = HPDF_LoadRawImageFromMem(document.get(), small.pixels.data(), small.width, small.height,
                                                HPDF_CS_DEVICE_RGB, 8);
    // The failed image leaves its error on the document; without clearing it, the failed() check
    // at the end of renderInvoicePdf would reject the whole receipt over a logo.
    if (!image)
        document.clearError();
    return image;
}

// Every type other than "01" is titled as a boleta.
const char* kindTitle(const std::string& documentType) {
    return documentType == "01" ? "FACTURA ELECTRÓNICA" : "BOLETA DE VENTA ELECTRÓNICA";
}

// Codes not listed here get the neutral "Doc.", so an unfamiliar code still prints a label.
const char* clientDocLabel(const std::string& code) {
    if (code == "6")
        return "RUC";
    if (code == "1")
        return "DNI";
    if (code == "4")
        return "CE";
    if (code == "7")
        return "Pasaporte";
    return "Doc.";
}

} // namespace

// Splits the amount into millions, thousands and the rest, and spells each group with the same
// helper. 1234567.89 gives 1, 234 and 567: "UN MILLÓN DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS
// SESENTA Y SIETE Y 89/100 SOLES". The sign is dropped.
std::string amountInWords(double amount) {
    // Indexed by the number itself up to 29, because Spanish writes these as single words; only
    // from 30 on are they composed with " Y ".
    static const char* units[] = {"",        "UNO",     "DOS",        "TRES",      "CUATRO",    "CINCO",
                                  "SEIS",    "SIETE",   "OCHO",       "NUEVE",     "DIEZ",      "ONCE",
                                  "DOCE",    "TRECE",   "CATORCE",    "QUINCE",    "DIECISÉIS", "DIECISIETE",
                                  "DIECIOCHO", "DIECINUEVE", "VEINTE", "VEINTIUNO", "VEINTIDÓS", "VEINTITRÉS",
                                  "VEINTICUATRO", "VEINTICINCO", "VEINTISÉIS", "VEINTISIETE", "VEINTIOCHO", "VEINTINUEVE"};
    // Indexed by the tens digit; the first three stay empty because units already covers
    // everything below 30.
    static const char* tens[] = {"", "", "", "TREINTA", "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
    static const char* hundreds[] = {"",             "CIENTO",      "DOSCIENTOS", "TRESCIENTOS",
                                     "CUATROCIENTOS", "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS",
                                     "OCHOCIENTOS",  "NOVECIENTOS"};
    // Below a thousand.
    auto small = [&](int n) -> std::string {
        // Exactly one hundred is "CIEN", while 101 to 199 begin with "CIENTO" from the table.
        if (n == 100)
            return "CIEN";
        std::string out = hundreds[n / 100];
        const int rest = n % 100;
        if (rest == 0)
            return out;
        if (!out.empty())
            out += " ";
        // Covers 1 to 29 in one lookup: 116 gives "CIENTO" and then units[16], "DIECISÉIS".
        if (rest < 30)
            return out + units[rest];
        out += tens[rest / 10];
        if (rest % 10)
            out += std::string(" Y ") + units[rest % 10];
        return out;
    };
    // Before "MIL" and "MILLONES" a final "UNO" is shortened: VEINTIÚN MIL, TREINTA Y UN MIL.
    auto beforeNoun = [](std::string w) {
        // Tested before the plain "UNO" ending, which it also has: dropping just the last letter
        // would give "VEINTIUN" without its accent.
        const std::string veintiuno = "VEINTIUNO";
        if (w.size() >= veintiuno.size() && w.compare(w.size() - veintiuno.size(), veintiuno.size(), veintiuno) == 0)
            return w.substr(0, w.size() - veintiuno.size()) + "VEINTIÚN";
        if (w.size() >= 3 && w.compare(w.size() - 3, 3, "UNO") == 0)
            w.pop_back();
        return w;
    };
    // Rounds to whole cents once, before splitting, so a carry reaches the words: 1.999 becomes
    // 200 cents and reads "DOS Y 00/100 SOLES", never "UNO Y 100/100".
    const long long cents = std::llround(std::fabs(amount) * 100.0);
    long long whole = cents / 100;
    std::string words;
    // With no whole soles the three groups below are all zero and add nothing, so 0.50 reads "CERO
    // Y 50/100 SOLES".
    if (whole == 0)
        words = "CERO";
    const long long millions = whole / 1000000;
    const int thousands = static_cast<int>((whole / 1000) % 1000);
    const int rest = static_cast<int>(whole % 1000);
    if (millions > 0) {
        // One million is singular. From a thousand millions on, the count is written in digits, as
        // small only handles numbers below 1000: 1500000000 gives "1500 MILLONES".
        words += millions == 1 ? std::string("UN MILLÓN")
                               : (millions < 1000 ? beforeNoun(small(static_cast<int>(millions))) : std::to_string(millions)) +
                                     " MILLONES";
    }
    if (thousands > 0) {
        if (!words.empty())
            words += " ";
        // One thousand is just "MIL", without "UN" before it.
        words += thousands == 1 ? std::string("MIL") : beforeNoun(small(thousands)) + " MIL";
    }
    if (rest > 0) {
        if (!words.empty())
            words += " ";
        words += small(rest);
    }
    char centsText[8];
    std::snprintf(centsText, sizeof centsText, "%02lld", cents % 100);
    return words + " Y " + centsText + "/100 SOLES";
}

// Positions are in points. The issuer, the receipt box and the footer have fixed places; the
// customer, items, totals and legend follow one another through y.
std::string renderInvoicePdf(const InvoiceDocument& doc) {
    HaruDocument document;
    HPDF_Doc pdf = document.get();
    if (!pdf)
        throw std::runtime_error("cannot create the PDF");
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "Sanvira");
    // The title passes through the WinAnsi conversion because it holds accented letters and is
    // handed to libharu as single-byte text.
    HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, pdftext::toWinAnsi(QString::fromStdString(std::string(kindTitle(doc.documentType)) + " " + doc.number)).constData());

    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    HPDF_Page_SetLineWidth(page, 0.8f);
    Writer w(document, page);

    // The left and right margins; the rules, the amounts column and the receipt box all end at
    // 555.
    const float left = 40, right = 555;
    float textLeft = left;
    if (HPDF_Image logo = doc.logoDataUri.empty() ? nullptr : loadLogo(document, doc.logoDataUri)) {
        const float iw = static_cast<float>(HPDF_Image_GetWidth(logo));
        const float ih = static_cast<float>(HPDF_Image_GetHeight(logo));
        // Fits the longer side to 64 points and keeps the proportions: a 256 by 128 logo is scaled
        // by 0.25 to 64 by 32.
        const float scale = 64.0f / std::max(iw, ih);
        HPDF_Page_DrawImage(page, logo, left, 748, iw * scale, ih * scale);
        // Leaves 12 points between a logo of full width and the issuer's text; without a logo the
        // text starts at the margin.
        textLeft = left + 76;
    }

    // Issuer.
    const std::string tradeName = doc.issuerTradeName.empty() ? doc.issuerLegalName : doc.issuerTradeName;
    w.text(textLeft, 795, tradeName, 14, true);
    w.text(textLeft, 779, doc.issuerLegalName, 9);
    float y = 766;
    // The width shrinks as textLeft moves right, so the address always ends by x = 370, where the
    // receipt box begins: with a logo, 116 + 254 = 370.
    for (const std::string& l : w.wrap(doc.issuerAddress, 9, 330 - textLeft + left)) {
        w.text(textLeft, y, l, 9);
        y -= 12;
    }

    // The box every Peruvian receipt carries: RUC, kind and number.
    w.box(370, 735, 185, 75);
    // 462.5 is the middle of the box, 370 + 185 / 2.
    w.centre(462.5f, 790, "R.U.C. N° " + doc.issuerRuc, 11, true);
    w.centre(462.5f, 770, kindTitle(doc.documentType), 10, true);
    w.centre(462.5f, 748, doc.number, 13, true);

    // Customer.
    y = 700;
    w.text(left, y, "Fecha de emisión:", 10, true);
    w.text(left + 110, y, doc.issueDate, 10);
    y -= 16;
    w.text(left, y, doc.clientDocumentType == "6" ? "Razón social:" : "Cliente:", 10, true);
    w.text(left + 110, y, doc.clientName, 10);
    y -= 16;
    w.text(left, y, std::string(clientDocLabel(doc.clientDocumentType)) + ":", 10, true);
    w.text(left + 110, y, doc.clientDocumentNumber, 10);
    // y has come down two steps of 16 since the issue date, so adding 32 puts the currency back on
    // that first line.
    w.text(380, y + 32, "Moneda:", 10, true);
    w.text(440, y + 32, "SOLES (PEN)", 10);

    // Items: one line, the service charged.
    y -= 30;
    const float head = y;
    w.line(left, head + 14, right, head + 14);
    w.text(left + 4, head, "Cant.", 9, true);
    w.text(left + 50, head, "Descripción", 9, true);
    w.right(470, head, "P. unitario", 9, true);
    w.right(right - 4, head, "Importe", 9, true);
    w.line(left, head - 6, right, head - 6);
    y = head - 22;
    w.text(left + 4, y, "1", 9);
    // The quantity is fixed at 1, so the unit price and the amount are the same total.
    w.right(470, y, money(doc.total), 9);
    w.right(right - 4, y, money(doc.total), 9);
    const std::string description = doc.description.empty() ? std::string("Servicio de atención médica") : doc.description;
    // The wrapped lines start beside the figures and move y down, so a long description pushes the
    // rule and the totals below it.
    for (const std::string& l : w.wrap(description, 9, 330)) {
        w.text(left + 50, y, l, 9);
        y -= 12;
    }
    y -= 4;
    w.line(left, y, right, y);

    // Totals.
    y -= 20;
    // Captures y by reference: each call prints one row and lowers the cursor for the next, so the
    // calls must stay in printing order.
    auto totalLine = [&](const std::string& label, double value, bool bold) {
        w.right(450, y, label, 10, bold);
        w.right(right - 4, y, "S/ " + money(value), 10, bold);
        y -= 16;
    };
    // The three amounts are printed as the caller gives them; nothing is added up or checked
    // against the total here.
    totalLine("Op. gravada:", doc.valorVenta, false);
    totalLine("IGV (18%):", doc.igv, false);
    totalLine("Importe total:", doc.total, true);

    y -= 10;
    for (const std::string& l : w.wrap("SON: " + amountInWords(doc.total), 9, right - left)) {
        w.text(left, y, l, 9, true);
        y -= 12;
    }

    const std::string kind = doc.documentType == "01" ? "Factura Electrónica" : "Boleta de Venta Electrónica";
    w.centre(297.5f, 80, "Representación impresa de la " + kind, 8);
    // The beta field starts out true, so the notice is printed unless the caller clears it.
    if (doc.beta)
        w.centre(297.5f, 68, "Emitido en el ambiente de pruebas (beta) de SUNAT: sin valor tributario.", 8);

    // The results of the drawing calls above are not checked one by one; a failure among them is
    // picked up here, before saving.
    if (document.failed())
        throw std::runtime_error("the receipt PDF could not be drawn");
    const std::optional<QByteArray> bytes = document.save();
    if (!bytes)
        throw std::runtime_error("the receipt PDF could not be written");
    return bytes->toStdString();
}

} // namespace sanvira::server::rest
