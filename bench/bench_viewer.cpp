// Viewer benchmarks.
//   SHEAF_BENCH_FIXTURES=<folder with a_text1000.pdf>
//   SHEAF_BENCH_BASELINES=<folder with psearch>   (optional; the baseline is skipped without)
//   build/bench/bench/bench_viewer
//
// BM_SearchRare: the viewer's search for "zanzibar" in a_text1000.pdf (its view-model opened
//   first, the search text set as the search field sets it) until the first match is selected and
//   outlined (first_ms), and until every match is counted (end_ms). stall_ms is the longest the
//   main thread was busy without coming back to its event loop, setting the text included;
//   stall_cpu_ms the longest it worked in one go (on a busy machine the first also counts the time
//   other processes held the core).
//   BM_Baseline_psearch_First runs `psearch -1` (bare MuPDF, page by page, stopping at the first
//   hit) and reports its time to that hit.
// BM_MarkupFiftyLines: one toggle marks up a selection of 50 lines (one undo group), then undo and
//   redo; counters give the median of each step (ms).
// BM_UndoThousandInkGroups: 1000 undo groups, each adding an ink stroke of 200 points, undone all
//   and redone all; counters give each way (ms).
//
// BM_OpenFirstPage: the same as the whole-process measure below, in a process that runs already.
//
// Whole process: `bench_viewer --open DOCUMENT WIDTH` opens the viewer's view-model on the document,
// sizes its view so that the first page is WIDTH pixels wide, draws that page and exits. Compare with
// hyperfine against `mutool draw -q -w WIDTH -F pnm -o /dev/null DOCUMENT 1` (bench/README.md).

#include "platform/pdf/PDFRenderer.h"
#include "platform/reactive/MainQueue.h"
#include "viewer/AnnotationUndo.h"
#include "viewer/Markup.h"
#include "viewer/PDFViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <vector>

using namespace sheaf;
namespace stdfs = std::filesystem;

namespace {

// Times every event the main thread handles (the outermost ones): the longest is the longest the
// event loop was kept waiting.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        const bool handled = QCoreApplication::notify(receiver, event);
        longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        longestCpu = std::max(longestCpu, threadCpuMs() - cpuStart);
        --m_depth;
        return handled;
    }

    // The time the main thread itself worked, which other processes on a busy machine do not
    // lengthen.
    static double threadCpuMs()
    {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

    double longest = 0;
    double longestCpu = 0;

private:
    int m_depth = 0;
};

TimedApplication* application()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

using benchsupport::baseline;
using benchsupport::fixture;
using benchsupport::need;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_SearchRare(benchmark::State& state)
{
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, path))
        return;
    std::vector<double> first;
    std::vector<double> end;
    std::vector<double> stall;
    std::vector<double> stallCpu;
    for (auto _ : state) {
        auto viewModel = PDFViewModel::make(QUrl::fromLocalFile(QString::fromStdString(path)), BrowserServices());
        viewModel->pdfView()->setViewSize(QSizeF(390, 800));
        viewModel->setSearching(true);
        // The viewer has laid its pages out before anyone searches.
        (void)viewModel->pdfView()->contentSize();
        QCoreApplication::processEvents();
        application()->longest = 0;
        application()->longestCpu = 0;
        QElapsedTimer clock;
        clock.start();
        const double cpu = TimedApplication::threadCpuMs();
        viewModel->setSearchElement(QStringLiteral("zanzibar"));
        const double setting = double(clock.nsecsElapsed()) / 1e6;
        const double settingCpu = TimedApplication::threadCpuMs() - cpu;
        double shown = -1;
        while (shown < 0 || viewModel->docSearchable()->isFinding()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (shown < 0 && viewModel->docSearchable()->lastAnnotation())
                shown = double(clock.nsecsElapsed()) / 1e6;
        }
        QCoreApplication::processEvents();
        end.push_back(double(clock.nsecsElapsed()) / 1e6);
        first.push_back(shown);
        stall.push_back(std::max(setting, application()->longest));
        stallCpu.push_back(std::max(settingCpu, application()->longestCpu));
        if (viewModel->docSearchable()->currentResults().count != 3)
            state.SkipWithError("zanzibar is on three pages of a_text1000.pdf");
    }
    state.counters["first_ms"] = median(first);
    state.counters["end_ms"] = median(end);
    state.counters["stall_ms"] = *std::max_element(stall.begin(), stall.end());
    state.counters["stall_cpu_ms"] = *std::max_element(stallCpu.begin(), stallCpu.end());
}
BENCHMARK(BM_SearchRare)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_psearch_First(benchmark::State& state)
{
    const std::string program = baseline("psearch");
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, program) || !need(state, path))
        return;
    std::vector<double> first;
    for (auto _ : state) {
        QProcess process;
        process.start(QString::fromStdString(program),
            { QStringLiteral("-1"), QString::fromStdString(path), QStringLiteral("zanzibar") });
        process.waitForFinished(-1);
        const std::string out = process.readAllStandardOutput().toStdString();
        std::smatch m;
        if (std::regex_search(out, m, std::regex("at ([0-9.]+) ms")))
            first.push_back(std::stod(m[1]));
    }
    state.counters["first_ms"] = median(first);
}
BENCHMARK(BM_Baseline_psearch_First)->Unit(benchmark::kMillisecond)->Iterations(5);

