// A document's first page drawn and written as PNG by MuPDF alone (PDFThumbnail.h).

#include "platform/pdf/PDFThumbnail.h"

#include "platform/pdf/MuPDFContextScope.h"
#include "platform/pdf/MuPDFRaster.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace sheaf {

namespace {

// The first page of doc fitted inside boxWidth x boxHeight points at scale pixels a point; null
// pixels when it cannot be drawn.
RGBPixels drawFirstPage(fz_context* ctx, pdf_document* doc, double boxWidth, double boxHeight, double scale)
{
    if (pdf::mu_countPages(ctx, doc) < 1)
        return {};
    pdf::RawGeometry geometry {};
    if (pdf::mu_pageGeometry(ctx, doc, 0, &geometry) != 0)
        return {};
    double width = 0;
    double height = 0;
    pdf::shownSize(geometry, &width, &height);
    if (!(width > 0 && height > 0))
        return {};
    const double pageScale = std::min(boxWidth / width, boxHeight / height) * scale;
    RGBPixels pixels;
    if (!pdf::pixelSize(width, height, pageScale, &pixels.width, &pixels.height))
        return {};
    pixels.rgb.resize(std::size_t(pixels.width) * 3 * std::size_t(pixels.height));
    if (pdf::drawPage(ctx, doc, 0, pdf::displayMatrix(geometry.crop, geometry.rotation), pageScale, pixels.width,
            pixels.height, pixels.rgb.data(), nullptr)
        != 0)
        return {};
    return pixels;
}

} // namespace

RGBPixels renderFirstPageFitted(const std::filesystem::path& path, double width, double height, double scale)
{
    // The document lives and dies here, on this thread: a context of the thread's own.
    const pdf::PrivatePDFContextScope privateContext;
    fz_context* ctx = pdf::threadContext();
    if (!ctx)
        return {};
    struct stat st { };
    const int fd = pdf::openRegularFile(path, false, &st);
    if (fd < 0)
        return {};
    RGBPixels pixels;
    if (pdf_document* doc = pdf::mu_openFromFd(ctx, fd, st.st_size)) {
        try {
            pixels = drawFirstPage(ctx, doc, width, height, scale);
        } catch (const std::bad_alloc&) {
            pixels = {};
        }
        pdf::mu_dropDocument(ctx, doc);
    }
    ::close(fd);
    return pixels;
}

std::vector<unsigned char> encodePNG(const RGBPixels& pixels)
{
    if (pixels.isNull() || pixels.rgb.size() != std::size_t(pixels.width) * 3 * std::size_t(pixels.height))
        return {};
    return pdf::pngData(pixels.rgb.data(), pixels.width, pixels.height);
}

} // namespace sheaf
