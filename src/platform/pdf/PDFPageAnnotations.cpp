// The annotations of a document's pages: reading the four edited subtypes from the file into
// PDFAnnotation objects and storing them back as standard annotations with appearance streams. Kept
// apart from the rest of the document so that opening, checking, drawing and writing a document
// needs no more than Qt's core library.

#include "platform/pdf/PDFDocument.h"

#include "platform/pdf/PDFInternal.h"

#include <QLoggingCategory>
#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace sheaf {

namespace {

Q_LOGGING_CATEGORY(pdfAnnotationLog, "sheaf.pdf", QtWarningMsg)

using pdf::copyMessage;
using pdf::messageSize;
using pdf::threadContext;

// --- annotations read from the file -------------------------------------------------------------

enum Subtype { subtypeInk, subtypeHighlight, subtypeUnderline, subtypeStrikeOut, subtypeOther };

constexpr int maxAnnotationsPerPage = 20000;
constexpr std::size_t maxInkPoints = 4u << 20;
constexpr std::int64_t maxPicturePixels = 16 << 20;
// Pixels a point of the picture of an annotation read back from its appearance (a signature
// written as lines): sharp on a screen of two pixels a point.
constexpr double drawnPictureScale = 2.0;
// What an annotation of the four subtypes may hold to be loaded: coordinates (ink points,
// quadrilaterals) finite and within maxCoordinate page points, a rectangle within that and the
// room a stroke's width takes, a line width up to maxLineWidth, at most maxPointsPerInk ink points.
// These are the limits of what the ink engine edits, so whatever it writes loads again. Anything
// else (damaged or hostile data) is left in the file as it is: MuPDF draws it, nothing edits or
// rewrites it.
constexpr double maxCoordinate = 1.0e6;
constexpr double maxLineWidth = 1000.0;
constexpr double maxRectCoordinate = maxCoordinate + maxLineWidth;
constexpr int maxPointsPerInk = 1000000;

// A number within limit; 0 into *value and 0 returned otherwise.
int mu_coordinate(fz_context* ctx, pdf_obj* obj, float* value, double limit = maxCoordinate)
{
    *value = 0;
    if (!pdf_is_number(ctx, obj))
        return 0;
    const float v = pdf_to_real(ctx, obj);
    if (!std::isfinite(v) || std::abs(v) > limit)
        return 0;
    *value = v;
    return 1;
}

struct RawAnnotation {
    int number = 0;
    int subtype = subtypeOther;
    fz_rect rect {};
    int hasInset = 0;
    float inset[4] {}; // left, top, right, bottom
    int colorCount = -1; // -1: no colour given
    float color[4] {};
    float opacity = 1;
    int hasBorder = 0;
    float border = 1;
    int pathStart = 0;
    int pathCount = 0;
    int quadStart = 0;
    int quadCount = 0;
    fz_pixmap* picture = nullptr;
    fz_pixmap* pictureMask = nullptr;
    // An ink annotation without paths or a picture of one image whose appearance is drawn into a
    // picture (mu_drawAppearances): a signature written as lines.
    int drawsAppearance = 0;
    // Its appearance's form (0 when it is no object of its own) and what maps the form onto the
    // annotation's rectangle, as readers draw it.
    int form = 0;
    fz_matrix formToPage = fz_identity;
};

// The form of an annotation's normal appearance into raw->form and what maps it onto raw->rect
// into raw->formToPage: the form's matrix, then its box so transformed onto the rectangle.
void mu_readForm(fz_context* ctx, pdf_obj* normal, RawAnnotation* raw)
{
    if (!pdf_is_indirect(ctx, normal) || !pdf_is_stream(ctx, normal))
        return;
    const fz_matrix matrix = pdf_dict_get_matrix(ctx, normal, PDF_NAME(Matrix));
    const fz_rect box = fz_transform_rect(pdf_dict_get_rect(ctx, normal, PDF_NAME(BBox)), matrix);
    const double w = double(box.x1) - box.x0;
    const double h = double(box.y1) - box.y0;
    const fz_rect r = raw->rect;
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h) || !(r.x1 > r.x0 && r.y1 > r.y0))
        return;
    const float sx = float((double(r.x1) - r.x0) / w);
    const float sy = float((double(r.y1) - r.y0) / h);
    raw->formToPage = fz_concat(matrix, fz_make_matrix(sx, 0, 0, sy, r.x0 - box.x0 * sx, r.y0 - box.y0 * sy));
    raw->form = pdf_to_num(ctx, normal);
}

struct RawAnnotations {
    std::vector<RawAnnotation> items;
    std::vector<int> pathLengths; // points per ink path
    std::vector<float> points; // x, y pairs
    std::vector<float> quads; // 8 numbers a quadrilateral
};

int subtypeOf(fz_context* ctx, pdf_obj* annot)
{
    pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Ink)))
        return subtypeInk;
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Highlight)))
        return subtypeHighlight;
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Underline)))
        return subtypeUnderline;
    if (pdf_name_eq(ctx, subtype, PDF_NAME(StrikeOut)))
        return subtypeStrikeOut;
    return subtypeOther;
}

// The picture of an ink annotation without ink paths whose normal appearance draws one image (a
// placed signature): its colour and mask pixmaps. Left null for anything else.
void mu_loadPicture(fz_context* ctx, pdf_document* doc, pdf_obj* annot, RawAnnotation* raw)
{
    fz_image* image = nullptr;
    fz_var(image);
    fz_try(ctx)
    {
        pdf_obj* normal = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N));
        pdf_obj* xobjects = pdf_dict_get(ctx, pdf_dict_get(ctx, normal, PDF_NAME(Resources)), PDF_NAME(XObject));
        if (pdf_is_stream(ctx, normal) && pdf_dict_len(ctx, xobjects) == 1) {
            pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, 0);
            if (pdf_is_stream(ctx, xobject)
                && pdf_name_eq(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Image))) {
                image = pdf_load_image(ctx, doc, xobject);
                // The mask is the picture's own size, or the picture is one colour (one pixel) under it.
                fz_image* mask = image->mask;
                const bool maskUsable = mask && mask->w > 0 && mask->h > 0
                    && ((mask->w == image->w && mask->h == image->h) || (image->w == 1 && image->h == 1))
                    && std::int64_t(mask->w) * mask->h <= maxPicturePixels;
                if (std::int64_t(image->w) * image->h <= maxPicturePixels && image->w > 0 && image->h > 0) {
                    raw->picture = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
                    if (maskUsable)
                        raw->pictureMask = fz_get_pixmap_from_image(ctx, mask, nullptr, nullptr, nullptr, nullptr);
                }
            }
        }
    }
    fz_always(ctx)
    {
        fz_drop_image(ctx, image);
    }
    fz_catch(ctx)
    {
        fz_drop_pixmap(ctx, raw->picture);
        raw->picture = nullptr;
        fz_drop_pixmap(ctx, raw->pictureMask);
        raw->pictureMask = nullptr;
    }
}

// The page object of page `index` (a reference the caller drops): object *number when that is
// still a page, otherwise looked up in the page tree (which takes time that grows with the index),
// *number then set to its number.
pdf_obj* mu_pageObject(fz_context* ctx, pdf_document* doc, int index, int* number)
{
    if (*number > 0 && *number < pdf_xref_len(ctx, doc)) {
        pdf_obj* ref = pdf_new_indirect(ctx, doc, *number, 0);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Type)), PDF_NAME(Page)))
            return ref;
        pdf_drop_obj(ctx, ref);
    }
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    *number = pdf_is_indirect(ctx, page) ? pdf_to_num(ctx, page) : 0;
    return pdf_keep_obj(ctx, page);
}

