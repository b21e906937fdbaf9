/*
 * Turns a prescription's JSON records into an A4 PDF, held in memory and optionally written to an
 * owner-only file. Data passes through three stages: PrescriptionContent::from picks the texts and
 * their fallbacks, Layout places them as drawing operations on pages, and build replays those
 * operations through libharu. Text is converted to Windows-1252 bytes before it is measured, so
 * the widths used for wrapping are those of the bytes drawn. Layout needs the font metrics first,
 * and the pages are drawn only once their total is known. Failures reach the caller as
 * ClientException.
 */
#include "services/PrescriptionPdfService.h"

#include "domain/Formats.h"
#include "net/Errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <hpdf.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// ---- text in the fonts' encoding

// Windows-1252 bytes 0x80-0x9F and the characters they stand for.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> kWinAnsiExtra{{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
    {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
    {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
    {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

// Plain forms the compatibility decomposition does not give.
constexpr std::array<std::pair<char32_t, const char*>, 17> kPlainForms{{
    {0x2264, "<="}, {0x2265, ">="}, {0x2260, "<>"}, {0x2248, "~"},   {0x2192, "->"}, {0x2190, "<-"},
    {0x2212, "-"},  {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},   {0x2015, "\x97"}, {0x2032, "'"},
    {0x2033, "\""}, {0x2044, "/"},  {0x2215, "/"},  {0x03BC, "\xB5"}, {0x2219, "\xB7"},
}};

// Checked before appendDirect, because the soft hyphen U+00AD lies below 0x100 and would otherwise
// be printed as a visible byte.
bool isZeroWidth(char32_t cp) {
    return cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x2060 || cp == 0xFEFF || cp == 0x00AD;
}

// Appends the byte of a character the encoding has; false when it has none.
bool appendDirect(QByteArray& out, char32_t cp) {
    // Code points 0x80 to 0x9F are control characters in Unicode, not the Windows-1252 characters
    // with those byte values, so they become a blank too. NUL is also replaced here, which matters
    // because the bytes later reach libharu as a C string that ends at the first zero.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
        out.append(' ');
        return true;
    }
    // From 0xA0 to 0xFF both encodings agree, as do the printable ASCII codes: é is U+00E9 and
    // byte 0xE9.
    if (cp < 0x100) {
        out.append(char(cp));
        return true;
    }
    for (const auto& [c, byte] : kWinAnsiExtra)
        if (c == cp) {
            out.append(char(byte));
            return true;
        }
    return false;
}

// The byte of the character, or its plain form from the table.
bool appendSimple(QByteArray& out, char32_t cp) {
    if (appendDirect(out, cp))
        return true;
    for (const auto& [c, plain] : kPlainForms)
        if (c == cp) {
            out.append(plain);
            return true;
        }
    return false;
}

// Tries the exact byte, then the table's plain form, then the decomposed form, and ends with a
// question mark. For example U+2153 (one third) decomposes to 1, U+2044 and 3, and the table turns
// the middle part into a slash, giving "1/3".
void appendWinAnsi(QByteArray& out, char32_t cp) {
    if (isZeroWidth(cp) || appendSimple(out, cp))
        return;
    if (QChar::category(cp) == QChar::Mark_NonSpacing) // a lone accent: its letter is already out
        return;
    // The compatibility form: subscript and superscript digits, ligatures, odd spaces, accented
    // letters of other alphabets without their accent.
    const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
    QByteArray plain;
    bool missing = false;
    for (char32_t part : decomposed.toUcs4()) {
        if (QChar::category(part) == QChar::Mark_NonSpacing || isZeroWidth(part))
            continue;
        // A part equal to cp means there was nothing to decompose, and cp has already failed
        // appendSimple. One unprintable part rejects the whole character, so a half-converted form
        // is not printed.
        if (part == cp || !appendSimple(plain, part)) {
            missing = true;
            break;
        }
    }
    // An empty result means only marks or zero-width parts were left; the question mark shows that
    // a character was there.
    if (missing || plain.isEmpty())
        out.append('?');
    else
        out.append(plain);
}

// ---- page geometry (points)

constexpr float kPageWidth = 595.276f;
// PDF coordinates start at the bottom left and y grows upwards, so kTop (801.89) is greater than
// kBottom (40) and content moves down by subtracting. The usable width is 595.276 - 80 = 515.276.
// The page size must agree with the A4 size set in build.
constexpr float kPageHeight = 841.89f;
constexpr float kMargin = 40;
constexpr float kLeft = kMargin;
constexpr float kRight = kPageWidth - kMargin;
constexpr float kTop = kPageHeight - kMargin;
constexpr float kBottom = kMargin;
constexpr float kWidth = kRight - kLeft;
// Length of the line to sign on, and also the least width of the signature block; longer texts
// widen the block until they wrap at kSignatureMaxWidth.
constexpr float kSignatureLine = 200;
constexpr float kSignatureMaxWidth = 300;

struct Rgb {
    float r, g, b;
};
constexpr Rgb kBlack{0, 0, 0};
// Channels are fractions from 0 to 1, the range libharu's colour calls take.
constexpr Rgb kTeal{0x00 / 255.f, 0x79 / 255.f, 0x6B / 255.f};
constexpr Rgb kSignatureGrey{0x42 / 255.f, 0x42 / 255.f, 0x42 / 255.f};
constexpr Rgb kFooterGrey{0x75 / 255.f, 0x75 / 255.f, 0x75 / 255.f};

struct Style {
    float size = 12;
    bool bold = false;
    Rgb color = kBlack;
};

// A line of text takes 1.2 times its size; the baseline sits half the leading plus Helvetica's
// ascender (0.718 em) below the line's top.
float lineHeight(float size) {
    return size * 1.2f;
}
// At size 12 a line is 14.4 points high and its baseline lies 10.266 below the top.
float baselineOffset(float size) {
    return size * (0.1375f + 0.718f);
}

// Text already in the font's encoding; x is its left edge and y its baseline, not its top.
struct TextOp {
    float x, y;
    QByteArray text;
    Style style;
};
struct RuleOp {
    float x1, x2, y, thickness;
    Rgb color;
};
// What to draw on one page, recorded instead of drawn at once because the "Página n de m" text
// needs the final page count.
struct Page {
    std::vector<TextOp> texts;
    std::vector<RuleOp> rules;
};

// Advance widths of the two fonts, in thousandths of the size, per byte.
struct Metrics {
    // Entry 0 stays zero: build fills the tables from byte 1, and toWinAnsi produces no zero byte.
    std::array<float, 256> regular{};
    std::array<float, 256> bold{};

    // The cast to unsigned char is needed where char is signed: é is byte 0xE9, which would
    // otherwise be a negative index. Kerning is not counted, so a text's width is the plain sum of
    // its bytes.
    float width(const QByteArray& text, const Style& s) const {
        const auto& table = s.bold ? bold : regular;
        float w = 0;
        for (char c : text)
            w += table[static_cast<unsigned char>(c)];
        return w * s.size / 1000;
    }
    float width(char c, const Style& s) const {
        return (s.bold ? bold : regular)[static_cast<unsigned char>(c)] * s.size / 1000;
    }
};

// Lines no wider than maxWidth; the text's own line breaks are kept, and blanks that lead a line
// (an indented dose) stay. A word wider than the line is cut.
std::vector<QByteArray> wrap(const QString& text, const Style& style, float maxWidth, const Metrics& m) {
    QString t = text;
    // The pairs go first; replacing the lone carriage return first would turn one Windows line
    // break into two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Expanded before encoding, since toWinAnsi would shrink a tab to a single blank and lose the
    // indent.
    t.replace(QLatin1Char('\t'), QLatin1String("    "));
    std::vector<QByteArray> out;
    const float space = m.width(' ', style);
    for (const QString& paragraph : t.split(QLatin1Char('\n'))) {
        // Encoded before measuring because one character can become several bytes, and both the
        // width tables and the cuts work per byte.
        const QByteArray bytes = PrescriptionPdfService::toWinAnsi(paragraph);
        QByteArray line;
        float lineWidth = 0;
        bool first = true;
        // Splitting on single blanks yields empty words for leading or repeated blanks. Each still
        // adds its blank below, which is how an indent survives.
        for (const QByteArray& word : bytes.split(' ')) {
            const float wordWidth = m.width(word, style);
            // The blank at a break is dropped. An empty line is not pushed here: after one leading
            // blank an overlong word stays on the line, and the loop below cuts it.
            if (!first && lineWidth + space + wordWidth > maxWidth && !line.isEmpty()) {
                out.push_back(line);
                line = word;
                lineWidth = wordWidth;
            } else {
                if (!first) {
                    line.append(' ');
                    lineWidth += space;
                }
                line.append(word);
                lineWidth += wordWidth;
            }
            first = false;
            // Repeats because a long word may fill several lines. The remainder stays in line, so
            // the next word can follow it. Stopping at one byte ends the loop even when a single
            // glyph is wider than maxWidth.
            while (lineWidth > maxWidth && line.size() > 1) {
                qsizetype cut = 0;
                float w = 0;
                while (cut < line.size() && w + m.width(line[cut], style) <= maxWidth)
                    w += m.width(line[cut++], style);
                // Takes at least one byte, so every pass shortens the line.
                cut = std::max<qsizetype>(cut, 1);
                out.push_back(line.left(cut));
                line = line.mid(cut);
                lineWidth = m.width(line, style);
            }
        }
        // Also pushed when empty: a blank line in the text keeps its height, and an empty text
        // gives one empty line. Callers that want no space for a missing text must test for it
        // first.
        out.push_back(line);
    }
    return out;
}

// One piece of the flowing content.
struct Element {
    // The kind decides which of the fields below are used. The height counts for all four, since
    // it is how far the cursor moves down.
    enum Kind { Line, Gap, Rule, PatientRow } kind = Line;
    QByteArray text;
    Style style;
    float height = 0;
    bool keepWithNext = false; // a heading stays with the first line under it
    float thickness = 0;       // Rule
    std::vector<std::pair<QByteArray, Style>> left; // PatientRow: name and document lines

    static Element line(QByteArray text, const Style& style, bool heading) {
        Element e;
        e.text = std::move(text);
        e.style = style;
        e.height = lineHeight(style.size);
        e.keepWithNext = heading;
        return e;
    }
    static Element gap(float height) {
        Element e;
        e.kind = Gap;
        e.height = height;
        return e;
    }
    static Element rule(float thickness) {
        Element e;
        e.kind = Rule;
        // The space taken is 16 points whatever the thickness; draw puts the stroke in the middle
        // of it.
        e.height = 16;
        e.thickness = thickness;
        return e;
    }
};

// Places the elements from top to bottom, with m_y as the top edge of the next one. Content and
// metrics are held by reference and must outlive the object. The finished pages are moved out by
// run, so a Layout serves for one run.
class Layout {
public:
    Layout(const PrescriptionContent& c, const Metrics& m) : m_c(c), m_m(m) {
        m_date = PrescriptionPdfService::toWinAnsi(DateFormat::dayMonthYear(c.madeAt.date()));
    }

    std::vector<Page> run() {
        m_pages.emplace_back();
        m_y = kTop;
        place(firstPageHead());
        place(body());
        placeFoot();
        return std::move(m_pages);
    }

private:
    const PrescriptionContent& m_c;
    const Metrics& m_m;
    QByteArray m_date;
    std::vector<Page> m_pages;
    float m_y = kTop;

    // Shared by the width, height and drawing of the date, which must agree for it to end exactly
    // at the right margin.
    static constexpr Style kDateStyle{11};

    // Room kept at the foot of a page the content continues from, for its page number.
    static float continuedBottom() { return kBottom + lineHeight(8) + 8; }

    // A heading that wraps has the flag on each of its lines, so each one is kept with the line
    // after it, and the last with the first line of the section's text.
    void addLines(std::vector<Element>& out, const QString& text, const Style& style, float width = kWidth,
                  bool heading = false) {
        for (QByteArray& l : wrap(text, style, width, m_m))
            out.push_back(Element::line(std::move(l), style, heading));
    }
    static Element gap(float h) { return Element::gap(h); }
    static Element rule(float thickness) { return Element::rule(thickness); }

    // The left column is narrowed by the date's width and 16 points, so a long name wraps instead
    // of running into the date. The row is as high as the taller column: a one-line name and
    // document line take 14.4 + 13.2 = 27.6 points against 13.2 for the date.
    Element patientRow(bool withDocument) const {
        Element row;
        row.kind = Element::PatientRow;
        const float width = kWidth - m_m.width(m_date, kDateStyle) - 16;
        const Style name{12};
        for (QByteArray& l : wrap(QStringLiteral("Paciente: ") + m_c.patientName, name, width, m_m))
            row.left.emplace_back(std::move(l), name);
        if (withDocument) {
            const Style doc{11};
            for (QByteArray& l : wrap(m_c.documentLine, doc, width, m_m))
                row.left.emplace_back(std::move(l), doc);
        }
        float leftHeight = 0;
        for (const auto& [text, style] : row.left)
            leftHeight += lineHeight(style.size);
        row.height = std::max(leftHeight, lineHeight(kDateStyle.size));
        return row;
    }

    std::vector<Element> firstPageHead() {
        std::vector<Element> out;
        addLines(out, m_c.clinicName, Style{20, true});
        out.push_back(gap(4));
        addLines(out, QStringLiteral("RECETA MÉDICA"), Style{14, false, kTeal});
        out.push_back(rule(2));
        out.push_back(gap(12));
        out.push_back(patientRow(true));
        out.push_back(gap(16));
        return out;
    }

    // Sections without text are left out together with their heading and gap. The code line
    // belongs to the diagnosis section and is printed only when there is a diagnosis.
    std::vector<Element> body() {
        std::vector<Element> out;
        if (m_c.vitalsLine) {
            addLines(out, QStringLiteral("Signos vitales"), Style{10, true}, kWidth, true);
            addLines(out, *m_c.vitalsLine, Style{9});
            out.push_back(gap(12));
        }
        if (!m_c.diagnosis.isEmpty()) {
            addLines(out, QStringLiteral("Diagnóstico"), Style{12, true}, kWidth, true);
            addLines(out, m_c.diagnosis, Style{12});
            if (!m_c.codeLine.isEmpty())
                addLines(out, m_c.codeLine, Style{10});
            out.push_back(gap(12));
        }
        if (!m_c.prescription.isEmpty()) {
            addLines(out, QStringLiteral("Rp./"), Style{14, true}, kWidth, true);
            addLines(out, m_c.prescription, Style{12});
            out.push_back(gap(12));
        }
        if (!m_c.instructions.isEmpty()) {
            addLines(out, QStringLiteral("Indicaciones"), Style{12, true}, kWidth, true);
            addLines(out, m_c.instructions, Style{12});
        }
        return out;
    }

    // A new page headed by the patient's name and the date.
    void newPage() {
        m_pages.emplace_back();
        m_y = kTop;
        // These use draw and not place, because place could call newPage again from here.
        draw(patientRow(false));
        draw(rule(1));
        m_y -= 8;
    }

    void place(const std::vector<Element>& elements) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            // A gap does not start a page. It may push the cursor below the limit, and the next
            // element then causes the break.
            if (e.kind == Element::Gap) {
                m_y -= e.height;
                continue;
            }
            // The limit is 40 + 9.6 + 8 = 57.6. A heading of size 12 followed by a line of size 12
            // needs 28.8 points, so it moves to a new page once m_y is below 86.4.
            float need = e.height;
            if (e.keepWithNext && i + 1 < elements.size())
                need += elements[i + 1].height;
            // Once on a fresh page an element is drawn whatever its size, so nothing loops.
            if (m_y - need < continuedBottom())
                newPage();
            draw(e);
        }
    }

    // Records the element at the cursor and then moves the cursor past it. It does not check for
    // room; that is the caller's part.
    void draw(const Element& e) {
        Page& page = m_pages.back();
        switch (e.kind) {
        case Element::Gap:
            break;
        case Element::Line:
            // An empty line adds no operation but still takes its height below.
            if (!e.text.isEmpty())
                page.texts.push_back({kLeft, m_y - baselineOffset(e.style.size), e.text, e.style});
            break;
        case Element::Rule:
            page.rules.push_back({kLeft, kRight, m_y - e.height / 2, e.thickness, kBlack});
            break;
        // Both columns are centred vertically in the row. In a row of 27.6 points the date's 13.2
        // point line starts 7.2 below the top. The height is summed again because e.height may be
        // that of the date.
        case Element::PatientRow: {
            float leftHeight = 0;
            for (const auto& [text, style] : e.left)
                leftHeight += lineHeight(style.size);
            float y = m_y - (e.height - leftHeight) / 2;
            for (const auto& [text, style] : e.left) {
                if (!text.isEmpty())
                    page.texts.push_back({kLeft, y - baselineOffset(style.size), text, style});
                y -= lineHeight(style.size);
            }
            const float dateTop = m_y - (e.height - lineHeight(kDateStyle.size)) / 2;
            page.texts.push_back({kRight - m_m.width(m_date, kDateStyle), dateTop - baselineOffset(kDateStyle.size),
                                  m_date, kDateStyle});
            break;
        }
        }
        m_y -= e.height;
    }

    // The rule, the signature block and the footer, at the foot of the last page.
    void placeFoot() {
        // The signature is wrapped and measured before anything is drawn, since its height decides
        // whether the foot fits on the current page.
        const Style nameStyle{12, true};
        const Style specialityStyle{10};
        const Style cmpStyle{9};
        const Style footerStyle{8, false, kFooterGrey};
        std::vector<std::pair<QByteArray, Style>> signature;
        for (QByteArray& l : wrap(m_c.signatureName, nameStyle, kSignatureMaxWidth, m_m))
            signature.emplace_back(std::move(l), nameStyle);
        // Tested first because wrap returns one empty line for an empty text, which would leave a
        // hole in the block.
        if (!m_c.speciality.isEmpty())
            for (QByteArray& l : wrap(m_c.speciality, specialityStyle, kSignatureMaxWidth, m_m))
                signature.emplace_back(std::move(l), specialityStyle);
        for (QByteArray& l : wrap(m_c.cmpLine, cmpStyle, kSignatureMaxWidth, m_m))
            signature.emplace_back(std::move(l), cmpStyle);

        float signatureHeight = 0;
        float blockWidth = kSignatureLine;
        for (const auto& [text, style] : signature) {
            signatureHeight += lineHeight(style.size);
            blockWidth = std::max(blockWidth, m_m.width(text, style));
        }
        // From the top: the rule's 16 points, 24 blank, the 1 point signing line, 6 blank, the
        // signature texts, 8 blank and the footer line. With one line each of sizes 12, 10 and 9
        // that is 55 + 37.2 + 9.6 = 101.8. The steps of y below must add up to the same sum.
        const float footHeight = 16 + 24 + 1 + 6 + signatureHeight + 8 + lineHeight(8);
        // Measured against kBottom, not continuedBottom: the footer text and the page number share
        // the bottom line, one at the left and one at the right, so no extra room is kept.
        if (m_y - footHeight < kBottom)
            newPage();

        Page& page = m_pages.back();
        // Counted up from the bottom margin and not from m_y, so the foot sits at the bottom
        // however short the content is.
        float y = kBottom + footHeight;
        page.rules.push_back({kLeft, kRight, y - 8, 1, kBlack});
        y -= 16 + 24;
        // The block ends at the right margin and its texts and line share this centre. At the
        // least width of 200 it is 555.276 - 100 = 455.276.
        const float centre = kRight - blockWidth / 2;
        page.rules.push_back({centre - kSignatureLine / 2, centre + kSignatureLine / 2, y - 0.5f, 1, kSignatureGrey});
        y -= 1 + 6;
        for (const auto& [text, style] : signature) {
            page.texts.push_back({centre - m_m.width(text, style) / 2, y - baselineOffset(style.size), text, style});
            y -= lineHeight(style.size);
        }
        y -= 8;
        page.texts.push_back({kLeft, y - baselineOffset(8),
                              PrescriptionPdfService::toWinAnsi(QStringLiteral("Documento generado por Sanvira · Perú")),
                              footerStyle});
    }
};

