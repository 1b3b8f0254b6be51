// Signature benchmarks.
//   [SHEAF_BENCH_FIXTURES=<folder with a_text1000.pdf>] build/bench/bench/bench_signatures
//
// The signature: handwriting, a line of 40 letter-sized loops about 360 points long, each a stroke
// of 40 points drawn with the capture screen's pen (black, 15 points wide).
//
// BM_ChooserPictures/R: the chooser with 50 stored signatures: a new chooser view-model, its picture
//   box set as the screen sets it (343 x 112 points, R pixels a point), reload(), then the event
//   loop until every row's picture has arrived from the workers. The time is that whole wait.
//   Counters: reload_ms and reload_cpu_ms (reload() itself, reading and decoding the 50 files on
//   the main thread: the wall time and the main thread's own processor time), max_gap_ms (the
//   longest gap a 1 ms probe timer on the main thread saw while the pictures arrived), p50_ms and
//   p99_ms (the wait's median and 99th percentile), cpu_p50_ms (the processor time of the whole
//   process during the wait, all threads: what the pictures cost, whatever else ran meanwhile).
//   Each chooser starts without any picture (those kept from earlier choosers are dropped first).
// BM_ChooserPicturesReopened/R: the same once a chooser has drawn the pictures: a chooser opened
//   again finds them kept.
// BM_ChooserPictures_mainThread/R: the same 50 pictures drawn one after another on the calling
//   thread: the processor time the pictures cost in all.
// BM_SaveWithSignature/S and BM_SaveWithHighlight: a 1000-page document opened from a fresh copy,
//   then a signature placed on page 1 (the annotation made and added: the document receives the
//   drawing's lines) or one highlight added, and the document written over its file (an incremental
//   update, synced). A placed signature's picture is drawn when it is first shown; picture_ms: that
//   picture at S pixels a point (the screen's scale), timed apart.
//   a_text1000.pdf when SHEAF_BENCH_FIXTURES names it, otherwise a generated 1000-page text
//   document (counter fixture = 1 or 0); cpu_ms: the processor time of the edit and the write.

#include "platform/pdf/PDFDocument.h"
#include "signatures/SignaturePicture.h"
#include "signatures/SignaturePlacement.h"
#include "signatures/SignatureViewModel.h"
#include "store/PDFFileManager.h"

#include <QElapsedTimer>

#include <ctime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace sheaf;
namespace stdfs = std::filesystem;

namespace {

constexpr int signatureCount = 50;
constexpr int strokesPerSignature = 40;
constexpr int pointsPerStroke = 40;
const QSizeF pictureBox(343, SignatureViewModel::pictureHeight);
constexpr double pixelRatio = 2;

// Handwriting: a line of 40 letter-sized loops about 360 points long, each a stroke of 40 points
// drawn with the capture screen's pen (black, 15 points wide).
Drawing signatureDrawing(int seed)
{
    Drawing drawing;
    for (int s = 0; s < strokesPerSignature; ++s) {
        Stroke stroke;
        stroke.ink = Ink { InkType::pen, Qt::black };
        stroke.width = 15;
        const double x0 = 15 + s * 8.5;
        const double y0 = 50 + 10 * std::sin(s * 0.7 + seed);
        for (int p = 0; p < pointsPerStroke; ++p) {
            const double t = p / double(pointsPerStroke - 1);
            const double x = x0 + 10 * std::sin(t * 6.28 * 1.2 + s) + t * 6;
            const double y = y0 + 18 * std::cos(t * 6.28 + s * 0.3);
            stroke.points.push_back(StrokePoint { QPointF(x, y), 1.0, t });
        }
        drawing.append(std::move(stroke));
    }
    return drawing;
}

struct SignatureLibrary {
    QTemporaryDir home;
    std::unique_ptr<PDFFileManager> manager;
    SignatureLibrary()
    {
        manager = std::make_unique<PDFFileManager>(home.path(), nullptr);
        for (int i = 0; i < signatureCount; ++i)
            manager->saveSignatureData(signatureDrawing(i).dataRepresentation(), makeSignatureId());
    }
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
}

// state.range(0): pixels a point. reopened: the pictures drawn by the choosers before are kept
// (a chooser opened again); otherwise every chooser starts without any.
void chooserPictures(benchmark::State& state, bool reopened)
{
    SignatureLibrary library;
    const double ratio = double(state.range(0));
    double reloadWall = 0;
    double reloadCpu = 0;
    double worstGap = 0;
    std::vector<double> waits;
    std::vector<double> cpus;
    if (reopened) {
        SignatureViewModel first(library.manager.get(), {});
        first.setPixelRatio(ratio);
        first.setPictureBox(pictureBox);
        first.reload();
        QEventLoop loop;
        QObject::connect(&first, &SignatureViewModel::picturesReadyChanged, &loop, [&] {
            if (first.picturesReady())
                loop.quit();
        });
        if (!first.picturesReady())
            loop.exec();
    }
    for (auto _ : state) {
        if (!reopened)
            SignatureViewModel::dropSharedPictures();
        SignatureViewModel chooser(library.manager.get(), {});
        chooser.setPixelRatio(ratio);
        chooser.setPictureBox(pictureBox);
        QEventLoop loop;
        QObject::connect(&chooser, &SignatureViewModel::picturesReadyChanged, &loop, [&] {
            if (chooser.picturesReady())
                loop.quit();
        });
        QElapsedTimer probeClock;
        double longestGap = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, double(probeClock.nsecsElapsed()) / 1e6);
            probeClock.restart();
        });

        QElapsedTimer clock;
        clock.start();
        const double processCpu = processCpuMs();
        const double cpu = threadCpuMs();
        chooser.reload();
        reloadCpu += threadCpuMs() - cpu;
        reloadWall += double(clock.nsecsElapsed()) / 1e6;
        probeClock.start();
        probe.start(1);
        if (!chooser.picturesReady())
            loop.exec();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        waits.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpus.push_back(processCpuMs() - processCpu);
        probe.stop();
        if (chooser.count() != signatureCount)
            state.SkipWithError("not every signature was listed");
        worstGap = std::max(worstGap, longestGap);
    }
    state.counters["reload_ms"] = reloadWall / double(state.iterations());
    state.counters["reload_cpu_ms"] = reloadCpu / double(state.iterations());
    state.counters["max_gap_ms"] = worstGap;
    state.counters["p50_ms"] = quantile(waits, 0.5);
    state.counters["p99_ms"] = quantile(waits, 0.99);
    state.counters["cpu_p50_ms"] = quantile(cpus, 0.5);
}

