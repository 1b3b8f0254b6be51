#include "platform/pdf/PDFRenderer.h"

#include "platform/pdf/PDFInternal.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sheaf {

namespace {

using pdf::threadContext;

} // namespace

PDFRenderJob::PDFRenderJob(
    const PDFPage& page, const QRectF& region, double scale, bool withAnnotations, PDFDisplayBox box)
    : m_pageIndex(page.index())
    , m_region(region)
    , m_scale(scale)
    , m_pageToDisplay(page.transformForBox(box))
{
    PDFDocument* document = page.document();
    if (!document)
        return;
    // Every annotation the page holds as an object is drawn from that object or not at all.
    const auto& annotations = page.annotations();
    for (const auto& stored : page.impl()->fileAnnotations)
        m_hidden.push_back(stored.number);
    if (withAnnotations && !annotations.empty()) {
        QPicture picture;
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const auto& annotation : annotations)
            annotation->draw(painter, box);
        painter.end();
        m_annotations = QByteArray(picture.data(), int(picture.size()));
        m_drawsAnnotations = true;
    }
    m_core = document->impl()->core;
}

QSize PDFRenderJob::imageSize() const
{
    if (!(m_scale > 0) || !m_region.isValid())
        return {};
    return QSize(int(std::ceil(m_region.width() * m_scale - 1e-6)), int(std::ceil(m_region.height() * m_scale - 1e-6)));
}

QImage PDFRenderJob::render() const
{
    fz_context* ctx = threadContext();
    const QSize size = imageSize();
    if (!ctx || !m_core || size.isEmpty() || double(size.width()) * size.height() > pdf::maxRenderPixels)
        return {};
    fz_display_list* list;
    {
        std::lock_guard lock(m_core->mutex);
        list = pdf::pageDisplayList(
            ctx, m_core->doc, m_pageIndex, pdf::toFzMatrix(m_pageToDisplay), m_hidden.data(), int(m_hidden.size()));
    }
    if (!list)
        return {};
    const QTransform toPixels = QTransform::fromScale(m_scale, m_scale)
        * QTransform::fromTranslate(-m_region.left() * m_scale, -m_region.top() * m_scale);
    // MuPDF draws straight into the image's pixels.
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull() || image.bytesPerLine() > std::numeric_limits<int>::max()) {
        pdf::dropDisplayList(ctx, list);
        return {};
    }
    const int rc = pdf::drawDisplayList(
        ctx, list, pdf::toFzMatrix(toPixels), size.width(), size.height(), int(image.bytesPerLine()), image.bits());
    pdf::dropDisplayList(ctx, list);
    if (rc != 0)
        return {};
    if (!image.isNull() && m_drawsAnnotations) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(m_pageToDisplay * toPixels);
        QPicture picture;
        picture.setData(m_annotations.constData(), uint(m_annotations.size()));
        painter.drawPicture(0, 0, picture);
    }
    return image;
}

QImage PDFDocument::renderPage(int index, double scale) const
{
    const PDFPage* page = this->page(index);
    if (!page || !(scale > 0))
        return {};
    const QRectF region(0, 0, page->width(), page->height());
    if (region.isEmpty())
        return {};
    return PDFRenderJob(*page, region, scale, true).render();
}

} // namespace sheaf
