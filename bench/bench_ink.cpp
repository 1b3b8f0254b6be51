// Ink engine benchmarks: gestures fed as points to the engine on a real document with the real undo
// manager, each step timed on its own; the counters give the median (p50_us), the 99th percentile
// (p99_us) and the slowest step (max_us) in microseconds.
//   [SHEAF_BENCH_FIXTURES=<folder with a_text1000.pdf>] build/bench/bench/bench_ink
//
// Pages: 600 x 800 points holding 300 strokes of 200 points, or 5000 strokes of 100 points (strokes
// as the engine draws them: one path of two-point segments, about 1.5 points apart, gently curving).
// BM_PixelEraseStep: one pixel-eraser gesture of 1000 points (12 points apart) sweeping the page
//   in 20 passes, eraser 10 points wide; counters for the steps and for the commit at touch-up.
// BM_InkMove: strokes of 200 moves drawn on the page; the steps are the moves (one new point on the
//   live stroke), commit_us the touch-up that makes the stroke's annotation.
// BM_LassoClose: the touch-up that closes a loop of 200 points round about 2000 strokes; the move_
//   counters time the moves that draw the loop (not part of the benchmark's time).
// BM_LassoMoveStep: dragging about 1000 selected strokes, one move at a time.
// BM_EraseUndo / BM_EraseRedo: undo and redo of one pixel-erase gesture that cut every stroke
//   (300 strokes of 200 points).
// BM_WriteOneAnnotation / BM_Write1000Strokes / BM_Write1000StrokesOnOnePage: a 1000-page document
//   (a_text1000.pdf, or a generated one of text pages when the fixtures are not set) with one stroke,
//   with one 100-point stroke on each page, or 1000 on page 1, written over its own file.
// BM_SaveHighlightOn20000InkPage: a page holding 20 000 small ink annotations of another
//   program: one highlight added and the document written (open and first read of the page not
//   counted); BM_Baseline_mutool_draw_20000 draws that page with mutool (whole process).

#include "ink/PDFDrawer.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <time.h>

using namespace sheaf;
namespace stdfs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Step durations in microseconds, reported as counters: wall-clock time (p50_us, p99_us, max_us)
// and the thread's processor time (cpu_p50_us, cpu_p99_us), which leaves out the time the shared
// machine gave to other processes in the middle of a step.
struct Samples {
    std::vector<double> us;
    std::vector<double> cpu;

    template <typename F> void time(F&& f)
    {
        const double cpuStart = threadCpuMicroseconds();
        const auto start = Clock::now();
        f();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        cpu.push_back(threadCpuMicroseconds() - cpuStart);
    }

    static double at(std::vector<double> values, double q)
    {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
    }

    void report(benchmark::State& state, const std::string& prefix = "") const
    {
        if (us.empty())
            return;
        state.counters[prefix + "p50_us"] = at(us, 0.5);
        state.counters[prefix + "p99_us"] = at(us, 0.99);
        state.counters[prefix + "max_us"] = at(us, 1.0);
        state.counters[prefix + "cpu_p50_us"] = at(cpu, 0.5);
        state.counters[prefix + "cpu_p99_us"] = at(cpu, 0.99);
    }
};

