#include "documents/PrescriptionPdfService.h"

#include "domain/Formats.h"
#include "net/Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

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

bool isZeroWidth(char32_t cp) {
    return cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x2060 || cp == 0xFEFF || cp == 0x00AD;
}

// Appends the byte of a character the encoding has; false when it has none.
bool appendDirect(QByteArray& out, char32_t cp) {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
        out.append(' ');
        return true;
    }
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

// False when the character could only be written as "?".
bool appendWinAnsi(QByteArray& out, char32_t cp) {
    if (isZeroWidth(cp) || appendSimple(out, cp))
        return true;
    if (QChar::category(cp) == QChar::Mark_NonSpacing) // a lone accent: its letter is already out
        return true;
    // The compatibility form: subscript and superscript digits, ligatures, odd spaces, accented
    // letters of other alphabets without their accent.
    const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
    QByteArray plain;
    bool missing = false;
    for (char32_t part : decomposed.toUcs4()) {
        if (QChar::category(part) == QChar::Mark_NonSpacing || isZeroWidth(part))
            continue;
        if (part == cp || !appendSimple(plain, part)) {
            missing = true;
            break;
        }
    }
    if (missing || plain.isEmpty()) {
        out.append('?');
        return false;
    }
    out.append(plain);
    return true;
}

QByteArray winAnsi(const QString& text, bool* lossless = nullptr) {
    QByteArray out;
    out.reserve(text.size());
    bool kept = true;
    // Composed first, so a letter typed with a separate accent keeps it.
    for (char32_t cp : text.normalized(QString::NormalizationForm_C).toUcs4())
        kept = appendWinAnsi(out, cp) && kept;
    if (lossless)
        *lossless = kept;
    return out;
}

// The text as UTF-8 for the embedded font: composed, control characters as blanks, zero-width
// characters left out (as in WinAnsi).
QByteArray unicodeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (char32_t cp : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (isZeroWidth(cp))
            continue;
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            cp = U' ';
        out.append(QString::fromUcs4(&cp, 1));
    }
    return out.toUtf8();
}

// ---- page geometry (points)

constexpr float kPageWidth = 595.276f;
constexpr float kPageHeight = 841.89f;
constexpr float kMargin = 40;
constexpr float kLeft = kMargin;
constexpr float kRight = kPageWidth - kMargin;
constexpr float kTop = kPageHeight - kMargin;
constexpr float kBottom = kMargin;
constexpr float kWidth = kRight - kLeft;
constexpr float kSignatureLine = 200;
constexpr float kSignatureMaxWidth = 300;

struct Rgb {
    float r, g, b;
};
constexpr Rgb kBlack{0, 0, 0};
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
float baselineOffset(float size) {
    return size * (0.1375f + 0.718f);
}

// A text in the bytes of the font that draws it: WinAnsi for Helvetica, UTF-8 for the
// embedded Unicode font.
struct Encoded {
    QByteArray bytes;
    bool unicode = false;
    bool isEmpty() const { return bytes.isEmpty(); }
};

struct TextOp {
    float x, y;
    Encoded text;
    Style style;
};
struct RuleOp {
    float x1, x2, y, thickness;
    Rgb color;
};
struct Page {
    std::vector<TextOp> texts;
    std::vector<RuleOp> rules;
};

