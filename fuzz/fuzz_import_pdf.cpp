// Arbitrary bytes as a picked PDF document, imported into a library. Whatever the bytes, the import
// either refuses them with one of its errors and writes nothing, or writes exactly one document
// holding the picked bytes unchanged; nothing appears outside the library's root.

#include "ImportFuzzSupport.h"

using namespace importfuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Library& l = library("Picked.pdf");
    writePicked(l, data, size);
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(l.picked.native()));
    const QUrl target = QUrl::fromLocalFile(QString::fromStdString((l.root / "Picked.pdf").native()));

    bool imported = false;
    try {
        const QUrl location = l.manager->importDocument(file, target);
        require(location == target, "an import into an empty folder keeps the name");
        imported = true;
    } catch (const sheaf::PDFFileManager::Error&) { }

    requireNothingOutside(l);
    const auto names = namesIn(l.root);
    if (!imported) {
        require(names.empty(), "a refused document writes nothing");
        return 0;
    }
    require(names == std::set<std::string> { "Picked.pdf" }, "one document is written");
    std::ifstream in(l.root / "Picked.pdf", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    require(written.size() == size && std::equal(written.begin(), written.end(), reinterpret_cast<const char*>(data)),
        "the document holds the picked bytes unchanged");
    emptyRoot(l);
    return 0;
}
