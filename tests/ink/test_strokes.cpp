// Drawing ink strokes with the engine on real documents: what a stroke becomes on pages of every
// rotation, taps, the live annotation, undo and redo with the real undo manager, strokes that leave
// their page, cancelled strokes, tool changes and the ruler's pull on ink points.

#include "ink/PDFDrawer.h"
#include "InkTestSupport.h"
#include "platform/undo/UndoManager.h"

#include <QtTest>

using namespace sheaf;
using namespace inktest;

Q_DECLARE_METATYPE(sheaf::InkType)

namespace {

bool near(QPointF a, QPointF b, double tolerance = 1e-6)
{
    return distance(a, b) <= tolerance;
}

InkParameters inkOf(InkType type)
{
    switch (type) {
    case InkType::pen:
        return { InkType::pen, 5, 1, QColor(Qt::black) };
    case InkType::marker:
        return { InkType::marker, 15, 0.5, QColor(255, 220, 0) };
    case InkType::pencil:
        return { InkType::pencil, 2, 0.8, QColor(60, 60, 200) };
    }
    return {};
}

// The subpaths of a path: each move starts one, each line adds a point.
std::vector<std::vector<QPointF>> subpaths(const QPainterPath& path)
{
    std::vector<std::vector<QPointF>> list;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.isMoveTo())
            list.emplace_back();
        list.back().push_back(QPointF(e.x, e.y));
    }
    return list;
}

} // namespace

class TestStrokes : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    stdfs::path file(const char* name) const { return stdfs::path(m_home.path().toStdString()) / name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    void strokeOnRotatedPages_data()
    {
        QTest::addColumn<InkType>("type");
        QTest::addColumn<int>("rotation");
        for (InkType type : { InkType::pen, InkType::marker, InkType::pencil })
            for (int rotation : { 0, 90, 180, 270 })
                QTest::addRow("%s %d", qPrintable(inkTypeName(type)), rotation) << type << rotation;
    }

