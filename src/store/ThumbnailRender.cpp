// Drawing a document's cell picture with MuPDF alone: shared by the application's thumbnail
// generator and the command line, which must not load Qt's drawing library.

#include "store/ThumbnailCacheManager.h"

#include "platform/pdf/MuPDFContextScope.h"
#include "platform/pdf/PDFDocument.h"

#include <algorithm>

namespace sheaf {

PDFPixels ThumbnailGenerator::renderPixels(const std::filesystem::path& document)
{
    // The document lives and dies on this thread: a MuPDF context of the thread's own lets the
    // workers draw side by side without waiting on each other's locks.
    const pdf::PrivatePDFContextScope privateContext;
    const auto pdf = PDFDocument::open(document);
    if (!pdf || pdf->pageCount() < 1)
        return {};
    const QSizeF page = pdf->pageSize(0);
    if (page.isEmpty())
        return {};
    const double fit = std::min(pointSize.width() / page.width(), pointSize.height() / page.height());
    return pdf->renderPagePixels(0, fit * scale);
}

} // namespace sheaf
