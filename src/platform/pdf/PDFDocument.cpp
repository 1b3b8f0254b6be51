#include "platform/pdf/PDFDocument.h"

#include "platform/fs/FileSystem.h"
#include "platform/pdf/MuPDFContext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every MuPDF call of this file sits in one of the small C-style functions below: fz_try/fz_catch
// are setjmp/longjmp, so those functions hold only trivially destructible locals (marked with fz_var
// when the try block changes them), never return from inside fz_try, and report through plain
// return values that the C++ code converts after the catch.

namespace sheaf {

namespace {

using pdf::threadContext;

constexpr std::size_t messageSize = 256;
// A page is never drawn larger than this: a hostile page box would otherwise ask for gigabytes.
constexpr double maxRenderPixels = 1 << 26;

void copyMessage(fz_context* ctx, char* message)
{
    if (!message)
        return;
    std::snprintf(message, messageSize, "%s", fz_caught_message(ctx));
}

// --- MuPDF calls --------------------------------------------------------------------------------

pdf_document* mu_openDocument(fz_context* ctx, FILE* file)
{
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx)
    {
        stream = fz_open_file_ptr_no_close(ctx, file);
        doc = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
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

int mu_hasUnsavedChanges(fz_context* ctx, pdf_document* doc)
{
    int changed = 1;
    fz_var(changed);
    fz_try(ctx)
    {
        changed = pdf_has_unsaved_changes(ctx, doc);
    }
    fz_catch(ctx)
    {
        changed = 1;
    }
    return changed;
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
    const pdf_write_options options = writeOptions();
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

// Adds a page of width x height points that shows image over its whole area, at index `at`.
int mu_insertImagePage(fz_context* ctx, pdf_document* doc, fz_image* image, float width, float height, int at)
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
        fz_append_printf(ctx, contents, "q\n%g 0 0 %g 0 0 cm\n/Im0 Do\nQ\n", width, height);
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

// The page's bounds as shown; 0 on success.
int mu_pageBounds(fz_context* ctx, pdf_document* doc, int index, fz_rect* bounds)
{
    fz_page* page = nullptr;
    int rc = 0;
    fz_var(page);
    fz_var(rc);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &doc->super, index);
        *bounds = fz_bound_page(ctx, page);
    }
    fz_always(ctx)
    {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        rc = -1;
    }
    return rc;
}

// The page drawn into an RGB pixmap (no alpha, white background); null on failure.
fz_pixmap* mu_renderPage(fz_context* ctx, pdf_document* doc, int index, float scale)
{
    fz_pixmap* pixmap = nullptr;
    fz_var(pixmap);
    fz_try(ctx)
    {
        pixmap = fz_new_pixmap_from_page_number(ctx, &doc->super, index, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
    }
    fz_catch(ctx)
    {
        pixmap = nullptr;
    }
    return pixmap;
}

void mu_dropPixmap(fz_context* ctx, fz_pixmap* pixmap)
{
    fz_drop_pixmap(ctx, pixmap);
}

// --- helpers ------------------------------------------------------------------------------------

// Opens a regular file for reading without blocking on FIFOs or devices. With noFollow a symbolic
// link is refused. The FILE takes over the descriptor.
FILE* openRegularFile(const std::filesystem::path& path, bool noFollow, struct stat* st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

// --- the objects behind the interface -----------------------------------------------------------

struct PDFPage::Impl {
    fz_image* image = nullptr;
    double width = 0;
    double height = 0;

    ~Impl()
    {
        if (image) {
            if (fz_context* ctx = threadContext())
                mu_dropImage(ctx, image);
        }
    }
};

struct PDFDocument::Impl {
    pdf_document* doc = nullptr;
    FILE* file = nullptr; // read by the document's stream; closed after the document is dropped
    std::filesystem::path url;
    std::uint64_t fileSize = 0;
    timespec modified {};
    bool encrypted = false;
    bool changed = false;

    // MuPDF reads objects from the file as it needs them. When the bytes under an open document
    // change, it "repairs" what it finds and writes a document that lost its pages without any
    // error, so a write first checks that the file is still the one that was opened. (A file
    // replaced by rename is fine: the document keeps reading the old one.)
    bool fileUnchanged() const
    {
        if (!file)
            return true;
        struct stat st { };
        return ::fstat(::fileno(file), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == fileSize
            && st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
    }

    ~Impl()
    {
        if (doc) {
            if (fz_context* ctx = threadContext())
                mu_dropDocument(ctx, doc);
        }
        if (file)
            std::fclose(file);
    }
};

PDFDocument::PDFDocument(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{ }

PDFDocument::~PDFDocument() = default;

std::unique_ptr<PDFDocument> PDFDocument::open(const std::filesystem::path& path)
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return nullptr;
    struct stat st { };
    FILE* file = openRegularFile(path, false, &st);
    if (!file)
        return nullptr;
    pdf_document* doc = mu_openDocument(ctx, file);
    if (!doc) {
        std::fclose(file);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->doc = doc;
    impl->file = file;
    impl->url = path;
    impl->fileSize = static_cast<std::uint64_t>(st.st_size);
    impl->modified = st.st_mtim;
    impl->encrypted = mu_isEncrypted(ctx, doc) != 0;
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
    impl->doc = doc;
    impl->changed = true;
    return std::unique_ptr<PDFDocument>(new PDFDocument(std::move(impl)));
}

int PDFDocument::pageCount() const
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return 0;
    return std::max(0, mu_countPages(ctx, m_impl->doc));
}

bool PDFDocument::isEncrypted() const
{
    return m_impl->encrypted;
}

std::optional<std::uint64_t> PDFDocument::dataSize() const
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return std::nullopt;
    if (m_impl->file && !m_impl->changed && !mu_hasUnsavedChanges(ctx, m_impl->doc))
        return m_impl->fileSize;
    std::size_t size = 0;
    if (mu_serializedSize(ctx, m_impl->doc, &size) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::filesystem::path PDFDocument::documentURL() const
{
    return m_impl->url;
}

QSizeF PDFDocument::pageSize(int index) const
{
    fz_context* ctx = threadContext();
    if (!ctx || index < 0 || index >= pageCount())
        return {};
    fz_rect bounds {};
    if (mu_pageBounds(ctx, m_impl->doc, index, &bounds) != 0)
        return {};
    return QSizeF(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
}

QImage PDFDocument::renderPage(int index, double scale) const
{
    fz_context* ctx = threadContext();
    if (!ctx || !(scale > 0))
        return {};
    const QSizeF size = pageSize(index);
    if (size.isEmpty() || size.width() * scale * size.height() * scale > maxRenderPixels)
        return {};
    fz_pixmap* pixmap = mu_renderPage(ctx, m_impl->doc, index, static_cast<float>(scale));
    if (!pixmap)
        return {};
    QImage image;
    if (pixmap->n == 3 && pixmap->w > 0 && pixmap->h > 0) {
        image = QImage(pixmap->w, pixmap->h, QImage::Format_RGB888);
        if (!image.isNull()) {
            const std::size_t rowBytes = static_cast<std::size_t>(pixmap->w) * 3;
            for (int y = 0; y < pixmap->h; ++y)
                std::memcpy(
                    image.scanLine(y), pixmap->samples + static_cast<std::ptrdiff_t>(y) * pixmap->stride, rowBytes);
        }
    }
    mu_dropPixmap(ctx, pixmap);
    return image;
}

bool PDFDocument::insertPage(const PDFPage& page, int index)
{
    fz_context* ctx = threadContext();
    if (!ctx || !page.impl())
        return false;
    const int count = pageCount();
    const int at = std::clamp(index, 0, count);
    const PDFPage::Impl& source = *page.impl();
    m_impl->changed = true;
    return mu_insertImagePage(
               ctx, m_impl->doc, source.image, static_cast<float>(source.width), static_cast<float>(source.height), at)
        == 0;
}

bool PDFDocument::write(const std::filesystem::path& path, QString* error)
{
    fz_context* ctx = threadContext();
    if (!ctx) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    if (!m_impl->fileUnchanged()) {
        if (error)
            *error = QStringLiteral("the document's file was changed after it was opened");
        return false;
    }
    char message[messageSize] = {};
    std::error_code ec;
    const bool ok = fs::replaceAtomically(
        path,
        [&](const fs::Path& temp, std::error_code& writeError) {
            if (mu_saveDocument(ctx, m_impl->doc, temp.c_str(), message) != 0) {
                writeError = std::make_error_code(std::errc::io_error);
                return false;
            }
            return true;
        },
        ec);
    if (!ok && error) {
        *error = message[0] ? QString::fromUtf8(message) : QString::fromStdString(ec.message());
    }
    return ok;
}

// --- PDFPage ------------------------------------------------------------------------------------

PDFPage::PDFPage(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{ }

PDFPage::~PDFPage() = default;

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
    return std::unique_ptr<PDFPage>(new PDFPage(std::move(impl)));
}

double PDFPage::width() const
{
    return m_impl->width;
}

double PDFPage::height() const
{
    return m_impl->height;
}

// --- page count of a file -----------------------------------------------------------------------

int pdfPageCount(const std::filesystem::path& path)
{
    fz_context* ctx = threadContext();
    if (!ctx)
        return 0;
    struct stat st { };
    FILE* file = openRegularFile(path, true, &st);
    if (!file)
        return 0;
    int count = 0;
    if (pdf_document* doc = mu_openDocument(ctx, file)) {
        count = std::max(0, mu_countPages(ctx, doc));
        mu_dropDocument(ctx, doc);
    }
    std::fclose(file);
    return count;
}

} // namespace sheaf
