// Import, extraction and thumbnail benchmarks (see bench/README.md, "Import and thumbnails").
//   SHEAF_BENCH_FIXTURES=<folder holding d_big100mb.pdf, c/...> [SHEAF_BENCH_ZIP=<200 MB ZIP>]
//     build/bench/bench/bench_import
// BM_ImportBigPDF: importDocument of d_big100mb.pdf (checks, then a copy of the bytes, synced)
//   against BM_CopyBigPDF (a plain copy, what cp does) and BM_CopyBigPDFSynced (copy + fsync).
// BM_ThumbnailFirstPage: one cell picture of c/doc001.pdf in this process.
// BM_Thumbnails500: the pictures of the 500 documents of c/ on the generator's pool (both cores),
//   against BM_Thumbnails500OneThread (one after another: 500 x the single picture).
// BM_ExtractZIP: decompressZIP of $SHEAF_BENCH_ZIP into a library folder, pictures converted.

#include "platform/fs/FileSystem.h"
#include "store/ExtractionProgress.h"
#include "store/PDFFileManager.h"
#include "store/ThumbnailCacheManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace sheaf;

namespace {

std::string fixtures()
{
    const char* folder = std::getenv("SHEAF_BENCH_FIXTURES");
    return folder ? folder : "";
}

auto now()
{
    return std::chrono::system_clock::now();
}

void BM_ImportBigPDF(benchmark::State& state)
{
    const std::string source = fixtures() + "/d_big100mb.pdf";
    if (!fs::exists(source)) {
        state.SkipWithError("set SHEAF_BENCH_FIXTURES to the generated fixtures folder");
        return;
    }
    // The home lives under the current directory, so the import writes to that directory's file
    // system, and QTemporaryDir deletes it again when the benchmark returns.
    QTemporaryDir home(QDir::currentPath() + QStringLiteral("/bench-import-XXXXXX"));
    PDFFileManager manager(home.path(), now);
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(source));
    const QUrl target = appendingPathComponent(*manager.userRoot(), QStringLiteral("d_big100mb.pdf"), false);
    // Each pass imports the same 100 MB document to the same target in the user root.
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.importDocument(file, target));
        // Removing the imported copy is left out of the time and leaves the target free for the
        // next import.
        state.PauseTiming();
        std::error_code ec;
        fs::removeAll(localPath(target), ec);
        state.ResumeTiming();
    }
    // Bytes processed are iterations times the source size: 10 passes over a 100 MiB file count as
    // 1000 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(*fs::fileSize(source)));
}
// Real time rather than the main thread's processor time, since the copy and the sync spend their
// time waiting on the disk.
BENCHMARK(BM_ImportBigPDF)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void copyBigPDF(benchmark::State& state, bool synced)
{
    const std::string source = fixtures() + "/d_big100mb.pdf";
    if (!fs::exists(source)) {
        state.SkipWithError("set SHEAF_BENCH_FIXTURES to the generated fixtures folder");
        return;
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-import-XXXXXX"));
    const std::string target = (dir.path() + QStringLiteral("/copy.pdf")).toStdString();
    for (auto _ : state) {
        std::error_code ec;
        // Errors land in ec and are not checked; the removal after each pass keeps the target
        // absent, so copyNoReplace has nothing to refuse.
        fs::copyNoReplace(source, target, ec);
        if (synced) {
            // The synced variant reopens the copy and calls fsync on it, so its time includes
            // writing the bytes out to the disk.
            const int fd = ::open(target.c_str(), O_RDONLY);
            ::fsync(fd);
            ::close(fd);
        }
        state.PauseTiming();
        fs::removeAll(target, ec);
        state.ResumeTiming();
    }
}
void BM_CopyBigPDF(benchmark::State& state)
{
    copyBigPDF(state, false);
}
void BM_CopyBigPDFSynced(benchmark::State& state)
{
    copyBigPDF(state, true);
}
BENCHMARK(BM_CopyBigPDF)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_CopyBigPDFSynced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_ThumbnailFirstPage(benchmark::State& state)
{
    const std::string document = fixtures() + "/c/doc001.pdf";
    if (!fs::exists(document)) {
        state.SkipWithError("set SHEAF_BENCH_FIXTURES to the generated fixtures folder");
        return;
    }
    // The same first-page picture is rendered on this thread every pass, with no cache involved.
    for (auto _ : state)
        benchmark::DoNotOptimize(ThumbnailGenerator::render(document));
}
BENCHMARK(BM_ThumbnailFirstPage)->Unit(benchmark::kMillisecond)->MinTime(3.0);

std::vector<QUrl> documentsOfC()
{
    // The paths of c/ are sorted so that every run hands them to the generator in the same order.
    std::vector<QUrl> urls;
    for (const auto& path : fs::listDirectory(fixtures() + "/c"))
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.native())));
    std::sort(urls.begin(), urls.end());
    return urls;
}

void BM_Thumbnails500(benchmark::State& state)
{
    const auto urls = documentsOfC();
    // Only a folder of exactly 500 documents is measured; any other count skips the benchmark.
    if (urls.size() != 500) {
        state.SkipWithError("set SHEAF_BENCH_FIXTURES to the generated fixtures folder");
        return;
    }
    for (auto _ : state) {
        // A fresh cache and generator each pass keep pictures from an earlier pass from being
        // reused; the argument, 2 or 1, sets the generator's thread count.
        auto cache = std::make_shared<ThumbnailCacheManager>();
        ThumbnailGenerator generator(int(state.range(0)));
        for (const QUrl& url : urls)
            generator.generate(url, cache, nullptr, {});
        // Waiting for the pool makes each pass's time cover all 500 pictures, not just their
        // submission.
        generator.waitForDone();
        // Any picture missing from the cache marks the run as failed, though the loop still
        // finishes.
        if (cache->count() != urls.size())
            state.SkipWithError("a picture is missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(urls.size()));
}
BENCHMARK(BM_Thumbnails500)
    ->Arg(2)
    ->Arg(1)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

void BM_ExtractZIP(benchmark::State& state)
{
    const char* zip = std::getenv("SHEAF_BENCH_ZIP");
    if (!zip || !fs::exists(zip)) {
        state.SkipWithError("set SHEAF_BENCH_ZIP to a ZIP archive (see bench/README.md)");
        return;
    }
    QTemporaryDir home(QDir::currentPath() + QStringLiteral("/bench-import-XXXXXX"));
    PDFFileManager manager(home.path(), now);
    const QUrl root = *manager.userRoot();
    const QUrl archive = appendingPathComponent(root, QStringLiteral("Archive.zip"), false);
    std::error_code ec;
    // The archive is copied into the library once, outside the timed loop.
    fs::copyNoReplace(zip, localPath(archive), ec);
    const QUrl destination = appendingPathComponent(root, QStringLiteral("Archive"), true);
    for (auto _ : state) {
        ExtractionProgress progress;
        // The extraction runs in the background; waiting on its future makes the pass time the
        // whole extraction.
        QFuture<void> future = manager.decompressZIP(archive, destination, &progress);
        future.waitForFinished();
        state.PauseTiming();
        // Untimed: the extracted folder is deleted so every pass extracts into an empty
        // destination, and pending events are processed before the next pass.
        fs::removeAll(localPath(destination), ec);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
// Ten seconds of minimum time, since a single extraction of a 200 MB archive is long.
BENCHMARK(BM_ExtractZIP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before any benchmark runs, for the Qt classes they use.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
