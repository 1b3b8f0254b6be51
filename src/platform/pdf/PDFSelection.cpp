/*
 * Holds selected text as one Part per page, ordered by page index. Each Part keeps a shared
 * PDFPageText, whose boxes, lines and chars arrays are indexed by character, plus sorted,
 * non-overlapping half-open spans of character indices. Geometry, text and per-line splitting all
 * read those arrays through the spans. addSpan keeps the spans normalized, and addSelection merges
 * whole selections. SearchAnnotation shows a selection's first-page bounds as a translucent
 * rounded rectangle.
 */
#include "platform/pdf/PDFSelection.h"

#include "platform/pdf/PDFDocument.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace sheaf {

PDFSelection::PDFSelection(PDFPage* page, std::shared_ptr<const PDFPageText> text, int start, int end)
{
    if (!page || !text)
        return;
    // Out-of-range ends are clamped. With size 5, start −3 and end 10 become [0,5). An empty or
    // reversed range leaves the selection without parts.
    start = std::clamp(start, 0, text->size());
    end = std::clamp(end, 0, text->size());
    if (start >= end)
        return;
    Part part;
    part.page = page;
    part.pageIndex = page->index();
    part.text = std::move(text);
    part.spans.emplace_back(start, end);
    m_parts.push_back(std::move(part));
}

std::vector<PDFPage*> PDFSelection::pages() const
{
    std::vector<PDFPage*> pages;
    for (const Part& part : m_parts)
        pages.push_back(part.page);
    return pages;
}

QRectF PDFSelection::boundsForPage(const PDFPage* page) const
{
    QRectF bounds;
    for (const Part& part : m_parts) {
        if (part.page != page)
            continue;
        for (const auto& [start, end] : part.spans) {
            for (int i = start; i < end; ++i) {
                const QRectF& box = part.text->boxes[std::size_t(i)];
                // A null bounds means nothing is selected on that page.
                bounds = bounds.isNull() ? box : bounds.united(box);
            }
        }
    }
    return bounds;
}

QPolygonF PDFSelection::quadrilateralForPage(const PDFPage* page) const
{
    const QRectF b = boundsForPage(page);
    if (b.isNull())
        return {};
    int direction = 0;
    for (const Part& part : m_parts) {
        if (part.page == page && !part.spans.empty()) {
            // The reading direction comes only from the line of the first selected character on
            // the page.
            direction = part.text->lineDirection(part.text->lines[std::size_t(part.spans.front().first)]);
            break;
        }
    }
    // In page points y grows upwards: the rectangle's top() is its lowest edge.
    const double x0 = b.left();
    const double x1 = b.right();
    const double y0 = b.top();
    const double y1 = b.bottom();
    switch (direction) {
    case 1: // reads upwards: the text's top lies at the smallest x
        return QPolygonF({ QPointF(x0, y0), QPointF(x0, y1), QPointF(x1, y0), QPointF(x1, y1) });
    case 2: // upside down
        return QPolygonF({ QPointF(x1, y0), QPointF(x0, y0), QPointF(x1, y1), QPointF(x0, y1) });
    case 3: // reads downwards: the text's top lies at the largest x
        return QPolygonF({ QPointF(x1, y1), QPointF(x1, y0), QPointF(x0, y1), QPointF(x0, y0) });
    default:
        // Each case lists the corners as the text's upper left, upper right, lower left and lower
        // right. For upright text, y1 is the larger y, so it is the upper edge.
        return QPolygonF({ QPointF(x0, y1), QPointF(x1, y1), QPointF(x0, y0), QPointF(x1, y0) });
    }
}

QString PDFSelection::string() const
{
    QString text;
    int lastLine = -1;
    const Part* lastPart = nullptr;
    for (const Part& part : m_parts) {
        for (const auto& [start, end] : part.spans) {
            for (int i = start; i < end; ++i) {
                const int line = part.text->lines[std::size_t(i)];
                // A newline separates characters on different lines or pages but never precedes
                // the first one. For "ab" on one line and "c" on the next, the result is "ab\nc".
                if (lastPart && (lastPart != &part || line != lastLine))
                    text += QLatin1Char('\n');
                lastPart = &part;
                lastLine = line;
                const char32_t c = part.text->chars[std::size_t(i)];
                text += QString::fromUcs4(&c, 1);
            }
        }
    }
    return text;
}

