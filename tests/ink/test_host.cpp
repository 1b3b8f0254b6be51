// The ruler's geometry and snapping, the single-touch recognizer, the tool picker's model and the
// drawing host that joins them to the ink engine: routing by the viewer's tool, tools taken from
// the picker, the unsupported-tool reset, and where the ruler first appears.

#include "ink/AnnotationRulerView.h"
#include "ink/PDFGestureRecognizer.h"
#include "ink/PDFKitView.h"
#include "ink/ToolPicker.h"
#include "InkTestSupport.h"
#include "platform/undo/UndoManager.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace sheaf;
using namespace inktest;

Q_DECLARE_METATYPE(sheaf::PickerTool)

namespace {

// What a delegate was told, in order: "began x,y", "moved x,y", "ended x,y", "cancelled".
struct Recorder : PDFGestureRecognizerDelegate {
    QStringList calls;
    static QString at(const QPointF& p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
    void gestureBegan(const QPointF& p) override { calls << QStringLiteral("began ") + at(p); }
    void gestureMoved(const QPointF& p) override { calls << QStringLiteral("moved ") + at(p); }
    void gestureEnded(const QPointF& p) override { calls << QStringLiteral("ended ") + at(p); }
    void gestureCancelled() override { calls << QStringLiteral("cancelled"); }
};

PDFTouch touch(int id, QPointF p)
{
    return PDFTouch { id, p, p };
}

bool near(QPointF a, QPointF b)
{
    return distance(a, b) < 1e-9;
}

// A touch sequence as the page view item offers it: to each attached recognizer that accepts its
// first touch.
void drag(PDFView& view, const std::vector<QPointF>& points)
{
    std::vector<PDFTouchRecognizer*> taking;
    for (PDFTouchRecognizer* r : view.gestureRecognizers()) {
        r->reset();
        if (r->shouldReceiveTouch(touch(1, points.front())))
            taking.push_back(r);
    }
    for (PDFTouchRecognizer* r : taking)
        r->touchesBegan({ touch(1, points.front()) }, 1);
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        for (PDFTouchRecognizer* r : taking)
            r->touchesMoved({ touch(1, points[i]) });
    for (PDFTouchRecognizer* r : taking)
        r->touchesEnded({ touch(1, points.back()) });
}

} // namespace

class TestHost : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    stdfs::path file(const char* name) const { return stdfs::path(m_home.path().toStdString()) / name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    void snapping_data()
    {
        QTest::addColumn<QPointF>("point"); // in the ruler's own coordinates (300 x 64)
        QTest::addColumn<QPointF>("expected");
        QTest::addColumn<bool>("exactlyAtTheLimit"); // a rotation's rounding may go either way
        QTest::newRow("20 above the top edge") << QPointF(150, -20) << QPointF(150, 0) << false;
        QTest::newRow("30 above: not moved") << QPointF(150, -30) << QPointF(150, -30) << false;
        QTest::newRow("28 above: snaps") << QPointF(150, -28) << QPointF(150, 0) << true;
        QTest::newRow("10 beyond the left end") << QPointF(-10, -5) << QPointF(0, 0) << false;
        QTest::newRow("29 beyond the right end") << QPointF(329, 70) << QPointF(329, 70) << false;
        QTest::newRow("20 beyond the right end, below") << QPointF(320, 70) << QPointF(300, 64) << false;
        QTest::newRow("middle of the ruler") << QPointF(150, 32) << QPointF(150, 32) << false;
        QTest::newRow("27 below the top edge: top") << QPointF(150, 27) << QPointF(150, 0) << false;
        QTest::newRow("33 below the top edge: not moved") << QPointF(150, 33) << QPointF(150, 33) << false;
        QTest::newRow("28 above the bottom edge: bottom") << QPointF(150, 36) << QPointF(150, 64) << true;
        QTest::newRow("on the top edge") << QPointF(10, 0) << QPointF(10, 0) << false;
    }