// ---- libharu

// libharu reports errors through this handler; it only records the first, so nothing jumps
// across C frames and the caller turns it into an exception.
struct HaruError {
    HPDF_STATUS status = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// Called by libharu with the pointer given to HPDF_New. Later errors are ignored because they are
// often only consequences of the first.
void onHaruError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* e = static_cast<HaruError*>(user);
    if (e->status == HPDF_OK) {
        e->status = error;
        e->detail = detail;
    }
}

// The status is shown as at least four hex digits and the detail in decimal: status 0x1025 with
// detail 0 reads "0x1025/0".
[[noreturn]] void fail(const HaruError& e) {
    throw ClientException(QStringLiteral("No se pudo generar la receta (error PDF 0x%1/%2)")
                              .arg(qulonglong(e.status), 4, 16, QLatin1Char('0'))
                              .arg(qulonglong(e.detail)));
}

// Must follow a group of libharu calls, because a failed call only leaves its mark in HaruError
// and execution goes on.
void check(const HaruError& e) {
    if (e.status != HPDF_OK)
        fail(e);
}

} // namespace

// Gathers the texts to print, so the layout needs no knowledge of JSON keys. Missing names get a
// generic wording, and older or alternative keys are not merged: one value is chosen for each
// text.
PrescriptionContent PrescriptionContent::from(const std::optional<QString>& clinicName, const Json& patient,
                                              const Json& doctor, const Json& record, const QDateTime& now) {
    // Separates an absent value from an empty one: value_or falls back only when isAbsent reports
    // the key as absent, so a present but empty text is kept as it is.
    auto present = [](const Json& object, std::string_view key) -> std::optional<QString> {
        if (json::isAbsent(object, key))
            return std::nullopt;
        return json::text(object, key);
    };
    PrescriptionContent c;
    c.clinicName = clinicName ? *clinicName : present(doctor, "clinicName").value_or(QStringLiteral("Consultorio médico"));
    c.patientName = present(patient, "nombre").value_or(QStringLiteral("Paciente"));
    c.documentLine = present(patient, "documentType").value_or(QStringLiteral("DNI")) + QStringLiteral(": ") +
                     json::text(patient, "documentNumber");
    if (auto firma = present(doctor, "firmaMedico"))
        c.signatureName = *firma;
    else
        c.signatureName = present(doctor, "nombre").value_or(QStringLiteral("Médico tratante"));
    c.speciality = json::text(doctor, "especialidad");
    // An empty number prints as a row of underscores, so the line keeps its place in the signature
    // block.
    const QString cmp = json::text(doctor, "cmp");
    c.cmpLine = QStringLiteral("CMP N.° ") + (cmp.isEmpty() ? QStringLiteral("___________") : cmp);
    c.diagnosis = present(record, "analisis").value_or(json::text(record, "diagnostico"));
    c.prescription = present(record, "prescripcion").value_or(json::text(record, "tratamiento"));
    c.instructions = json::text(record, "indicaciones");
    if (const QString code = json::text(record, "cie10"); !code.isEmpty()) {
        c.codeLine = QStringLiteral("CIE-10: ") + code;
        if (const QString desc = json::text(record, "cie10Descripcion"); !desc.isEmpty())
            c.codeLine += QStringLiteral(" — ") + desc;
    }
    // The dereference below relies on isAbsent having ruled out a missing member.
    if (!json::isAbsent(record, "vitals")) {
        const Json& v = *json::member(record, "vitals");
        if (!v.is_object())
            throw ClientException(QStringLiteral("Los signos vitales de la consulta no son válidos"));
        // An empty object leaves vitalsLine unset, and body then prints no heading for it.
        if (!v.empty())
            c.vitalsLine = PrescriptionPdfService::vitalsLine(v);
    }
    c.madeAt = now;
    return c;
}

