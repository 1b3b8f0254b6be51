#pragma once

// A page view in a real window over a real document, the documents the page view tests draw, and
// a touch recognizer that records what it is told.

#include "../platform/PdfTestSupport.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFTouchRecognizer.h"
#include "platform/pdf/PDFView.h"
#include "viewer/qml/PageView.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

namespace pageviewtest {

using namespace sheaf;
using pdftest::buildPdf;
using pdftest::stream;

// The colour of the block on page i.
inline QColor blockColour(int i)
{
    return QColor::fromHsv((i * 47) % 360, 200, 220);
}

inline QByteArray colour(const QColor& c)
{
    return QByteArray::number(c.redF(), 'f', 3) + ' ' + QByteArray::number(c.greenF(), 'f', 3) + ' '
        + QByteArray::number(c.blueF(), 'f', 3);
}

// How a page of the geometry document is laid out; every kind shows 200 x 300 points.
enum class Geometry { plain, rotated90, rotated270, cropped };

// The content of a page whose shown area starts at (x0, y0) of its media box (lower left, in the
// page's own unrotated axes): a coloured block near the lower left, a black bar near the top and
// three lines of text.
inline QByteArray pageContent(int i, double x0, double y0, bool landscape)
{
    const double w = landscape ? 300 : 200;
    const double h = landscape ? 200 : 300;
    auto n = [](double v) { return QByteArray::number(v, 'f', 2); };
    QByteArray content = "q " + colour(blockColour(i)) + " rg " + n(x0 + 20) + ' ' + n(y0 + 20) + " 160 100 re f Q\n";
    content += "q 0 0 0 rg " + n(x0 + 10) + ' ' + n(y0 + h - 20) + ' ' + n(w - 20) + " 6 re f Q\n";
    content += "BT /F1 12 Tf 1 0 0 1 " + n(x0 + 20) + ' ' + n(y0 + h - 50) + " Tm (page " + QByteArray::number(i)
        + " begins here) Tj 1 0 0 1 " + n(x0 + 20) + ' ' + n(y0 + h - 70) + " Tm (a needle in it) Tj 1 0 0 1 "
        + n(x0 + 20) + ' ' + n(y0 + h - 90) + " Tm (lorem ipsum dolor sit amet) Tj ET\n";
    return content;
}

// pages pages of 200 x 300 points laid out as kinds says in turn (plain when empty).
inline QByteArray pagesDocument(int pages, const std::vector<Geometry>& kinds = {})
{
    std::vector<QByteArray> objects
        = { "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const Geometry kind = kinds.empty() ? Geometry::plain : kinds[std::size_t(i) % kinds.size()];
        const int number = int(objects.size()) + 1;
        kids += QByteArray::number(number) + " 0 R ";
        QByteArray box;
        QByteArray content;
        switch (kind) {
        case Geometry::plain:
            box = "/MediaBox [0 0 200 300]";
            content = pageContent(i, 0, 0, false);
            break;
        case Geometry::rotated90:
        case Geometry::rotated270:
            // Landscape in its own axes, shown upright as 200 x 300.
            box = "/MediaBox [0 0 300 200] /Rotate " + QByteArray(kind == Geometry::rotated90 ? "90" : "270");
            content = pageContent(i, 0, 0, true);
            break;
        case Geometry::cropped:
            box = "/MediaBox [0 0 400 500] /CropBox [50 80 250 380]";
            content = "q 0.2 0.2 0.2 rg 0 0 400 500 re f Q\nq 1 1 1 rg 50 80 200 300 re f Q\n"
                + pageContent(i, 50, 80, false);
            break;
        }
        objects.push_back("<< /Type /Page /Parent 2 0 R " + box + " /Resources << /Font << /F1 3 0 R >> >> /Contents "
            + QByteArray::number(number + 1) + " 0 R >>");
        objects.push_back(stream("", content));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return buildPdf(objects);
}

// An ink stroke of width points through points (page points).
inline std::shared_ptr<PDFAnnotation> inkStroke(const std::vector<QPointF>& points, const QColor& colour, double width)
{
    QRectF bounds;
    for (const QPointF& p : points)
        bounds = bounds.united(QRectF(p, QSizeF(0.001, 0.001)));
    auto annotation = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
    annotation->setColor(colour);
    annotation->setBorder(PDFBorder { width });
    QPainterPath path;
    path.moveTo(points.front() - bounds.topLeft());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i] - bounds.topLeft());
    annotation->addBezierPath(path);
    return annotation;
}

// A window with a page view filling it over a view model.
struct ViewerWindow {
    std::unique_ptr<PDFDocument> document;
    PDFView view;
    QQuickWindow window;
    PageView* item = nullptr;

    explicit ViewerWindow(QSize size)
    {
        window.resize(size);
        item = new PageView(window.contentItem());
        item->setSize(size);
        view.setAutoScales(true);
        item->setPdfView(&view);
    }
    ~ViewerWindow()
    {
        view.setDocument(nullptr);
        delete item;
    }

