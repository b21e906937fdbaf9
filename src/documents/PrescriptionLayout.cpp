/*
 * Turns a prescription's content into pages of positioned texts and rules, without drawing
 * anything. The content first becomes a list of elements of known height, which place() sets one
 * under another from m_y, the top of the free space; draw() lowers m_y and newPage() resets it.
 * The signature block does not flow: it is measured as a whole and set at the foot of the last
 * page. Page numbers come last, because only then is the page count final.
 */
#include "documents/PrescriptionLayout.h"

#include "domain/Formats.h"

#include <algorithm>

namespace prescription {

namespace {

using pdftext::Encoded;

// ---- page geometry (points)

constexpr float kPageWidth = 595.276f;
constexpr float kPageHeight = 841.89f;
constexpr float kMargin = 40;
constexpr float kLeft = kMargin;
constexpr float kRight = kPageWidth - kMargin;
// The y axis grows upwards from the lower left corner, so the content starts at 801.89 and runs
// down towards 40.
constexpr float kTop = kPageHeight - kMargin;
constexpr float kBottom = kMargin;
constexpr float kWidth = kRight - kLeft;
constexpr float kSignatureLine = 200;
constexpr float kSignatureMaxWidth = 300;

constexpr Rgb kTeal{0x00 / 255.f, 0x79 / 255.f, 0x6B / 255.f};
constexpr Rgb kSignatureGrey{0x42 / 255.f, 0x42 / 255.f, 0x42 / 255.f};
constexpr Rgb kFooterGrey{0x75 / 255.f, 0x75 / 255.f, 0x75 / 255.f};

// A line of text takes 1.2 times its size; the baseline sits half the leading plus Helvetica's
// ascender (0.718 em) below the line's top.
float lineHeight(float size) {
    return size * 1.2f;
}
float baselineOffset(float size) {
    return size * (0.1375f + 0.718f);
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
        // A rule takes a band of 16 points whatever its thickness, and draw() puts the stroke in
        // the middle of it.
        e.height = 16;
        e.thickness = thickness;
        return e;
    }
};

// Lays out one document. It keeps references to the content and the fonts, so both must outlive
// it, and run() gives its pages away, so an object serves for one run.
class Layout {
public:
    Layout(const PrescriptionContent& c, pdftext::Fonts& fonts) : m_c(c), m_m(fonts) {
        // Without a valid document date the day the prescription was made stands in. The text is
        // encoded once, because each patient row measures and prints it.
        const QDate date = c.documentDate.isValid() ? c.documentDate : c.madeAt.date();
        m_date = pdftext::Fonts::encode(DateFormat::dayMonthYear(date), false);
    }

    std::vector<Page> run() {
        m_pages.emplace_back();
        m_y = kTop;
        place(firstPageHead());
        place(body());
        // The foot goes before the numbers, since it may itself open one more page.
        placeFoot();
        numberPages();
        return std::move(m_pages);
    }

private:
    const PrescriptionContent& m_c;
    pdftext::Fonts& m_m;
    Encoded m_date;
    std::vector<Page> m_pages;
    // Top edge of the free space on the last page. A gap may take it below the bottom limit, and
    // the next element then opens a page.
    float m_y = kTop;

    static constexpr Style kDateStyle{11};

    // Room kept at the foot of a page the content continues from, for its page number.
    static float continuedBottom() { return kBottom + lineHeight(8) + 8; }

    // Wraps the text to the width and adds one element for each line, so a long paragraph can
    // break across pages between two lines. With heading set, each of its lines asks to stay with
    // the element after it.
    void addLines(std::vector<Element>& out, const QString& text, const Style& style, float width = kWidth,
                  bool heading = false) {
        for (Encoded& l : m_m.wrap(text, style.bold, style.size, width))
            out.push_back(Element::line(std::move(l), style, heading));
    }
    static Element gap(float h) { return Element::gap(h); }
    static Element rule(float thickness) { return Element::rule(thickness); }

    // Name lines on the left, date on the right. The left column gives up the date's width and 16
    // points more, so that wrapped names keep clear of the date.
    Element patientRow(bool withDocument) {
        Element row;
        row.kind = Element::PatientRow;
        const float width = kWidth - m_m.width(m_date, kDateStyle.bold, kDateStyle.size) - 16;
        const Style name{12};
        for (Encoded& l : m_m.wrap(QStringLiteral("Paciente: ") + m_c.patientName, name.bold, name.size, width))
            row.left.emplace_back(std::move(l), name);
        if (withDocument) {
            const Style doc{11};
            for (Encoded& l : m_m.wrap(m_c.documentLine, doc.bold, doc.size, width))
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
        // The row and the rule below go through draw() and not place(), which could call newPage()
        // again.
        m_pages.emplace_back();
        m_y = kTop;
        draw(patientRow(false));
        draw(rule(1));
        m_y -= 8;
    }

    // Sets the elements in order and opens a new page when one would pass continuedBottom(), which
    // is 40 + 9.6 + 8 = 57.6.
    void place(const std::vector<Element>& elements) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            // A gap does not open a page by itself; if it crosses the limit, the next element
            // does, and the space is lost with the old page.
            if (e.kind == Element::Gap) {
                m_y -= e.height;
                continue;
            }
            float need = e.height;
            // A heading of 14.4 before a line of 14.4 needs 28.8, so it moves to the next page
            // once m_y is below 86.4. Only one element ahead is counted.
            if (e.keepWithNext && i + 1 < elements.size())
                need += elements[i + 1].height;
            // Once on a fresh page an element is drawn whatever its size, so nothing loops.
            if (m_y - need < continuedBottom())
                newPage();
            draw(e);
        }
    }

