/*
 * Renders a drawing to an image, either at a given scale or fitted into a box, and builds the
 * annotation that places a signature on a page. Both paths pass the scale through pictureScale,
 * which lowers it so the picture's pixel count stays under 90% of Drawing::maxImagePixels.
 */
#include "signatures/SignaturePicture.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace sheaf {

namespace {

// scale, lowered as far as needed for the drawing's picture to stay within its largest; 0 for an
// empty drawing or a scale that is no positive number.
double pictureScale(const Drawing& drawing, double scale)
{
    const QRectF bounds = drawing.bounds();
    if (bounds.isEmpty() || !(scale > 0) || !std::isfinite(scale))
        return 0;
    const double pixels = bounds.width() * bounds.height() * scale * scale;
    const double limit = double(Drawing::maxImagePixels) * 0.9;
    if (pixels > limit)
        scale *= std::sqrt(limit / pixels);
    return scale;
}

} // namespace

QImage signaturePicture(const Drawing& drawing, double scale)
{
    scale = pictureScale(drawing, scale);
    return scale > 0 ? drawing.image(drawing.bounds(), scale) : QImage();
}

QImage signaturePicture(const Drawing& drawing, const QSizeF& box, double pixelRatio)
{
    const QRectF bounds = drawing.bounds();
    if (bounds.isEmpty() || !(box.width() > 0) || !(box.height() > 0) || !(pixelRatio > 0)
        || !std::isfinite(pixelRatio))
        return {};
    // The smaller ratio fits both sides with the aspect kept; e.g. bounds 200×50 in a 100×40 box
    // gives min(0.5, 0.8) = 0.5.
    const double fit = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QImage picture = signaturePicture(drawing, fit * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    return picture;
}

double mainScreenScale()
{
    // primaryScreen is asked for only when the application object is a QGuiApplication, so a run
    // without one uses 1.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
}

std::shared_ptr<PDFImageAnnotation> makeSignatureAnnotation(
    const Signature& signature, const QRectF& bounds, double scale)
{
    return std::make_shared<PDFImageAnnotation>(
        std::make_shared<const Drawing>(signature.drawing), pictureScale(signature.drawing, scale), bounds);
}

} // namespace sheaf
