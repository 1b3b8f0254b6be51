#include "platform/pdf/PDFDocument.h"

#include "platform/fs/FileSystem.h"
#include "platform/pdf/PDFInternal.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every MuPDF call of this file sits in one of the small C-style functions below: fz_try/fz_catch
// are setjmp/longjmp, so those functions hold only trivially destructible locals (marked with fz_var
// when the try block changes them), never return from inside fz_try, and report through plain
// return values that the C++ code converts after the catch. Containers they fill are declared by
// the caller, outside the try.

namespace sheaf {

namespace {

Q_LOGGING_CATEGORY(pdfWriteLog, "sheaf.pdf", QtWarningMsg)

using pdf::DocCore;
using pdf::messageSize;
using pdf::threadContext;

void copyMessage(fz_context* ctx, char* message)
{
    if (!message)
        return;
    std::snprintf(message, messageSize, "%s", fz_caught_message(ctx));
}

// --- a stream over a file descriptor, read with pread ------------------------------------------

struct FdStream {
    int fd;
    std::int64_t size;
    unsigned char buffer[16384];
};

int fdStreamNext(fz_context* ctx, fz_stream* stm, size_t)
{
    auto* state = static_cast<FdStream*>(stm->state);
    ssize_t n;
    do {
        n = ::pread(state->fd, state->buffer, sizeof state->buffer, stm->pos);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the file: %s", std::strerror(errno));
    stm->rp = state->buffer;
    stm->wp = state->buffer + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

void fdStreamSeek(fz_context* ctx, fz_stream* stm, std::int64_t offset, int whence)
{
    auto* state = static_cast<FdStream*>(stm->state);
    std::int64_t target = offset;
    if (whence == SEEK_END)
        target = state->size + offset;
    else if (whence == SEEK_CUR)
        target = stm->pos - (stm->wp - stm->rp) + offset;
    if (target < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    stm->pos = target;
    stm->rp = stm->wp = state->buffer;
}

void fdStreamDrop(fz_context* ctx, void* state)
{
    fz_free(ctx, state);
}

// --- MuPDF calls --------------------------------------------------------------------------------

pdf_document* mu_openFromFd(fz_context* ctx, int fd, std::int64_t size)
{
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    FdStream* state = nullptr;
    fz_var(stream);
    fz_var(doc);
    fz_var(state);
    fz_try(ctx)
    {
        state = static_cast<FdStream*>(fz_malloc(ctx, sizeof(FdStream)));
        state->fd = fd;
        state->size = size;
        FdStream* owned = state;
        state = nullptr; // the stream owns it from here, also when its creation fails
        stream = fz_new_stream(ctx, owned, fdStreamNext, fdStreamDrop);
        stream->seek = fdStreamSeek;
        doc = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        fz_free(ctx, state);
        pdf_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

pdf_document* mu_createDocument(fz_context* ctx)
{
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
    }
    fz_catch(ctx)
    {
        doc = nullptr;
    }
    return doc;
}

void mu_dropDocument(fz_context* ctx, pdf_document* doc)
{
    fz_try(ctx)
    {
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    { }
}

// -1 when the page tree cannot be read. MuPDF reads the count from the root of the page tree, so a
// loop further down the tree costs nothing here.
int mu_countPages(fz_context* ctx, pdf_document* doc)
{
    int count = -1;
    fz_var(count);
    fz_try(ctx)
    {
        count = pdf_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        count = -1;
    }
    return count;
}

// Whether the file carries an Encrypt dictionary. That holds for documents that open without a
// password too (an owner password alone still encrypts the content and restricts its use).
int mu_isEncrypted(fz_context* ctx, pdf_document* doc)
{
    int encrypted = 0;
    fz_var(encrypted);
    fz_try(ctx)
    {
        encrypted = doc->crypt != nullptr || pdf_needs_password(ctx, doc)
            || pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) != nullptr;
    }
    fz_catch(ctx)
    {
        encrypted = 1;
    }
    return encrypted;
}

int mu_allowsAnnotations(fz_context* ctx, pdf_document* doc)
{
    int allowed = 0;
    fz_var(allowed);
    fz_try(ctx)
    {
        allowed = !pdf_needs_password(ctx, doc) && fz_has_permission(ctx, &doc->super, FZ_PERMISSION_ANNOTATE);
    }
    fz_catch(ctx)
    {
        allowed = 0;
    }
    return allowed;
}

// Whether an update can be appended to the file the document was read from: the file was read
// without repairs, is not encrypted (new objects would need encrypting) and holds no signatures
// waiting to be completed.
int mu_canAppendUpdate(fz_context* ctx, pdf_document* doc)
{
    int can = 0;
    fz_var(can);
    fz_try(ctx)
    {
        can = doc->file != nullptr && !doc->repair_attempted && doc->crypt == nullptr && doc->startxref > 0
            && pdf_can_be_saved_incrementally(ctx, doc) && !pdf_has_unsaved_sigs(ctx, doc);
    }
    fz_catch(ctx)
    {
        can = 0;
    }
    return can;
}

pdf_write_options writeOptions()
{
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1; // streams we made (page contents) go out deflated; others stay as they are
    return options;
}

// Size of the document written out in full; 0 on success, -1 on failure.
int mu_serializedSize(fz_context* ctx, pdf_document* doc, std::size_t* size)
{
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    int rc = 0;
    fz_var(buffer);
    fz_var(out);
    fz_var(rc);
    const pdf_write_options options = writeOptions();
    fz_try(ctx)
    {
        buffer = fz_new_buffer(ctx, 64 << 10);
        out = fz_new_output_with_buffer(ctx, buffer);
        pdf_write_document(ctx, doc, out, &options);
        fz_close_output(ctx, out);
        *size = fz_buffer_storage(ctx, buffer, nullptr);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

int mu_saveDocument(fz_context* ctx, pdf_document* doc, const char* path, char* message)
{
    int rc = 0;
    fz_var(rc);
    pdf_write_options options = writeOptions();
    // A document read without decryption was not encrypted as far as MuPDF could tell: an Encrypt
    // entry left in its trailer (a damaged one) would make the written file unreadable.
    if (!doc->crypt)
        options.do_encrypt = PDF_ENCRYPT_NONE;
    fz_try(ctx)
    {
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

void writeNumber(fz_context* ctx, fz_output* out, const char* format, long long value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    fz_write_string(ctx, out, text);
}

// The incremental update of doc: every object changed or made since the file was read, then a
// cross-reference section of the same kind as the file's last one (table or stream) and a trailer
// whose Prev points back to the file's. Offsets count from the start of the file, whose size is
// baseSize; a line feed goes first when the file does not end with one. The update goes to *result
// (null when nothing changed). 0 on success.
int mu_writeUpdate(fz_context* ctx, pdf_document* doc, std::int64_t baseSize, int newlineFirst, int xrefStream,
    fz_buffer** result, char* message)
{
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    std::int64_t* offsets = nullptr;
    unsigned char* kinds = nullptr; // 0 unchanged, 'n' written, 'f' freed
    unsigned short* gens = nullptr;
    pdf_obj* obj = nullptr;
    pdf_obj* dict = nullptr;
    fz_buffer* data = nullptr;
    int rc = 0;
    fz_var(buffer);
    fz_var(out);
    fz_var(offsets);
    fz_var(kinds);
    fz_var(gens);
    fz_var(obj);
    fz_var(dict);
    fz_var(data);
    fz_var(rc);
    *result = nullptr;
    fz_try(ctx)
    {
        const int length = pdf_xref_len(ctx, doc);
        offsets = static_cast<std::int64_t*>(fz_calloc(ctx, std::size_t(length) + 1, sizeof(std::int64_t)));
        kinds = static_cast<unsigned char*>(fz_calloc(ctx, std::size_t(length) + 1, 1));
        gens = static_cast<unsigned short*>(fz_calloc(ctx, std::size_t(length) + 1, sizeof(unsigned short)));
        buffer = fz_new_buffer(ctx, 16 << 10);
        out = fz_new_output_with_buffer(ctx, buffer);
        if (newlineFirst)
            fz_write_byte(ctx, out, '\n');
        int changed = 0;
        for (int num = 1; num < length; ++num) {
            if (!pdf_xref_is_incremental(ctx, doc, num))
                continue;
            pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
            if (!entry || entry->type == 0)
                continue;
            ++changed;
            if (entry->type == 'f') {
                kinds[num] = 'f';
                gens[num] = entry->gen;
                continue;
            }
            // An object taken from an object stream has generation 0; its entry's gen field holds
            // its index in that stream.
            const int gen = entry->type == 'o' ? 0 : entry->gen;
            kinds[num] = 'n';
            gens[num] = static_cast<unsigned short>(gen);
            offsets[num] = baseSize + fz_tell_output(ctx, out);
            obj = pdf_load_object(ctx, doc, num);
            char head[48];
            std::snprintf(head, sizeof head, "%d %d obj\n", num, gen);
            fz_write_string(ctx, out, head);
            if (pdf_obj_num_is_stream(ctx, doc, num)) {
                data = pdf_load_raw_stream_number(ctx, doc, num);
                unsigned char* bytes = nullptr;
                const std::size_t size = fz_buffer_storage(ctx, data, &bytes);
                dict = pdf_copy_dict(ctx, obj);
                pdf_dict_put_int(ctx, dict, PDF_NAME(Length), std::int64_t(size));
                pdf_print_obj(ctx, out, dict, 0, 0);
                fz_write_string(ctx, out, "\nstream\n");
                fz_write_data(ctx, out, bytes, size);
                fz_write_string(ctx, out, "\nendstream\nendobj\n");
                pdf_drop_obj(ctx, dict);
                dict = nullptr;
                fz_drop_buffer(ctx, data);
                data = nullptr;
            } else {
                pdf_print_obj(ctx, out, obj, 0, 0);
                fz_write_string(ctx, out, "\nendobj\n");
            }
            pdf_drop_obj(ctx, obj);
            obj = nullptr;
        }
        if (changed) {
            pdf_obj* trailer = pdf_trailer(ctx, doc);
            pdf_obj* root = pdf_dict_get(ctx, trailer, PDF_NAME(Root));
            pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
            pdf_obj* id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
            const std::int64_t xrefOffset = baseSize + fz_tell_output(ctx, out);
            if (xrefStream) {
                // The cross-reference stream is one more object: number `length`.
                offsets[length] = xrefOffset;
                kinds[length] = 'n';
                data = fz_new_buffer(ctx, 1024);
                int runs = 0;
                for (int num = 1; num <= length; ++num) {
                    if (!kinds[num])
                        continue;
                    if (num == 1 || !kinds[num - 1])
                        ++runs;
                    unsigned char row[11];
                    const std::int64_t value = kinds[num] == 'n' ? offsets[num] : 0;
                    row[0] = kinds[num] == 'n' ? 1 : 0;
                    for (int b = 0; b < 8; ++b)
                        row[1 + b] = static_cast<unsigned char>((value >> (8 * (7 - b))) & 0xff);
                    row[9] = static_cast<unsigned char>(gens[num] >> 8);
                    row[10] = static_cast<unsigned char>(gens[num] & 0xff);
                    fz_append_data(ctx, data, row, sizeof row);
                }
                writeNumber(ctx, out, "%lld 0 obj\n<</Type/XRef/W[1 8 2]/Index[", length);
                for (int num = 1; num <= length; ++num) {
                    if (!kinds[num] || (num > 1 && kinds[num - 1]))
                        continue;
                    int end = num;
                    while (end + 1 <= length && kinds[end + 1])
                        ++end;
                    writeNumber(ctx, out, "%lld ", num);
                    writeNumber(ctx, out, "%lld ", end - num + 1);
                }
                writeNumber(ctx, out, "]/Size %lld", length + 1);
                writeNumber(ctx, out, "/Prev %lld", doc->startxref);
            } else {
                fz_write_string(ctx, out, "xref\n");
                for (int num = 1; num < length; ++num) {
                    if (!kinds[num] || (num > 1 && kinds[num - 1]))
                        continue;
                    int end = num;
                    while (end + 1 < length && kinds[end + 1])
                        ++end;
                    writeNumber(ctx, out, "%lld ", num);
                    writeNumber(ctx, out, "%lld\n", end - num + 1);
                    for (int n = num; n <= end; ++n) {
                        char row[32];
                        std::snprintf(row, sizeof row, "%010lld %05d %c\r\n",
                            static_cast<long long>(kinds[n] == 'n' ? offsets[n] : 0), int(gens[n]), kinds[n]);
                        fz_write_string(ctx, out, row);
                    }
                }
                writeNumber(ctx, out, "trailer\n<</Size %lld", length);
                writeNumber(ctx, out, "/Prev %lld", doc->startxref);
            }
            if (root) {
                fz_write_string(ctx, out, "/Root ");
                pdf_print_obj(ctx, out, root, 1, 0);
            }
            if (info) {
                fz_write_string(ctx, out, "/Info ");
                pdf_print_obj(ctx, out, info, 1, 0);
            }
            if (id) {
                fz_write_string(ctx, out, "/ID ");
                pdf_print_obj(ctx, out, id, 1, 0);
            }
            if (xrefStream) {
                unsigned char* bytes = nullptr;
                const std::size_t size = fz_buffer_storage(ctx, data, &bytes);
                writeNumber(ctx, out, "/Length %lld>>\nstream\n", static_cast<long long>(size));
                fz_write_data(ctx, out, bytes, size);
                fz_write_string(ctx, out, "\nendstream\nendobj\n");
            } else {
                fz_write_string(ctx, out, ">>\n");
            }
            writeNumber(ctx, out, "startxref\n%lld\n%%%%EOF\n", xrefOffset);
            fz_close_output(ctx, out);
            *result = fz_keep_buffer(ctx, buffer);
        }
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, buffer);
        fz_drop_buffer(ctx, data);
        pdf_drop_obj(ctx, dict);
        pdf_drop_obj(ctx, obj);
        fz_free(ctx, offsets);
        fz_free(ctx, kinds);
        fz_free(ctx, gens);
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

// An image of width x height pixels from 8-bit RGB samples (3 or 4 bytes a pixel; the fourth byte,
// when present, is straight alpha). Transparency becomes a soft mask: MuPDF's image writer drops
// the alpha channel of a pixmap, but writes an image's mask as /SMask.
fz_image* mu_imageFromPixels(fz_context* ctx, const unsigned char* pixels, int width, int height, int stride,
    int bytesPerPixel, int hasTransparency)
{
    fz_pixmap* color = nullptr;
    fz_pixmap* alpha = nullptr;
    fz_image* mask = nullptr;
    fz_image* image = nullptr;
    fz_var(color);
    fz_var(alpha);
    fz_var(mask);
    fz_var(image);
    fz_try(ctx)
    {
        color = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 0);
        if (hasTransparency)
            alpha = fz_new_pixmap(ctx, fz_device_gray(ctx), width, height, nullptr, 0);
        for (int y = 0; y < height; ++y) {
            const unsigned char* src = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            unsigned char* dst = color->samples + static_cast<std::ptrdiff_t>(y) * color->stride;
            unsigned char* dstAlpha = alpha ? alpha->samples + static_cast<std::ptrdiff_t>(y) * alpha->stride : nullptr;
            for (int x = 0; x < width; ++x) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                if (dstAlpha)
                    *dstAlpha++ = src[3];
                dst += 3;
                src += bytesPerPixel;
            }
        }
        if (alpha)
            mask = fz_new_image_from_pixmap(ctx, alpha, nullptr);
        image = fz_new_image_from_pixmap(ctx, color, mask);
    }
    fz_always(ctx)
    {
        fz_drop_image(ctx, mask);
        fz_drop_pixmap(ctx, alpha);
        fz_drop_pixmap(ctx, color);
    }
    fz_catch(ctx)
    {
        image = nullptr;
    }
    return image;
}

void mu_dropImage(fz_context* ctx, fz_image* image)
{
    fz_drop_image(ctx, image);
}

// Adds a page of width x height points that shows image over its whole area, placed by the content
// matrix `placement`, at index `at`.
int mu_insertImagePage(
    fz_context* ctx, pdf_document* doc, fz_image* image, float width, float height, fz_matrix placement, int at)
{
    pdf_obj* imageRef = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* page = nullptr;
    fz_buffer* contents = nullptr;
    int rc = 0;
    fz_var(imageRef);
    fz_var(resources);
    fz_var(page);
    fz_var(contents);
    fz_var(rc);
    fz_try(ctx)
    {
        imageRef = pdf_add_image(ctx, doc, image);
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Im0", imageRef);
        contents = fz_new_buffer(ctx, 64);
        fz_append_printf(ctx, contents, "q\n%g %g %g %g %g %g cm\n/Im0 Do\nQ\n", placement.a, placement.b, placement.c,
            placement.d, placement.e, placement.f);
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, width, height), 0, resources, contents);
        pdf_insert_page(ctx, doc, at, page);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, imageRef);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

struct RawGeometry {
    fz_rect media;
    fz_rect crop;
    int rotation;
};

// The page's boxes and rotation from its dictionary, as MuPDF reads them for drawing: an empty
// media box is a Letter page, the crop box is clipped to the media box. 0 on success.
int mu_pageGeometry(fz_context* ctx, pdf_document* doc, int index, RawGeometry* geometry)
{
    int rc = 0;
    fz_var(rc);
    fz_try(ctx)
    {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
        if (fz_is_empty_rect(media))
            media = fz_make_rect(0, 0, 612, 792);
        fz_rect crop = media;
        pdf_obj* cropObj = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
        if (pdf_is_array(ctx, cropObj)) {
            crop = fz_intersect_rect(pdf_to_rect(ctx, cropObj), media);
            if (fz_is_empty_rect(crop))
                crop = media;
        }
        int rotation = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
        rotation = ((rotation % 360) + 360) % 360;
        rotation = rotation - rotation % 90;
        geometry->media = media;
        geometry->crop = crop;
        geometry->rotation = rotation;
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

// --- annotations read from the file -------------------------------------------------------------

enum Subtype { subtypeInk, subtypeHighlight, subtypeUnderline, subtypeStrikeOut, subtypeOther };

constexpr int maxAnnotationsPerPage = 20000;
constexpr std::size_t maxInkPoints = 4u << 20;
constexpr std::int64_t maxPicturePixels = 16 << 20;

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
};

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
                if (std::int64_t(image->w) * image->h <= maxPicturePixels && image->w > 0 && image->h > 0) {
                    raw->picture = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
                    if (image->mask && image->mask->w == image->w && image->mask->h == image->h)
                        raw->pictureMask
                            = fz_get_pixmap_from_image(ctx, image->mask, nullptr, nullptr, nullptr, nullptr);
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

// Reads the annotations of the four subtypes on page `index` into *out. 0 on success.
int mu_loadAnnotations(fz_context* ctx, pdf_document* doc, int index, RawAnnotations* out)
{
    int rc = 0;
    fz_var(rc);
    fz_try(ctx)
    {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int count = std::min(pdf_array_len(ctx, annots), maxAnnotationsPerPage);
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
            bool seen = false;
            for (const RawAnnotation& other : out->items)
                seen = seen || other.number == number;
            if (seen)
                continue;

            RawAnnotation raw;
            raw.number = number;
            raw.subtype = subtype;
            raw.rect = pdf_dict_get_rect(ctx, ref, PDF_NAME(Rect));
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

            if (subtype == subtypeInk) {
                pdf_obj* inkList = pdf_dict_get(ctx, ref, PDF_NAME(InkList));
                raw.pathStart = int(out->pathLengths.size());
                const int paths = pdf_array_len(ctx, inkList);
                for (int p = 0; p < paths; ++p) {
                    pdf_obj* stroke = pdf_array_get(ctx, inkList, p);
                    const int n = pdf_array_len(ctx, stroke) / 2;
                    if (n <= 0 || out->points.size() / 2 + std::size_t(n) > maxInkPoints)
                        continue;
                    for (int k = 0; k < n; ++k) {
                        out->points.push_back(pdf_to_real(ctx, pdf_array_get(ctx, stroke, 2 * k)));
                        out->points.push_back(pdf_to_real(ctx, pdf_array_get(ctx, stroke, 2 * k + 1)));
                    }
                    out->pathLengths.push_back(n);
                    ++raw.pathCount;
                }
                if (raw.pathCount == 0)
                    mu_loadPicture(ctx, doc, ref, &raw);
            } else {
                pdf_obj* quads = pdf_dict_get(ctx, ref, PDF_NAME(QuadPoints));
                raw.quadStart = int(out->quads.size() / 8);
                const int n = std::min(pdf_array_len(ctx, quads) / 8, 100000);
                for (int k = 0; k < 8 * n; ++k)
                    out->quads.push_back(pdf_to_real(ctx, pdf_array_get(ctx, quads, k)));
                raw.quadCount = n;
            }
            out->items.push_back(raw);
        }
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
    fz_rect rect {};
    int hasInset = 0;
    float inset[4] {};
    int transparent = 0;
    float color[3] {};
    float opacity = 1;
    int hasBorder = 0;
    float border = 1;
    const float* points = nullptr;
    const int* pathLengths = nullptr;
    int pathCount = 0;
    const float* quads = nullptr;
    int quadCount = 0;
    const char* appearance = nullptr;
    std::size_t appearanceLength = 0;
    int multiply = 0;
    fz_image* picture = nullptr;
};

int containsNumber(const int* numbers, int count, int number)
{
    for (int i = 0; i < count; ++i) {
        if (numbers[i] == number)
            return 1;
    }
    return 0;
}

// An annotation dictionary for spec, based on `base` (the replaced annotation, whose other entries
// are kept) or new.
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
            pdf_obj* inkList = pdf_dict_put_array(ctx, dict, PDF_NAME(InkList), spec->pathCount);
            const float* p = spec->points;
            for (int i = 0; i < spec->pathCount; ++i) {
                pdf_obj* stroke = pdf_array_push_array(ctx, inkList, 2 * spec->pathLengths[i]);
                for (int k = 0; k < 2 * spec->pathLengths[i]; ++k)
                    pdf_array_push_real(ctx, stroke, *p++);
            }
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
        if (spec->opacity < 1 || spec->multiply) {
            pdf_obj* states = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 1);
            pdf_obj* state = pdf_dict_puts_dict(ctx, states, "GS0", 3);
            pdf_dict_put_real(ctx, state, PDF_NAME(CA), spec->opacity);
            pdf_dict_put_real(ctx, state, PDF_NAME(ca), spec->opacity);
            if (spec->multiply)
                pdf_dict_put(ctx, state, PDF_NAME(BM), PDF_NAME(Multiply));
        }
        if (spec->picture) {
            imageRef = pdf_add_image(ctx, doc, spec->picture);
            pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
            pdf_dict_puts(ctx, xobjects, "Im0", imageRef);
        }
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

// Replaces the annotations of the four subtypes on page `index`: those numbered in `removed` leave
// the page's Annots (with their pop-ups, unless kept), then specs are added in order; numbers[i]
// receives the object number of specs[i]. Every other entry of Annots stays where it is. The new
// Annots array is put in place last, so a failure leaves the page as it was (at most objects that
// nothing refers to are left behind). 0 on success.
int mu_storeAnnotations(fz_context* ctx, pdf_document* doc, int index, const AnnotationSpec* specs, int count,
    const int* removed, int removedCount, int* numbers, char* message)
{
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
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        pdf_obj* pageRef = pdf_is_indirect(ctx, page) ? page : nullptr;
        pdf_obj* old = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int oldCount = pdf_array_len(ctx, old);
        annots = pdf_new_array(ctx, doc, oldCount + count);
        for (int i = 0; i < oldCount; ++i) {
            pdf_obj* entry = pdf_array_get(ctx, old, i);
            const int number = pdf_to_num(ctx, entry);
            if (number && containsNumber(removed, removedCount, number))
                continue;
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, entry, PDF_NAME(Subtype)), PDF_NAME(Popup))) {
                const int parent = pdf_to_num(ctx, pdf_dict_get(ctx, entry, PDF_NAME(Parent)));
                bool kept = false;
                for (int k = 0; k < count; ++k)
                    kept = kept || specs[k].keepNumber == parent || specs[k].reuseNumber == parent;
                if (parent && containsNumber(removed, removedCount, parent) && !kept)
                    continue;
            }
            pdf_array_push(ctx, annots, entry);
        }
        for (int i = 0; i < count; ++i) {
            const AnnotationSpec* spec = &specs[i];
            if (spec->keepNumber) {
                ref = pdf_new_indirect(ctx, doc, spec->keepNumber, 0);
                // A document repaired since it was read may have lost the object: made anew then.
                if (!pdf_is_dict(ctx, ref) || subtypeOf(ctx, ref) != spec->subtype) {
                    pdf_drop_obj(ctx, ref);
                    ref = nullptr;
                    dict = mu_annotationDict(ctx, doc, pageRef, spec, nullptr);
                    ref = pdf_add_object(ctx, doc, dict);
                }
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
    }
    fz_catch(ctx)
    {
        copyMessage(ctx, message);
        rc = -1;
    }
    return rc;
}

// --- helpers ------------------------------------------------------------------------------------

// Opens a regular file for reading without blocking on FIFOs or devices. With noFollow a symbolic
// link is refused. Returns the descriptor or -1.
int openRegularFile(const std::filesystem::path& path, bool noFollow, struct stat* st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Copies the first `size` bytes of `from` to the file `to` (at its current offset).
bool copyBytes(int from, int to, std::uint64_t size, std::error_code& ec)
{
    loff_t offset = 0;
    bool fallback = false;
    while (std::uint64_t(offset) < size && !fallback) {
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, std::size_t(size - std::uint64_t(offset)), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                fallback = true;
                break;
            }
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
        if (n == 0) {
            ec = std::make_error_code(std::errc::io_error); // the file is shorter than when it was read
            return false;
        }
    }
    std::vector<char> buffer(fallback ? 1 << 20 : 0);
    while (std::uint64_t(offset) < size) {
        const ssize_t n = ::pread(from, buffer.data(), std::min<std::uint64_t>(buffer.size(), size - offset), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ec = n < 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(std::errc::io_error);
            return false;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(to, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                ec = std::error_code(errno, std::generic_category());
                return false;
            }
            done += w;
        }
        offset += n;
    }
    return true;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size, std::error_code& ec)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
        done += std::size_t(n);
    }
    return true;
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

// The connected polylines of a path in page points (an ink list): a move to the current point
// continues the polyline, curves are flattened.
std::vector<QPolygonF> polylines(const QPainterPath& path)
{
    std::vector<QPolygonF> lines;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        if (polygon.isEmpty())
            continue;
        if (!lines.empty() && !lines.back().isEmpty() && lines.back().last() == polygon.first())
            lines.back() += polygon.mid(1);
        else
            lines.push_back(polygon);
    }
    return lines;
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
    std::vector<float> points;
    std::vector<int> pathLengths;
    std::vector<float> quads;
    QByteArray appearance;
};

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

void fillSpec(const PDFAnnotation& annotation, AnnotationData& data, fz_context* ctx)
{
    AnnotationSpec& spec = data.spec;
    const QString type = annotation.type();
    spec.subtype = type == QLatin1String("Ink") ? subtypeInk
        : type == QLatin1String("Highlight")    ? subtypeHighlight
        : type == QLatin1String("Underline")    ? subtypeUnderline
                                                : subtypeStrikeOut;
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
        const QImage image = picture->image();
        if (!image.isNull() && bounds.width() > 0 && bounds.height() > 0) {
            const bool transparent = image.hasAlphaChannel();
            const QImage pixels = image.convertToFormat(transparent ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            spec.picture = mu_imageFromPixels(ctx, pixels.constBits(), pixels.width(), pixels.height(),
                int(pixels.bytesPerLine()), pixels.depth() / 8, transparent ? 1 : 0);
        }
        if (spec.picture)
            ap += number(bounds.width()) + " 0 0 " + number(bounds.height()) + ' ' + point(bounds.topLeft())
                + " cm\n/Im0 Do\n";
    } else if (spec.subtype == subtypeInk) {
        QRectF visible;
        const QPointF origin = bounds.topLeft();
        if (!spec.transparent && !annotation.paths().empty())
            ap += "1 J 1 j " + number(spec.border) + " w " + rgb + " RG\n";
        for (const QPainterPath& relative : annotation.paths()) {
            const QPainterPath path = relative.translated(origin);
            visible = visible.isNull() ? path.controlPointRect() : visible.united(path.controlPointRect());
            for (const QPolygonF& line : polylines(path)) {
                data.pathLengths.push_back(int(line.size()));
                for (const QPointF& p : line) {
                    data.points.push_back(float(p.x()));
                    data.points.push_back(float(p.y()));
                }
            }
            for (int i = 0; i < path.elementCount(); ++i) {
                const QPainterPath::Element e = path.elementAt(i);
                if (e.isMoveTo()) {
                    ap += point(e) + " m\n";
                } else if (e.isLineTo()) {
                    ap += point(e) + " l\n";
                } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                    ap += point(e) + ' ' + point(path.elementAt(i + 1)) + ' ' + point(path.elementAt(i + 2)) + " c\n";
                    i += 2;
                }
            }
        }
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
                const QRectF box = q.boundingRect();
                const double thickness = markupLineWidth(box.height());
                const double y = spec.subtype == subtypeUnderline ? box.top() + thickness / 2 : box.center().y();
                ap += number(thickness) + " w " + point(QPointF(box.left(), y)) + " m " + point(QPointF(box.right(), y))
                    + " l S\n";
            }
        }
        spec.rect = toFzRect(rect);
        setInset(spec, bounds);
    }
    ap += "Q\n";
    spec.points = data.points.data();
    spec.pathLengths = data.pathLengths.data();
    spec.pathCount = int(data.pathLengths.size());
    spec.quads = data.quads.data();
    spec.quadCount = int(data.quads.size() / 8);
    spec.appearance = ap.constData();
    spec.appearanceLength = std::size_t(ap.size());
}

QColor colorFromRaw(const RawAnnotation& raw, const QColor& fallback)
{
    const double alpha = std::clamp(double(raw.opacity), 0.0, 1.0);
    auto clamp = [](float v) { return std::clamp(double(v), 0.0, 1.0); };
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
    QImage image(color->w, color->h, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const bool useMask = mask && mask->w == color->w && mask->h == color->h && mask->n == 1;
    for (int y = 0; y < color->h; ++y) {
        const unsigned char* src = color->samples + std::ptrdiff_t(y) * color->stride;
        const unsigned char* alpha = useMask ? mask->samples + std::ptrdiff_t(y) * mask->stride : nullptr;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < color->w; ++x) {
            int r, g, b, a = 255;
            if (color->n == 1) {
                r = g = b = src[x];
            } else {
                const unsigned char* px = src + std::ptrdiff_t(x) * color->n;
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

} // namespace

// --- the objects behind the interface -----------------------------------------------------------

namespace pdf {

DocCore::~DocCore()
{
    if (doc) {
        if (fz_context* ctx = threadContext())
            mu_dropDocument(ctx, doc);
    }
    if (fd >= 0)
        ::close(fd);
}

bool DocCore::fileUnchanged() const
{
    if (fd < 0)
        return true;
    struct stat st { };
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == fileSize
        && st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
}

pdf_document* openDocumentFromFd(fz_context* ctx, int fd, std::int64_t size)
{
    return mu_openFromFd(ctx, fd, size);
}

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

PDFPage::Impl::~Impl()
{
    if (image) {
        if (fz_context* ctx = threadContext())
            mu_dropImage(ctx, image);
    }
}

const pdf::PageGeometry* PDFDocument::Impl::geometry(int index) const
{
    if (index < 0 || index >= int(pages.size()))
        return nullptr;
    PDFPage::Impl& page = *pages[std::size_t(index)]->impl();
    if (!page.geometry) {
        fz_context* ctx = threadContext();
        if (!ctx)
            return nullptr;
        RawGeometry raw {};
        int rc;
        {
            std::lock_guard lock(core->mutex);
            rc = mu_pageGeometry(ctx, core->doc, index, &raw);
        }
        if (rc != 0)
            return nullptr;
        page.geometry
            = pdf::PageGeometry { QRectF(QPointF(raw.media.x0, raw.media.y0), QPointF(raw.media.x1, raw.media.y1)),
                  QRectF(QPointF(raw.crop.x0, raw.crop.y0), QPointF(raw.crop.x1, raw.crop.y1)), raw.rotation };
    }
    return &*page.geometry;
}

PDFDocument::PDFDocument(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
    m_impl->guard = std::make_unique<QObject>();
    const int count = m_impl->core->doc ? std::max(0, mu_countPages(threadContext(), m_impl->core->doc)) : 0;
    m_impl->pages.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<PDFPage::Impl>();
        page->document = this;
        page->index = i;
        m_impl->pages.push_back(std::unique_ptr<PDFPage>(new PDFPage(std::move(page))));
    }
}

PDFDocument::~PDFDocument()
{
    cancelFindString();
    for (auto& page : m_impl->pages) {
        for (auto& annotation : page->impl()->annotations)
            annotation->m_page = nullptr;
    }
}

std::unique_ptr<PDFDocument> PDFDocument::open(const std::filesystem::path& path)
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;
    struct stat st { };
    const int fd = openRegularFile(path, false, &st);
    if (fd < 0)
        return nullptr;
    pdf_document* doc = mu_openFromFd(ctx, fd, st.st_size);
    if (!doc) {
        ::close(fd);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->core = std::make_shared<pdf::DocCore>();
    impl->core->doc = doc;
    impl->core->fd = fd;
    impl->core->fileSize = static_cast<std::uint64_t>(st.st_size);
    impl->core->modified = st.st_mtim;
    impl->url = path;
    impl->encrypted = mu_isEncrypted(ctx, doc) != 0;
    impl->allowsCommenting = mu_allowsAnnotations(ctx, doc) != 0;
    return std::unique_ptr<PDFDocument>(new PDFDocument(std::move(impl)));
}

std::unique_ptr<PDFDocument> PDFDocument::createEmpty()
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;
    pdf_document* doc = mu_createDocument(ctx);
    if (!doc)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->core = std::make_shared<pdf::DocCore>();
    impl->core->doc = doc;
    impl->changed = true;
    return std::unique_ptr<PDFDocument>(new PDFDocument(std::move(impl)));
}

int PDFDocument::pageCount() const
{
    return int(m_impl->pages.size());
}

PDFPage* PDFDocument::page(int index) const
{
    if (index < 0 || index >= int(m_impl->pages.size()))
        return nullptr;
    return m_impl->pages[std::size_t(index)].get();
}

bool PDFDocument::isEncrypted() const
{
    return m_impl->encrypted;
}

bool PDFDocument::allowsCommenting() const
{
    return m_impl->allowsCommenting;
}

std::optional<std::uint64_t> PDFDocument::dataSize() const
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return std::nullopt;
    std::lock_guard lock(m_impl->core->mutex);
    if (m_impl->core->fd >= 0 && !m_impl->changed)
        return m_impl->core->fileSize;
    std::size_t size = 0;
    if (mu_serializedSize(ctx, m_impl->core->doc, &size) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::filesystem::path PDFDocument::documentURL() const
{
    return m_impl->url;
}

QSizeF PDFDocument::pageSize(int index) const
{
    const PDFPage* page = this->page(index);
    if (!page)
        return {};
    const QSizeF size(page->width(), page->height());
    return size.isEmpty() ? QSizeF() : size;
}

bool PDFDocument::insertPage(const PDFPage& page, int index)
{
    fz_context* ctx = threadContext();
    if (!ctx || !page.impl() || !page.impl()->image)
        return false;
    const int at = std::clamp(index, 0, pageCount());
    const PDFPage::Impl& source = *page.impl();
    int rc;
    {
        std::lock_guard lock(m_impl->core->mutex);
        const float width = static_cast<float>(source.width);
        const float height = static_cast<float>(source.height);
        rc = mu_insertImagePage(ctx, m_impl->core->doc, source.image, width, height,
            pdf::imagePlacement(source.orientation, width, height), at);
    }
    m_impl->changed = true;
    if (rc != 0) {
        // MuPDF may have added the page before failing: count again.
        const int count = std::max(0, mu_countPages(ctx, m_impl->core->doc));
        while (int(m_impl->pages.size()) < count) {
            auto impl = std::make_unique<PDFPage::Impl>();
            impl->document = this;
            impl->loaded = true;
            m_impl->pages.push_back(std::unique_ptr<PDFPage>(new PDFPage(std::move(impl))));
        }
        for (std::size_t i = 0; i < m_impl->pages.size(); ++i) {
            m_impl->pages[i]->impl()->index = int(i);
            m_impl->pages[i]->impl()->geometry.reset();
        }
        return false;
    }
    auto impl = std::make_unique<PDFPage::Impl>();
    impl->document = this;
    impl->loaded = true; // a new page carries no annotations
    m_impl->pages.insert(m_impl->pages.begin() + at, std::unique_ptr<PDFPage>(new PDFPage(std::move(impl))));
    for (std::size_t i = std::size_t(at); i < m_impl->pages.size(); ++i)
        m_impl->pages[i]->impl()->index = int(i);
    return true;
}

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

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return fs::normalized(a) == fs::normalized(b);
}

} // namespace

PDFWriteMode PDFDocument::lastWriteMode() const
{
    return m_impl->lastWriteMode;
}

void PDFDocument::setPrefersFullRewrite(bool full)
{
    m_impl->prefersFullRewrite = full;
}

bool PDFDocument::write(const std::filesystem::path& path, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    fz_context* ctx = threadContext();
    if (!ctx)
        return fail(QStringLiteral("out of memory"));
    Impl& d = *m_impl;
    pdf::DocCore& core = *d.core;
    std::unique_lock lock(core.mutex);
    if (!core.fileUnchanged())
        return fail(QStringLiteral("the document's file was changed after it was opened"));

    // 1. The edited annotations go into the MuPDF document, page by page.
    std::vector<PDFPage::Impl*> edited;
    for (auto& page : d.pages) {
        if (needsStoring(*page->impl()))
            edited.push_back(page->impl());
    }
    if (!edited.empty() && !d.allowsCommenting)
        return fail(QStringLiteral("the document does not allow annotations to be changed"));
    char message[messageSize] = {};
    for (PDFPage::Impl* page : edited) {
        const auto written = writtenAnnotations(*page);
        std::vector<AnnotationData> data(written.size());
        std::vector<int> removed;
        for (const auto& stored : page->fileAnnotations)
            removed.push_back(stored.number);
        for (std::size_t i = 0; i < written.size(); ++i) {
            const auto stored = std::find_if(page->fileAnnotations.begin(), page->fileAnnotations.end(),
                [&](const PDFPage::Impl::FileAnnotation& f) { return f.annotation.lock() == written[i]; });
            // Unchanged annotations stay the objects they are; their data is at hand all the same.
            if (stored != page->fileAnnotations.end() && stored->revision == written[i]->revision())
                data[i].spec.keepNumber = stored->number;
            else if (stored != page->fileAnnotations.end())
                data[i].spec.reuseNumber = stored->number;
            fillSpec(*written[i], data[i], ctx);
        }
        std::vector<AnnotationSpec> specs;
        for (const AnnotationData& item : data)
            specs.push_back(item.spec);
        std::vector<int> numbers(specs.size(), 0);
        const int rc = mu_storeAnnotations(ctx, core.doc, page->index, specs.data(), int(specs.size()), removed.data(),
            int(removed.size()), numbers.data(), message);
        for (AnnotationData& item : data)
            mu_dropImage(ctx, item.spec.picture);
        d.changed = true;
        if (rc != 0)
            return fail(QStringLiteral("cannot store the annotations: %1").arg(QString::fromUtf8(message)));
        page->fileAnnotations.clear();
        for (std::size_t i = 0; i < written.size(); ++i)
            page->fileAnnotations.push_back({ numbers[i], written[i], written[i]->revision() });
    }

    // 2. The file: a copy of the original bytes, those bytes and an update, or a full rewrite.
    PDFWriteMode mode = PDFWriteMode::full;
    if (core.fd >= 0 && !d.changed)
        mode = PDFWriteMode::copy;
    else if (core.fd >= 0 && d.incrementalSafe && !d.prefersFullRewrite && mu_canAppendUpdate(ctx, core.doc))
        mode = PDFWriteMode::incremental;

    fz_buffer* update = nullptr;
    if (mode == PDFWriteMode::incremental) {
        char tail[5] = {};
        bool newline = true;
        if (core.fileSize > 0 && ::pread(core.fd, tail, 1, off_t(core.fileSize - 1)) == 1)
            newline = tail[0] != '\n' && tail[0] != '\r';
        bool xrefStream = false;
        if (::pread(core.fd, tail, 4, off_t(core.doc->startxref)) == 4)
            xrefStream = std::memcmp(tail, "xref", 4) != 0;
        if (mu_writeUpdate(ctx, core.doc, std::int64_t(core.fileSize), newline, xrefStream, &update, message) != 0)
            return fail(QStringLiteral("cannot write the document: %1").arg(QString::fromUtf8(message)));
    }

    // What was written must read back with every page before it replaces anything: a damaged file
    // can make MuPDF write one that it cannot open again (a bogus /Encrypt kept in the trailer).
    const int expectedPages = int(d.pages.size());
    auto readsBack = [&](const fs::Path& temp, std::error_code& writeError) {
        struct stat st { };
        const int fd = openRegularFile(temp, true, &st);
        pdf_document* doc = fd >= 0 ? mu_openFromFd(ctx, fd, st.st_size) : nullptr;
        const int pages = doc ? mu_countPages(ctx, doc) : -1;
        if (doc)
            mu_dropDocument(ctx, doc);
        if (fd >= 0)
            ::close(fd);
        if (pages == expectedPages)
            return true;
        std::snprintf(message, messageSize, "the written document does not read back");
        writeError = std::make_error_code(std::errc::io_error);
        return false;
    };
    std::error_code ec;
    const bool ok = fs::replaceAtomically(
        path,
        [&](const fs::Path& temp, std::error_code& writeError) {
            if (mode == PDFWriteMode::full) {
                if (mu_saveDocument(ctx, core.doc, temp.c_str(), message) != 0) {
                    writeError = std::make_error_code(std::errc::io_error);
                    return false;
                }
                return readsBack(temp, writeError);
            }
            const int out = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            if (out < 0) {
                writeError = std::error_code(errno, std::generic_category());
                return false;
            }
            bool written = copyBytes(core.fd, out, core.fileSize, writeError);
            if (written && update) {
                unsigned char* bytes = nullptr;
                const std::size_t size = fz_buffer_storage(ctx, update, &bytes);
                written = writeAll(out, bytes, size, writeError);
            }
            if (::close(out) != 0 && written) {
                writeError = std::error_code(errno, std::generic_category());
                written = false;
            }
            return written && (mode == PDFWriteMode::copy || readsBack(temp, writeError));
        },
        ec);
    if (update)
        fz_drop_buffer(ctx, update);
    if (mode == PDFWriteMode::full)
        d.incrementalSafe = false; // the save may have reworked MuPDF's record of the changes
    if (!ok)
        return fail(message[0] ? QString::fromUtf8(message) : QString::fromStdString(ec.message()));
    d.lastWriteMode = mode;

    // 3. The document's own file was replaced: read the new one, so that the next update is
    // appended to it. The object numbers stay those that were written, and with them the link
    // between the annotations in memory and those in the file.
    if (!d.url.empty() && sameFile(path, d.url) && mode != PDFWriteMode::copy) {
        struct stat st { };
        const int fd = openRegularFile(d.url, false, &st);
        pdf_document* doc = fd >= 0 ? mu_openFromFd(ctx, fd, st.st_size) : nullptr;
        if (doc && mu_countPages(ctx, doc) == int(d.pages.size())) {
            mu_dropDocument(ctx, core.doc);
            ::close(core.fd);
            core.doc = doc;
            core.fd = fd;
            core.fileSize = std::uint64_t(st.st_size);
            core.modified = st.st_mtim;
            d.changed = false;
            d.incrementalSafe = true;
        } else {
            qCWarning(pdfWriteLog, "the written document could not be read again");
            if (doc)
                mu_dropDocument(ctx, doc);
            if (fd >= 0)
                ::close(fd);
        }
    }
    return true;
}

// --- PDFPage ------------------------------------------------------------------------------------

PDFPage::PDFPage(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{ }

PDFPage::~PDFPage()
{
    for (auto& annotation : m_impl->annotations) {
        if (annotation->m_page == this)
            annotation->m_page = nullptr;
    }
}

std::unique_ptr<PDFPage> PDFPage::fromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;

    bool transparent = false;
    QImage pixels;
    if (image.hasAlphaChannel()) {
        pixels = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < pixels.height() && !transparent; ++y) {
            const uchar* line = pixels.constScanLine(y);
            for (int x = 0; x < pixels.width(); ++x) {
                if (line[4 * x + 3] != 0xff) {
                    transparent = true;
                    break;
                }
            }
        }
    } else {
        pixels = image.convertToFormat(QImage::Format_RGB888);
    }
    if (pixels.isNull())
        return nullptr;

    fz_image* fzImage = mu_imageFromPixels(ctx, pixels.constBits(), pixels.width(), pixels.height(),
        static_cast<int>(pixels.bytesPerLine()), pixels.depth() / 8, transparent ? 1 : 0);
    if (!fzImage)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->image = fzImage;
    impl->width = image.width();
    impl->height = image.height();
    impl->loaded = true;
    return std::unique_ptr<PDFPage>(new PDFPage(std::move(impl)));
}

double PDFPage::width() const
{
    if (!m_impl->document)
        return m_impl->width;
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    if (!g)
        return 0;
    return (g->rotation % 180 == 0) ? g->cropBox.width() : g->cropBox.height();
}

double PDFPage::height() const
{
    if (!m_impl->document)
        return m_impl->height;
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    if (!g)
        return 0;
    return (g->rotation % 180 == 0) ? g->cropBox.height() : g->cropBox.width();
}

PDFDocument* PDFPage::document() const
{
    return m_impl->document;
}

int PDFPage::index() const
{
    return m_impl->index;
}

QRectF PDFPage::boundsForBox(PDFDisplayBox box) const
{
    if (!m_impl->document)
        return QRectF(0, 0, m_impl->width, m_impl->height);
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    if (!g)
        return {};
    return box == PDFDisplayBox::mediaBox ? g->mediaBox : g->cropBox;
}

int PDFPage::rotation() const
{
    if (!m_impl->document)
        return 0;
    const pdf::PageGeometry* g = m_impl->document->impl()->geometry(m_impl->index);
    return g ? g->rotation : 0;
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
        rc = mu_loadAnnotations(ctx, core.doc, d.index, &raw);
    }
    if (rc != 0)
        qCDebug(pdfWriteLog, "the annotations of page %d could not all be read", d.index);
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
        std::shared_ptr<PDFAnnotation> annotation;
        const QImage picture = item.picture ? pictureFromRaw(item.picture, item.pictureMask) : QImage();
        mu_dropPixmap(ctx, item.picture);
        mu_dropPixmap(ctx, item.pictureMask);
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
        d.fileAnnotations.push_back({ item.number, annotation, annotation->revision() });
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

std::uint64_t PDFPage::changeCount() const
{
    return m_impl->changes;
}

void PDFPage::noteAnnotationChange()
{
    ++m_impl->changes;
}

// --- page count of a file -----------------------------------------------------------------------

int pdfPageCount(const std::filesystem::path& path)
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return 0;
    struct stat st { };
    const int fd = openRegularFile(path, true, &st);
    if (fd < 0)
        return 0;
    int count = 0;
    if (pdf_document* doc = mu_openFromFd(ctx, fd, st.st_size)) {
        count = std::max(0, mu_countPages(ctx, doc));
        mu_dropDocument(ctx, doc);
    }
    ::close(fd);
    return count;
}

} // namespace sheaf