QByteArray PrescriptionPdfService::toWinAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Composed first, so a letter typed with a separate accent keeps it.
    for (char32_t cp : text.normalized(QString::NormalizationForm_C).toUcs4())
        appendWinAnsi(out, cp);
    return out;
}

QString PrescriptionPdfService::vitalsLine(const Json& vitals) {
    struct Piece {
        const char* key;
        const char* before;
        const char* after;
    };
    // The order here is the printed order, whatever the order in the JSON. The subscript in the
    // last label has no Windows-1252 byte; toWinAnsi prints it as a plain 2.
    static constexpr std::array<Piece, 7> kPieces{{{"pesoKg", "Peso ", " kg"},
                                                   {"tallaCm", "Talla ", " cm"},
                                                   {"imc", "IMC ", ""},
                                                   {"presionArterial", "PA ", ""},
                                                   {"fc", "FC ", " lpm"},
                                                   {"temperatura", "T ", " °C"},
                                                   {"spo2", "SpO₂ ", "%"}}};
    QStringList pieces;
    for (const Piece& p : kPieces)
        if (json::member(vitals, p.key))
            pieces << QString::fromUtf8(p.before) + json::text(vitals, p.key) + QString::fromUtf8(p.after);
    return pieces.join(QStringLiteral(" · "));
}

