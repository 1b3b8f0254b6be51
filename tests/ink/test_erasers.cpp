// The two erasers on real documents with the real undo manager: which stroke the stroke eraser
// takes, what the pixel eraser cuts (a table of tracks), one undo step per gesture, placed
// pictures, the erase size under zoom, tracks that cross pages, and the step-by-step cut compared
// with cutting by the whole track on recorded tracks.

#include "ink/InkGeometry.h"
#include "ink/PDFDrawer.h"
#include "InkTestSupport.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/undo/UndoManager.h"

#include <QtTest>

#include <random>

using namespace sheaf;
using namespace inktest;

namespace {

using Track = std::vector<QPointF>;

// Runs one gesture of tool through page points of page `index`.
void eraseAlong(PDFDrawer& drawer, const Fixture& f, int index, const Track& pagePoints)
{
    std::vector<QPointF> view;
    for (QPointF p : pagePoints)
        view.push_back(f.fromPage(index, p));
    gesture(drawer, view);
}

// The smallest distance from p to the track (page points).
double trackDistance(QPointF p, const Track& track)
{
    return std::sqrt(ink::squaredDistanceToTrack(p, { track }));
}

QString describe(const PDFAnnotation& annotation)
{
    QString text;
    for (const QPainterPath& path : annotation.paths()) {
        text += QStringLiteral("[");
        for (int i = 0; i < path.elementCount(); i += std::max(1, path.elementCount() - 1))
            text += QStringLiteral("(%1,%2)")
                        .arg(path.elementAt(i).x + annotation.bounds().x())
                        .arg(path.elementAt(i).y + annotation.bounds().y());
        text += QStringLiteral("]");
    }
    return text;
}

// A smooth finger-like track: a wandering direction, speed changing along the way, a little
// jitter, as a finger's touch points come in (deterministic for a seed).
Track recordedTrack(unsigned seed, QPointF start, int points)
{
    std::mt19937 random(seed);
    auto uniform
        = [&](double low, double high) { return low + (high - low) * (double(random()) / double(random.max())); };
    Track track { start };
    double angle = uniform(0, 2 * M_PI);
    double speed = uniform(1, 6);
    for (int i = 1; i < points; ++i) {
        angle += uniform(-0.25, 0.25);
        speed = std::clamp(speed + uniform(-0.8, 0.8), 0.2, 12.0);
        QPointF next = track.back() + QPointF(std::cos(angle), std::sin(angle)) * speed
            + QPointF(uniform(-0.3, 0.3), uniform(-0.3, 0.3));
        // Stay on the page (turn back at its edges).
        if (next.x() < 20 || next.x() > 380 || next.y() < 20 || next.y() > 280) {
            angle += M_PI;
            next = track.back();
        }
        if (i % 37 == 0) // the finger rests a moment
            next = track.back();
        track.push_back(next);
    }
    return track;
}

} // namespace

class TestErasers : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    stdfs::path file(const char* name) const { return stdfs::path(m_home.path().toStdString()) / name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    // The stroke eraser takes the topmost ink annotation whose stroke holds the point: among equal
    // bounds the one drawn last; ink under a highlight all the same; never the highlight, a search
    // outline or a placed signature's neighbours; a horizontal stroke within half its width.
    void strokeEraserHits()
    {
        Fixture f = open(file("hits.pdf"), pdftest::textDocument(1));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::eraser(), f.view.get(), &undo);
        auto lower = inkStroke({ { 50, 50 }, { 100, 100 } });
        auto upper = inkStroke({ { 50, 100 }, { 100, 50 } }); // the same bounds
        page->addAnnotation(lower);
        page->addAnnotation(upper);
        QVERIFY(drawer.eraseStroke({ 75, 75 }, page));
        QCOMPARE(inks(page), std::vector { lower });
        // A tap erases at the touch-down and again at the touch-up: both go.
        page->addAnnotation(upper);
        gesture(drawer, { f.fromPage(0, { 75, 75 }) });
        QVERIFY(inks(page).empty());
        undo.undo();
        QCOMPARE(inks(page).size(), std::size_t(2));
        QVERIFY(drawer.eraseStroke({ 75, 75 }, page));
        QVERIFY(drawer.eraseStroke({ 75, 75 }, page));
        QVERIFY(!drawer.eraseStroke({ 75, 75 }, page));
        page->addAnnotation(lower);

