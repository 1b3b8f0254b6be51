// Scrolling the documents grid of 1000 items from top to bottom in a real window while the
// thumbnails arrive: frame times (median, 99th percentile, worst) and the process's memory after
// every one of the 1000 thumbnails has been shown.
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' env QT_QPA_PLATFORM=xcb build/bench/bench/bench_scroll
//   options: --size WxH (default 1180x820), --step PX (scroll per frame, default 24), --json,
//            --floor (the toolkit's floor: the same frames over a bare three-column grid of 1000
//            plain cells, a rectangle and a line of text each, with no thumbnails)
//
// The library (1000 one-page PDF documents with text and shapes, so every thumbnail is a real
// drawing) is generated in a temporary folder. The screen is the application's DocumentsScreen
// over the real DocumentsViewModel in grid layout. Each frame advances the grid by --step pixels
// once the previous frame was presented; a frame's time is the interval between two presented
// frames, so it holds the interface thread's work (cells made, thumbnails delivered) and drawing.
// Not a Google Benchmark: a frame sequence is one measurement, not an iteration.

#include "BenchSupport.h"
#include "browser/DocumentsViewModel.h"
#include "platform/pdf/PDFDocument.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace sheaf;
using benchsupport::percentile;
using benchsupport::residentMiB;

namespace {

constexpr int itemCount = 1000;

bool makeLibrary(const QString& folder)
{
    QDir().mkpath(folder);
    QImage image(300, 420, QImage::Format_RGB32);
    for (int i = 0; i < itemCount; ++i) {
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 220));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(20, 20, 260, 120), 12, 12);
            painter.setPen(Qt::black);
            QFont font;
            font.setPixelSize(22);
            painter.setFont(font);
            painter.drawText(QRectF(20, 160, 260, 40), Qt::AlignLeft, QStringLiteral("Document %1").arg(i + 1));
            font.setPixelSize(11);
            painter.setFont(font);
            for (int line = 0; line < 14; ++line)
                painter.drawText(QPointF(20, 230 + line * 13), QStringLiteral("Line %1 of the body text, page one.").arg(line + 1));
        }
        auto document = PDFDocument::createEmpty();
        auto page = PDFPage::fromImage(image);
        if (!document || !page || !document->insertPage(*page, 0))
            return false;
        const QString path = QStringLiteral("%1/Document %2.pdf").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0'));
        if (!document->write(path.toStdString()))
            return false;
    }
    return true;
}

