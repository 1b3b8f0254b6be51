#include "signatures/SignaturePicture.h"

#include <cmath>

namespace sheaf {

QImage signaturePicture(const Drawing& drawing, double scale)
{
    const QRectF bounds = drawing.bounds();
    if (bounds.isEmpty() || !(scale > 0) || !std::isfinite(scale))
        return {};
    const double pixels = bounds.width() * bounds.height() * scale * scale;
    const double limit = double(Drawing::maxImagePixels) * 0.9;
    if (pixels > limit)
        scale *= std::sqrt(limit / pixels);
    return drawing.image(bounds, scale);
}

std::shared_ptr<PDFImageAnnotation> makeSignatureAnnotation(
    const Signature& signature, const QRectF& bounds, double scale)
{
    return std::make_shared<PDFImageAnnotation>(signaturePicture(signature.drawing, scale), bounds);
}

} // namespace sheaf