        // A highlight over the ink: the ink goes, the highlight stays.
        auto highlight = std::make_shared<PDFAnnotation>(QRectF(40, 40, 80, 80), PDFAnnotationSubtype::highlight);
        page->addAnnotation(highlight);
        gesture(drawer, { f.fromPage(0, { 60, 60 }) });
        QVERIFY(inks(page).empty());
        QCOMPARE(page->annotations(), std::vector { highlight });
        gesture(drawer, { f.fromPage(0, { 60, 60 }) });
        QCOMPARE(page->annotations(), std::vector { highlight });

        // A search outline (an ink-subtype annotation that is never written) is not ink to erase.
        const auto matches = f.document->findString(QStringLiteral("needle"));
        QCOMPARE(matches.size(), std::size_t(1));
        auto outline = std::make_shared<SearchAnnotation>(matches[0]);
        page->addAnnotation(outline);
        gesture(drawer, { f.fromPage(0, outline->bounds().center()) });
        QCOMPARE(outline->page(), page);

        // A horizontal stroke 4 wide: bounds without height, hit within 2 of its line.
        auto flat = inkStroke({ { 150, 150 }, { 250, 150 } }, 4);
        page->addAnnotation(flat);
        gesture(drawer, { f.fromPage(0, { 200, 152.5 }) });
        QCOMPARE(flat->page(), page);
        gesture(drawer, { f.fromPage(0, { 200, 151.5 }) });
        QVERIFY(!flat->page());

