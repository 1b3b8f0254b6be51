#pragma once

// Internal to platform/pdf: the MuPDF calls that open a file, read a page's boxes and draw the page,
// and the PNG writer. They need no Qt at all: the PDF layer (PDFDocument, PDFRenderer) and the
// picture of a first page (PDFThumbnail.h), which programs without Qt use, draw with the same code.
// Never include this header outside src/platform/pdf.
//
// fz_try/fz_catch are setjmp/longjmp: these functions hold only trivially destructible locals and
// report through plain return values.

#include "platform/pdf/MuPDFContext.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

struct stat;

namespace sheaf::pdf {

// A page is never drawn larger than this: a hostile page box would otherwise ask for gigabytes.
constexpr double maxRenderPixels = 1 << 26;

// Opens a regular file for reading without blocking on FIFOs or devices. With noFollow a symbolic
// link is refused. Returns the descriptor (the file's status in *st) or -1.
int openRegularFile(const std::filesystem::path& path, bool noFollow, struct stat* st);

// The document read from fd with pread (so the same descriptor serves several documents); null
// when it is not a readable PDF. The descriptor stays the caller's.
pdf_document* mu_openFromFd(fz_context* ctx, int fd, std::int64_t size);
void mu_dropDocument(fz_context* ctx, pdf_document* doc);
// -1 when the page tree cannot be read.
int mu_countPages(fz_context* ctx, pdf_document* doc);

// A page's boxes and rotation (0, 90, 180 or 270) as MuPDF reads them for drawing.
struct RawGeometry {
    fz_rect media;
    fz_rect crop;
    int rotation;
};
// The page's boxes and rotation from its dictionary: an empty media box is a Letter page, the crop
// box is clipped to the media box. 0 on success.
int mu_pageGeometry(fz_context* ctx, pdf_document* doc, int index, RawGeometry* geometry);
// The geometry of every page (count of them into out) in one walk of the page tree, each as
// mu_pageGeometry reads it, at the cost of reading each page object once. -1 when the tree is not
// plainly a tree whose counts and parents agree (the pages are then read one by one).
int mu_allPageGeometries(fz_context* ctx, pdf_document* doc, int count, RawGeometry* out);
// The width and height in points of the page as shown (crop box, rotation applied).
void shownSize(const RawGeometry& geometry, double* width, double* height);
// The size in pixels of a page of width x height points drawn at scale pixels a point; false when it
// cannot be drawn (empty, or larger than maxRenderPixels).
bool pixelSize(double width, double height, double scale, int* pixelWidth, int* pixelHeight);

// Page points → the box area as shown (upper-left origin, y down, rotation applied).
fz_matrix displayMatrix(fz_rect area, int rotation);

// The page in a display list, in points of the page as shown (toDisplay maps page points there):
// its contents, its widgets and every annotation except those numbered in hidden. Null when the
// page cannot be read. The caller holds the document's lock.
fz_display_list* pageDisplayList(
    fz_context* ctx, pdf_document* doc, int index, fz_matrix toDisplay, const int* hidden, int hiddenCount);
// The list drawn on white into width x height RGB pixels at samples (stride bytes a row);
// transform maps the list's points to pixels. 0 on success.
int drawDisplayList(fz_context* ctx, fz_display_list* list, fz_matrix transform, int width, int height, int stride,
    unsigned char* samples);
// The same into premultiplied BGRA pixels (opaque: alpha 255 everywhere), the byte order of a
// little-endian 32-bit ARGB image. cookie, when given, lets another thread stop the drawing by
// setting its abort flag: the result is then 1. 0 on success, -1 on failure.
int drawDisplayListBGRA(fz_context* ctx, fz_display_list* list, fz_matrix transform, int width, int height,
    int stride, unsigned char* samples, fz_cookie* cookie);
void dropDisplayList(fz_context* ctx, fz_display_list* list);

// Page index of doc drawn into width x height RGB pixels at samples (rows of width * 3 bytes) at
// scale pixels a point of the page as shown through toDisplay: its contents, every annotation the
// file holds and its form fields, on white. lock, when given, is held while the page is read (not
// while it is drawn). 0 on success.
int drawPage(fz_context* ctx, pdf_document* doc, int index, fz_matrix toDisplay, double scale, int width, int height,
    unsigned char* samples, std::mutex* lock);

// 8-bit RGB pixels (rows of width * 3 bytes) as a PNG file in *out (MuPDF's writer). 0 on success.
int mu_encodePNG(fz_context* ctx, const unsigned char* rgb, int width, int height, fz_buffer** out);
// The same as bytes, with the calling thread's context; empty on failure.
std::vector<unsigned char> pngData(const unsigned char* rgb, int width, int height);

} // namespace sheaf::pdf