// The rotation of page `index` (0, 90, 180 or 270, as MuPDF draws it) into *rotation, its object
// found as mu_pageObject finds it. 0 on success.
int mu_pageRotation(fz_context* ctx, pdf_document* doc, int index, int* pageNumber, int* rotation)
{
    pdf_obj* page = nullptr;
    int rc = 0;
    fz_var(page);
    fz_var(rc);
    fz_try(ctx)
    {
        page = mu_pageObject(ctx, doc, index, pageNumber);
        int value = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
        value = ((value % 360) + 360) % 360;
        *rotation = value - value % 90;
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

// Reads the annotations of the four subtypes on page `index` into *out. 0 on success.
int mu_loadAnnotations(fz_context* ctx, pdf_document* doc, int index, int* pageNumber, RawAnnotations* out)
{
    int rc = 0;
    unsigned char* seen = nullptr; // a mark per object number already loaded
    pdf_obj* page = nullptr;
    fz_var(rc);
    fz_var(seen);
    fz_var(page);
    fz_try(ctx)
    {
        page = mu_pageObject(ctx, doc, index, pageNumber);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int count = std::min(pdf_array_len(ctx, annots), maxAnnotationsPerPage);
        const int objects = pdf_xref_len(ctx, doc);
        seen = static_cast<unsigned char*>(fz_calloc(ctx, std::size_t(std::max(objects, 1)), 1));
        for (int i = 0; i < count; ++i) {
            pdf_obj* ref = pdf_array_get(ctx, annots, i);
            // Direct dictionaries in Annots are rare and cannot be told apart once rewritten: they
            // stay as they are, like every other annotation.
            if (!pdf_is_indirect(ctx, ref) || !pdf_is_dict(ctx, ref))
                continue;
            const int subtype = subtypeOf(ctx, ref);
            if (subtype == subtypeOther)
                continue;
            const int number = pdf_to_num(ctx, ref);
            if (number <= 0 || number >= objects || seen[number])
                continue;

            RawAnnotation raw;
            raw.number = number;
            raw.subtype = subtype;
            // The rectangle: four numbers within the usable coordinates.
            pdf_obj* rectObj = pdf_dict_get(ctx, ref, PDF_NAME(Rect));
            float corners[4] = {};
            int usable = pdf_array_len(ctx, rectObj) == 4;
            for (int k = 0; k < 4 && usable; ++k)
                usable = mu_coordinate(ctx, pdf_array_get(ctx, rectObj, k), &corners[k], maxRectCoordinate);
            if (!usable)
                continue;
            raw.rect = fz_make_rect(std::min(corners[0], corners[2]), std::min(corners[1], corners[3]),
                std::max(corners[0], corners[2]), std::max(corners[1], corners[3]));
            pdf_obj* inset = pdf_dict_gets(ctx, ref, "RD");
            if (pdf_array_len(ctx, inset) == 4) {
                raw.hasInset = 1;
                for (int k = 0; k < 4; ++k)
                    raw.inset[k] = pdf_to_real(ctx, pdf_array_get(ctx, inset, k));
            }
            pdf_obj* color = pdf_dict_get(ctx, ref, PDF_NAME(C));
            if (pdf_is_array(ctx, color)) {
                const int n = pdf_array_len(ctx, color);
                raw.colorCount = (n == 0 || n == 1 || n == 3 || n == 4) ? n : -1;
                for (int k = 0; k < n && k < 4; ++k)
                    raw.color[k] = pdf_to_real(ctx, pdf_array_get(ctx, color, k));
            }
            pdf_obj* opacity = pdf_dict_get(ctx, ref, PDF_NAME(CA));
            if (pdf_is_number(ctx, opacity))
                raw.opacity = pdf_to_real(ctx, opacity);
            pdf_obj* bs = pdf_dict_get(ctx, ref, PDF_NAME(BS));
            pdf_obj* border = pdf_dict_get(ctx, ref, PDF_NAME(Border));
            raw.hasBorder = 1;
            if (pdf_is_number(ctx, pdf_dict_get(ctx, bs, PDF_NAME(W))))
                raw.border = pdf_to_real(ctx, pdf_dict_get(ctx, bs, PDF_NAME(W)));
            else if (pdf_array_len(ctx, border) >= 3)
                raw.border = pdf_to_real(ctx, pdf_array_get(ctx, border, 2));
            else if (!pdf_is_dict(ctx, bs))
                raw.hasBorder = 0;
            if (raw.hasBorder && (!std::isfinite(raw.border) || std::abs(raw.border) > maxLineWidth))
                continue;

            if (subtype == subtypeInk) {
                // Every stroke an even number of usable coordinates, at most maxPointsPerInk points
                // in all, or the annotation is not loaded.
                pdf_obj* inkList = pdf_dict_get(ctx, ref, PDF_NAME(InkList));
                const std::size_t pointsBefore = out->points.size();
                const std::size_t pathsBefore = out->pathLengths.size();
                raw.pathStart = int(pathsBefore);
                const int paths = pdf_array_len(ctx, inkList);
                int total = 0;
                for (int p = 0; p < paths && usable; ++p) {
                    pdf_obj* stroke = pdf_array_get(ctx, inkList, p);
                    const int length = pdf_array_len(ctx, stroke);
                    const int n = length / 2;
                    total += n;
                    usable = pdf_is_array(ctx, stroke) && length % 2 == 0 && n > 0 && total <= maxPointsPerInk
                        && out->points.size() / 2 + std::size_t(n) <= maxInkPoints;
                    for (int k = 0; k < 2 * n && usable; ++k) {
                        float v = 0;
                        usable = mu_coordinate(ctx, pdf_array_get(ctx, stroke, k), &v);
                        out->points.push_back(v);
                    }
                    out->pathLengths.push_back(n);
                    ++raw.pathCount;
                }
                if (raw.pathCount == 0)
                    mu_loadPicture(ctx, doc, ref, &raw);
                if (raw.pathCount == 0 && !raw.picture) {
                    pdf_obj* normal = pdf_dict_get(ctx, pdf_dict_get(ctx, ref, PDF_NAME(AP)), PDF_NAME(N));
                    raw.drawsAppearance = pdf_is_stream(ctx, normal);
                    if (raw.drawsAppearance)
                        mu_readForm(ctx, normal, &raw);
                }
                // Without ink and without a picture there is nothing of ours to show or edit.
                if (!usable || (raw.pathCount == 0 && !raw.picture && !raw.drawsAppearance)) {
                    out->points.resize(pointsBefore);
                    out->pathLengths.resize(pathsBefore);
                    fz_drop_pixmap(ctx, raw.picture);
                    fz_drop_pixmap(ctx, raw.pictureMask);
                    continue;
                }
            } else {
                pdf_obj* quads = pdf_dict_get(ctx, ref, PDF_NAME(QuadPoints));
                const std::size_t before = out->quads.size();
                raw.quadStart = int(before / 8);
                const int n = std::min(pdf_array_len(ctx, quads) / 8, 100000);
                for (int k = 0; k < 8 * n && usable; ++k) {
                    float v = 0;
                    usable = mu_coordinate(ctx, pdf_array_get(ctx, quads, k), &v);
                    out->quads.push_back(v);
                }
                if (!usable) {
                    out->quads.resize(before);
                    continue;
                }
                raw.quadCount = n;
            }
            seen[number] = 1;
            out->items.push_back(raw);
        }
    }
    fz_always(ctx)
    {
        fz_free(ctx, seen);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

// Draws the appearances of annotations numbers[0..count) of page `index` as the page shows them
// (turned with it), each over areas[i] (page points) at scale pixels a point (less for an area
// whose picture would exceed maxPicturePixels), into out[i]: premultiplied RGB with alpha, null
// for an annotation the page does not have or that could not be drawn. 0 on success.
int mu_drawAppearances(fz_context* ctx, pdf_document* doc, int index, const int* numbers, const fz_rect* areas,
    int count, float scale, fz_pixmap** out)
{
    pdf_page* page = nullptr;
    pdf_annot* annot = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    int rc = 0;
    fz_var(page);
    fz_var(annot);
    fz_var(pixmap);
    fz_var(device);
    fz_var(rc);
    for (int i = 0; i < count; ++i)
        out[i] = nullptr;
    fz_try(ctx)
    {
        page = pdf_load_page(ctx, doc, index);
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, nullptr, &pageCtm);
        for (annot = pdf_first_annot(ctx, page); annot; annot = pdf_next_annot(ctx, annot)) {
            const int number = pdf_to_num(ctx, pdf_annot_obj(ctx, annot));
            const int* found = std::find(numbers, numbers + count, number);
            if (number <= 0 || found == numbers + count || out[found - numbers])
                continue;
            const int i = int(found - numbers);
            // The area as the page shows it (MuPDF's page space: turned, y downwards).
            const fz_rect shown = fz_transform_rect(areas[i], pageCtm);
            const double width = double(shown.x1) - shown.x0;
            const double height = double(shown.y1) - shown.y0;
            if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height))
                continue;
            double s = scale;
            if (width * height * s * s > double(maxPicturePixels))
                s = std::sqrt(double(maxPicturePixels) / (width * height));
            const int w = int(std::clamp(std::ceil(width * s - 1e-6), 1.0, double(maxPicturePixels)));
            const int h = int(std::clamp(std::ceil(height * s - 1e-6), 1.0, double(maxPicturePixels)));
            if (std::int64_t(w) * h > maxPicturePixels)
                continue;
            pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 1);
            fz_clear_pixmap(ctx, pixmap);
            const fz_matrix ctm
                = fz_concat(fz_translate(-shown.x0, -shown.y0), fz_scale(float(w / width), float(h / height)));
            device = fz_new_draw_device(ctx, ctm, pixmap);
            fz_try(ctx)
            {
                pdf_run_annot(ctx, annot, device, fz_identity, nullptr);
                fz_close_device(ctx, device);
                out[i] = pixmap;
                pixmap = nullptr;
            }
            fz_always(ctx)
            {
                fz_drop_device(ctx, device);
                device = nullptr;
                fz_drop_pixmap(ctx, pixmap);
                pixmap = nullptr;
            }
            fz_catch(ctx)
            {
                // This one cannot be drawn; the others may.
            }
        }
    }
    fz_always(ctx)
    {
        fz_drop_page(ctx, page ? &page->super : nullptr);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

void mu_dropPixmap(fz_context* ctx, fz_pixmap* pixmap)
{
    fz_drop_pixmap(ctx, pixmap);
}

// --- annotations written to the document --------------------------------------------------------

struct AnnotationSpec {
    int subtype = subtypeInk;
    int keepNumber = 0; // an unchanged annotation: referenced again as it is
    int reuseNumber = 0; // a changed annotation: its object is replaced
    // A new annotation whose objects the caller prints as text (DocCore::pendingObjects): only
    // their numbers are taken, the annotation's and its appearance's.
    int printed = 0;
    fz_rect rect {};
    int hasInset = 0;
    float inset[4] {};
    int transparent = 0;
    float color[3] {};
    float opacity = 1;
    int hasBorder = 0;
    float border = 1;
    const float* quads = nullptr;
    int quadCount = 0;
    const char* appearance = nullptr;
    std::size_t appearanceLength = 0;
    int multiply = 0;
    // A picture's pixels: 32-bit premultiplied ARGB words in the machine's byte order (as QImage
    // keeps them), pictureStride bytes a row; null for none.
    const unsigned char* picture = nullptr;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int pictureStride = 0;
    // The strengths of the appearance's translucent lines: its ExtGState /A0, /A1, ... (CA and ca).
    const float* strokeOpacities = nullptr;
    int strokeOpacityCount = 0;
    // An earlier appearance's form the appearance draws as /Fm0; 0 for none.
    int form = 0;
};

// Whether number is among numbers (sorted).
int containsNumber(const int* numbers, int count, int number)
{
    return std::binary_search(numbers, numbers + count, number) ? 1 : 0;
}

// What object `number` is now (a document repaired since it was read may have lost it): the
// subtype of an annotation dictionary, formObject for a form XObject, otherwise subtypeOther.
constexpr int formObject = subtypeOther + 1;
int mu_objectKind(fz_context* ctx, pdf_document* doc, int number)
{
    pdf_obj* ref = nullptr;
    int kind = subtypeOther;
    fz_var(ref);
    fz_var(kind);
    fz_try(ctx)
    {
        ref = pdf_new_indirect(ctx, doc, number, 0);
        if (pdf_is_stream(ctx, ref) && pdf_name_eq(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Subtype)), PDF_NAME(Form)))
            kind = formObject;
        else if (pdf_is_dict(ctx, ref))
            kind = subtypeOf(ctx, ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx)
    {
        kind = subtypeOther;
    }
    return kind;
}

// A new stream object of dict (which gains /Filter /FlateDecode) holding data deflated at the
// fastest level: a stream is packed once, when it is made, and an update writes it as it is.
pdf_obj* mu_addDeflatedStream(
    fz_context* ctx, pdf_document* doc, const unsigned char* data, std::size_t size, pdf_obj* dict)
{
    unsigned char* packed = nullptr;
    fz_buffer* buffer = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(packed);
    fz_var(buffer);
    fz_var(ref);
    fz_try(ctx)
    {
        std::size_t length = 0;
        packed = fz_new_deflated_data(ctx, &length, data, size, FZ_DEFLATE_BEST_SPEED);
        buffer = fz_new_buffer_from_data(ctx, packed, length);
        packed = nullptr;
        pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        ref = pdf_add_stream(ctx, doc, buffer, dict, 1);
    }
    fz_always(ctx)
    {
        fz_free(ctx, packed);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return ref;
}

// A deflated image XObject of w x h 8-bit samples, n to a pixel, in colorSpace, with smask as its
// soft mask when given.
pdf_obj* mu_addSamples(fz_context* ctx, pdf_document* doc, const unsigned char* samples, int w, int h, int n,
    pdf_obj* colorSpace, pdf_obj* smask)
{
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx)
    {
        dict = pdf_new_dict(ctx, doc, 9);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(ctx, dict, PDF_NAME(Width), w);
        pdf_dict_put_int(ctx, dict, PDF_NAME(Height), h);
        pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), colorSpace);
        pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
        if (smask)
            pdf_dict_put(ctx, dict, PDF_NAME(SMask), smask);
        ref = mu_addDeflatedStream(ctx, doc, samples, std::size_t(w) * std::size_t(h) * std::size_t(n), dict);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return ref;
}

