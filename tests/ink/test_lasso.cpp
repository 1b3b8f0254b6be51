// The lasso on real documents with the real undo manager: which strokes a loop selects, the dashed
// outline over the view, dragging the selection on pages of every rotation, undo and redo of a
// drag, a tap inside the selection, a cancelled drag, and strokes of other pages.

#include "ink/PDFDrawer.h"
#include "InkTestSupport.h"
#include "platform/undo/UndoManager.h"

#include <QtTest>

using namespace sheaf;
using namespace inktest;

namespace {

// A loop through page points of page `index` (closed at the touch-up).
void loop(PDFDrawer& drawer, const Fixture& f, int index, const std::vector<QPointF>& pagePoints)
{
    std::vector<QPointF> view;
    for (QPointF p : pagePoints)
        view.push_back(f.fromPage(index, p));
    gesture(drawer, view);
}

std::vector<QPointF> square(QRectF r)
{
    return { r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() };
}

// The rectangles of an outline path (each added as a closed rectangle of 5 elements).
int rectangles(const QPainterPath& path)
{
    int count = 0;
    for (const QPolygonF& polygon : path.toSubpathPolygons())
        count += polygon.size() == 5 && polygon.first() == polygon.last() ? 1 : 0;
    return count;
}

} // namespace

class TestLasso : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    stdfs::path file(const char* name) const { return stdfs::path(m_home.path().toStdString()) / name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    // Enclosing, partly enclosing and enclosing nothing; a C-shaped stroke by its bounds' centre; a
    // stroke of several paths by one path's centre; never markup; a placed picture by its centre.
    void selection()
    {
        Fixture f = open(file("select.pdf"), document({ { QRectF(0, 0, 600, 400) } }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        auto inside = inkStroke({ { 110, 110 }, { 140, 130 } });
        auto half = inkStroke({ { 180, 110 }, { 240, 130 } }); // centre (210, 120) inside the loop below
        auto tip = inkStroke({ { 195, 200 }, { 260, 260 } }); // only its start inside; centre outside
        auto outside = inkStroke({ { 400, 300 }, { 450, 320 } });
        // A C open to the right around (150, 250): its ink lies outside a small loop round the centre.
        auto c = inkStroke({ { 190, 210 }, { 110, 210 }, { 110, 290 }, { 190, 290 } });
        // Two paths: a long one far away and a short one inside the loop.
        auto twoPaths = std::make_shared<PDFAnnotation>(QRectF(100, 100, 400, 260), PDFAnnotationSubtype::ink);
        twoPaths->setBorder(PDFBorder { 1 });
        twoPaths->addBezierPath(polyline({ { 300, 250 }, { 400, 260 } })); // centre (450, 355) in page points
        twoPaths->addBezierPath(polyline({ { 20, 20 }, { 30, 25 } })); // (120-130, 120-125)
        auto highlight = std::make_shared<PDFAnnotation>(QRectF(120, 115, 20, 10), PDFAnnotationSubtype::highlight);
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        auto signature = std::make_shared<PDFImageAnnotation>(picture, QRectF(150, 150, 20, 10));
        signature->setSelected(false);
        for (const auto& a :
            { inside, half, tip, outside, c, twoPaths, highlight, std::static_pointer_cast<PDFAnnotation>(signature) })
            page->addAnnotation(a);

        loop(drawer, f, 0, square(QRectF(100, 100, 120, 100))); // 100-220 x 100-200
        QCOMPARE(drawer.selectedAnnotations(),
            (std::vector<std::shared_ptr<PDFAnnotation>> { inside, half, twoPaths, signature }));
        QVERIFY(!drawer.lassoPath());
        QCOMPARE(drawer.lassoPage(), page);
        QCOMPARE(drawer.lassoPhase(), LassoPhase::inactive);

        // The outline: a dashed blue rectangle 1 wide around each selected stroke, in view points.
        const auto layer = drawer.selectionLayer();
        QVERIFY(layer);
        QCOMPARE(f.view->overlayLayers().size(), std::size_t(1));
        QCOMPARE(f.view->overlayLayers()[0], layer);
        QCOMPARE(layer->lineWidth(), 1.0);
        QCOMPARE(layer->lineDashPattern(), (std::vector<double> { 4, 3 }));
        QCOMPARE(layer->strokeColor(), PDFImageAnnotation::frameColor());
        QCOMPARE(layer->fillColor().alpha(), 0);
        QCOMPARE(rectangles(layer->path()), 4);
        QVERIFY(layer->path().controlPointRect().contains(f.view->convertRectFromPage(inside->bounds(), page)));

        // A loop round the C's centre only.
        // (The two-path stroke's bounds cover the C: a touch-down there would drag the selection.)
        drawer.clearLassoSelection();
        QVERIFY(!drawer.selectionLayer());
        loop(drawer, f, 0, square(QRectF(140, 240, 20, 20)));
        QCOMPARE(drawer.selectedAnnotations(), std::vector { c });

        // A loop that encloses nothing: no selection and no outline.
        loop(drawer, f, 0, square(QRectF(500, 20, 50, 50)));
        QVERIFY(drawer.selectedAnnotations().empty());
        QVERIFY(!drawer.selectionLayer());
        QVERIFY(f.view->overlayLayers().empty());
        QVERIFY(!undo.canUndo());
    }

    // While the loop is drawn the outline follows it; a cancelled loop drops it and its page.
    void loopOutlineAndCancel()
    {
        Fixture f = open(file("outline.pdf"), document({ {} }));
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        drawer.gestureBegan(f.fromPage(0, { 100, 100 }));
        QCOMPARE(drawer.lassoPhase(), LassoPhase::selecting);
        drawer.gestureMoved(f.fromPage(0, { 200, 100 }));
        drawer.gestureMoved(f.fromPage(0, { 200, 200 }));
        QVERIFY(drawer.selectionLayer());
        const QPainterPath outline = drawer.selectionLayer()->path();
        QCOMPARE(outline.elementCount(), 3);
        QCOMPARE(QPointF(outline.elementAt(2).x, outline.elementAt(2).y), f.fromPage(0, { 200, 200 }));
        drawer.gestureCancelled();
        QCOMPARE(drawer.lassoPhase(), LassoPhase::inactive);
        QVERIFY(!drawer.lassoPath());
        QVERIFY(!drawer.lassoPage());
        QVERIFY(!drawer.selectionLayer());
    }

    void dragOnRotatedPages_data()
    {
        QTest::addColumn<int>("rotation");
        for (int rotation : { 0, 90, 180, 270 })
            QTest::addRow("%d", rotation) << rotation;
    }

    // A drag that starts inside a selected stroke moves the whole selection with the finger, on
    // pages of every rotation; one undo puts every stroke back, redo moves them again; the
    // selection survives.
    void dragOnRotatedPages()
    {
        QFETCH(int, rotation);
        Fixture f
            = open(file("drag.pdf"), document({ { QRectF(0, 0, 400, 300), QRectF(10, 20, 380, 270), rotation } }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        auto a = inkStroke({ { 100, 100 }, { 130, 120 } });
        auto b = inkStroke({ { 150, 140 }, { 170, 180 } });
        page->addAnnotation(a);
        page->addAnnotation(b);
        const QRectF aBefore = a->bounds();
        const QRectF bBefore = b->bounds();
        loop(drawer, f, 0, square(QRectF(90, 90, 100, 100)));
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(2));

        const QPointF start = f.fromPage(0, { 115, 110 });
        const QPointF end = start + QPointF(30, -12);
        gesture(drawer, line(start, end, 6));
        const QPointF delta = f.view->convertPointToPage(end, page) - f.view->convertPointToPage(start, page);
        auto near
            = [](QRectF r, QRectF e) { return distance(r.topLeft(), e.topLeft()) < 1e-9 && r.size() == e.size(); };
        QVERIFY(near(a->bounds(), aBefore.translated(delta)));
        QVERIFY(near(b->bounds(), bBefore.translated(delta)));
        // On screen the strokes moved with the finger.
        const QPointF onScreen = f.view->convertPointFromPage(a->bounds().topLeft(), page)
            - f.view->convertPointFromPage(aBefore.topLeft(), page);
        QVERIFY(distance(onScreen, end - start) < 1e-9);
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(2));
        QVERIFY(drawer.selectionLayer()->path().controlPointRect().contains(
            f.view->convertRectFromPage(a->bounds(), page)));

        undo.undo();
        QCOMPARE(a->bounds(), aBefore);
        QCOMPARE(b->bounds(), bBefore);
        undo.redo();
        QVERIFY(near(a->bounds(), aBefore.translated(delta)));
        QVERIFY(near(b->bounds(), bBefore.translated(delta)));
        undo.undo();
        QVERIFY(!undo.canUndo());
    }

    // A tap inside the selection moves nothing and registers nothing; touching down outside every
    // selected stroke drops the selection and starts a new loop.
    void tapsAndNewLoops()
    {
        Fixture f = open(file("tap.pdf"), document({ {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        auto a = inkStroke({ { 100, 100 }, { 130, 120 } });
        page->addAnnotation(a);
        loop(drawer, f, 0, square(QRectF(90, 90, 50, 50)));
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(1));
        gesture(drawer, { f.fromPage(0, { 110, 110 }) });
        QCOMPARE(a->bounds(), QRectF(100, 100, 30, 20));
        QVERIFY(!undo.canUndo());
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(1));

        drawer.gestureBegan(f.fromPage(0, { 300, 250 }));
        QCOMPARE(drawer.lassoPhase(), LassoPhase::selecting);
        QVERIFY(drawer.selectedAnnotations().empty());
        drawer.gestureEnded(f.fromPage(0, { 310, 260 }));

        // A horizontal stroke (bounds without height) is dragged from within half its width.
        auto flat = inkStroke({ { 200, 200 }, { 260, 200 } }, 6);
        page->addAnnotation(flat);
        loop(drawer, f, 0, square(QRectF(190, 190, 80, 20)));
        QCOMPARE(drawer.selectedAnnotations(), std::vector { flat });
        gesture(drawer, { f.fromPage(0, { 230, 202 }), f.fromPage(0, { 230, 222 }) });
        QCOMPARE(flat->bounds(), QRectF(200, 220, 60, 0));
    }

    // A cancelled drag puts the strokes back where it started and registers nothing.
    void cancelledDrag()
    {
        Fixture f = open(file("canceldrag.pdf"), document({ {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        auto a = inkStroke({ { 100, 100 }, { 130, 120 } });
        page->addAnnotation(a);
        loop(drawer, f, 0, square(QRectF(90, 90, 50, 50)));
        drawer.gestureBegan(f.fromPage(0, { 110, 110 }));
        QCOMPARE(drawer.lassoPhase(), LassoPhase::moving);
        drawer.gestureMoved(f.fromPage(0, { 150, 110 }));
        drawer.gestureMoved(f.fromPage(0, { 190, 150 }));
        QCOMPARE(a->bounds(), QRectF(180, 140, 30, 20));
        drawer.gestureCancelled();
        QCOMPARE(a->bounds(), QRectF(100, 100, 30, 20));
        QCOMPARE(drawer.lassoPhase(), LassoPhase::inactive);
        QVERIFY(!drawer.lastPagePoint());
        QVERIFY(!undo.canUndo());
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(1));
        // The next drag starts from the right place.
        gesture(drawer, { f.fromPage(0, { 110, 110 }), f.fromPage(0, { 120, 100 }) });
        QCOMPARE(a->bounds(), QRectF(110, 90, 30, 20));
        undo.undo();
        QCOMPARE(a->bounds(), QRectF(100, 100, 30, 20));
    }

    // The page changes while the loop is drawn (a stroke moved out of the loop, one removed, one
    // added): the touch-up selects by the page as it stands then. The page holds more ink than the
    // first moves of the loop read.
    void pageChangesWhileLooping()
    {
        Fixture f = open(file("changes.pdf"), document({ { QRectF(0, 0, 600, 400) } }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        std::vector<std::shared_ptr<PDFAnnotation>> strokes;
        for (int i = 0; i < 60; ++i) {
            const double x = 20 + 5 * i; // centres at x + 1: strokes 16 to 35 lie inside the loop
            strokes.push_back(inkStroke(line({ x, 150 }, { x + 2, 170 }, 999)));
            page->addAnnotation(strokes.back());
        }
        std::vector<QPointF> points;
        const auto corners = square(QRectF(100, 100, 100, 100));
        for (std::size_t c = 0; c < corners.size(); ++c) {
            const auto side = line(corners[c], corners[(c + 1) % corners.size()], 50);
            points.insert(points.end(), side.begin(), side.end() - 1);
        }
        drawer.gestureBegan(f.fromPage(0, points.front()));
        drawer.gestureMoved(f.fromPage(0, points[1]));
        strokes[20]->setBounds(strokes[20]->bounds().translated(300, 0));
        for (std::size_t i = 2; i < 100; ++i)
            drawer.gestureMoved(f.fromPage(0, points[i]));
        page->removeAnnotation(strokes[30]);
        auto added = inkStroke({ { 150, 120 }, { 160, 130 } });
        page->addAnnotation(added);
        for (std::size_t i = 100; i < points.size(); ++i)
            drawer.gestureMoved(f.fromPage(0, points[i]));
        drawer.gestureEnded(f.fromPage(0, points.front()));

        std::vector<std::shared_ptr<PDFAnnotation>> expected;
        for (int i = 16; i <= 35; ++i) {
            if (i != 20 && i != 30)
                expected.push_back(strokes[std::size_t(i)]);
        }
        expected.push_back(added);
        QCOMPARE(drawer.selectedAnnotations(), expected);
    }

    // Only the selected strokes on the page of the first one move.
    void strokesOfOtherPagesStay()
    {
        Fixture f = open(file("otherpage.pdf"), document({ {}, {} }));
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        auto a = inkStroke({ { 100, 100 }, { 130, 120 } });
        auto b = inkStroke({ { 150, 100 }, { 170, 120 } });
        f.page(0)->addAnnotation(a);
        f.page(0)->addAnnotation(b);
        loop(drawer, f, 0, square(QRectF(90, 90, 100, 50)));
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(2));
        f.page(1)->addAnnotation(b); // b leaves for page 2
        gesture(drawer, { f.fromPage(0, { 110, 110 }), f.fromPage(0, { 120, 110 }) });
        QCOMPARE(a->bounds(), QRectF(110, 100, 30, 20));
        QCOMPARE(b->bounds(), QRectF(150, 100, 20, 20));
    }
};

QTEST_GUILESS_MAIN(TestLasso)
#include "test_lasso.moc"
