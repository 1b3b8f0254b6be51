// The two erasers of the ink engine: the stroke eraser removes whole ink annotations, the pixel
// eraser cuts away the parts of strokes its track passes over.
//
// The pixel eraser's result after each step is that of cutting every reached annotation, as it
// was before the gesture, with the whole track so far. It gets there step by step: each
// annotation's paths are flattened once, when the track first comes near, and each step only
// marks the sample points within reach of its newest segment; a point's distance to the track is
// the smallest of its distances to the segments, so the marks of all steps together are those of
// the whole track. The equivalence is checked by the tests against ink::cutPaths on recorded
// tracks.

#include "ink/InkUndo.h"
#include "ink/PDFDrawerInternal.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/undo/UndoManager.h"

#include <algorithm>
#include <cmath>

namespace sheaf {

namespace {

// The square of the distance from the segment a-b to rect (0 when they meet).
double squaredDistanceSegmentToRect(QPointF a, QPointF b, const QRectF& rect)
{
    if (ink::containsInclusive(rect, a) || ink::containsInclusive(rect, b))
        return 0;
    // Does the segment cross one of the sides?
    const QPointF corners[4] = { rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft() };
    auto cross = [](QPointF o, QPointF p, QPointF q) {
        return (p.x() - o.x()) * (q.y() - o.y()) - (p.y() - o.y()) * (q.x() - o.x());
    };
    for (int i = 0; i < 4; ++i) {
        const QPointF c = corners[i];
        const QPointF d = corners[(i + 1) % 4];
        const double d1 = cross(a, b, c);
        const double d2 = cross(a, b, d);
        const double d3 = cross(c, d, a);
        const double d4 = cross(c, d, b);
        if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
            return 0;
    }
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; ++i) {
        const QPointF c = corners[i];
        const QPointF d = corners[(i + 1) % 4];
        best = std::min({ best, ink::squaredDistanceToSegment(a, c, d), ink::squaredDistanceToSegment(b, c, d),
            ink::squaredDistanceToSegment(c, a, b) });
    }
    return best;
}

bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

QRectF segmentBox(QPointF a, QPointF b, double grow)
{
    return QRectF(QPointF(std::min(a.x(), b.x()) - grow, std::min(a.y(), b.y()) - grow),
        QPointF(std::max(a.x(), b.x()) + grow, std::max(a.y(), b.y()) + grow));
}

// Marks what every segment of runs (page points) reaches, the runs moved into the coordinates of
// an annotation whose bounds start at origin.
bool eraseRuns(ink::PathCutter& cutter, const std::vector<std::vector<QPointF>>& runs, QPointF origin,
    const QRectF& extent, double distance)
{
    bool changed = false;
    const QRectF area = extent.adjusted(-distance, -distance, distance, distance);
    for (const auto& run : runs) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (i == 0 && run.size() > 1)
                continue;
            const QPointF a = (i == 0 ? run[0] : run[i - 1]) - origin;
            const QPointF b = run[i] - origin;
            if (overlaps(segmentBox(a, b, 0), area))
                changed = cutter.erase(a, b, distance) || changed;
        }
    }
    return changed;
}

} // namespace

// --- stroke eraser ------------------------------------------------------------------------------

bool PDFDrawer::eraseStroke(const QPointF& point, PDFPage* page)
{
    if (!page)
        return false;
    // The topmost ink annotation whose stroke holds the point; among equal bounds the one drawn last.
    const auto& annotations = page->annotations();
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        const std::shared_ptr<PDFAnnotation> annotation = *it;
        if (!ink::containsInclusive(ink::hitRect(*annotation), point) || !ink::isInkAnnotation(*annotation))
            continue;
        page->removeAnnotation(annotation);
        m_strokeErasures.emplace_back(page, annotation);
        return true;
    }
    return false;
}

void PDFDrawer::commitStrokeErase()
{
    if (m_strokeErasures.empty())
        return;
    const auto erasures = std::exchange(m_strokeErasures, {});
    registerGroup([&] {
        for (const auto& [page, annotation] : erasures)
            ink::registerAdditionUndo(m_undoManager, page, annotation);
    });
}

// --- pixel eraser -------------------------------------------------------------------------------

