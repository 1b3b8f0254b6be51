// PDF layer benchmarks, side by side with the bare MuPDF baselines and other tools.
//   SHEAF_BENCH_FIXTURES=<folder with a_text1000.pdf, d_big100mb.pdf>
//   SHEAF_BENCH_BASELINES=<folder with psearch, pcount>   (optional; baselines are skipped without)
//   build/bench/bench/bench_pdf --benchmark_min_time=...
//
// BM_Find*: beginFindString on a_text1000.pdf until the delegate hears the end; counters give the
//   time to the first match and to the end (ms, open included). BM_Baseline_psearch runs the bare
//   MuPDF search process and reports its own two figures; BM_Baseline_pdfgrep runs `pdfgrep -c`.
// BM_RenderPage*: a page 1600 pixels wide (a: page 1, d: page 1, an image page) against
//   `mutool draw -w 1600` of the same page (whole process, PNM output to /dev/null).
// BM_Write*: d_big100mb.pdf after adding 50 ink annotations, written over its own file as an
//   incremental update or in full, against `cp` of the file.
// BM_OpenPageCount: open a_text1000.pdf and read its page count, against baselines/pcount.

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace sheaf;
namespace stdfs = std::filesystem;

namespace {

using benchsupport::baseline;
using benchsupport::fixture;
using benchsupport::need;

// Runs a program to its end; its standard output.
QByteArray runProcess(const QString& program, const QStringList& arguments)
{
    // Blocks with no time limit and reads the output only after the program has ended, so the
    // result holds everything it printed to standard output but nothing from standard error.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

// Delegate for one search: it records when the first match arrived, counts all matches, and sets
// ended when the search finishes. clock must point at a started timer before the search begins.
class Finder : public PDFDocumentDelegate {
public:
    QElapsedTimer* clock = nullptr;
    double first = -1;
    int matches = 0;
    bool ended = false;
    void didMatchString(const PDFSelection&) override
    {
        // Only the first match sets first, so it is the time from the clock's start, which is
        // before the open, to that match. For example, 12 500 000 ns gives 12.5 ms.
        if (first < 0)
            first = double(clock->nsecsElapsed()) / 1e6;
        ++matches;
    }
    // find's loop keeps pumping events until this flag is set.
    void documentDidEndDocumentFind() override { ended = true; }
};

// Each iteration opens the document again, so both figures include the open. The counters are
// averages over the iterations, while matches is the last iteration's count.
void find(benchmark::State& state, const char* word)
{
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, path))
        return;
    double first = 0;
    double end = 0;
    int matches = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto doc = PDFDocument::open(path);
        Finder finder;
        finder.clock = &clock;
        doc->setDelegate(&finder);
        doc->beginFindString(QString::fromLatin1(word));
        // WaitForMoreEvents blocks until something arrives, so the thread sleeps rather than
        // spinning while the search runs.
        while (!finder.ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        first += finder.first;
        end += double(clock.nsecsElapsed()) / 1e6;
        matches = finder.matches;
    }
    // This is the mean over the iterations. For example, five iterations totalling 500 ms of end
    // time give end_ms = 100.
    state.counters["first_ms"] = first / double(state.iterations());
    state.counters["end_ms"] = end / double(state.iterations());
    state.counters["matches"] = matches;
}

