#pragma once

// Where a signature goes on a page and how big it shows. A picture annotation's bounds are page
// points (the page's own coordinates, before its rotation), while the user sees the page turned by
// its rotation and the picture upright on it: on a page turned a quarter, the picture's width as
// seen is the height of its bounds. These helpers speak of what the user sees (shown width, the
// lower-left corner as seen) and answer in page points. The viewer's view-model places, sizes and
// drags with them; sheaf-cli's sign places with them too.

#include "platform/pdf/PDFDocument.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace sheaf {

// A size in page points as seen on a page turned by rotation degrees, and back (the same swap).
QSizeF shownSize(const QSizeF& size, int rotation);

// The slider's upper bound on page: the width of its box as seen; 720 without a page.
double maxSignatureWidth(const PDFPage* page, PDFDisplayBox box);

// The bounds of a chosen signature whose drawing is drawingSize points: upright as seen, its
// lower-left corner at the middle of the page's box. A drawing larger than the box shows scaled
// down (aspect kept) to fit it, and one that would reach past the box's right or top edge is moved
// back inside it. Empty for an empty drawing.
QRectF signaturePlacementBounds(const PDFPage& page, PDFDisplayBox box, const QSizeF& drawingSize);

// The bounds of a signature centred at centre (page points) that shows `width` points wide, the
// aspect of drawingSize kept. Empty when width or the drawing is empty.
QRectF signatureBoundsCentredAt(const PDFPage& page, const QPointF& centre, double width, const QSizeF& drawingSize);

// The width the annotation shows at on its page (the size slider's value).
double shownSignatureWidth(const PDFImageAnnotation& annotation);
// Sets the annotation's size so that it shows `width` points wide, keeping the aspect of its
// bounds; while it is selected it keeps its centre (PDFImageAnnotation::setSize).
void setShownSignatureWidth(PDFImageAnnotation& annotation, double width);

// The bounds the annotation gets when dragged onto page `to`, centred at centre (page points of
// `to`): the size it shows at is kept, so between pages turned differently by a quarter its
// width and height swap.
QRectF movedSignatureBounds(const PDFImageAnnotation& annotation, const PDFPage& to, const QPointF& centre);

} // namespace sheaf