// Splits the picture of spec into n colour samples a pixel (straight, and black where nothing
// shows: that packs best) and its alpha. 0 when n is 1 and a pixel turns out not to be gray.
int splitPicture(const AnnotationSpec* spec, unsigned char* color, unsigned char* alpha, int n)
{
    for (int y = 0; y < spec->pictureHeight; ++y) {
        const auto* row
            = reinterpret_cast<const std::uint32_t*>(spec->picture + std::ptrdiff_t(y) * spec->pictureStride);
        for (int x = 0; x < spec->pictureWidth; ++x) {
            const std::uint32_t p = row[x];
            const unsigned int a = p >> 24;
            unsigned int rgb[3] = { (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff };
            if (a != 0 && a != 255) {
                for (unsigned int& v : rgb)
                    v = std::min(255u, (v * 255 + a / 2) / a);
            }
            if (n == 1 && a != 0 && (rgb[0] != rgb[1] || rgb[1] != rgb[2]))
                return 0;
            for (int k = 0; k < n; ++k)
                *color++ = a ? static_cast<unsigned char>(rgb[k]) : 0;
            *alpha++ = static_cast<unsigned char>(a);
        }
    }
    return 1;
}

// Whether the picture of spec shows one colour throughout (its alpha aside), as a signature's ink
// does: its alpha goes into alpha, the colour (straight, from its most opaque pixel) into rgb, and
// every pixel's premultiplied samples must be that colour's to within their rounding.
int mu_uniformPicture(const AnnotationSpec* spec, unsigned char* alpha, unsigned int rgb[3])
{
    unsigned char* out = alpha;
    unsigned int top = 0;
    for (int y = 0; y < spec->pictureHeight; ++y) {
        const auto* row
            = reinterpret_cast<const std::uint32_t*>(spec->picture + std::ptrdiff_t(y) * spec->pictureStride);
        for (int x = 0; x < spec->pictureWidth; ++x) {
            const unsigned int a = row[x] >> 24;
            *out++ = static_cast<unsigned char>(a);
            top = std::max(top, a);
        }
    }
    if (top == 0)
        return 0;
    const std::size_t strongestAt = std::size_t(std::find(alpha, out, static_cast<unsigned char>(top)) - alpha);
    const std::uint32_t strongest = reinterpret_cast<const std::uint32_t*>(spec->picture
        + std::ptrdiff_t(strongestAt / std::size_t(spec->pictureWidth))
            * spec->pictureStride)[strongestAt % std::size_t(spec->pictureWidth)];
    for (int k = 0; k < 3; ++k)
        rgb[k] = std::min(255u, (((strongest >> (16 - 8 * k)) & 0xff) * 255 + top / 2) / top);
    for (int y = 0; y < spec->pictureHeight; ++y) {
        const auto* row
            = reinterpret_cast<const std::uint32_t*>(spec->picture + std::ptrdiff_t(y) * spec->pictureStride);
        for (int x = 0; x < spec->pictureWidth; ++x) {
            const std::uint32_t p = row[x];
            if (p == 0 || p == strongest) // nothing, or the ink at its strongest: most pixels
                continue;
            const int a = int(p >> 24);
            for (int k = 0; k < 3; ++k) {
                const int premultiplied = int((p >> (16 - 8 * k)) & 0xff);
                if (std::abs(int(rgb[k]) * a - premultiplied * 255) > 255)
                    return 0;
            }
        }
    }
    return 1;
}

// The picture of spec as an image XObject with its alpha as a soft mask (none when it is opaque
// everywhere), both deflated. A picture of one colour that is not opaque everywhere (a signature's
// ink) is that colour in one pixel under its full-size mask, which readers stretch over the same square: no colour
// plane to split and pack. Any other keeps its colour plane (gray when every pixel is gray). Deflated here, the picture
// stays small in an incremental update too, which writes new streams as they are.
pdf_obj* mu_addPicture(fz_context* ctx, pdf_document* doc, const AnnotationSpec* spec)
{
    const int w = spec->pictureWidth;
    const int h = spec->pictureHeight;
    const std::size_t count = std::size_t(w) * std::size_t(h);
    unsigned char* color = nullptr;
    unsigned char* alpha = nullptr;
    pdf_obj* mask = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(color);
    fz_var(alpha);
    fz_var(mask);
    fz_var(ref);
    fz_try(ctx)
    {
        alpha = static_cast<unsigned char*>(fz_malloc(ctx, count));
        unsigned int rgb[3] = {};
        const int uniform = mu_uniformPicture(spec, alpha, rgb)
            && !std::all_of(alpha, alpha + count, [](unsigned char a) { return a == 255; });
        int gray = 1;
        int colorW = 1;
        int colorH = 1;
        if (uniform) {
            unsigned char pixel[3] = { static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                static_cast<unsigned char>(rgb[2]) };
            gray = rgb[0] == rgb[1] && rgb[1] == rgb[2];
            color = static_cast<unsigned char*>(fz_malloc(ctx, 3));
            std::memcpy(color, pixel, 3);
        } else {
            colorW = w;
            colorH = h;
            color = static_cast<unsigned char*>(fz_malloc(ctx, count * 3));
            gray = splitPicture(spec, color, alpha, 1);
            if (!gray)
                splitPicture(spec, color, alpha, 3);
        }
        const int opaque = std::all_of(alpha, alpha + count, [](unsigned char a) { return a == 255; });
        if (!opaque)
            mask = mu_addSamples(ctx, doc, alpha, w, h, 1, PDF_NAME(DeviceGray), nullptr);
        ref = mu_addSamples(
            ctx, doc, color, colorW, colorH, gray ? 1 : 3, gray ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB), mask);
    }
    fz_always(ctx)
    {
        fz_free(ctx, color);
        fz_free(ctx, alpha);
        pdf_drop_obj(ctx, mask);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return ref;
}

// An annotation dictionary for spec, based on `base` (the replaced annotation, whose other entries
// are kept) or new. An ink annotation's dictionary has no InkList yet: the caller keeps it pending
// (DocCore::pendingInkLists).
pdf_obj* mu_annotationDict(
    fz_context* ctx, pdf_document* doc, pdf_obj* pageRef, const AnnotationSpec* spec, pdf_obj* base)
{
    pdf_obj* dict = nullptr;
    pdf_obj* form = nullptr;
    pdf_obj* formRef = nullptr;
    pdf_obj* imageRef = nullptr;
    fz_buffer* contents = nullptr;
    fz_var(dict);
    fz_var(form);
    fz_var(formRef);
    fz_var(imageRef);
    fz_var(contents);
    fz_try(ctx)
    {
        if (base) {
            dict = pdf_copy_dict(ctx, base);
            static const char* const replaced[]
                = { "AP", "AS", "InkList", "QuadPoints", "Rect", "C", "CA", "BS", "Border", "RD" };
            for (const char* key : replaced)
                pdf_dict_dels(ctx, dict, key);
        } else {
            dict = pdf_new_dict(ctx, doc, 12);
            pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_obj* subtype = spec->subtype == subtypeInk ? PDF_NAME(Ink)
                : spec->subtype == subtypeHighlight        ? PDF_NAME(Highlight)
                : spec->subtype == subtypeUnderline        ? PDF_NAME(Underline)
                                                           : PDF_NAME(StrikeOut);
            pdf_dict_put(ctx, dict, PDF_NAME(Subtype), subtype);
            pdf_dict_put_int(ctx, dict, PDF_NAME(F), 4); // print
            if (pageRef)
                pdf_dict_put(ctx, dict, PDF_NAME(P), pageRef);
        }
        pdf_dict_put_rect(ctx, dict, PDF_NAME(Rect), spec->rect);
        pdf_obj* color = pdf_dict_put_array(ctx, dict, PDF_NAME(C), 3);
        if (!spec->transparent) {
            for (float c : spec->color)
                pdf_array_push_real(ctx, color, c);
        }
        pdf_dict_put_real(ctx, dict, PDF_NAME(CA), spec->opacity);
        if (spec->hasBorder) {
            pdf_obj* bs = pdf_dict_put_dict(ctx, dict, PDF_NAME(BS), 2);
            pdf_dict_put_real(ctx, bs, PDF_NAME(W), spec->border);
            pdf_dict_put(ctx, bs, PDF_NAME(S), PDF_NAME(S));
        }
        if (spec->hasInset) {
            pdf_obj* array = pdf_new_array(ctx, doc, 4);
            for (float v : spec->inset)
                pdf_array_push_real(ctx, array, v);
            pdf_dict_puts_drop(ctx, dict, "RD", array);
        }
        if (spec->subtype == subtypeInk) {
            // The ink list waits beside the document until the write prints it (DocCore).
        } else {
            pdf_obj* quads = pdf_dict_put_array(ctx, dict, PDF_NAME(QuadPoints), 8 * spec->quadCount);
            for (int k = 0; k < 8 * spec->quadCount; ++k)
                pdf_array_push_real(ctx, quads, spec->quads[k]);
        }

        // The normal appearance: a form over the annotation's rectangle, in page points.
        form = pdf_new_dict(ctx, doc, 4);
        pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
        pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), spec->rect);
        pdf_obj* resources = pdf_dict_put_dict(ctx, form, PDF_NAME(Resources), 2);
        if (spec->opacity < 1 || spec->multiply || spec->strokeOpacityCount > 0) {
            pdf_obj* states = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 1 + spec->strokeOpacityCount);
            if (spec->opacity < 1 || spec->multiply) {
                pdf_obj* state = pdf_dict_puts_dict(ctx, states, "GS0", 3);
                pdf_dict_put_real(ctx, state, PDF_NAME(CA), spec->opacity);
                pdf_dict_put_real(ctx, state, PDF_NAME(ca), spec->opacity);
                if (spec->multiply)
                    pdf_dict_put(ctx, state, PDF_NAME(BM), PDF_NAME(Multiply));
            }
            for (int k = 0; k < spec->strokeOpacityCount; ++k) {
                const std::string name = "A" + std::to_string(k);
                pdf_obj* state = pdf_dict_puts_dict(ctx, states, name.c_str(), 2);
                pdf_dict_put_real(ctx, state, PDF_NAME(CA), spec->strokeOpacities[k]);
                pdf_dict_put_real(ctx, state, PDF_NAME(ca), spec->strokeOpacities[k]);
            }
        }
        if (spec->picture) {
            imageRef = mu_addPicture(ctx, doc, spec);
            pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
            pdf_dict_puts(ctx, xobjects, "Im0", imageRef);
        } else if (spec->form > 0) {
            pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
            pdf_dict_puts_drop(ctx, xobjects, "Fm0", pdf_new_indirect(ctx, doc, spec->form, 0));
        }
        // The appearance goes in as it is: deflating it here would cost more than writing it.
        contents = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(spec->appearance), spec->appearanceLength);
        formRef = pdf_add_stream(ctx, doc, contents, form, 0);
        pdf_obj* ap = pdf_dict_put_dict(ctx, dict, PDF_NAME(AP), 1);
        pdf_dict_put(ctx, ap, PDF_NAME(N), formRef);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, formRef);
        pdf_drop_obj(ctx, form);
        pdf_drop_obj(ctx, imageRef);
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, dict);
        fz_rethrow(ctx);
    }
    return dict;
}

