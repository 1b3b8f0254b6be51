// The lasso of the ink engine: a loop drawn around strokes selects them, a drag that starts inside a
// selected stroke moves the selection, and a dashed outline over the PDF view shows both.

#include "ink/InkUndo.h"
#include "ink/PDFDrawerInternal.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"

#include <algorithm>
#include <cstdint>

namespace sheaf {

namespace {

// Runs the lasso in two gestures. A press inside a selected stroke's hit rect starts a move; any
// other press clears the selection and starts a loop in page points on that page. While the loop
// grows, the page's ink annotations are measured in bounded slices into m_lassoCandidates, with
// their path boxes in m_lassoPathBoxes. On release, the rest are measured and the selection is
// chosen by centres inside the loop. A move shifts bounds by the page-point delta between calls.
// Commit registers one undo group, and cancel restores the bounds recorded at the press. Every
// change ends in updateSelectionLayer, which rebuilds the view-coordinate outline.
bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The loop's points as a polygon (curves do not occur: the loop is made of lines).
QPolygonF loopPolygon(const QPainterPath& path)
{
    // The loop holds only moveTo and lineTo elements, so each element's point is one vertex of the
    // polygon.
    QPolygonF polygon;
    polygon.reserve(path.elementCount());
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        polygon.append(QPointF(e.x, e.y));
    }
    return polygon;
}

QColor selectionColor()
{
    // The lasso outline uses the same colour as the frame of image annotations.
    return PDFImageAnnotation::frameColor();
}

// Path elements of the page's ink gathered at each move of the loop: a fraction of a millisecond
// even the first time the paths are measured.
constexpr std::size_t gatherBudgetPerMove = 40'000;

} // namespace

void PDFDrawer::beginLasso(const QPointF& viewPoint)
{
    PDFPage* page = pageAt(viewPoint);
    if (!page)
        return;
    const auto point = toPage(viewPoint, page);
    if (!point)
        return;
    for (const auto& annotation : m_selected) {
        // Only strokes on the pressed page are tested, so a press on another page always starts a
        // new loop.
        if (annotation->page() == page && ink::containsInclusive(ink::hitRect(*annotation), *point)) {
            m_lassoPhase = LassoPhase::moving;
            m_lassoMoveOrigins.clear();
            // Origins are recorded for every selected stroke still on a page; commitLassoMove and
            // cancelLassoMove compare against them.
            for (const auto& selected : m_selected) {
                if (selected->page())
                    m_lassoMoveOrigins[selected.get()] = selected->bounds();
            }
            // This is the baseline for the first delta in moveSelection.
            m_lastPagePoint = *point;
            return;
        }
    }
    clearLassoSelection();
    m_lassoPhase = LassoPhase::selecting;
    m_lassoPage = page;
    m_lassoPath.emplace();
    m_lassoPath->moveTo(*point);
    updateSelectionLayer();
}

void PDFDrawer::gatherLassoCandidates(std::size_t elementBudget)
{
    if (!m_lassoPage)
        return;
    const auto& annotations = m_lassoPage->annotations();
    // If the page's change count moved since gathering began, the candidates may describe removed
    // or altered annotations, so gathering starts again from the first annotation.
    if (m_lassoGathered > 0 && m_lassoGatheredChanges != m_lassoPage->changeCount())
        dropLassoCandidates();
    if (m_lassoGathered == 0)
        m_lassoGatheredChanges = m_lassoPage->changeCount();
    std::size_t elements = 0;
    // An annotation once started is measured whole, so one call can pass the budget by that
    // annotation's elements. Each path costs its elementCount plus 1, so empty paths still count.
    while (m_lassoGathered < annotations.size() && elements < elementBudget) {
        const auto& annotation = annotations[m_lassoGathered++];
        if (!ink::isInkAnnotation(*annotation))
            continue;
        const QRectF bounds = annotation->bounds();
        // firstBox is where this candidate's path boxes begin in m_lassoPathBoxes. They stay
        // contiguous because each annotation's boxes are pushed in one go.
        LassoCandidate candidate { annotation, bounds, bounds.center(), std::uint32_t(m_lassoPathBoxes.size()), 0 };
        double left = bounds.left();
        double top = bounds.top();
        double right = bounds.right();
        double bottom = bounds.bottom();
        const QPointF origin = bounds.topLeft();
        for (const QPainterPath& path : annotation->paths()) {
            elements += std::size_t(path.elementCount()) + 1;
            if (path.elementCount() == 0)
                continue;
            // Path boxes are in annotation coordinates; shifting by the bounds' top-left gives
            // page points.
            const QRectF box = path.boundingRect().translated(origin);
            m_lassoPathBoxes.push_back(box);
            ++candidate.boxCount;
            left = std::min(left, box.left());
            top = std::min(top, box.top());
            right = std::max(right, box.right());
            bottom = std::max(bottom, box.bottom());
        }
        // The extent is the union of the bounds and every path box, because ink may reach beyond
        // the bounds.
        candidate.extent = QRectF(QPointF(left, top), QPointF(right, bottom));
        m_lassoCandidates.push_back(std::move(candidate));
    }
}