QByteArray buildPdf(const std::vector<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f\r\n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray stream(const QByteArray& data)
{
    return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `pages` pages of 600 x 800, each with 40 lines of text or empty.
QByteArray makeDocument(int pages, bool text)
{
    std::vector<QByteArray> objects
        = { "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const int number = int(objects.size()) + 1;
        kids += QByteArray::number(number) + " 0 R ";
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /Font << /F1 3 0 R >> >>";
        if (text)
            page += " /Contents " + QByteArray::number(number + 1) + " 0 R";
        objects.push_back(page + " >>");
        if (text) {
            QByteArray content = "BT /F1 11 Tf\n";
            for (int l = 0; l < 40; ++l)
                content += "1 0 0 1 50 " + QByteArray::number(760 - 18 * l) + " Tm (Page " + QByteArray::number(i + 1)
                    + " line " + QByteArray::number(l) + " with some words to read and to search) Tj\n";
            objects.push_back(stream(content + "ET\n"));
        }
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return buildPdf(objects);
}

bool writeFile(const stdfs::path& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A gently curving stroke of n points about 1.5 points apart, starting at a random place.
std::vector<QPointF> strokePoints(std::mt19937& random, int n, QRectF area)
{
    std::uniform_real_distribution<double> x(area.left(), area.right());
    std::uniform_real_distribution<double> y(area.top(), area.bottom());
    std::uniform_real_distribution<double> turn(-0.15, 0.15);
    std::uniform_real_distribution<double> heading(0, 2 * M_PI);
    std::vector<QPointF> points { QPointF(x(random), y(random)) };
    double angle = heading(random);
    for (int i = 1; i < n; ++i) {
        angle += turn(random);
        points.push_back(points.back() + QPointF(std::cos(angle), std::sin(angle)) * 1.5);
    }
    return points;
}

// The stroke as the engine stores it: one path of two-point segments in annotation coordinates.
std::shared_ptr<PDFAnnotation> engineStroke(const std::vector<QPointF>& points, double width = 3)
{
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
        path.moveTo(points[i]);
    }
    const QRectF bounds = path.controlPointRect();
    auto annotation = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
    annotation->setColor(Qt::black);
    annotation->setBorder(PDFBorder { width });
    annotation->addBezierPath(path.translated(-bounds.topLeft()));
    return annotation;
}

// A one-page document in a temporary folder, shown one view point a page point, holding `strokes`
// strokes of `points` points.
struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<PDFDocument> document;
    PDFView view;
    UndoManager undo;
    PDFPage* page = nullptr;

    Scene(int strokes, int points, unsigned seed = 1)
    {
        const stdfs::path path = stdfs::path(dir.path().toStdString()) / "page.pdf";
        writeFile(path, makeDocument(1, false));
        document = PDFDocument::open(path);
        view.setDocument(document.get());
        view.setScaleFactor(1);
        view.setViewSize(view.contentSize());
        page = document->page(0);
        std::mt19937 random(seed);
        for (int i = 0; i < strokes; ++i)
            page->addAnnotation(engineStroke(strokePoints(random, points, QRectF(20, 20, 560, 760))));
    }

    QPointF toView(QPointF pagePoint) const { return view.convertPointFromPage(pagePoint, page); }
};

// The strokes an erase gesture changed: those its undo gives other paths again.
int changedStrokes(Scene& scene)
{
    std::vector<std::pair<std::shared_ptr<PDFAnnotation>, std::vector<QPainterPath>>> erased;
    for (const auto& a : scene.page->annotations())
        erased.emplace_back(a, a->paths());
    scene.undo.undo();
    int changed = 0;
    for (const auto& a : scene.page->annotations()) {
        const auto it = std::find_if(erased.begin(), erased.end(), [&](const auto& e) { return e.first == a; });
        changed += it == erased.end() || it->second.size() != a->paths().size() ? 1 : 0;
    }
    scene.undo.redo();
    return changed;
}

// 1000 points 12 apart sweeping the page back and forth in 20 passes 40 apart.
std::vector<QPointF> sweepTrack()
{
    std::vector<QPointF> track;
    double x = 10;
    double y = 790;
    double dx = 12;
    for (int i = 0; i < 1000; ++i) {
        track.emplace_back(x, y);
        x += dx;
        if (x > 590 || x < 10) {
            dx = -dx;
            x += dx;
            y -= 40;
        }
    }
    return track;
}

void BM_PixelEraseStep(benchmark::State& state)
{
    Samples steps;
    Samples commits;
    const auto track = sweepTrack();
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene(int(state.range(0)), int(state.range(1)));
        PDFDrawer drawer(Tool::pixelEraser(10), &scene.view, &scene.undo);
        std::vector<QPointF> view;
        for (QPointF p : track)
            view.push_back(scene.toView(p));
        state.ResumeTiming();
        steps.time([&] { drawer.gestureBegan(view.front()); });
        for (std::size_t i = 1; i + 1 < view.size(); ++i)
            steps.time([&] { drawer.gestureMoved(view[i]); });
        commits.time([&] { drawer.gestureEnded(view.back()); });
        state.PauseTiming();
        state.counters["cut"] = double(scene.undo.canUndo() ? changedStrokes(scene) : 0);
        state.ResumeTiming();
    }
    steps.report(state);
    commits.report(state, "commit_");
}
BENCHMARK(BM_PixelEraseStep)->Args({ 300, 200 })->Args({ 5000, 100 })->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InkMove(benchmark::State& state)
{
    Samples moves;
    Samples commits;
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene(int(state.range(0)), int(state.range(1)));
        PDFDrawer drawer(defaultTool(), &scene.view, &scene.undo);
        std::mt19937 random(7);
        state.ResumeTiming();
        for (int s = 0; s < 50; ++s) {
            const auto points = strokePoints(random, 201, QRectF(100, 100, 400, 600));
            drawer.gestureBegan(scene.toView(points.front()));
            for (std::size_t i = 1; i + 1 < points.size(); ++i) {
                const QPointF p = scene.toView(points[i]);
                moves.time([&] { drawer.gestureMoved(p); });
            }
            const QPointF end = scene.toView(points.back());
            commits.time([&] { drawer.gestureEnded(end); });
        }
    }
    moves.report(state);
    commits.report(state, "commit_");
}
BENCHMARK(BM_InkMove)->Args({ 300, 200 })->Args({ 5000, 100 })->Unit(benchmark::kMillisecond)->Iterations(3);

