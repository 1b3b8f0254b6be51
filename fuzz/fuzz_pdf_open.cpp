// Arbitrary bytes as a PDF file: opening, counting pages, the encryption flag, the data size and
// the first page's size must never crash, hang or leak, whatever the file holds.

#include "FuzzSupport.h"

#include "platform/pdf/PDFDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzzsupport::writeInput("pdf-open", data, size);
    if (input.empty())
        return 0;
    const std::filesystem::path path = input;
    if (auto doc = sheaf::PDFDocument::open(path)) {
        const int pages = doc->pageCount();
        if (pages < 0)
            std::abort();
        (void)doc->isEncrypted();
        (void)doc->dataSize();
        if (pages > 0)
            (void)doc->pageSize(0);
    }
    (void)sheaf::pdfPageCount(path);
    ::unlink(input.c_str());
    return 0;
}
