// The view model (layout, scale, conversions, selection, overlay, undo manager) and the renderer
// (regions of pages from worker threads, with and without the annotations in memory).

#include "PdfTestSupport.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFRenderer.h"
#include "platform/pdf/PDFTouchRecognizer.h"
#include "platform/pdf/PDFView.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <thread>

using namespace sheaf;
using namespace pdftest;

namespace {

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

bool white(QColor c)
{
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}

// Two pages: a portrait one (200 x 400) and a landscape one shown rotated (media box 300 x 100,
// /Rotate 90, so it shows 100 wide and 300 high).
QByteArray twoPages()
{
    return buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Rotate 90 >>",
    });
}

} // namespace

class TestPdfView : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    stdfs::path dir() const { return stdfs::path(m_home.path().toStdString()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    // Boxes and rotation come from the page or the nodes above it. Laying pages out reads them all
    // in one walk of the page tree; a tree whose parents or counts do not agree is read page by
    // page, the way the pages are drawn.
    void inheritedPageGeometry_data()
    {
        QTest::addColumn<QByteArray>("thirdParent");
        QTest::addColumn<QByteArray>("innerCount");
        QTest::addColumn<QRectF>("thirdCrop");
        QTest::newRow("a plain tree") << QByteArray("1 0 R") << QByteArray("2") << QRectF(0, 0, 600, 800);
        QTest::newRow("a page naming another parent")
            << QByteArray("6 0 R") << QByteArray("2") << QRectF(10, 10, 490, 690);
        // MuPDF's lookup skips three pages at the inner node and finds no third page.
        QTest::newRow("counts that do not add up") << QByteArray("1 0 R") << QByteArray("3") << QRectF();
    }

    void inheritedPageGeometry()
    {
        QFETCH(QByteArray, thirdParent);
        QFETCH(QByteArray, innerCount);
        QFETCH(QRectF, thirdCrop);
        // 1: root pages (media 600 x 800, rotated 90); 6: inner pages (crop box) holding pages 3 and
        // 4; 5: the third page, under the root.
        const stdfs::path path = dir() / "tree.pdf";
        QVERIFY(writeFile(path,
            buildPdf({
                         "<< /Type /Pages /Kids [6 0 R 5 0 R] /Count 3 /MediaBox [0 0 600 800] /Rotate 90 >>",
                         "<< /Type /Catalog /Pages 1 0 R >>",
                         "<< /Type /Page /Parent 6 0 R >>",
                         "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 300 300] /Rotate 0 >>",
                         "<< /Type /Page /Parent " + thirdParent + " /Rotate 180 >>",
                         "<< /Type /Pages /Parent 1 0 R /Kids [3 0 R 4 0 R] /Count " + innerCount
                             + " /CropBox [10 10 500 700] >>",
                     })
                .replace("/Root 1 0 R", "/Root 2 0 R")));
        auto doc = PDFDocument::open(path);
        QVERIFY(doc);
        QCOMPARE(doc->pageCount(), 3);
        // The last page first: the walk reads them all.
        QCOMPARE(doc->page(2)->boundsForBox(PDFDisplayBox::cropBox), thirdCrop);
        if (!thirdCrop.isNull())
            QCOMPARE(doc->page(2)->rotation(), 180);
        QCOMPARE(doc->page(0)->boundsForBox(PDFDisplayBox::mediaBox), QRectF(0, 0, 600, 800));
        QCOMPARE(doc->page(0)->boundsForBox(PDFDisplayBox::cropBox), QRectF(10, 10, 490, 690));
        QCOMPARE(doc->page(0)->rotation(), 90);
        QCOMPARE(doc->page(1)->boundsForBox(PDFDisplayBox::cropBox), QRectF(10, 10, 290, 290));
        QCOMPARE(doc->page(1)->rotation(), 0);
    }

    void layoutAndConversions()
    {
        const stdfs::path path = dir() / "two.pdf";
        QVERIFY(writeFile(path, twoPages()));
        auto doc = PDFDocument::open(path);
        PDFPage* portrait = doc->page(0);
        PDFPage* rotated = doc->page(1);
        QCOMPARE(rotated->rotation(), 90);
        QCOMPARE(QSizeF(rotated->width(), rotated->height()), QSizeF(100, 300));

        PDFView view;
        QSignalSpy area(&view, &PDFView::visibleAreaChanged);
        view.setDocument(doc.get());
        view.setViewSize(QSizeF(216, 300));
        view.setPageBreakMargin(8);
        view.setAutoScales(true);
        QCOMPARE(view.scaleFactor(), 1.0); // 200 wide + 2 x 8
        QCOMPARE(view.contentSize(), QSizeF(216, 8 + 400 + 8 + 300 + 8));
        QCOMPARE(view.pageRect(portrait), QRectF(8, 8, 200, 400));
        QCOMPARE(view.pageRect(rotated), QRectF(58, 416, 100, 300)); // centred
        QVERIFY(area.count() > 0);

        // Page points have their origin at the lower left.
        QCOMPARE(view.convertPointFromPage(QPointF(0, 0), portrait), QPointF(8, 408));
        QCOMPARE(view.convertPointFromPage(QPointF(200, 400), portrait), QPointF(208, 8));
        QCOMPARE(view.convertRectFromPage(QRectF(10, 20, 30, 40), portrait), QRectF(18, 348, 30, 40));
        // The rotated page: its lower left shows at the upper left, x runs down.
        QCOMPARE(view.convertPointFromPage(QPointF(0, 0), rotated), QPointF(58, 416));
        QCOMPARE(view.convertPointFromPage(QPointF(300, 0), rotated), QPointF(58, 716));
        QCOMPARE(view.convertPointFromPage(QPointF(0, 100), rotated), QPointF(158, 416));
        for (QPointF p : { QPointF(12.5, 37.25), QPointF(290, 3) })
            QVERIFY(near(view.convertPointToPage(view.convertPointFromPage(p, rotated), rotated), p));
        QCOMPARE(view.convertRectToPage(view.convertRectFromPage(QRectF(10, 20, 30, 40), portrait), portrait),
            QRectF(10, 20, 30, 40));

        // Pages under points.
        QCOMPARE(view.pageForPoint(QPointF(100, 100), false), portrait);
        QVERIFY(!view.pageForPoint(QPointF(100, 412), false)); // between the pages
        QCOMPARE(view.pageForPoint(QPointF(100, 413), true), rotated); // 5 points below the first, 3 above the second
        QVERIFY(!view.pageForPoint(QPointF(20, 500), false)); // beside the narrow page
        QCOMPARE(view.pageForPoint(QPointF(20, 500), true), rotated);
        QCOMPARE(view.currentPage(), portrait);
        QCOMPARE(view.visiblePages(), std::vector<PDFPage*> { portrait });

        // Scrolling and scale.
        view.goToPage(rotated);
        QCOMPARE(view.contentOffset(), QPointF(0, 408));
        QCOMPARE(view.currentPage(), rotated);
        QCOMPARE(view.pageRect(rotated).top(), 8.0);
        view.setContentOffset(QPointF(-50, 1e9)); // clamped
        QCOMPARE(view.contentOffset(), QPointF(0, 724 - 300));
        view.setScaleFactor(2);
        QVERIFY(!view.autoScales());
        QCOMPARE(view.scaleFactor(), 2.0);
        QCOMPARE(view.contentSize(), QSizeF(432, 1448));
        view.setContentOffset(QPointF(0, 0));
        QCOMPARE(view.convertPointFromPage(QPointF(200, 400), portrait), QPointF(416, 16));
        QCOMPARE(view.visiblePages(), std::vector<PDFPage*> { portrait });

        // The media box of a page with a crop box.
        view.setDisplayBox(PDFDisplayBox::mediaBox);
        QCOMPARE(view.displayBox(), PDFDisplayBox::mediaBox);
        QCOMPARE(portrait->boundsForBox(PDFDisplayBox::mediaBox), QRectF(0, 0, 200, 400));

        PDFView empty;
        QVERIFY(!empty.currentPage());
        QVERIFY(!empty.pageForPoint(QPointF(1, 1), true));
    }

    void selectionAndOverlay()
    {
        const stdfs::path path = dir() / "foreign.pdf";
        QVERIFY(writeFile(path, foreignDocument()));
        auto doc = PDFDocument::open(path);
        PDFView view;
        view.setDocument(doc.get());
        view.setViewSize(QSizeF(300, 200));
        view.setScaleFactor(1);
        QSignalSpy changed(&view, &PDFView::selectionChanged);
        const auto matches = doc->findString(QStringLiteral("zebra"));
        QCOMPARE(matches.size(), std::size_t(1));
        view.setCurrentSelection(matches[0]);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view.currentSelection(), matches[0]);
        view.goToSelection(matches[0]);
        const QRectF shown = view.convertRectFromPage(matches[0].boundsForPage(doc->page(1)), doc->page(1));
        QVERIFY2(std::abs(shown.center().y() - 100) < 1, qPrintable(QString::number(shown.center().y())));
        QVERIFY(shown.left() >= 0 && shown.right() <= 300);
        QCOMPARE(view.currentPage(), doc->page(1));

        view.setContentOffset(QPointF(0, 0));
        view.scrollSelectionToVisible();
        const QRectF visible = view.convertRectFromPage(matches[0].boundsForPage(doc->page(1)), doc->page(1));
        QVERIFY(visible.top() >= 0 && visible.bottom() <= 200.001);
        QVERIFY2(
            std::abs(visible.bottom() - 200) < 1, qPrintable(QString::number(visible.bottom()))); // as little as needed
        view.clearSelection();
        QCOMPARE(changed.count(), 2);
        QVERIFY(view.currentSelection().isEmpty());

        QSignalSpy overlay(&view, &PDFView::overlayChanged);
        auto layer = std::make_shared<PDFShapeLayer>();
        view.addOverlayLayer(layer);
        QPainterPath loop;
        loop.addEllipse(QRectF(10, 10, 50, 50));
        layer->setPath(loop);
        layer->setLineDashPattern({ 4, 2 });
        QCOMPARE(overlay.count(), 3);
        QCOMPARE(view.overlayLayers().size(), std::size_t(1));
        view.removeOverlayLayer(layer.get());
        layer->setPath(QPainterPath());
        QCOMPARE(overlay.count(), 4);
        QVERIFY(view.overlayLayers().empty());

        struct Recognizer : PDFTouchRecognizer {
            void touchesBegan(const std::vector<PDFTouch>&, int) override { }
            void touchesMoved(const std::vector<PDFTouch>&) override { }
            void touchesEnded(const std::vector<PDFTouch>&) override { }
            void touchesCancelled() override { }
        } recognizer;
        view.addGestureRecognizer(&recognizer);
        view.addGestureRecognizer(&recognizer);
        QCOMPARE(view.gestureRecognizers().size(), std::size_t(1));
        view.removeGestureRecognizer(&recognizer);
        QVERIFY(view.gestureRecognizers().empty());
    }

