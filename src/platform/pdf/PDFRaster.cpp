// Drawing pages with MuPDF alone, and the PNG form of the pixels: what drawing a document's first
// page as a picture needs, with no more of Qt than its core library.

#include "platform/pdf/PDFDocument.h"

#include "platform/pdf/PDFInternal.h"

#include <cmath>
#include <limits>

namespace sheaf {

// The page in a display list, in points of the page as shown (toDisplay maps page points there):
// its contents, its widgets and every annotation except those numbered in hidden.
fz_display_list* pdf::pageDisplayList(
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
int pdf::drawDisplayList(fz_context* ctx, fz_display_list* list, fz_matrix transform, int width, int height, int stride,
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

void pdf::dropDisplayList(fz_context* ctx, fz_display_list* list)
{
    fz_drop_display_list(ctx, list);
}

fz_matrix pdf::displayMatrix(const PageGeometry& geometry, PDFDisplayBox box)
{
    const QRectF& area = box == PDFDisplayBox::mediaBox ? geometry.mediaBox : geometry.cropBox;
    // As displayTransform: rotation by -rotation degrees, the flip, then the box's corner to 0, 0.
    static const float cosines[4] = { 1, 0, -1, 0 };
    static const float sines[4] = { 0, -1, 0, 1 };
    const int quarter = (geometry.rotation / 90) & 3;
    const float c = cosines[quarter];
    const float s = sines[quarter];
    const fz_matrix t = fz_concat(fz_make_matrix(c, s, -s, c, 0, 0), fz_make_matrix(1, 0, 0, -1, 0, 0));
    const fz_rect mapped = fz_transform_rect(
        fz_make_rect(float(area.left()), float(area.top()), float(area.right()), float(area.bottom())), t);
    return fz_concat(t, fz_translate(-mapped.x0, -mapped.y0));
}

namespace {

// The pixels as a PNG file (MuPDF's writer). 0 on success.
int mu_encodePNG(fz_context* ctx, const unsigned char* rgb, int width, int height, fz_buffer** out)
{
    fz_pixmap* pixmap = nullptr;
    int rc = 0;
    fz_var(pixmap);
    fz_var(rc);
    fz_try(ctx)
    {
        pixmap = fz_new_pixmap_with_data(
            ctx, fz_device_rgb(ctx), width, height, nullptr, 0, width * 3, const_cast<unsigned char*>(rgb));
        *out = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

} // namespace

PDFPixels PDFDocument::renderPagePixels(int index, double scale) const
{
    fz_context* ctx = pdf::threadContext();
    const pdf::PageGeometry* geometry = m_impl->geometry(index);
    if (!ctx || !geometry || !(scale > 0))
        return {};
    const PDFPage* page = this->page(index);
    const double width = std::ceil(page->width() * scale - 1e-6);
    const double height = std::ceil(page->height() * scale - 1e-6);
    if (!(width >= 1 && height >= 1) || width * height > pdf::maxRenderPixels
        || width * 3 > std::numeric_limits<int>::max())
        return {};
    fz_display_list* list;
    {
        std::lock_guard lock(m_impl->core->mutex);
        list = pdf::pageDisplayList(
            ctx, m_impl->core->doc, index, pdf::displayMatrix(*geometry, PDFDisplayBox::cropBox), nullptr, 0);
    }
    if (!list)
        return {};
    PDFPixels pixels;
    pixels.width = int(width);
    pixels.height = int(height);
    pixels.rgb = QByteArray(qsizetype(pixels.width) * 3 * pixels.height, Qt::Uninitialized);
    const int rc = pdf::drawDisplayList(ctx, list, fz_scale(float(scale), float(scale)), pixels.width, pixels.height,
        pixels.width * 3, reinterpret_cast<unsigned char*>(pixels.rgb.data()));
    pdf::dropDisplayList(ctx, list);
    if (rc != 0)
        return {};
    return pixels;
}

QByteArray encodePNG(const PDFPixels& pixels)
{
    fz_context* ctx = pdf::threadContext();
    if (!ctx || pixels.isNull() || pixels.rgb.size() != qsizetype(pixels.width) * 3 * pixels.height)
        return {};
    fz_buffer* buffer = nullptr;
    if (mu_encodePNG(
            ctx, reinterpret_cast<const unsigned char*>(pixels.rgb.constData()), pixels.width, pixels.height, &buffer)
        != 0)
        return {};
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
    QByteArray png(reinterpret_cast<const char*>(data), qsizetype(size));
    fz_drop_buffer(ctx, buffer);
    return png;
}

} // namespace sheaf
