// Drawing pages with MuPDF alone, and the PNG form of the pixels, with no more of Qt than its core
// library (the drawing itself is MuPDFRaster.cpp's, which needs no Qt at all).

#include "platform/pdf/PDFDocument.h"

#include "platform/pdf/PDFInternal.h"

#include <vector>

namespace sheaf {

fz_matrix pdf::displayMatrix(const PageGeometry& geometry, PDFDisplayBox box)
{
    const QRectF& area = box == PDFDisplayBox::mediaBox ? geometry.mediaBox : geometry.cropBox;
    return displayMatrix(fz_make_rect(float(area.left()), float(area.top()), float(area.right()), float(area.bottom())),
        geometry.rotation);
}

PDFPixels PDFDocument::renderPagePixels(int index, double scale) const
{
    fz_context* ctx = pdf::threadContext();
    const pdf::PageGeometry* geometry = m_impl->geometry(index);
    PDFPixels pixels;
    if (!ctx || !geometry
        || !pdf::pixelSize(page(index)->width(), page(index)->height(), scale, &pixels.width, &pixels.height))
        return {};
    pixels.rgb = QByteArray(qsizetype(pixels.width) * 3 * pixels.height, Qt::Uninitialized);
    if (pdf::drawPage(ctx, m_impl->core->doc, index, pdf::displayMatrix(*geometry, PDFDisplayBox::cropBox), scale,
            pixels.width, pixels.height, reinterpret_cast<unsigned char*>(pixels.rgb.data()), &m_impl->core->mutex)
        != 0)
        return {};
    return pixels;
}

QByteArray encodePNG(const PDFPixels& pixels)
{
    if (pixels.isNull() || pixels.rgb.size() != qsizetype(pixels.width) * 3 * pixels.height)
        return {};
    const std::vector<unsigned char> png
        = pdf::pngData(reinterpret_cast<const unsigned char*>(pixels.rgb.constData()), pixels.width, pixels.height);
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

} // namespace sheaf
