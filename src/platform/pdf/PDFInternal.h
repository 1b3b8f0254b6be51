#pragma once

// Internal to platform/pdf: the objects behind PDFDocument and PDFPage. Never include this header
// outside src/platform/pdf.

#include "platform/pdf/MuPDFContext.h"
#include "platform/pdf/MuPDFRaster.h"
#include "platform/pdf/MuPDFText.h"
#include "platform/pdf/PDFDocument.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <charconv>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sheaf::pdf {

constexpr std::size_t messageSize = 256;

// The MuPDF document and the file it reads. Shared with render jobs and find workers, which keep it
// alive while they run; every MuPDF call on doc holds mutex.
struct DocCore {
    std::mutex mutex;
    pdf_document* doc = nullptr;
    int fd = -1; // read with pread, so several documents can share it; -1 for a new document
    std::uint64_t fileSize = 0;
    timespec modified {};
    // Ink lists of annotation dictionaries stored during a write, by object number: an update
    // prints their text into their dictionaries as it is, without making a MuPDF object for every
    // coordinate. They live only while a write runs: before it returns they are either in the file
    // that replaced the document or put into their dictionaries (putPendingAnnotations).
    struct InkList {
        std::string text; // "[[x y ...] ...]"
        std::vector<float> points; // the same coordinates, path after path
        std::vector<int> pathLengths; // points a path
    };
    std::unordered_map<int, InkList> pendingInkLists;
    // New annotations stored during a write, as the text of their objects by object number (the
    // annotation's dictionary with its ink list, its appearance form): an update prints them as they
    // are, without making them MuPDF objects first. Their numbers are taken in the document. They
    // live as the pending ink lists do; putPendingAnnotations makes them objects of the document.
    struct PendingObject {
        std::string dict; // "<<...>>", a stream's without its Length
        QByteArray stream; // a stream's data
        bool isStream = false;
    };
    std::unordered_map<int, PendingObject> pendingObjects;

    DocCore() = default;
    DocCore(const DocCore&) = delete;
    DocCore& operator=(const DocCore&) = delete;
    ~DocCore();

    // Whether the file is still the one that was opened (same size and modification time).
    bool fileUnchanged() const;
};

// A real as an update prints it: the shortest fixed form that reads back as the same float (MuPDF's
// own printer takes several times as long); 0 for one that is not finite.
inline void appendReal(std::string& text, float value)
{
    char buffer[64];
    const auto [end, ec]
        = std::to_chars(buffer, buffer + sizeof buffer, std::isfinite(value) ? value : 0.0f, std::chars_format::fixed);
    if (ec == std::errc())
        text.append(buffer, end);
    else
        text += '0';
}

// Makes the pending objects of core objects of its document, puts the pending ink lists into their
// dictionaries and forgets both; false when one could not be put (out of memory), message then
// says why.
bool putPendingAnnotations(fz_context* ctx, DocCore& core, char* message);

// A document read from fd (pread at any offset, so the same descriptor serves several documents).
// Null when it is not a readable PDF.
pdf_document* openDocumentFromFd(fz_context* ctx, int fd, std::int64_t size);

// The message of the error just caught, into message (messageSize bytes; may be null).
void copyMessage(fz_context* ctx, char* message);
// An image of width x height pixels from 8-bit RGB samples (3 or 4 bytes a pixel; the fourth byte,
// when present, is straight alpha, written as a soft mask when hasTransparency). Null on failure.
fz_image* imageFromPixels(fz_context* ctx, const unsigned char* pixels, int width, int height, int stride,
    int bytesPerPixel, int hasTransparency);
void dropImage(fz_context* ctx, fz_image* image);

// A page's boxes and rotation as the page dictionary gives them.
struct PageGeometry {
    QRectF mediaBox;
    QRectF cropBox;
    int rotation = 0;
};
// Page points → the box as shown (upper-left origin, y down, rotation applied).
QTransform displayTransform(const PageGeometry& geometry, PDFDisplayBox box);
// The same as a MuPDF matrix, without Qt's drawing library.
fz_matrix displayMatrix(const PageGeometry& geometry, PDFDisplayBox box);
fz_matrix toFzMatrix(const QTransform& t);
// The content matrix that draws an image of the given EXIF orientation upright over a page of
// width x height points (PDFImagePage.cpp).
fz_matrix imagePlacement(int orientation, float width, float height);