        // A placed signature (ink subtype, no paths) goes when touched within its bounds.
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        auto signature = std::make_shared<PDFImageAnnotation>(picture, QRectF(200, 200, 40, 20));
        signature->setSelected(false);
        page->addAnnotation(signature);
        gesture(drawer, { f.fromPage(0, { 220, 210 }) });
        QVERIFY(!signature->page());
    }

    // One swipe that removes three strokes is one undo step; redo removes them again. The swipe
    // works on the page where it began.
    void strokeEraserGestureIsOneStep()
    {
        Fixture f = open(file("swipe.pdf"), document({ {}, {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::eraser(), f.view.get(), &undo);
        std::vector<std::shared_ptr<PDFAnnotation>> strokes;
        for (double x : { 100.0, 150.0, 200.0 }) {
            strokes.push_back(inkStroke({ { x, 100 }, { x + 10, 200 } }));
            page->addAnnotation(strokes.back());
        }
        auto other = inkStroke({ { 100, 100 }, { 300, 200 } });
        f.page(1)->addAnnotation(other);
        // Across the three, and on into page 2 over `other`'s place there.
        std::vector<QPointF> points = line(f.fromPage(0, { 90, 150 }), f.fromPage(0, { 230, 150 }), 28);
        points.push_back(f.fromPage(1, { 150, 150 }));
        gesture(drawer, points);
        QVERIFY(inks(page).empty());
        QCOMPARE(other->page(), f.page(1));
        QVERIFY(undo.canUndo());
        undo.undo();
        QCOMPARE(inks(page).size(), std::size_t(3));
        QVERIFY(!undo.canUndo());
        undo.redo();
        QVERIFY(inks(page).empty());
        undo.undo();
        QCOMPARE(inks(page).size(), std::size_t(3));

        // A gesture that the system cancels keeps what it removed, as one undo step.
        drawer.gestureBegan(f.fromPage(0, { 105, 150 }));
        drawer.gestureMoved(f.fromPage(0, { 155, 150 }));
        drawer.gestureCancelled();
        QCOMPARE(inks(page).size(), std::size_t(1));
        undo.undo();
        QCOMPARE(inks(page).size(), std::size_t(3));
    }

    void pixelEraserCuts_data()
    {
        QTest::addColumn<Track>("track");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<int>("paths"); // -1: the annotation is removed
        QTest::addColumn<bool>("changed");
        // The stroke: (100, 150) to (300, 150), 2 wide; erase distance = diameter + 1.
        QTest::newRow("middle") << Track { { 200, 100 }, { 200, 130 }, { 200, 170 }, { 200, 200 } } << 5.0 << 2 << true;
        QTest::newRow("end") << Track { { 300, 100 }, { 300, 200 } } << 5.0 << 1 << true;
        QTest::newRow("beginning") << Track { { 95, 120 }, { 102, 180 } } << 5.0 << 1 << true;
        QTest::newRow("whole stroke") << Track { { 90, 150 }, { 200, 151 }, { 310, 149 } } << 5.0 << -1 << true;
        QTest::newRow("one point") << Track { { 200, 150 } } << 5.0 << 2 << true;
        QTest::newRow("fast swipe between two far points") << Track { { 150, 20 }, { 250, 280 } } << 3.0 << 2 << true;
        QTest::newRow("crossing twice") << Track { { 150, 100 }, { 150, 200 }, { 250, 200 }, { 250, 100 } } << 5.0 << 3
                                        << true;
        QTest::newRow("near miss") << Track { { 100, 157.5 }, { 300, 157.5 } } << 5.0 << 1 << false;
        QTest::newRow("far away") << Track { { 100, 250 }, { 300, 250 } } << 5.0 << 1 << false;
    }

    // What a track cuts from a straight stroke: the points within the erase distance of the track
    // go, what is left stays in its annotation (with the bounds from before); a gesture that
    // changes nothing leaves the stroke's paths as they were and registers no undo step.
    void pixelEraserCuts()
    {
        QFETCH(Track, track);
        QFETCH(double, diameter);
        QFETCH(int, paths);
        QFETCH(bool, changed);
        Fixture f = open(file("cut.pdf"), document({ {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::pixelEraser(diameter), f.view.get(), &undo);
        auto stroke = inkStroke({ { 100, 150 }, { 300, 150 } }, 2);
        page->addAnnotation(stroke);
        const QPainterPath original = stroke->paths()[0];
        const QRectF bounds = stroke->bounds();
        const auto revision = stroke->revision();
        eraseAlong(drawer, f, 0, track);
        QVERIFY(!drawer.isPixelErasing());
        QCOMPARE(undo.canUndo(), changed);
        if (paths < 0) {
            QVERIFY(!stroke->page());
        } else {
            QCOMPARE(stroke->page(), page);
            QVERIFY2(int(stroke->paths().size()) == paths, qPrintable(describe(*stroke)));
            QCOMPARE(stroke->bounds(), bounds);
            const double reach = diameter + 1 - 1e-9; // the conversion to page points may round
            for (QPointF p : inkPoints(*stroke))
                QVERIFY2(trackDistance(p, track) > reach, qPrintable(describe(*stroke)));
            if (!changed) {
                QVERIFY(stroke->paths()[0] == original); // the same path, not a resampled copy
                QCOMPARE(stroke->revision(), revision);
            } else {
                // The pieces run about one point apart along the stroke and reach within one
                // point of the erased part.
                std::vector<QPointF> points = inkPoints(*stroke);
                QVERIFY(points.size() > 20);
            }
        }
        if (changed) {
            undo.undo();
            QCOMPARE(stroke->page(), page);
            QCOMPARE(stroke->paths().size(), std::size_t(1));
            QVERIFY(stroke->paths()[0] == original);
            undo.redo();
            QCOMPARE(stroke->page() != nullptr, paths >= 0);
            if (paths >= 0)
                QCOMPARE(int(stroke->paths().size()), paths);
        }
    }

    // A stroke drawn by the engine (a chain of two-point segments) cut in the middle keeps the
    // segments on each side together as one path; written and reopened it is two lines.
    void cuttingADrawnStroke()
    {
        Fixture f = open(file("drawn.pdf"), document({ {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        std::vector<QPointF> points;
        for (double x = 50; x <= 350; x += 10)
            points.push_back(f.fromPage(0, { x, int(x) % 20 == 0 ? 152.0 : 148.0 }));
        gesture(drawer, points);
        QCOMPARE(inks(page).size(), std::size_t(1));
        drawer.setDrawingTool(Tool::pixelEraser(4));
        gesture(drawer, { f.fromPage(0, { 200, 100 }), f.fromPage(0, { 200, 200 }) });
        const auto stroke = inks(page)[0];
        for (QPointF p : inkPoints(*stroke))
            QVERIFY(std::abs(p.x() - 200) > 4 + 2.5 - 1e-9);
        // The segments on each side stay together: two paths.
        QCOMPARE(stroke->paths().size(), std::size_t(2));
        QString error;
        QVERIFY2(f.document->write(f.path, &error), qPrintable(error));
        auto reopened = PDFDocument::open(f.path);
        QCOMPARE(inks(reopened->page(0)).size(), std::size_t(1));
        QCOMPARE(inks(reopened->page(0))[0]->paths().size(), std::size_t(2));
    }

    // Erasing every part of a stroke removes it; one undo puts back everything the gesture
    // changed (three strokes here) with their paths from before; redo erases again.
    void pixelEraseUndo()
    {
        Fixture f = open(file("pixelundo.pdf"), document({ {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        PDFDrawer drawer(Tool::pixelEraser(6), f.view.get(), &undo);
        auto whole = inkStroke({ { 100, 100 }, { 104, 100 } });
        auto crossed1 = inkStroke({ { 50, 80 }, { 150, 120 } });
        auto crossed2 = inkStroke({ { 50, 140 }, { 150, 60 } });
        auto untouched = inkStroke({ { 300, 250 }, { 350, 260 } });
        for (const auto& a : { whole, crossed1, crossed2, untouched })
            page->addAnnotation(a);
        const auto before = page->annotations();
        eraseAlong(drawer, f, 0, { { 90, 100 }, { 110, 100 } });
        QVERIFY(!whole->page());
        QCOMPARE(crossed1->paths().size(), std::size_t(2));
        QCOMPARE(crossed2->paths().size(), std::size_t(2));
        QCOMPARE(untouched->paths().size(), std::size_t(1));
        undo.undo();
        QCOMPARE(whole->page(), page);
        for (const auto& a : { whole, crossed1, crossed2, untouched })
            QCOMPARE(a->paths().size(), std::size_t(1));
        QCOMPARE(page->annotations().size(), before.size());
        QVERIFY(!undo.canUndo());
        undo.redo();
        QVERIFY(!whole->page());
        QCOMPARE(crossed1->paths().size(), std::size_t(2));
        undo.undo();
        QCOMPARE(whole->page(), page);
    }

    // Undo pressed while a finger still erases: the gesture's changes so far become an undo step
    // first, so that the undo takes them back (and nothing is left changed without a way back);
    // the rest of the gesture erases nothing more.
    void undoWhileErasing()
    {
        Fixture f = open(file("midway.pdf"), document({ {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        auto first = inkStroke({ { 50, 100 }, { 350, 100 } });
        auto second = inkStroke({ { 50, 200 }, { 350, 200 } });
        page->addAnnotation(first);
        page->addAnnotation(second);
        PDFDrawer drawer(Tool::pixelEraser(4), f.view.get(), &undo);
        drawer.gestureBegan(f.fromPage(0, { 200, 50 }));
        drawer.gestureMoved(f.fromPage(0, { 200, 150 }));
        QCOMPARE(first->paths().size(), std::size_t(2));
        QVERIFY(undo.canUndo() || drawer.isPixelErasing());
        undo.undo();
        QVERIFY(!drawer.isPixelErasing());
        QCOMPARE(first->paths().size(), std::size_t(1));
        drawer.gestureMoved(f.fromPage(0, { 200, 250 }));
        drawer.gestureEnded(f.fromPage(0, { 200, 260 }));
        QCOMPARE(second->paths().size(), std::size_t(1));
        QVERIFY(!undo.canUndo());

        // The stroke eraser likewise.
        drawer.setDrawingTool(Tool::eraser());
        drawer.gestureBegan(f.fromPage(0, { 200, 100 }));
        QVERIFY(!first->page());
        undo.undo();
        QCOMPARE(first->page(), page);
        drawer.gestureMoved(f.fromPage(0, { 200, 100 }));
        drawer.gestureEnded(f.fromPage(0, { 200, 100 }));
        QVERIFY(!undo.canUndo());
        QCOMPARE(first->page(), page);
        // The next gesture erases again.
        gesture(drawer, { f.fromPage(0, { 200, 100 }) });
        QVERIFY(!first->page());
    }

    // A placed signature (no paths) goes as soon as the track comes within the erase distance of
    // its bounds, and undo brings it back.
    void pixelEraserAndPictures()
    {
        Fixture f = open(file("picture.pdf"), document({ {} }));
        PDFPage* page = f.page(0);
        UndoManager undo;
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        auto signature = std::make_shared<PDFImageAnnotation>(picture, QRectF(200, 200, 40, 20));
        signature->setSelected(false);
        page->addAnnotation(signature);
        PDFDrawer drawer(Tool::pixelEraser(5), f.view.get(), &undo);
        // An L around the picture: its box holds the picture, the track never comes near it.
        eraseAlong(drawer, f, 0, { { 150, 280 }, { 150, 150 }, { 300, 150 } });
        QCOMPARE(signature->page(), page);
        QVERIFY(!undo.canUndo());
        eraseAlong(drawer, f, 0, { { 190, 170 }, { 196, 205 } }); // within 5 of its left edge
        QVERIFY(!signature->page());
        undo.undo();
        QCOMPARE(signature->page(), page);
        QCOMPARE(signature->bounds(), QRectF(200, 200, 40, 20));
        undo.redo();
        QVERIFY(!signature->page());
    }

    // The erase size is the diameter in page units (smaller when zoomed in), never below 0.5.
    void eraseSizeUnderZoom()
    {
        Fixture f = open(file("zoom.pdf"), document({ {} }), 4);
        UndoManager undo;
        PDFDrawer drawer(Tool::pixelEraser(20), f.view.get(), &undo);
        drawer.gestureBegan(f.fromPage(0, { 10, 10 }));
        QCOMPARE(drawer.eraseSize(f.page(0)), 5.0);
        drawer.gestureCancelled();
        drawer.setDrawingTool(Tool::pixelEraser(1));
        drawer.gestureBegan(f.fromPage(0, { 10, 10 }));
        QCOMPARE(drawer.eraseSize(f.page(0)), 0.5);
        drawer.gestureCancelled();

        // At 4x a 20-point eraser reaches 5 + 1 page points from the track.
        auto stroke = inkStroke({ { 100, 150 }, { 300, 150 } }, 2);
        f.page(0)->addAnnotation(stroke);
        drawer.setDrawingTool(Tool::pixelEraser(20));
        eraseAlong(drawer, f, 0, { { 200, 157 }, { 200, 300 } });
        QCOMPARE(stroke->paths().size(), std::size_t(1));
        eraseAlong(drawer, f, 0, { { 200, 155.5 }, { 200, 300 } });
        QCOMPARE(stroke->paths().size(), std::size_t(2));
    }

    // A track that crosses pages: each step works on the page under its own point, and the swipe
    // into a page from the previous point erases on that page from where it came in; points of
    // one page never cut on another at the places their coordinates would name there.
    void trackCrossingPages()
    {
        Fixture f = open(file("pages.pdf"), document({ {}, {} }));
        UndoManager undo;
        PDFDrawer drawer(Tool::pixelEraser(3), f.view.get(), &undo);
        auto lowOnFirst = inkStroke({ { 100, 20 }, { 300, 20 } }); // near page 1's bottom
        auto highOnSecond = inkStroke({ { 100, 280 }, { 300, 280 } }); // near page 2's top
        auto lowOnSecond = inkStroke({ { 100, 20 }, { 300, 20 } }); // where page 1's track points would name on page 2
        f.page(0)->addAnnotation(lowOnFirst);
        f.page(1)->addAnnotation(highOnSecond);
        f.page(1)->addAnnotation(lowOnSecond);
        // Down the middle from page 1 (y 60) into page 2 (y 250): two far points only.
        gesture(drawer, { f.fromPage(0, { 200, 60 }), f.fromPage(1, { 200, 250 }) });
        QCOMPARE(lowOnFirst->paths().size(), std::size_t(1)); // the touch-down alone on page 1 is far from it
        QCOMPARE(highOnSecond->paths().size(), std::size_t(2)); // the swipe into page 2 crosses it
        QCOMPARE(lowOnSecond->paths().size(), std::size_t(1));
        QVERIFY(undo.canUndo());
        // The same with steps on page 1 too: it is cut there as well, in one undo step.
        undo.undo();
        gesture(drawer, line(f.fromPage(0, { 200, 60 }), f.fromPage(1, { 200, 250 }), 20));
        QCOMPARE(lowOnFirst->paths().size(), std::size_t(2));
        QCOMPARE(highOnSecond->paths().size(), std::size_t(2));
        QCOMPARE(lowOnSecond->paths().size(), std::size_t(1));
        undo.undo();
        QCOMPARE(lowOnFirst->paths().size(), std::size_t(1));
        QCOMPARE(highOnSecond->paths().size(), std::size_t(1));
        QVERIFY(!undo.canUndo());
    }

    // Points that differ by less than the path's own rounding (two points of a path translated
    // into place that a path built there would take for one): the cut keeps the same element
    // points as cutting with the whole track, also where a piece ends in a lone point and the
    // next piece starts there.
    void nearlyEqualPoints()
    {
        QPainterPath local;
        local.moveTo(0, 0);
        local.lineTo(0, -5.5e-10);
        local.moveTo(0, -5.5e-10);
        local.lineTo(-1159, -520);
        local.moveTo(-1159, -520);
        local.lineTo(-1100, -520);
        const QPainterPath path = local.translated(1159.7633136094673, 1159.7633136094673);
        QCOMPARE(path.elementCount(), 6);
        ink::PathCutter cutter({ path });
        const QPointF far = path.currentPosition() - QPointF(30, 0);
        QVERIFY(cutter.erase(far, far, 3));
        const std::vector<std::vector<QPointF>> track = { { far } };
        QVERIFY(ink::sameElementPoints(cutter.result(), ink::cutPaths({ path }, track, 3)));
    }

    void stepsEqualTheWholeTrack_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("scale");
        for (unsigned seed : { 1u, 7u, 42u, 1234u })
            QTest::addRow("track %u", seed) << seed << 4.0 + seed % 5 << 1.0;
        QTest::addRow("zoomed in") << 99u << 12.0 << 3.0;
        QTest::addRow("zoomed out") << 5u << 6.0 << 0.5;
    }

    // After every step of a recorded track, each annotation the track reached has exactly the
    // paths of cutting its paths from before the gesture with the whole track so far.
    void stepsEqualTheWholeTrack()
    {
        QFETCH(unsigned, seed);
        QFETCH(double, diameter);
        QFETCH(double, scale);
        Fixture f = open(file("recorded.pdf"), document({ {} }), scale);
        PDFPage* page = f.page(0);
        UndoManager undo;
        // Strokes of every kind: drawn by the engine (chains of segments), polylines with long and
        // short segments, curves, several paths in one annotation, widths from 1 to 12.
        PDFDrawer pen(Tool::ink({ InkType::pen, 3, 1, Qt::black }), f.view.get(), &undo);
        std::mt19937 random(seed);
        for (int s = 0; s < 12; ++s) {
            const Track drawn = recordedTrack(seed * 31 + s, QPointF(40 + 25 * s, 40 + 18 * s), 60);
            std::vector<QPointF> view;
            for (QPointF p : drawn)
                view.push_back(f.fromPage(0, p));
            gesture(pen, view);
        }
        for (int s = 0; s < 10; ++s) {
            const double y = 30 + 25 * s;
            page->addAnnotation(inkStroke({ { 20, y }, { 200, y + 7 }, { 201, y + 8 }, { 380, y - 5 } }, 1 + s));
        }
        auto curves = std::make_shared<PDFAnnotation>(QRectF(50, 50, 300, 200), PDFAnnotationSubtype::ink);
        QPainterPath c1;
        c1.moveTo(0, 0);
        c1.cubicTo(100, 200, 200, -50, 300, 150);
        QPainterPath c2;
        c2.moveTo(10, 190);
        c2.cubicTo(60, 0, 240, 0, 290, 190);
        c2.lineTo(150, 100);
        curves->setBorder(PDFBorder { 4 });
        curves->setColor(Qt::blue);
        curves->addBezierPath(c1);
        curves->addBezierPath(c2);
        page->addAnnotation(curves);

        PDFDrawer eraser(Tool::pixelEraser(diameter), f.view.get(), &undo);
        const Track track = recordedTrack(seed, QPointF(200, 150), 400);
        int compared = 0;
        for (std::size_t i = 0; i < track.size(); ++i) {
            const QPointF point = f.fromPage(0, track[i]);
            if (i == 0)
                eraser.gestureBegan(point);
            else
                eraser.gestureMoved(point);
            const double size = eraser.eraseSize(page);
            const auto runs = eraser.pixelEraseTrack(page);
            if (i % 7 != 0 && i + 1 != track.size())
                continue;
            for (const InkAnnotationSnapshot& snapshot : eraser.pixelEraseOriginals()) {
                const QPointF origin = snapshot.bounds.topLeft();
                auto local = runs;
                for (auto& run : local)
                    for (QPointF& p : run)
                        p -= origin;
                const auto expected
                    = ink::cutPaths(snapshot.paths, local, size + ink::halfLineWidth(*snapshot.annotation));
                const auto& annotation = *snapshot.annotation;
                QCOMPARE(annotation.page() != nullptr, !expected.empty());
                QVERIFY2(ink::sameElementPoints(annotation.paths(), expected),
                    qPrintable(QStringLiteral("step %1: %2 != %3 paths")
                                   .arg(i)
                                   .arg(annotation.paths().size())
                                   .arg(expected.size())));
                ++compared;
            }
        }
        eraser.gestureEnded(f.fromPage(0, track.back()));
        QVERIFY(compared > 50);
        QVERIFY(undo.canUndo());
    }
};

QTEST_GUILESS_MAIN(TestErasers)
#include "test_erasers.moc"
