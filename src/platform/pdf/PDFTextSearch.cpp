/*
 * Runs the viewer's find over a PDF file opened by path, using MuPDF directly. findTextInFile
 * opens the file, counts its pages and hands the document, a lock and the descriptor to a
 * TextFinder with the folded needle. Each reported character range becomes a PDFTextMatch bounded
 * by its characters' boxes. The call blocks until the finder's threads are joined, then drops the
 * document and closes the file.
 */
#include "platform/pdf/PDFTextSearch.h"

#include "platform/pdf/MuPDFRaster.h"
#include "platform/pdf/MuPDFText.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace sheaf {

namespace {

PDFTextMatch matchBounds(int page, const pdf::TextChars& text, int start, int end)
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (int i = start; i < end; ++i) {
        // Boxes hold four floats per character, x0 y0 x1 y1; an empty range leaves a zero
        // rectangle at the origin.
        const float* box = &text.boxes[std::size_t(i) * 4];
        if (!any) {
            x0 = box[0];
            y0 = box[1];
            x1 = box[2];
            y1 = box[3];
            any = true;
            continue;
        }
        x0 = std::min(x0, box[0]);
        y0 = std::min(y0, box[1]);
        x1 = std::max(x1, box[2]);
        y1 = std::max(y1, box[3]);
    }
    return PDFTextMatch { page, x0, y0, double(x1) - x0, double(y1) - y0 };
}

} // namespace

bool findTextInFile(
    const std::filesystem::path& path, const std::string& text, const std::function<void(const PDFTextMatch&)>& found)
{
    fz_context* ctx = pdf::threadContext();
    if (!ctx)
        return false;
    struct stat st { };
    const int fd = pdf::openRegularFile(path, false, &st);
    if (fd < 0)
        return false;
    pdf_document* doc = pdf::mu_openFromFd(ctx, fd, std::int64_t(st.st_size));
    const int pageCount = doc ? pdf::mu_countPages(ctx, doc) : -1;
    if (pageCount < 0) {
        if (doc)
            pdf::mu_dropDocument(ctx, doc);
        ::close(fd);
        return false;
    }
    std::mutex lock;
    pdf::TextFinder::Source source;
    source.doc = doc;
    source.lock = &lock;
    source.pageCount = pageCount;
    source.fd = fd;
    source.fileSize = std::int64_t(st.st_size);
    auto finder = pdf::TextFinder::start(
        std::move(source), pdf::foldedText(pdf::fromUtf8(text)),
        [&found](int page, std::shared_ptr<const pdf::TextChars> chars, std::vector<std::pair<int, int>> matches) {
            for (const auto& [start, end] : matches)
                found(matchBounds(page, *chars, start, end));
        },
        nullptr);
    // The finder's threads use doc and the stack-held lock until they are joined, so both are
    // released only after this.
    finder->join();
    finder.reset();
    pdf::mu_dropDocument(ctx, doc);
    ::close(fd);
    return true;
}

} // namespace sheaf