std::vector<PDFSelection> PDFSelection::selectionsByLine() const
{
    std::vector<PDFSelection> lines;
    for (const Part& part : m_parts) {
        int lineStart = -1;
        int line = -1;
        // Emits the characters [lineStart, end). It extends the previous selection instead when
        // that selection has a single Part on the same page and line.
        auto flush = [&](int end) {
            if (lineStart >= 0 && end > lineStart) {
                // Several spans can fall on one line: they join that line's selection.
                if (!lines.empty() && lines.back().m_parts.size() == 1 && lines.back().m_parts[0].page == part.page) {
                    const Part& previous = lines.back().m_parts[0];
                    if (part.text->lines[std::size_t(previous.spans.front().first)] == line) {
                        addSpan(lines.back().m_parts[0], lineStart, end);
                        return;
                    }
                }
                lines.emplace_back(part.page, part.text, lineStart, end);
            }
        };
        for (const auto& [start, end] : part.spans) {
            lineStart = start;
            line = part.text->lines[std::size_t(start)];
            for (int i = start; i < end; ++i) {
                const int l = part.text->lines[std::size_t(i)];
                if (l != line) {
                    // A line change inside a span closes the run at i and starts a new one there.
                    flush(i);
                    lineStart = i;
                    line = l;
                }
            }
            flush(end);
            lineStart = -1;
        }
    }
    return lines;
}

void PDFSelection::addSpan(Part& part, int start, int end)
{
    auto& spans = part.spans;
    spans.emplace_back(start, end);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& span : spans) {
        // Touching spans merge as well as overlapping ones. [0,3) plus [3,5) becomes [0,5),
        // because 3 <= 3.
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    spans = std::move(merged);
}

void PDFSelection::addSelection(const PDFSelection& other)
{
    for (const Part& theirs : other.m_parts) {
        auto it = std::find_if(m_parts.begin(), m_parts.end(), [&](const Part& p) { return p.page == theirs.page; });
        if (it == m_parts.end()) {
            auto at = std::find_if(
                m_parts.begin(), m_parts.end(), [&](const Part& p) { return p.pageIndex > theirs.pageIndex; });
            m_parts.insert(at, theirs);
            continue;
        }
        // A page that is already present only gains spans, which are merged into its existing part
        // and indexed against that part's text.
        for (const auto& [start, end] : theirs.spans)
            addSpan(*it, start, end);
    }
}

bool operator==(const PDFSelection& a, const PDFSelection& b)
{
    if (a.m_parts.size() != b.m_parts.size())
        return false;
    for (std::size_t i = 0; i < a.m_parts.size(); ++i) {
        // Equality compares parts in order by page pointer and spans. The text objects are not
        // compared.
        if (a.m_parts[i].page != b.m_parts[i].page || a.m_parts[i].spans != b.m_parts[i].spans)
            return false;
    }
    return true;
}

// --- SearchAnnotation ---------------------------------------------------------------------------

namespace {

QRectF firstPageBounds(const PDFSelection& selection)
{
    const auto pages = selection.pages();
    // A selection with no pages gives a null rectangle.
    return pages.empty() ? QRectF() : selection.boundsForPage(pages.front());
}

} // namespace

SearchAnnotation::SearchAnnotation(const PDFSelection& selection)
    : PDFAnnotation(firstPageBounds(selection), PDFAnnotationSubtype::ink)
    , m_selection(selection)
{ }

void SearchAnnotation::draw(QPainter& painter, PDFDisplayBox box) const
{
    // The base drawing comes first. save/restore keeps the outline's pen and brush from leaking to
    // the caller's painter.
    PDFAnnotation::draw(painter, box);
    painter.save();
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    // The outline uses the annotation's bounds, which were taken from the selection's first page
    // only.
    outline.addRoundedRect(bounds(), 3.0, 3.0);
    painter.fillPath(outline, QColor::fromRgbF(0, 0, 1, 0.2));
    QPen pen(QColor::fromRgbF(0, 0, 1, 1));
    pen.setWidthF(1.0);
    painter.strokePath(outline, pen);
    painter.restore();
}

} // namespace sheaf