    void undoManagerOfTheViewer()
    {
        AnnotationUndoPDFView view;
        UndoManager* own = view.undoManager();
        QVERIFY(own);
        UndoManager viewer;
        view.annotationUndoManager = &viewer;
        PDFView& base = view;
        QCOMPARE(base.undoManager(), &viewer);
        view.annotationUndoManager = nullptr;
        QCOMPARE(base.undoManager(), own);
    }

    // Regions of pages drawn from several threads at once look like the same region drawn on the
    // main thread; the annotations in memory are drawn over the page or left out, and those loaded
    // from the file are never drawn twice.
    void renderRegionsOnWorkers()
    {
        const stdfs::path path = dir() / "render.pdf";
        QVERIFY(writeFile(path, foreignDocument()));
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        // The foreign ink runs from (110,110) to (150,140): in display points (x, 792 - y).
        const QRectF region(100, 792 - 160, 120, 70);
        const PDFRenderJob with(*page, region, 2.0, true);
        const PDFRenderJob without(*page, region, 2.0, false);
        QCOMPARE(with.imageSize(), QSize(240, 140));
        const QImage reference = with.render();
        QCOMPARE(reference.size(), QSize(240, 140));
        const QPoint onStroke((130 - 100) * 2, (792 - 125 - 632) * 2); // the middle of the first segment
        QVERIFY2(reference.pixelColor(onStroke).blue() > 200 && reference.pixelColor(onStroke).red() < 200,
            qPrintable(reference.pixelColor(onStroke).name()));
        QVERIFY(white(without.render().pixelColor(onStroke)));

        std::vector<QImage> images(4);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < images.size(); ++i)
            threads.emplace_back([&, i] { images[i] = with.render(); });
        for (auto& thread : threads)
            thread.join();
        for (const QImage& image : images)
            QCOMPARE(image, reference);

