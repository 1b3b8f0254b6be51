// The page view in a real window: flinging through a document, zooming to 800 % and panning, and
// the latency of a stroke drawn over a page that holds 2000 strokes. Frame times need the OpenGL
// path:
//
//   xvfb-run -a -s "-screen 0 1600x1400x24" env QT_QPA_PLATFORM=xcb
//       build/bench/bench/bench_pageview fling FILE [--size WxH] [--flings N] [--floor]
//       build/bench/bench/bench_pageview zoom FILE [--size WxH] [--page N]
//       build/bench/bench/bench_pageview ink FILE [--size WxH] [--strokes N] [--floor]
//
// fling: the pages move as a finger's fling moves them, one step a frame at 60 frames a second
// (8000 view points a second, slowing down by 2500 a second squared, flung again when it stops),
// until the end of the document or N flings. A frame's time runs from the step that moves the
// pages to the frame that shows the move on screen. For every page that comes into view: how long
// it showed nothing but its white sheet (0 when its first frame already showed its content). With
// --floor a bare item scrolls a window-sized picture instead: the toolkit's own cost.
//
// zoom: page N (10 by default) at the page width, then zoomed to 800 % around the middle and panned
// in eight steps. For each position: the time from the change to the first frame that shows every
// tile in view sharp, and what mutool (a whole `mutool draw` process) takes for the same region
// (the page cut to that region with `mutool clean` and `mutool run`). The process's resident
// memory is sampled on every frame; the figure is its highest value above what it was before the
// zoom.
//
// ink: N strokes (2000 by default) of handwriting on page 1, then ten strokes drawn over them by
// pointer events at 120 Hz from a thread of their own, handed to the ink engine (a pen) as the
// drawing host hands them. The latency of an event runs from the moment it is sent
// to the end of the frame that shows its point. With --floor the same events go to a bare item that
// only moves a mark over a window-sized picture: the toolkit's own cost on this machine.
//
// Not a Google Benchmark: a frame sequence is one measurement, not an iteration. Quote the figures
// of one run side by side.

#include "BenchSupport.h"
#include "ink/InkTool.h"
#include "ink/PDFDrawer.h"
#include "platform/undo/UndoManager.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFTouchRecognizer.h"
#include "platform/pdf/PDFView.h"
#include "viewer/qml/PageView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QProcess>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace sheaf;
using benchsupport::percentile;
using benchsupport::residentMiB;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the event loop until something happens (an event, a timer, or wake() from another thread),
// without spinning: a busy loop here would take the processor from the frames it measures.
void waitForEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Wakes waitForEvents() from any thread.
void wake()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { }, Qt::QueuedConnection);
}

void printSeries(const char* name, const std::vector<double>& values)
{
    std::printf("%s: n %zu  median %.2f ms  p99 %.2f ms  max %.2f ms\n", name, values.size(), percentile(values, 0.5),
        percentile(values, 0.99), values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
}

// The window, the model and the item.
struct Viewer {
    QQuickWindow window;
    PDFView view;
    PageView* item = nullptr;

    Viewer(QSize size, PDFDocument* document)
    {
        window.resize(size);
        view.setAutoScales(true);
        view.setDocument(document);
        item = new PageView(window.contentItem());
        item->setSize(size);
        item->setPdfView(&view);
    }
    ~Viewer()
    {
        view.setDocument(nullptr);
        delete item;
    }
    const char* backend() const
    {
        const auto api = window.rendererInterface() ? window.rendererInterface()->graphicsApi()
                                                    : QSGRendererInterface::Unknown;
        return api == QSGRendererInterface::OpenGL ? "OpenGL" : api == QSGRendererInterface::Software ? "software" : "other";
    }
    // Runs the event loop until the view has nothing left to draw better and a frame shows it.
    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.start(5); // the item's work ends without an event of its own
        while (clock.elapsed() < 120000) {
            waitForEvents();
            if (item->isRendering())
                continue;
            std::atomic<bool> synced { false };
            std::atomic<bool> shown { false };
            const auto a = QObject::connect(
                &window, &QQuickWindow::beforeSynchronizing, &window, [&] { synced = true; }, Qt::DirectConnection);
            const auto b = QObject::connect(
                &window, &QQuickWindow::frameSwapped, &window,
                [&] {
                    shown = synced.load();
                    wake();
                },
                Qt::DirectConnection);
            window.update();
            while (!shown && clock.elapsed() < 120000)
                waitForEvents();
            QObject::disconnect(a);
            QObject::disconnect(b);
            if (!item->isRendering())
                return;
        }
    }
};

