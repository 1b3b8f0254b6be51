// Opening a document to its first page on screen, process by process, against mutool drawing the
// same page at the same size.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb
//       build/bench/bench/bench_pageview_open [--benchmark_repetitions=N]
//   environment: SHEAF_BENCH_FIXTURES (folder with a_text1000.pdf), SHEAF_BENCH_SIZE (WxH, default
//   1280x800)
//
// BM_MutoolDraw: `mutool draw` of page 1 at the width the window shows it (the page's width fills
// the window), written as PNM (the cheapest format it writes). BM_PageViewOpen: this program again
// as a child that opens a window with a page view on the document and exits at the first frame that
// shows page 1 sharp everywhere in view. BM_EmptyWindow: the toolkit's floor, an empty window of the
// same size to its first frame. Each iteration is one process from spawn to exit. At the end the
// medians and their ratios are printed.

#include "BenchSupport.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"
#include "viewer/qml/PageView.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_self;
std::string g_document;
int g_width = 1280;
int g_height = 800;
std::vector<double> g_mutool;
std::vector<double> g_view;
std::vector<double> g_floor;

int child(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    auto document = sheaf::PDFDocument::open(g_document);
    if (!document)
        return 2;
    QQuickWindow window;
    window.resize(g_width, g_height);
    sheaf::PDFView view;
    view.setAutoScales(true);
    view.setPageBreakMargin(0);
    view.setDocument(document.get());
    auto* item = new sheaf::PageView(window.contentItem());
    item->setSize(QSizeF(g_width, g_height));
    item->setPdfView(&view);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [item] {
            if (item->shownDetail(0) == sheaf::PageView::PageDetail::sharp)
                _exit(0);
        },
        Qt::DirectConnection);
    window.show();
    return app.exec();
}

// The toolkit's floor: an empty window of the same size to its first frame.
int floorChild(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(g_width, g_height);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [] { _exit(0); }, Qt::DirectConnection);
    window.show();
    return app.exec();
}

double run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return benchsupport::spawnAndWait(argv[0], argv.data(), environ);
}

// Each iteration one process of arguments; its time goes to series.
void measure(benchmark::State& state, const std::vector<std::string>& arguments, std::vector<double>& series)
{
    for (auto _ : state) {
        const double ms = run(arguments);
        if (ms < 0) {
            state.SkipWithError("the process failed");
            return;
        }
        series.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

void BM_MutoolDraw(benchmark::State& state)
{
    // The page is drawn as wide as the window: mutool's -w gives that width.
    measure(state,
        { "mutool", "draw", "-q", "-F", "pnm", "-o", "/tmp/sheaf-bench-open.pnm", "-w", std::to_string(g_width),
            g_document, "1" },
        g_mutool);
}

void BM_EmptyWindow(benchmark::State& state)
{
    measure(state, { g_self, "--floor" }, g_floor);
}

void BM_PageViewOpen(benchmark::State& state)
{
    measure(state, { g_self, "--child" }, g_view);
}

} // namespace

BENCHMARK(BM_MutoolDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_EmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_PageViewOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv)
{
    const char* fixtures = std::getenv("SHEAF_BENCH_FIXTURES");
    g_document = std::string(fixtures ? fixtures : "/work/benchdata/fixtures") + "/a_text1000.pdf";
    if (const char* size = std::getenv("SHEAF_BENCH_SIZE"))
        std::sscanf(size, "%dx%d", &g_width, &g_height);
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        QTemporaryDir home;
        qputenv("SHEAF_HOME", home.path().toUtf8());
        return child(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "--floor") == 0)
        return floorChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double m = benchsupport::median(g_mutool);
    const double v = benchsupport::median(g_view);
    const double f = benchsupport::median(g_floor);
    std::printf("open %s to its first page at %dx%d: page view %.1f ms, mutool draw %.1f ms, ratio %.2f; "
                "an empty window alone %.1f ms (%.2f of mutool), the page view over it %.1f ms\n",
        g_document.c_str(), g_width, g_height, v, m, m > 0 ? v / m : 0.0, f, m > 0 ? f / m : 0.0, v - f);
    return 0;
}
