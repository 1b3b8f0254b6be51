#pragma once

// Drawing a region of a page into an image, on any thread. A render job is prepared on the main
// thread, where it takes what it needs of the page (its annotations as they are at that moment);
// render() may then run on any thread, any number of times, also after the page changed or the
// document was closed. MuPDF draws the page's content and the annotations this layer does not
// edit; the edited ones (ink, highlight, underline, strike-out, pictures, search outlines) are
// drawn from their in-memory objects on top, or left out.

#include "platform/pdf/PDFAnnotation.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QTransform>

#include <QSizeF>

#include <memory>
#include <vector>

namespace sheaf {

namespace pdf {
struct DocCore;
}

class PDFPage;

class PDFRenderJob {
public:
    PDFRenderJob() = default;
    // region: the part of the page to draw, in points of the page as shown in box (origin at the
    // upper left, rotation applied; PDFPage::transformForBox maps page points there). scale: image
    // pixels a point.
    PDFRenderJob(const PDFPage& page, const QRectF& region, double scale, bool withAnnotations,
        PDFDisplayBox box = PDFDisplayBox::cropBox);

    bool isValid() const { return m_core != nullptr; }
    // The size of the image render() makes.
    QSize imageSize() const;

    // The region drawn on white (RGB888). A null image when the page cannot be drawn or the image
    // would exceed 64 megapixels. Thread-safe.
    QImage render() const;

private:
    std::shared_ptr<pdf::DocCore> m_core;
    int m_pageIndex = -1;
    QRectF m_region;
    double m_scale = 1;
    QTransform m_pageToDisplay;
    std::vector<int> m_hidden; // objects of annotations MuPDF does not draw
    QByteArray m_annotations; // a QPicture's data: each render plays a copy of its own
    bool m_drawsAnnotations = false;
};

// Stops a drawing in progress from another thread (PDFPageContent::render).
class PDFRenderCancellation {
public:
    PDFRenderCancellation();
    // Any thread; the drawing it was given to stops soon after and returns a null image.
    void cancel();
    bool isCancelled() const;

private:
    friend class PDFPageContent;
    struct Cookie;
    std::shared_ptr<Cookie> m_cookie;
};

// A page's content read once and drawn many times, the way a view draws a page in tiles and at
// several scales. It is made on the main thread from a page and takes what it needs there: the
// page's place in its document, how it is shown and which of its annotations MuPDF leaves out (the
// annotations this layer holds as objects; whoever shows the page draws those itself). record()
// reads the page into a display list on any thread; render() then draws any region at any scale
// from any number of threads at once, without the document's lock. Copies share the list, which
// lives as long as the last copy, also after the document was closed.
class PDFPageContent {
public:
    PDFPageContent() = default;
    explicit PDFPageContent(const PDFPage& page, PDFDisplayBox box = PDFDisplayBox::cropBox);

    bool isValid() const { return d != nullptr; }
    // The page as shown, in points (box, rotation applied).
    QSizeF size() const;

    // Reads the page once: later calls, also from other threads at the same time, return what the
    // first one found. False when the page cannot be read.
    bool record() const;
    bool isRecorded() const;

    // Whether the page still leaves out the annotations this content leaves out. Writing the
    // document stores edited annotations in the file under numbers of their own; content recorded
    // before then would draw them a second time, so the view makes a new content for the page.
    // Main thread.
    bool matches(const PDFPage& page) const;

    // The region (points of the page as shown, origin at its upper left) drawn at scale pixels a
    // point on white, as a premultiplied ARGB32 image (opaque). Records first when that was not
    // done yet. A null image when the page cannot be read or drawn, when the image would exceed 64
    // megapixels, or when cancellation was asked for. Thread-safe.
    QImage render(const QRectF& region, double scale, const PDFRenderCancellation* cancellation = nullptr) const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace sheaf
