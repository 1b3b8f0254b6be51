// Drawing a document's cell picture with MuPDF alone: the application's thumbnail generator draws
// with the same code as the command line's thumbnail, which loads no Qt at all.

#include "store/ThumbnailCacheManager.h"

#include "platform/pdf/PDFThumbnail.h"

namespace sheaf {

PDFPixels ThumbnailGenerator::renderPixels(const std::filesystem::path& document)
{
    // A MuPDF context of the thread's own: the workers draw side by side without waiting on each
    // other's locks.
    const RGBPixels drawn = renderFirstPageFitted(document, pointSize.width(), pointSize.height(), scale);
    if (drawn.isNull())
        return {};
    PDFPixels pixels;
    pixels.width = drawn.width;
    pixels.height = drawn.height;
    pixels.rgb = QByteArray(reinterpret_cast<const char*>(drawn.rgb.data()), qsizetype(drawn.rgb.size()));
    return pixels;
}

} // namespace sheaf