// The toolkit's floor: an item that shows a window-sized picture (what any view of a page draws in
// every frame) and nothing else. For the fling it scrolls the picture; for the strokes it moves a
// small mark over it at each pointer event.
class FloorItem : public QQuickItem {
public:
    std::atomic<int>* handled = nullptr;
    QPointF point;
    double scroll = 0;

    FloorItem(QQuickItem* parent)
        : QQuickItem(parent)
    {
        setFlag(ItemHasContents);
        setAcceptedMouseButtons(Qt::LeftButton);
    }

protected:
    void take(QMouseEvent* event)
    {
        point = event->position();
        if (handled)
            ++*handled;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override { take(event); }
    void mouseMoveEvent(QMouseEvent* event) override { take(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { take(event); }
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        auto* node = static_cast<QSGRectangleNode*>(old);
        if (!node) {
            node = window()->createRectangleNode();
            node->setColor(Qt::white);
            QImage image(size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(250, 250, 240));
            QSGTexture* texture = window()->createTextureFromImage(image, QQuickWindow::TextureIsOpaque);
            for (int i = 0; i < 2; ++i) {
                QSGImageNode* picture = window()->createImageNode();
                picture->setTexture(texture);
                picture->setOwnsTexture(i == 0);
                picture->setFiltering(QSGTexture::Nearest);
                node->appendChildNode(picture);
            }
            node->appendChildNode(window()->createRectangleNode());
        }
        node->setRect(boundingRect());
        const double offset = std::fmod(scroll, height());
        auto* first = static_cast<QSGImageNode*>(node->firstChild());
        auto* second = static_cast<QSGImageNode*>(first->nextSibling());
        first->setRect(QRectF(0, -offset, width(), height()));
        second->setRect(QRectF(0, height() - offset, width(), height()));
        auto* mark = static_cast<QSGRectangleNode*>(node->lastChild());
        mark->setRect(QRectF(point - QPointF(3, 3), QSizeF(6, 6)));
        mark->setColor(Qt::blue);
        return node;
    }
};

// --- fling --------------------------------------------------------------------------------------

int fling(const QString& file, QSize size, int maxFlings, bool floor)
{
    auto document = PDFDocument::open(file.toStdString());
    if (!document)
        return 1;
    Viewer viewer(size, document.get());
    FloorItem* floorItem = nullptr;
    if (floor) {
        viewer.item->setVisible(false);
        floorItem = new FloorItem(viewer.window.contentItem());
        floorItem->setSize(QSizeF(size));
    }
    viewer.window.show();
    viewer.settle();

    struct Seen {
        Clock::time_point entered;
        std::optional<Clock::time_point> content;
    };
    std::mutex mutex;
    std::map<int, Seen> pages;
    std::vector<double> frameTimes;
    std::vector<double> intervals;
    std::atomic<int> stepIndex { 0 };
    std::atomic<int> syncedStep { -1 };
    int shownStep = -1;
    Clock::time_point stepTime;
    Clock::time_point lastSwap = Clock::now();
    PageView* item = viewer.item;

    QObject::connect(
        &viewer.window, &QQuickWindow::beforeSynchronizing, &viewer.window,
        [&] { syncedStep = stepIndex.load(); }, Qt::DirectConnection);
    QObject::connect(
        &viewer.window, &QQuickWindow::frameSwapped, &viewer.window,
        [&] {
            // The scene graph's thread: what the frame showed was written by the synchronisation
            // before it, on this thread too.
            const auto now = Clock::now();
            std::lock_guard lock(mutex);
            for (int index : item->shownPages()) {
                auto [it, added] = pages.try_emplace(index, Seen { now, std::nullopt });
                if (!it->second.content && item->shownDetail(index) != PageView::PageDetail::none)
                    it->second.content = now;
            }
            intervals.push_back(ms(now - lastSwap));
            lastSwap = now;
            const int synced = syncedStep.load();
            if (synced > shownStep && synced == stepIndex.load()) {
                shownStep = synced;
                frameTimes.push_back(ms(now - stepTime));
            }
        },
        Qt::DirectConnection);

    const double frame = 1.0 / 60;
    const double maxVelocity = 8000;
    const double deceleration = 2500;
    double velocity = maxVelocity;
    int flings = 1;
    double y = viewer.item->contentY();
    const double end = viewer.item->contentHeight() - size.height();
    bool done = false;
    QTimer stepper;
    stepper.setSingleShot(true);
    stepper.setTimerType(Qt::PreciseTimer);
    Clock::time_point nextStep = Clock::now();
    std::function<void()> step = [&] {
        if (done)
            return;
        {
            std::lock_guard lock(mutex);
            // Wait for the previous step's frame before the next step.
            if (shownStep < stepIndex.load() - 1) {
                stepper.start(1);
                return;
            }
        }
        if (velocity <= 0) {
            if (++flings > maxFlings) {
                done = true;
                return;
            }
            velocity = maxVelocity;
        }
        const double travel = velocity * frame - 0.5 * deceleration * frame * frame;
        velocity -= deceleration * frame;
        y = std::min(end, y + std::max(0.0, travel));
        {
            std::lock_guard lock(mutex);
            stepTime = Clock::now();
        }
        ++stepIndex;
        if (floorItem) {
            floorItem->scroll = y;
            floorItem->update();
        } else {
            viewer.item->setContentY(y);
        }
        if (y >= end) {
            done = true;
            return;
        }
        nextStep += std::chrono::microseconds(16667);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextStep - Clock::now()).count();
        if (wait < 0)
            nextStep = Clock::now();
        stepper.start(int(std::max<long long>(0, wait)));
    };
    QObject::connect(&stepper, &QTimer::timeout, step);
    const auto start = Clock::now();
    step();
    while (!done)
        waitForEvents();
    // The last pages get their frame.
    viewer.settle();
    const double seconds = ms(Clock::now() - start) / 1000;

    std::lock_guard lock(mutex);
    std::vector<double> blank;
    int late = 0;
    for (const auto& [index, seen] : pages) {
        const double b = seen.content ? ms(*seen.content - seen.entered) : 1e9;
        blank.push_back(b);
        late += b > 100;
    }
    std::printf("fling through %s%s, %s (%s), window %dx%d, %d fling(s), %zu pages in view, %.1f s\n",
        qPrintable(QFileInfo(file).fileName()), floor ? " (floor: a bare item scrolls a window-sized picture)" : "",
        viewer.backend(), qPrintable(QGuiApplication::platformName()),
        size.width(), size.height(), std::min(flings, maxFlings), pages.size(), seconds);
    printSeries("frame time (step to frame on screen)", frameTimes);
    std::printf("frames over 16.7 ms: %lld of %zu\n",
        static_cast<long long>(std::count_if(frameTimes.begin(), frameTimes.end(), [](double t) { return t > 16.7; })),
        frameTimes.size());
    printSeries("interval between frames", intervals);
    printSeries("blank time of a page entering the view", blank);
    std::printf("pages blank for more than 100 ms: %d\n", late);
    delete floorItem;
    return 0;
}

// --- zoom ---------------------------------------------------------------------------------------

// A whole mutool process drawing region (PDF points of page `page`, from 1) at 800 %: the page is
// cut out of the file and cropped to the region first. The median of five runs, in milliseconds.
double mutoolRegion(const QString& file, int page, const QRectF& region, const QTemporaryDir& scratch)
{
    const QString single = scratch.filePath(QStringLiteral("page.pdf"));
    const QString cropped = scratch.filePath(QStringLiteral("cropped.pdf"));
    const QString script = scratch.filePath(QStringLiteral("crop.js"));
    if (!QFile::exists(single)
        && QProcess::execute(QStringLiteral("mutool"),
               { QStringLiteral("clean"), QStringLiteral("-gg"), file, single, QString::number(page) })
            != 0)
        return -1;
    QFile js(script);
    if (!js.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    js.write("var doc = new PDFDocument(scriptArgs[0]);\n"
             "doc.findPage(0).put('CropBox', [Number(scriptArgs[2]), Number(scriptArgs[3]), Number(scriptArgs[4]), "
             "Number(scriptArgs[5])]);\n"
             "doc.save(scriptArgs[1], '');\n");
    js.close();
    if (QProcess::execute(QStringLiteral("mutool"),
            { QStringLiteral("run"), script, single, cropped, QString::number(region.left()),
                QString::number(region.top()), QString::number(region.right()), QString::number(region.bottom()) })
        != 0)
        return -1;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QProcess mutool;
        const auto start = Clock::now();
        mutool.start(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("576"),
                QStringLiteral("-c"), QStringLiteral("rgb"), QStringLiteral("-F"), QStringLiteral("pnm"),
                QStringLiteral("-o"), scratch.filePath(QStringLiteral("region.pnm")), cropped,
                QStringLiteral("1") });
        if (!mutool.waitForFinished(60000) || mutool.exitCode() != 0)
            return -1;
        times.push_back(ms(Clock::now() - start));
    }
    return percentile(times, 0.5);
}

