// Opening a PDF file, reading a page's boxes, drawing the page and writing PNG with MuPDF alone:
// no Qt here (MuPDFRaster.h).

#include "platform/pdf/MuPDFRaster.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace sheaf::pdf {

namespace {

// --- a stream over a file descriptor, read with pread ------------------------------------------

struct FdStream {
    // Not owned by the stream: fdStreamDrop frees only this state and never closes fd, so whoever
    // opened the descriptor still closes it after the document is dropped.
    int fd;
    // The file's length in bytes, used only to resolve SEEK_END.
    std::int64_t size;
    // One refill's worth of bytes; rp and wp of the stream point into this array.
    unsigned char buffer[16384];
};

// Refills the buffer from stm->pos with pread, so the descriptor's own file offset is neither used
// nor moved. It returns the first new byte and leaves rp past it, as MuPDF's next callback must.
int fdStreamNext(fz_context* ctx, fz_stream* stm, size_t)
{
    auto* state = static_cast<FdStream*>(stm->state);
    ssize_t n;
    // A read interrupted by a signal is retried instead of being reported as a broken file.
    do {
        n = ::pread(state->fd, state->buffer, sizeof state->buffer, stm->pos);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the file: %s", std::strerror(errno));
    stm->rp = state->buffer;
    stm->wp = state->buffer + n;
    // After a fill, pos is the file offset just past the buffered bytes, not the offset of the
    // next byte handed out.
    stm->pos += n;
    // A read at or beyond the end gives zero bytes; rp equals wp then, so the stream stays empty
    // and reports end of file.
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

// Only records the new position and empties the buffer; the next fdStreamNext reads from there,
// and a target past the end simply yields EOF.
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

} // namespace

// --- opening a file -----------------------------------------------------------------------------

int openRegularFile(const std::filesystem::path& path, bool noFollow, struct stat* st)
{
    // O_NONBLOCK keeps open from waiting on a FIFO or device at path; fstat on the opened
    // descriptor then rejects anything not a regular file, checking the very file that was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    // Blocking mode is restored for the later preads; if reading the flags fails they are left as
    // they are.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The caller keeps ownership of fd, which must stay open as long as the returned document. Returns
// null on any MuPDF error.
pdf_document* mu_openFromFd(fz_context* ctx, int fd, std::int64_t size)
{
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    FdStream* state = nullptr;
    // fz_try is built on setjmp, so variables changed inside it must be marked with fz_var to keep
    // their values in the catch and always blocks.
    fz_var(stream);
    fz_var(doc);
    fz_var(state);
    fz_try(ctx)
    {
        state = static_cast<FdStream*>(fz_malloc(ctx, sizeof(FdStream)));
        state->fd = fd;
        state->size = size;
        FdStream* owned = state;
        // Clearing state before fz_new_stream keeps the catch block from freeing memory that the
        // failed stream creation has already released through fdStreamDrop.
        state = nullptr; // the stream owns it from here, also when its creation fails
        stream = fz_new_stream(ctx, owned, fdStreamNext, fdStreamDrop);
        stream->seek = fdStreamSeek;
        doc = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx)
    {
        // This drops only the local reference; it runs after success and failure alike.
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

// Errors while dropping are swallowed, so this can be called on every cleanup path without a try
// block of the caller's.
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

// --- a page's boxes -----------------------------------------------------------------------------

namespace {

// A page's geometry from its (inherited) MediaBox, CropBox and Rotate entries. May throw.
RawGeometry geometryFrom(fz_context* ctx, pdf_obj* mediaObj, pdf_obj* cropObj, pdf_obj* rotateObj)
{
    // A missing or empty MediaBox falls back to 612 by 792 points.
    fz_rect media = pdf_to_rect(ctx, mediaObj);
    if (fz_is_empty_rect(media))
        media = fz_make_rect(0, 0, 612, 792);
    fz_rect crop = media;
    if (pdf_is_array(ctx, cropObj)) {
        // A CropBox is clipped to the MediaBox; a non-array CropBox is ignored, and one that
        // misses the MediaBox entirely counts as absent.
        crop = fz_intersect_rect(pdf_to_rect(ctx, cropObj), media);
        if (fz_is_empty_rect(crop))
            crop = media;
    }
    int rotation = pdf_to_int(ctx, rotateObj);
    // Reduced to 0..359 and then down to a multiple of 90: -90 gives 270, 450 gives 90, 100 gives
    // 90, -30 gives 330 and then 270.
    rotation = ((rotation % 360) + 360) % 360;
    rotation = rotation - rotation % 90;
    return RawGeometry { media, crop, rotation };
}

// One node of the page tree being walked, with what its pages inherit.
struct TreeLevel {
    pdf_obj* node;
    pdf_obj* kids;
    // Index in kids of the next child to visit; length is the size of that array.
    int next;
    int length;
    // The number of pages already filled when this node was entered; count is the node's own Count
    // entry, compared with the pages found below it when it is left.
    int firstPage;
    int count;
    // The MediaBox, CropBox and Rotate objects in force at this node, its own or inherited, passed
    // on to its children.
    pdf_obj* media;
    pdf_obj* crop;
    pdf_obj* rotate;
};

// The walk's stack is a fixed array of this size, so a deeper tree makes the walk fail instead of
// overflowing.
constexpr int maxTreeDepth = 32;

} // namespace

int mu_pageGeometry(fz_context* ctx, pdf_document* doc, int index, RawGeometry* geometry)
{
    int rc = 0;
    fz_var(rc);
    fz_try(ctx)
    {
        // An index outside the page tree throws, and the function then returns -1.
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        *geometry = geometryFrom(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)),
            pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox)),
            pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

// Walks the page tree depth-first with an explicit stack and fills out with exactly count
// geometries, in page order. Returns -1 when the tree disagrees with count or its own Count
// entries; out may then be partly written.
int mu_allPageGeometries(fz_context* ctx, pdf_document* doc, int count, RawGeometry* out)
{
    TreeLevel stack[maxTreeDepth];
    int depth = 0;
    int filled = 0;
    int rc = 0;
    fz_var(depth);
    fz_var(filled);
    fz_var(rc);
    fz_try(ctx)
    {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
        if (!pdf_is_dict(ctx, root) || !pdf_is_array(ctx, kids)) {
            rc = -1;
        } else {
            stack[depth++] = TreeLevel { root, kids, 0, pdf_array_len(ctx, kids), 0,
                pdf_dict_get_int(ctx, root, PDF_NAME(Count)), pdf_dict_get(ctx, root, PDF_NAME(MediaBox)),
                pdf_dict_get(ctx, root, PDF_NAME(CropBox)), pdf_dict_get(ctx, root, PDF_NAME(Rotate)) };
        }
        while (rc == 0 && depth > 0) {
            TreeLevel& top = stack[depth - 1];
            if (top.next >= top.length) {
                // Every count must add up, or MuPDF's own page lookup finds other pages.
                if (filled - top.firstPage != top.count)
                    rc = -1;
                --depth;
                continue;
            }
            pdf_obj* kid = pdf_array_get(ctx, top.kids, top.next++);
            // Each node names the node it sits under: inherited entries follow that chain.
            if (!pdf_is_dict(ctx, kid) || pdf_objcmp(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Parent)), top.node) != 0) {
                rc = -1;
                break;
            }
            pdf_obj* media = pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
            pdf_obj* crop = pdf_dict_get(ctx, kid, PDF_NAME(CropBox));
            pdf_obj* rotate = pdf_dict_get(ctx, kid, PDF_NAME(Rotate));
            media = media ? media : top.media;
            crop = crop ? crop : top.crop;
            rotate = rotate ? rotate : top.rotate;
            pdf_obj* grandKids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            // A node with a Kids array is entered unless its Type is Page; a Page with Kids is
            // treated as a leaf.
            if (pdf_is_array(ctx, grandKids)
                && !pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Page))) {
                if (depth == maxTreeDepth) {
                    rc = -1;
                    break;
                }
                // The child starts at the current number of filled pages, so its Count is checked
                // against only the pages it adds.
                stack[depth++] = TreeLevel { kid, grandKids, 0, pdf_array_len(ctx, grandKids), filled,
                    pdf_dict_get_int(ctx, kid, PDF_NAME(Count)), media, crop, rotate };
                continue;
            }
            // More leaves than count stop the walk before out is written past its end.
            if (filled >= count) {
                rc = -1;
                break;
            }
            out[filled++] = geometryFrom(ctx, media, crop, rotate);
        }
        if (rc == 0 && filled != count)
            rc = -1;
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

// A page turned by 90 or 270 degrees shows its crop box on its side: a crop box 612 wide and 792
// high at rotation 90 is shown 792 wide and 612 high.
void shownSize(const RawGeometry& geometry, double* width, double* height)
{
    const double cropWidth = double(geometry.crop.x1) - double(geometry.crop.x0);
    const double cropHeight = double(geometry.crop.y1) - double(geometry.crop.y0);
    const bool upright = geometry.rotation % 180 == 0;
    *width = upright ? cropWidth : cropHeight;
    *height = upright ? cropHeight : cropWidth;
}

bool pixelSize(double width, double height, double scale, int* pixelWidth, int* pixelHeight)
{
    // Written as a negation so that a NaN scale is rejected along with zero and negative ones.
    if (!(scale > 0))
        return false;
    // The small subtraction keeps floating-point noise from adding a pixel: 612.0000001 becomes
    // 612, not 613.
    const double w = std::ceil(width * scale - 1e-6);
    const double h = std::ceil(height * scale - 1e-6);
    // The check on w times 3 keeps the RGB row stride, width times 3 in drawPage, within int.
    if (!(w >= 1 && h >= 1) || w * h > maxRenderPixels || w * 3 > std::numeric_limits<int>::max())
        return false;
    *pixelWidth = int(w);
    *pixelHeight = int(h);
    return true;
}

fz_matrix displayMatrix(fz_rect area, int rotation)
{
    // As displayTransform: rotation by -rotation degrees, the flip, then the box's corner to 0, 0.
    static const float cosines[4] = { 1, 0, -1, 0 };
    static const float sines[4] = { 0, -1, 0, 1 };
    // 270 gives quarter 3, and so cosine 0 and sine 1 from the tables.
    const int quarter = (rotation / 90) & 3;
    const float c = cosines[quarter];
    const float s = sines[quarter];
    // The flip turns the PDF's upward y axis into the image's downward one.
    const fz_matrix t = fz_concat(fz_make_matrix(c, s, -s, c, 0, 0), fz_make_matrix(1, 0, 0, -1, 0, 0));
    const fz_rect mapped = fz_transform_rect(area, t);
    // For rotation 0 and area 0, 0, 612, 792 the flip maps the top corner (0, 792) to (0, -792),
    // and the translation by 792 brings it to (0, 0).
    return fz_concat(t, fz_translate(-mapped.x0, -mapped.y0));
}

// --- drawing ------------------------------------------------------------------------------------

// The page in a display list, in points of the page as shown (toDisplay maps page points there):
// its contents, its widgets and every annotation except those numbered in hidden.
fz_display_list* pageDisplayList(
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
        // The caller owns the returned list and releases it with dropDisplayList.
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
        // Widgets are recorded after the annotations, so they are drawn over them.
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
namespace {

// The list drawn on white into pixels of colorspace, with alpha or not; see drawDisplayList.
int drawList(fz_context* ctx, fz_display_list* list, fz_matrix transform, int width, int height, int stride,
    unsigned char* samples, bool bgra, fz_cookie* cookie)
{
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    int rc = 0;
    fz_var(pixmap);
    fz_var(device);
    fz_var(rc);
    fz_try(ctx)
    {
        // The pixmap draws straight into the caller's samples; with bgra the extra byte of each
        // pixel is alpha.
        pixmap = fz_new_pixmap_with_data(
            ctx, bgra ? fz_device_bgr(ctx) : fz_device_rgb(ctx), width, height, nullptr, bgra ? 1 : 0, stride, samples);
        // 255 in every channel gives white, and an opaque alpha for BGRA.
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_display_list(ctx, list, device, transform, fz_make_rect(0, 0, float(width), float(height)), cookie);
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
    // An aborted drawing returns 1, apart from -1 for an error, so callers can tell a cancelled
    // drawing from a failed one.
    if (rc == 0 && cookie && cookie->abort)
        rc = 1;
    return rc;
}

} // namespace

int drawDisplayList(fz_context* ctx, fz_display_list* list, fz_matrix transform, int width, int height, int stride,
    unsigned char* samples)
{
    return drawList(ctx, list, transform, width, height, stride, samples, false, nullptr);
}

int drawDisplayListBGRA(fz_context* ctx, fz_display_list* list, fz_matrix transform, int width, int height,
    int stride, unsigned char* samples, fz_cookie* cookie)
{
    return drawList(ctx, list, transform, width, height, stride, samples, true, cookie);
}

void dropDisplayList(fz_context* ctx, fz_display_list* list)
{
    fz_drop_display_list(ctx, list);
}

int drawPage(fz_context* ctx, pdf_document* doc, int index, fz_matrix toDisplay, double scale, int width, int height,
    unsigned char* samples, std::mutex* lock)
{
    fz_display_list* list;
    {
        // The lock, when given, is held only while the display list is built from the document;
        // the rasterising below runs without it, so other threads can use the document meanwhile.
        std::unique_lock held = lock ? std::unique_lock(*lock) : std::unique_lock<std::mutex>();
        list = pageDisplayList(ctx, doc, index, toDisplay, nullptr, 0);
    }
    if (!list)
        return -1;
    // samples must hold width * 3 * height bytes, since the row stride is width * 3.
    const int rc = drawDisplayList(ctx, list, fz_scale(float(scale), float(scale)), width, height, width * 3, samples);
    dropDisplayList(ctx, list);
    return rc;
}

// --- PNG ----------------------------------------------------------------------------------------

int mu_encodePNG(fz_context* ctx, const unsigned char* rgb, int width, int height, fz_buffer** out)
{
    fz_pixmap* pixmap = nullptr;
    int rc = 0;
    fz_var(pixmap);
    fz_var(rc);
    fz_try(ctx)
    {
        // Encoding only reads the pixels, so the cast does not lead to writes into rgb.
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

// Returns an empty vector when no context exists, encoding fails or the copy cannot be allocated.
std::vector<unsigned char> pngData(const unsigned char* rgb, int width, int height)
{
    fz_context* ctx = threadContext();
    fz_buffer* buffer = nullptr;
    if (!ctx || mu_encodePNG(ctx, rgb, width, height, &buffer) != 0)
        return {};
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
    std::vector<unsigned char> png;
    try {
        // The MuPDF buffer is copied out so that it can be dropped below on every path that
        // created it.
        png.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        png.clear();
    }
    fz_drop_buffer(ctx, buffer);
    return png;
}

} // namespace sheaf::pdf
