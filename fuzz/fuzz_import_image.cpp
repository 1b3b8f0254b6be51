// Arbitrary bytes as a picked picture, imported as a one-page document. Whatever the bytes, the
// import either refuses them with the file-format error and writes nothing, or writes one readable
// document of one page the picture's size; nothing appears outside the library's root.

#include "ImportFuzzSupport.h"

#include "platform/pdf/PDFDocument.h"
#include "store/ImageImport.h"

using namespace importfuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Library& l = library("Picked.jpg");
    writePicked(l, data, size);
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(l.picked.native()));
    const sheaf::DirectoryURL folder(*l.manager->userRoot(), l.manager.get());

    std::optional<QUrl> location;
    try {
        location = l.manager->importImage(file, folder);
        require(location.has_value(), "a readable picked file is imported or refused");
    } catch (const sheaf::PDFFileManager::Error& error) {
        require(error.kind() == sheaf::PDFFileManager::Errors::fileNotSupported, "only the file-format error");
    } catch (const sheaf::StoreError&) {
        // A write that failed (the picture's document would be too large to write, for example).
    }

    requireNothingOutside(l);
    const auto names = namesIn(l.root);
    if (!location) {
        require(names.empty(), "a refused picture writes nothing");
        return 0;
    }
    require(names == std::set<std::string> { "Picked.pdf" }, "one document is written");
    const auto document = sheaf::PDFDocument::open(l.root / "Picked.pdf");
    require(document && document->pageCount() == 1, "the document opens with one page");
    const sheaf::SourceImage picture = sheaf::SourceImage::fromFile(l.picked);
    require(document->pageSize(0) == QSizeF(picture.size()), "the page is the picture's size");
    emptyRoot(l);
    return 0;
}