void BM_FindRare(benchmark::State& state)
{
    find(state, "zanzibar");
}
BENCHMARK(BM_FindRare)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindOnEveryPage(benchmark::State& state)
{
    find(state, "the");
}
BENCHMARK(BM_FindOnEveryPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// Times the baseline by the figures it prints itself rather than by the process's wall time. An
// iteration whose output does not match adds nothing, yet it still counts in the divisor.
void psearch(benchmark::State& state, const char* word)
{
    const std::string program = baseline("psearch");
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, program) || !need(state, path))
        return;
    double first = 0;
    double end = 0;
    for (auto _ : state) {
        const std::string out
            = runProcess(QString::fromStdString(program), { QString::fromStdString(path), QString::fromLatin1(word) })
                  .toStdString();
        std::smatch m;
        // Captures the first-match time, the hit count and the end time. For example, "at 3.2 ms;
        // 14 hits; end at 80.5 ms" gives 3.2, 14 and 80.5.
        if (std::regex_search(out, m, std::regex("at ([0-9.]+) ms; ([0-9]+) hits; end at ([0-9.]+) ms"))) {
            first += std::stod(m[1]);
            end += std::stod(m[3]);
            state.counters["matches"] = std::stod(m[2]);
        }
    }
    state.counters["first_ms"] = first / double(state.iterations());
    state.counters["end_ms"] = end / double(state.iterations());
}

void BM_Baseline_psearch_Rare(benchmark::State& state)
{
    psearch(state, "zanzibar");
}
BENCHMARK(BM_Baseline_psearch_Rare)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_psearch_OnEveryPage(benchmark::State& state)
{
    psearch(state, "the");
}
BENCHMARK(BM_Baseline_psearch_OnEveryPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_pdfgrep(benchmark::State& state)
{
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, path))
        return;
    // -c prints only a count and -i ignores case. The whole process, including start-up, is what
    // is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(runProcess(QStringLiteral("pdfgrep"),
            { QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("zanzibar"), QString::fromStdString(path) }));
}
BENCHMARK(BM_Baseline_pdfgrep)->Unit(benchmark::kMillisecond)->Iterations(3);

// The document is opened once outside the loop, so only the drawing is timed.
void renderPage(benchmark::State& state, const char* name, int index)
{
    const std::string path = fixture(name);
    if (!need(state, path))
        return;
    auto doc = PDFDocument::open(path);
    PDFPage* page = doc->page(index);
    // The scale makes the image 1600 pixels wide whatever the page size. For example, a 612-point
    // page gives about 2.61, and the height scales by the same factor.
    const double scale = 1600.0 / page->width();
    for (auto _ : state) {
        // The rectangle covers the whole page in page units.
        const QImage image = PDFRenderJob(*page, QRectF(0, 0, page->width(), page->height()), scale, true).render();
        // Touching the pixels keeps the render from being treated as unused.
        benchmark::DoNotOptimize(image.constBits());
    }
}

