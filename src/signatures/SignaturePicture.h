#pragma once

// The picture of a stored signature and the annotation that places it on a page.

#include "platform/pdf/PDFAnnotation.h"
#include "signatures/Signature.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <memory>

namespace sheaf {

// Pixels a point of the main screen (1 without one): the scale of a placed signature's picture.
// The picture is only what the screen shows while the document is open; the document receives the
// drawing's lines.
double mainScreenScale();

// The drawing rendered over its own bounds, scale pixels a drawing unit, on a transparent
// background in the light appearance. The scale is lowered as far as needed to stay within the
// drawing's largest picture; a null image for an empty drawing.
QImage signaturePicture(const Drawing& drawing, double scale);

// The picture a list row shows: the drawing over its own bounds, scaled (up or down, aspect kept)
// to fit inside box (points), pixelRatio pixels a point. Its device pixel ratio is pixelRatio, so
// that its size in points is the fitted size. A null image for an empty drawing or an empty box.
QImage signaturePicture(const Drawing& drawing, const QSizeF& box, double pixelRatio);

// A new, selected picture annotation showing the signature over bounds (page points), its picture
// drawn at scale pixels a drawing unit (as signaturePicture draws it) when it is first shown. It
// carries the drawing, so that a write stores its lines.
std::shared_ptr<PDFImageAnnotation> makeSignatureAnnotation(
    const Signature& signature, const QRectF& bounds, double scale = mainScreenScale());

} // namespace sheaf
