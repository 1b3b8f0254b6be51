// Browser benchmarks: reloading a folder screen of 1000 items (700 PDF documents, 200 folders,
// 50 ZIP and 50 RAR archives), ordered by name and by date.
//   build/bench/bench_browser
// BM_Reload*/cold: nothing cached (the first load of a folder). A cell reads its page count or
// entry count when it is shown, so the load itself opens no document.
// BM_Reload*/cold_allShown: the same, then every cell's subtitle read, as if all were shown: the
// same work as the store's listing below.
// BM_Reload*/warm: page counts cached per file version (a re-listing after any change).
// BM_StoreListing: the store's own listing of the same folder (classify, name, subtitle), the
// baseline of the first load.

#include "browser/DocumentsViewModel.h"
#include "platform/pdf/PDFDocument.h"
#include "store/ItemKinds.h"
#include "store/PDFFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace sheaf;

namespace {

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<PDFFileManager> manager;
    QUrl folder;

    Fixture()
    {
        qputenv("SHEAF_HOME", home.path().toUtf8());
        manager = std::make_unique<PDFFileManager>(home.path(), nullptr);
        const QString path = manager->userRoot()->toLocalFile() + QStringLiteral("Big");
        QDir().mkpath(path);
        folder = QUrl::fromLocalFile(path + QLatin1Char('/'));

        auto document = PDFDocument::createEmpty();
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int i = 0; i < 3; ++i)
            document->insertPage(*PDFPage::fromImage(image), i);
        const std::string first = (path + QStringLiteral("/doc000.pdf")).toStdString();
        document->write(first);
        for (int i = 1; i < 700; ++i)
            QFile::copy(
                QString::fromStdString(first), path + QStringLiteral("/doc%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        for (int i = 0; i < 200; ++i) {
            const QString sub = path + QStringLiteral("/Folder %1").arg(i);
            QDir().mkpath(sub);
            if (i % 2)
                QFile(sub + QStringLiteral("/x.pdf")).open(QIODevice::WriteOnly);
        }
        for (int i = 0; i < 50; ++i) {
            QFile zip(path + QStringLiteral("/pack%1.zip").arg(i));
            zip.open(QIODevice::WriteOnly);
            QFile rar(path + QStringLiteral("/pack%1.rar").arg(i));
            rar.open(QIODevice::WriteOnly);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::unique_ptr<DocumentsViewModel> screen(SortStyle sort, PageCountCache* counts)
{
    Fixture& f = fixture();
    UserStylePreferences { TableStyle::grid, sort }.save();
    BrowserServices services;
    services.manager = f.manager.get();
    services.pageCounts = counts;
    auto root = DocumentsViewModel::makeRoot(services);
    return root->makeSubfolderViewModel(f.folder);
}

void reload(benchmark::State& state, SortStyle sort, bool warm, bool readAll = false)
{
    PageCountCache counts;
    auto vm = screen(sort, &counts);
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            counts.clear();
            state.ResumeTiming();
        }
        vm->reload(QString());
        if (readAll) {
            for (int row = 0; row < vm->items()->count(); ++row)
                benchmark::DoNotOptimize(qobject_cast<ItemCellViewModel*>(vm->items()->cellAt(row))->subtitle());
        }
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["items"] = double(vm->items()->count());
}

void BM_ReloadByName_cold(benchmark::State& state)
{
    reload(state, SortStyle::name, false);
}
void BM_ReloadByName_warm(benchmark::State& state)
{
    reload(state, SortStyle::name, true);
}
void BM_ReloadByDate_cold(benchmark::State& state)
{
    reload(state, SortStyle::date, false);
}
void BM_ReloadByDate_warm(benchmark::State& state)
{
    reload(state, SortStyle::date, true);
}
void BM_ReloadByName_cold_allShown(benchmark::State& state)
{
    reload(state, SortStyle::name, false, true);
}
void BM_ReloadByDate_cold_allShown(benchmark::State& state)
{
    reload(state, SortStyle::date, false, true);
}
BENCHMARK(BM_ReloadByName_cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadByName_cold_allShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadByDate_cold_allShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadByName_warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadByDate_cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadByDate_warm)->Unit(benchmark::kMillisecond);

void BM_StoreListing(benchmark::State& state)
{
    Fixture& f = fixture();
    std::size_t items = 0;
    for (auto _ : state) {
        items = 0;
        for (const QUrl& entry : PDFFileManager::contentsOfDirectory(f.folder)) {
            if (auto item = classify(entry, f.manager.get())) {
                benchmark::DoNotOptimize(metadata(*item).name());
                benchmark::DoNotOptimize(metadata(*item).subtitle());
                ++items;
            }
        }
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_StoreListing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