    // A stroke of N moves is one annotation of the page it began on, holding one path of N + 1
    // two-point subpaths in annotation coordinates, under the finger whatever the page's rotation
    // and crop box; its bounds are the box of the centre line; colour, opacity and width are the
    // tool's.
    void strokeOnRotatedPages()
    {
        QFETCH(InkType, type);
        QFETCH(int, rotation);
        Fixture f = open(file("rotated.pdf"),
            document({ { QRectF(0, 0, 400, 300), QRectF(30, 20, 350, 260), rotation }, { QRectF(0, 0, 400, 300) } }),
            1.5);
        UndoManager undo;
        const InkParameters ink = inkOf(type);
        PDFDrawer drawer(Tool::ink(ink), f.view.get(), &undo);
        const std::vector<QPointF> shownPoints = { { 40, 50 }, { 80, 70 }, { 120, 60 }, { 160, 110 }, { 170, 130 } };
        std::vector<QPointF> viewPoints;
        for (QPointF p : shownPoints)
            viewPoints.push_back(f.shown(0, p));

        drawer.gestureBegan(viewPoints[0]);
        QVERIFY(f.page(0)->annotations().empty()); // nothing before the first move
        for (std::size_t i = 1; i + 1 < viewPoints.size(); ++i) {
            drawer.gestureMoved(viewPoints[i]);
            // The live annotation covers the page and grows by one segment a move.
            QVERIFY(drawer.currentAnnotation());
            QCOMPARE(drawer.currentAnnotation()->page(), f.page(0));
            QCOMPARE(drawer.currentAnnotation()->bounds(), f.page(0)->boundsForBox(PDFDisplayBox::cropBox));
            QCOMPARE(drawer.currentAnnotation()->paths().size(), i);
        }
        drawer.gestureEnded(viewPoints.back());
        QVERIFY(!drawer.currentAnnotation());

        const auto annotations = f.page(0)->annotations();
        QCOMPARE(annotations.size(), std::size_t(1));
        const PDFAnnotation& stroke = *annotations[0];
        QCOMPARE(stroke.type(), QStringLiteral("Ink"));
        QCOMPARE(stroke.border()->lineWidth, ink.width);
        QColor expected = ink.color;
        expected.setAlphaF(ink.opacity);
        QCOMPARE(stroke.color().rgba64(), expected.rgba64());
        QCOMPARE(stroke.paths().size(), std::size_t(1));
        const auto parts = subpaths(stroke.paths()[0]);
        // N = 3 moves: 4 two-point subpaths, and the path's final move to the last point.
        QCOMPARE(parts.size(), std::size_t(5));
        QRectF centreLine;
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(parts[i].size(), std::size_t(2));
            const QPointF a = f.view->convertPointToPage(viewPoints[i], f.page(0));
            const QPointF b = f.view->convertPointToPage(viewPoints[i + 1], f.page(0));
            QVERIFY(near(parts[i][0] + stroke.bounds().topLeft(), a));
            QVERIFY(near(parts[i][1] + stroke.bounds().topLeft(), b));
            centreLine = centreLine.isNull() ? QRectF(a, b).normalized() : centreLine.united(QRectF(a, b).normalized());
            // Back on screen, the point is where the finger was.
            QVERIFY(near(f.view->convertPointFromPage(parts[i][1] + stroke.bounds().topLeft(), f.page(0)),
                viewPoints[i + 1], 1e-6));
        }
        QVERIFY(near(stroke.bounds().topLeft(), centreLine.topLeft()));
        QVERIFY(near(stroke.bounds().bottomRight(), centreLine.bottomRight()));
        QVERIFY(near(stroke.paths()[0].controlPointRect().topLeft(), QPointF(0, 0)));
        QVERIFY(f.page(1)->annotations().empty());
        QVERIFY(undo.canUndo());
    }

    // A tap adds nothing and no undo step; so do moves that stay where the touch went down, and a
    // touch-down in a document without pages.
    void tapAddsNothing()
    {
        Fixture f = open(file("tap.pdf"), document({ {} }));
        UndoManager undo;
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        gesture(drawer, { f.shown(0, { 50, 50 }) });
        QVERIFY(f.page(0)->annotations().empty());
        QVERIFY(!undo.canUndo());
        QCOMPARE(f.page(0)->changeCount(), std::uint64_t(0));
        // Moves that never leave the touch-down point make no line either.
        gesture(drawer, { f.shown(0, { 50, 50 }), f.shown(0, { 50, 50 }), f.shown(0, { 50, 50 }) });
        QVERIFY(f.page(0)->annotations().empty());
        QVERIFY(!undo.canUndo());

        auto empty = PDFDocument::createEmpty();
        PDFView view;
        view.setDocument(empty.get());
        PDFDrawer none(defaultTool(), &view, &undo);
        gesture(none, { { 10, 10 }, { 20, 20 }, { 30, 30 } });
        QVERIFY(!none.currentPage());
        QVERIFY(!undo.canUndo());
    }

    // Undo removes the stroke, redo puts the same object back, and so on; each stroke is its own
    // step even within one turn of the event loop.
    void undoAndRedo()
    {
        Fixture f = open(file("undo.pdf"), document({ {} }));
        UndoManager undo;
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        drawer.gestureBegan(f.shown(0, { 10, 10 }));
        drawer.gestureMoved(f.shown(0, { 50, 50 }));
        drawer.gestureEnded(f.shown(0, { 90, 20 }));
        drawer.gestureBegan(f.shown(0, { 200, 10 }));
        drawer.gestureMoved(f.shown(0, { 250, 50 }));
        drawer.gestureEnded(f.shown(0, { 290, 20 }));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(2));
        const auto first = f.page(0)->annotations()[0];
        const auto second = f.page(0)->annotations()[1];

        undo.undo();
        QCOMPARE(f.page(0)->annotations(), std::vector { first });
        QVERIFY(!second->page());
        undo.redo();
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(2));
        QCOMPARE(f.page(0)->annotations()[1], second); // the same object
        undo.undo();
        undo.undo();
        QVERIFY(f.page(0)->annotations().empty());
        QVERIFY(!undo.canUndo());
        undo.redo();
        undo.redo();
        QCOMPARE(f.page(0)->annotations(), (std::vector { first, second }));
        undo.undo();
        QCOMPARE(f.page(0)->annotations(), std::vector { first });
    }

    // A stroke stays on the page where it began, its points beyond the page converted as they are.
    void strokeLeavingItsPage()
    {
        Fixture f = open(file("two.pdf"), document({ {}, {} }));
        UndoManager undo;
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        gesture(drawer, line(f.shown(0, { 100, 250 }), f.shown(1, { 100, 50 }), 10));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));
        QVERIFY(f.page(1)->annotations().empty());
        const PDFAnnotation& stroke = *f.page(0)->annotations()[0];
        // Page 2's point (100, 50 as shown) lies 58 points below page 1's bottom edge (8 apart).
        QCOMPARE(stroke.bounds().top(), -58.0);
        QCOMPARE(stroke.bounds().bottom(), 50.0);
    }

    // A cancelled stroke disappears at once and leaves no undo step; the next stroke is a new
    // annotation of its own.
    void cancelledStroke()
    {
        Fixture f = open(file("cancel.pdf"), document({ {} }));
        UndoManager undo;
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        drawer.gestureBegan(f.shown(0, { 10, 10 }));
        drawer.gestureMoved(f.shown(0, { 40, 40 }));
        drawer.gestureMoved(f.shown(0, { 80, 40 }));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));
        drawer.gestureCancelled();
        QVERIFY(f.page(0)->annotations().empty());
        QVERIFY(!drawer.currentAnnotation());
        QVERIFY(!undo.canUndo());

        gesture(drawer, { f.shown(0, { 100, 100 }), f.shown(0, { 120, 100 }), f.shown(0, { 140, 110 }) });
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));
        QCOMPARE(subpaths(f.page(0)->annotations()[0]->paths()[0]).size(), std::size_t(3));
        undo.undo();
        QVERIFY(f.page(0)->annotations().empty());
        QVERIFY(!undo.canUndo());
    }

    // Non-finite points from the input are dropped; a touch-up without one ends where the stroke
    // last was; points beyond any usable coordinate are dropped too.
    void unusablePoints()
    {
        Fixture f = open(file("nan.pdf"), document({ {} }));
        UndoManager undo;
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        drawer.gestureBegan(f.shown(0, { 10, 10 }));
        drawer.gestureMoved(QPointF(nan, 5));
        drawer.gestureMoved(f.shown(0, { 50, 10 }));
        drawer.gestureMoved(QPointF(1e300, 1e300));
        drawer.gestureEnded(QPointF(std::numeric_limits<double>::infinity(), 0));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));
        const PDFAnnotation& stroke = *f.page(0)->annotations()[0];
        QCOMPARE(stroke.bounds(), QRectF(10, 290, 40, 0));
        for (QPointF p : inkPoints(stroke))
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    }

    // A tool change keeps or clears the lasso selection: lasso to ink or to the ruler clears it (and
    // its outline), lasso to lasso keeps it. Ink to a wider ink is a different tool, another ink
    // type alone is not.
    void toolChangesAndTheSelection()
    {
        Fixture f = open(file("tools.pdf"), document({ {} }));
        UndoManager undo;
        f.page(0)->addAnnotation(inkStroke({ { 100, 100 }, { 120, 110 } }));
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        auto select = [&] {
            gesture(drawer,
                { f.fromPage(0, { 80, 80 }), f.fromPage(0, { 140, 80 }), f.fromPage(0, { 140, 130 }),
                    f.fromPage(0, { 80, 130 }) });
            return drawer.selectedAnnotations().size() == 1 && drawer.selectionLayer();
        };
        QVERIFY(select());
        drawer.setDrawingTool(Tool::lasso());
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(1));
        drawer.setDrawingTool(defaultTool());
        QVERIFY(drawer.selectedAnnotations().empty());
        QVERIFY(!drawer.selectionLayer());
        QVERIFY(f.view->overlayLayers().empty());

        QVERIFY(isDifferentTool(defaultTool(), Tool::ink({ InkType::pen, 6, 1, Qt::black })));
        QVERIFY(isDifferentTool(defaultTool(), Tool::ink({ InkType::pen, 5, 0.5, Qt::black })));
        QVERIFY(isDifferentTool(defaultTool(), Tool::ink({ InkType::pen, 5, 1, Qt::red })));
        QVERIFY(!isDifferentTool(defaultTool(), Tool::ink({ InkType::marker, 5, 1, Qt::black })));
        QVERIFY(isDifferentTool(Tool::pixelEraser(10), Tool::pixelEraser(20)));
        QVERIFY(!isDifferentTool(Tool::pixelEraser(10), Tool::pixelEraser(10)));
        QVERIFY(isDifferentTool(Tool::eraser(), Tool::lasso()));

        drawer.setDrawingTool(Tool::lasso());
        QVERIFY(select());
        drawer.setDrawingTool(Tool::ink({ InkType::marker, 5, 1, Qt::black }));
        QVERIFY(drawer.selectedAnnotations().empty());
        drawer.setDrawingTool(Tool::lasso());
        QVERIFY(select());
        drawer.setDrawingTool(Tool::ruler());
        QVERIFY(drawer.selectedAnnotations().empty());
    }

    // With the ruler tool touches do nothing.
    void rulerToolDoesNothing()
    {
        Fixture f = open(file("rulertool.pdf"), document({ {} }));
        UndoManager undo;
        f.page(0)->addAnnotation(inkStroke({ { 100, 100 }, { 120, 110 } }));
        PDFDrawer drawer(Tool::ruler(), f.view.get(), &undo);
        gesture(drawer, line(f.fromPage(0, { 90, 100 }), f.fromPage(0, { 130, 110 }), 5));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));
        QVERIFY(!undo.canUndo());
    }

    // Ink points near the ruler's edges are drawn on them: a stroke drawn 20 points above a
    // horizontal ruler becomes a straight line on its top edge, clamped to its ends.
    void rulerPullsInkPoints()
    {
        Fixture f = open(file("ruler.pdf"), document({ { QRectF(0, 0, 600, 400) } }));
        UndoManager undo;
        AnnotationRulerView ruler;
        const QPointF origin = f.shown(0, { 100, 200 });
        ruler.setFrame(QRectF(origin, QSizeF(300, 64)));
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        drawer.setRuler(&ruler);
        std::vector<QPointF> points;
        for (double x : { -10.0, 50.0, 120.0, 200.0, 320.0 }) // from 10 beyond the left end to 20 beyond the right
            points.push_back(origin + QPointF(x, -20 + (x > 100 ? 3 : 0)));
        gesture(drawer, points);
        const auto strokes = f.page(0)->annotations();
        QCOMPARE(strokes.size(), std::size_t(1));
        const QRectF bounds = strokes[0]->bounds();
        QCOMPARE(bounds.height(), 0.0); // all on the top edge
        QCOMPARE(f.view->convertPointFromPage(bounds.topLeft(), f.page(0)).y(), origin.y());
        QCOMPARE(bounds.left(), 100.0); // the left end
        QCOMPARE(bounds.right(), 400.0); // the right end
        // Without the ruler the same points are drawn as they are.
        drawer.setRuler(nullptr);
        gesture(drawer, points);
        QVERIFY(f.page(0)->annotations()[1]->bounds().height() > 0);
    }
};

QTEST_GUILESS_MAIN(TestStrokes)
#include "test_strokes.moc"
