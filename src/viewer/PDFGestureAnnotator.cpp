/*
 * A drag runs gestureBegan, gestureMoved and gestureEnded in that order; extend grows the stored
 * selection, and each growth rebuilds every preview from scratch. Previews are MarkupPreview
 * annotations kept in m_temporarySelections. They are removed when a drag starts, ends or is
 * cancelled, and on destruction. Only gestureEnded creates real annotations, inside one undo
 * group.
 */
#include "viewer/PDFGestureAnnotator.h"

#include "viewer/AnnotationUndo.h"
#include "viewer/Markup.h"

namespace sheaf {

namespace {

// A preview of drag markup: drawn like the markup it announces, never written to the file.
class MarkupPreview : public PDFAnnotation {
public:
    using PDFAnnotation::PDFAnnotation;
    bool isWrittenToFile() const override { return false; }
};

std::shared_ptr<PDFAnnotation> makePreview(const QString& subtype, const PDFSelection& line, PDFPage& page)
{
    const auto markup = makeMarkupAnnotation(subtype, line, page);
    if (!markup)
        return nullptr;
    // The preview copies the real annotation's bounds, colour and quadrilateral, so it draws the
    // same while staying out of the file.
    auto preview = std::make_shared<MarkupPreview>(markup->bounds(), subtype);
    preview->setColor(markup->color());
    preview->setQuadrilateralPoints(markup->quadrilateralPoints());
    return preview;
}

} // namespace

PDFGestureAnnotator::PDFGestureAnnotator(PDFView* pdfView, UndoManager* undoManager)
    : m_pdfView(pdfView)
    , m_undoManager(undoManager)
{
    // Another document in the view: a drag over the old one is over.
    if (pdfView)
        m_documentConnection = QObject::connect(pdfView, &PDFView::documentChanged, [this] { gestureCancelled(); });
}

PDFGestureAnnotator::~PDFGestureAnnotator()
{
    // Disconnected first, so a documentChanged signal during teardown cannot call back into the
    // annotator.
    QObject::disconnect(m_documentConnection);
    removePreviews();
}

void PDFGestureAnnotator::gestureBegan(const QPointF& point)
{
    removePreviews();
    reset();
    m_initialLocation = point;
    m_currentLocation = point;
}

void PDFGestureAnnotator::gestureMoved(const QPointF& point)
{
    m_currentLocation = point;
    extend(point);
}

void PDFGestureAnnotator::extend(const QPointF& point)
{
    // Moves are ignored without a start point (idle, or after reset), and also once the view has
    // gone.
    if (!m_initialLocation || !m_pdfView)
        return;
    PDFPage* page = m_pdfView->pageForPoint(point, false);
    if (!page || !page->document() || !page->document()->allowsCommenting())
        return;
    if (!m_tool || !markupSubtype(*m_tool))
        return;
    // Both ends are converted to the page under the current point, so the start point is measured
    // on that page even when the drag began on another.
    const QPointF from = m_pdfView->convertPointToPage(*m_initialLocation, page);
    const QPointF to = m_pdfView->convertPointToPage(point, page);
    const PDFSelection covered = page->selectionFromPoint(from, to);
    if (covered.isEmpty())
        return;
    if (!m_selection) {
        m_selection = covered;
    } else {
        PDFSelection grown = *m_selection;
        grown.addSelection(covered);
        // An unchanged union means nothing new was covered, so the previews are not rebuilt.
        if (grown == *m_selection)
            return;
        m_selection = std::move(grown);
    }
    showPreviews();
}

void PDFGestureAnnotator::showPreviews()
{
    removePreviews();
    const QString subtype = *markupSubtype(*m_tool);
    for (const PDFSelection& line : m_selection->selectionsByLine()) {
        for (PDFPage* page : line.pages()) {
            if (auto preview = makePreview(subtype, line, *page)) {
                page->addAnnotation(preview);
                m_temporarySelections.push_back(std::move(preview));
            }
        }
    }
}

void PDFGestureAnnotator::gestureEnded(const QPointF& point)
{
    // Treating the lift point as a last move covers text that was reached only at the very end.
    if (m_currentLocation != point)
        gestureMoved(point);
    removePreviews();
    const auto subtype = m_tool ? markupSubtype(*m_tool) : std::nullopt;
    // The tool is checked again because it may have changed during the drag.
    if (m_selection && subtype && m_pdfView) {
        if (m_undoManager)
            m_undoManager->beginUndoGrouping();
        for (const PDFSelection& line : m_selection->selectionsByLine()) {
            for (PDFPage* page : line.pages()) {
                if (auto annotation = makeMarkupAnnotation(*subtype, line, *page))
                    addAnnotationWithUndo(*page, annotation, m_undoManager);
            }
        }
        if (m_undoManager)
            m_undoManager->endUndoGrouping();
    }
    reset();
}

void PDFGestureAnnotator::gestureCancelled()
{
    removePreviews();
    reset();
}

void PDFGestureAnnotator::removePreviews()
{
    // A preview that is no longer on a page is skipped.
    for (const auto& preview : m_temporarySelections) {
        if (PDFPage* page = preview->page())
            page->removeAnnotation(preview);
    }
    m_temporarySelections.clear();
}

void PDFGestureAnnotator::reset()
{
    m_initialLocation.reset();
    m_currentLocation.reset();
    m_selection.reset();
}

} // namespace sheaf
