// The ink engine: the dispatch of the four gesture callbacks and the drawing of strokes. The erasers
// are in PDFDrawerErasers.cpp, the lasso in PDFDrawerLasso.cpp.

#include "ink/PDFDrawer.h"

#include "ink/AnnotationRulerView.h"
#include "ink/InkUndo.h"
#include "ink/PDFDrawerInternal.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <cmath>
#include <utility>

namespace sheaf {

// The checkpoint connection exists only with an undo manager. Its context object is the manager,
// so it ends when the manager goes, and the destructor ends it when the drawer goes first.
PDFDrawer::PDFDrawer(const Tool& tool, PDFView* pdfView, UndoManager* undoManager)
    : m_pdfView(pdfView)
    , m_undoManager(undoManager)
    , m_drawingTool(tool)
{
    if (m_undoManager)
        m_checkpoint
            = QObject::connect(m_undoManager, &UndoManager::checkpoint, m_undoManager, [this] { undoCheckpoint(); });
}

PDFDrawer::~PDFDrawer()
{
    QObject::disconnect(m_checkpoint);
    // m_pdfView is a QPointer, so the layer is removed only while the view still exists.
    if (m_selectionLayer && m_pdfView)
        m_pdfView->removeOverlayLayer(m_selectionLayer.get());
}

void PDFDrawer::undoCheckpoint()
{
    // Only between groups (an undo or redo about to start, or another edit's first registration),
    // never for the engine's own registrations.
    if (m_registering || m_undoManager->groupingLevel() != 0 || m_undoManager->isUndoing()
        || m_undoManager->isRedoing())
        return;
    // Only edits still waiting for their undo step count: a running pixel erase, uncommitted
    // stroke-eraser removals, a lasso drag, or a running stroke-eraser gesture. A stroke being
    // drawn with ink goes on.
    const bool editing = m_isPixelErasing || !m_strokeErasures.empty() || m_lassoPhase == LassoPhase::moving
        || (m_gestureActive && m_drawingTool.is(Tool::Kind::eraser));
    if (!editing)
        return;
    if (m_isPixelErasing) {
        commitPixelErase();
        m_isPixelErasing = false;
    }
    commitStrokeErase();
    if (m_lassoPhase == LassoPhase::moving)
        commitLassoMove();
    // Set only while a finger is still down, so gestureMoved and gestureEnded ignore the rest of
    // this gesture; gestureBegan clears it for the next one.
    m_interrupted = m_gestureActive;
}

void PDFDrawer::setDrawingTool(const Tool& tool)
{
    if (isDifferentTool(m_drawingTool, tool) && !tool.is(Tool::Kind::lasso))
        clearLassoSelection();
    m_drawingTool = tool;
}

void PDFDrawer::setRuler(AnnotationRulerView* ruler)
{
    m_ruler = ruler;
}

PDFPage* PDFDrawer::pageAt(const QPointF& viewPoint) const
{
    // Null when the view has been destroyed (m_pdfView is a QPointer) or shows no document.
    if (!m_pdfView || !m_pdfView->document())
        return nullptr;
    return m_pdfView->pageForPoint(viewPoint, true);
}

std::optional<QPointF> PDFDrawer::toPage(const QPointF& viewPoint, const PDFPage* page) const
{
    if (!page || !m_pdfView)
        return std::nullopt;
    const QPointF p = m_pdfView->convertPointToPage(viewPoint, page);
    // A conversion that gives a non-finite point or one beyond ink::maxCoordinate yields no point,
    // so the callers skip that touch.
    if (!ink::isUsablePoint(p))
        return std::nullopt;
    return p;
}

// --- dispatch -----------------------------------------------------------------------------------

void PDFDrawer::finishLeftoverGesture()
{
    // A gesture whose end never came (the tool changed while a finger was down, then the end went
    // to another tool): its changes keep their undo step, its live stroke goes.
    if (m_isPixelErasing) {
        commitPixelErase();
        m_isPixelErasing = false;
    }
    // The live annotation is taken off its page and the stroke dropped, with no undo registration.
    if (m_currentAnnotation)
        cancelStroke();
    commitStrokeErase();
    if (m_lassoPhase == LassoPhase::moving)
        commitLassoMove();
    else if (m_lassoPhase == LassoPhase::selecting)
        finishLassoSelection();
}

void PDFDrawer::gestureBegan(const QPointF& point)
{
    // A non-finite touch-down is ignored altogether: nothing of the previous gesture is finished
    // and the flags keep their values.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    m_lastGesturePoint = point;
    m_interrupted = false;
    m_gestureActive = !m_drawingTool.is(Tool::Kind::ruler);
    switch (m_drawingTool.kind()) {
    case Tool::Kind::ruler:
        return;
    case Tool::Kind::pixelEraser:
        finishLeftoverGesture();
        beginPixelErase(m_drawingTool.diameter());
        // The touch-down is the track's first point, so a tap without moves still erases around
        // it.
        pixelErase(point);
        return;
    case Tool::Kind::lasso:
        finishLeftoverGesture();
        beginLasso(point);
        return;
    case Tool::Kind::ink:
    case Tool::Kind::eraser:
        break;
    }
    finishLeftoverGesture();
    PDFPage* page = pageAt(point);
    if (!page) {
        // Without a page, the later moves and the touch-up do nothing for ink or the stroke
        // eraser, since both check m_currentPage first.
        m_currentPage = nullptr;
        m_path.reset();
        return;
    }
    m_currentPage = page;
    if (m_drawingTool.is(Tool::Kind::ink)) {
        startStroke(point);
    } else if (const auto p = toPage(point, page)) {
        eraseStroke(*p, page);
    }
}

void PDFDrawer::gestureMoved(const QPointF& point)
{
    // After an undo or redo interrupted the gesture, its remaining moves are dropped; a non-finite
    // move is dropped without updating the last point.
    if (m_drawingTool.is(Tool::Kind::ruler) || m_interrupted || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    m_lastGesturePoint = point;
    // The lasso phases are checked before m_currentPage, which a lasso gesture does not set.
    if (m_lassoPhase == LassoPhase::selecting) {
        extendLasso(point);
        return;
    }
    if (m_lassoPhase == LassoPhase::moving) {
        moveSelection(point);
        return;
    }
    if (!m_currentPage)
        return;
    if (m_isPixelErasing) {
        pixelErase(point);
    } else if (m_drawingTool.is(Tool::Kind::ink)) {
        extendStroke(point);
    } else if (m_drawingTool.is(Tool::Kind::eraser)) {
        if (const auto p = toPage(point, m_currentPage))
            eraseStroke(*p, m_currentPage);
    }
}

void PDFDrawer::gestureEnded(const QPointF& endPoint)
{
    if (m_drawingTool.is(Tool::Kind::ruler))
        return;
    m_gestureActive = false;
    // An interrupted gesture had its changes committed by undoCheckpoint, so its end only clears
    // the flag and the last point.
    if (std::exchange(m_interrupted, false)) {
        m_lastGesturePoint.reset();
        return;
    }
    QPointF point = endPoint;
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
        // No usable last point: the gesture ends where it last was.
        if (!m_lastGesturePoint) {
            gestureCancelled();
            return;
        }
        point = *m_lastGesturePoint;
    }
    m_lastGesturePoint.reset();
    if (m_lassoPhase == LassoPhase::selecting) {
        extendLasso(point);
        finishLassoSelection();
        m_lassoPhase = LassoPhase::inactive;
        return;
    }
    if (m_lassoPhase == LassoPhase::moving) {
        moveSelection(point);
        commitLassoMove();
        m_lassoPhase = LassoPhase::inactive;
        return;
    }
    if (m_currentPage) {
        if (m_isPixelErasing) {
            pixelErase(point);
            commitPixelErase();
            m_isPixelErasing = false;
        } else if (m_drawingTool.is(Tool::Kind::ink)) {
            finishStroke(point);
        } else if (m_drawingTool.is(Tool::Kind::eraser)) {
            if (const auto p = toPage(point, m_currentPage))
                eraseStroke(*p, m_currentPage);
        }
    }
    // Every ink, eraser and pixel-erase end reaches this, so the stroke eraser's removals in this
    // gesture become one undo step; lasso ends return above.
    commitStrokeErase();
}

void PDFDrawer::gestureCancelled()
{
    m_lastGesturePoint.reset();
    m_gestureActive = false;
    m_interrupted = false;
    // A cancelled pixel erase keeps its cuts and gives them their undo step, unlike a cancelled
    // stroke.
    if (m_isPixelErasing) {
        commitPixelErase();
        m_isPixelErasing = false;
    }
    if (m_lassoPhase == LassoPhase::selecting) {
        m_lassoPath.reset();
        m_lassoPage = nullptr;
        dropLassoCandidates();
        updateSelectionLayer();
    } else if (m_lassoPhase == LassoPhase::moving) {
        cancelLassoMove();
    }
    m_lassoPhase = LassoPhase::inactive;
    cancelStroke();
    // What the stroke eraser removed stays removed, as one undo step.
    commitStrokeErase();
}

// --- strokes ------------------------------------------------------------------------------------

std::optional<QPointF> PDFDrawer::inkPoint(const QPointF& viewPoint) const
{
    const QPointF snapped = m_ruler ? m_ruler->snappedPoint(viewPoint) : viewPoint;
    return toPage(snapped, m_currentPage);
}

void PDFDrawer::startStroke(const QPointF& viewPoint)
{
    m_path.reset();
    // An unconvertible first point leaves m_path empty, so extendStroke adds nothing for the rest
    // of the gesture and finishStroke commits nothing.
    const auto p = inkPoint(viewPoint);
    if (!p)
        return;
    m_path.emplace();
    m_path->moveTo(*p);
}

std::shared_ptr<PDFAnnotation> PDFDrawer::makeLiveInkAnnotation(PDFPage* page) const
{
    const InkParameters& ink = m_drawingTool.inkParameters();
    auto annotation
        = std::make_shared<PDFAnnotation>(page->boundsForBox(m_pdfView->displayBox()), PDFAnnotationSubtype::ink);
    annotation->setBorder(PDFBorder { ink.width });
    annotation->setColor(ink::colorWithOpacity(ink.color, ink.opacity));
    return annotation;
}

void PDFDrawer::extendStroke(const QPointF& viewPoint)
{
    const auto p = inkPoint(viewPoint);
    if (!p || !m_path)
        return;
    QPainterPath segment;
    segment.moveTo(m_path->currentPosition());
    segment.lineTo(*p);
    // A point where the stroke already is adds nothing (a line needs two distinct points).
    if (segment.elementCount() < 2)
        return;
    // Each segment is its own subpath: touches at (0,0), (10,0) and (10,5) make m_path M(0,0)
    // L(10,0) M(10,0) L(10,5) M(10,5).
    m_path->lineTo(*p);
    m_path->moveTo(*p);
    if (m_currentAnnotation) {
        m_currentAnnotation->addBezierPath(segment);
        return;
    }
    // The annotation is created only on the first real segment, so a tap leaves no annotation;
    // later segments are added to it one by one.
    m_currentAnnotation = makeLiveInkAnnotation(m_currentPage);
    m_currentAnnotation->addBezierPath(segment);
    m_currentPage->addAnnotation(m_currentAnnotation);
}

void PDFDrawer::finishStroke(const QPointF& viewPoint)
{
    if (!m_currentAnnotation || !m_path)
        return;
    if (const auto p = inkPoint(viewPoint)) {
        m_path->lineTo(*p);
        m_path->moveTo(*p);
    }
    // The live annotation only showed the stroke. The committed one, with tight bounds, takes its
    // place on m_currentPage, the page of the touch-down.
    if (PDFPage* page = m_currentAnnotation->page())
        page->removeAnnotation(m_currentAnnotation);
    commitStroke(*m_path, m_currentPage);
    m_currentAnnotation.reset();
}

void PDFDrawer::cancelStroke()
{
    if (m_currentAnnotation) {
        if (PDFPage* page = m_currentAnnotation->page())
            page->removeAnnotation(m_currentAnnotation);
        m_currentAnnotation.reset();
    }
    m_path.reset();
}

void PDFDrawer::commitStroke(const QPainterPath& path, PDFPage* page)
{
    const InkParameters& ink = m_drawingTool.inkParameters();
    // A stroke from (100, 200) to (150, 220) gets bounds at (100, 200) sized 50 by 20, and its
    // stored path runs from (0, 0) to (50, 20).
    const QRectF bounds = path.controlPointRect();
    auto annotation = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
    annotation->setColor(ink::colorWithOpacity(ink.color, ink.opacity));
    annotation->setBorder(PDFBorder { ink.width });
    annotation->addBezierPath(path.translated(-bounds.topLeft()));
    page->addAnnotation(annotation);
    // The addition becomes one undo step; its undo removes the annotation and registers adding it
    // back.
    registerGroup([&] { ink::registerRemovalUndo(m_undoManager, page, annotation); });
}

namespace ink {

QColor colorWithOpacity(const QColor& color, double opacity)
{
    QColor c = color.toRgb();
    // A non-finite opacity gives an opaque colour, and others are clamped, so 1.5 gives 1 and -0.2
    // gives 0.
    c.setAlphaF(std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0);
    return c;
}

bool containsInclusive(const QRectF& rect, const QPointF& p)
{
    // Every edge counts as inside, so a rectangle of zero height (a horizontal stroke's bounds)
    // still holds the points on its line; one of negative size holds none.
    return p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom();
}

} // namespace ink

} // namespace sheaf
