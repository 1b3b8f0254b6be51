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

// The page in a display list, in points of the page as shown (toDisplay maps page points there):
// its contents, its widgets and every annotation except those numbered in hidden.
fz_display_list* mu_pageList(
    fz_context* ctx, pdf_document* doc, int index, fz_matrix toDisplay, const int* hidden, int hiddenCount)
{
    pdf_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_device* device = nullptr;
    fz_var(page);
    fz_var(list);
    fz_var(device);
    fz_try(ctx)
    {
        page = pdf_load_page(ctx, doc, index);
        fz_rect box;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, &box, &pageCtm);
        // MuPDF's run functions apply the page's own transform first; undo it, then ours.
        const fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), toDisplay);
        list = fz_new_display_list(ctx, fz_infinite_rect);
        device = fz_new_list_device(ctx, list);
        pdf_run_page_contents(ctx, page, device, ctm, nullptr);
        for (pdf_annot* annot = pdf_first_annot(ctx, page); annot; annot = pdf_next_annot(ctx, annot)) {
            const int number = pdf_to_num(ctx, pdf_annot_obj(ctx, annot));
            bool skip = false;
            for (int i = 0; i < hiddenCount && !skip; ++i)
                skip = number != 0 && hidden[i] == number;
            if (!skip)
                pdf_run_annot(ctx, annot, device, ctm, nullptr);
        }
        pdf_run_page_widgets(ctx, page, device, ctm, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page ? &page->super : nullptr);
    }
    fz_catch(ctx)
    {
        fz_drop_display_list(ctx, list);
        list = nullptr;
    }
    return list;
}

// The list drawn on white into width x height RGB pixels at samples (stride bytes a row);
// transform maps the list's points to pixels. 0 on success.
int mu_drawList(fz_context* ctx, fz_display_list* list, fz_matrix transform, int width, int height, int stride,
    unsigned char* samples)
{
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    int rc = 0;
    fz_var(pixmap);
    fz_var(device);
    fz_var(rc);
    fz_try(ctx)
    {
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 0, stride, samples);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_display_list(ctx, list, device, transform, fz_make_rect(0, 0, float(width), float(height)), nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

void mu_dropList(fz_context* ctx, fz_display_list* list)
{
    fz_drop_display_list(ctx, list);
}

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
        list = mu_pageList(
            ctx, m_core->doc, m_pageIndex, pdf::toFzMatrix(m_pageToDisplay), m_hidden.data(), int(m_hidden.size()));
    }
    if (!list)
        return {};
    const QTransform toPixels = QTransform::fromScale(m_scale, m_scale)
        * QTransform::fromTranslate(-m_region.left() * m_scale, -m_region.top() * m_scale);
    // MuPDF draws straight into the image's pixels.
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull() || image.bytesPerLine() > std::numeric_limits<int>::max()) {
        mu_dropList(ctx, list);
        return {};
    }
    const int rc = mu_drawList(
        ctx, list, pdf::toFzMatrix(toPixels), size.width(), size.height(), int(image.bytesPerLine()), image.bits());
    mu_dropList(ctx, list);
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
