#pragma once

// Internal to the ink engine (src/ink): the state of a running pixel-erase gesture and small
// helpers the engine's files share.

#include "ink/InkGeometry.h"
#include "ink/PDFDrawer.h"
#include "platform/undo/UndoManager.h"

#include <QColor>

namespace sheaf {

namespace ink {

// The colour with its alpha replaced by opacity (clamped to 0...1).
QColor colorWithOpacity(const QColor& color, double opacity);
// Whether p lies in rect, edges included (a rectangle without height still holds the points of
// its line).
bool containsInclusive(const QRectF& rect, const QPointF& p);

} // namespace ink

template <typename F> void PDFDrawer::registerGroup(F&& f)
{
    if (!m_undoManager)
        return;
    m_registering = true;
    m_undoManager->beginUndoGrouping();
    f();
    m_undoManager->endUndoGrouping();
    m_registering = false;
}

// One annotation the running pixel-erase gesture reached: its snapshot, and its paths flattened
// once with a mark per sample point the track has reached.
struct PDFDrawer::PixelEraseEntry {
    InkAnnotationSnapshot snapshot;
    ink::PathCutter cutter;
    // The erase distance the marks were made with; a step with another one marks them again.
    double eraseDistance = 0;
    // Where its ink lies, in annotation coordinates.
    QRectF extent;
};

// The track of the running gesture on one page, and the page's ink annotations not reached yet.
struct PDFDrawer::PageTrack {
    PDFPage* page = nullptr;
    std::vector<std::vector<QPointF>> runs;
    struct Candidate {
        std::shared_ptr<PDFAnnotation> annotation;
        QRectF extent; // page points
        double halfWidth = 0;
        bool hasPaths = false;
    };
    std::vector<Candidate> candidates;
    double widestHalfWidth = 0;
    // The annotations of this page the gesture reached, with what each step tests first.
    struct Reached {
        QRectF extent; // page points
        double halfWidth = 0;
        PixelEraseEntry* entry = nullptr;
    };
    std::vector<Reached> reached;
};

} // namespace sheaf
