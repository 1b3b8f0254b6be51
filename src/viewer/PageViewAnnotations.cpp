/*
 * Keeps pixel pictures of a page's annotations and of the view's shape overlays, each picture
 * carrying an id that survives redraws. AnnotationPictures::update matches its entries to the
 * page's annotations by pointer and decides which to draw. A changed annotation is drawn at once
 * over the part in view. An unchanged one whose picture has the wrong scale or does not cover the
 * view waits for a settled zoom and for time before the deadline. draw and alignedToPixels put
 * each picture on the pixel grid, and forget resets entries whose textures were lost so the next
 * update draws them again.
 */
#include "viewer/PageViewAnnotations.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace sheaf::pageview {

namespace {

// A picture of an annotation is never larger than this; beyond it, it is left out.
constexpr double maxPicturePixels = 1 << 25;

bool sameScale(double a, double b)
{
    // Relative tolerance, so scales that differ only by rounding count as equal; two zero scales
    // also compare equal.
    return std::abs(a - b) <= 1e-6 * std::max(a, b);
}

} // namespace

QRectF alignedToPixels(const QRectF& rect, double scale)
{
    // An empty rect, or a scale that is zero, negative or NaN, yields an empty rectangle.
    if (rect.isEmpty() || !(scale > 0))
        return {};
    // The 1e-6 nudges keep an edge that already lies on a pixel boundary from growing by a pixel
    // through rounding error. For example, left 10.25 and right 20.5 at scale 2 give pixels 20 to
    // 41, so the rect runs from 10 to 20.5.
    const double x0 = std::floor(rect.left() * scale + 1e-6);
    const double y0 = std::floor(rect.top() * scale + 1e-6);
    const double x1 = std::ceil(rect.right() * scale - 1e-6);
    const double y1 = std::ceil(rect.bottom() * scale - 1e-6);
    return QRectF(x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale);
}

QRectF AnnotationPictures::paintedArea(const PDFAnnotation& annotation, const QTransform& pageToDisplay)
{
    const double width = annotation.border() ? annotation.border()->lineWidth : 1.0;
    // The margin is added after mapping, so it is in points of the page as shown; the width is
    // capped at 200. A border of width 2 gives 5 points on each side.
    const double margin = std::min(width, 200.0) + 3;
    return pageToDisplay.mapRect(annotation.bounds().normalized()).adjusted(-margin, -margin, margin, margin);
}

QImage AnnotationPictures::draw(const PDFAnnotation& annotation, const QTransform& pageToDisplay, PDFDisplayBox box,
    const QRectF& rect, double scale)
{
    const QSize size(int(std::lround(rect.width() * scale)), int(std::lround(rect.height() * scale)));
    // Refuses empty pictures and pictures over the pixel limit; the caller then stores an empty
    // rect with zero bytes.
    if (size.isEmpty() || double(size.width()) * size.height() > maxPicturePixels)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Applied left to right: page to display points, then to pixels, then shifted so rect's
    // top-left pixel lands at the image origin. Rounding matches the grid that alignedToPixels
    // produced.
    painter.setTransform(pageToDisplay * QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate(-std::round(rect.left() * scale), -std::round(rect.top() * scale)));
    // A highlight multiplies its colour into the page under it. Drawn apart from the page it would
    // hide the text, so it shows as a translucent layer instead.
    if (annotation.type() == QLatin1String("Highlight"))
        painter.setOpacity(0.4);
    annotation.draw(painter, box);
    painter.end();
    return image;
}