void BM_ChooserPictures(benchmark::State& state)
{
    chooserPictures(state, false);
}
BENCHMARK(BM_ChooserPictures)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_ChooserPicturesReopened(benchmark::State& state)
{
    chooserPictures(state, true);
}
BENCHMARK(BM_ChooserPicturesReopened)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_ChooserPictures_mainThread(benchmark::State& state)
{
    std::vector<Drawing> drawings;
    for (int i = 0; i < signatureCount; ++i)
        drawings.push_back(signatureDrawing(i));
    for (auto _ : state) {
        for (const Drawing& drawing : drawings)
            benchmark::DoNotOptimize(signaturePicture(drawing, pictureBox, double(state.range(0))));
    }
}
BENCHMARK(BM_ChooserPictures_mainThread)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// --- saving a 1000-page document ----------------------------------------------------------------

// A 1000-page document of text, written once per process.
std::string generatedDocument()
{
    static QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/text1000.pdf";
    if (stdfs::exists(path))
        return path;
    std::vector<std::string> objects
        = { "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    std::string kids;
    for (int i = 0; i < 1000; ++i) {
        const int number = int(objects.size()) + 1;
        kids += std::to_string(number) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents "
            + std::to_string(number + 1) + " 0 R >>");
        std::string text = "BT /F1 11 Tf 72 770 Td 14 TL\n";
        for (int line = 0; line < 48; ++line)
            text += "(Page " + std::to_string(i + 1) + ", line " + std::to_string(line)
                + ": the quick brown fox jumps over the lazy dog) '\n";
        text += "ET";
        objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 1000 >>";
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (std::size_t offset : offsets) {
        std::string entry = std::to_string(offset);
        pdf += std::string(10 - entry.size(), '0') + entry + " 00000 n\r\n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << pdf;
    return path;
}

std::string thousandPages(bool* isFixture)
{
    const char* folder = std::getenv("SHEAF_BENCH_FIXTURES");
    const std::string fixture = folder ? std::string(folder) + "/a_text1000.pdf" : std::string();
    *isFixture = !fixture.empty() && stdfs::exists(fixture);
    return *isFixture ? fixture : generatedDocument();
}

template <typename Edit, typename Shown = void (*)()> void saveAfter(benchmark::State& state, Edit edit, Shown shown = [] {})
{
    bool isFixture = false;
    const std::string source = thousandPages(&isFixture);
    QTemporaryDir scratch;
    const stdfs::path path = stdfs::path(scratch.path().toStdString()) / "doc.pdf";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove(path);
        stdfs::copy_file(source, path);
        auto doc = PDFDocument::open(path);
        if (!doc || doc->pageCount() != 1000) {
            state.SkipWithError("cannot open the 1000-page document");
            return;
        }
        doc->page(0)->annotations(); // the file's annotations are read before the edit
        state.ResumeTiming();
        const double start = threadCpuMs();
        edit(*doc->page(0));
        if (!doc->write(path))
            state.SkipWithError("write failed");
        cpu += threadCpuMs() - start;
        state.PauseTiming();
        shown();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["fixture"] = isFixture;
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

// state.range(0): pixels a point of the placed picture (the main screen's: 1, or 2 on a dense one).
void BM_SaveWithSignature(benchmark::State& state)
{
    const Signature signature { makeSignatureId(), signatureDrawing(7) };
    const double scale = double(state.range(0));
    std::shared_ptr<PDFImageAnnotation> annotation;
    double pictureMs = 0;
    saveAfter(
        state,
        [&](PDFPage& page) {
            const QRectF bounds
                = signaturePlacementBounds(page, PDFDisplayBox::cropBox, signature.drawing.bounds().size());
            annotation = makeSignatureAnnotation(signature, bounds, scale);
            annotation->setSelected(false);
            page.addAnnotation(annotation);
        },
        [&] {
            // What showing it costs, apart from the save: its picture.
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(annotation->image());
            pictureMs += double(timer.nsecsElapsed()) / 1e6;
        });
    state.counters["picture_ms"] = pictureMs / double(state.iterations());
}
BENCHMARK(BM_SaveWithSignature)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SaveWithHighlight(benchmark::State& state)
{
    saveAfter(state, [](PDFPage& page) {
        auto highlight = std::make_shared<PDFAnnotation>(QRectF(72, 756, 228, 14), PDFAnnotationSubtype::highlight);
        highlight->setColor(*markupColor(PDFAnnotationSubtype::highlight));
        page.addAnnotation(highlight);
    });
}
BENCHMARK(BM_SaveWithHighlight)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