void PDFDrawer::beginPixelErase(double diameter)
{
    m_isPixelErasing = true;
    m_pixelEraseDiameter = std::isfinite(diameter) ? std::max(0.0, diameter) : 0.0;
    m_pixelErasePoints.clear();
    m_pixelEraseOriginals.clear();
    m_pixelEraseIndex.clear();
    m_pageTracks.clear();
    m_lastEraseViewPoint.reset();
    m_lastErasePage = nullptr;
}

double PDFDrawer::eraseSize(const PDFPage* page) const
{
    if (!m_pdfView || !page)
        return 0.5;
    const QPointF a = m_pdfView->convertPointToPage(QPointF(0, 0), page);
    const QPointF b = m_pdfView->convertPointToPage(QPointF(m_pixelEraseDiameter, 0), page);
    const double size = std::hypot(b.x() - a.x(), b.y() - a.y());
    return std::isfinite(size) ? std::max(0.5, size) : 0.5;
}

std::vector<InkAnnotationSnapshot> PDFDrawer::pixelEraseOriginals() const
{
    std::vector<InkAnnotationSnapshot> snapshots;
    for (const auto& entry : m_pixelEraseOriginals)
        snapshots.push_back(entry->snapshot);
    return snapshots;
}

std::vector<std::vector<QPointF>> PDFDrawer::pixelEraseTrack(const PDFPage* page) const
{
    for (const auto& track : m_pageTracks) {
        if (track->page == page)
            return track->runs;
    }
    return {};
}

void PDFDrawer::pixelErase(const QPointF& viewPoint)
{
    PDFPage* page = pageAt(viewPoint);
    if (!page)
        return;
    const auto point = toPage(viewPoint, page);
    if (!point)
        return;
    m_currentPage = page;
    m_pixelErasePoints.push_back(*point);

    // The page's track: a new run when the gesture arrives from elsewhere, starting where the
    // previous point lay as seen from this page, so that the swipe between them erases here too.
    auto found = std::find_if(
        m_pageTracks.begin(), m_pageTracks.end(), [page](const auto& track) { return track->page == page; });
    PageTrack* track = nullptr;
    if (found == m_pageTracks.end()) {
        m_pageTracks.push_back(std::make_unique<PageTrack>());
        track = m_pageTracks.back().get();
        track->page = page;
        for (const auto& annotation : page->annotations()) {
            if (!ink::isInkAnnotation(*annotation) || m_pixelEraseIndex.count(annotation.get()))
                continue;
            const bool hasPaths = !annotation->paths().empty();
            track->candidates.push_back(
                { annotation, hasPaths ? ink::inkExtent(*annotation) : annotation->bounds().normalized(),
                    ink::halfLineWidth(*annotation), hasPaths });
            track->widestHalfWidth = std::max(track->widestHalfWidth, track->candidates.back().halfWidth);
        }
    } else {
        track = found->get();
    }
    if (m_lastErasePage != page || track->runs.empty()) {
        track->runs.emplace_back();
        if (m_lastEraseViewPoint) {
            if (const auto previous = toPage(*m_lastEraseViewPoint, page))
                track->runs.back().push_back(*previous);
        }
    }
    auto& run = track->runs.back();
    run.push_back(*point);
    m_lastEraseViewPoint = viewPoint;
    m_lastErasePage = page;
    const QPointF a = run.size() >= 2 ? run[run.size() - 2] : run.back();
    const QPointF b = run.back();
    const double size = eraseSize(page);

    // Annotations reached for the first time: a snapshot, and the marks of the whole track so far.
    const QRectF near = segmentBox(a, b, size + track->widestHalfWidth);
    for (std::size_t i = 0; i < track->candidates.size();) {
        const PageTrack::Candidate& candidate = track->candidates[i];
        const double distance = size + candidate.halfWidth;
        bool reached = overlaps(candidate.extent, near)
            && overlaps(candidate.extent.adjusted(-distance, -distance, distance, distance), segmentBox(a, b, 0));
        // An annotation without paths (a placed picture) goes when the track comes within the erase
        // distance of its bounds.
        if (reached && !candidate.hasPaths)
            reached = squaredDistanceSegmentToRect(a, b, candidate.extent) <= distance * distance;
        if (!reached || candidate.annotation->page() != page) {
            ++i;
            continue;
        }
        std::size_t flattened = 0;
        for (const QPainterPath& path : candidate.annotation->paths())
            flattened += ink::flattenedPointCount(path);
        if (flattened > ink::maxFlattenedPoints) {
            // More sample points than the eraser handles: left as it is.
            track->candidates.erase(track->candidates.begin() + std::ptrdiff_t(i));
            continue;
        }
        const auto& annotation = candidate.annotation;
        auto entry = std::unique_ptr<PixelEraseEntry>(
            new PixelEraseEntry { InkAnnotationSnapshot { page, annotation, annotation->paths(), annotation->bounds() },
                ink::PathCutter(annotation->paths()), distance,
                candidate.extent.translated(-annotation->bounds().topLeft()) });
        PixelEraseEntry* raw = entry.get();
        m_pixelEraseIndex.emplace(annotation.get(), raw);
        m_pixelEraseOriginals.push_back(std::move(entry));
        track->reached.push_back({ candidate.extent, candidate.halfWidth, raw });
        track->candidates.erase(track->candidates.begin() + std::ptrdiff_t(i));
        eraseRuns(raw->cutter, track->runs, raw->snapshot.bounds.topLeft(), raw->extent, distance);
        if (raw->cutter.anyErased() || raw->snapshot.paths.empty())
            applyPixelEraseEntry(*raw);
    }

    // The newest segment on every annotation of this page reached so far.
    const QRectF segment = segmentBox(a, b, 0);
    for (const PageTrack::Reached& reached : track->reached) {
        PixelEraseEntry* entry = reached.entry;
        const double distance = size + reached.halfWidth;
        bool changed = false;
        if (distance != entry->eraseDistance) {
            // Another erase size (the view zoomed): the marks of the whole track again.
            entry->cutter.reset();
            entry->eraseDistance = distance;
            eraseRuns(entry->cutter, track->runs, entry->snapshot.bounds.topLeft(), entry->extent, distance);
            changed = true;
        } else if (overlaps(reached.extent.adjusted(-distance, -distance, distance, distance), segment)) {
            const QPointF origin = entry->snapshot.bounds.topLeft();
            changed = entry->cutter.erase(a - origin, b - origin, distance);
        }
        if (changed)
            applyPixelEraseEntry(*entry);
    }
}