    // A 300-point ruler, unrotated and rotated: points within 28 of an edge (and not more than 28
    // beyond an end) are pulled onto it, x kept within the ruler; ties go to the top edge.
    void snapping()
    {
        QFETCH(QPointF, point);
        QFETCH(QPointF, expected);
        QFETCH(bool, exactlyAtTheLimit);
        AnnotationRulerView ruler;
        QCOMPARE(ruler.snapDistance, 28.0);
        ruler.setFrame(QRectF(100, 200, 300, 64));
        QCOMPARE(ruler.mapToView(QPointF(0, 0)), QPointF(100, 200));
        QVERIFY(near(ruler.snappedPoint(ruler.mapToView(point)), ruler.mapToView(expected)));
        // Rotated by 30 degrees around its centre: the same along its rotated edges.
        ruler.handleRotation(M_PI / 6);
        QCOMPARE(ruler.center(), QPointF(250, 232));
        const QPointF view = ruler.mapToView(point);
        QVERIFY(near(ruler.mapFromView(view), point));
        if (distance(point, QPointF(150, 32)) > 10) // away from the centre it turns around
            QVERIFY(distance(view, QPointF(100, 200) + point) > 1);
        if (!exactlyAtTheLimit)
            QVERIFY(near(ruler.snappedPoint(view), ruler.mapToView(expected)));
    }

    // The ruler's picture, hit test, pan and rotation steps.
    void rulerGeometry()
    {
        AnnotationRulerView ruler;
        QVERIFY(ruler.bounds().isEmpty());
        QVERIFY(!ruler.containsViewPoint(QPointF(0, 0)));
        QCOMPARE(ruler.accessibilityLabel(), QStringLiteral("Ruler"));
        QSignalSpy moved(&ruler, &AnnotationRulerView::geometryChanged);
        ruler.setFrame(QRectF(0, 0, 100, 64));
        const auto picture = ruler.drawing();
        QCOMPARE(picture.outline, QRectF(0.5, 0.5, 99, 63));
        QCOMPARE(picture.cornerRadius, 6.0);
        QCOMPARE(picture.lineWidth, 1.0);
        QVERIFY(std::abs(picture.fill.alphaF() - 0.35) < 1e-3);
        QVERIFY(std::abs(picture.tickColor.alphaF() - 0.8) < 1e-3);
        // x = 8, 20, ..., 80 (< 92): 7 places, a tick from each long edge.
        QCOMPARE(picture.ticks.size(), std::size_t(14));
        QCOMPARE(picture.ticks[0], QLineF(8, 0, 8, 10));
        QCOMPARE(picture.ticks[1], QLineF(8, 64, 8, 54));
        QCOMPARE(picture.ticks.back(), QLineF(80, 64, 80, 54));

        QVERIFY(ruler.containsViewPoint(QPointF(99, 63)));
        QVERIFY(!ruler.containsViewPoint(QPointF(101, 63)));
        ruler.handlePan(QPointF(10, 20));
        ruler.handlePan(QPointF(5, 0));
        QCOMPARE(ruler.center(), QPointF(65, 52));
        QCOMPARE(ruler.frame(), QRectF(15, 20, 100, 64));
        ruler.handleRotation(M_PI / 2);
        QCOMPARE(ruler.rotation(), M_PI / 2);
        // Upright now: 64 wide and 100 high around the same centre.
        QVERIFY(near(ruler.frame().topLeft(), QPointF(33, 2)));
        QVERIFY(ruler.containsViewPoint(QPointF(65, 95)));
        QVERIFY(!ruler.containsViewPoint(QPointF(110, 52)));
        QVERIFY(moved.count() >= 4);
        ruler.handlePan(QPointF(std::nan(""), 0));
        QCOMPARE(ruler.center(), QPointF(65, 52));
    }

