/*
 * Draws PDF pages into QImages in two ways. A PDFRenderJob takes what it needs from the page on
 * the main thread: the document core, the display transform, the numbers of the annotations held
 * as objects, and a QPicture of those annotations. Its render() builds a display list under the
 * document mutex, draws it without the lock into an RGB888 image, then plays the picture on top.
 * PDFPageContent instead records one display list, shared by all copies, and draws any region and
 * scale from it, optionally stopped through a PDFRenderCancellation cookie.
 */
#include "platform/pdf/PDFRenderer.h"

#include "platform/pdf/PDFInternal.h"

#include <QPainter>
#include <QPicture>

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <sys/mman.h>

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
    // Numbers are collected even when withAnnotations is false, so object-held annotations are
    // never drawn by MuPDF. The page.annotations() call above comes first because it loads
    // fileAnnotations.
    for (const auto& stored : page.impl()->fileAnnotations)
        m_hidden.push_back(stored.number);
    if (withAnnotations && !annotations.empty()) {
        QPicture picture;
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const auto& annotation : annotations)
            annotation->draw(painter, box);
        painter.end();
        // The picture is recorded once, here on the main thread, so render() never touches the
        // live annotation objects from another thread.
        m_annotations = QByteArray(picture.data(), int(picture.size()));
        m_drawsAnnotations = true;
    }
    // Set last: an early return leaves m_core null, which makes isValid() false and makes render()
    // return a null image.
    m_core = document->impl()->core;
}

QSize PDFRenderJob::imageSize() const
{
    if (!(m_scale > 0) || !m_region.isValid())
        return {};
    // Subtracting 1e-6 absorbs floating error. With width 100 and scale 1.5, a product of
    // 150.0000001 gives 150 pixels, not 151.
    return QSize(int(std::ceil(m_region.width() * m_scale - 1e-6)), int(std::ceil(m_region.height() * m_scale - 1e-6)));
}

namespace {

// A blank RGB888 picture of size for MuPDF to draw into. One of several megabytes is laid on huge
// pages where the system offers them: a new picture's memory is otherwise mapped in 4 kB at a time
// as it is first written, which costs more than the drawing on a cold start.
QImage blankImage(const QSize& size)
{
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    // Rows are padded to a multiple of 4 bytes, as QImage expects. For width 5: 15 + 3 = 18, and
    // 18 & ~3 = 16.
    const std::size_t bytesPerLine = (std::size_t(size.width()) * 3 + 3) & ~std::size_t(3);
    const std::size_t bytes = bytesPerLine * std::size_t(size.height());
    // The allocation is rounded up to whole 2 MiB pages, so madvise covers complete huge pages.
    const std::size_t reserved = (bytes + hugePage - 1) & ~(hugePage - 1);
    void* memory = nullptr;
    // Images under 4 MiB, or a failed aligned allocation, fall back to an ordinary QImage.
    if (bytes < 2 * hugePage || posix_memalign(&memory, hugePage, reserved) != 0)
        return QImage(size, QImage::Format_RGB888);
    madvise(memory, reserved, MADV_HUGEPAGE);
    // The cleanup function frees the aligned block when the last QImage sharing it goes away.
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), qsizetype(bytesPerLine),
        QImage::Format_RGB888, [](void* data) { std::free(data); }, memory);
}

} // namespace

QImage PDFRenderJob::render() const
{
    fz_context* ctx = threadContext();
    const QSize size = imageSize();
    if (!ctx || !m_core || size.isEmpty() || double(size.width()) * size.height() > pdf::maxRenderPixels)
        return {};
    fz_display_list* list;
    {
        // Only building the display list reads the document, so only that step holds the shared
        // mutex. Drawing from the list runs unlocked.
        std::lock_guard lock(m_core->mutex);
        list = pdf::pageDisplayList(
            ctx, m_core->doc, m_pageIndex, pdf::toFzMatrix(m_pageToDisplay), m_hidden.data(), int(m_hidden.size()));
    }
    if (!list)
        return {};
    // This transform scales first, then translates. The region's left edge maps to left*scale −
    // left*scale = 0, the image's first column.
    const QTransform toPixels = QTransform::fromScale(m_scale, m_scale)
        * QTransform::fromTranslate(-m_region.left() * m_scale, -m_region.top() * m_scale);
    // MuPDF draws straight into the image's pixels.
    QImage image = blankImage(size);
    if (image.isNull() || image.bytesPerLine() > std::numeric_limits<int>::max()) {
        // The list is dropped on every path once it exists.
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
        // Annotations were recorded in page points, so page→display is applied first, then
        // display→pixels.
        painter.setTransform(m_pageToDisplay * toPixels);
        QPicture picture;
        picture.setData(m_annotations.constData(), uint(m_annotations.size()));
        painter.drawPicture(0, 0, picture);
    }
    return image;
}

// --- PDFPageContent ----------------------------------------------------------------------------

struct PDFRenderCancellation::Cookie {
    fz_cookie cookie {};
};

// The cookie is shared, so copies of the cancellation object stop the same drawing.
PDFRenderCancellation::PDFRenderCancellation()
    : m_cookie(std::make_shared<Cookie>())
{ }