// libharu reports errors through this handler; it only records the first, so nothing jumps
// across C frames and the caller turns it into an exception.
struct HaruError {
    HPDF_STATUS status = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// libharu's TrueType reader trusts the file and crashes on one that is not a font or is cut
// short, so a file is given to it only when its table directory is whole: a TrueType signature,
// the tables a font needs, each inside the file.
bool looksLikeTrueType(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray head = file.read(12);
    if (head.size() != 12)
        return false;
    auto u16 = [](const QByteArray& b, qsizetype at) {
        return quint32(quint8(b[at])) << 8 | quint32(quint8(b[at + 1]));
    };
    auto u32 = [&](const QByteArray& b, qsizetype at) { return u16(b, at) << 16 | u16(b, at + 2); };
    const quint32 version = u32(head, 0);
    if (version != 0x00010000 && version != 0x74727565) // 1.0 or "true"
        return false;
    const quint32 tables = u16(head, 4);
    if (tables == 0 || tables > 64)
        return false;
    const QByteArray directory = file.read(qint64(tables) * 16);
    if (directory.size() != qsizetype(tables) * 16)
        return false;
    QStringList needed{"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"};
    for (quint32 i = 0; i < tables; ++i) {
        const qsizetype at = qsizetype(i) * 16;
        const quint64 offset = u32(directory, at + 8);
        const quint64 length = u32(directory, at + 12);
        if (offset + length > quint64(size))
            return false;
        needed.removeAll(QString::fromLatin1(directory.mid(at, 4)));
    }
    return needed.isEmpty();
}

// The fonts of one document and their advance widths. Helvetica draws every text WinAnsi can
// hold; a text with a character it cannot hold is drawn whole in the Unicode font, embedded
// (as a subset) the first time such a text comes. Without that font's files, such text is
// written in WinAnsi with "?" as before.
class Fonts {
public:
    Fonts(HPDF_Doc pdf, HaruError& error, PrescriptionFontFiles files)
        : m_pdf(pdf), m_error(error), m_files(std::move(files)) {
        m_regular = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
        m_bold = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
        for (int b = 1; b < 256; ++b) {
            const auto byte = static_cast<HPDF_BYTE>(b);
            m_regularWidths[std::size_t(b)] = float(HPDF_Font_TextWidth(m_regular, &byte, 1).width);
            m_boldWidths[std::size_t(b)] = float(HPDF_Font_TextWidth(m_bold, &byte, 1).width);
        }
    }

    // One paragraph in the given font's encoding.
    static Encoded encode(const QString& text, bool unicode) {
        return unicode ? Encoded{unicodeText(text), true} : Encoded{winAnsi(text), false};
    }
    // Whether `text` goes to the Unicode font: it holds a character WinAnsi would print as "?",
    // and the font could be loaded.
    bool needsUnicode(const QString& text) {
        bool lossless = true;
        winAnsi(text, &lossless);
        return !lossless && unicodeLoaded();
    }

    HPDF_Font font(bool unicode, bool bold) const {
        if (unicode)
            return bold ? m_unicodeBold : m_unicodeRegular;
        return bold ? m_bold : m_regular;
    }

    float width(const QByteArray& text, bool unicode, const Style& s) const {
        if (text.isEmpty())
            return 0;
        if (unicode) {
            const HPDF_TextWidth w = HPDF_Font_TextWidth(font(true, s.bold),
                                                         reinterpret_cast<const HPDF_BYTE*>(text.constData()),
                                                         HPDF_UINT(text.size()));
            return float(w.width) * s.size / 1000;
        }
        const auto& table = s.bold ? m_boldWidths : m_regularWidths;
        float w = 0;
        for (char c : text)
            w += table[static_cast<unsigned char>(c)];
        return w * s.size / 1000;
    }
    float width(const Encoded& text, const Style& s) const { return width(text.bytes, text.unicode, s); }

private:
    bool unicodeLoaded() {
        if (!m_unicodeTried) {
            m_unicodeTried = true;
            load();
        }
        return m_unicodeRegular != nullptr;
    }

    void load() {
        const QByteArray regularPath = QFile::encodeName(m_files.regular);
        const QByteArray boldPath = QFile::encodeName(m_files.bold);
        if (!looksLikeTrueType(m_files.regular))
            return;
        HPDF_UseUTFEncodings(m_pdf);
        const char* regular = HPDF_LoadTTFontFromFile(m_pdf, regularPath.constData(), HPDF_TRUE);
        const char* bold = nullptr;
        if (regular && looksLikeTrueType(m_files.bold))
            bold = HPDF_LoadTTFontFromFile(m_pdf, boldPath.constData(), HPDF_TRUE);
        if (regular)
            m_unicodeRegular = HPDF_GetFont(m_pdf, regular, "UTF-8");
        if (m_unicodeRegular && bold)
            m_unicodeBold = HPDF_GetFont(m_pdf, bold, "UTF-8");
        if (m_error.status != HPDF_OK) {
            // A font file libharu cannot read: the document goes on without it.
            HPDF_ResetError(m_pdf);
            m_error = HaruError{};
            m_unicodeRegular = nullptr;
            m_unicodeBold = nullptr;
            return;
        }
        if (!m_unicodeBold) // no bold face: the regular one stands in
            m_unicodeBold = m_unicodeRegular;
    }

