#pragma once

// A PDF document behind our own interface. MuPDF stays inside platform/pdf: no fz_ or pdf_ type
// appears in these headers, and every MuPDF error is caught inside the implementation and turned
// into a return value.
//
// The document, its pages and their annotations are objects of the main thread (the thread that
// opened or created the document). Work that may run elsewhere takes what it needs on that thread
// first: a find runs on worker threads and reports back to the main thread, and a render job
// (PDFRenderer.h) is prepared on the main thread and drawn on any thread. Inside, every use of the
// MuPDF document is serialised by a lock of its own.
//
// Annotations of the four subtypes this layer edits (ink, highlight, underline, strike-out) are
// loaded into PDFAnnotation objects owned by their page; every other annotation stays in the file
// exactly as it is. write() stores the edited ones as standard annotations with appearance streams.

#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFSelection.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace sheaf {

class PDFPage;

// Told of the matches of a find, on the main thread.
class PDFDocumentDelegate {
public:
    virtual ~PDFDocumentDelegate() = default;
    // A match, in document order.
    virtual void didMatchString(const PDFSelection& selection) = 0;
    // The find ended: every page was searched. Not called for a find that was cancelled.
    virtual void documentDidEndDocumentFind() = 0;
};

// Told on the main thread of each change of the annotations of a document's pages: an annotation
// added, removed or edited (PDFPage::noteAnnotationChange), as it happens.
class PDFAnnotationObserver {
public:
    virtual ~PDFAnnotationObserver() = default;
    virtual void annotationsDidChange(PDFPage& page) = 0;
};

// A page drawn by MuPDF: 8-bit RGB, rows of width * 3 bytes, top row first.
struct PDFPixels {
    int width = 0;
    int height = 0;
    QByteArray rgb;
    bool isNull() const { return width <= 0 || height <= 0; }
};

// The pixels as PNG data (8-bit RGB), written by MuPDF; empty for null pixels or on failure.
QByteArray encodePNG(const PDFPixels& pixels);

// How write() stored the document the last time it succeeded.
enum class PDFWriteMode { none, copy, incremental, full };

class PDFDocument {
public:
    ~PDFDocument();
    PDFDocument(const PDFDocument&) = delete;
    PDFDocument& operator=(const PDFDocument&) = delete;

    // Opens the file at path; no document when it is not a readable PDF. An encrypted document
    // opens (isEncrypted() is true) even while no password is given.
    static std::unique_ptr<PDFDocument> open(const std::filesystem::path& path);
    // A new document with no pages.
    static std::unique_ptr<PDFDocument> createEmpty();

    int pageCount() const;
    bool isEncrypted() const;
    // The size in bytes of the document's data: the file's size for an unchanged document read
    // from disk (no re-serialisation), otherwise the size of its serialised form.
    std::optional<std::uint64_t> dataSize() const;
    // Where the document was read from; empty for a new document.
    std::filesystem::path documentURL() const;

    // The size in points of the page at index as it is shown (crop box, page rotation applied);
    // empty when there is no such page or it cannot be read.
    QSizeF pageSize(int index) const;
    // The page at index drawn with its annotations on white, scale pixels a point (RGB888); a null
    // image when there is no such page, it cannot be drawn or it would exceed 64 megapixels.
    QImage renderPage(int index, double scale = 1.0) const;
    // The page at index drawn by MuPDF alone, with every annotation as the file has them (edits
    // not yet written are not drawn), on white, scale pixels a point; the same size and placement
    // as renderPage. Null pixels under the same conditions. Needs no more of Qt than its core.
    PDFPixels renderPagePixels(int index, double scale) const;

    // Inserts a page made with PDFPage::fromImage at index (clamped to [0, pageCount]). The
    // document makes a page object of its own for it; the given page stays detached.
    bool insertPage(const PDFPage& page, int index);

    // The page at index, owned by the document (the same object for as long as the document
    // lives); null when there is no such page.
    PDFPage* page(int index) const;

    // Whether the document allows annotations to be added or changed. A document whose owner
    // withheld that permission opens for reading; write() then refuses to store annotation edits.
    bool allowsCommenting() const;

    // Writes the whole document to path atomically (temporary file in the same folder, fsync,
    // rename, fsync of the folder). On failure the file at path is left as it was and an error
    // message is stored in *error when given.
    //
    // A document read from a file is written as that file's bytes with an incremental update
    // appended (the changed and new objects, a cross-reference section and a trailer pointing back
    // to the original one), so existing signatures stay valid and the cost is close to a copy. An
    // unchanged document is a plain copy. A new document, a repaired or encrypted one is written
    // out in full. Search outlines (annotations that are not written to files) are left out.
    bool write(const std::filesystem::path& path, QString* error = nullptr);
    // How the last successful write stored the document.
    PDFWriteMode lastWriteMode() const;
    // Forces full rewrites (for measuring them); incremental updates are the default.
    void setPrefersFullRewrite(bool full);

