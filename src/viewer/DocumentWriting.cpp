/*
 * With no path, the write fails before the outline is touched; otherwise the outline is put back
 * whether or not the write succeeded.
 */
#include "viewer/DocumentWriting.h"

#include "viewer/DocumentDelegate.h"

namespace sheaf {

bool writeDocumentBack(PDFDocument& document, const std::filesystem::path& path, PDFSearchable* search, QString* error)
{
    if (path.empty()) {
        if (error)
            *error = QStringLiteral("the document has no file");
        return false;
    }
    if (search)
        search->takeOutlineOff();
    const bool written = document.write(path, error);
    if (search)
        search->putOutlineBack();
    return written;
}

} // namespace sheaf