int zoom(const QString& file, QSize size, int pageNumber)
{
    auto document = PDFDocument::open(file.toStdString());
    if (!document || pageNumber < 1 || pageNumber > document->pageCount())
        return 1;
    QTemporaryDir scratch;
    Viewer viewer(size, document.get());
    const int index = pageNumber - 1;
    PDFPage* page = document->page(index);
    viewer.window.show();
    viewer.item->goToPage(index);
    viewer.settle();
    const double before = residentMiB();

    std::atomic<double> peak { before };
    std::atomic<bool> sharp { false };
    std::atomic<bool> watching { false };
    Clock::time_point sharpAt;
    PageView* item = viewer.item;
    QObject::connect(
        &viewer.window, &QQuickWindow::frameSwapped, &viewer.window,
        [&] {
            const double rss = residentMiB();
            if (rss > peak)
                peak = rss;
            if (watching && !sharp && item->shownDetail(index) == PageView::PageDetail::sharp) {
                sharpAt = Clock::now();
                sharp = true;
                wake();
            }
        },
        Qt::DirectConnection);

    std::vector<double> ours;
    std::vector<double> theirs;
    auto measure = [&](const std::function<void()>& change) {
        sharp = false;
        // The first frame after the change shows stretched tiles; sharp ones only follow it.
        const auto start = Clock::now();
        change();
        watching = true;
        while (!sharp && ms(Clock::now() - start) < 60000)
            waitForEvents();
        watching = false;
        ours.push_back(ms(sharpAt - start));
        viewer.settle();
        // The region in view, in PDF points of the page.
        const QRectF shown = viewer.view.convertRectToPage(QRectF(QPointF(0, 0), QSizeF(size)), page)
                                 .intersected(page->boundsForBox(PDFDisplayBox::cropBox));
        theirs.push_back(mutoolRegion(file, pageNumber, shown, scratch));
    };
    measure([&] { viewer.item->zoomBy(8.0 / viewer.item->scaleFactor(), QPointF(size.width() / 2.0, size.height() / 2.0)); });
    const QPointF steps[] = { { 600, 0 }, { 0, 500 }, { -600, 0 }, { -600, 0 }, { 0, 500 }, { 600, 0 }, { 600, 0 },
        { 0, -900 } };
    for (const QPointF& delta : steps)
        measure([&] { viewer.item->scrollBy(delta.x(), delta.y()); });

    std::printf("zoom to 800 %% on page %d of %s, %s (%s), window %dx%d\n", pageNumber,
        qPrintable(QFileInfo(file).fileName()), viewer.backend(), qPrintable(QGuiApplication::platformName()),
        size.width(), size.height());
    std::printf("%-10s %12s %14s %8s\n", "position", "sharp (ms)", "mutool (ms)", "ratio");
    for (std::size_t i = 0; i < ours.size(); ++i)
        std::printf("%-10s %12.1f %14.1f %8.2f\n", i == 0 ? "zoom" : qPrintable(QStringLiteral("pan %1").arg(i)),
            ours[i], theirs[i], theirs[i] > 0 ? ours[i] / theirs[i] : 0.0);
    std::printf("median: sharp %.1f ms, mutool %.1f ms, ratio %.2f\n", percentile(ours, 0.5), percentile(theirs, 0.5),
        percentile(ours, 0.5) / percentile(theirs, 0.5));
    std::printf("memory: %.1f MiB before the zoom, %.1f MiB at most after it: %.1f MiB added; pictures hold %.1f MiB "
                "(budget %.0f MiB)\n",
        before, peak.load(), peak.load() - before, double(viewer.item->pictureBytes()) / (1 << 20),
        double(viewer.item->memoryBudget()) / (1 << 20));
    return 0;
}