    // One touch in all begins a gesture; two fingers, or drawing switched off, fail at once; a
    // second finger during a gesture gives it up; touches on the shown ruler are not received.
    void recognizer()
    {
        PDFGestureRecognizer r;
        Recorder delegate;
        r.gestureDelegate = &delegate;
        r.touchesBegan({ touch(1, { 1, 2 }) }, 1);
        QCOMPARE(r.state(), PDFTouchRecognizer::State::began);
        r.touchesMoved({ touch(1, { 3, 4 }) });
        QCOMPARE(r.state(), PDFTouchRecognizer::State::changed);
        r.touchesEnded({ touch(1, { 5, 6 }) });
        QCOMPARE(r.state(), PDFTouchRecognizer::State::ended);
        QCOMPARE(delegate.calls, (QStringList { "began 1,2", "moved 3,4", "ended 5,6" }));

        delegate.calls.clear();
        r.reset();
        r.touchesBegan({ touch(1, { 1, 2 }), touch(2, { 8, 8 }) }, 2);
        QCOMPARE(r.state(), PDFTouchRecognizer::State::failed);
        r.touchesMoved({ touch(1, { 3, 4 }) });
        r.reset();
        r.touchesBegan({ touch(2, { 8, 8 }) }, 2); // a finger already down
        QCOMPARE(r.state(), PDFTouchRecognizer::State::failed);
        r.reset();
        r.isDrawingEnabled = false;
        r.touchesBegan({ touch(1, { 1, 2 }) }, 1);
        QCOMPARE(r.state(), PDFTouchRecognizer::State::failed);
        QVERIFY(delegate.calls.isEmpty());

        r.reset();
        r.isDrawingEnabled = true;
        r.touchesBegan({ touch(1, { 1, 2 }) }, 1);
        r.touchesBegan({ touch(2, { 9, 9 }) }, 2);
        QCOMPARE(r.state(), PDFTouchRecognizer::State::failed);
        r.reset();
        r.touchesBegan({ touch(1, { 1, 2 }) }, 1);
        r.touchesCancelled();
        QCOMPARE(r.state(), PDFTouchRecognizer::State::cancelled);
        QCOMPARE(delegate.calls, (QStringList { "began 1,2", "cancelled", "began 1,2", "cancelled" }));

        AnnotationRulerView ruler;
        ruler.setFrame(QRectF(100, 100, 200, 64));
        ruler.setShown(true);
        r.excludedTouchView = &ruler;
        QVERIFY(r.shouldReceiveTouch(touch(1, { 150, 130 }))); // not its own delegate yet
        r.isOwnDelegate = true;
        QVERIFY(!r.shouldReceiveTouch(touch(1, { 150, 130 })));
        QVERIFY(r.shouldReceiveTouch(touch(1, { 150, 170 })));
    }

    void toolFromPicker_data()
    {
        QTest::addColumn<PickerTool>("picked");
        QTest::addColumn<QString>("tool"); // Tool::description(), or empty for none
        const QColor halfYellow(255, 255, 0, 128);
        QTest::newRow("pen") << PickerTool::inking(PickerInkType::pen, QColor(255, 0, 0, 255), 3)
                             << "ink(pen, 3, 1, #ffff0000)";
        QTest::newRow("marker: opacity from the colour's alpha") << PickerTool::inking(
            PickerInkType::marker, halfYellow, 15) << QStringLiteral("ink(marker, 15, %1, #80ffff00)").arg(128 / 255.0);
        QTest::newRow("pencil") << PickerTool::inking(PickerInkType::pencil, QColor(0, 0, 255), 2)
                                << "ink(pencil, 2, 1, #ff0000ff)";
        QTest::newRow("another ink counts as pen")
            << PickerTool::inking(PickerInkType::brush, QColor(0, 0, 0), 8) << "ink(pen, 8, 1, #ff000000)";
        QTest::newRow("vector eraser") << PickerTool::eraser(PickerEraserType::vector) << "eraser";
        QTest::newRow("bitmap eraser") << PickerTool::eraser(PickerEraserType::bitmap, 35) << "pixelEraser(35)";
        QTest::newRow("bitmap eraser of width 0")
            << PickerTool::eraser(PickerEraserType::bitmap, 0) << "pixelEraser(20)";
        QTest::newRow("fixed-width bitmap eraser, negative width")
            << PickerTool::eraser(PickerEraserType::fixedWidthBitmap, -3) << "pixelEraser(20)";
        QTest::newRow("lasso") << PickerTool::lasso() << "lasso";
        QTest::newRow("something else") << PickerTool::other() << QString();
    }

    void toolFromPicker()
    {
        QFETCH(PickerTool, picked);
        QFETCH(QString, tool);
        ToolPicker picker;
        picker.setSelectedTool(picked);
        QCOMPARE(picker.selectedTool(), picked);
        const auto result = PDFKitView::toolFromPicker(picker);
        QCOMPARE(result ? result->description() : QString(), tool);
        // The ruler item selected gives none, whatever the tool.
        picker.setSelectedItem(ToolPicker::Item::ruler);
        QVERIFY(!PDFKitView::toolFromPicker(picker));
        QCOMPARE(picker.selectedTool(), picked);
    }