// Replaces the annotations of the four subtypes on page `index`: those numbered in `removed`
// (sorted) leave the page's Annots (with their pop-ups, unless their annotation is among `kept`,
// sorted: the numbers specs keep or reuse), then specs are added in order; numbers[i] receives the
// object number of specs[i], forms[i] that of its appearance when it is printed (0 otherwise), and
// *pageRef the page's own number when the page is an indirect object (0 otherwise). Every other
// annotation of Annots stays where it is; entries that are no dictionaries are left out. The new
// Annots array is put in place last, so a failure leaves the page as it was (at most objects that
// nothing refers to are left behind). 0 on success.
int mu_storeAnnotations(fz_context* ctx, pdf_document* doc, int index, int* pageNumber, const AnnotationSpec* specs,
    int count, const int* removed, int removedCount, const int* kept, int keptCount, int* numbers, int* forms,
    int* pageRefNumber, char* message)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    pdf_obj* annots = nullptr;
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    pdf_obj* base = nullptr;
    int rc = 0;
    fz_var(annots);
    fz_var(dict);
    fz_var(ref);
    fz_var(base);
    fz_var(rc);
    fz_try(ctx)
    {
        page = mu_pageObject(ctx, doc, index, pageNumber);
        pdf_obj* pageRef = pdf_is_indirect(ctx, page) ? page : nullptr;
        *pageRefNumber = pageRef ? pdf_to_num(ctx, pageRef) : 0;
        pdf_obj* old = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int oldCount = pdf_array_len(ctx, old);
        annots = pdf_new_array(ctx, doc, oldCount + count);
        for (int i = 0; i < oldCount; ++i) {
            pdf_obj* entry = pdf_array_get(ctx, old, i);
            const int number = pdf_to_num(ctx, entry);
            if (number && containsNumber(removed, removedCount, number))
                continue;
            // What is not a dictionary is no annotation: a damaged file's stray name or number
            // would only go out again (MuPDF writes an empty name so that the page no longer reads).
            if (!pdf_is_dict(ctx, entry))
                continue;
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, entry, PDF_NAME(Subtype)), PDF_NAME(Popup))) {
                const int parent = pdf_to_num(ctx, pdf_dict_get(ctx, entry, PDF_NAME(Parent)));
                if (parent && containsNumber(removed, removedCount, parent) && !containsNumber(kept, keptCount, parent))
                    continue;
            }
            pdf_array_push(ctx, annots, entry);
        }
        for (int i = 0; i < count; ++i) {
            const AnnotationSpec* spec = &specs[i];
            forms[i] = 0;
            if (spec->printed) {
                const int annotation = pdf_create_object(ctx, doc);
                forms[i] = pdf_create_object(ctx, doc);
                ref = pdf_new_indirect(ctx, doc, annotation, 0);
            } else if (spec->keepNumber) {
                // The caller made sure the object is still the annotation (mu_objectKind).
                ref = pdf_new_indirect(ctx, doc, spec->keepNumber, 0);
            } else if (spec->reuseNumber) {
                base = pdf_load_object(ctx, doc, spec->reuseNumber);
                dict = mu_annotationDict(ctx, doc, pageRef, spec, pdf_is_dict(ctx, base) ? base : nullptr);
                pdf_update_object(ctx, doc, spec->reuseNumber, dict);
                ref = pdf_new_indirect(ctx, doc, spec->reuseNumber, 0);
            } else {
                dict = mu_annotationDict(ctx, doc, pageRef, spec, nullptr);
                ref = pdf_add_object(ctx, doc, dict);
            }
            numbers[i] = pdf_to_num(ctx, ref);
            pdf_array_push(ctx, annots, ref);
            pdf_drop_obj(ctx, ref);
            ref = nullptr;
            pdf_drop_obj(ctx, dict);
            dict = nullptr;
            pdf_drop_obj(ctx, base);
            base = nullptr;
        }
        // The page gets an array of its own: an indirect one may be shared with other pages.
        if (pdf_array_len(ctx, annots) > 0)
            pdf_dict_put(ctx, page, PDF_NAME(Annots), annots);
        else if (old)
            pdf_dict_del(ctx, page, PDF_NAME(Annots));
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, annots);
        pdf_drop_obj(ctx, dict);
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, base);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

QByteArray number(double value)
{
    if (!std::isfinite(value))
        value = 0;
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.')))
        text.chop(1);
    if (text == "-0")
        text = "0";
    return text;
}

QByteArray point(QPointF p)
{
    return number(p.x()) + ' ' + number(p.y());
}

// A coordinate of an ink point as the file keeps it: a hundredth of a point, finer than any
// reader shows (a hundredth of a pixel at 7200 pixels an inch), and a shorter number to write.
double inkCoordinate(double v)
{
    return std::abs(v) < 1.0e12 ? std::round(v * 100.0) / 100.0 : v;
}

// Connected polylines, point after point: x, y of every point in xy, the number of points of each
// polyline in lengths.
struct Polylines {
    std::vector<double> xy;
    std::vector<int> lengths;

    // Whether the last polyline ends at (x, y).
    bool endsAt(double x, double y) const
    {
        return !lengths.empty() && xy[xy.size() - 2] == x && xy.back() == y;
    }
    // Adds the polyline of `count` points at `points` (x, y pairs): continues the last one when it
    // starts where that one ends.
    void add(const double* points, std::size_t count)
    {
        if (endsAt(points[0], points[1])) {
            xy.insert(xy.end(), points + 2, points + 2 * count);
            lengths.back() += int(count - 1);
        } else {
            xy.insert(xy.end(), points, points + 2 * count);
            lengths.push_back(int(count));
        }
    }
};