        // A job keeps what it took: later edits and even closing the document do not touch it.
        page->removeAnnotation(page->annotations()[0]);
        const PDFRenderJob after(*page, region, 2.0, true);
        QVERIFY(white(after.render().pixelColor(onStroke)));
        doc.reset();
        QCOMPARE(with.render(), reference);

        QVERIFY(PDFRenderJob().render().isNull());
    }

    // Zooming around a point keeps the content under it in place; fit width is what autoScales keeps.
    void zoomAroundAPoint()
    {
        const stdfs::path path = dir() / "zoom.pdf";
        QVERIFY(writeFile(path, twoPages()));
        auto doc = PDFDocument::open(path);
        PDFView view;
        QCOMPARE(view.fitWidthScaleFactor(), 1.0); // no document
        view.setDocument(doc.get());
        view.setViewSize(QSizeF(432, 300));
        view.setAutoScales(true);
        QCOMPARE(view.fitWidthScaleFactor(), 2.0);
        QCOMPARE(view.scaleFactor(), 2.0);
        PDFPage* page = doc->page(0);
        const QPointF anchor(100, 150);
        const QPointF under = view.convertPointToPage(anchor, page);
        view.setScaleFactor(5, anchor);
        QVERIFY(!view.autoScales());
        QCOMPARE(view.scaleFactor(), 5.0);
        QVERIFY(near(view.convertPointFromPage(under, page), anchor));
        QCOMPARE(view.fitWidthScaleFactor(), 2.0);
        // Near the top left corner the content cannot follow: the offset stays within it.
        view.setScaleFactor(2, QPointF(0, 0));
        view.setScaleFactor(6, QPointF(400, 290));
        const QPointF corner = view.convertPointToPage(QPointF(400, 290), page);
        view.setScaleFactor(2.5, QPointF(400, 290));
        QVERIFY(near(view.convertPointFromPage(corner, page), QPointF(400, 290)));
        view.setScaleFactor(qQNaN(), QPointF(1, 1));
        QCOMPARE(view.scaleFactor(), 2.5);
    }

    // A page's content is read once and drawn in any region at any scale from several threads: the
    // same pixels as a render job without the edited annotations. A write that stores edited
    // annotations in the file makes the content out of date (it would draw them twice).
    void pageContentForTiles()
    {
        const stdfs::path path = dir() / "content.pdf";
        QVERIFY(writeFile(path, foreignDocument()));
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        const PDFPageContent content(*page);
        QVERIFY(content.isValid());
        QCOMPARE(content.size(), QSizeF(612, 792));
        QVERIFY(!content.isRecorded());
        const QRectF region(100, 792 - 160, 120, 70); // around the foreign ink
        const QImage reference = PDFRenderJob(*page, region, 2.0, false).render();
        std::vector<QImage> images(4);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < images.size(); ++i)
            threads.emplace_back([&, i] { images[i] = content.render(region, 2.0); });
        for (auto& thread : threads)
            thread.join();
        QVERIFY(content.isRecorded());
        for (const QImage& image : images) {
            QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(image.convertToFormat(QImage::Format_RGB888), reference);
        }
        // The text of the page is there: something else than white in the first line's region.
        const QImage text = content.render(QRectF(72, 792 - 712, 80, 20), 1.0);
        QVERIFY(std::any_of(text.constBits(), text.constBits() + text.sizeInBytes(), [](uchar b) { return b < 128; }));

        PDFRenderCancellation cancellation;
        QVERIFY(!cancellation.isCancelled());
        cancellation.cancel();
        QVERIFY(cancellation.isCancelled());
        QVERIFY(content.render(region, 2.0, &cancellation).isNull());
        QVERIFY(content.render(QRectF(), 2.0).isNull());
        QVERIFY(content.render(region, 1e6).isNull()); // far beyond the pixel limit
        QVERIFY(PDFPageContent().render(region, 1.0).isNull());

        // A new stroke is drawn by whoever shows the page; once written, the file holds it too.
        QVERIFY(content.matches(*page));
        auto stroke = std::make_shared<PDFAnnotation>(QRectF(300, 300, 100, 100), PDFAnnotationSubtype::ink);
        stroke->setColor(Qt::red);
        stroke->setBorder(PDFBorder { 8 });
        QPainterPath line;
        line.moveTo(0, 50);
        line.lineTo(100, 50);
        stroke->addBezierPath(line);
        page->addAnnotation(stroke);
        QVERIFY(content.matches(*page));
        QVERIFY(doc->write(dir() / "content-written.pdf"));
        QVERIFY(!content.matches(*page));
        const PDFPageContent again(*page);
        QVERIFY(again.matches(*page));
        const QImage onStroke = again.render(QRectF(340, 792 - 355, 10, 10), 1.0);
        QVERIFY(white(onStroke.pixelColor(5, 5)));
        QVERIFY(!white(PDFRenderJob(*page, QRectF(340, 792 - 355, 10, 10), 1.0, true).render().pixelColor(5, 5)));

        // Content outlives its document.
        doc.reset();
        QCOMPARE(content.render(region, 2.0).convertToFormat(QImage::Format_RGB888), reference);
    }

    // Observers hear of every annotation change of the document's pages, for as long as their
    // registration lives; a registration may outlive the document.
    void annotationObservers()
    {
        const stdfs::path path = dir() / "observed.pdf";
        QVERIFY(writeFile(path, textDocument(2)));
        auto doc = PDFDocument::open(path);
        struct Observer : PDFAnnotationObserver {
            std::vector<int> pages;
            void annotationsDidChange(PDFPage& page) override { pages.push_back(page.index()); }
        } observer;
        auto registration = doc->observeAnnotations(&observer);
        auto twice = doc->observeAnnotations(&observer);
        auto mark = std::make_shared<PDFAnnotation>(QRectF(10, 10, 50, 20), PDFAnnotationSubtype::highlight);
        doc->page(1)->addAnnotation(mark);
        mark->setColor(Qt::yellow);
        doc->page(1)->removeAnnotation(mark);
        mark->setColor(Qt::red); // off the page: nothing to tell
        QCOMPARE(observer.pages, (std::vector<int> { 1, 1, 1 }));
        doc->page(0)->addAnnotation(mark);
        mark->setBounds(QRectF(0, 0, 5, 5));
        QCOMPARE(observer.pages, (std::vector<int> { 1, 1, 1, 0, 0 }));
        twice = {}; // an empty registration: the observer was registered already
        mark->setBounds(QRectF(0, 0, 6, 6));
        QCOMPARE(observer.pages.size(), std::size_t(6));
        auto moved = std::move(registration);
        registration = {};
        mark->setBounds(QRectF(0, 0, 7, 7));
        QCOMPARE(observer.pages.size(), std::size_t(7));
        moved = {};
        mark->setBounds(QRectF(0, 0, 8, 8));
        QCOMPARE(observer.pages.size(), std::size_t(7));
        auto late = doc->observeAnnotations(&observer);
        doc.reset();
    }

    void viewRendersWhatItShows()
    {
        const stdfs::path path = dir() / "two-render.pdf";
        QVERIFY(writeFile(path, twoPages()));
        auto doc = PDFDocument::open(path);
        PDFView view;
        view.setDocument(doc.get());
        view.setViewSize(QSizeF(216, 300));
        view.setAutoScales(true);
        auto mark = std::make_shared<PDFAnnotation>(QRectF(0, 0, 300, 20), PDFAnnotationSubtype::highlight);
        mark->setColor(QColor(255, 0, 0));
        doc->page(1)->addAnnotation(mark); // along the bottom edge of the media box: the left edge as shown
        const PDFRenderJob job = view.renderJob(doc->page(1), view.pageRect(doc->page(1)), 2.0);
        QVERIFY(job.isValid());
        QCOMPARE(job.imageSize(), QSize(200, 600));
        const QImage image = job.render();
        QCOMPARE(image.size(), QSize(200, 600));
        QVERIFY(image.pixelColor(10, 300).red() > 200 && image.pixelColor(10, 300).green() < 50);
        QVERIFY(white(image.pixelColor(190, 300)));
        QVERIFY(!view.renderJob(doc->page(1), QRectF(0, 0, 10, 10)).isValid()); // not on that page
    }
};

QTEST_GUILESS_MAIN(TestPdfView)
#include "test_pdfview.moc"
