/*
 * Prepares text for libharu by choosing between the built-in Helvetica fonts, which take WinAnsi
 * bytes, and a pair of TrueType fonts, which take UTF-8. Fonts::pick makes that choice for each
 * string and returns the font together with text encoded for it; the two must be used together.
 * The TrueType pair is loaded the first time a string needs it, and if that fails the text is
 * still drawn in WinAnsi with question marks.
 */
#include "rest/PdfText.h"
#include "rest/Utf8.h"

#include <cstdio>

namespace sanvira::server::rest::pdftext {

namespace {

// Windows-1252's characters beyond Latin-1, by their byte.
constexpr struct {
    char32_t cp;
    unsigned char byte;
} kExtra[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
              {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
              {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
              {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
              {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};

using utf8::kBroken;

template <typename Visit> void eachCodePoint(std::string_view text, Visit visit) {
    utf8::forEach(text, visit);
}

// The two control ranges and DEL have nothing to print; both converters turn them into spaces.
bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// The WinAnsi byte of a character; 0 when it has none.
unsigned char winAnsiByte(char32_t cp) {
    // In these ranges the byte equals the code point: é is U+00E9 and becomes 0xE9.
    if (cp < 0x7F || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (const auto& e : kExtra)
        if (e.cp == cp)
            return e.byte;
    return 0;
}

// Lets libharu's failures pass without acting on them; loadUnicode asks for the error afterwards.
void ignoreError(HPDF_STATUS, HPDF_STATUS, void*) {}

} // namespace

// Control characters count as fitting because toWinAnsi makes them spaces, so a stray tab does not
// bring in the Unicode fonts. Empty text fits too.
bool fitsWinAnsi(std::string_view utf8) {
    bool fits = true;
    eachCodePoint(utf8, [&](char32_t cp, std::size_t, std::size_t) {
        fits = fits && (isControl(cp) || winAnsiByte(cp) != 0);
    });
    return fits;
}

std::string toWinAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    eachCodePoint(utf8, [&](char32_t cp, std::size_t, std::size_t) {
        if (isControl(cp))
            out.push_back(' ');
        else if (const unsigned char b = winAnsiByte(cp))
            out.push_back(static_cast<char>(b));
        else
            out.push_back('?');
    });
    return out;
}

std::string printableUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    eachCodePoint(utf8, [&](char32_t cp, std::size_t start, std::size_t length) {
        if (isControl(cp))
            out.push_back(' ');
        else if (cp == kBroken)
            out += "\xEF\xBF\xBD"; // also for a broken sequence, so the text stays valid UTF-8
        else
            out.append(utf8.substr(start, length));
    });
    return out;
}

Fonts::Fonts(HPDF_Doc pdf, std::string regularPath, std::string boldPath)
    : m_pdf(pdf),
      m_regularPath(std::move(regularPath)),
      m_boldPath(std::move(boldPath)),
      m_regular(HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding")),
      m_bold(HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding")) {}

bool Fonts::loadUnicode() {
    // One attempt per document: the flag is set before anything can fail, so later strings reuse
    // the outcome, good or bad.
    if (m_triedUnicode)
        return m_unicodeRegular != nullptr;
    m_triedUnicode = true;
    for (const std::string* path : {&m_regularPath, &m_boldPath}) {
        // A missing or unreadable file is found here, before libharu's state is touched.
        std::FILE* f = std::fopen(path->c_str(), "rb");
        if (!f)
            return false;
        std::fclose(f);
    }
    // A font libharu cannot read is not the document's failure: its error is cleared and the
    // text falls back to WinAnsi. The document's own handler is put back afterwards.
    const HPDF_Error_Handler documentHandler = m_pdf->error.error_fn;
    HPDF_SetErrorHandler(m_pdf, ignoreError);
    HPDF_Font regular = nullptr;
    HPDF_Font bold = nullptr;
    if (HPDF_UseUTFEncodings(m_pdf) == HPDF_OK) {
        const char* regularName = HPDF_LoadTTFontFromFile(m_pdf, m_regularPath.c_str(), HPDF_TRUE);
        const char* boldName = regularName ? HPDF_LoadTTFontFromFile(m_pdf, m_boldPath.c_str(), HPDF_TRUE) : nullptr;
        if (regularName && boldName) {
            regular = HPDF_GetFont(m_pdf, regularName, "UTF-8");
            bold = HPDF_GetFont(m_pdf, boldName, "UTF-8");
        }
    }
    // Both fonts are needed and the error state must be clean; it is read before the reset below
    // wipes it.
    const bool loaded = regular && bold && HPDF_GetError(m_pdf) == HPDF_OK;
    HPDF_ResetError(m_pdf);
    HPDF_SetErrorHandler(m_pdf, documentHandler);
    if (loaded) {
        // The two pointers are set together or not at all, so a non-null regular font means the
        // bold one is there as well.
        m_unicodeRegular = regular;
        m_unicodeBold = bold;
    }
    return loaded;
}

Fonts::Choice Fonts::pick(std::string_view utf8, bool bold) {
    // The order matters: text that fits never triggers the loading. A name in Greek letters gets
    // the Unicode font if it loads, otherwise one "?" for each letter WinAnsi lacks.
    if (!fitsWinAnsi(utf8) && loadUnicode())
        return Choice{bold ? m_unicodeBold : m_unicodeRegular, printableUtf8(utf8)};
    return Choice{bold ? m_bold : m_regular, toWinAnsi(utf8)};
}

} // namespace sanvira::server::rest::pdftext