    // Adds the element to the last page with its top at m_y, then lowers m_y by its height. The
    // bottom limit is the caller's concern.
    void draw(const Element& e) {
        Page& page = m_pages.back();
        switch (e.kind) {
        case Element::Gap:
            break;
        case Element::Line:
            // An empty line adds no text but still takes its height, so blank lines keep their
            // space.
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
            // Both columns are centred on the row. With a name line of 14.4 and a document line of
            // 13.2 the row is 27.6 high: the left column starts at m_y and the date (27.6 - 13.2)
            // / 2 = 7.2 lower.
            float y = m_y - (e.height - leftHeight) / 2;
            for (const auto& [text, style] : e.left) {
                if (!text.isEmpty())
                    page.texts.push_back({kLeft, y - baselineOffset(style.size), text, style});
                y -= lineHeight(style.size);
            }
            const float dateTop = m_y - (e.height - lineHeight(kDateStyle.size)) / 2;
            page.texts.push_back({kRight - m_m.width(m_date, kDateStyle.bold, kDateStyle.size), dateTop - baselineOffset(kDateStyle.size),
                                  m_date, kDateStyle});
            break;
        }
        }
        m_y -= e.height;
    }

    // "Página n de N" at the foot of every page of a document of more than one.
    void numberPages() {
        const int count = int(m_pages.size());
        if (count < 2)
            return;
        const Style style{8, false, kFooterGrey};
        for (int n = 0; n < count; ++n) {
            // On the last page the number shares the footer's baseline, 40 + 9.6 - 6.844 = 42.756,
            // with the footer at the left margin and the number at the right.
            const Encoded number = pdftext::Fonts::encode(QStringLiteral("Página %1 de %2").arg(n + 1).arg(count), false);
            m_pages[std::size_t(n)].texts.push_back({kRight - m_m.width(number, style.bold, style.size),
                                                     kBottom + lineHeight(8) - baselineOffset(8), number, style});
        }
    }

    // The rule, the signature block and the footer, at the foot of the last page.
    void placeFoot() {
        const Style nameStyle{12, true};
        const Style specialityStyle{10};
        const Style cmpStyle{9};
        const Style footerStyle{8, false, kFooterGrey};
        std::vector<std::pair<Encoded, Style>> signature;
        for (Encoded& l : m_m.wrap(m_c.signatureName, nameStyle.bold, nameStyle.size, kSignatureMaxWidth))
            signature.emplace_back(std::move(l), nameStyle);
        if (!m_c.speciality.isEmpty())
            for (Encoded& l : m_m.wrap(m_c.speciality, specialityStyle.bold, specialityStyle.size, kSignatureMaxWidth))
                signature.emplace_back(std::move(l), specialityStyle);
        for (Encoded& l : m_m.wrap(m_c.cmpLine, cmpStyle.bold, cmpStyle.size, kSignatureMaxWidth))
            signature.emplace_back(std::move(l), cmpStyle);

        float signatureHeight = 0;
        float blockWidth = kSignatureLine;
        for (const auto& [text, style] : signature) {
            signatureHeight += lineHeight(style.size);
            blockWidth = std::max(blockWidth, m_m.width(text, style.bold, style.size));
        }
        // Rule band, room to sign, signature line, space, the signature texts, space and the
        // footer line. One line each of name, speciality and cmpLine takes 14.4 + 12 + 10.8 =
        // 37.2, which makes a foot of 101.8. The steps down below must add up to this sum, or the
        // footer leaves the bottom margin.
        const float footHeight = 16 + 24 + 1 + 6 + signatureHeight + 8 + lineHeight(8);
        // Compared with kBottom and not continuedBottom(), because the page number fits on the
        // footer's own line.
        if (m_y - footHeight < kBottom)
            newPage();

        Page& page = m_pages.back();
        float y = kBottom + footHeight;
        page.rules.push_back({kLeft, kRight, y - 8, 1, kBlack});
        y -= 16 + 24;
        // The block's right edge meets the margin: at the least width of 200 the centre is
        // 455.276, at 260 it is 425.276. The line and the texts share that centre.
        const float centre = kRight - blockWidth / 2;
        page.rules.push_back({centre - kSignatureLine / 2, centre + kSignatureLine / 2, y - 0.5f, 1, kSignatureGrey});
        y -= 1 + 6;
        for (const auto& [text, style] : signature) {
            page.texts.push_back({centre - m_m.width(text, style.bold, style.size) / 2, y - baselineOffset(style.size), text, style});
            y -= lineHeight(style.size);
        }
        y -= 8;
        QString footer = QStringLiteral("Documento generado por Sanvira · Perú");
        // The day of printing, apart from the consultation's date the document carries.
        if (m_c.madeAt.isValid())
            footer += QStringLiteral(" · Impreso el ") + DateFormat::dayMonthYear(m_c.madeAt.date());
        page.texts.push_back({kLeft, y - baselineOffset(8), pdftext::Fonts::encode(footer, false), footerStyle});
    }
};

} // namespace

std::vector<Page> layOut(const PrescriptionContent& content, pdftext::Fonts& fonts) {
    return Layout(content, fonts).run();
}

} // namespace prescription
