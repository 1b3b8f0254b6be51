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

// One file per process, rewritten for every input and removed at exit.
const std::string& inputPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_pdf_open.XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(inputPath().c_str()); });
        return pattern;
    }();
    return path;
}

bool writeInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!writeInput(data, size))
        return 0;
    const std::filesystem::path path = inputPath();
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
    return 0;
}