bool AnnotationPictures::update(const PDFPage& page, PDFDisplayBox box, double scale, bool settled,
    const QRectF& visible, const QRectF& around, const QDeadlineTimer& deadline)
{
    const auto& annotations = page.annotations();
    // Nothing changed since the last frame and nothing was left to do: nothing to look at.
    const bool sameView = sameScale(m_scale, scale) && m_settled == settled && m_visible == visible && m_around == around;
    // Returns false both when there is no work and when no work is pending. m_pending stops a
    // deadline-cut update from being skipped here.
    if (sameView && !m_pending && page.changeCount() == m_changeCount && annotations.size() == m_entries.size())
        return false;
    m_changeCount = page.changeCount();
    m_scale = scale;
    m_settled = settled;
    m_visible = visible;
    m_around = around;
    const QTransform pageToDisplay = page.transformForBox(box);
    const QRectF shownArea = pageToDisplay.mapRect(page.boundsForBox(box));

    // The entries follow the page's order; an annotation keeps its entry (and picture) while it
    // stays on the page.
    bool sameOrder = annotations.size() == m_entries.size();
    // The expired check stops a new annotation that reuses a deleted one's address from inheriting
    // its stale entry.
    for (std::size_t i = 0; sameOrder && i < annotations.size(); ++i)
        sameOrder = m_entries[i].key == annotations[i].get() && !m_entries[i].annotation.expired();
    if (!sameOrder) {
        // Only live entries are indexed, so a reused address starts with a fresh entry.
        std::unordered_map<const PDFAnnotation*, std::size_t> previous;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].annotation.expired())
                previous.emplace(m_entries[i].key, i);
        }
        std::vector<Entry> entries;
        entries.reserve(annotations.size());
        for (const auto& annotation : annotations) {
            const auto it = previous.find(annotation.get());
            if (it != previous.end()) {
                entries.push_back(std::move(m_entries[it->second]));
            } else {
                Entry entry;
                entry.annotation = annotation;
                entry.key = annotation.get();
                entries.push_back(std::move(entry));
            }
        }
        m_entries = std::move(entries);
    }

    bool pending = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        const PDFAnnotation& annotation = *annotations[i];
        // forget and the out-of-view path set revision to 0, so the entry differs from any nonzero
        // annotation revision.
        const bool changed = entry.revision != annotation.revision();
        // An annotation that did not change, drawn at this scale over what is in view, is done.
        if (!changed && entry.done && sameView)
            continue;
        // The painted area is refound only when the annotation's revision moves past the one it
        // was computed for.
        if (changed || entry.paintedRevision != annotation.revision()) {
            entry.painted = paintedArea(annotation, pageToDisplay).intersected(shownArea);
            entry.paintedRevision = annotation.revision();
        }
        const QRectF inView = entry.painted.intersected(visible);
        entry.done = false;
        // The annotation is out of view, so nothing is drawn. A changed annotation loses its
        // picture but keeps the picture id. Its revision is reset to 0, so it still counts as
        // changed when it comes back into view.
        if (inView.isEmpty()) {
            // Out of view: a picture that no longer shows the annotation goes.
            if (changed && entry.picture.isValid())
                entry.picture = Picture { entry.picture.id, {}, {}, 0 };
            if (changed)
                entry.revision = 0;
            entry.done = !changed || !entry.picture.isValid();
            continue;
        }
        QRectF rect;
        // A changed annotation is drawn regardless of settled or the deadline, but only over the
        // view, to keep the frame short.
        if (changed) {
            // Drawn at once, the part in view only: this is the annotation being edited.
            rect = inView;
        } else if (!sameScale(entry.scale, scale) || !entry.picture.rect.contains(inView)) {
            if (!settled)
                continue; // stretched until the zoom settles
            // Skipped work is reported so the caller runs update again; the entry stays not done.
            if (deadline.hasExpired()) {
                pending = true;
                continue;
            }
            // Covers the view and the area ahead, clipped to where the annotation paints.
            rect = entry.painted.intersected(around.united(visible));
        } else {
            entry.done = true;
            continue;
        }
        rect = alignedToPixels(rect, scale);
        QImage image = draw(annotation, pageToDisplay, box, rect, scale);
        ++m_draws;
        if (!entry.picture.isValid())
            entry.picture.id = newPictureId();
        // A null image, which is too big or empty, leaves an empty rect, so nothing stale is shown
        // at the old place.
        entry.picture.rect = image.isNull() ? QRectF() : rect;
        entry.picture.bytes = std::int64_t(image.sizeInBytes());
        entry.picture.image = std::move(image);
        entry.revision = annotation.revision();
        entry.scale = scale;
        // A picture drawn for a change, or during a gesture, is not done. The next update checks
        // its coverage again even if the view is the same.
        entry.done = !changed && settled;
    }
    m_pending = pending;
    return pending;
}