// The connected polylines of path moved by origin (an ink list in page points, coordinates as
// inkCoordinate keeps them, so that equal points compare equal exactly): a subpath or path that
// starts where the previous one ended continues its polyline; curves are flattened. A lone point
// is dropped. Whether the path has curves is returned; without curves, *box receives the extent of
// its points moved by origin (its control point rectangle).
bool appendPolylines(const QPainterPath& path, QPointF origin, Polylines& lines, QRectF* box)
{
    const int count = path.elementCount();
    bool curves = false;
    for (int i = 0; i < count && !curves; ++i)
        curves = path.elementAt(i).isCurveTo();
    std::vector<double> current;
    auto finish = [&] {
        if (current.size() >= 4)
            lines.add(current.data(), current.size() / 2);
        current.clear();
    };
    if (!curves) {
        // Lines only (every stroke the engine makes): walked directly, a move to where the
        // polyline ends continuing it.
        current.reserve(2 * std::size_t(count));
        double left = std::numeric_limits<double>::infinity();
        double top = left;
        double right = -left;
        double bottom = -left;
        for (int i = 0; i < count; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            left = std::min(left, e.x);
            right = std::max(right, e.x);
            top = std::min(top, e.y);
            bottom = std::max(bottom, e.y);
            const double x = inkCoordinate(e.x + origin.x());
            const double y = inkCoordinate(e.y + origin.y());
            if (e.isMoveTo()) {
                if (!current.empty() && current[current.size() - 2] == x && current.back() == y)
                    continue;
                finish();
            }
            current.push_back(x);
            current.push_back(y);
        }
        finish();
        *box = count > 0 ? QRectF(QPointF(left, top), QPointF(right, bottom)).translated(origin) : QRectF();
        return false;
    }
    for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform::fromTranslate(origin.x(), origin.y()))) {
        if (polygon.isEmpty())
            continue;
        for (const QPointF& p : polygon) {
            current.push_back(inkCoordinate(p.x()));
            current.push_back(inkCoordinate(p.y()));
        }
        lines.add(current.data(), current.size() / 2);
        current.clear();
    }
    return true;
}

QPolygonF quadInPage(const QPolygonF& quad, QPointF origin)
{
    return quad.translated(origin);
}

fz_rect toFzRect(const QRectF& r)
{
    const QRectF n = r.normalized();
    return fz_make_rect(float(n.left()), float(n.top()), float(n.right()), float(n.bottom()));
}

// What one annotation becomes in the file: the plain data of an AnnotationSpec and the storage its
// pointers refer to.
struct AnnotationData {
    AnnotationSpec spec;
    pdf::DocCore::InkList inkList; // of an ink annotation
    std::vector<float> quads;
    QByteArray appearance;
    QImage picture;
    std::string text;
    std::vector<float> opacities; // of a drawing's lines: ExtGState /A0, /A1, ...
    // A picture read from its appearance, written as that form (/Fm0) mapped by formToPage.
    int form = 0;
    QTransform formToPage;
};

// A number as the appearance streams write it (rounded to 4 decimals, no trailing zeros),
// appended; 0 for a number that is not finite.
void appendNumber(std::string& text, double value)
{
    if (!std::isfinite(value)) {
        text += '0';
        return;
    }
    if (std::abs(value) >= 1e12) { // far beyond any page: the plain way (up to 309 digits)
        char wide[400];
        const int n = std::snprintf(wide, sizeof wide, "%.0f", value);
        if (n > 0 && n < int(sizeof wide))
            text.append(wide, std::size_t(n));
        else
            text += '0';
        return;
    }
    const long long scaled = std::llround(std::abs(value) * 10000.0);
    if (scaled == 0) {
        text += '0';
        return;
    }
    char buffer[32];
    int n = 0;
    long long whole = scaled / 10000;
    int fraction = int(scaled % 10000);
    if (value < 0)
        buffer[n++] = '-';
    char digits[24];
    int d = 0;
    do {
        digits[d++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (d > 0)
        buffer[n++] = digits[--d];
    if (fraction > 0) {
        buffer[n++] = '.';
        int places = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        for (int p = places - 1; p >= 0; --p) {
            int divisor = 1;
            for (int k = 0; k < p; ++k)
                divisor *= 10;
            buffer[n++] = char('0' + (fraction / divisor) % 10);
        }
    }
    text.append(buffer, std::size_t(n));
}

// An ink coordinate (inkCoordinate: whole hundredths of a point) as appendNumber writes it, without
// its general rounding: ink lists are the bulk of what a write prints.
void appendInkCoordinate(std::string& text, double value)
{
    if (!std::isfinite(value) || std::abs(value) >= 1e12) {
        appendNumber(text, value);
        return;
    }
    long long hundredths = std::llround(value * 100.0);
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    const bool negative = hundredths < 0;
    if (negative)
        hundredths = -hundredths;
    const int cents = int(hundredths % 100);
    if (cents != 0) {
        if (cents % 10 != 0)
            *--p = char('0' + cents % 10);
        *--p = char('0' + cents / 10);
        *--p = '.';
    }
    long long whole = hundredths / 100;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative && hundredths != 0)
        *--p = '-';
    text.append(p, std::size_t(end - p));
}

void appendPoint(std::string& text, QPointF p)
{
    appendNumber(text, p.x());
    text += ' ';
    appendNumber(text, p.y());
}

// The bounds, when the rectangle holds more than them (a stroke's width, quadrilaterals beyond
// them), ride along as the differences to the rectangle (left, top, right, bottom).
void setInset(AnnotationSpec& spec, const QRectF& bounds)
{
    const QRectF r = QRectF(QPointF(spec.rect.x0, spec.rect.y0), QPointF(spec.rect.x1, spec.rect.y1));
    spec.inset[0] = float(bounds.left() - r.left());
    spec.inset[1] = float(r.bottom() - bounds.bottom());
    spec.inset[2] = float(r.right() - bounds.right());
    spec.inset[3] = float(bounds.top() - r.top());
    spec.hasInset = 0;
    for (float& v : spec.inset) {
        v = std::max(0.0f, v);
        spec.hasInset = spec.hasInset || v > 0;
    }
}

int subtypeOfAnnotation(const PDFAnnotation& annotation)
{
    const QString type = annotation.type();
    return type == QLatin1String("Ink")      ? subtypeInk
        : type == QLatin1String("Highlight") ? subtypeHighlight
        : type == QLatin1String("Underline") ? subtypeUnderline
                                             : subtypeStrikeOut;
}

// A change of the appearance's coordinates (its cm operator), appended.
void appendTransform(std::string& text, const QTransform& t)
{
    for (const double v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() }) {
        pdf::appendReal(text, float(v));
        text += ' ';
    }
    text += "cm\n";
}

// The lines of a drawing (every stroke of which draws as a plain line) into data.text as an
// appearance's operators, the drawing's bounds mapped onto the unit square and that by unitToPage
// onto the page; the strength of translucent lines goes into data.opacities.
void appendDrawingLines(AnnotationData& data, const Drawing& drawing, const QTransform& unitToPage)
{
    const QRectF area = drawing.bounds();
    std::string& text = data.text;
    text.clear();
    appendTransform(text,
        QTransform::fromTranslate(-area.left(), -area.top())
            * QTransform::fromScale(1.0 / area.width(), 1.0 / area.height()) * unitToPage);
    // The state the lines are drawn in: set only when a line needs another.
    struct State {
        QRgb color = 0;
        double width = -1;
        int round = -1;
    };
    State current;
    auto appendColor = [&](const QColor& c, const char* op) {
        appendNumber(text, c.redF());
        text += ' ';
        appendNumber(text, c.greenF());
        text += ' ';
        appendNumber(text, c.blueF());
        text += op;
    };
    for (const Stroke& stroke : drawing.strokes()) {
        if (stroke.points.empty() || !stroke.isWellFormed())
            continue;
        const std::optional<LineStyle> style = Drawing::lineStyle(stroke.ink, stroke.width);
        if (!style)
            continue;
        const QColor color = style->color.toRgb();
        const bool translucent = color.alpha() < 255;
        const State before = current;
        if (translucent) {
            // A line of its own strength: in a state of its own, so that it is laid over what is
            // below it once, however often it crosses itself.
            const float opacity = float(color.alphaF());
            auto found = std::find(data.opacities.begin(), data.opacities.end(), opacity);
            if (found == data.opacities.end())
                found = data.opacities.insert(data.opacities.end(), opacity);
            text += "q /A";
            text += std::to_string(found - data.opacities.begin());
            text += " gs\n";
        }
        const QPointF first = stroke.points.front().location;
        const bool dot = std::all_of(stroke.points.begin(), stroke.points.end(), [&](const StrokePoint& p) {
            return p.location.x() == first.x() && p.location.y() == first.y();
        });
        const QRgb rgb = color.rgb();
        if (dot && !style->round) {
            // A touch without movement: a square of the width.
            appendColor(color, " rg\n");
            appendInkCoordinate(text, first.x() - style->width / 2);
            text += ' ';
            appendInkCoordinate(text, first.y() - style->width / 2);
            text += ' ';
            appendNumber(text, style->width);
            text += ' ';
            appendNumber(text, style->width);
            text += " re f\n";
        } else {
            if (current.round != int(style->round)) {
                text += style->round ? "1 J 1 j\n" : "0 J 2 j\n";
                current.round = int(style->round);
            }
            if (current.width != style->width) {
                appendNumber(text, style->width);
                text += " w\n";
                current.width = style->width;
            }
            if (current.color != rgb || translucent) {
                appendColor(color, " RG\n");
                current.color = rgb;
            }
            // A dot is a line of no length: round ends make it a disc.
            const std::size_t count = std::max<std::size_t>(stroke.points.size(), 2);
            for (std::size_t i = 0; i < count; ++i) {
                const QPointF p = stroke.points[std::min(i, stroke.points.size() - 1)].location;
                appendInkCoordinate(text, p.x());
                text += ' ';
                appendInkCoordinate(text, p.y());
                text += i == 0 ? " m\n" : " l\n";
            }
            text += "S\n";
        }
        if (translucent) {
            text += "Q\n";
            current = before;
        }
    }
}

