// A search text (the input up to its first line feed, at most 64 bytes, any bytes) and arbitrary
// bytes as a PDF file: the find without Qt (sheaf-cli's search) and the viewer's find must agree
// on the matches of any text that is UTF-8; marking every match up with the markup toggle, undoing and redoing must
// give back exactly the annotations there were; the written file must read back. Nothing may crash, hang or leak.

#include "FuzzSupport.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFTextSearch.h"
#include "viewer/DocumentWriting.h"
#include "viewer/Markup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Annotations = std::set<const sheaf::PDFAnnotation*>;

Annotations annotationsOf(sheaf::PDFDocument& doc)
{
    Annotations all;
    for (int i = 0; i < doc.pageCount(); ++i) {
        for (const auto& annotation : doc.page(i)->annotations())
            all.insert(annotation.get());
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, '\n', std::min<std::size_t>(size, 65)));
    if (!end)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), std::size_t(end - data));
    const std::string input = fuzzsupport::writeInput("viewer-markup", end + 1, size - std::size_t(end + 1 - data));
    if (input.empty())
        return 0;

    std::vector<sheaf::PDFTextMatch> plain;
    const bool readable = sheaf::findTextInFile(input, text, [&](const sheaf::PDFTextMatch& m) { plain.push_back(m); });
    auto doc = sheaf::PDFDocument::open(input);
    if (doc && readable && doc->pageCount() <= 50) {
        const QString needle = QString::fromUtf8(text.data(), qsizetype(text.size()));
        const auto matches = doc->findString(needle);
        // Bytes that are no UTF-8 reach the two finds differently (Qt replaces them); the rest agree.
        if (needle.toUtf8() == QByteArray::fromStdString(text)) {
            fuzzsupport::require(matches.size() == plain.size(), "both finds give the same number of matches");
            for (std::size_t i = 0; i < matches.size(); ++i)
                fuzzsupport::require(matches[i].pages().front()->index() == plain[i].page, "both finds agree on pages");
        }

        sheaf::UndoManager undo;
        undo.setGroupsByEvent(false);
        const Annotations before = annotationsOf(*doc);
        undo.beginUndoGrouping();
        for (std::size_t i = 0; i < std::min<std::size_t>(matches.size(), 20); ++i)
            sheaf::toggleMarkupOfSelection(sheaf::PDFAnnotationSubtype::underline, matches[i], &undo);
        undo.endUndoGrouping();
        const Annotations marked = annotationsOf(*doc);
        if (undo.canUndo()) {
            undo.undo();
            fuzzsupport::require(annotationsOf(*doc) == before, "undo gives back the annotations there were");
            undo.redo();
            fuzzsupport::require(annotationsOf(*doc) == marked, "redo gives back the markup");
        }
        if (doc->allowsCommenting() && marked != before) {
            std::string output = (fuzzsupport::workFolder("viewer-markup") / "output.XXXXXX").native();
            const int fd = ::mkstemp(output.data());
            if (fd >= 0) {
                ::close(fd);
                if (sheaf::writeDocumentBack(*doc, output, nullptr)) {
                    auto reopened = sheaf::PDFDocument::open(output);
                    fuzzsupport::require(reopened && reopened->pageCount() == doc->pageCount(),
                        "the written document reads back with its pages");
                }
                ::unlink(output.c_str());
            }
        }
    }
    ::unlink(input.c_str());
    return 0;
}
