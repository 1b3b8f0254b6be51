// The capture canvas: its model (strokes with the pen, undo of the last stroke, clearing) and the
// Qt Quick surface in a real window, drawn on with synthetic mouse, touch and stylus input.

#include "SignatureTestSupport.h"

#include "signatures/NewSignatureViewModel.h"
#include "signatures/qml/SignatureCanvasItem.h"
#include "signatures/SignatureCanvas.h"

#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace sheaf;
using namespace signaturetest;

namespace {

std::vector<QPointF> locations(const Stroke& stroke)
{
    std::vector<QPointF> result;
    for (const StrokePoint& p : stroke.points)
        result.push_back(p.location);
    return result;
}

bool isInk(QColor c)
{
    return c.alpha() > 200 && c.red() < 80 && c.green() < 80 && c.blue() < 80;
}

// A window with a canvas item 300 x 187 points at (20, 30).
struct CanvasWindow {
    QQuickWindow window;
    SignatureCanvasModel model;
    SignatureCanvasItem* item = nullptr;
    static constexpr QPoint origin { 20, 30 };

    CanvasWindow()
    {
        window.setColor(Qt::white);
        window.resize(360, 260);
        item = new SignatureCanvasItem(window.contentItem());
        item->setPosition(origin);
        item->setSize(QSizeF(300, 187));
        item->setCanvas(&model);
        window.show();
    }
    // A point of the canvas in window coordinates.
    static QPoint at(int x, int y) { return origin + QPoint(x, y); }
    QImage grab() { return window.grabWindow(); }
    QColor pixel(const QImage& image, int x, int y) const
    {
        const double r = image.devicePixelRatio();
        return image.pixelColor(int((origin.x() + x) * r), int((origin.y() + y) * r));
    }
};

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    // Every stroke is the pen, black, 15 points wide; two strokes then undo leaves the first one,
    // and redo brings the second back.
    void undoLeavesFirstStroke()
    {
        SignatureCanvasModel canvas;
        QVERIFY(canvas.isEmpty());
        QVERIFY(!canvas.canUndo());
        QSignalSpy changed(&canvas, &SignatureCanvasModel::drawingChanged);
        canvas.beginStroke({ 10, 10 });
        canvas.appendPoint({ 10, 10 }); // no movement: not a point of its own
        canvas.appendPoint({ 40, 20 });
        QVERIFY(canvas.isDrawing());
        QCOMPARE(canvas.strokeCount(), 0);
        canvas.endStroke();
        canvas.beginStroke({ 50, 50 });
        canvas.appendPoint({ 90, 60 });
        canvas.endStroke();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(canvas.strokeCount(), 2);
        const auto& first = canvas.drawing().strokes()[0];
        QCOMPARE(first.ink, (Ink { InkType::pen, Qt::black }));
        QCOMPARE(first.width, 15.0);
        QCOMPARE(locations(first), (std::vector<QPointF> { { 10, 10 }, { 40, 20 } }));
        QVERIFY(first.points[1].timeOffset >= first.points[0].timeOffset);

        QVERIFY(canvas.canUndo());
        canvas.undo();
        QCOMPARE(canvas.strokeCount(), 1);
        QCOMPARE(locations(canvas.drawing().strokes()[0]), (std::vector<QPointF> { { 10, 10 }, { 40, 20 } }));
        QVERIFY(canvas.canRedo());
        canvas.redo();
        QCOMPARE(canvas.strokeCount(), 2);
        QCOMPARE(locations(canvas.drawing().strokes()[1]), (std::vector<QPointF> { { 50, 50 }, { 90, 60 } }));
        canvas.undo();
        canvas.undo();
        QVERIFY(canvas.isEmpty());
        QVERIFY(!canvas.canUndo());
        canvas.undo(); // nothing left: nothing happens
        QVERIFY(canvas.isEmpty());
    }

