#pragma once

// A document's first page as a small picture, drawn by MuPDF with no Qt at all, and its PNG form:
// the picture of a document's cell (ThumbnailGenerator) and what sheaf-cli's thumbnail writes,
// which loads no Qt library. Only plain types here: no Qt, no MuPDF.

#include <filesystem>
#include <vector>

namespace sheaf {

// 8-bit RGB, rows of width * 3 bytes, top row first.
struct RGBPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool isNull() const { return width <= 0 || height <= 0; }
};

// The first page of the PDF at path fitted inside width x height points (keeping its proportions; a
// smaller page is drawn larger) at scale pixels a point: the page as shown (crop box, rotation),
// with every annotation and form field the file holds, on white, as PDFDocument::renderPagePixels
// draws it. Null when the file is no readable PDF, has no page or the page cannot be drawn. Works
// with a MuPDF context of the calling thread's own (PrivatePDFContextScope), so threads draw side by
// side without waiting for each other.
RGBPixels renderFirstPageFitted(const std::filesystem::path& path, double width, double height, double scale);

// The pixels as PNG data (8-bit RGB), written by MuPDF; empty for null pixels or on failure.
std::vector<unsigned char> encodePNG(const RGBPixels& pixels);

} // namespace sheaf
