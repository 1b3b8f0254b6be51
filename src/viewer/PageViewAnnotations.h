#pragma once

// The page view's pictures of what lies over the page content: the page's annotations, one picture
// each, and the view's overlay layers (the lasso's outline, a live stroke drawn as a shape).
//
// An annotation is drawn into a picture of its own at the current scale, from its in-memory object
// (PDFAnnotation::draw), on the main thread. A change of one annotation redraws that annotation
// alone, in the same frame; the page content under it and the other annotations stay as they are.
// Annotations that did not change are drawn again only when the scale settles on a new value or
// when they come into view, within a time allowance per frame, nearest first; until then their
// earlier pictures are shown stretched. At a high zoom an annotation's picture covers only the part
// of it in view and around it.

#include "platform/pdf/PDFAnnotation.h"
#include "viewer/PageViewCache.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <memory>
#include <vector>

namespace sheaf {

class PDFPage;
class PDFShapeLayer;

namespace pageview {

class AnnotationPictures {
public:
    struct Entry {
        std::weak_ptr<PDFAnnotation> annotation;
        const PDFAnnotation* key = nullptr;
        std::uint64_t revision = 0; // of the annotation when its picture was drawn
        double scale = 0; // pixels a point of the picture
        Picture picture; // in points of the page as shown
        QRectF painted; // where the annotation paints, points of the page as shown
        std::uint64_t paintedRevision = 0; // of the annotation when painted was found
        bool done = false; // its picture shows it as it is, at the scale and over the view of the last update
    };

    // Brings the pictures up to date for the page shown at scale pixels a point; visible is the
    // part of the page in view and around the part worth drawing ahead (points of the page as
    // shown). With settled false (a zoom gesture runs) only changed annotations are drawn again.
    // Work that does not fit before deadline waits; returns whether any does.
    bool update(const PDFPage& page, PDFDisplayBox box, double scale, bool settled, const QRectF& visible,
        const QRectF& around, const QDeadlineTimer& deadline);

    // In the page's order, bottom first.
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>& entries() { return m_entries; }
    std::int64_t bytes() const;
    // Pictures whose textures were lost are drawn again.
    void forget(const std::vector<PictureId>& lost);
    // Whether the last update found the pictures as they should be at its scale.
    bool isExact(const Entry& entry) const { return entry.scale > 0 && std::abs(entry.scale - m_scale) <= 1e-6 * m_scale; }
    // Drops every picture (the page left the view for good).
    void clear();
    // How many pictures were drawn since the view was made (for tests).
    int drawCount() const { return m_draws; }

    // The picture of one annotation: rect (points of the page as shown) on the pixel grid of scale.
    static QImage draw(const PDFAnnotation& annotation, const QTransform& pageToDisplay, PDFDisplayBox box,
        const QRectF& rect, double scale);
    // Where the annotation may paint, in points of the page as shown: its bounds and a margin for
    // line caps, borders and frames.
    static QRectF paintedArea(const PDFAnnotation& annotation, const QTransform& pageToDisplay);

private:
    std::vector<Entry> m_entries;
    int m_draws = 0;
    // What the last update saw.
    std::uint64_t m_changeCount = ~std::uint64_t(0);
    double m_scale = 0;
    bool m_settled = false;
    bool m_pending = false;
    QRectF m_visible;
    QRectF m_around;
};

// The overlay layers of the view model, one picture each, in view points.
class OverlayPictures {
public:
    struct Entry {
        const PDFShapeLayer* layer = nullptr;
        Picture picture; // in view points
    };

    // Draws every layer again (they changed) at pixelRatio pixels a view point, within area (the
    // item's rectangle).
    void update(const std::vector<std::shared_ptr<PDFShapeLayer>>& layers, const QRectF& area, double pixelRatio);
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>& entries() { return m_entries; }
    std::int64_t bytes() const;
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

// A rectangle aligned to the pixel grid of scale that covers rect.
QRectF alignedToPixels(const QRectF& rect, double scale);

} // namespace pageview
} // namespace sheaf