// A loop of 200 points: a circle of radius r round (300, 400).
std::vector<QPointF> circle(double r)
{
    std::vector<QPointF> loop;
    for (int i = 0; i < 200; ++i)
        loop.emplace_back(300 + r * std::cos(2 * M_PI * i / 200), 400 + r * std::sin(2 * M_PI * i / 200));
    return loop;
}

void BM_LassoClose(benchmark::State& state)
{
    Scene scene(5000, 100);
    PDFDrawer drawer(Tool::lasso(), &scene.view, &scene.undo);
    Samples closes;
    Samples moves;
    const auto loop = circle(235);
    std::size_t selected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        drawer.clearLassoSelection();
        drawer.gestureBegan(scene.toView(loop.front()));
        for (std::size_t i = 1; i < loop.size(); ++i) {
            const QPointF p = scene.toView(loop[i]);
            moves.time([&] { drawer.gestureMoved(p); });
        }
        const QPointF end = scene.toView(loop.front());
        state.ResumeTiming();
        closes.time([&] { drawer.gestureEnded(end); });
        selected = drawer.selectedAnnotations().size();
    }
    closes.report(state);
    moves.report(state, "move_");
    state.counters["selected"] = double(selected);
}
BENCHMARK(BM_LassoClose)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LassoMoveStep(benchmark::State& state)
{
    Scene scene(5000, 100);
    PDFDrawer drawer(Tool::lasso(), &scene.view, &scene.undo);
    const auto loop = circle(165);
    drawer.gestureBegan(scene.toView(loop.front()));
    for (std::size_t i = 1; i < loop.size(); ++i)
        drawer.gestureMoved(scene.toView(loop[i]));
    drawer.gestureEnded(scene.toView(loop.front()));
    const auto selected = drawer.selectedAnnotations();
    Samples steps;
    for (auto _ : state) {
        const QPointF start = scene.toView(selected.front()->bounds().center());
        drawer.gestureBegan(start);
        for (int i = 1; i <= 100; ++i) {
            const QPointF p = start + QPointF(i * 0.5, i * 0.25);
            steps.time([&] { drawer.gestureMoved(p); });
        }
        drawer.gestureCancelled(); // back to where they were
    }
    steps.report(state);
    state.counters["selected"] = double(selected.size());
}
BENCHMARK(BM_LassoMoveStep)->Unit(benchmark::kMillisecond)->Iterations(10);