    // The picker's items, their settings and the change notifications a picker screen binds to.
    void pickerModel()
    {
        ToolPicker picker;
        QCOMPARE(picker.selectedItem(), ToolPicker::Item::pen);
        QCOMPARE(picker.selectedTool(), PickerTool::inking(PickerInkType::pen, Qt::black, 5));
        QVERIFY(picker.markerColor().alphaF() < 1);
        QSignalSpy tool(&picker, &ToolPicker::selectedToolChanged);
        QSignalSpy item(&picker, &ToolPicker::selectedItemChanged);
        QSignalSpy marker(&picker, &ToolPicker::markerChanged);
        picker.setMarkerWidth(22); // not the selected item
        QCOMPARE(marker.count(), 1);
        QCOMPARE(tool.count(), 0);
        QVERIFY(picker.setProperty("selectedItem", QVariant::fromValue(ToolPicker::Item::marker)));
        QCOMPARE(item.count(), 1);
        QCOMPARE(tool.count(), 1);
        QCOMPARE(picker.selectedTool().width, 22.0);
        QVERIFY(picker.setProperty("markerColor", QColor(0, 255, 0, 128)));
        QCOMPARE(tool.count(), 2);
        QCOMPARE(picker.property("rulerItemSelected").toBool(), false);
        picker.setSelectedItem(ToolPicker::Item::ruler);
        QCOMPARE(picker.property("rulerItemSelected").toBool(), true);
        QSignalSpy ruler(&picker, &ToolPicker::rulerActiveChanged);
        QVERIFY(picker.setProperty("rulerActive", true));
        QCOMPARE(ruler.count(), 1);
        picker.setSelectedItem(ToolPicker::Item::bitmapEraser);
        QVERIFY(picker.setProperty("bitmapEraserWidth", 0.0));
        QCOMPARE(PDFKitView::toolFromPicker(picker)->description(), QStringLiteral("pixelEraser(20)"));
    }

    // What the picker screen reads and writes: items by name, the selected item's colour and
    // width, and choices that only apply where the item has such a setting.
    void pickerChoices()
    {
        ToolPicker picker;
        QCOMPARE(picker.property("selectedItemName").toString(), QStringLiteral("pen"));
        QCOMPARE(picker.selectedColorIndex(), 0);
        QVERIFY(picker.setProperty("selectedItemName", QStringLiteral("marker")));
        QCOMPARE(picker.selectedItem(), ToolPicker::Item::marker);
        // Unknown names and the custom item change nothing.
        picker.selectItemNamed(QStringLiteral("brush"));
        picker.selectItemNamed(QStringLiteral("custom"));
        QCOMPARE(picker.selectedItem(), ToolPicker::Item::marker);

        const double alpha = picker.markerColor().alphaF();
        picker.chooseColor(QColor(0x0a, 0x84, 0xff));
        QCOMPARE(picker.markerColor().rgb(), QColor(0x0a, 0x84, 0xff).rgb());
        QCOMPARE(picker.markerColor().alphaF(), alpha);
        QCOMPARE(picker.selectedColorIndex(), 2);
        picker.chooseWidth(std::numeric_limits<double>::quiet_NaN());
        picker.chooseWidth(-3);
        picker.chooseWidth(0);
        QCOMPARE(picker.markerWidth(), ToolPicker::defaultMarkerWidth);
        picker.chooseWidth(25);
        QCOMPARE(picker.selectedTool(), PickerTool::inking(PickerInkType::marker, picker.markerColor(), 25));
        QCOMPARE(picker.penColor(), QColor(Qt::black));

        // A colour of none of the swatches.
        picker.setSelectedItem(ToolPicker::Item::pencil);
        picker.chooseColor(QColor(1, 2, 3));
        QCOMPARE(picker.selectedColorIndex(), -1);

        picker.setSelectedItem(ToolPicker::Item::bitmapEraser);
        QVERIFY(picker.colorChoices().isEmpty());
        QVERIFY(!picker.widthChoices().isEmpty());
        picker.chooseColor(Qt::red);
        picker.chooseWidth(40);
        QCOMPARE(picker.bitmapEraserWidth(), 40.0);
        QCOMPARE(picker.selectedWidth(), 40.0);

        for (auto item : { ToolPicker::Item::vectorEraser, ToolPicker::Item::lasso }) {
            picker.setSelectedItem(item);
            QVERIFY(picker.colorChoices().isEmpty());
            QVERIFY(picker.widthChoices().isEmpty());
            QVERIFY(!picker.selectedColor().isValid());
            QCOMPARE(picker.selectedColorIndex(), -1);
            picker.chooseWidth(12);
            QCOMPARE(picker.selectedTool().width, 0.0);
        }
    }