    HPDF_Doc m_pdf;
    HaruError& m_error;
    PrescriptionFontFiles m_files;
    HPDF_Font m_regular = nullptr;
    HPDF_Font m_bold = nullptr;
    HPDF_Font m_unicodeRegular = nullptr;
    HPDF_Font m_unicodeBold = nullptr;
    bool m_unicodeTried = false;
    // Advance widths of the two Helvetica faces, in thousandths of the size, per byte.
    std::array<float, 256> m_regularWidths{};
    std::array<float, 256> m_boldWidths{};
};

// The length in bytes of the character starting at `at`: one in WinAnsi, one to four in UTF-8.
qsizetype unitLength(const QByteArray& text, qsizetype at, bool unicode) {
    qsizetype n = 1;
    if (unicode) {
        const auto lead = static_cast<unsigned char>(text[at]);
        n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    return std::min(n, text.size() - at);
}

// Lines no wider than maxWidth; the text's own line breaks are kept, and blanks that lead a line
// (an indented dose) stay. A word wider than the line is cut between characters. The whole text
// takes one font, so its lines look alike.
std::vector<Encoded> wrap(const QString& text, const Style& style, float maxWidth, Fonts& fonts) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\t'), QLatin1String("    "));
    const bool unicode = fonts.needsUnicode(t);
    std::vector<Encoded> out;
    const float space = fonts.width(QByteArray(" "), unicode, style);
    for (const QString& paragraph : t.split(QLatin1Char('\n'))) {
        const QByteArray bytes = Fonts::encode(paragraph, unicode).bytes;
        QByteArray line;
        float lineWidth = 0;
        bool first = true;
        for (const QByteArray& word : bytes.split(' ')) {
            const float wordWidth = fonts.width(word, unicode, style);
            if (!first && lineWidth + space + wordWidth > maxWidth && !line.isEmpty()) {
                out.push_back({line, unicode});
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
            while (lineWidth > maxWidth && unitLength(line, 0, unicode) < line.size()) {
                qsizetype cut = 0;
                float w = 0;
                while (cut < line.size()) {
                    const qsizetype n = unitLength(line, cut, unicode);
                    const float unit = fonts.width(line.mid(cut, n), unicode, style);
                    if (w + unit > maxWidth)
                        break;
                    w += unit;
                    cut += n;
                }
                cut = std::max(cut, unitLength(line, 0, unicode));
                out.push_back({line.left(cut), unicode});
                line = line.mid(cut);
                lineWidth = fonts.width(line, unicode, style);
            }
        }
        out.push_back({line, unicode});
    }
    return out;
}

// One piece of the flowing content.
struct Element {
    enum Kind { Line, Gap, Rule, PatientRow } kind = Line;
    Encoded text;
    Style style;
    float height = 0;
    bool keepWithNext = false; // a heading stays with the first line under it
    float thickness = 0;       // Rule
    std::vector<std::pair<Encoded, Style>> left; // PatientRow: name and document lines

    static Element line(Encoded text, const Style& style, bool heading) {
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
        e.height = 16;
        e.thickness = thickness;
        return e;
    }
};

class Layout {
public:
    Layout(const PrescriptionContent& c, Fonts& fonts) : m_c(c), m_m(fonts) {
        const QDate date = c.documentDate.isValid() ? c.documentDate : c.madeAt.date();
        m_date = Fonts::encode(DateFormat::dayMonthYear(date), false);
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
    Fonts& m_m;
    Encoded m_date;
    std::vector<Page> m_pages;
    float m_y = kTop;

    static constexpr Style kDateStyle{11};

    // Room kept at the foot of a page the content continues from, for its page number.
    static float continuedBottom() { return kBottom + lineHeight(8) + 8; }

    void addLines(std::vector<Element>& out, const QString& text, const Style& style, float width = kWidth,
                  bool heading = false) {
        for (Encoded& l : wrap(text, style, width, m_m))
            out.push_back(Element::line(std::move(l), style, heading));
    }
    static Element gap(float h) { return Element::gap(h); }
    static Element rule(float thickness) { return Element::rule(thickness); }

    Element patientRow(bool withDocument) {
        Element row;
        row.kind = Element::PatientRow;
        const float width = kWidth - m_m.width(m_date, kDateStyle) - 16;
        const Style name{12};
        for (Encoded& l : wrap(QStringLiteral("Paciente: ") + m_c.patientName, name, width, m_m))
            row.left.emplace_back(std::move(l), name);
        if (withDocument) {
            const Style doc{11};
            for (Encoded& l : wrap(m_c.documentLine, doc, width, m_m))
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

    std::vector<Element> body() {
        std::vector<Element> out;
        if (m_c.vitalsLine) {
            addLines(out, QStringLiteral("Signos vitales"), Style{10, true}, kWidth, true);
            addLines(out, *m_c.vitalsLine, Style{9});
            out.push_back(gap(12));
        }
        if (!m_c.diagnosis.isEmpty() || !m_c.secondaryLines.isEmpty()) {
            addLines(out, QStringLiteral("Diagnóstico"), Style{12, true}, kWidth, true);
            if (!m_c.diagnosis.isEmpty())
                addLines(out, m_c.diagnosis, Style{12});
            if (!m_c.codeLine.isEmpty())
                addLines(out, m_c.codeLine, Style{10});
            if (!m_c.secondaryLines.isEmpty()) {
                out.push_back(gap(4));
                addLines(out, QStringLiteral("Diagnósticos secundarios (CIE-10):"), Style{10, true}, kWidth, true);
                for (const QString& line : m_c.secondaryLines)
                    addLines(out, line, Style{10});
            }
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
        draw(patientRow(false));
        draw(rule(1));
        m_y -= 8;
    }

    void place(const std::vector<Element>& elements) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.kind == Element::Gap) {
                m_y -= e.height;
                continue;
            }
            float need = e.height;
            if (e.keepWithNext && i + 1 < elements.size())
                need += elements[i + 1].height;
            // Once on a fresh page an element is drawn whatever its size, so nothing loops.
            if (m_y - need < continuedBottom())
                newPage();
            draw(e);
        }
    }

    void draw(const Element& e) {
        Page& page = m_pages.back();
        switch (e.kind) {
        case Element::Gap:
            break;
        case Element::Line:
            if (!e.text.isEmpty())
                page.texts.push_back({kLeft, m_y - baselineOffset(e.style.size), e.text, e.style});
            break;
        case Element::Rule:
            page.rules.push_back({kLeft, kRight, m_y - e.height / 2, e.thickness, kBlack});
            break;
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
        const Style nameStyle{12, true};
        const Style specialityStyle{10};
        const Style cmpStyle{9};
        const Style footerStyle{8, false, kFooterGrey};
        std::vector<std::pair<Encoded, Style>> signature;
        for (Encoded& l : wrap(m_c.signatureName, nameStyle, kSignatureMaxWidth, m_m))
            signature.emplace_back(std::move(l), nameStyle);
        if (!m_c.speciality.isEmpty())
            for (Encoded& l : wrap(m_c.speciality, specialityStyle, kSignatureMaxWidth, m_m))
                signature.emplace_back(std::move(l), specialityStyle);
        for (Encoded& l : wrap(m_c.cmpLine, cmpStyle, kSignatureMaxWidth, m_m))
            signature.emplace_back(std::move(l), cmpStyle);

        float signatureHeight = 0;
        float blockWidth = kSignatureLine;
        for (const auto& [text, style] : signature) {
            signatureHeight += lineHeight(style.size);
            blockWidth = std::max(blockWidth, m_m.width(text, style));
        }
        const float footHeight = 16 + 24 + 1 + 6 + signatureHeight + 8 + lineHeight(8);
        if (m_y - footHeight < kBottom)
            newPage();

        Page& page = m_pages.back();
        float y = kBottom + footHeight;
        page.rules.push_back({kLeft, kRight, y - 8, 1, kBlack});
        y -= 16 + 24;
        const float centre = kRight - blockWidth / 2;
        page.rules.push_back({centre - kSignatureLine / 2, centre + kSignatureLine / 2, y - 0.5f, 1, kSignatureGrey});
        y -= 1 + 6;
        for (const auto& [text, style] : signature) {
            page.texts.push_back({centre - m_m.width(text, style) / 2, y - baselineOffset(style.size), text, style});
            y -= lineHeight(style.size);
        }
        y -= 8;
        QString footer = QStringLiteral("Documento generado por Sanvira · Perú");
        // The day of printing, apart from the consultation's date the document carries.
        if (m_c.madeAt.isValid())
            footer += QStringLiteral(" · Impreso el ") + DateFormat::dayMonthYear(m_c.madeAt.date());
        page.texts.push_back({kLeft, y - baselineOffset(8), Fonts::encode(footer, false), footerStyle});
    }
};

// ---- libharu

void onHaruError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* e = static_cast<HaruError*>(user);
    if (e->status == HPDF_OK) {
        e->status = error;
        e->detail = detail;
    }
}

[[noreturn]] void fail(const HaruError& e) {
    throw ClientException(QStringLiteral("No se pudo generar la receta (error PDF 0x%1/%2)")
                              .arg(qulonglong(e.status), 4, 16, QLatin1Char('0'))
                              .arg(qulonglong(e.detail)));
}

void check(const HaruError& e) {
    if (e.status != HPDF_OK)
        fail(e);
}

} // namespace

PrescriptionContent PrescriptionContent::from(const std::optional<QString>& clinicName, const Json& patient,
                                              const Json& doctor, const Json& record, const QDateTime& now) {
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
    auto filled = [](const Json& object, std::string_view key) -> std::optional<QString> {
        QString text = json::text(object, key).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    QString cmp;
    const bool authored = filled(record, "autorId") || filled(record, "autorNombre") || filled(record, "autorFirma") ||
                          filled(record, "autorCmp");
    if (authored) {
        c.signatureName = filled(record, "autorFirma")
                              .value_or(filled(record, "autorNombre").value_or(QStringLiteral("Médico tratante")));
        c.speciality = json::text(record, "autorEspecialidad");
        cmp = json::text(record, "autorCmp");
    } else {
        if (auto firma = present(doctor, "firmaMedico"))
            c.signatureName = *firma;
        else
            c.signatureName = present(doctor, "nombre").value_or(QStringLiteral("Médico tratante"));
        c.speciality = json::text(doctor, "especialidad");
        cmp = json::text(doctor, "cmp");
    }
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
        const Json& v = *json::member(record, "vitals");
        if (!v.is_object())
            throw ClientException(QStringLiteral("Los signos vitales de la consulta no son válidos"));
        // A null member is as if missing: an object of nulls is an empty one.
        if (std::any_of(v.begin(), v.end(), [](const Json& value) { return !value.is_null(); }))
            c.vitalsLine = PrescriptionPdfService::vitalsLine(v);
    }
    if (const auto fecha = present(record, "fecha"))
        if (const auto parsed = DateFormat::parseIsoAsWritten(*fecha))
            c.documentDate = parsed->date;
    c.madeAt = now;
    return c;
}

QByteArray PrescriptionPdfService::toWinAnsi(const QString& text) {
    return winAnsi(text);
}

QString PrescriptionPdfService::vitalsLine(const Json& vitals) {
    struct Piece {
        const char* key;
        const char* before;
        const char* after;
    };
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

QString PrescriptionPdfService::fileName(const QString& patientName, const QDate& date) {
    QString name = patientName;
    for (QChar& ch : name) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c < 0x20 || c == 0x7F || QStringView(u"/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    }
    const QString prefix = QStringLiteral("receta_");
    const QString suffix = QLatin1Char('_') + DateFormat::compactDate(date) + QStringLiteral(".pdf");
    const qsizetype fixed = prefix.toUtf8().size() + suffix.toUtf8().size();
    if (fixed + name.toUtf8().size() <= kMaxFileNameBytes)
        return prefix + name + suffix;
    // Too long for a file system (a name in a script of three UTF-8 bytes a character passes 255
    // bytes at some 80 characters): the longest start of whole characters that fits, and a hash.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(patientName.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    const qsizetype budget = kMaxFileNameBytes - fixed - 1 - hash.size();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype cut = 0;
    qsizetype used = 0;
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

PrescriptionFontFiles PrescriptionFontFiles::system() {
    PrescriptionFontFiles files;
    files.regular = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    files.bold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    return files;
}

PrescriptionPdf PrescriptionPdfService::build(const PrescriptionContent& content, const PrescriptionFontFiles& fonts) {
    HaruError error;
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> holder(HPDF_New(onHaruError, &error),
                                                                                   &HPDF_Free);
    HPDF_Doc pdf = holder.get();
    if (!pdf)
        throw ClientException(QStringLiteral("No se pudo generar la receta"));
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "Sanvira");
    HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, toWinAnsi(QStringLiteral("Receta médica")).constData());
    Fonts metrics(pdf, error, fonts);
    check(error);

    const std::vector<Page> pages = Layout(content, metrics).run();
    check(error);
    const int count = int(pages.size());
    for (int n = 0; n < count; ++n) {
        const Page& p = pages[std::size_t(n)];
        HPDF_Page page = HPDF_AddPage(pdf);
        check(error);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        for (const RuleOp& r : p.rules) {
            HPDF_Page_SetLineWidth(page, r.thickness);
            HPDF_Page_SetRGBStroke(page, r.color.r, r.color.g, r.color.b);
            HPDF_Page_MoveTo(page, r.x1, r.y);
            HPDF_Page_LineTo(page, r.x2, r.y);
            HPDF_Page_Stroke(page);
        }
        std::vector<TextOp> texts = p.texts;
        if (count > 1) {
            const Style style{8, false, kFooterGrey};
            const Encoded number = Fonts::encode(QStringLiteral("Página %1 de %2").arg(n + 1).arg(count), false);
            texts.push_back({kRight - metrics.width(number, style), kBottom + lineHeight(8) - baselineOffset(8), number,
                             style});
        }
        HPDF_Page_BeginText(page);
        for (const TextOp& t : texts) {
            HPDF_Page_SetFontAndSize(page, metrics.font(t.text.unicode, t.style.bold), t.style.size);
            HPDF_Page_SetRGBFill(page, t.style.color.r, t.style.color.g, t.style.color.b);
            HPDF_Page_TextOut(page, t.x, t.y, t.text.bytes.constData());
        }
        HPDF_Page_EndText(page);
        check(error);
    }

    if (HPDF_SaveToStream(pdf) != HPDF_OK)
        fail(error);
    check(error);
    HPDF_ResetStream(pdf);
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(pdf)), Qt::Uninitialized);
    auto size = static_cast<HPDF_UINT32>(bytes.size());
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

QString PrescriptionPdfService::writePrivateCopy(const PrescriptionPdf& pdf, const QString& folder) {
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString failure = QStringLiteral("No se pudo guardar la receta");
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerOnly))
        throw ClientException(failure);
    const QString path = QDir(folder).filePath(pdf.fileName);
    // A new file is created owner-only from the start; an older copy is replaced, not reused.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(pdf.bytes) != pdf.bytes.size() || !file.flush()) {
        file.remove();
        throw ClientException(failure);
    }
    return path;
}