void PDFDrawer::dropLassoCandidates()
{
    m_lassoCandidates.clear();
    m_lassoPathBoxes.clear();
    m_lassoGathered = 0;
}

void PDFDrawer::extendLasso(const QPointF& viewPoint)
{
    if (!m_lassoPage || !m_lassoPath)
        return;
    const auto point = toPage(viewPoint, m_lassoPage);
    if (!point)
        return;
    m_lassoPath->lineTo(*point);
    updateSelectionLayer();
    // Measuring a slice on each move spreads the work, so finishing the loop has less left to do.
    gatherLassoCandidates(gatherBudgetPerMove);
}

void PDFDrawer::finishLassoSelection()
{
    if (!m_lassoPath || !m_lassoPage) {
        clearLassoSelection();
        return;
    }
    m_lassoPath->closeSubpath();
    // SIZE_MAX removes the budget, so every remaining annotation is gathered before testing.
    gatherLassoCandidates(SIZE_MAX);
    const ink::LoopContainment loop(loopPolygon(*m_lassoPath));
    const QRectF loopBox = loop.boundingRect();
    // A stroke is selected by the centre of its bounds or of one of its paths inside the loop; one
    // that lies wholly beside the loop's box has neither.
    std::vector<std::shared_ptr<PDFAnnotation>> selected;
    for (const LassoCandidate& candidate : m_lassoCandidates) {
        if (!overlaps(candidate.extent, loopBox))
            continue;
        bool inside = loop.contains(candidate.centre);
        for (std::uint32_t i = 0; !inside && i < candidate.boxCount; ++i) {
            const QRectF& box = m_lassoPathBoxes[candidate.firstBox + i];
            // The cheap box overlap runs before the polygon test. The loop ends at the first path
            // centre found inside.
            inside = overlaps(box, loopBox) && loop.contains(box.center());
        }
        if (inside)
            selected.push_back(candidate.annotation);
    }
    // Candidates are dropped after each selection, so the next loop measures the page again.
    dropLassoCandidates();
    m_selected = std::move(selected);
    m_lassoPath.reset();
    updateSelectionLayer();
    m_lassoPhase = LassoPhase::inactive;
}

void PDFDrawer::moveSelection(const QPointF& viewPoint)
{
    // Moves follow the first selected stroke's page; strokes on any other page stay put.
    if (m_selected.empty() || !m_selected.front()->page())
        return;
    PDFPage* page = m_selected.front()->page();
    const auto point = toPage(viewPoint, page);
    if (!point)
        return;
    // Without a baseline, the first call only records it. For example, a last point of (100,50)
    // and a new one of (110,50) give a delta of (10,0), shifting each bound right by 10.
    if (!m_lastPagePoint) {
        m_lastPagePoint = *point;
        return;
    }
    const QPointF delta = *point - *m_lastPagePoint;
    m_lastPagePoint = *point;
    for (const auto& annotation : m_selected) {
        if (annotation->page() != page)
            continue;
        const QRectF moved = annotation->bounds().translated(delta);
        // A drag never takes a stroke beyond the coordinates the engine works with.
        if (ink::isUsableRect(moved))
            annotation->setBounds(moved);
    }
    updateSelectionLayer();
}

