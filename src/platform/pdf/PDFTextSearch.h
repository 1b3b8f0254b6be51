#pragma once

// Finding text in a PDF file with no Qt at all: the same find as the viewer's (the same text of
// the pages, the same case folding, the same matches), for programs that load no Qt library
// (sheaf-cli's search). Only plain types here: no Qt, no MuPDF.

#include <filesystem>
#include <functional>
#include <string>

namespace sheaf {

// A match: its page (from 0) and its bounds there in page points (origin at the lower left).
struct PDFTextMatch {
    int page = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Calls found with every match of text (UTF-8), case-insensitively, in document order. False when
// the file is no readable PDF.
bool findTextInFile(
    const std::filesystem::path& path, const std::string& text, const std::function<void(const PDFTextMatch&)>& found);

} // namespace sheaf