    // Creating and making the host: the black pen in the picker and in the engine, the PDF view
    // scaling to fit; where the ruler first appears, and that it keeps its place.
    void hostAndRulerFrame_data()
    {
        QTest::addColumn<QSizeF>("viewSize");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("1000 wide") << QSizeF(1000, 800) << QRectF(290, 368, 420, 64);
        QTest::newRow("200 wide") << QSizeF(200, 600) << QRectF(20, 268, 160, 64);
        QTest::newRow("150 wide, low") << QSizeF(150, 100) << QRectF(0, 80, 160, 64);
        QTest::newRow("500 wide") << QSizeF(500, 500) << QRectF(75, 218, 350, 64);
    }

    void hostAndRulerFrame()
    {
        QFETCH(QSizeF, viewSize);
        QFETCH(QRectF, frame);
        Fixture f = open(file("host.pdf"), document({ {} }));
        f.view->setViewSize(viewSize);
        UndoManager undo;
        PDFKitView host(f.view.get(), &undo, nullptr);
        QCOMPARE(host.picker()->interfaceStyle(), ToolPicker::InterfaceStyle::light);
        QCOMPARE(host.picker()->selectedTool(), PickerTool::inking(PickerInkType::pen, Qt::black, 5));
        QCOMPARE(host.lastSelectedTool(), std::optional<Tool>(defaultTool()));
        QVERIFY(host.annotationRuler()->bounds().isEmpty());
        host.makeView();
        QVERIFY(f.view->autoScales());
        QCOMPARE(host.pdfDrawer()->drawingTool(), defaultTool());
        host.updateView(Tools::annotate, false);
        QVERIFY(host.picker()->isVisible());
        QVERIFY(!host.annotationRuler()->isShown());

        host.picker()->setRulerActive(true);
        QVERIFY(host.annotationRuler()->isShown());
        QCOMPARE(host.annotationRuler()->frame(), frame);
        QCOMPARE(host.pdfDrawer()->ruler(), host.annotationRuler());
        QCOMPARE(host.gestureRecognizer()->excludedTouchView.data(), host.annotationRuler());
        QVERIFY(host.gestureRecognizer()->isDrawingEnabled);
        // Moved and turned, hidden and shown again: it keeps its place and angle.
        host.annotationRuler()->handlePan(QPointF(7, 9));
        host.annotationRuler()->handleRotation(0.3);
        const QRectF moved = host.annotationRuler()->frame();
        host.picker()->setRulerActive(false);
        QVERIFY(!host.annotationRuler()->isShown());
        QVERIFY(!host.pdfDrawer()->ruler());
        QVERIFY(!host.gestureRecognizer()->excludedTouchView);
        f.view->setViewSize(viewSize * 2);
        host.picker()->setRulerActive(true);
        QCOMPARE(host.annotationRuler()->frame(), moved);
    }

    // Annotate routes single touches to the engine: a drag draws a stroke; with the ruler item
    // selected the engine's tool is the ruler and touches draw nothing; touches that start on the
    // shown ruler never reach the engine; leaving straight for highlight (the ruler item still
    // selected) lets a drag mark up text.
    void routing()
    {
        Fixture f = open(file("routing.pdf"), pdftest::textDocument(2));
        f.view->setViewSize(QSizeF(616, 616));
        UndoManager undo;
        PDFKitView host(f.view.get(), &undo, nullptr);
        PDFGestureAnnotator annotator(f.view.get(), &undo);
        host.setMarkupAnnotator(&annotator);
        host.makeView();
        host.updateView(Tools::annotate, false);
        QCOMPARE(f.view->gestureRecognizers(), std::vector<PDFTouchRecognizer*> { host.gestureRecognizer() });
        drag(*f.view, line(f.fromPage(0, { 20, 150 }), f.fromPage(0, { 70, 140 }), 4));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));

