#pragma once

// Writing an open document back to its file: the viewer and sheaf-cli's markup commands store
// their edits this one way.

#include "platform/pdf/PDFDocument.h"

#include <QString>

#include <filesystem>

namespace sheaf {

class PDFSearchable;

// Writes document to the file at path, replacing it atomically. The search outline (when search
// is given) leaves its page for the write and comes back after it; like markup previews it never
// reaches the file. On failure the file is left as it was, *error (when given) says why and the
// result is false.
bool writeDocumentBack(
    PDFDocument& document, const std::filesystem::path& path, PDFSearchable* search, QString* error = nullptr);

} // namespace sheaf
