#pragma once

#include <hpdf.h>

#include <string>
#include <string_view>

// Text in libharu documents. The standard fonts (Helvetica) only carry WinAnsi (Windows-1252),
// enough for Spanish; a name in another script would print as "?". Such a text is drawn in a
// Unicode TrueType font embedded in the document (DejaVu Sans, which Debian ships), and the
// standard font is kept for everything else, so most documents embed nothing.
namespace sanvira::server::rest::pdftext {

// True when every character of the UTF-8 text has a place in WinAnsi (controls count as blanks).
bool fitsWinAnsi(std::string_view utf8);
// The text in WinAnsi bytes, "?" for what has no place there and a space for controls.
std::string toWinAnsi(std::string_view utf8);
// The text with controls replaced by spaces, still UTF-8 (for a Unicode font).
std::string printableUtf8(std::string_view utf8);

inline constexpr const char* kUnicodeRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kUnicodeBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The fonts of one document: Helvetica always, the Unicode pair loaded on first need.
class Fonts {
public:
    // `regularPath` and `boldPath` name the Unicode fonts (tests point them elsewhere).
    explicit Fonts(HPDF_Doc pdf, std::string regularPath = kUnicodeRegular, std::string boldPath = kUnicodeBold);

    struct Choice {
        HPDF_Font font;
        std::string text; // encoded for that font
    };
    // The font to draw `utf8` with and the text in its encoding: Helvetica when the text fits
    // WinAnsi or when the Unicode font cannot be loaded (then "?" stand for what does not fit).
    Choice pick(std::string_view utf8, bool bold);

private:
    bool loadUnicode();

    HPDF_Doc m_pdf;
    std::string m_regularPath;
    std::string m_boldPath;
    HPDF_Font m_regular;
    HPDF_Font m_bold;
    HPDF_Font m_unicodeRegular = nullptr;
    HPDF_Font m_unicodeBold = nullptr;
    bool m_triedUnicode = false;
};

} // namespace sanvira::server::rest::pdftext