// rotation: the rotation of the annotation's page, which a picture is turned against.
void fillSpec(const PDFAnnotation& annotation, AnnotationData& data, int rotation)
{
    AnnotationSpec& spec = data.spec;
    spec.subtype = subtypeOfAnnotation(annotation);
    if (spec.subtype == subtypeInk)
        data.inkList.text = "[]"; // a picture's ink list: none
    const QColor color = annotation.color().toRgb();
    spec.transparent = !annotation.color().isValid() || annotation.color().alpha() == 0;
    spec.color[0] = float(color.redF());
    spec.color[1] = float(color.greenF());
    spec.color[2] = float(color.blueF());
    spec.opacity = spec.transparent ? 1.0f : float(color.alphaF());
    // Without a border an ink stroke is drawn one point wide, as other readers draw it.
    spec.hasBorder = annotation.border().has_value();
    spec.border = annotation.border() ? float(annotation.border()->lineWidth) : 1.0f;
    const QRectF bounds = annotation.bounds().normalized();
    const QByteArray rgb = number(color.redF()) + ' ' + number(color.greenF()) + ' ' + number(color.blueF());
    QByteArray& ap = data.appearance;
    ap = "q\n";
    if (spec.opacity < 1 || spec.subtype == subtypeHighlight)
        ap += "/GS0 gs\n";

    if (const auto* picture = dynamic_cast<const PDFImageAnnotation*>(&annotation)) {
        spec.rect = toFzRect(bounds);
        const Drawing* drawing = picture->drawing().get();
        const bool lines = drawing && drawing->drawsAsLines() && !drawing->bounds().isEmpty();
        const QImage image = lines || data.form ? QImage() : picture->image();
        // An XObject drawn through a change of coordinates.
        auto appendPlaced = [&](const QTransform& t, const char* draw) {
            data.text.clear();
            appendTransform(data.text, t);
            data.text += draw;
            ap += QByteArray::fromStdString(data.text);
        };
        if (data.form) {
            spec.form = data.form;
            appendPlaced(data.formToPage, "/Fm0 Do\n");
        } else if (lines && bounds.width() > 0 && bounds.height() > 0) {
            appendDrawingLines(data, *drawing, uprightPictureTransform(bounds, rotation));
            ap += QByteArray::fromStdString(data.text);
        } else if (!image.isNull() && bounds.width() > 0 && bounds.height() > 0) {
            data.picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            spec.picture = data.picture.constBits();
            spec.pictureWidth = data.picture.width();
            spec.pictureHeight = data.picture.height();
            spec.pictureStride = int(data.picture.bytesPerLine());
        }
        if (spec.picture) {
            // An image fills the unit square with its first row at the top (y = 1).
            appendPlaced(QTransform(1, 0, 0, -1, 0, 1) * uprightPictureTransform(bounds, rotation), "/Im0 Do\n");
        }
    } else if (spec.subtype == subtypeInk) {
        QRectF visible;
        const QPointF origin = bounds.topLeft();
        if (!spec.transparent && !annotation.paths().empty())
            ap += "1 J 1 j " + number(spec.border) + " w " + rgb + " RG\n";
        // The ink list: the connected polylines of all paths (a stroke drawn as a chain of segments,
        // or cut into pieces, is one polyline per unbroken part).
        Polylines lines;
        bool curves = false;
        for (const QPainterPath& path : annotation.paths()) {
            QRectF box;
            if (appendPolylines(path, origin, lines, &box)) {
                curves = true;
                box = path.controlPointRect().translated(origin);
            }
            visible = visible.isNull() ? box : visible.united(box);
        }
        // The ink list and, for lines, the appearance print each point once.
        std::string& text = data.text;
        text.clear();
        text.reserve(lines.xy.size() * 10);
        pdf::DocCore::InkList& ink = data.inkList;
        ink.text = "[";
        ink.text.reserve(lines.xy.size() * 8 + 2 * lines.lengths.size() + 2);
        ink.pathLengths = lines.lengths;
        ink.points.reserve(lines.xy.size());
        const double* p = lines.xy.data();
        std::string xy;
        for (const int length : lines.lengths) {
            ink.text += '[';
            for (int i = 0; i < length; ++i, p += 2) {
                xy.clear();
                appendInkCoordinate(xy, p[0]);
                xy += ' ';
                appendInkCoordinate(xy, p[1]);
                if (i > 0)
                    ink.text += ' ';
                ink.text += xy;
                if (!curves) {
                    text += xy;
                    text += i == 0 ? " m\n" : " l\n";
                }
                ink.points.push_back(float(p[0]));
                ink.points.push_back(float(p[1]));
            }
            ink.text += ']';
        }
        ink.text += ']';
        // The appearance draws the same lines, all in one stroke (a translucent ink is as
        // transparent where its lines meet as elsewhere); curves stay curves.
        if (curves) {
            for (const QPainterPath& relative : annotation.paths()) {
                const QPainterPath path = relative.translated(origin);
                for (int i = 0; i < path.elementCount(); ++i) {
                    const QPainterPath::Element e = path.elementAt(i);
                    if (e.isMoveTo() || e.isLineTo()) {
                        appendPoint(text, e);
                        text += e.isMoveTo() ? " m\n" : " l\n";
                    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                        appendPoint(text, e);
                        text += ' ';
                        appendPoint(text, path.elementAt(i + 1));
                        text += ' ';
                        appendPoint(text, path.elementAt(i + 2));
                        text += " c\n";
                        i += 2;
                    }
                }
            }
        }
        ap += QByteArray::fromStdString(text);
        if (!spec.transparent && !annotation.paths().empty())
            ap += "S\n";
        // The rectangle holds the whole stroke; the bounds (the centre line's box) ride along as the
        // differences to it.
        const double margin = spec.border / 2.0 + 1.0;
        QRectF rect = bounds;
        if (!visible.isNull())
            rect = rect.united(visible.adjusted(-margin, -margin, margin, margin));
        spec.rect = toFzRect(rect);
        setInset(spec, bounds);
    } else {
        std::vector<QPolygonF> quads;
        if (annotation.quadrilateralPoints().empty()) {
            quads.push_back(
                QPolygonF({ QPointF(bounds.left(), bounds.bottom()), QPointF(bounds.right(), bounds.bottom()),
                    QPointF(bounds.left(), bounds.top()), QPointF(bounds.right(), bounds.top()) }));
        } else {
            for (const QPolygonF& q : annotation.quadrilateralPoints())
                quads.push_back(quadInPage(q, bounds.topLeft()));
        }
        QRectF rect = bounds;
        if (spec.subtype == subtypeHighlight) {
            spec.multiply = 1;
            ap += rgb + " rg\n";
        } else {
            ap += rgb + " RG\n";
        }
        for (const QPolygonF& q : quads) {
            if (q.size() != 4)
                continue;
            rect = rect.united(q.boundingRect());
            for (const QPointF& p : q) {
                data.quads.push_back(float(p.x()));
                data.quads.push_back(float(p.y()));
            }
            if (spec.transparent)
                continue;
            if (spec.subtype == subtypeHighlight) {
                ap += point(q[0]) + " m " + point(q[1]) + " l " + point(q[3]) + " l " + point(q[2]) + " l h f\n";
            } else {
                double thickness = 0;
                const QLineF stroke = markupStroke(q, spec.subtype == subtypeUnderline, &thickness);
                ap += number(thickness) + " w " + point(stroke.p1()) + " m " + point(stroke.p2()) + " l S\n";
            }
        }
        spec.rect = toFzRect(rect);
        setInset(spec, bounds);
    }
    ap += "Q\n";
    spec.strokeOpacities = data.opacities.data();
    spec.strokeOpacityCount = int(data.opacities.size());
    spec.quads = data.quads.data();
    spec.quadCount = int(data.quads.size() / 8);
    spec.appearance = ap.constData();
    spec.appearanceLength = std::size_t(ap.size());
}

QColor colorFromRaw(const RawAnnotation& raw, const QColor& fallback)
{
    const double alpha = std::isfinite(raw.opacity) ? std::clamp(double(raw.opacity), 0.0, 1.0) : 1.0;
    auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
    QColor color;
    switch (raw.colorCount) {
    case 0:
        return Qt::transparent;
    case 1:
        color = QColor::fromRgbF(clamp(raw.color[0]), clamp(raw.color[0]), clamp(raw.color[0]));
        break;
    case 3:
        color = QColor::fromRgbF(clamp(raw.color[0]), clamp(raw.color[1]), clamp(raw.color[2]));
        break;
    case 4: {
        const double k = clamp(raw.color[3]);
        color = QColor::fromRgbF((1 - clamp(raw.color[0])) * (1 - k), (1 - clamp(raw.color[1])) * (1 - k),
            (1 - clamp(raw.color[2])) * (1 - k));
        break;
    }
    default:
        color = fallback;
    }
    color.setAlphaF(alpha);
    return color;
}

