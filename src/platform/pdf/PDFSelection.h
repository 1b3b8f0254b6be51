#pragma once

// Text selections. A selection is a set of character ranges on one or more pages, in page order;
// its characters come from the page's text in reading order (the text flow MuPDF's structured
// text gives), so a selection from one point to another follows the columns and lines of the page
// rather than a rectangle. A selection keeps raw pointers to its pages: it is valid while their
// document lives.

#include "platform/pdf/PDFAnnotation.h"

#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace sheaf {

class PDFPage;

// The characters of one page in reading order, with their boxes in page points and the line each
// belongs to (lines numbered in reading order from 0).
struct PDFPageText {
    std::vector<char32_t> chars;
    std::vector<QRectF> boxes;
    std::vector<int> lines;
    int lineCount = 0;
    // The direction each line's text runs in, in page points: 0 along +x (left to right on an
    // upright page), 1 along +y, 2 along -x, 3 along -y. Empty or short means along +x.
    std::vector<unsigned char> lineDirections;

    int lineDirection(int line) const
    {
        return line >= 0 && std::size_t(line) < lineDirections.size() ? lineDirections[std::size_t(line)] : 0;
    }

    int size() const { return int(chars.size()); }
};

class PDFSelection {
public:
    PDFSelection() = default;
    // Characters [start, end) of the page's text.
    PDFSelection(PDFPage* page, std::shared_ptr<const PDFPageText> text, int start, int end);

    bool isEmpty() const { return m_parts.empty(); }
    // The pages the selection touches, in page order.
    std::vector<PDFPage*> pages() const;
    // The smallest rectangle around the selected characters of page (page points); empty when the
    // selection has none there.
    QRectF boundsForPage(const PDFPage* page) const;
    // The same bounds as a quadrilateral whose corners follow the text as it reads (the direction of
    // the first selected line on the page): upper left, upper right, lower left, lower right. Empty
    // when the selection has nothing on page.
    QPolygonF quadrilateralForPage(const PDFPage* page) const;
    // The selected text; lines are separated by a line feed.
    QString string() const;
    // One selection for each line of text the selection touches, in order.
    std::vector<PDFSelection> selectionsByLine() const;
    // Adds the characters of other (the union of both).
    void addSelection(const PDFSelection& other);

    friend bool operator==(const PDFSelection& a, const PDFSelection& b);

private:
    struct Part {
        PDFPage* page = nullptr;
        int pageIndex = 0;
        std::shared_ptr<const PDFPageText> text;
        std::vector<std::pair<int, int>> spans; // sorted, disjoint, not touching
    };
    static void addSpan(Part& part, int start, int end);
    std::vector<Part> m_parts; // in page order
};

// The outline of a search match: created only from the match's selection, with the selection's
// bounds on its first page, the ink subtype and no properties. It draws a blue rounded rectangle
// over its bounds and is never written to the document's file.
class SearchAnnotation : public PDFAnnotation {
public:
    explicit SearchAnnotation(const PDFSelection& selection);

    const PDFSelection& selection() const { return m_selection; }

    void draw(QPainter& painter, PDFDisplayBox box) const override;
    bool isWrittenToFile() const override { return false; }

private:
    const PDFSelection m_selection;
};

} // namespace sheaf