// Replaces characters one for one, so "A/B C" becomes "A_B_C". With both slashes gone, the name
// stays a single path component. The same name and date give the same file name, which
// writePrivateCopy relies on to replace an older copy.
QString PrescriptionPdfService::fileName(const QString& patientName, const QDate& date) {
    QString name = patientName;
    for (QChar& ch : name) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c < 0x20 || c == 0x7F || QStringView(u"/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    }
    return QStringLiteral("receta_") + name + QLatin1Char('_') + DateFormat::compactDate(date) + QStringLiteral(".pdf");
}

PrescriptionPdf PrescriptionPdfService::build(const std::optional<QString>& clinicName, const Json& patient,
                                              const Json& doctor, const Json& record, const QDateTime& now) {
    return build(PrescriptionContent::from(clinicName, patient, doctor, record, now));
}

PrescriptionPdf PrescriptionPdfService::build(const PrescriptionContent& content) {
    // Declared before the document so that it is destroyed after it; libharu keeps the pointer for
    // as long as the document lives.
    HaruError error;
    // Frees the document on every way out, including the exceptions below. Fonts and pages belong
    // to it and need no release of their own.
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> holder(HPDF_New(onHaruError, &error),
                                                                                   &HPDF_Free);
    HPDF_Doc pdf = holder.get();
    if (!pdf)
        throw ClientException(QStringLiteral("No se pudo generar la receta"));
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "Sanvira");
    HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, toWinAnsi(QStringLiteral("Receta médica")).constData());
    // The encoding must match the bytes toWinAnsi produces, otherwise accented letters would be
    // drawn as other glyphs.
    HPDF_Font regular = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    HPDF_Font bold = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
    // Checked before the fonts are used, since a failed lookup gives no usable handle.
    check(error);

    Metrics metrics;
    for (int b = 1; b < 256; ++b) {
        const auto byte = static_cast<HPDF_BYTE>(b);
        metrics.regular[std::size_t(b)] = float(HPDF_Font_TextWidth(regular, &byte, 1).width);
        metrics.bold[std::size_t(b)] = float(HPDF_Font_TextWidth(bold, &byte, 1).width);
    }
    check(error);

    // The layout is complete before the first page is added, which gives the total for the page
    // numbers.
    const std::vector<Page> pages = Layout(content, metrics).run();
    const int count = int(pages.size());
    for (int n = 0; n < count; ++n) {
        const Page& p = pages[std::size_t(n)];
        HPDF_Page page = HPDF_AddPage(pdf);
        check(error);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        // Lines are drawn before BeginText because PDF does not allow path drawing inside a text
        // object.
        for (const RuleOp& r : p.rules) {
            HPDF_Page_SetLineWidth(page, r.thickness);
            HPDF_Page_SetRGBStroke(page, r.color.r, r.color.g, r.color.b);
            HPDF_Page_MoveTo(page, r.x1, r.y);
            HPDF_Page_LineTo(page, r.x2, r.y);
            HPDF_Page_Stroke(page);
        }
        std::vector<TextOp> texts = p.texts;
        // A single page carries no number. On longer documents it goes on the bottom line, where
        // continuedBottom kept the room.
        if (count > 1) {
            const Style style{8, false, kFooterGrey};
            const QByteArray number = toWinAnsi(QStringLiteral("Página %1 de %2").arg(n + 1).arg(count));
            texts.push_back({kRight - metrics.width(number, style), kBottom + lineHeight(8) - baselineOffset(8), number,
                             style});
        }
        HPDF_Page_BeginText(page);
        for (const TextOp& t : texts) {
            HPDF_Page_SetFontAndSize(page, t.style.bold ? bold : regular, t.style.size);
            HPDF_Page_SetRGBFill(page, t.style.color.r, t.style.color.g, t.style.color.b);
            HPDF_Page_TextOut(page, t.x, t.y, t.text.constData());
        }
        HPDF_Page_EndText(page);
        check(error);
    }

    if (HPDF_SaveToStream(pdf) != HPDF_OK)
        fail(error);
    check(error);
    // Rewinds the stream, so that reading starts at the first byte.
    HPDF_ResetStream(pdf);
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(pdf)), Qt::Uninitialized);
    auto size = static_cast<HPDF_UINT32>(bytes.size());
    // Reaching the end of the stream can be reported as a status other than HPDF_OK, so that alone
    // is no failure; it counts as one only when nothing was read. On return size holds the bytes
    // delivered, and the buffer is cut to that.
    if (HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) != HPDF_OK && size == 0)
        fail(error);
    bytes.resize(qsizetype(size));

    PrescriptionPdf out;
    out.bytes = std::move(bytes);
    out.fileName = fileName(content.patientName, content.madeAt.date());
    out.pageCount = count;
    return out;
}

QString PrescriptionPdfService::privateFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recetas");
}

// Returns the path of the written file. Any step that fails throws the same message, so the caller
// does not learn which one it was.
QString PrescriptionPdfService::writePrivateCopy(const PrescriptionPdf& pdf, const QString& folder) {
    // A folder needs the execute permission to be entered; the file itself is created below
    // without it.
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString failure = QStringLiteral("No se pudo guardar la receta");
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerOnly))
        throw ClientException(failure);
    const QString path = QDir(folder).filePath(pdf.fileName);
    // A new file is created owner-only from the start; an older copy is replaced, not reused.
    QFile::remove(path);
    QFile file(path);
    // NewOnly makes the open fail if a file is still there, for instance because the removal did
    // not work. A short write, as on a full disk, counts as a failure, and flush brings out errors
    // that buffering would hide until the file closes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(pdf.bytes) != pdf.bytes.size() || !file.flush()) {
        // Keeps a half-written prescription from staying in the folder under its final name.
        file.remove();
        throw ClientException(failure);
    }
    return path;
}
