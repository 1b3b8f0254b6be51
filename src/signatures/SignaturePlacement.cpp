/*
 * Converts between page points and the size a user sees on a rotated page: shownSize swaps width
 * and height for quarter turns, and the helpers build upright sizes in the shown frame, then swap
 * them back. Only signaturePlacementBounds maps through the page's box transform; the others
 * centre on a point already in page points.
 */
#include "signatures/SignaturePlacement.h"

#include <algorithm>
#include <cmath>

namespace sheaf {

namespace {

bool isQuarterTurn(int rotation)
{
    // An odd number of whole quarters: 90, 270 and -90 swap, 0 and 180 do not, and 45 counts as 0.
    return ((rotation / 90) & 1) != 0;
}

int rotationOf(const PDFAnnotation& annotation)
{
    return annotation.page() ? annotation.page()->rotation() : 0;
}

QRectF centred(const QPointF& centre, const QSizeF& size)
{
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

} // namespace

QSizeF shownSize(const QSizeF& size, int rotation)
{
    return isQuarterTurn(rotation) ? size.transposed() : size;
}

double maxSignatureWidth(const PDFPage* page, PDFDisplayBox box)
{
    if (!page)
        return 720.0;
    return shownSize(page->boundsForBox(box).size(), page->rotation()).width();
}

QRectF signaturePlacementBounds(const PDFPage& page, PDFDisplayBox box, const QSizeF& drawingSize)
{
    if (!(drawingSize.width() > 0) || !(drawingSize.height() > 0))
        return {};
    const QTransform toShown = page.transformForBox(box);
    const QSizeF area = shownSize(page.boundsForBox(box).size(), page.rotation());
    // Capped at 1, so a drawing is only ever shrunk; e.g. a 1000×100 drawing in a 500×800 area
    // gives min(1, 0.5, 8) = 0.5 and shows 500×50.
    const double fit = std::min({ 1.0, area.width() / drawingSize.width(), area.height() / drawingSize.height() });
    const QSizeF size = drawingSize * (fit > 0 ? fit : 1.0);
    // As seen: y grows downwards, so the lower-left corner at the middle puts the top above it.
    double left = area.width() / 2;
    double top = area.height() / 2 - size.height();
    // A drawing that would pass the right edge is pushed left, and one that would rise above the
    // top is brought down to 0.
    left = std::max(0.0, std::min(left, area.width() - size.width()));
    top = std::max(0.0, top);
    // The upright rectangle in the shown frame goes back through the inverse box transform into
    // page points.
    return toShown.inverted().mapRect(QRectF(QPointF(left, top), size));
}

QRectF signatureBoundsCentredAt(const PDFPage& page, const QPointF& centre, double width, const QSizeF& drawingSize)
{
    if (!(width > 0) || !std::isfinite(width) || !(drawingSize.width() > 0) || !(drawingSize.height() > 0))
        return {};
    const QSizeF shown(width, width * drawingSize.height() / drawingSize.width());
    return centred(centre, shownSize(shown, page.rotation()));
}

double shownSignatureWidth(const PDFImageAnnotation& annotation)
{
    return shownSize(annotation.bounds().normalized().size(), rotationOf(annotation)).width();
}

void setShownSignatureWidth(PDFImageAnnotation& annotation, double width)
{
    const int rotation = rotationOf(annotation);
    const QSizeF shown = shownSize(annotation.bounds().normalized().size(), rotation);
    if (!(shown.width() > 0) || !(width > 0) || !std::isfinite(width))
        return;
    // Height follows the shown aspect, e.g. shown 200×50 set to 100 gives 100×25, then swapped
    // back for a turned page.
    annotation.setSize(shownSize(QSizeF(width, width * shown.height() / shown.width()), rotation));
}

QRectF movedSignatureBounds(const PDFImageAnnotation& annotation, const PDFPage& to, const QPointF& centre)
{
    const QSizeF shown = shownSize(annotation.bounds().normalized().size(), rotationOf(annotation));
    return centred(centre, shownSize(shown, to.rotation()));
}

} // namespace sheaf