void PDFRenderCancellation::cancel()
{
    // MuPDF reads the flag between the objects it draws.
    std::atomic_ref<int>(m_cookie->cookie.abort).store(1, std::memory_order_relaxed);
}

bool PDFRenderCancellation::isCancelled() const
{
    return std::atomic_ref<int>(m_cookie->cookie.abort).load(std::memory_order_relaxed) != 0;
}

// MuPDF's BGRA bytes are a 32-bit ARGB pixel only on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

struct PDFPageContent::Impl {
    // Shared with the document, which keeps the MuPDF document alive after the document itself is
    // closed.
    std::shared_ptr<pdf::DocCore> core;
    int pageIndex = -1;
    QSizeF size;
    QTransform pageToDisplay;
    std::vector<int> hidden;

    // `once` makes the recording happen a single time. `recorded` lets isRecorded() check without
    // blocking.
    std::once_flag once;
    std::atomic<bool> recorded { false };
    fz_display_list* list = nullptr;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        // The list is dropped with whatever context the destroying thread has.
        if (list)
            pdf::dropDisplayList(threadContext(), list);
    }
};

namespace {

std::vector<int> hiddenAnnotations(const PDFPage& page)
{
    page.annotations(); // reads the file's annotations into objects when that was not done yet
    std::vector<int> hidden;
    for (const auto& stored : page.impl()->fileAnnotations)
        hidden.push_back(stored.number);
    // The list is sorted, so matches() can compare vectors regardless of the order of
    // fileAnnotations.
    std::sort(hidden.begin(), hidden.end());
    return hidden;
}

} // namespace

PDFPageContent::PDFPageContent(const PDFPage& page, PDFDisplayBox box)
{
    PDFDocument* document = page.document();
    if (!document)
        return;
    auto impl = std::make_shared<Impl>();
    impl->core = document->impl()->core;
    impl->pageIndex = page.index();
    impl->pageToDisplay = page.transformForBox(box);
    const QRectF area = impl->pageToDisplay.mapRect(page.boundsForBox(box));
    impl->size = area.size();
    impl->hidden = hiddenAnnotations(page);
    d = std::move(impl);
}

QSizeF PDFPageContent::size() const
{
    return d ? d->size : QSizeF();
}

bool PDFPageContent::record() const
{
    if (!d)
        return false;
    std::call_once(d->once, [this] {
        fz_context* ctx = threadContext();
        // If there is no context, the once flag is still spent. The list stays null, and every
        // later call returns false.
        if (!ctx)
            return;
        std::lock_guard lock(d->core->mutex);
        d->list = pdf::pageDisplayList(ctx, d->core->doc, d->pageIndex, pdf::toFzMatrix(d->pageToDisplay),
            d->hidden.data(), int(d->hidden.size()));
    });
    // Set even when recording failed, so this means "attempted". The release store pairs with the
    // acquire in isRecorded().
    d->recorded.store(true, std::memory_order_release);
    return d->list != nullptr;
}

bool PDFPageContent::isRecorded() const
{
    return d && d->recorded.load(std::memory_order_acquire);
}

bool PDFPageContent::matches(const PDFPage& page) const
{
    return d && page.document() && page.document()->impl()->core == d->core && page.index() == d->pageIndex
        && hiddenAnnotations(page) == d->hidden;
}

QImage PDFPageContent::render(const QRectF& region, double scale, const PDFRenderCancellation* cancellation) const
{
    if (!d || !(scale > 0) || !region.isValid() || !record())
        return {};
    fz_context* ctx = threadContext();
    const QSize size(
        int(std::ceil(region.width() * scale - 1e-6)), int(std::ceil(region.height() * scale - 1e-6)));
    if (!ctx || size.isEmpty() || double(size.width()) * size.height() > pdf::maxRenderPixels)
        return {};
    // Checked before allocating, so a tile cancelled while queued costs nothing.
    if (cancellation && cancellation->isCancelled())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.bytesPerLine() > std::numeric_limits<int>::max())
        return {};
    const QTransform toPixels = QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate(-region.left() * scale, -region.top() * scale);
    // MuPDF writes BGRA bytes, which equal Qt's ARGB32 in memory on the little-endian machines the
    // static_assert allows. An abort through the cookie yields a nonzero rc and a null image.
    const int rc = pdf::drawDisplayListBGRA(ctx, d->list, pdf::toFzMatrix(toPixels), size.width(), size.height(),
        int(image.bytesPerLine()), image.bits(), cancellation ? &cancellation->m_cookie->cookie : nullptr);
    return rc == 0 ? image : QImage();
}

QImage PDFDocument::renderPage(int index, double scale) const
{
    const PDFPage* page = this->page(index);
    if (!page || !(scale > 0))
        return {};
    const QRectF region(0, 0, page->width(), page->height());
    if (region.isEmpty())
        return {};
    // Draws the whole crop box at the given scale, with annotations, through a one-off render job.
    return PDFRenderJob(*page, region, scale, true).render();
}

} // namespace sheaf