    // Find: matches of text anywhere in the document, case-insensitively, reported one by one to
    // the delegate on the main thread in document order, then the end. The work runs on worker
    // threads. A new find cancels the running one; cancelFindString() stops it at once (nothing
    // more is reported). Destroying the document cancels its find.
    enum FindOptions { caseInsensitive = 1 };
    void setDelegate(PDFDocumentDelegate* delegate);
    PDFDocumentDelegate* delegate() const;
    void beginFindString(const QString& text, int options = caseInsensitive);
    void cancelFindString();
    bool isFinding() const;
    // The same search, run on the calling thread; returns every match in document order.
    std::vector<PDFSelection> findString(const QString& text, int options = caseInsensitive);

    // Tells observer of every annotation change for as long as the returned registration lives
    // (it may outlive the document).
    class AnnotationObservation;
    AnnotationObservation observeAnnotations(PDFAnnotationObserver* observer);

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    explicit PDFDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

class PDFDocument::AnnotationObservation {
public:
    AnnotationObservation() = default;
    ~AnnotationObservation();
    AnnotationObservation(AnnotationObservation&& other) noexcept;
    AnnotationObservation& operator=(AnnotationObservation&& other) noexcept;
    AnnotationObservation(const AnnotationObservation&) = delete;
    AnnotationObservation& operator=(const AnnotationObservation&) = delete;

private:
    friend class PDFDocument;
    std::weak_ptr<std::vector<PDFAnnotationObserver*>> m_observers;
    PDFAnnotationObserver* m_observer = nullptr;
};

// A page: either one of a document's pages (made and owned by the document) or a page made from an
// image that is not yet part of any document.
class PDFPage {
public:
    ~PDFPage();
    PDFPage(const PDFPage&) = delete;
    PDFPage& operator=(const PDFPage&) = delete;

    // A page the size of the image (one pixel = one point) that shows it. No page for a null image.
    static std::unique_ptr<PDFPage> fromImage(const QImage& image);
    // The same from 8-bit RGB (bytesPerPixel 3) or straight-alpha RGBA (4) samples, stride bytes a
    // row; alpha that is opaque everywhere is left out. Null for bad dimensions.
    static std::unique_ptr<PDFPage> fromPixels(
        const unsigned char* pixels, int width, int height, int stride, int bytesPerPixel);
    // A page showing encoded JPEG data embedded unchanged (no recompression), one pixel one point, upright
    // for the EXIF orientation given (1-8; others count as 1). No page when the data is no JPEG.
    static std::unique_ptr<PDFPage> fromEncodedImage(const QByteArray& data, int orientation);

    // The size in points of the crop box, as shown (rotation applied).
    double width() const;
    double height() const;

    // The document the page belongs to and its index there; null and -1 for a detached page.
    PDFDocument* document() const;
    int index() const;

    // A box of the page in page points (the crop box is clipped to the media box).
    QRectF boundsForBox(PDFDisplayBox box) const;
    // The page's rotation in degrees: 0, 90, 180 or 270, clockwise.
    int rotation() const;
    // Maps page points to the page as shown: origin at the upper left of the box, y growing
    // downwards, the rotation applied, in points.
    QTransform transformForBox(PDFDisplayBox box) const;

    // The annotations of the page, bottom first. The four edited subtypes found in the file are
    // loaded on first use; annotations added since follow them.
    const std::vector<std::shared_ptr<PDFAnnotation>>& annotations() const;
    // Adds an annotation on top. An annotation already on another page leaves that page first.
    void addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);
    void removeAnnotation(const std::shared_ptr<PDFAnnotation>& annotation);
    void removeAnnotation(PDFAnnotation* annotation);
    // The topmost annotation whose bounds contain point (page points); null when there is none.
    std::shared_ptr<PDFAnnotation> annotationAtPoint(const QPointF& point) const;

    // The page's text in reading order; empty when the page has none or cannot be read.
    std::shared_ptr<const PDFPageText> text() const;
    // The text between two page points, following the text flow; empty when there is none.
    PDFSelection selectionFromPoint(const QPointF& from, const QPointF& to) const;
    // The whole text of the page.
    PDFSelection selectionForAll() const;

    // Grows with every change of the page's annotations (for redrawing).
    std::uint64_t changeCount() const;
    // Records a change of the page's annotations and tells the document's observers.
    void noteAnnotationChange();

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    friend class PDFDocument;
    explicit PDFPage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The number of pages of the PDF at path; 0 when it cannot be opened. Never follows a symbolic
// link: a link reads as 0 pages.
int pdfPageCount(const std::filesystem::path& path);

} // namespace sheaf