    // Clearing empties the drawing as one step of its own; undo brings every stroke back. A stroke
    // dropped by the system leaves nothing; points that are not finite or out of bounds are
    // ignored.
    void clearCancelAndBadPoints()
    {
        SignatureCanvasModel canvas;
        canvas.beginStroke({ 1, 1 });
        canvas.appendPoint({ 2, 2 });
        canvas.endStroke();
        canvas.beginStroke({ 5, 5 });
        canvas.appendPoint({ 6, 9 });
        canvas.endStroke();
        const Drawing before = canvas.drawing();
        canvas.clear();
        QVERIFY(canvas.isEmpty());
        canvas.undo();
        QCOMPARE(canvas.drawing(), before);
        canvas.redo();
        QVERIFY(canvas.isEmpty());

        canvas.beginStroke({ 1, 1 });
        canvas.appendPoint({ 3, 3 });
        canvas.cancelStroke();
        QVERIFY(!canvas.isDrawing());
        QVERIFY(canvas.isEmpty());

        const double nan = std::numeric_limits<double>::quiet_NaN();
        canvas.beginStroke({ nan, 1 });
        QVERIFY(!canvas.isDrawing());
        canvas.beginStroke({ 1, 1 }, nan);
        canvas.appendPoint({ 2e6, 1 });
        canvas.appendPoint({ 1, std::numeric_limits<double>::infinity() });
        canvas.appendPoint({ 4, 4 }, 1e9);
        canvas.endStroke();
        QCOMPARE(canvas.strokeCount(), 1);
        const Stroke& stroke = canvas.drawing().strokes()[0];
        QCOMPARE(locations(stroke), (std::vector<QPointF> { { 1, 1 }, { 4, 4 } }));
        QVERIFY(stroke.isWellFormed());
        QVERIFY(Drawing::fromData(canvas.drawing().dataRepresentation()).has_value());
    }

    // The mouse draws on the surface: the stroke lands in the model in canvas points, and the
    // window shows it in ink while the rest stays clear. Undo takes it off the window again.
    void mouseDraws()
    {
        CanvasWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTest::mousePress(&w.window, Qt::LeftButton, {}, CanvasWindow::at(40, 60));
        QTest::mouseMove(&w.window, CanvasWindow::at(120, 60));
        QTest::mouseMove(&w.window, CanvasWindow::at(220, 60));
        QVERIFY(w.model.isDrawing());
        // The stroke shows while it is drawn.
        QImage live = w.grab();
        QVERIFY(isInk(w.pixel(live, 120, 60)));
        QTest::mouseRelease(&w.window, Qt::LeftButton, {}, CanvasWindow::at(220, 60));
        QCOMPARE(w.model.strokeCount(), 1);
        QCOMPARE(
            locations(w.model.drawing().strokes()[0]), (std::vector<QPointF> { { 40, 60 }, { 120, 60 }, { 220, 60 } }));

        QImage shown = w.grab();
        for (int x : { 40, 100, 170, 220 })
            QVERIFY2(isInk(w.pixel(shown, x, 60)), qPrintable(QString::number(x)));
        QVERIFY(isInk(w.pixel(shown, 120, 66))); // 15 points wide
        QVERIFY(!isInk(w.pixel(shown, 120, 72)));
        QCOMPARE(w.pixel(shown, 120, 150), QColor(Qt::white)); // clear background
        QCOMPARE(w.item->picture().pixelColor(10, 10).alpha(), 0);

        // A second stroke, a click without moving: a dot.
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, CanvasWindow::at(150, 140));
        QCOMPARE(w.model.strokeCount(), 2);
        shown = w.grab();
        QVERIFY(isInk(w.pixel(shown, 150, 140)));