    bool open(const std::filesystem::path& path)
    {
        document = PDFDocument::open(path);
        view.setDocument(document.get());
        return document != nullptr;
    }
    bool show()
    {
        window.show();
        item->forceActiveFocus();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The next frame on screen, synchronised with the items after this call (with a render thread
    // of its own, a frame already under way may show an earlier state).
    bool frame()
    {
        std::atomic<bool> synced { false };
        std::atomic<bool> shown { false };
        const auto a = QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window, [&] { synced = true; }, Qt::DirectConnection);
        const auto b = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [&] { shown = synced.load(); }, Qt::DirectConnection);
        window.update();
        QElapsedTimer clock;
        clock.start();
        while (!shown && clock.elapsed() < 10000)
            QTest::qWait(1);
        QObject::disconnect(a);
        QObject::disconnect(b);
        return shown;
    }
    // Lets the view draw until nothing on screen can be drawn better and a frame shows it.
    bool settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (!item->isRendering() && frame() && !item->isRendering())
                return true;
            QTest::qWait(2);
        }
        return false;
    }
    QImage grab() { return window.grabWindow().convertToFormat(QImage::Format_RGB32); }
    QPoint viewPoint(int page, const QPointF& pagePoint) const
    {
        return view.convertPointFromPage(pagePoint, document->page(page)).toPoint();
    }
};

// How far apart two colours are: the largest difference of a channel.
inline int distance(const QColor& a, const QColor& b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

// Records what the page view tells it. It takes part in every sequence (unless declining), begins
// with exactly one touch and fails when more come, as a one-finger drawing tool does.
struct RecordingRecognizer : PDFTouchRecognizer {
    bool declines = false;
    bool failOnMove = false;
    QStringList calls;
    std::vector<QPointF> points;

    bool shouldReceiveTouch(const PDFTouch& touch) override
    {
        calls << QStringLiteral("offered");
        points.push_back(touch.location);
        return !declines;
    }
    void touchesBegan(const std::vector<PDFTouch>& touches, int touchCount) override
    {
        if (touchCount != 1) {
            calls << QStringLiteral("failed");
            setState(State::failed);
            return;
        }
        calls << QStringLiteral("began");
        points.push_back(touches.front().location);
        setState(State::began);
    }
    void touchesMoved(const std::vector<PDFTouch>& touches) override
    {
        if (failOnMove) {
            calls << QStringLiteral("failed");
            setState(State::failed);
            return;
        }
        if (calls.isEmpty() || calls.back() != QLatin1String("moved"))
            calls << QStringLiteral("moved");
        points.push_back(touches.front().location);
        setState(State::changed);
    }
    void touchesEnded(const std::vector<PDFTouch>& touches) override
    {
        calls << QStringLiteral("ended");
        points.push_back(touches.front().location);
        setState(State::ended);
    }
    void touchesCancelled() override
    {
        calls << QStringLiteral("cancelled");
        setState(State::cancelled);
    }
};

// Draws a stroke as the ink engine does: an ink annotation added to the page under the first touch,
// its path growing by one segment at each move.
struct StrokeRecognizer : PDFTouchRecognizer {
    PDFView* view = nullptr;
    std::shared_ptr<PDFAnnotation> stroke;
    PDFPage* page = nullptr;
    std::vector<QPointF> points; // page points

    explicit StrokeRecognizer(PDFView* v)
        : view(v)
    { }
    void rebuild()
    {
        QRectF bounds;
        for (const QPointF& p : points)
            bounds = bounds.united(QRectF(p, QSizeF(0.001, 0.001)));
        QPainterPath path;
        path.moveTo(points.front() - bounds.topLeft());
        for (std::size_t i = 1; i < points.size(); ++i)
            path.lineTo(points[i] - bounds.topLeft());
        if (!stroke->paths().empty())
            stroke->removeBezierPath(stroke->paths().front());
        stroke->setBounds(bounds);
        stroke->addBezierPath(path);
    }
    void touchesBegan(const std::vector<PDFTouch>& touches, int touchCount) override
    {
        page = touchCount == 1 ? view->pageForPoint(touches.front().location, false) : nullptr;
        if (!page) {
            setState(State::failed);
            return;
        }
        points = { view->convertPointToPage(touches.front().location, page) };
        stroke = std::make_shared<PDFAnnotation>(QRectF(points.front(), QSizeF(0.001, 0.001)), PDFAnnotationSubtype::ink);
        stroke->setColor(QColor(20, 20, 200));
        stroke->setBorder(PDFBorder { 3 });
        page->addAnnotation(stroke);
        rebuild();
        setState(State::began);
    }
    void touchesMoved(const std::vector<PDFTouch>& touches) override
    {
        points.push_back(view->convertPointToPage(touches.front().location, page));
        rebuild();
        setState(State::changed);
    }
    void touchesEnded(const std::vector<PDFTouch>&) override { setState(State::ended); }
    void touchesCancelled() override
    {
        page->removeAnnotation(stroke);
        setState(State::cancelled);
    }
};

} // namespace pageviewtest
