#pragma once

// What the ink engine's tests share: documents with pages of any size, crop box and rotation, a PDF
// view model showing them, and gestures fed to a delegate as points.

#include "../platform/PdfTestSupport.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFGestureRecognizerDelegate.h"
#include "platform/pdf/PDFView.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace inktest {

namespace stdfs = std::filesystem;
using namespace sheaf;

struct PageSpec {
    PageSpec(const QRectF& media = QRectF(0, 0, 400, 300), const QRectF& crop = QRectF(), int rotate = 0)
        : mediaBox(media)
        , cropBox(crop)
        , rotation(rotate)
    { }
    QRectF mediaBox;
    // Null: no crop box.
    QRectF cropBox;
    int rotation = 0;
};

inline QByteArray box(const QRectF& r)
{
    return "[" + QByteArray::number(r.left()) + ' ' + QByteArray::number(r.top()) + ' ' + QByteArray::number(r.right())
        + ' ' + QByteArray::number(r.bottom()) + "]";
}

// A document with one page per spec (page i says "page i" near its lower left) and the given extra
// objects after the pages; `annots` holds each page's /Annots entry (empty for none).
inline QByteArray document(const std::vector<PageSpec>& pages, const std::vector<QByteArray>& annots = {},
    const std::vector<QByteArray>& extra = {})
{
    std::vector<QByteArray> objects = { "<< /Type /Catalog /Pages 2 0 R >>", "" };
    QByteArray kids;
    const int first = 3;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageSpec& p = pages[i];
        const int number = first + int(i);
        kids += QByteArray::number(number) + " 0 R ";
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox " + box(p.mediaBox);
        if (!p.cropBox.isNull())
            page += " /CropBox " + box(p.cropBox);
        if (p.rotation)
            page += " /Rotate " + QByteArray::number(p.rotation);
        if (i < annots.size() && !annots[i].isEmpty())
            page += " /Annots " + annots[i];
        page += " >>";
        objects.push_back(page);
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(pages.size())) + " >>";
    for (const QByteArray& object : extra)
        objects.push_back(object);
    return pdftest::buildPdf(objects);
}

// The number the first extra object gets in document().
inline int firstExtraObject(std::size_t pageCount)
{
    return 3 + int(pageCount);
}

// A document opened from a file in dir, and a view that shows it at scale 1 with a margin of 8
// (pages one under the other, the widest one filling the view's width).
struct Fixture {
    stdfs::path path;
    std::unique_ptr<PDFDocument> document;
    std::unique_ptr<PDFView> view;

    PDFPage* page(int index) const { return document->page(index); }

    // A point of a page as shown (origin at its upper left, rotation applied, page points) in
    // view points.
    QPointF shown(int index, QPointF p) const
    {
        const QRectF r = view->pageRect(page(index));
        const double s = view->scaleFactor();
        return r.topLeft() + p * s;
    }
    // A page point (origin at the lower left of the page, PDF user space) in view points.
    QPointF fromPage(int index, QPointF p) const { return view->convertPointFromPage(p, page(index)); }
};

inline Fixture open(const stdfs::path& path, const QByteArray& bytes, double scale = 1.0)
{
    Fixture f;
    f.path = path;
    if (!pdftest::writeFile(path, bytes))
        return f;
    f.document = PDFDocument::open(path);
    if (!f.document)
        return f;
    f.view = std::make_unique<PDFView>();
    f.view->setDocument(f.document.get());
    f.view->setPageBreakMargin(8);
    f.view->setScaleFactor(scale);
    f.view->setViewSize(f.view->contentSize());
    return f;
}

// One gesture through the points: began at the first, moved through the others, ended at the
// last (a single point is a tap). Then the event loop turns once.
inline void gesture(PDFGestureRecognizerDelegate& delegate, const std::vector<QPointF>& points)
{
    if (points.empty())
        return;
    delegate.gestureBegan(points.front());
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        delegate.gestureMoved(points[i]);
    delegate.gestureEnded(points.back());
    QCoreApplication::processEvents();
}

// Points from a to b, steps segments apart (steps + 1 points).
inline std::vector<QPointF> line(QPointF a, QPointF b, int steps)
{
    std::vector<QPointF> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back(a + (b - a) * (double(i) / steps));
    return points;
}

// A path of connected lines through points.
inline QPainterPath polyline(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

// An ink annotation with one polyline path given in page points.
inline std::shared_ptr<PDFAnnotation> inkStroke(
    const std::vector<QPointF>& pagePoints, double width = 2, const QColor& color = Qt::black)
{
    const QPainterPath path = polyline(pagePoints);
    const QRectF bounds = path.controlPointRect();
    auto annotation = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
    annotation->setColor(color);
    annotation->setBorder(PDFBorder { width });
    annotation->addBezierPath(path.translated(-bounds.topLeft()));
    return annotation;
}

// Every sample point of an annotation's paths in page points.
inline std::vector<QPointF> inkPoints(const PDFAnnotation& annotation)
{
    std::vector<QPointF> points;
    for (const QPainterPath& path : annotation.paths())
        for (int i = 0; i < path.elementCount(); ++i)
            points.push_back(QPointF(path.elementAt(i).x, path.elementAt(i).y) + annotation.bounds().topLeft());
    return points;
}

inline double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The ink annotations of a page.
inline std::vector<std::shared_ptr<PDFAnnotation>> inks(const PDFPage* page)
{
    std::vector<std::shared_ptr<PDFAnnotation>> list;
    for (const auto& a : page->annotations())
        if (a->type() == QLatin1String("Ink"))
            list.push_back(a);
    return list;
}

} // namespace inktest
