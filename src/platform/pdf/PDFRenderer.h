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

} // namespace sheaf