        w.model.undo();
        QTRY_VERIFY(!isInk(w.pixel(w.grab(), 150, 140)));
        QVERIFY(isInk(w.pixel(w.grab(), 120, 60)));
        w.model.clear();
        QTRY_VERIFY(!isInk(w.pixel(w.grab(), 120, 60)));
    }

    // A finger draws the same way; a second finger meanwhile is ignored, and a touch the system
    // cancels leaves no stroke.
    void touchDraws()
    {
        CanvasWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QPointingDevice* device = QTest::createTouchDevice();
        QTest::touchEvent(&w.window, device).press(0, CanvasWindow::at(30, 100));
        QTest::touchEvent(&w.window, device).move(0, CanvasWindow::at(80, 110)).press(1, CanvasWindow::at(200, 20));
        QTest::touchEvent(&w.window, device).move(0, CanvasWindow::at(130, 100)).move(1, CanvasWindow::at(250, 40));
        QTest::touchEvent(&w.window, device).release(0, CanvasWindow::at(130, 100)).stationary(1);
        QTest::touchEvent(&w.window, device).release(1, CanvasWindow::at(250, 40));
        QCOMPARE(w.model.strokeCount(), 1);
        QCOMPARE(locations(w.model.drawing().strokes()[0]),
            (std::vector<QPointF> { { 30, 100 }, { 80, 110 }, { 130, 100 } }));
        const QImage shown = w.grab();
        QVERIFY(isInk(w.pixel(shown, 80, 110)));
        QVERIFY(!isInk(w.pixel(shown, 225, 30)));

        QTest::touchEvent(&w.window, device).press(0, CanvasWindow::at(30, 20));
        QTest::touchEvent(&w.window, device).move(0, CanvasWindow::at(90, 20));
        QVERIFY(w.model.isDrawing());
        QTouchEvent cancel(QEvent::TouchCancel, device);
        QCoreApplication::sendEvent(&w.window, &cancel);
        QVERIFY(!w.model.isDrawing());
        QCOMPARE(w.model.strokeCount(), 1);
        QTRY_VERIFY(!isInk(w.pixel(w.grab(), 60, 20)));
    }

    // A stylus reaches the surface as the mouse events made of its tablet events, carrying the
    // stylus as their device: it draws like any pointer.
    void stylusDraws()
    {
        CanvasWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QPointingDevice stylus(QStringLiteral("test stylus"), 4242, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
            1, 3);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            const QPointF local(at);
            QMouseEvent event(type, local, local, w.window.mapToGlobal(local), Qt::LeftButton, buttons, {},
                Qt::MouseEventSynthesizedByQt, &stylus);
            QCoreApplication::sendEvent(&w.window, &event);
        };
        send(QEvent::MouseButtonPress, CanvasWindow::at(60, 150), Qt::LeftButton);
        send(QEvent::MouseMove, CanvasWindow::at(160, 120), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, CanvasWindow::at(260, 150), Qt::NoButton);
        QCOMPARE(w.model.strokeCount(), 1);
        QCOMPARE(locations(w.model.drawing().strokes()[0]),
            (std::vector<QPointF> { { 60, 150 }, { 160, 120 }, { 260, 150 } }));
        QVERIFY(isInk(w.pixel(w.grab(), 160, 120)));
    }

    // The surface draws what its model holds whenever it is given one, and a larger surface draws
    // the same strokes at the same places.
    void showsModelDrawing()
    {
        CanvasWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        SignatureCanvasModel other;
        other.beginStroke({ 10, 170 });
        other.appendPoint({ 290, 170 });
        other.endStroke();
        w.item->setCanvas(&other);
        QTRY_VERIFY(isInk(w.pixel(w.grab(), 150, 170)));
        w.item->setSize(QSizeF(320, 200));
        QTRY_VERIFY(isInk(w.pixel(w.grab(), 289, 170)));
        w.item->setCanvas(nullptr);
        QTRY_VERIFY(!isInk(w.pixel(w.grab(), 150, 170)));
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, CanvasWindow::at(50, 50));
        QCOMPARE(other.strokeCount(), 1);
    }

    // The screens reach the surface and the capture view-model's canvas from the Sheaf.Signatures
    // module: a canvas bound to the view-model's draws into it.
    void fromQml()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        NewSignatureViewModel capture(nullptr, makeSignatureId());
        engine.rootContext()->setContextProperty(QStringLiteral("capture"), &capture);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Sheaf.Signatures\n"
                          "Window { width: 320; height: 200; visible: true\n"
                          "  property alias surface: surface\n"
                          "  SignatureCanvas { id: surface; objectName: \"surface\"; anchors.fill: parent;"
                          " canvas: capture.canvas } }",
            QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* surface = root->findChild<SignatureCanvasItem*>(QStringLiteral("surface"));
        QVERIFY(surface);
        QCOMPARE(surface->canvas(), capture.canvas());
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(window, QPoint(200, 150));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(200, 150));
        QCOMPARE(capture.canvas()->strokeCount(), 1);
        QCOMPARE(capture.canvas()->property("strokeCount").toInt(), 1);
        QCOMPARE(capture.canvas()->property("inkWidth").toDouble(), 15.0);
    }
};

QTEST_MAIN(TestCanvas)
#include "test_canvas.moc"
