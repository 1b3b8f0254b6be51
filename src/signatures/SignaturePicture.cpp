#include "signatures/SignaturePicture.h"

#include <algorithm>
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

QImage signaturePicture(const Drawing& drawing, const QSizeF& box, double pixelRatio)
{
    const QRectF bounds = drawing.bounds();
    if (bounds.isEmpty() || !(box.width() > 0) || !(box.height() > 0) || !(pixelRatio > 0)
        || !std::isfinite(pixelRatio))
        return {};
    const double fit = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QImage picture = signaturePicture(drawing, fit * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    return picture;
}

std::shared_ptr<PDFImageAnnotation> makeSignatureAnnotation(
    const Signature& signature, const QRectF& bounds, double scale)
{
    return std::make_shared<PDFImageAnnotation>(signaturePicture(signature.drawing, scale), bounds);
}

} // namespace sheaf
