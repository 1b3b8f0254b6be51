// Arbitrary bytes as a PDF file: opening, counting pages, the encryption flag, the data size and
// the first page's size must never crash, hang or leak, whatever the file holds.

#include "platform/pdf/PDFDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Writes the input to a fresh temporary file; empty path on failure.
std::string writeInput(const uint8_t* data, size_t size)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_pdf_open.XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return {};
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    if (written < size) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = writeInput(data, size);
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
