#pragma once

// The ink engine of the viewer. It receives single-touch gestures over the PDF view (points in the
// view's coordinates) and, by its current tool, draws ink strokes as ink annotations on the page
// under the finger, erases whole strokes or cuts parts out of them, or selects strokes with a
// lasso and moves them. Every change to a page is registered with the viewer's undo manager, one
// undo step per gesture. Strokes exist only as annotations of the open document: beyond the
// current gesture the engine keeps only the lasso selection.
//
// Gestures:
// - ink: the touch-down resolves the page (the nearest one); every move adds one two-point segment
//   to a live ink annotation that covers the page; the touch-up replaces it with the stroke's
//   annotation (bounds: the box of its centre line; one path of two-point subpaths). A tap adds
//   nothing; a cancelled stroke disappears at once without an undo step.
// - eraser: removes the topmost ink annotation whose stroke (its bounds grown by half its line
//   width) holds the point, at the touch-down and at every move and at the touch-up, on the page
//   of the touch-down. The removals of one gesture are one undo step.
// - pixelEraser: cuts away what lies within the erase distance of the track (the touched points
//   joined by segments, so fast swipes erase continuously); every step works on the page under
//   its own point. Each annotation is kept as it was before the gesture (a snapshot) and its cut
//   state is always that of the whole track so far; the gesture's changes are one undo step.
// - lasso: a loop drawn around strokes selects those whose bounds' centre, or the centre of one of
//   whose paths, lies inside it; a touch-down inside a selected stroke drags the selection (one
//   undo step); a cancelled drag puts the strokes back where it started.
// - ruler: touches do nothing (only the ruler is used).
//
// An undo or redo while an erase or a drag is under way first gives the gesture's changes so far
// their undo step (so that the undo takes them back) and ends the gesture's editing there.
//
// Strokes the engine does not touch: annotations other than ink, search outlines, and ink with
// unusable data (ink::isInkAnnotation). Main thread only.

#include "ink/AnnotationRulerView.h"
#include "ink/InkGeometry.h"
#include "ink/InkTool.h"
#include "platform/pdf/PDFGestureRecognizerDelegate.h"
#include "platform/pdf/PDFView.h"

#include <QPainterPath>
#include <QPointer>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sheaf {

class PDFAnnotation;
class PDFPage;
class UndoManager;

// The state of one ink annotation before the current pixel-erase gesture touched it.
struct InkAnnotationSnapshot {
    PDFPage* page = nullptr;
    std::shared_ptr<PDFAnnotation> annotation;
    // The annotation's paths (annotation coordinates) and bounds at that moment.
    std::vector<QPainterPath> paths;
    QRectF bounds;
};

enum class LassoPhase { inactive, selecting, moving };

// One annotation moved by a lasso drag.
struct LassoMove {
    std::shared_ptr<PDFAnnotation> annotation;
    QRectF originalBounds;
    QRectF updatedBounds;
};

class PDFDrawer : public PDFGestureRecognizerDelegate {
public:
    PDFDrawer(const Tool& tool, PDFView* pdfView, UndoManager* undoManager);
    ~PDFDrawer() override;
    PDFDrawer(const PDFDrawer&) = delete;
    PDFDrawer& operator=(const PDFDrawer&) = delete;

    PDFView* pdfView() const { return m_pdfView; }
    UndoManager* undoManager() const { return m_undoManager; }

    const Tool& drawingTool() const { return m_drawingTool; }
    // Assigning a different tool (isDifferentTool) other than the lasso clears the lasso selection;
    // the same tool again, or the lasso, keeps it. A gesture in progress goes on.
    void setDrawingTool(const Tool& tool);

    // The ruler while it is shown (set by the host); ink points near its edges are pulled onto
    // them. Not owned.
    AnnotationRulerView* ruler() const { return m_ruler; }
    void setRuler(AnnotationRulerView* ruler);

    // PDFGestureRecognizerDelegate
    void gestureBegan(const QPointF& point) override;
    void gestureMoved(const QPointF& point) override;
    void gestureEnded(const QPointF& point) override;
    void gestureCancelled() override;

    // --- strokes ---
    // The stroke being drawn (page coordinates of currentPage): a chain of two-point subpaths.
    const std::optional<QPainterPath>& path() const { return m_path; }
    // The live annotation that shows the stroke while it is drawn; null between strokes.
    const std::shared_ptr<PDFAnnotation>& currentAnnotation() const { return m_currentAnnotation; }
    // The page resolved at the last touch-down of an ink or eraser gesture, or of the last
    // pixel-erase step.
    PDFPage* currentPage() const { return m_currentPage; }

    // --- erasers ---
    // Removes the topmost ink annotation at point (page points of page) and records the removal
    // for the gesture's undo step (registered when the gesture ends). False when nothing was hit.
    bool eraseStroke(const QPointF& point, PDFPage* page);
    // One pixel-erase step at a view point (the dispatch calls it).
    void pixelErase(const QPointF& viewPoint);
    // Registers the undo step of the pixel-erase gesture's changes and forgets its state.
    void commitPixelErase();
    bool isPixelErasing() const { return m_isPixelErasing; }
    double pixelEraseDiameter() const { return m_pixelEraseDiameter; }
    // Every point of the running pixel-erase gesture, each in the coordinates of the page it was on.
    const std::vector<QPointF>& pixelErasePoints() const { return m_pixelErasePoints; }
    // The annotations the running gesture reached, before it touched them, in the order reached.
    std::vector<InkAnnotationSnapshot> pixelEraseOriginals() const;
    // The track on page so far, as runs of page points (a gesture that leaves the page and comes
    // back starts a new run; a run begins where the previous point lay, seen from this page).
    std::vector<std::vector<QPointF>> pixelEraseTrack(const PDFPage* page) const;
    // The pixel eraser's size in page units: the page distance of `diameter` view points, at least
    // 0.5.
    double eraseSize(const PDFPage* page) const;