QImage pictureFromRaw(fz_pixmap* color, fz_pixmap* mask)
{
    if (!color || color->w <= 0 || color->h <= 0 || (color->n != 3 && color->n != 1 && color->n != 4))
        return {};
    // A one-pixel colour under a larger mask is that colour all over the mask.
    const bool useMask
        = mask && mask->n == 1 && ((mask->w == color->w && mask->h == color->h) || (color->w == 1 && color->h == 1));
    const int width = useMask ? mask->w : color->w;
    const int height = useMask ? mask->h : color->h;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const bool single = width != color->w || height != color->h;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = color->samples + (single ? 0 : std::ptrdiff_t(y) * color->stride);
        const unsigned char* alpha = useMask ? mask->samples + std::ptrdiff_t(y) * mask->stride : nullptr;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int cx = single ? 0 : x;
            int r, g, b, a = 255;
            if (color->n == 1) {
                r = g = b = src[cx];
            } else {
                const unsigned char* px = src + std::ptrdiff_t(cx) * color->n;
                r = px[0];
                g = px[1];
                b = px[2];
                if (color->n == 4 && color->alpha)
                    a = px[3];
            }
            if (alpha)
                a = alpha[x];
            dst[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

// A picture drawn by mu_drawAppearances (premultiplied RGB with alpha) as an image.
QImage pictureFromDrawn(fz_pixmap* pixmap)
{
    if (!pixmap || pixmap->n != 4 || !pixmap->alpha || pixmap->w <= 0 || pixmap->h <= 0)
        return {};
    const QImage view(pixmap->samples, pixmap->w, pixmap->h, qsizetype(pixmap->stride),
        QImage::Format_RGBA8888_Premultiplied);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void appendRect(std::string& text, const fz_rect& r)
{
    text += '[';
    pdf::appendReal(text, r.x0);
    text += ' ';
    pdf::appendReal(text, r.y0);
    text += ' ';
    pdf::appendReal(text, r.x1);
    text += ' ';
    pdf::appendReal(text, r.y1);
    text += ']';
}

void appendReference(std::string& text, int number)
{
    char buffer[16];
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
    text += " 0 R";
}

// The objects of a new ink annotation as text (the same entries mu_annotationDict makes), kept in
// core as pending objects `number` (the annotation) and `form` (its appearance). The ink list and
// the appearance move out of data.
void printAnnotation(pdf::DocCore& core, AnnotationData& data, int number, int form, int pageRef)
{
    const AnnotationSpec& spec = data.spec;
    std::string dict;
    dict.reserve(data.inkList.text.size() + 256);
    dict += "<</Type /Annot /Subtype /Ink /F 4";
    if (pageRef > 0) {
        dict += " /P ";
        appendReference(dict, pageRef);
    }
    dict += " /Rect ";
    appendRect(dict, spec.rect);
    dict += " /C [";
    if (!spec.transparent) {
        for (int k = 0; k < 3; ++k) {
            if (k > 0)
                dict += ' ';
            pdf::appendReal(dict, spec.color[k]);
        }
    }
    dict += "] /CA ";
    pdf::appendReal(dict, spec.opacity);
    if (spec.hasBorder) {
        dict += " /BS <</W ";
        pdf::appendReal(dict, spec.border);
        dict += " /S /S>>";
    }
    if (spec.hasInset) {
        dict += " /RD [";
        for (int k = 0; k < 4; ++k) {
            if (k > 0)
                dict += ' ';
            pdf::appendReal(dict, spec.inset[k]);
        }
        dict += ']';
    }
    dict += " /InkList ";
    dict += data.inkList.text;
    dict += " /AP <</N ";
    appendReference(dict, form);
    dict += ">>>>";

    std::string formDict = "<</Type /XObject /Subtype /Form /BBox ";
    appendRect(formDict, spec.rect);
    formDict += " /Resources <<";
    if (spec.opacity < 1 || spec.multiply || spec.strokeOpacityCount > 0) {
        formDict += "/ExtGState <<";
        auto appendState = [&](const char* name, float opacity, bool multiply) {
            formDict += name;
            formDict += " <</CA ";
            pdf::appendReal(formDict, opacity);
            formDict += " /ca ";
            pdf::appendReal(formDict, opacity);
            if (multiply)
                formDict += " /BM /Multiply";
            formDict += ">>";
        };
        if (spec.opacity < 1 || spec.multiply)
            appendState("/GS0", spec.opacity, spec.multiply);
        for (int k = 0; k < spec.strokeOpacityCount; ++k)
            appendState(("/A" + std::to_string(k)).c_str(), spec.strokeOpacities[k], false);
        formDict += ">>";
    }
    formDict += ">>>>";

    core.pendingObjects[number] = { std::move(dict), {}, false };
    core.pendingObjects[form] = { std::move(formDict), std::move(data.appearance), true };
    data.inkList = {};
}

} // namespace

namespace pdf {

QTransform displayTransform(const PageGeometry& geometry, PDFDisplayBox box)
{
    const QRectF area = box == PDFDisplayBox::mediaBox ? geometry.mediaBox : geometry.cropBox;
    // Rotation by -rotation degrees (clockwise on screen once y is flipped), then the flip.
    static const int cosines[4] = { 1, 0, -1, 0 };
    static const int sines[4] = { 0, -1, 0, 1 }; // sin(-angle)
    const int quarter = (geometry.rotation / 90) & 3;
    const double c = cosines[quarter];
    const double s = sines[quarter];
    const QTransform rotate(c, s, -s, c, 0, 0);
    const QTransform flip(1, 0, 0, -1, 0, 0);
    QTransform t = rotate * flip;
    const QRectF mapped = t.mapRect(area);
    t *= QTransform::fromTranslate(-mapped.left(), -mapped.top());
    return t;
}

fz_matrix toFzMatrix(const QTransform& t)
{
    return fz_make_matrix(float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()), float(t.dy()));
}

} // namespace pdf

// --- writing ------------------------------------------------------------------------------------

namespace {

// The annotations of a page that belong in its file.
std::vector<std::shared_ptr<PDFAnnotation>> writtenAnnotations(const PDFPage::Impl& page)
{
    std::vector<std::shared_ptr<PDFAnnotation>> written;
    for (const auto& annotation : page.annotations) {
        if (annotation->isWrittenToFile())
            written.push_back(annotation);
    }
    return written;
}

bool needsStoring(const PDFPage::Impl& page)
{
    if (!page.loaded)
        return false;
    const auto written = writtenAnnotations(page);
    if (written.size() != page.fileAnnotations.size())
        return true;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto& stored = page.fileAnnotations[i];
        if (stored.annotation.lock() != written[i] || stored.revision != written[i]->revision())
            return true;
    }
    return false;
}

// The edited annotations of every page that has any go into the MuPDF document. The caller holds
// the document's lock.
bool storeEditedAnnotations(PDFDocument::Impl& d, fz_context* ctx, QString& failure)
{
    auto fail = [&failure](const QString& message) {
        failure = message;
        return false;
    };
    pdf::DocCore& core = *d.core;
    std::vector<PDFPage::Impl*> edited;
    for (auto& page : d.pages) {
        if (needsStoring(*page->impl()))
            edited.push_back(page->impl());
    }
    if (!edited.empty() && !d.allowsCommenting)
        return fail(QStringLiteral("the document does not allow annotations to be changed"));
    char message[messageSize] = {};
    const bool printsUpdate = core.fd >= 0 && d.incrementalSafe && !d.prefersFullRewrite;
    for (PDFPage::Impl* page : edited) {
        // After a repair every annotation of the page is written again as memory holds it, onto
        // the page the document now has at its index: the repair may have read another page tree,
        // so that the page object read before is no longer among the pages.
        const bool repairedSinceRead = page->readBeforeRepair && core.doc->repair_attempted;
        if (repairedSinceRead)
            page->objectNumber = 0;
        // The page's rotation, read here while the lock is held when it is not known yet (from the
        // page object the annotations were read from: looking the page up by its index would walk
        // the page tree once for every edited page).
        int rotation = 0;
        if (page->geometry)
            rotation = page->geometry->rotation;
        else
            mu_pageRotation(ctx, core.doc, page->index, &page->objectNumber, &rotation);
        const auto written = writtenAnnotations(*page);
        std::vector<AnnotationData> data(written.size());
        std::vector<int> removed;
        std::unordered_map<const PDFAnnotation*, const PDFPage::Impl::FileAnnotation*> stored;
        for (const auto& file : page->fileAnnotations) {
            removed.push_back(file.number);
            if (const auto annotation = file.annotation.lock())
                stored.emplace(annotation.get(), &file);
        }
        std::sort(removed.begin(), removed.end());
        std::vector<int> kept;
        // What the file held of each annotation written, if it held it.
        std::vector<const PDFPage::Impl::FileAnnotation*> before(written.size(), nullptr);
        for (std::size_t i = 0; i < written.size(); ++i) {
            AnnotationSpec& spec = data[i].spec;
            const auto found = stored.find(written[i].get());
            const PDFPage::Impl::FileAnnotation* file = found == stored.end() ? nullptr : found->second;
            before[i] = file;
            spec.subtype = subtypeOfAnnotation(*written[i]);
            // Unchanged annotations stay the objects they are, as long as the document still has
            // them; only what changed is made again.
            if (file && file->revision == written[i]->revision() && !repairedSinceRead
                && mu_objectKind(ctx, core.doc, file->number) == spec.subtype) {
                spec.keepNumber = file->number;
                kept.push_back(file->number);
                continue;
            }
            // A changed annotation replaces its object, as long as the document still has it (a
            // repair may have lost it); otherwise it is written as a new one.
            if (file && (file->revision != written[i]->revision() || repairedSinceRead)
                && mu_objectKind(ctx, core.doc, file->number) == spec.subtype) {
                spec.reuseNumber = file->number;
                kept.push_back(file->number);
            }
            // A picture read from its appearance goes on as that appearance, mapped onto where
            // it is now, as long as the document surely still has the form.
            const auto* picture = dynamic_cast<const PDFImageAnnotation*>(written[i].get());
            if (file && file->form > 0 && picture && !picture->drawing() && !repairedSinceRead
                && mu_objectKind(ctx, core.doc, file->form) == formObject) {
                const QRectF now = written[i]->bounds().normalized();
                const QTransform fromBefore = uprightPictureTransform(file->formBounds, rotation);
                if (fromBefore.isInvertible() && now.width() > 0 && now.height() > 0) {
                    data[i].form = file->form;
                    data[i].formToPage
                        = file->formToPage * fromBefore.inverted() * uprightPictureTransform(now, rotation);
                }
            }
            fillSpec(*written[i], data[i], rotation);
            // A new stroke is printed straight into the update (when one is to follow: MuPDF's own
            // writer would have its text read back first).
            spec.printed = printsUpdate && !file && spec.subtype == subtypeInk && !spec.picture;
        }
        std::sort(kept.begin(), kept.end());
        std::vector<AnnotationSpec> specs;
        specs.reserve(data.size());
        for (const AnnotationData& item : data)
            specs.push_back(item.spec);
        std::vector<int> numbers(specs.size(), 0);
        std::vector<int> forms(specs.size(), 0);
        int pageRef = 0;
        const int rc = mu_storeAnnotations(ctx, core.doc, page->index, &page->objectNumber, specs.data(),
            int(specs.size()), removed.data(), int(removed.size()), kept.data(), int(kept.size()), numbers.data(),
            forms.data(), &pageRef, message);
        d.changed = true;
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (numbers[i] <= 0 || data[i].spec.subtype != subtypeInk || data[i].spec.keepNumber)
                continue;
            if (!data[i].spec.printed)
                core.pendingInkLists[numbers[i]] = std::move(data[i].inkList);
            else if (rc == 0 && forms[i] > 0)
                printAnnotation(core, data[i], numbers[i], forms[i], pageRef);
        }
        if (rc != 0)
            return fail(QStringLiteral("cannot store the annotations: %1").arg(QString::fromUtf8(message)));
        std::vector<PDFPage::Impl::FileAnnotation> files;
        for (std::size_t i = 0; i < written.size(); ++i) {
            PDFPage::Impl::FileAnnotation file;
            file.number = numbers[i];
            file.annotation = written[i];
            file.revision = written[i]->revision();
            if (data[i].form) {
                file.form = data[i].form;
                file.formToPage = data[i].formToPage;
                file.formBounds = written[i]->bounds().normalized();
            } else if (data[i].spec.keepNumber && before[i]) {
                file.form = before[i]->form;
                file.formToPage = before[i]->formToPage;
                file.formBounds = before[i]->formBounds;
            }
            files.push_back(file);
        }
        page->fileAnnotations = std::move(files);
        page->readBeforeRepair = false;
    }
    return true;
}

} // namespace

