// Library store benchmarks.
//   SHEAF_BENCH_FIXTURES=<folder holding c/doc001.pdf ...> build/bench/bench/bench_store
// BM_ListFolderWithSubtitles: classify and describe every entry of a 500-document folder (the
// work of showing it), against baselines/pcount over the same files.
// BM_PurgeRecentlyDeleted: the start-up purge over 10 000 entries, half of them expired.

#include "platform/fs/FileSystem.h"
#include "store/ItemKinds.h"
#include "store/PDFFileManager.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

using namespace sheaf;
using namespace std::chrono;

namespace {

// Times two library-store paths with Google Benchmark: listing a fixture folder, where every entry
// is classified and its name and subtitle are read, and the purge that runs when a PDFFileManager
// is built over a folder of deleted files. Both set up their files under a fresh QTemporaryDir
// home. This function is passed to the manager as its clock, so expiry is judged against the real
// system time.
system_clock::time_point now() { return system_clock::now(); }

void BM_ListFolderWithSubtitles(benchmark::State& state)
{
    const char* fixtures = std::getenv("SHEAF_BENCH_FIXTURES");
    if (!fixtures) {
        state.SkipWithError("set SHEAF_BENCH_FIXTURES to the generated fixtures folder");
        return;
    }
    QTemporaryDir home;
    PDFFileManager manager(home.path(), now);
    const QString folder = manager.userRoot()->toLocalFile() + QStringLiteral("c");
    std::error_code ec;
    fs::copyNoReplace(std::string(fixtures) + "/c", folder.toStdString(), ec);
    if (ec) {
        state.SkipWithError("cannot copy the fixtures");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(folder + QLatin1Char('/'));
    size_t items = 0;
    for (auto _ : state) {
        // Reset on each pass so the counter reports one listing's entries rather than the sum over
        // all passes.
        items = 0;
        for (const QUrl& entry : PDFFileManager::contentsOfDirectory(url)) {
            // Entries that classify rejects are skipped and left out of the count.
            if (auto item = classify(entry, &manager)) {
                benchmark::DoNotOptimize(metadata(*item).name());
                benchmark::DoNotOptimize(metadata(*item).subtitle());
                ++items;
            }
        }
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_ListFolderWithSubtitles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PurgeRecentlyDeleted(benchmark::State& state)
{
    const int entries = int(state.range(0));
    QTemporaryDir home;
    for (auto _ : state) {
        // Rebuilding the deleted-files folder stays outside the timed region, so only the
        // manager's construction is measured.
        state.PauseTiming();
        const std::string deleted = (home.path() + QStringLiteral("/VelaApps-Reserved-30-Days-Deleted-Files")).toStdString();
        std::error_code ec;
        fs::removeAll(deleted, ec);
        fs::createDirectories(deleted, ec);
        // Even-numbered entries get a modification date 960 hours (40 days) back; with 10000
        // entries, 5000 are old and 5000 fresh.
        const auto old = now() - hours(24 * 40);
        for (int i = 0; i < entries; ++i) {
            const std::string path = deleted + "/entry" + std::to_string(i) + ".pdf";
            std::ofstream(path) << "x";
            if (i % 2 == 0)
                fs::setModificationDate(path, old, ec);
        }
        state.ResumeTiming();
        PDFFileManager manager(home.path(), now); // construction purges
        benchmark::DoNotOptimize(manager.deletedRoot());
    }
}
// Each of the five passes first rebuilds the folder, because the previous purge removed the old
// half.
BENCHMARK(BM_PurgeRecentlyDeleted)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