void PDFDrawer::applyPixelEraseEntry(PixelEraseEntry& entry)
{
    const InkAnnotationSnapshot& snapshot = entry.snapshot;
    const auto& annotation = snapshot.annotation;
    std::vector<QPainterPath> paths = entry.cutter.anyErased() ? entry.cutter.result() : snapshot.paths;
    if (!paths.empty()) {
        if (!annotation->page())
            snapshot.page->addAnnotation(annotation);
        annotation->setBezierPaths(std::move(paths));
        annotation->setBounds(snapshot.bounds);
    } else {
        annotation->setBezierPaths({});
        annotation->setBounds(snapshot.bounds);
        if (PDFPage* page = annotation->page())
            page->removeAnnotation(annotation);
    }
}

void PDFDrawer::commitPixelErase()
{
    std::vector<std::shared_ptr<const ink::ErasedAnnotation>> changes;
    for (const auto& entry : m_pixelEraseOriginals) {
        const InkAnnotationSnapshot& snapshot = entry->snapshot;
        const auto& annotation = snapshot.annotation;
        const bool onPage = annotation->page() != nullptr;
        if (onPage && (!entry->cutter.anyErased() || ink::sameElementPoints(annotation->paths(), snapshot.paths)))
            continue;
        changes.push_back(std::make_shared<const ink::ErasedAnnotation>(ink::ErasedAnnotation {
            snapshot.page, annotation, snapshot.paths, snapshot.bounds, annotation->paths(), onPage }));
    }
    m_pixelErasePoints.clear();
    m_pixelEraseOriginals.clear();
    m_pixelEraseIndex.clear();
    m_pageTracks.clear();
    m_lastEraseViewPoint.reset();
    m_lastErasePage = nullptr;
    if (changes.empty())
        return;
    registerGroup([&] {
        for (const auto& change : changes)
            ink::registerRestoreUndo(m_undoManager, change, true);
    });
}

} // namespace sheaf
