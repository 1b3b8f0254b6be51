// The page view in a real window over real documents: what it draws (compared with the renderer's
// own picture of the same pages, rotated and cropped ones included), scrolling and zooming by
// every means, previews before sharp tiles, the memory budget, annotation changes that draw no page
// content again, and the pointer input: recognizers first, then dragging, flinging, pinching and
// text selection.

#include "PageViewTestSupport.h"
#include "ink/InkTool.h"
#include "ink/PDFDrawer.h"
#include "ink/PDFGestureRecognizer.h"
#include "platform/undo/UndoManager.h"
#include "viewer/qml/PageViewCache.h"

#include <QPointingDevice>
#include <QTemporaryDir>

using namespace sheaf;
using namespace pageviewtest;
namespace stdfs = std::filesystem;

Q_DECLARE_METATYPE(Geometry)

class TestPageView : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QPointingDevice* m_touchscreen = nullptr;

    stdfs::path write(const QString& name, const QByteArray& bytes)
    {
        const stdfs::path path = stdfs::path(m_home.path().toStdString()) / name.toStdString();
        return pdftest::writeFile(path, bytes) ? path : stdfs::path();
    }

    void wheel(ViewerWindow& w, const QPoint& at, const QPoint& angle, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(at, w.window.mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
            false);
        QCoreApplication::sendEvent(&w.window, &event);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
        // Every move reaches the item as it happens, as in the application (the scene otherwise
        // merges the moves of a frame into one, delivered just before the frame).
        qputenv("QML_NO_TOUCH_COMPRESSION", "1");
        m_touchscreen = QTest::createTouchDevice();
    }

    // The pages lie one under the other, each drawn where the model places it and looking as the
    // renderer draws it (content, the file's other annotations and ours), at the page width and
    // zoomed in, on rotated and cropped pages alike.
    void showsWhatTheRendererDraws_data()
    {
        QTest::addColumn<Geometry>("geometry");
        QTest::addColumn<double>("zoom");
        QTest::newRow("plain") << Geometry::plain << 1.0;
        QTest::newRow("plain, zoomed in") << Geometry::plain << 3.0;
        QTest::newRow("rotated 90") << Geometry::rotated90 << 1.0;
        QTest::newRow("rotated 270, zoomed in") << Geometry::rotated270 << 2.5;
        QTest::newRow("cropped") << Geometry::cropped << 1.0;
        QTest::newRow("cropped, zoomed in") << Geometry::cropped << 4.0;
    }
    void showsWhatTheRendererDraws()
    {
        QFETCH(Geometry, geometry);
        QFETCH(double, zoom);
        ViewerWindow w(QSize(432, 700));
        QVERIFY(w.open(write(QStringLiteral("geometry.pdf"), pagesDocument(4, { geometry }))));
        PDFPage* page = w.document->page(1);
        // A stroke across the page's block, in page points, whatever the page's axes.
        const QRectF shown(QPointF(20, 180), QPointF(180, 280)); // the block, in points of the page as shown
        const QTransform toPage = page->transformForBox(PDFDisplayBox::cropBox).inverted();
        page->addAnnotation(inkStroke({ toPage.map(shown.topLeft()), toPage.map(shown.center()),
                                          toPage.map(QPointF(shown.right(), shown.top() + 10)) },
            QColor(20, 20, 160), 4));
        QVERIFY(w.show());
        w.item->goToPage(1);
        if (zoom != 1.0)
            w.item->zoomBy(zoom, w.view.convertPointFromPage(toPage.map(shown.center()), page));
        QVERIFY(w.settle());
        QCOMPARE(w.item->shownDetail(1), PageView::PageDetail::sharp);

        const double scale = w.item->scaleFactor();
        QCOMPARE(scale, 2.0 * zoom); // fit width: 200 points + 2 x 8 over 432 pixels
        const QImage screen = w.grab();
        const QImage reference = w.document->renderPage(1, scale).convertToFormat(QImage::Format_RGB32);
        const QRectF rect = w.view.pageRect(page);
        const QRect visible = rect.toAlignedRect().intersected(QRect(QPoint(0, 0), screen.size()));
        QVERIFY(visible.width() > 100 && visible.height() > 100);
        // Every pixel of the page in view is within a few levels of the renderer's.
        qint64 total = 0;
        int worst = 0;
        for (int y = visible.top(); y <= visible.bottom(); ++y) {
            for (int x = visible.left(); x <= visible.right(); ++x) {
                const QPoint at(x - int(std::round(rect.left())), y - int(std::round(rect.top())));
                if (!reference.rect().contains(at))
                    continue;
                const int d = distance(screen.pixelColor(x, y), reference.pixelColor(at));
                total += d;
                worst = std::max(worst, d);
            }
        }
        const double mean = double(total) / (double(visible.width()) * visible.height());
        QVERIFY2(mean < 1.5, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
        QVERIFY2(worst < 100, qPrintable(QStringLiteral("worst difference %1").arg(worst)));
        // Between the pages lies the background.
        if (zoom == 1.0) {
            const QRectF next = w.view.pageRect(w.document->page(2));
            const int gap = int((rect.bottom() + next.top()) / 2);
            if (gap > 0 && gap < screen.height())
                QCOMPARE(screen.pixelColor(200, gap), w.item->backgroundColor());
        }
    }

    // Wheel, keys and the scroll bar's properties scroll; the current page follows.
    void scrolls()
    {
        ViewerWindow w(QSize(432, 500));
        QVERIFY(w.open(write(QStringLiteral("scroll.pdf"), pagesDocument(8))));
        QVERIFY(w.show());
        QSignalSpy viewport(w.item, &PageView::viewportChanged);
        QSignalSpy current(w.item, &PageView::currentPageIndexChanged);
        QCOMPARE(w.item->pageCount(), 8);
        QCOMPARE(w.item->contentWidth(), 432.0);
        QCOMPARE(w.item->contentHeight(), (8 + 8 * 308) * 2.0);
        QCOMPARE(w.item->contentY(), 0.0);
        QCOMPARE(w.item->currentPageIndex(), 0);

        wheel(w, QPoint(200, 200), QPoint(0, -240)); // two notches down
        QCOMPARE(w.item->contentY(), 120.0);
        wheel(w, QPoint(200, 200), QPoint(0, 120));
        QCOMPARE(w.item->contentY(), 60.0);
        QVERIFY(viewport.count() >= 2);

        QTest::keyClick(&w.window, Qt::Key_PageDown);
        QCOMPARE(w.item->contentY(), 60.0 + 460);
        QTest::keyClick(&w.window, Qt::Key_Down);
        QCOMPARE(w.item->contentY(), 60.0 + 460 + 40);
        QTest::keyClick(&w.window, Qt::Key_PageUp);
        QCOMPARE(w.item->contentY(), 60.0 + 40);
        QTest::keyClick(&w.window, Qt::Key_End);
        QCOMPARE(w.item->contentY(), w.item->contentHeight() - 500);
        QCOMPARE(w.item->currentPageIndex(), 7);
        QVERIFY(current.count() > 0);
        QTest::keyClick(&w.window, Qt::Key_Home);
        QCOMPARE(w.item->contentY(), 0.0);
        QTest::keyClick(&w.window, Qt::Key_Up); // at the top already
        QCOMPARE(w.item->contentY(), 0.0);
        QTest::keyClick(&w.window, Qt::Key_Right); // the content is no wider than the view
        QCOMPARE(w.item->contentX(), 0.0);

        // What a scroll bar does: it sets contentY, kept within the content.
        w.item->setProperty("contentY", 1500.0);
        QCOMPARE(w.item->contentY(), 1500.0);
        QCOMPARE(w.item->currentPageIndex(), 2); // 1500 + 250 lies on the third page
        w.item->setContentY(-20);
        QCOMPARE(w.item->contentY(), 0.0);
        // Not interactive: the wheel and the keys leave the pages where they are.
        w.item->setInteractive(false);
        wheel(w, QPoint(200, 200), QPoint(0, -240));
        QTest::keyClick(&w.window, Qt::Key_PageDown);
        QCOMPARE(w.item->contentY(), 0.0);
        w.item->setInteractive(true);
        w.item->goToPage(5);
        QCOMPARE(w.item->currentPageIndex(), 5);
        QCOMPARE(w.view.pageRect(w.document->page(5)).top(), 16.0);
        QVERIFY(w.settle());
        QCOMPARE(w.item->shownPages().front(), 5);
    }

    // Zoom runs from the page width to 800 %, around the pointer or the middle of the view, by
    // Ctrl+wheel, the keys and the item's operations; the width follows the window while it fits.
    void zooms()
    {
        ViewerWindow w(QSize(432, 500));
        QVERIFY(w.open(write(QStringLiteral("zoom.pdf"), pagesDocument(3))));
        QVERIFY(w.show());
        QCOMPARE(w.item->minimumScaleFactor(), 2.0);
        QCOMPARE(w.item->maximumScaleFactor(), 8.0);
        QVERIFY(w.item->fitsWidth());
        PDFPage* page = w.document->page(0);

        const QPoint pointer(300, 120);
        const QPointF under = w.view.convertPointToPage(pointer, page);
        wheel(w, pointer, QPoint(0, 120), Qt::ControlModifier);
        QCOMPARE(w.item->scaleFactor(), 2.4);
        QVERIFY(!w.item->fitsWidth());
        QVERIFY((w.view.convertPointFromPage(under, page) - QPointF(pointer)).manhattanLength() < 1e-6);
        QVERIFY(w.item->contentWidth() > 432);

        QTest::keyClick(&w.window, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w.item->scaleFactor(), 3.0);
        QTest::keyClick(&w.window, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(w.item->scaleFactor(), 3.75);
        QTest::keyClick(&w.window, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(w.item->scaleFactor(), 3.0);
        w.item->zoomBy(100, QPointF(10, 10));
        QCOMPARE(w.item->scaleFactor(), 8.0);
        QTest::keyClick(&w.window, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w.item->scaleFactor(), 8.0);
        // Scrolled sideways at 800 %.
        QTest::keyClick(&w.window, Qt::Key_Right);
        QVERIFY(w.item->contentX() > 0);
        QTest::keyClick(&w.window, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(w.item->fitsWidth());
        QCOMPARE(w.item->scaleFactor(), 2.0);
        QCOMPARE(w.item->contentX(), 0.0);
        w.item->zoomBy(0.01, QPointF(10, 10));
        QCOMPARE(w.item->scaleFactor(), 2.0);

        // The width follows the window; a zoom the new width passes gives way to the width.
        w.window.resize(648, 500);
        w.item->setSize(QSizeF(648, 500));
        QCOMPARE(w.item->scaleFactor(), 3.0);
        w.item->zoomBy(1.2, QPointF(100, 100));
        QCOMPARE(w.item->scaleFactor(), 3.6);
        w.window.resize(864, 500);
        w.item->setSize(QSizeF(864, 500));
        QVERIFY(w.item->fitsWidth());
        QCOMPARE(w.item->scaleFactor(), 4.0);
        w.item->setScaleFactor(20);
        QCOMPARE(w.item->scaleFactor(), 8.0);
        QVERIFY(w.settle());
        QCOMPARE(w.item->shownDetail(w.item->shownPages().front()), PageView::PageDetail::sharp);
    }

    // A page's first picture is its preview; sharp tiles only follow it.
    void previewBeforeTiles()
    {
        const stdfs::path path = write(QStringLiteral("preview.pdf"), pagesDocument(3));
        auto document = PDFDocument::open(path);
        pageview::PageViewCache cache;
        cache.setDocument(document.get());
        std::vector<QString> order;
        QObject::connect(&cache, &pageview::PageViewCache::picturesChanged, [&] {
            const auto* page = cache.page(0);
            if (!page)
                return;
            if (page->preview.picture.isValid() && std::find(order.begin(), order.end(), "preview") == order.end())
                order.push_back(QStringLiteral("preview"));
            for (const auto& grid : page->grids) {
                for (const auto& tile : grid->tiles) {
                    if (tile.picture.isValid() && std::find(order.begin(), order.end(), "tile") == order.end())
                        order.push_back(QStringLiteral("tile"));
                }
            }
        });
        pageview::ViewRequest request;
        request.scale = 6; // 1200 x 1800 pixels: 3 x 4 tiles
        request.previewScale = 0.5;
        request.pages.push_back({ document->page(0), QRectF(0, 0, 200, 300), QRectF(0, 0, 200, 300), 0 });
        cache.request(request);
        QTRY_COMPARE(cache.renderCount(), 13);
        QCOMPARE(order, (std::vector<QString> { QStringLiteral("preview"), QStringLiteral("tile") }));
        const auto* page = cache.page(0);
        QCOMPARE(page->preview.picture.rect, QRectF(0, 0, 200, 300));
        QCOMPARE(page->grids.size(), std::size_t(1));
        QCOMPARE(page->grids.front()->columns, 3);
        QCOMPARE(page->grids.front()->rows, 4);
        QCOMPARE(page->grids.front()->at(2, 3).picture.rect, QRectF(1024 / 6.0, 1536 / 6.0, 176 / 6.0, 264 / 6.0));
        // The preview is a small picture of the whole page; tiles are the size of the grid.
        QCOMPARE(page->preview.picture.bytes, std::int64_t(100 * 150 * 4));
        QCOMPARE(page->grids.front()->at(0, 0).picture.bytes, std::int64_t(512 * 512 * 4));
        cache.setDocument(nullptr);
    }

    // While two fingers zoom, nothing is drawn at the changing scale: the page shows its preview and
    // the tiles it had, stretched. Once the fingers lift, sharp tiles at the new scale replace them.
    void pinchShowsStretchedPicturesThenSharpOnes()
    {
        ViewerWindow w(QSize(432, 600));
        QVERIFY(w.open(write(QStringLiteral("pinch.pdf"), pagesDocument(3))));
        QVERIFY(w.show());
        QVERIFY(w.settle());
        QCOMPARE(w.item->shownDetail(0), PageView::PageDetail::sharp);
        const int renders = w.item->renderCount();
        PDFPage* page = w.document->page(0);
        const QPointF centre(216, 300);
        const QPointF under = w.view.convertPointToPage(centre, page);

        QTest::touchEvent(&w.window, m_touchscreen).press(1, QPoint(166, 300)).press(2, QPoint(266, 300));
        QTest::touchEvent(&w.window, m_touchscreen).move(1, QPoint(116, 300)).move(2, QPoint(316, 300));
        QVERIFY(w.item->isMoving());
        QCOMPARE(w.item->scaleFactor(), 4.0); // the fingers spread from 100 to 200 apart
        QVERIFY((w.view.convertPointFromPage(under, page) - centre).manhattanLength() < 1e-6);
        QTest::touchEvent(&w.window, m_touchscreen).move(1, QPoint(106, 300)).move(2, QPoint(306, 300));
        QVERIFY((w.view.convertPointFromPage(under, page) - QPointF(206, 300)).manhattanLength() < 1e-6);
        QVERIFY(w.frame());
        QVERIFY(w.frame());
        QCOMPARE(w.item->shownDetail(0), PageView::PageDetail::preview);
        QCOMPARE(w.item->renderCount(), renders);
        QVERIFY(w.item->isRendering());

        QTest::touchEvent(&w.window, m_touchscreen).release(1, QPoint(106, 300)).release(2, QPoint(306, 300));
        QVERIFY(!w.item->isMoving());
        QVERIFY(w.settle());
        QCOMPARE(w.item->shownDetail(0), PageView::PageDetail::sharp);
        QVERIFY(w.item->renderCount() > renders);
    }

    // Zoomed in and moved all over a page, the pictures stay within the budget, except for what is
    // in view; a part dropped earlier is drawn again when it comes back.
    void dropsPicturesOutOfViewUnderTheBudget()
    {
        ViewerWindow w(QSize(432, 432));
        QVERIFY(w.open(write(QStringLiteral("budget.pdf"), pagesDocument(4))));
        const qint64 budget = 3 << 20;
        w.item->setMemoryBudget(budget);
        QCOMPARE(w.item->memoryBudget(), budget);
        QVERIFY(w.show());
        w.item->zoomBy(4, QPointF(0, 0)); // 8 pixels a point: 1600 x 2400 pixels a page
        // In view at most 2 x 2 tiles of 1 MiB, and the 4 previews of a quarter MiB... the view
        // needs less than 5 MiB.
        const qint64 inView = 5 << 20;
        for (int step = 0; step < 6; ++step) {
            QVERIFY(w.settle());
            QCOMPARE(w.item->shownDetail(w.item->shownPages().front()), PageView::PageDetail::sharp);
            QVERIFY2(w.item->pictureBytes() <= std::max(budget, inView),
                qPrintable(QString::number(w.item->pictureBytes())));
            w.item->scrollBy(step % 2 ? -400 : 700, 500);
        }
        const int renders = w.item->renderCount();
        w.item->setContentX(0);
        w.item->setContentY(0);
        QVERIFY(w.settle());
        QVERIFY(w.item->renderCount() > renders);
        QCOMPARE(w.item->shownDetail(0), PageView::PageDetail::sharp);
    }

    // The recognizers attached to the model get one pointer (the mouse or one finger) before the
    // item: while one holds the sequence, nothing scrolls or selects. Two fingers make a one-touch
    // recognizer fail, and they scroll and zoom. A recognizer that declines or fails leaves the
    // sequence to the item.
    void recognizersGetOnePointer_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("declines");
        QTest::addColumn<bool>("failOnMove");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("scrolls");
        const QStringList drawn = { "offered", "began", "moved", "ended" };
        QTest::newRow("mouse") << "mouse" << false << false << drawn << false;
        QTest::newRow("one finger") << "finger" << false << false << drawn << false;
        QTest::newRow("two fingers") << "fingers" << false << false << QStringList { "offered", "began", "failed" }
                                     << true;
        QTest::newRow("declined") << "finger" << true << false << QStringList { "offered" } << true;
        QTest::newRow("failing on the first move")
            << "finger" << false << true << QStringList { "offered", "began", "failed" } << true;
    }
    void recognizersGetOnePointer()
    {
        QFETCH(QString, input);
        QFETCH(bool, declines);
        QFETCH(bool, failOnMove);
        QFETCH(QStringList, calls);
        QFETCH(bool, scrolls);
        ViewerWindow w(QSize(432, 500));
        QVERIFY(w.open(write(QStringLiteral("recognized.pdf"), pagesDocument(4))));
        RecordingRecognizer recognizer;
        recognizer.declines = declines;
        recognizer.failOnMove = failOnMove;
        w.view.addGestureRecognizer(&recognizer);
        QVERIFY(w.show());
        w.item->setContentY(200);

        if (input == QLatin1String("mouse")) {
            QTest::mousePress(&w.window, Qt::LeftButton, {}, QPoint(100, 300));
            for (int y = 290; y >= 200; y -= 30)
                QTest::mouseMove(&w.window, QPoint(100, y));
            QTest::mouseRelease(&w.window, Qt::LeftButton, {}, QPoint(100, 200));
        } else if (input == QLatin1String("finger")) {
            QTest::touchEvent(&w.window, m_touchscreen).press(0, QPoint(100, 300));
            for (int y = 290; y >= 200; y -= 30)
                QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(100, y));
            QTest::touchEvent(&w.window, m_touchscreen).release(0, QPoint(100, 200));
        } else {
            QTest::touchEvent(&w.window, m_touchscreen).press(0, QPoint(100, 300));
            QTest::touchEvent(&w.window, m_touchscreen).stationary(0).press(1, QPoint(200, 300));
            QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(100, 200)).move(1, QPoint(200, 200));
            QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(80, 150)).move(1, QPoint(220, 150));
            QTest::touchEvent(&w.window, m_touchscreen).release(0, QPoint(80, 150)).release(1, QPoint(220, 150));
        }
        QCOMPARE(recognizer.calls, calls);
        // Locations are view points.
        QCOMPARE(recognizer.points.front(), QPointF(100, 300));
        if (calls.contains(QStringLiteral("ended")))
            QCOMPARE(recognizer.points.back(), QPointF(100, 200));
        QCOMPARE(w.item->contentY() != 200.0, scrolls);
        if (input == QLatin1String("fingers"))
            QVERIFY(w.item->scaleFactor() > 2.0); // the fingers spread
        QVERIFY(w.view.currentSelection().isEmpty());
        w.item->cancelFlick();
        w.view.removeGestureRecognizer(&recognizer);
    }

    // A recognizer whose sequence is taken away (the window loses the pointer) hears of it.
    void cancelledSequence()
    {
        ViewerWindow w(QSize(432, 500));
        QVERIFY(w.open(write(QStringLiteral("cancelled.pdf"), pagesDocument(2))));
        RecordingRecognizer recognizer;
        w.view.addGestureRecognizer(&recognizer);
        QVERIFY(w.show());
        QTest::touchEvent(&w.window, m_touchscreen).press(0, QPoint(100, 300));
        QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(120, 300));
        w.item->ungrabTouchPoints(); // as when another item takes the touch over
        QCOMPARE(recognizer.calls, (QStringList { "offered", "began", "moved", "cancelled" }));
        // A recognizer taken away in the middle of a sequence hears nothing more of it.
        recognizer.calls.clear();
        QTest::touchEvent(&w.window, m_touchscreen).press(0, QPoint(100, 300));
        w.view.removeGestureRecognizer(&recognizer);
        QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(120, 300));
        QTest::touchEvent(&w.window, m_touchscreen).release(0, QPoint(120, 300));
        QCOMPARE(recognizer.calls, (QStringList { "offered", "began" }));
    }

    // One finger drags the pages by exactly its movement; a quick release flings them on until they
    // slow down to a stop; a touch stops a fling.
    void dragAndFling()
    {
        ViewerWindow w(QSize(432, 500));
        QVERIFY(w.open(write(QStringLiteral("fling.pdf"), pagesDocument(20))));
        QVERIFY(w.show());
        w.item->setContentY(1000);
        QTest::touchEvent(&w.window, m_touchscreen).press(0, QPoint(200, 400));
        QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(200, 380));
        QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(205, 300));
        QVERIFY(w.item->isMoving());
        QCOMPARE(w.item->contentY(), 1100.0);
        QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(205, 350));
        QCOMPARE(w.item->contentY(), 1050.0);
        QTest::qWait(250); // a pause before lifting: no fling
        QTest::touchEvent(&w.window, m_touchscreen).release(0, QPoint(205, 350));
        QVERIFY(!w.item->isMoving());
        QCOMPARE(w.item->contentY(), 1050.0);

        // Quick strokes upwards.
        QTest::touchEvent(&w.window, m_touchscreen).press(0, QPoint(200, 450));
        for (int y = 400; y >= 150; y -= 50) {
            QTest::qWait(8);
            QTest::touchEvent(&w.window, m_touchscreen).move(0, QPoint(200, y));
        }
        const double released = w.item->contentY();
        QTest::touchEvent(&w.window, m_touchscreen).release(0, QPoint(200, 150));
        QVERIFY(w.item->isFlicking());
        QTRY_VERIFY(!w.item->isFlicking());
        QVERIFY2(w.item->contentY() > released + 100, qPrintable(QString::number(w.item->contentY() - released)));

        w.item->setContentY(5000);
        w.item->flick(0, -4000);
        QVERIFY(w.item->isFlicking());
        QTRY_VERIFY(w.item->contentY() < 4500);
        QTest::touchEvent(&w.window, m_touchscreen).press(0, QPoint(200, 450));
        QVERIFY(!w.item->isFlicking());
        const double stopped = w.item->contentY();
        QTest::qWait(50);
        QCOMPARE(w.item->contentY(), stopped);
        QTest::touchEvent(&w.window, m_touchscreen).release(0, QPoint(200, 450));
        // Flung to the top, it stops there.
        w.item->flick(0, -8000);
        QTRY_VERIFY(!w.item->isFlicking());
        QCOMPARE(w.item->contentY(), 0.0);
    }

    // With no recognizer holding the pointer, the mouse's press and drag selects the text between
    // the two points, a long press then a drag does so with a finger, the selection is drawn and a
    // tap leaves it.
    void selectsText()
    {
        ViewerWindow w(QSize(432, 700));
        QVERIFY(w.open(write(QStringLiteral("select.pdf"), pagesDocument(3))));
        RecordingRecognizer declining;
        declining.declines = true;
        w.view.addGestureRecognizer(&declining);
        QVERIFY(w.show());
        QSignalSpy selecting(w.item, &PageView::selectingChanged);
        QVERIFY(w.settle());
        const QImage plain = w.grab();
        // "a needle in it" runs along y = 230 (page points), from x = 20.
        const QPoint start = w.viewPoint(0, QPointF(21, 234));
        const QPoint end = w.viewPoint(0, QPointF(66.5, 234)); // after "needle"
        QTest::mousePress(&w.window, Qt::LeftButton, {}, start);
        QTest::mouseMove(&w.window, start + QPoint(20, 0));
        QVERIFY(w.item->isSelecting());
        QTest::mouseMove(&w.window, end);
        QTest::mouseRelease(&w.window, Qt::LeftButton, {}, end);
        QVERIFY(!w.item->isSelecting());
        QCOMPARE(selecting.count(), 2);
        QCOMPARE(w.view.currentSelection().string(), QStringLiteral("a needle"));
        QCOMPARE(w.item->contentY(), 0.0); // the mouse does not drag the pages

        QVERIFY(w.settle());
        const QImage marked = w.grab();
        const QPoint inside = w.viewPoint(0, QPointF(40, 234)); // on the selection
        QVERIFY2(marked.pixelColor(inside).blue() > marked.pixelColor(inside).red() + 30,
            qPrintable(marked.pixelColor(inside).name()));

        // A tap clears it.
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, w.viewPoint(0, QPointF(100, 100)));
        QVERIFY(w.view.currentSelection().isEmpty());
        QVERIFY(w.settle());
        QCOMPARE(w.grab().pixelColor(inside), plain.pixelColor(inside));

        // Across pages, from the middle of the first to the middle of the second.
        QTest::mousePress(&w.window, Qt::LeftButton, {}, w.viewPoint(0, QPointF(21, 214)));
        QTest::mouseMove(&w.window, w.viewPoint(0, QPointF(60, 214)));
        QTest::mouseMove(&w.window, w.viewPoint(1, QPointF(66.5, 234)));
        QTest::mouseRelease(&w.window, Qt::LeftButton, {}, w.viewPoint(1, QPointF(66.5, 234)));
        const QString across = w.view.currentSelection().string();
        QVERIFY2(across.startsWith(QStringLiteral("lorem ipsum dolor sit amet")), qPrintable(across));
        QVERIFY2(across.contains(QStringLiteral("page 1 begins here")), qPrintable(across));
        QVERIFY2(across.endsWith(QStringLiteral("a needle")), qPrintable(across));
        QCOMPARE(w.view.currentSelection().pages().size(), std::size_t(2));

        // A finger: held still, then dragged.
        const QPoint touchStart = w.viewPoint(0, QPointF(21, 254)); // "page 0 begins here"
        QTest::touchEvent(&w.window, m_touchscreen).press(0, touchStart);
        QTRY_VERIFY(w.item->isSelecting());
        QTest::touchEvent(&w.window, m_touchscreen).move(0, w.viewPoint(0, QPointF(57.5, 254)));
        QTest::touchEvent(&w.window, m_touchscreen).release(0, w.viewPoint(0, QPointF(57.5, 254)));
        QCOMPARE(w.view.currentSelection().string(), QStringLiteral("page 0"));
        QCOMPARE(w.item->contentY(), 0.0);
        w.view.removeGestureRecognizer(&declining);
    }

    // An annotation that changes is drawn again alone, in the next frame, with no page content
    // drawn again: a new stroke, a moved one, a removed one, a recoloured one among fifty others,
    // and a stroke a recognizer draws under the pointer. Settled annotations are drawn together in
    // a few layer tiles, however many there are.
    void annotationChangesDrawNoPageContent()
    {
        ViewerWindow w(QSize(432, 700));
        QVERIFY(w.open(write(QStringLiteral("annotated.pdf"), pagesDocument(2))));
        PDFPage* page = w.document->page(0);
        std::vector<std::shared_ptr<PDFAnnotation>> marks;
        for (int i = 0; i < 50; ++i) {
            const double x = 20 + (i % 10) * 16;
            const double y = 140 + (i / 10) * 8;
            marks.push_back(inkStroke({ QPointF(x, y), QPointF(x + 10, y + 5) }, Qt::darkGreen, 1.5));
            page->addAnnotation(marks.back());
        }
        auto highlight = std::make_shared<PDFAnnotation>(QRectF(18, 228, 90, 16), PDFAnnotationSubtype::highlight);
        highlight->setColor(QColor(255, 255, 0));
        page->addAnnotation(highlight);
        QVERIFY(w.show());
        QVERIFY(w.settle());
        const int renders = w.item->renderCount();
        // The 51 annotations lie in the layer tiles over the page (432 x 616 pixels: 1 x 2 tiles).
        QVERIFY2(w.item->annotationDrawCount() <= 2, qPrintable(QString::number(w.item->annotationDrawCount())));
        const QImage before = w.grab();
        // The highlight lets the text through: its letters stay dark, the paper between turns yellow.
        const QColor paper = before.pixelColor(w.viewPoint(0, QPointF(100, 240)));
        QVERIFY2(paper.blue() < 200 && paper.red() > 200, qPrintable(paper.name()));
        QVERIFY(distance(before.pixelColor(w.viewPoint(0, QPointF(25, 231))), Qt::black) < 140);

        // A new stroke shows in the next frame, drawn alone.
        int draws = w.item->annotationDrawCount();
        const QColor ink(20, 20, 200);
        auto stroke = inkStroke({ QPointF(30, 60), QPointF(170, 60) }, ink, 6);
        page->addAnnotation(stroke);
        QVERIFY(w.frame());
        const QPoint onStroke = w.viewPoint(0, QPointF(100, 60));
        QVERIFY(distance(w.grab().pixelColor(onStroke), ink) < 40);
        QCOMPARE(w.item->annotationDrawCount(), draws + 1);
        // Moved while it is being edited: drawn alone again.
        stroke->setBounds(stroke->bounds().translated(0, 20));
        QVERIFY(w.frame());
        QImage image = w.grab();
        QVERIFY(distance(image.pixelColor(onStroke), ink) > 100);
        QVERIFY(distance(image.pixelColor(w.viewPoint(0, QPointF(100, 80))), ink) < 40);
        QCOMPARE(w.item->annotationDrawCount(), draws + 2);
        // Once it stops changing it joins the others in the layer tiles, and looks the same.
        QVERIFY(w.settle());
        QVERIFY(w.item->annotationDrawCount() > draws + 2);
        QCOMPARE(w.grab().pixelColor(w.viewPoint(0, QPointF(100, 80))), image.pixelColor(w.viewPoint(0, QPointF(100, 80))));
        // Removed: the tiles it lay in are drawn again without it, in the next frame.
        page->removeAnnotation(stroke);
        QVERIFY(w.frame());
        QCOMPARE(w.grab().pixelColor(w.viewPoint(0, QPointF(100, 80))), before.pixelColor(w.viewPoint(0, QPointF(100, 80))));

        // One of fifty recoloured: it shows in the next frame, in its place among the others.
        QVERIFY(w.settle());
        draws = w.item->annotationDrawCount();
        marks[23]->setColor(QColor(230, 0, 0));
        QVERIFY(w.frame());
        const QPoint onMark = w.viewPoint(0, QPointF(20 + 3 * 16 + 5, 140 + 2 * 8 + 2.5));
        QVERIFY2(distance(w.grab().pixelColor(onMark), QColor(230, 0, 0)) < 80, qPrintable(w.grab().pixelColor(onMark).name()));
        // Its own picture and the one layer tile it crossed, without it.
        QCOMPARE(w.item->annotationDrawCount(), draws + 2);
        QVERIFY(w.settle());
        QVERIFY(distance(w.grab().pixelColor(onMark), QColor(230, 0, 0)) < 80);
        QCOMPARE(w.item->renderCount(), renders);

        // A stroke drawn by a recognizer follows the pointer frame by frame, one drawing a move.
        StrokeRecognizer recognizer(&w.view);
        w.view.addGestureRecognizer(&recognizer);
        draws = w.item->annotationDrawCount();
        QTest::mousePress(&w.window, Qt::LeftButton, {}, w.viewPoint(0, QPointF(30, 40)));
        QVERIFY(w.frame());
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = w.viewPoint(0, QPointF(30 + i * 14, 40));
            QTest::mouseMove(&w.window, at);
            QVERIFY(w.frame());
            QVERIFY2(distance(w.grab().pixelColor(at - QPoint(6, 0)), ink) < 60,
                qPrintable(w.grab().pixelColor(at - QPoint(6, 0)).name()));
        }
        QCOMPARE(w.item->annotationDrawCount(), draws + 11);
        QTest::mouseRelease(&w.window, Qt::LeftButton, {}, w.viewPoint(0, QPointF(170, 40)));
        QVERIFY(w.settle());
        QCOMPARE(w.item->renderCount(), renders);
        QCOMPARE(w.view.contentOffset(), QPointF(0, 0));
        w.view.removeGestureRecognizer(&recognizer);
    }

    // A translucent stroke of the ink engine shows under the pointer as it will look once drawn:
    // as translucent where its segments meet as along them, and the same once it has settled into
    // the layer tiles over another stroke; drawing it draws no page content.
    void liveStrokeOfTheInkEngine()
    {
        ViewerWindow w(QSize(432, 700));
        QVERIFY(w.open(write(QStringLiteral("live.pdf"), pagesDocument(2))));
        PDFPage* page = w.document->page(0);
        page->addAnnotation(inkStroke({ QPointF(100, 110), QPointF(100, 170) }, QColor(200, 0, 0), 8));
        QVERIFY(w.show());
        QVERIFY(w.settle());
        const int renders = w.item->renderCount();
        UndoManager undo;
        PDFDrawer drawer(Tool::ink({ InkType::marker, 10, 0.5, QColor(0, 0, 255) }), &w.view, &undo);
        PDFGestureRecognizer recognizer;
        recognizer.gestureDelegate = &drawer;
        w.view.addGestureRecognizer(&recognizer);
        // On the white of the page, across the red stroke. Segments of 10 points (the pointer's moves): their ends are where they overlap.
        QTest::mousePress(&w.window, Qt::LeftButton, {}, w.viewPoint(0, QPointF(40, 140)));
        for (int x = 50; x <= 160; x += 10) {
            QTest::mouseMove(&w.window, w.viewPoint(0, QPointF(x, 140)));
            QVERIFY(w.frame());
        }
        const QImage live = w.grab();
        const QColor alongSegment = live.pixelColor(w.viewPoint(0, QPointF(65, 140)));
        const QColor atJoint = live.pixelColor(w.viewPoint(0, QPointF(70, 140)));
        const QColor overRed = live.pixelColor(w.viewPoint(0, QPointF(100, 140)));
        QVERIFY2(distance(alongSegment, QColor(127, 127, 255)) < 30, qPrintable(alongSegment.name()));
        QVERIFY2(distance(atJoint, alongSegment) < 8, qPrintable(atJoint.name() + QLatin1Char(' ') + alongSegment.name()));
        QVERIFY2(overRed.red() > 60 && overRed.blue() > 60, qPrintable(overRed.name())); // the red shows through
        QTest::mouseRelease(&w.window, Qt::LeftButton, {}, w.viewPoint(0, QPointF(160, 140)));
        QCOMPARE(page->annotations().size(), std::size_t(2));
        QVERIFY(w.settle());
        const QImage settled = w.grab();
        for (const double x : { 65.0, 70.0, 100.0 }) {
            const QPoint at = w.viewPoint(0, QPointF(x, 140));
            QVERIFY2(distance(settled.pixelColor(at), live.pixelColor(at)) < 8,
                qPrintable(settled.pixelColor(at).name() + QLatin1Char(' ') + live.pixelColor(at).name()));
        }
        QCOMPARE(w.item->renderCount(), renders);
        w.view.removeGestureRecognizer(&recognizer);
    }

    // The model's overlay layers are drawn over the pages, in view points, and follow their changes.
    void overlayLayers()
    {
        ViewerWindow w(QSize(432, 500));
        QVERIFY(w.open(write(QStringLiteral("overlay.pdf"), pagesDocument(2))));
        QVERIFY(w.show());
        QVERIFY(w.settle());
        const int renders = w.item->renderCount();
        auto layer = std::make_shared<PDFShapeLayer>();
        layer->setStrokeColor(QColor(255, 0, 255));
        layer->setLineWidth(4);
        QPainterPath loop;
        loop.addRect(QRectF(100, 100, 150, 120));
        layer->setPath(loop);
        w.view.addOverlayLayer(layer);
        QVERIFY(w.frame());
        QImage image = w.grab();
        QVERIFY(distance(image.pixelColor(175, 100), QColor(255, 0, 255)) < 30);
        QVERIFY(distance(image.pixelColor(175, 160), QColor(255, 0, 255)) > 100);
        // Dashed, then moved.
        layer->setLineDashPattern({ 10, 10 });
        QPainterPath line;
        line.moveTo(20, 300);
        line.lineTo(400, 300);
        layer->setPath(line);
        QVERIFY(w.frame());
        image = w.grab();
        QVERIFY(distance(image.pixelColor(175, 100), QColor(255, 0, 255)) > 100);
        int on = 0;
        for (int x = 20; x < 400; ++x)
            on += distance(image.pixelColor(x, 300), QColor(255, 0, 255)) < 60;
        QVERIFY2(on > 120 && on < 260, qPrintable(QString::number(on)));
        w.view.removeOverlayLayer(layer.get());
        QVERIFY(w.frame());
        QVERIFY(distance(w.grab().pixelColor(25, 300), QColor(255, 0, 255)) > 100);
        QCOMPARE(w.item->renderCount(), renders);
    }
};

QTEST_MAIN(TestPageView)
#include "test_pageview.moc"