// A page of 50 lines of text.
QByteArray fiftyLines()
{
    QByteArray content = "BT /F1 10 Tf\n";
    for (int i = 0; i < 50; ++i)
        content += "1 0 0 1 40 " + QByteArray::number(760 - i * 14) + " Tm (Line " + QByteArray::number(i)
            + " of the text that is marked up all at once) Tj\n";
    content += "ET\n";
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R "
        ">>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.7\n";
    std::vector<qsizetype> offsets;
    for (int i = 0; i < 5; ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f\r\n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void BM_MarkupFiftyLines(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/fifty.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fiftyLines()) <= 0) {
        state.SkipWithError("cannot write the document");
        return;
    }
    file.close();
    auto document = PDFDocument::open(path.toStdString());
    PDFPage* page = document->page(0);
    const PDFSelection all = page->selectionForAll();
    if (all.selectionsByLine().size() != 50) {
        state.SkipWithError("the page should hold 50 lines");
        return;
    }
    (void)page->annotations();
    UndoManager undo;
    undo.setGroupsByEvent(false);
    std::vector<double> toggle;
    std::vector<double> undone;
    std::vector<double> redone;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        undo.beginUndoGrouping();
        toggleMarkupOfSelection(PDFAnnotationSubtype::highlight, all, &undo);
        undo.endUndoGrouping();
        toggle.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        undo.undo();
        undone.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        undo.redo();
        redone.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        if (page->annotations().size() != 50)
            state.SkipWithError("the toggle should add 50 annotations");
        undo.undo();
        undo.removeAllActions();
        state.ResumeTiming();
    }
    state.counters["toggle_ms"] = median(toggle);
    state.counters["undo_ms"] = median(undone);
    state.counters["redo_ms"] = median(redone);
}
BENCHMARK(BM_MarkupFiftyLines)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_UndoThousandInkGroups(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/ink.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fiftyLines()) <= 0) {
        state.SkipWithError("cannot write the document");
        return;
    }
    file.close();
    auto document = PDFDocument::open(path.toStdString());
    PDFPage* page = document->page(0);
    (void)page->annotations();
    UndoManager undo;
    undo.setGroupsByEvent(false);
    std::vector<double> undone;
    std::vector<double> redone;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i) {
            QPainterPath stroke;
            stroke.moveTo(0, 0);
            for (int p = 1; p < 200; ++p)
                stroke.lineTo(p * 0.5, (p % 7) * 1.5);
            auto ink = std::make_shared<PDFAnnotation>(
                QRectF(20 + (i % 40) * 10, 20 + (i / 40) * 25, 100, 10), PDFAnnotationSubtype::ink);
            ink->setColor(Qt::blue);
            ink->setBorder(PDFBorder { 2.0 });
            ink->addBezierPath(stroke);
            undo.beginUndoGrouping();
            addAnnotationWithUndo(*page, ink, &undo);
            undo.endUndoGrouping();
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        while (undo.canUndo())
            undo.undo();
        undone.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        while (undo.canRedo())
            undo.redo();
        redone.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        if (page->annotations().size() != 1000)
            state.SkipWithError("redo should bring back 1000 strokes");
        while (undo.canUndo())
            undo.undo();
        undo.removeAllActions();
        state.ResumeTiming();
    }
    state.counters["undo_all_ms"] = median(undone);
    state.counters["redo_all_ms"] = median(redone);
}
BENCHMARK(BM_UndoThousandInkGroups)->Unit(benchmark::kMillisecond)->Iterations(10);

// The viewer opened on a document and its first page drawn width pixels wide; null when the
// document does not open or the page cannot be drawn at that width.
std::unique_ptr<PDFViewModel> openAndDraw(const char* path, double width)
{
    auto viewModel = PDFViewModel::make(QUrl::fromLocalFile(QString::fromLocal8Bit(path)), BrowserServices());
    if (!viewModel) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return nullptr;
    }
    PDFView* view = viewModel->pdfView();
    PDFPage* page = view->document()->page(0);
    if (!page)
        return nullptr;
    // The widest page and its margins fill the view's width.
    const double scale = width / page->width();
    const double margin = view->pageBreakMargin() * scale;
    view->setAutoScales(true);
    view->setViewSize(QSizeF(width + 2 * margin, page->height() * scale + 2 * margin));
    const QRectF shown = view->pageRect(page);
    const QImage image = view->renderJob(page, shown).render();
    if (image.isNull() || std::abs(image.width() - width) > 1) {
        std::fprintf(stderr, "drawn %d pixels wide instead of %g\n", image.width(), width);
        return nullptr;
    }
    return viewModel;
}

// The same in a process that runs already (Qt loaded): each time a new view-model on the document.
void BM_OpenFirstPage(benchmark::State& state)
{
    const std::string path = fixture("a_text1000.pdf");
    if (!need(state, path))
        return;
    for (auto _ : state) {
        auto viewModel = openAndDraw(path.c_str(), 1600);
        if (!viewModel)
            state.SkipWithError("the first page was not drawn");
        state.PauseTiming();
        viewModel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFirstPage)->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole-process measure. The process ends right after: nothing is torn down, as the application
// does not tear the viewer down before its first frame either.
int openAndDrawFirstPage(const char* path, double width)
{
    auto viewModel = openAndDraw(path, width);
    if (!viewModel)
        return 1;
    (void)viewModel.release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--open") == 0) {
        QCoreApplication app(argc, argv);
        std::_Exit(openAndDrawFirstPage(argv[2], std::atof(argv[3])));
    }
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