    // --- lasso ---
    LassoPhase lassoPhase() const { return m_lassoPhase; }
    const std::optional<QPainterPath>& lassoPath() const { return m_lassoPath; }
    PDFPage* lassoPage() const { return m_lassoPage; }
    // In the order of their page's annotation list.
    const std::vector<std::shared_ptr<PDFAnnotation>>& selectedAnnotations() const { return m_selected; }
    // The dashed outline of the loop and of the selected strokes' bounds, in view points; null when
    // there is nothing to outline. It is one of the PDF view's overlay layers while it exists.
    const std::shared_ptr<PDFShapeLayer>& selectionLayer() const { return m_selectionLayer; }
    const std::optional<QPointF>& lastPagePoint() const { return m_lastPagePoint; }
    void beginLasso(const QPointF& viewPoint);
    void finishLassoSelection();
    void moveSelection(const QPointF& viewPoint);
    void commitLassoMove();
    // Puts the selection back where the running drag started, without an undo step.
    void cancelLassoMove();
    // Drops the selection and the loop and removes the outline.
    void clearLassoSelection();
    void updateSelectionLayer();

private:
    struct PixelEraseEntry;
    struct PageTrack;

    // Ink
    void startStroke(const QPointF& viewPoint);
    void extendStroke(const QPointF& viewPoint);
    void finishStroke(const QPointF& viewPoint);
    void cancelStroke();
    void commitStroke(const QPainterPath& path, PDFPage* page);
    std::shared_ptr<PDFAnnotation> makeLiveInkAnnotation(PDFPage* page) const;
    // The point snapped to the ruler (when shown) and converted into currentPage; none when it
    // lies beyond any usable coordinate.
    std::optional<QPointF> inkPoint(const QPointF& viewPoint) const;

    // Erasers
    void beginPixelErase(double diameter);
    void commitStrokeErase();
    void applyPixelEraseEntry(PixelEraseEntry& entry);

    // Lasso
    void extendLasso(const QPointF& viewPoint);
    // Gathers what the running loop may select on its page, a part at each move, so that closing
    // the loop only tests what lies near it: goes on through the page's annotations until about
    // `elementBudget` path elements have been read (all of them with SIZE_MAX), starting again when
    // the page changed in the meantime.
    void gatherLassoCandidates(std::size_t elementBudget);
    void dropLassoCandidates();

    PDFPage* pageAt(const QPointF& viewPoint) const;
    std::optional<QPointF> toPage(const QPointF& viewPoint, const PDFPage* page) const;
    void finishLeftoverGesture();
    // Registers the undo actions that f registers as one group.
    template <typename F> void registerGroup(F&& f);
    // The undo manager is about to undo or redo (or another edit begins) while a gesture runs: the
    // gesture's changes so far get their undo step first, and the erase or drag ends there.
    void undoCheckpoint();

    std::optional<QPainterPath> m_path;
    std::shared_ptr<PDFAnnotation> m_currentAnnotation;
    PDFPage* m_currentPage = nullptr;
    const QPointer<PDFView> m_pdfView;
    UndoManager* const m_undoManager;

    double m_pixelEraseDiameter = 0;
    std::vector<QPointF> m_pixelErasePoints;
    std::vector<std::unique_ptr<PixelEraseEntry>> m_pixelEraseOriginals;
    std::unordered_map<const PDFAnnotation*, PixelEraseEntry*> m_pixelEraseIndex;
    std::vector<std::unique_ptr<PageTrack>> m_pageTracks;
    std::optional<QPointF> m_lastEraseViewPoint;
    PDFPage* m_lastErasePage = nullptr;
    bool m_isPixelErasing = false;

    // Stroke eraser: what the running gesture removed, for its undo step.
    std::vector<std::pair<PDFPage*, std::shared_ptr<PDFAnnotation>>> m_strokeErasures;

    std::optional<QPainterPath> m_lassoPath;
    PDFPage* m_lassoPage = nullptr;
    // An ink annotation of the loop's page, with what the loop tests: the centre of its bounds and
    // the boxes of its paths (in m_lassoPathBoxes), and the extent all of them lie in (page points).
    struct LassoCandidate {
        std::shared_ptr<PDFAnnotation> annotation;
        QRectF extent;
        QPointF centre;
        std::uint32_t firstBox = 0;
        std::uint32_t boxCount = 0;
    };
    std::vector<LassoCandidate> m_lassoCandidates;
    std::vector<QRectF> m_lassoPathBoxes;
    // How many of the page's annotations were gathered, and the page's change count they hold for.
    std::size_t m_lassoGathered = 0;
    std::uint64_t m_lassoGatheredChanges = 0;
    std::vector<std::shared_ptr<PDFAnnotation>> m_selected;
    std::shared_ptr<PDFShapeLayer> m_selectionLayer;
    std::unordered_map<const PDFAnnotation*, QRectF> m_lassoMoveOrigins;
    std::optional<QPointF> m_lastPagePoint;
    LassoPhase m_lassoPhase = LassoPhase::inactive;

    QPointer<AnnotationRulerView> m_ruler;
    Tool m_drawingTool;
    // The last finite point of the running gesture (a touch-up without one ends there).
    std::optional<QPointF> m_lastGesturePoint;
    bool m_registering = false;
    // A gesture is running (from its touch-down to its touch-up or cancellation).
    bool m_gestureActive = false;
    // An undo or redo came in the middle of the running erase or drag: the rest of the gesture
    // does nothing.
    bool m_interrupted = false;
    QMetaObject::Connection m_checkpoint;
};

} // namespace sheaf