std::int64_t AnnotationPictures::bytes() const
{
    std::int64_t total = 0;
    for (const Entry& entry : m_entries)
        total += entry.picture.bytes;
    return total;
}

void AnnotationPictures::forget(const std::vector<PictureId>& lost)
{
    const std::unordered_set<PictureId> ids(lost.begin(), lost.end());
    for (Entry& entry : m_entries) {
        if (ids.count(entry.picture.id)) {
            // The id is kept; clearing revision and scale makes the next update redraw the entry.
            // m_pending defeats update's early exit.
            entry.picture = Picture { entry.picture.id, {}, {}, 0 };
            entry.revision = 0;
            entry.scale = 0;
            entry.done = false;
            m_pending = true;
        }
    }
}

void AnnotationPictures::clear()
{
    // Only the entries go; the remembered view stays. The early exit still fails whenever the page
    // has annotations, because the counts differ.
    m_entries.clear();
}

// --- overlays -----------------------------------------------------------------------------------

void OverlayPictures::update(
    const std::vector<std::shared_ptr<PDFShapeLayer>>& layers, const QRectF& area, double pixelRatio)
{
    // Rebuilt from scratch, so entries for layers that are gone are dropped; a layer that left and
    // came back gets a new id.
    std::vector<Entry> entries;
    entries.reserve(layers.size());
    for (const auto& layer : layers) {
        Entry entry;
        entry.layer = layer.get();
        // A layer keeps its picture's id (and so its node) from one drawing to the next.
        const auto old = std::find_if(
            m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.layer == layer.get(); });
        entry.picture.id = old != m_entries.end() ? old->picture.id : newPictureId();
        const QPainterPath path = layer->path();
        const double width = std::max(0.0, layer->lineWidth());
        // The control-point rect bounds the path; width plus 2 points leaves room for the stroke
        // and antialiasing. It is clipped to area before grid alignment.
        const QRectF rect = alignedToPixels(
            path.controlPointRect().adjusted(-width - 2, -width - 2, width + 2, width + 2).intersected(area),
            pixelRatio);
        // An empty path or an empty clipped rect leaves an entry with an id but no image or bytes.
        if (!path.isEmpty() && !rect.isEmpty()) {
            QImage image(QSize(int(std::lround(rect.width() * pixelRatio)), int(std::lround(rect.height() * pixelRatio))),
                QImage::Format_ARGB32_Premultiplied);
            if (!image.isNull()) {
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.scale(pixelRatio, pixelRatio);
                painter.translate(-rect.topLeft());
                if (layer->fillColor().alpha() > 0)
                    painter.fillPath(path, layer->fillColor());
                if (width > 0 && layer->strokeColor().alpha() > 0) {
                    QPen pen(layer->strokeColor(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                    const auto dashes = layer->lineDashPattern();
                    if (!dashes.empty()) {
                        // The pattern is in points; the pen counts in line widths.
                        QList<qreal> pattern;
                        for (double dash : dashes)
                            pattern.append(std::max(0.0, dash) / width);
                        if (pattern.size() % 2)
                            pattern.append(pattern);
                        // A flat cap keeps caps from lengthening each dash past its pattern
                        // length.
                        pen.setCapStyle(Qt::FlatCap);
                        pen.setDashPattern(pattern);
                    }
                    painter.strokePath(path, pen);
                }
                painter.end();
                entry.picture.rect = rect;
                entry.picture.bytes = std::int64_t(image.sizeInBytes());
                entry.picture.image = std::move(image);
            }
        }
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
}

std::int64_t OverlayPictures::bytes() const
{
    std::int64_t total = 0;
    for (const Entry& entry : m_entries)
        total += entry.picture.bytes;
    return total;
}

} // namespace sheaf::pageview