// The characters of page `index` of doc in reading order, in page points; page contents only
// (annotations are not text of the page). Null when the page cannot be read or the cookie stopped
// the work. The caller holds the document's lock.
std::shared_ptr<PDFPageText> extractPageText(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie);
// The text of a page as the selections use it.
std::shared_ptr<PDFPageText> pageText(const TextChars& chars);

} // namespace sheaf::pdf

namespace sheaf {

struct PDFPage::Impl {
    // A detached page made from an image.
    fz_image* image = nullptr;
    double width = 0;
    double height = 0;
    // The EXIF orientation (1-8) of the image's pixels; width and height are the page as shown, upright.
    int orientation = 1;

    // A page of a document.
    PDFDocument* document = nullptr;
    int index = -1;
    // The page's object in the MuPDF document once it was looked up (0 before).
    int objectNumber = 0;
    mutable std::optional<pdf::PageGeometry> geometry;

    // The annotations, loaded on first use.
    mutable bool loaded = false;
    mutable std::vector<std::shared_ptr<PDFAnnotation>> annotations;
    // The annotations of the four subtypes as they stand in the MuPDF document: object number,
    // the in-memory object and its revision when it was last stored there.
    struct FileAnnotation {
        int number = 0;
        std::weak_ptr<PDFAnnotation> annotation;
        std::uint64_t revision = 0;
        // A picture read from its appearance (a signature written as lines): that appearance's
        // form, what maps the form onto the page, and the bounds it was mapped onto. Moved or
        // sized, the picture is written as this form, mapped onto its new bounds; 0 for none.
        int form = 0;
        QTransform formToPage;
        QRectF formBounds;
    };
    mutable std::vector<FileAnnotation> fileAnnotations;
    // Whether the annotations were read before MuPDF repaired the document's cross-references: a
    // repair may read an object number from elsewhere in a damaged file, so that the object no
    // longer is the annotation in memory.
    mutable bool readBeforeRepair = false;
    // Unhooks the annotations from the page (those on onlyFrom, or all for null); set once the
    // page's annotations are read or changed (PDFPageAnnotations.cpp).
    void (*detachAnnotations)(PDFPage::Impl& page, const PDFPage* onlyFrom) = nullptr;
    mutable std::shared_ptr<const PDFPageText> text;
    std::uint64_t changes = 0;

    ~Impl();
};

struct PDFDocument::Impl {
    std::shared_ptr<pdf::DocCore> core;
    std::filesystem::path url;
    bool encrypted = false;
    bool allowsCommenting = true;
    bool changed = false; // pages were inserted since the document was read
    // Whether MuPDF's record of the changes since the file was read is intact; a full save may
    // rework it, after which only full rewrites are safe until the document is read again.
    bool incrementalSafe = true;
    bool prefersFullRewrite = false;
    PDFWriteMode lastWriteMode = PDFWriteMode::none;
    mutable std::vector<std::unique_ptr<PDFPage>> pages;
    // Whether every page's geometry was read in one walk already (or could not be).
    mutable bool geometriesRead = false;

    // Stores the edited annotations into doc (the caller holds its lock); set once a page's
    // annotations are read or changed (PDFPageAnnotations.cpp), null while there are none.
    bool (*storeAnnotations)(PDFDocument::Impl& d, fz_context* ctx, QString& failure) = nullptr;
    // Stops every find and waits for their workers (PDFText.cpp); set by the first find.
    void (*cancelFind)(PDFDocument& document) = nullptr;

    PDFDocumentDelegate* delegate = nullptr;
    std::shared_ptr<std::vector<PDFAnnotationObserver*>> annotationObservers
        = std::make_shared<std::vector<PDFAnnotationObserver*>>();
    std::shared_ptr<pdf::TextFinder> find;
    // Finds stopped while their workers were still busy: kept until those have left, so that
    // stopping a find never waits for them.
    std::vector<std::shared_ptr<pdf::TextFinder>> stoppedFinds;
    std::unique_ptr<QObject> guard; // drops main-queue deliveries once the document is gone

    const pdf::PageGeometry* geometry(int index) const;
    // Reads the geometry of every page that was not read yet, at once.
    void loadGeometries() const;
};

} // namespace sheaf
