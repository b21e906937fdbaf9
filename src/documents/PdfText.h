#pragma once

#include <QByteArray>
#include <QString>

#include <hpdf.h>

#include <array>
#include <vector>

class HaruDocument;

// Text in libharu documents (the prescription and the receipt). The base-14 fonts (Helvetica)
// carry WinAnsi (Windows-1252), enough for Spanish; a character it lacks is written in its plain
// form ("SpO₂" → "SpO2"). A text with a character that has no plain form (a name in Chinese,
// Cyrillic, Greek) is drawn whole in a Unicode TrueType font embedded as a subset on first need,
// so most documents embed nothing; without that font's files such characters print as "?".
namespace pdftext {

// Text as Windows-1252. A character it lacks is written in its plain form when there is one
// ("≥" → ">=", "ă" → "a"), else as "?"; `lossless` tells whether no "?" was needed. Line
// breaks and other control characters become blanks; zero-width characters are left out.
QByteArray toWinAnsi(const QString& text, bool* lossless = nullptr);
// Whether the text needs no "?" in WinAnsi.
bool fitsWinAnsi(const QString& text);
// The text as UTF-8 for the Unicode font: composed, controls as blanks, zero-width characters
// left out as in WinAnsi.
QByteArray toUnicodeFont(const QString& text);

// The TrueType files of the Unicode font.
struct FontFiles {
    QString regular;
    QString bold; // the regular face stands in when this one is missing
    // DejaVu Sans from fonts-dejavu-core.
    static FontFiles system();
};

// A text in the bytes of the font that draws it: WinAnsi for Helvetica, UTF-8 for the Unicode font.
struct Encoded {
    QByteArray bytes;
    bool unicode = false;
    bool isEmpty() const { return bytes.isEmpty(); }
};

// The fonts of one document and their advance widths: Helvetica and Helvetica-Bold always, the
// Unicode pair loaded the first time a text needs it. A font file libharu cannot read is not the
// document's failure: its error is cleared and the text stays in WinAnsi.
class Fonts {
public:
    Fonts(HaruDocument& document, FontFiles files = FontFiles::system());

    // One paragraph in the given font's encoding.
    static Encoded encode(const QString& text, bool unicode);
    // Whether `text` goes to the Unicode font: it holds a character WinAnsi would print as "?",
    // and the font could be loaded.
    bool needsUnicode(const QString& text);
    // The text in the font that draws it.
    Encoded encode(const QString& text) { return encode(text, needsUnicode(text)); }

    HPDF_Font font(bool unicode, bool bold) const;
    HPDF_Font font(const Encoded& text, bool bold) const { return font(text.unicode, bold); }

    // The advance width in points of the encoded text at `size`.
    float width(const QByteArray& text, bool unicode, bool bold, float size) const;
    float width(const Encoded& text, bool bold, float size) const {
        return width(text.bytes, text.unicode, bold, size);
    }

    // Lines no wider than maxWidth; the text's own line breaks are kept, and blanks that lead a
    // line (an indented dose) stay. A word wider than the line is cut between characters. The
    // whole text takes one font, so its lines look alike.
    std::vector<Encoded> wrap(const QString& text, bool bold, float size, float maxWidth);

private:
    bool unicodeLoaded();
    void load();

    HPDF_Doc m_pdf;
    HaruDocument& m_document;
    FontFiles m_files;
    HPDF_Font m_regular = nullptr;
    HPDF_Font m_bold = nullptr;
    HPDF_Font m_unicodeRegular = nullptr;
    HPDF_Font m_unicodeBold = nullptr;
    bool m_unicodeTried = false;
    // Advance widths of the two Helvetica faces, in thousandths of the size, per byte.
    std::array<float, 256> m_regularWidths{};
    std::array<float, 256> m_boldWidths{};
};

} // namespace pdftext