// The item that scrolls the cells: the tallest flickable under root.
QQuickItem* findScroller(QQuickItem* root)
{
    QQuickItem* best = nullptr;
    QList<QQuickItem*> items = root->findChildren<QQuickItem*>();
    items.prepend(root);
    for (QQuickItem* item : items) {
        if (!item->inherits("QQuickFlickable") || !item->isVisible())
            continue;
        if (!best || item->property("contentHeight").toDouble() > best->property("contentHeight").toDouble())
            best = item;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("SHEAF_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QGuiApplication app(argc, argv);

    QSize size(1180, 820);
    double step = 24;
    bool json = false;
    bool floor = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (args[i] == QLatin1String("--step") && i + 1 < args.size()) {
            step = args[++i].toDouble();
        } else if (args[i] == QLatin1String("--json")) {
            json = true;
        } else if (args[i] == QLatin1String("--floor")) {
            floor = true;
        }
    }

    QElapsedTimer clock;
    clock.start();
    BackgroundWork work;
    PDFFileManager manager(home.path(), nullptr, work.pool());
    PageCountCache pageCounts;
    if (!makeLibrary(home.path() + QStringLiteral("/Documents"))) {
        std::fprintf(stderr, "could not write the library\n");
        return 1;
    }
    std::fprintf(stderr, "library of %d documents written in %.1f s\n", itemCount, double(clock.elapsed()) / 1000);

    BrowserServices services;
    services.manager = &manager;
    services.work = &work;
    services.pageCounts = &pageCounts;
    services.applicationDisplayName = QStringLiteral("Sheaf");
    services.thumbnailCache = std::make_shared<ThumbnailCacheManager>();
    services.thumbnailGenerator = std::make_shared<ThumbnailGenerator>();
    auto viewModel = DocumentsViewModel::makeRoot(services);
    if (!viewModel)
        return 1;
    viewModel->setTableStyle(TableStyle::grid);
    viewModel->reload(QString());
    const double rssBefore = residentMiB();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    if (floor) {
        QTemporaryDir scratch;
        QFile bare(scratch.filePath(QStringLiteral("Floor.qml")));
        if (!bare.open(QIODevice::WriteOnly))
            return 1;
        bare.write("import QtQuick\n"
                   "GridView { cellWidth: width / 3; cellHeight: 144; model: 1000\n"
                   "  delegate: Item { width: GridView.view.cellWidth; height: 144\n"
                   "    Rectangle { x: 12; width: parent.width - 24; height: 100; color: \"#dde3ea\"; radius: 6 }\n"
                   "    Text { y: 108; anchors.horizontalCenter: parent.horizontalCenter; text: \"Document \" + index } } }\n");
        bare.close();
        view.setSource(QUrl::fromLocalFile(bare.fileName()));
    } else {
        view.setInitialProperties({ { QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(viewModel.get()) } });
        view.setSource(QUrl(QStringLiteral("qrc:/Sheaf/Browser/qml/DocumentsScreen.qml")));
    }
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();

    std::vector<double> frames;
    QQuickItem* scroller = nullptr;
    QElapsedTimer frameClock;
    bool scrolling = false;
    bool done = false;
    int settleFrames = 0;

    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (done)
            return;
        if (!scrolling) {
            // Let the first screen settle (and its thumbnails arrive) before measuring.
            if (++settleFrames < 30) {
                view.update();
                return;
            }
            scroller = findScroller(view.rootObject());
            if (!scroller) {
                std::fprintf(stderr, "no scrolling grid found\n");
                done = true;
                app.exit(1);
                return;
            }
            scrolling = true;
            frameClock.start();
        } else {
            frames.push_back(double(frameClock.nsecsElapsed()) / 1e6);
            frameClock.restart();
        }
        const double bottom = scroller->property("contentHeight").toDouble() - scroller->height()
            + scroller->property("originY").toDouble();
        const double y = scroller->property("contentY").toDouble();
        if (y >= bottom - 0.5) {
            done = true;
            QTimer::singleShot(0, &app, [&app] { app.exit(0); });
            return;
        }
        // Posted, so the frame that follows is the one the change causes.
        QMetaObject::invokeMethod(
            scroller, [scroller, y, bottom, step] { scroller->setProperty("contentY", std::min(bottom, y + step)); },
            Qt::QueuedConnection);
        view.update();
    });
    QTimer::singleShot(0, &view, [&view] { view.update(); });
    QTimer::singleShot(600000, &app, [&app] { app.exit(2); });

    const int rc = app.exec();
    if (rc != 0)
        return rc;
    const double rssScrolled = residentMiB();

    // Every cell has asked for its picture by now; wait for the last ones and let them be shown.
    services.thumbnailGenerator->waitForDone();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double rssAfter = residentMiB();

    const auto api = view.rendererInterface() ? view.rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
    const char* backend = api == QSGRendererInterface::OpenGL ? "OpenGL"
        : api == QSGRendererInterface::Software                ? "software"
                                                               : "other";
    const double median = percentile(frames, 0.5);
    const double p99 = percentile(frames, 0.99);
    const double worst = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    const auto slow = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.7; });
    const std::size_t thumbnails = services.thumbnailCache->count();

    if (json) {
        QJsonObject out { { QStringLiteral("backend"), QString::fromLatin1(backend) },
            { QStringLiteral("platform"), QGuiApplication::platformName() },
            { QStringLiteral("window"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) },
            { QStringLiteral("step"), step }, { QStringLiteral("floor"), floor }, { QStringLiteral("frames"), int(frames.size()) },
            { QStringLiteral("medianMs"), median }, { QStringLiteral("p99Ms"), p99 }, { QStringLiteral("maxMs"), worst },
            { QStringLiteral("framesOver16_7ms"), int(slow) }, { QStringLiteral("thumbnails"), int(thumbnails) },
            { QStringLiteral("rssBeforeScreenMiB"), rssBefore }, { QStringLiteral("rssAfterScrollMiB"), rssScrolled },
            { QStringLiteral("rssAfter1000ThumbnailsMiB"), rssAfter } };
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    } else {
        std::printf("scroll of %d %s, %s (%s), window %dx%d, %.0f px a frame\n", itemCount,
            floor ? "plain cells (floor)" : "items", backend,
            qPrintable(QGuiApplication::platformName()), size.width(), size.height(), step);
        std::printf("frames %zu  median %.2f ms  p99 %.2f ms  max %.2f ms  over 16.7 ms: %lld\n", frames.size(),
            median, p99, worst, static_cast<long long>(slow));
        std::printf("thumbnails in cache %zu; RSS before the screen %.1f MiB, after the scroll %.1f MiB, "
                    "after all thumbnails %.1f MiB\n",
            thumbnails, rssBefore, rssScrolled, rssAfter);
    }
    return 0;
}