// --- ink ----------------------------------------------------------------------------------------

// Hands the pointer to the ink engine (a pen), as the drawing host does.
struct InkRecognizer : PDFTouchRecognizer {
    PDFView* view = nullptr;
    PDFDrawer* drawer = nullptr;
    std::atomic<int>* handled = nullptr;

    void touchesBegan(const std::vector<PDFTouch>& touches, int count) override
    {
        if (count != 1 || !view->pageForPoint(touches.front().location, false)) {
            setState(State::failed);
            return;
        }
        drawer->gestureBegan(touches.front().location);
        setState(State::began);
        ++*handled;
    }
    void touchesMoved(const std::vector<PDFTouch>& touches) override
    {
        drawer->gestureMoved(touches.front().location);
        setState(State::changed);
        ++*handled;
    }
    void touchesEnded(const std::vector<PDFTouch>& touches) override
    {
        drawer->gestureEnded(touches.front().location);
        setState(State::ended);
        ++*handled;
    }
    void touchesCancelled() override
    {
        drawer->gestureCancelled();
        setState(State::cancelled);
    }
};

int inkLatency(const QString& file, QSize size, int strokeCount, bool floor)
{
    auto document = PDFDocument::open(file.toStdString());
    if (!document)
        return 1;
    PDFPage* page = document->page(0);
    // Handwriting: rows of short strokes over the whole page, a few points each.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-3, 3);
    const QRectF box = page->boundsForBox(PDFDisplayBox::cropBox);
    const int perRow = 50;
    const int rows = (strokeCount + perRow - 1) / perRow;
    for (int i = 0; i < strokeCount; ++i) {
        const double x = box.left() + 30 + (i % perRow) * (box.width() - 60) / perRow;
        const double y = box.bottom() - 30 - (i / perRow) * (box.height() - 60) / rows;
        QPainterPath path;
        path.moveTo(x, y);
        for (int k = 1; k < 12; ++k)
            path.lineTo(x + k * 0.8 + jitter(random), y + std::sin(k * 0.9) * 5 + jitter(random) / 3);
        const QRectF bounds = path.controlPointRect();
        auto stroke = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
        stroke->setColor(QColor(30, 30, 30));
        stroke->setBorder(PDFBorder { 1.2 });
        stroke->addBezierPath(path.translated(-bounds.topLeft()));
        page->addAnnotation(stroke);
    }
    Viewer viewer(size, document.get());
    std::atomic<int> handled { 0 };
    UndoManager undo;
    PDFDrawer drawer(defaultTool(), &viewer.view, &undo);
    InkRecognizer recognizer;
    recognizer.drawer = &drawer;
    recognizer.view = &viewer.view;
    recognizer.handled = &handled;
    viewer.view.addGestureRecognizer(&recognizer);
    FloorItem* floorItem = nullptr;
    if (floor) {
        viewer.item->setVisible(false);
        floorItem = new FloorItem(viewer.window.contentItem());
        floorItem->handled = &handled;
        floorItem->setSize(QSizeF(size));
    }
    viewer.window.show();
    viewer.settle();

    // The events: ten strokes of 60 moves across the page, 120 a second.
    struct Event {
        QEvent::Type type;
        QPointF position;
    };
    std::vector<Event> events;
    const QRectF area = viewer.view.pageRect(page).intersected(QRectF(QPointF(0, 0), QSizeF(size)));
    for (int s = 0; s < 10; ++s) {
        const double y = area.top() + area.height() * (0.1 + 0.08 * s);
        const double x0 = area.left() + area.width() * 0.1;
        events.push_back({ QEvent::MouseButtonPress, QPointF(x0, y) });
        for (int k = 1; k <= 60; ++k)
            events.push_back({ QEvent::MouseMove, QPointF(x0 + k * area.width() * 0.8 / 60, y + std::sin(k * 0.4) * 12) });
        events.push_back({ QEvent::MouseButtonRelease, events.back().position });
    }
    std::vector<Clock::time_point> sent(events.size());
    std::vector<double> latency(events.size(), -1);
    std::atomic<int> synced { 0 };
    int shown = 0;
    QObject::connect(
        &viewer.window, &QQuickWindow::beforeSynchronizing, &viewer.window, [&] { synced = handled.load(); },
        Qt::DirectConnection);
    QObject::connect(
        &viewer.window, &QQuickWindow::frameSwapped, &viewer.window,
        [&] {
            const auto now = Clock::now();
            const int upTo = synced.load();
            for (; shown < upTo && shown < int(events.size()); ++shown)
                latency[std::size_t(shown)] = ms(now - sent[std::size_t(shown)]);
            wake();
        },
        Qt::DirectConnection);

    // The thread sends each event to the interface thread's queue at its time, as the window
    // system does; there the event goes through the window's own delivery (QTest's, which keeps the
    // pointer's state as the platform does).
    std::atomic<bool> finished { false };
    QWindow* window = &viewer.window;
    std::thread input([&] {
        auto next = Clock::now();
        for (std::size_t i = 0; i < events.size(); ++i) {
            std::this_thread::sleep_until(next);
            const Event e = events[i];
            sent[i] = Clock::now();
            QMetaObject::invokeMethod(
                window,
                [window, e] {
                    const QPoint at = e.position.toPoint();
                    if (e.type == QEvent::MouseButtonPress)
                        QTest::mousePress(window, Qt::LeftButton, {}, at);
                    else if (e.type == QEvent::MouseMove)
                        QTest::mouseMove(window, at);
                    else
                        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
                },
                Qt::QueuedConnection);
            next += std::chrono::microseconds(8333);
        }
        finished = true;
        wake();
    });
    const auto started = Clock::now();
    QTimer poll;
    poll.start(20); // in case the last frame's wake came before the wait
    while ((!finished || shown < int(events.size())) && ms(Clock::now() - started) < 120000) {
        waitForEvents();
        if (finished && handled.load() >= int(events.size()))
            viewer.window.update();
    }
    input.join();
    if (shown < int(events.size()))
        std::fprintf(stderr, "only %d of %zu events were shown (%d handled)\n", shown, events.size(), handled.load());

    std::vector<double> moves;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].type == QEvent::MouseMove && latency[i] >= 0)
            moves.push_back(latency[i]);
    }
    std::printf("ink latency over %d strokes on page 1 of %s%s, %s (%s), window %dx%d, events at 120 Hz\n",
        strokeCount, qPrintable(QFileInfo(file).fileName()), floor ? " (floor: a bare item shows each event)" : "",
        viewer.backend(),
        qPrintable(QGuiApplication::platformName()), size.width(), size.height());
    printSeries("event to the frame showing its point", moves);
    std::printf("annotation pictures drawn during the strokes: %d; page content drawn: %d\n",
        viewer.item->annotationDrawCount(), viewer.item->renderCount());
    viewer.view.removeGestureRecognizer(&recognizer);
    delete floorItem;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("SHEAF_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_pageview fling|zoom|ink FILE [--size WxH] [--flings N] [--page N] [--strokes N]\n");
        return 2;
    }
    QSize size(1280, 800);
    int flings = 12;
    int page = 10;
    int strokes = 2000;
    const bool floor = args.contains(QStringLiteral("--floor"));
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size")) {
            const QStringList wh = args[i + 1].split(QLatin1Char('x'));
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (args[i] == QLatin1String("--flings")) {
            flings = args[i + 1].toInt();
        } else if (args[i] == QLatin1String("--page")) {
            page = args[i + 1].toInt();
        } else if (args[i] == QLatin1String("--strokes")) {
            strokes = args[i + 1].toInt();
        }
    }
    if (args[1] == QLatin1String("fling"))
        return fling(args[2], size, flings, floor);
    if (args[1] == QLatin1String("zoom"))
        return zoom(args[2], size, page);
    if (args[1] == QLatin1String("ink"))
        return inkLatency(args[2], size, strokes, floor);
    return 2;
}