// 300 strokes of 200 points, every one cut by one sweeping gesture.
struct ErasedScene {
    Scene scene { 300, 200 };
    int cut = 0;
    ErasedScene()
    {
        PDFDrawer drawer(Tool::pixelEraser(10), &scene.view, &scene.undo);
        const auto track = sweepTrack();
        drawer.gestureBegan(scene.toView(track.front()));
        for (std::size_t i = 1; i + 1 < track.size(); ++i)
            drawer.gestureMoved(scene.toView(track[i]));
        drawer.gestureEnded(scene.toView(track.back()));
        cut = changedStrokes(scene);
    }
};

void BM_EraseUndo(benchmark::State& state)
{
    ErasedScene erased;
    Samples undos;
    for (auto _ : state) {
        undos.time([&] { erased.scene.undo.undo(); });
        state.PauseTiming();
        erased.scene.undo.redo();
        state.ResumeTiming();
    }
    undos.report(state);
    state.counters["cut"] = erased.cut;
}
BENCHMARK(BM_EraseUndo)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_EraseRedo(benchmark::State& state)
{
    ErasedScene erased;
    Samples redos;
    for (auto _ : state) {
        state.PauseTiming();
        erased.scene.undo.undo();
        state.ResumeTiming();
        redos.time([&] { erased.scene.undo.redo(); });
    }
    redos.report(state);
    state.counters["cut"] = erased.cut;
}
BENCHMARK(BM_EraseRedo)->Unit(benchmark::kMillisecond)->Iterations(30);

// --- writing ------------------------------------------------------------------------------------

// The 1000-page document: the fixture when given, otherwise one made here once.
stdfs::path thousandPages()
{
    if (const char* folder = std::getenv("SHEAF_BENCH_FIXTURES")) {
        const stdfs::path fixture = stdfs::path(folder) / "a_text1000.pdf";
        if (stdfs::exists(fixture))
            return fixture;
    }
    static QTemporaryDir dir;
    const stdfs::path path = stdfs::path(dir.path().toStdString()) / "text1000.pdf";
    if (!stdfs::exists(path))
        writeFile(path, makeDocument(1000, true));
    return path;
}

// Copies the document, adds strokes (count, on each page or all on page 1), writes it over its own
// file; only the write is timed.
void writeWithStrokes(benchmark::State& state, int count, bool spread)
{
    const stdfs::path source = thousandPages();
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const stdfs::path path = stdfs::path(dir.path().toStdString()) / "doc.pdf";
        stdfs::copy_file(source, path);
        auto document = PDFDocument::open(path);
        std::mt19937 random(3);
        for (int i = 0; i < count; ++i) {
            PDFPage* page = document->page(spread ? i % document->pageCount() : 0);
            page->addAnnotation(engineStroke(strokePoints(random, 100, QRectF(50, 50, 500, 700))));
        }
        state.ResumeTiming();
        QString error;
        if (!document->write(path, &error))
            state.SkipWithError(error.toStdString().c_str());
        state.PauseTiming();
        bytes = stdfs::file_size(path) - stdfs::file_size(source);
        document.reset();
        state.ResumeTiming();
    }
    state.counters["added_kB"] = double(bytes) / 1024;
    state.counters["document_MB"] = double(stdfs::file_size(source)) / (1 << 20);
}

void BM_WriteOneAnnotation(benchmark::State& state)
{
    writeWithStrokes(state, 1, false);
}
BENCHMARK(BM_WriteOneAnnotation)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Write1000Strokes(benchmark::State& state)
{
    writeWithStrokes(state, 1000, true);
}
BENCHMARK(BM_Write1000Strokes)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Write1000StrokesOnOnePage(benchmark::State& state)
{
    writeWithStrokes(state, 1000, false);
}
BENCHMARK(BM_Write1000StrokesOnOnePage)->Unit(benchmark::kMillisecond)->Iterations(10);

