#pragma once

#include "documents/PdfText.h"
#include "documents/PrescriptionContent.h"

#include <vector>

// Where each piece of a prescription goes on A4 pages, before anything is drawn: what does not
// fit one page continues on the next, headed by the patient's name and the date; the signature
// block and the footer close the last page; pages are numbered when there are several.
namespace prescription {

struct Rgb {
    float r, g, b;
};
inline constexpr Rgb kBlack{0, 0, 0};

struct Style {
    float size = 12;
    bool bold = false;
    Rgb color = kBlack;
};

struct TextOp {
    float x, y; // the baseline's start, in points from the page's lower left corner
    pdftext::Encoded text;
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

std::vector<Page> layOut(const PrescriptionContent& content, pdftext::Fonts& fonts);

} // namespace prescription