std::unique_ptr<PDFPage> PDFPage::fromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const QImage pixels
        = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        return nullptr;
    return fromPixels(pixels.constBits(), pixels.width(), pixels.height(), static_cast<int>(pixels.bytesPerLine()),
        pixels.depth() / 8);
}

QTransform PDFPage::transformForBox(PDFDisplayBox box) const
{
    if (!m_impl->document)
        return QTransform(1, 0, 0, -1, 0, m_impl->height);
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    if (!g)
        return {};
    return pdf::displayTransform(*g, box);
}

const std::vector<std::shared_ptr<PDFAnnotation>>& PDFPage::annotations() const
{
    Impl& d = *m_impl;
    d.detachAnnotations = [](Impl& page, const PDFPage* onlyFrom) {
        for (auto& annotation : page.annotations) {
            if (!onlyFrom || annotation->m_page == onlyFrom)
                annotation->m_page = nullptr;
        }
    };
    // Annotations in memory are what a write stores.
    if (d.document)
        d.document->impl()->storeAnnotations = &storeEditedAnnotations;
    if (d.loaded)
        return d.annotations;
    d.loaded = true;
    fz_context* ctx = threadContext();
    if (!ctx || !d.document)
        return d.annotations;
    pdf::DocCore& core = *d.document->impl()->core;
    RawAnnotations raw;
    int rc;
    {
        std::lock_guard lock(core.mutex);
        d.readBeforeRepair = !core.doc->repair_attempted;
        rc = mu_loadAnnotations(ctx, core.doc, d.index, &d.objectNumber, &raw);
    }
    if (rc != 0)
        qCDebug(pdfAnnotationLog, "the annotations of page %d could not all be read", d.index);
    std::vector<QRectF> boundsOf;
    boundsOf.reserve(raw.items.size());
    std::vector<int> drawnNumbers;
    std::vector<fz_rect> drawnAreas;
    for (const RawAnnotation& item : raw.items) {
        QRectF bounds(QPointF(item.rect.x0, item.rect.y0), QPointF(item.rect.x1, item.rect.y1));
        bounds = bounds.normalized();
        if (item.hasInset) {
            const float* in = item.inset;
            const bool valid = std::all_of(in, in + 4, [](float v) { return v >= 0 && std::isfinite(v); })
                && in[0] + in[2] <= bounds.width() + 1e-3 && in[1] + in[3] <= bounds.height() + 1e-3;
            if (valid)
                bounds = QRectF(QPointF(bounds.left() + in[0], bounds.top() + in[3]),
                    QPointF(std::max(bounds.left() + in[0], bounds.right() - in[2]),
                        std::max(bounds.top() + in[3], bounds.bottom() - in[1])));
        }
        boundsOf.push_back(bounds);
        if (item.drawsAppearance) {
            drawnNumbers.push_back(item.number);
            drawnAreas.push_back(toFzRect(bounds));
        }
    }
    // The pictures of annotations drawn from their appearance (signatures written as lines), over
    // their bounds as the page shows them.
    std::vector<fz_pixmap*> drawn(drawnNumbers.size(), nullptr);
    if (!drawn.empty()) {
        std::lock_guard lock(core.mutex);
        mu_drawAppearances(ctx, core.doc, d.index, drawnNumbers.data(), drawnAreas.data(), int(drawn.size()),
            float(drawnPictureScale), drawn.data());
    }
    std::size_t drawnIndex = 0;
    for (std::size_t itemIndex = 0; itemIndex < raw.items.size(); ++itemIndex) {
        const RawAnnotation& item = raw.items[itemIndex];
        const QRectF bounds = boundsOf[itemIndex];
        std::shared_ptr<PDFAnnotation> annotation;
        QImage picture = item.picture ? pictureFromRaw(item.picture, item.pictureMask) : QImage();
        mu_dropPixmap(ctx, item.picture);
        mu_dropPixmap(ctx, item.pictureMask);
        if (item.drawsAppearance) {
            fz_pixmap* pixmap = drawn[drawnIndex++];
            if (!pixmap)
                continue; // left to MuPDF, which draws it with the page
            picture = pictureFromDrawn(pixmap);
            mu_dropPixmap(ctx, pixmap);
            if (picture.isNull())
                continue;
        }
        if (!picture.isNull()) {
            auto image = std::make_shared<PDFImageAnnotation>(picture, bounds);
            image->setSelected(false);
            annotation = image;
        } else {
            static const QLatin1String subtypes[] = { PDFAnnotationSubtype::ink, PDFAnnotationSubtype::highlight,
                PDFAnnotationSubtype::underline, PDFAnnotationSubtype::strikeOut };
            annotation = std::make_shared<PDFAnnotation>(bounds, subtypes[item.subtype]);
        }
        const QColor fallback = item.subtype == subtypeInk ? QColor(Qt::black) : *markupColor(annotation->type());
        annotation->m_color = colorFromRaw(item, fallback);
        if (item.hasBorder)
            annotation->m_border = PDFBorder { std::isfinite(item.border) ? std::max(0.0, double(item.border)) : 1.0 };
        const QPointF origin = bounds.topLeft();
        std::size_t pointIndex = 0;
        for (int p = 0; p < item.pathStart; ++p)
            pointIndex += std::size_t(raw.pathLengths[std::size_t(p)]);
        for (int p = item.pathStart; p < item.pathStart + item.pathCount; ++p) {
            QPainterPath path;
            const int n = raw.pathLengths[std::size_t(p)];
            for (int k = 0; k < n; ++k) {
                const QPointF pt(raw.points[2 * pointIndex], raw.points[2 * pointIndex + 1]);
                ++pointIndex;
                if (k == 0)
                    path.moveTo(pt - origin);
                else
                    path.lineTo(pt - origin);
            }
            annotation->m_paths.push_back(path);
        }
        for (int q = item.quadStart; q < item.quadStart + item.quadCount; ++q) {
            const float* v = &raw.quads[std::size_t(q) * 8];
            annotation->m_quads.push_back(QPolygonF({ QPointF(v[0], v[1]) - origin, QPointF(v[2], v[3]) - origin,
                QPointF(v[4], v[5]) - origin, QPointF(v[6], v[7]) - origin }));
        }
        annotation->m_page = const_cast<PDFPage*>(this);
        d.annotations.push_back(annotation);
        PDFPage::Impl::FileAnnotation file;
        file.number = item.number;
        file.annotation = annotation;
        file.revision = annotation->revision();
        if (item.drawsAppearance && item.form > 0) {
            const fz_matrix& m = item.formToPage;
            file.form = item.form;
            file.formToPage = QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
            file.formBounds = bounds;
        }
        d.fileAnnotations.push_back(file);
    }
    return d.annotations;
}

void PDFPage::addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (!annotation)
        return;
    annotations(); // the file's annotations first
    if (annotation->m_page == this)
        return;
    if (annotation->m_page)
        annotation->m_page->removeAnnotation(annotation.get());
    m_impl->annotations.push_back(annotation);
    annotation->m_page = this;
    noteAnnotationChange();
}

void PDFPage::removeAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    removeAnnotation(annotation.get());
}

void PDFPage::removeAnnotation(PDFAnnotation* annotation)
{
    if (!annotation || annotation->m_page != this)
        return;
    auto& list = m_impl->annotations;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == annotation; });
    if (it == list.end())
        return;
    // Keep the object alive until it is off the page: the list may hold its last reference.
    const std::shared_ptr<PDFAnnotation> keep = *it;
    list.erase(it);
    annotation->m_page = nullptr;
    noteAnnotationChange();
}

std::shared_ptr<PDFAnnotation> PDFPage::annotationAtPoint(const QPointF& point) const
{
    const auto& list = annotations();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const QRectF b = (*it)->bounds().normalized();
        if (point.x() >= b.left() && point.x() <= b.right() && point.y() >= b.top() && point.y() <= b.bottom())
            return *it;
    }
    return nullptr;
}

} // namespace sheaf
