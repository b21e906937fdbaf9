/*
 * Encodes text for libharu, measures it and breaks it into lines. A text is first tried in
 * WinAnsi; only if that would need a "?" does Fonts try to load the Unicode pair, once per object,
 * and encode the text as UTF-8 instead. The unicode flag travels with the encoded bytes, because
 * the same bytes mean other characters, and have other widths, in the other font. Fonts keeps a
 * reference to the HaruDocument and handles that belong to it, so the document must outlive it.
 */
#include "documents/PdfText.h"

#include "documents/HaruDocument.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace pdftext {

namespace {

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
    // The code points 0x80-0x9F are control characters in Unicode, while the same byte values are
    // printable in Windows-1252, so they must become blanks and not be copied through.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
        out.append(' ');
        return true;
    }
    // From 0xA0 to 0xFF the code point and the byte are equal: "é" is U+00E9 and byte 0xE9.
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
    // The zero-width test has to come first: the soft hyphen U+00AD is below 0x100, and
    // appendSimple would write it as a visible byte.
    if (isZeroWidth(cp) || appendSimple(out, cp))
        return true;
    if (QChar::category(cp) == QChar::Mark_NonSpacing) // a lone accent: its letter is already out
        return true;
    // The compatibility form: subscript and superscript digits, ligatures, odd spaces, accented
    // letters of other alphabets without their accent.
    const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
    // Collected apart from `out`, so a character that fails halfway leaves a single "?" and no
    // fragments. "⅓" decomposes to "1", U+2044 and "3"; the table turns the middle one into "/",
    // which gives "1/3".
    QByteArray plain;
    bool missing = false;
    for (char32_t part : decomposed.toUcs4()) {
        if (QChar::category(part) == QChar::Mark_NonSpacing || isZeroWidth(part))
            continue;
        // A part equal to the character itself means the decomposition offered nothing simpler,
        // and appendSimple has already refused it.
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

QByteArray winAnsiOf(const QString& text, bool* lossless) {
    QByteArray out;
    out.reserve(text.size());
    // In the loop the append stands to the left of &&, so it still runs after an earlier character
    // was lost; swapped, the rest of the text would be dropped.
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
QByteArray unicodeOf(const QString& text) {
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
    // Font files are big-endian. The cast to quint8 keeps bytes of 0x80 and above from being
    // sign-extended.
    auto u16 = [](const QByteArray& b, qsizetype at) {
        return quint32(quint8(b[at])) << 8 | quint32(quint8(b[at + 1]));
    };
    auto u32 = [&](const QByteArray& b, qsizetype at) { return u16(b, at) << 16 | u16(b, at + 2); };
    const quint32 version = u32(head, 0);
    if (version != 0x00010000 && version != 0x74727565) // 1.0 or "true"
        return false;
    const quint32 tables = u16(head, 4);
    // The cap keeps the directory read below to 1024 bytes at most, whatever count the file
    // claims.
    if (tables == 0 || tables > 64)
        return false;
    const QByteArray directory = file.read(qint64(tables) * 16);
    if (directory.size() != qsizetype(tables) * 16)
        return false;
    QStringList needed{"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"};
    // A directory entry has 16 bytes: tag, checksum, offset and length, four each.
    for (quint32 i = 0; i < tables; ++i) {
        const qsizetype at = qsizetype(i) * 16;
        // Held in 64 bits so that the sum cannot wrap: two 32-bit values near their maximum would
        // otherwise add up to a small number and pass the size test.
        const quint64 offset = u32(directory, at + 8);
        const quint64 length = u32(directory, at + 12);
        if (offset + length > quint64(size))
            return false;
        needed.removeAll(QString::fromLatin1(directory.mid(at, 4)));
    }
    return needed.isEmpty();
}

// The length in bytes of the character starting at `at`: one in WinAnsi, one to four in UTF-8.
qsizetype unitLength(const QByteArray& text, qsizetype at, bool unicode) {
    qsizetype n = 1;
    if (unicode) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte of a UTF-8 sequence tells its length: "é" is C3 A9, and 0xC3 gives 2. The
        // minimum below keeps a cut-off sequence inside the array.
        n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    return std::min(n, text.size() - at);
}

} // namespace

QByteArray toWinAnsi(const QString& text, bool* lossless) {
    return winAnsiOf(text, lossless);
}

bool fitsWinAnsi(const QString& text) {
    bool lossless = true;
    winAnsiOf(text, &lossless);
    return lossless;
}

QByteArray toUnicodeFont(const QString& text) {
    return unicodeOf(text);
}

FontFiles FontFiles::system() {
    FontFiles files;
    files.regular = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    files.bold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    return files;
}

Fonts::Fonts(HaruDocument& document, FontFiles files)
    : m_pdf(document.get()), m_document(document), m_files(std::move(files)) {
    m_regular = HPDF_GetFont(m_pdf, "Helvetica", "WinAnsiEncoding");
    m_bold = HPDF_GetFont(m_pdf, "Helvetica-Bold", "WinAnsiEncoding");
    // Entry 0 keeps its zero width; the WinAnsi encoder turns U+0000 into a blank, so it never
    // emits that byte.
    for (int b = 1; b < 256; ++b) {
        const auto byte = static_cast<HPDF_BYTE>(b);
        m_regularWidths[std::size_t(b)] = float(HPDF_Font_TextWidth(m_regular, &byte, 1).width);
        m_boldWidths[std::size_t(b)] = float(HPDF_Font_TextWidth(m_bold, &byte, 1).width);
    }
}

Encoded Fonts::encode(const QString& text, bool unicode) {
    return unicode ? Encoded{unicodeOf(text), true} : Encoded{winAnsiOf(text, nullptr), false};
}

// The fit is tested first, so the font files are not touched for a text WinAnsi can hold.
bool Fonts::needsUnicode(const QString& text) {
    return !fitsWinAnsi(text) && unicodeLoaded();
}

// The Unicode handles are null until a load has succeeded, so ask for them only with a flag that
// came from needsUnicode().
HPDF_Font Fonts::font(bool unicode, bool bold) const {
    if (unicode)
        return bold ? m_unicodeBold : m_unicodeRegular;
    return bold ? m_bold : m_regular;
}

// Widths add up in thousandths of the font size: a sum of 2500 at size 10 is 25 points.
float Fonts::width(const QByteArray& text, bool unicode, bool bold, float size) const {
    if (text.isEmpty())
        return 0;
    if (unicode) {
        const HPDF_TextWidth w = HPDF_Font_TextWidth(font(true, bold), reinterpret_cast<const HPDF_BYTE*>(text.constData()),
                                                     HPDF_UINT(text.size()));
        return float(w.width) * size / 1000;
    }
    const auto& table = bold ? m_boldWidths : m_regularWidths;
    float w = 0;
    for (char c : text)
        w += table[static_cast<unsigned char>(c)];
    return w * size / 1000;
}

bool Fonts::unicodeLoaded() {
    if (!m_unicodeTried) {
        // Set before loading, so a failed attempt is not repeated for later texts.
        m_unicodeTried = true;
        load();
    }
    return m_unicodeRegular != nullptr;
}

void Fonts::load() {
    const QByteArray regularPath = QFile::encodeName(m_files.regular);
    const QByteArray boldPath = QFile::encodeName(m_files.bold);
    if (!looksLikeTrueType(m_files.regular))
        return;
    // The "UTF-8" encoding has to be enabled before HPDF_GetFont can be asked for it below.
    HPDF_UseUTFEncodings(m_pdf);
    const char* regular = HPDF_LoadTTFontFromFile(m_pdf, regularPath.constData(), HPDF_TRUE);
    const char* bold = nullptr;
    if (regular && looksLikeTrueType(m_files.bold))
        bold = HPDF_LoadTTFontFromFile(m_pdf, boldPath.constData(), HPDF_TRUE);
    if (regular)
        m_unicodeRegular = HPDF_GetFont(m_pdf, regular, "UTF-8");
    if (m_unicodeRegular && bold)
        m_unicodeBold = HPDF_GetFont(m_pdf, bold, "UTF-8");
    if (m_document.failed()) {
        // A font file libharu cannot read: the document goes on without it.
        m_document.clearError();
        // Both handles are dropped together, so unicodeLoaded() answers false and texts stay in
        // WinAnsi.
        m_unicodeRegular = nullptr;
        m_unicodeBold = nullptr;
        return;
    }
    if (!m_unicodeBold) // no bold face: the regular one stands in
        m_unicodeBold = m_unicodeRegular;
}

// Works greedily on encoded bytes, one paragraph at a time. With maxWidth 100, a line of 60, a
// space of 5 and a word of 40 make 105, so the line is pushed and the word starts the next one;
// the blank between them is dropped.
std::vector<Encoded> Fonts::wrap(const QString& text, bool bold, float size, float maxWidth) {
    QString t = text;
    // "\r\n" is replaced first; otherwise its "\r" would become a second line break.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\t'), QLatin1String("    "));
    const bool unicode = needsUnicode(t);
    std::vector<Encoded> out;
    const float space = width(QByteArray(" "), unicode, bold, size);
    for (const QString& paragraph : t.split(QLatin1Char('\n'))) {
        const QByteArray bytes = encode(paragraph, unicode).bytes;
        QByteArray line;
        float lineWidth = 0;
        bool first = true;
        // Splitting keeps empty pieces, which is how indentation survives: "  dose" gives "", ""
        // and "dose", and joining them again restores both blanks. Splitting bytes is sound in
        // UTF-8 too, since 0x20 never occurs inside a longer sequence.
        for (const QByteArray& word : bytes.split(' ')) {
            const float wordWidth = width(word, unicode, bold, size);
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
            // Handles a line that is too wide even after wrapping. It stops when a single
            // character is left, because that cannot be cut further even if it exceeds maxWidth.
            while (lineWidth > maxWidth && unitLength(line, 0, unicode) < line.size()) {
                qsizetype cut = 0;
                float w = 0;
                while (cut < line.size()) {
                    const qsizetype n = unitLength(line, cut, unicode);
                    const float unit = width(line.mid(cut, n), unicode, bold, size);
                    // With maxWidth 10 and characters 4 wide, the sums run 4, 8, 12, so the cut
                    // falls after the second character.
                    if (w + unit > maxWidth)
                        break;
                    w += unit;
                    cut += n;
                }
                // Takes at least one character, so the loop advances even when the first is wider
                // than the line.
                cut = std::max(cut, unitLength(line, 0, unicode));
                out.push_back({line.left(cut), unicode});
                line = line.mid(cut);
                lineWidth = width(line, unicode, bold, size);
            }
        }
        // Also pushes an empty line, so blank paragraphs keep their height and an empty text
        // yields one empty entry.
        out.push_back({line, unicode});
    }
    return out;
}

} // namespace pdftext