        host.picker()->setSelectedItem(ToolPicker::Item::ruler);
        QVERIFY(host.pdfDrawer()->drawingTool().is(Tool::Kind::ruler));
        QVERIFY(!host.gestureRecognizer()->isDrawingEnabled);
        QVERIFY(host.annotationRuler()->isShown());
        drag(*f.view, line(f.fromPage(0, { 20, 100 }), f.fromPage(0, { 70, 90 }), 4));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));

        // Back to the pen with the ruler switched on: a drag that starts on the ruler draws nothing,
        // one that starts beside it draws along its edge.
        host.picker()->setSelectedItem(ToolPicker::Item::pen);
        host.picker()->setRulerActive(true);
        QVERIFY(host.pdfDrawer()->drawingTool().is(Tool::Kind::ink));
        const AnnotationRulerView& ruler = *host.annotationRuler();
        drag(*f.view, line(ruler.mapToView({ 50, 30 }), ruler.mapToView({ 150, 30 }), 4));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));
        drag(*f.view, line(ruler.mapToView({ 20, -15 }), ruler.mapToView({ 200, -10 }), 6));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(2));
        QCOMPARE(f.page(0)->annotations()[1]->bounds().height(), 0.0);

        // Straight to highlight with the ruler item selected: a drag over a line of text marks it.
        host.picker()->setSelectedItem(ToolPicker::Item::ruler);
        host.updateView(Tools::highlight, false);
        QCOMPARE(annotator.tool(), std::optional<Tools>(Tools::highlight));
        QVERIFY(host.gestureRecognizer()->isDrawingEnabled);
        QVERIFY(!host.picker()->isVisible());
        QVERIFY(!host.annotationRuler()->isShown());
        drag(*f.view, line(f.fromPage(0, { 21, 234 }), f.fromPage(0, { 100, 234 }), 5));
        int highlights = 0;
        for (const auto& a : f.page(0)->annotations())
            highlights += a->type() == QLatin1String("Highlight") ? 1 : 0;
        QCOMPARE(highlights, 1);
        QCOMPARE(inks(f.page(0)).size(), std::size_t(2));

        // No tool: no recognizer, no picker, no ruler, no selection.
        host.updateView(std::nullopt, false);
        QVERIFY(f.view->gestureRecognizers().empty());
        QVERIFY(!host.annotationRuler()->isShown());
        QVERIFY(!host.gestureRecognizer()->gestureDelegate);
    }

    // A picker tool the engine cannot use: the toast is asked for and the black pen comes back,
    // in the picker and in the engine. With the ruler active nothing happens.
    void unsupportedTool()
    {
        Fixture f = open(file("unsupported.pdf"), document({ {} }));
        UndoManager undo;
        int toasts = 0;
        PDFKitView host(f.view.get(), &undo, [&] { ++toasts; });
        host.makeView();
        host.updateView(Tools::annotate, false);
        host.picker()->setSelectedTool(PickerTool::inking(PickerInkType::marker, QColor(255, 255, 0, 128), 20));
        QCOMPARE(host.pdfDrawer()->drawingTool().inkParameters().type, InkType::marker);
        host.picker()->setPenColor(Qt::red);
        host.picker()->setPenWidth(9);
        host.picker()->setSelectedTool(PickerTool::other());
        QCOMPARE(toasts, 1);
        QCOMPARE(host.picker()->selectedItem(), ToolPicker::Item::pen);
        QCOMPARE(host.picker()->selectedTool(), PickerTool::inking(PickerInkType::pen, Qt::black, 5));
        QCOMPARE(host.pdfDrawer()->drawingTool(), defaultTool());
        QCOMPARE(host.lastSelectedTool(), std::optional<Tool>(defaultTool()));
        QVERIFY(host.gestureRecognizer()->isDrawingEnabled);

        host.picker()->setRulerActive(true);
        host.picker()->setSelectedTool(PickerTool::other());
        QCOMPARE(toasts, 1);
        QCOMPARE(host.picker()->selectedItem(), ToolPicker::Item::custom);

        // While the picker is hidden its changes are not taken.
        host.updateView(std::nullopt, false);
        host.picker()->setSelectedTool(PickerTool::lasso());
        QVERIFY(host.pdfDrawer()->drawingTool().is(Tool::Kind::ink));
        // Back in annotate the picker's tool is taken.
        host.updateView(Tools::annotate, false);
        QVERIFY(host.pdfDrawer()->drawingTool().is(Tool::Kind::lasso));
    }
};

QTEST_GUILESS_MAIN(TestHost)
#include "test_host.moc"