void PDFDrawer::commitLassoMove()
{
    std::vector<LassoMove> moves;
    for (const auto& annotation : m_selected) {
        const auto origin = m_lassoMoveOrigins.find(annotation.get());
        // Strokes whose bounds equal their origin are left out, so a press without a drag
        // registers no undo.
        if (origin != m_lassoMoveOrigins.end() && origin->second != annotation->bounds())
            moves.push_back({ annotation, origin->second, annotation->bounds() });
    }
    m_lassoMoveOrigins.clear();
    m_lastPagePoint.reset();
    m_lassoPhase = LassoPhase::inactive;
    if (moves.empty())
        return;
    registerGroup([&] {
        for (const LassoMove& move : moves) {
            // A stroke removed from its page during the move gets no undo entry.
            if (PDFPage* page = move.annotation->page())
                ink::registerBoundsUndo(m_undoManager, page, move.annotation, move.originalBounds, move.updatedBounds);
        }
    });
}

void PDFDrawer::cancelLassoMove()
{
    for (const auto& annotation : m_selected) {
        const auto origin = m_lassoMoveOrigins.find(annotation.get());
        // Cancelling writes back each recorded origin and leaves the selection in place.
        if (origin != m_lassoMoveOrigins.end() && origin->second != annotation->bounds())
            annotation->setBounds(origin->second);
    }
    m_lassoMoveOrigins.clear();
    m_lastPagePoint.reset();
    m_lassoPhase = LassoPhase::inactive;
    updateSelectionLayer();
}

void PDFDrawer::clearLassoSelection()
{
    m_selected.clear();
    m_lassoMoveOrigins.clear();
    m_lassoPath.reset();
    m_lassoPage = nullptr;
    dropLassoCandidates();
    m_lassoPhase = LassoPhase::inactive;
    // Clearing also removes the overlay, so no outline remains in the view.
    if (m_selectionLayer) {
        if (m_pdfView)
            m_pdfView->removeOverlayLayer(m_selectionLayer.get());
        m_selectionLayer.reset();
    }
}

void PDFDrawer::updateSelectionLayer()
{
    QPainterPath outline;
    // One allocation: a selection of thousands of strokes makes an outline of tens of thousands of
    // elements.
    outline.reserve((m_lassoPath ? m_lassoPath->elementCount() : 0) + 5 * int(m_selected.size()));
    if (m_lassoPath && m_lassoPage && m_pdfView) {
        for (int i = 0; i < m_lassoPath->elementCount(); ++i) {
            const QPainterPath::Element e = m_lassoPath->elementAt(i);
            // The loop is stored in page points and converted on every update, so the outline
            // follows zoom and scroll.
            const QPointF p = m_pdfView->convertPointFromPage(QPointF(e.x, e.y), m_lassoPage);
            if (e.isMoveTo())
                outline.moveTo(p);
            else if (e.isLineTo())
                outline.lineTo(p);
        }
    }
    for (const auto& annotation : m_selected) {
        if (PDFPage* page = annotation->page(); page && m_pdfView)
            outline.addRect(m_pdfView->convertRectFromPage(annotation->bounds(), page));
    }
    // Fewer than two elements means only the loop's first moveTo and nothing drawable, so the
    // layer is removed.
    if (outline.elementCount() < 2 || !m_pdfView) {
        if (m_selectionLayer) {
            if (m_pdfView)
                m_pdfView->removeOverlayLayer(m_selectionLayer.get());
            m_selectionLayer.reset();
        }
        return;
    }
    // The layer is styled and added once; later updates replace only its path.
    if (!m_selectionLayer) {
        m_selectionLayer = std::make_shared<PDFShapeLayer>();
        m_selectionLayer->setFillColor(Qt::transparent);
        m_selectionLayer->setStrokeColor(selectionColor());
        m_selectionLayer->setLineWidth(1.0);
        m_selectionLayer->setLineDashPattern({ 4, 3 });
        m_selectionLayer->setPath(outline);
        m_pdfView->addOverlayLayer(m_selectionLayer);
        return;
    }
    m_selectionLayer->setPath(outline);
}

} // namespace sheaf