// As a new process would: the document opened and the page drawn once, fonts and images loaded.
void renderPageCold(benchmark::State& state, const char* name, int index)
{
    const std::string path = fixture(name);
    if (!need(state, path))
        return;
    for (auto _ : state) {
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(index);
        const double scale = 1600.0 / page->width();
        const QImage image = PDFRenderJob(*page, QRectF(0, 0, page->width(), page->height()), scale, true).render();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_RenderPageCold_a(benchmark::State& state)
{
    renderPageCold(state, "a_text1000.pdf", 0);
}
// MinTime(2.0) keeps iterating until at least two seconds have been measured.
BENCHMARK(BM_RenderPageCold_a)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RenderPageCold_d(benchmark::State& state)
{
    renderPageCold(state, "d_big100mb.pdf", 0);
}
BENCHMARK(BM_RenderPageCold_d)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RenderPage_a(benchmark::State& state)
{
    renderPage(state, "a_text1000.pdf", 0);
}
BENCHMARK(BM_RenderPage_a)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RenderPage_d(benchmark::State& state)
{
    renderPage(state, "d_big100mb.pdf", 0);
}
BENCHMARK(BM_RenderPage_d)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Page "1" here is the same page as index 0 in renderPage. Writing to /dev/null leaves the
// encoding in the timing but drops any file storage.
void mutoolDraw(benchmark::State& state, const char* name)
{
    const std::string path = fixture(name);
    if (!need(state, path))
        return;
    for (auto _ : state)
        runProcess(QStringLiteral("mutool"),
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("1600"),
                QStringLiteral("-F"), QStringLiteral("pnm"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QString::fromStdString(path), QStringLiteral("1") });
}

void BM_Baseline_mutool_draw_a(benchmark::State& state)
{
    mutoolDraw(state, "a_text1000.pdf");
}
BENCHMARK(BM_Baseline_mutool_draw_a)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Baseline_mutool_draw_d(benchmark::State& state)
{
    mutoolDraw(state, "d_big100mb.pdf");
}
BENCHMARK(BM_Baseline_mutool_draw_d)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Setup is paused: each iteration starts from a fresh copy of the source, so every write starts
// from the unmodified file. Only doc->write itself is timed.
void write(benchmark::State& state, bool full)
{
    const std::string source = fixture("d_big100mb.pdf");
    if (!need(state, source))
        return;
    QTemporaryDir scratch;
    const stdfs::path path = stdfs::path(scratch.path().toStdString()) / "d.pdf";
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove(path);
        stdfs::copy_file(source, path);
        auto doc = PDFDocument::open(path);
        doc->setPrefersFullRewrite(full);
        for (int i = 0; i < 50; ++i) {
            // Each annotation's box shifts 5 points right, so i = 49 starts at x = 295.
            auto stroke = std::make_shared<PDFAnnotation>(QRectF(50 + i * 5, 100, 200, 100), PDFAnnotationSubtype::ink);
            stroke->setColor(QColor(200, 0, 0, 200));
            stroke->setBorder(PDFBorder { 3 });
            QPainterPath path;
            path.moveTo(0, 0);
            // A zigzag of 40 separate segments between y = 0 and y = 100. The moveTo after each
            // lineTo starts a new subpath; for example, k = 1 ends at (5, 100) and k = 2 at (10,
            // 0).
            for (int k = 1; k <= 40; ++k) {
                path.lineTo(k * 5, (k % 2) * 100);
                path.moveTo(k * 5, (k % 2) * 100);
            }
            stroke->addBezierPath(path);
            // The annotations go to successive pages and wrap around when the document has fewer
            // than 50 pages.
            doc->page(i % doc->pageCount())->addAnnotation(stroke);
        }
        state.ResumeTiming();
        if (!doc->write(path))
            state.SkipWithError("write failed");
        state.PauseTiming();
        // The counter is 1 when the write was incremental and 0 when it was full; the last
        // iteration's value is the one reported.
        state.counters["incremental"] = doc->lastWriteMode() == PDFWriteMode::incremental;
        // Destroying the document happens while timing is paused, so its teardown is not counted.
        doc.reset();
        state.ResumeTiming();
    }
}

void BM_WriteIncremental_d(benchmark::State& state)
{
    write(state, false);
}
BENCHMARK(BM_WriteIncremental_d)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_WriteFull_d(benchmark::State& state)
{
    write(state, true);
}
BENCHMARK(BM_WriteFull_d)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_cp_d(benchmark::State& state)
{
    const std::string source = fixture("d_big100mb.pdf");
    if (!need(state, source))
        return;
    QTemporaryDir scratch;
    const QString target = scratch.path() + QStringLiteral("/d.pdf");
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the old copy outside the timing means cp always creates a new file.
        QFile::remove(target);
        state.ResumeTiming();
        runProcess(QStringLiteral("cp"), { QString::fromStdString(source), target });
    }
}
BENCHMARK(BM_Baseline_cp_d)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_OpenPageCount(benchmark::State& state)
{
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, path))
        return;
    for (auto _ : state) {
        // A fresh open in each iteration; the page count is the only thing read.
        auto doc = PDFDocument::open(path);
        benchmark::DoNotOptimize(doc->pageCount());
    }
}
BENCHMARK(BM_OpenPageCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Baseline_pcount(benchmark::State& state)
{
    const std::string program = baseline("pcount");
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, program) || !need(state, path))
        return;
    for (auto _ : state)
        runProcess(QString::fromStdString(program), { QString::fromStdString(path) });
}
BENCHMARK(BM_Baseline_pcount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // The application object lives for the whole run, because find pumps the event loop and
    // several benchmarks start QProcess children.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