// A page of 20 000 small ink annotations as another program writes them (with an appearance).
stdfs::path twentyThousandInks()
{
    static QTemporaryDir dir;
    const stdfs::path path = stdfs::path(dir.path().toStdString()) / "ink20000.pdf";
    if (stdfs::exists(path))
        return path;
    std::vector<QByteArray> annotations;
    const int first = 4 + 1; // catalog, pages, font, the page: annotations from object 5
    std::vector<QByteArray> appearances;
    for (int i = 0; i < 20000; ++i) {
        const double x = 20 + (i % 140) * 4;
        const double y = 20 + (i / 140) * 5;
        const QByteArray r = QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' + QByteArray::number(x + 3) + ' '
            + QByteArray::number(y + 3);
        annotations.push_back("<< /Type /Annot /Subtype /Ink /Rect [" + r + "] /InkList [["
            + QByteArray::number(x + 0.5) + ' ' + QByteArray::number(y + 0.5) + ' ' + QByteArray::number(x + 2.5) + ' '
            + QByteArray::number(y + 2.5) + "]] /C [0 0 1] /BS << /W 1 >> /AP << /N "
            + QByteArray::number(first + 20000 + i) + " 0 R >> >>");
        const QByteArray drawing = "0 0 1 RG 1 w " + QByteArray::number(x + 0.5) + ' ' + QByteArray::number(y + 0.5)
            + " m " + QByteArray::number(x + 2.5) + ' ' + QByteArray::number(y + 2.5) + " l S";
        appearances.push_back("<< /Type /XObject /Subtype /Form /BBox [" + r + "] /Length "
            + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream");
    }
    for (const QByteArray& a : appearances)
        annotations.push_back(a);
    std::vector<QByteArray> all = { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [";
    for (int i = 0; i < 20000; ++i)
        page += QByteArray::number(first + i) + " 0 R ";
    all.push_back(page + "] >>");
    for (const QByteArray& a : annotations)
        all.push_back(a);
    writeFile(path, buildPdf(all));
    return path;
}

void BM_SaveHighlightOn20000InkPage(benchmark::State& state)
{
    const stdfs::path source = twentyThousandInks();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const stdfs::path path = stdfs::path(dir.path().toStdString()) / "doc.pdf";
        stdfs::copy_file(source, path);
        auto document = PDFDocument::open(path);
        PDFPage* page = document->page(0);
        (void)page->annotations();
        auto highlight = std::make_shared<PDFAnnotation>(QRectF(100, 700, 200, 14), PDFAnnotationSubtype::highlight);
        highlight->setColor(*markupColor(PDFAnnotationSubtype::highlight));
        state.ResumeTiming();
        page->addAnnotation(highlight);
        QString error;
        if (!document->write(path, &error))
            state.SkipWithError(error.toStdString().c_str());
        state.PauseTiming();
        state.counters["loaded"] = double(page->annotations().size());
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveHighlightOn20000InkPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadPageOf20000Inks(benchmark::State& state)
{
    const stdfs::path source = twentyThousandInks();
    for (auto _ : state) {
        auto document = PDFDocument::open(source);
        benchmark::DoNotOptimize(document->page(0)->annotations().size());
    }
}
BENCHMARK(BM_LoadPageOf20000Inks)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_mutool_draw_20000(benchmark::State& state)
{
    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (mutool.isEmpty()) {
        state.SkipWithError("mutool is not installed");
        return;
    }
    const stdfs::path source = twentyThousandInks();
    for (auto _ : state) {
        QProcess process;
        process.start(mutool,
            { QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-F"), QStringLiteral("pnm"), QString::fromStdString(source.string()),
                QStringLiteral("1") });
        process.waitForFinished(-1);
    }
}
BENCHMARK(BM_Baseline_mutool_draw_20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
