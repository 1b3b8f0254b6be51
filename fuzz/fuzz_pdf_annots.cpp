// Arbitrary bytes as a PDF file: loading the annotations and the text of the first pages, drawing
// them, changing an annotation and writing the document must never crash, hang or leak. A write
// that succeeds must give a file that opens again with the same number of pages and at least the
// annotations that were written (a file that MuPDF repairs while it is open may show more
// afterwards: annotations it could not read before the repair).

#include "FuzzSupport.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFRenderer.h"

#include <QPainterPath>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {



std::size_t annotationCount(sheaf::PDFDocument& doc, int pages)
{
    std::size_t count = 0;
    for (int i = 0; i < pages; ++i)
        count += doc.page(i)->annotations().size();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzzsupport::writeInput("pdf-annots", data, size);
    if (input.empty())
        return 0;
    auto doc = sheaf::PDFDocument::open(input);
    if (doc) {
        const int pages = std::min(doc->pageCount(), 3);
        for (int i = 0; i < pages; ++i) {
            sheaf::PDFPage* page = doc->page(i);
            for (const auto& annotation : page->annotations()) {
                (void)annotation->bounds();
                (void)annotation->paths().size();
            }
            const QRectF box = page->boundsForBox(sheaf::PDFDisplayBox::cropBox);
            (void)page->selectionFromPoint(box.topLeft(), box.bottomRight()).string();
            (void)sheaf::PDFRenderJob(*page, QRectF(0, 0, 64, 64), 0.25, true).render();
        }
        (void)doc->findString(QStringLiteral("a"));
        if (pages > 0 && doc->allowsCommenting()) {
            auto stroke
                = std::make_shared<sheaf::PDFAnnotation>(QRectF(10, 10, 20, 20), sheaf::PDFAnnotationSubtype::ink);
            QPainterPath path;
            path.moveTo(0, 0);
            path.lineTo(20, 20);
            stroke->addBezierPath(path);
            stroke->setColor(Qt::red);
            doc->page(0)->addAnnotation(stroke);
            if (!doc->page(0)->annotations().empty() && doc->page(0)->annotations().front() != stroke)
                doc->page(0)->annotations().front()->setBounds(QRectF(1, 2, 3, 4));
            // Page 0 only: a hostile page tree may show one page object as several pages.
            const std::size_t written = annotationCount(*doc, 1);
            std::string output = (fuzzsupport::workFolder("pdf-annots") / "output.XXXXXX").native();
            const int fd = ::mkstemp(output.data());
            if (fd >= 0) {
                ::close(fd);
                if (doc->write(output)) {
                    auto reopened = sheaf::PDFDocument::open(output);
                    // Our own output must read back: same pages, the annotations that were written.
                    if (!reopened || reopened->pageCount() != doc->pageCount()
                        || annotationCount(*reopened, 1) < written) {
                        std::fprintf(stderr, "written file reads back wrong: %s, %d/%d pages, %zu/%zu annotations\n",
                            reopened ? "opens" : "does not open", reopened ? reopened->pageCount() : -1,
                            doc->pageCount(), reopened ? annotationCount(*reopened, 1) : 0, written);
                        std::abort();
                    }
                }
                ::unlink(output.c_str());
            }
        }
    }
    ::unlink(input.c_str());
    return 0;
}
