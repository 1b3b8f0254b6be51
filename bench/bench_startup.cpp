// Cold start to the first frame of the home screen, process by process.
//   build/bench/bench/bench_startup [--benchmark_repetitions=N]
// BM_ColdStartFloor: a bare Qt Quick window showing an empty list (the toolkit's floor).
// BM_ColdStartSheaf: Sheaf's real launch (container, delegates, scene, root, home screen) on a
// library of 1000 items (700 one-page PDFs, 250 folders, 25 ZIP and 25 RAR archives).
// Each iteration starts this program again as a child that exits at its first frame; the time is
// from the spawn to the child's exit. Offscreen (software) by default; under xvfb-run with
// QT_QPA_PLATFORM=xcb for the OpenGL path. At the end the medians and their ratio are printed.

#include "BenchSupport.h"
#include "app/ApplicationMain.h"
#include "platform/pdf/PDFDocument.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_self;
std::unique_ptr<QTemporaryDir> g_library;
std::vector<double> g_floor;
std::vector<double> g_sheaf;

int floorChild(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window { width: 390; height: 844; visible: true\n"
                      "  ListView { anchors.fill: parent; model: 0 } }\n",
        QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window)
        return 2;
    QObject::connect(window, &QQuickWindow::frameSwapped, [] { _exit(0); });
    return app.exec();
}

int sheafChild(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--child-sheaf") != 0)
            args.push_back(argv[i]);
    int count = int(args.size());
    args.push_back(nullptr);
    sheaf::LaunchHooks hooks;
    hooks.homeScreenFirstFrame = [](QQuickWindow*) { _exit(0); };
    return sheaf::applicationMain(count, args.data(), hooks);
}

bool makeLibrary()
{
    g_library = std::make_unique<QTemporaryDir>();
    const QString root = g_library->path() + QStringLiteral("/Documents");
    QDir().mkpath(root);
    auto document = sheaf::PDFDocument::createEmpty();
    QImage image(200, 280, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto page = sheaf::PDFPage::fromImage(image);
    const QString sample = g_library->path() + QStringLiteral("/sample.pdf");
    if (!document || !page || !document->insertPage(*page, 0)
        || !document->write(std::filesystem::path(QFile::encodeName(sample).toStdString())))
        return false;
    for (int i = 0; i < 700; ++i)
        QFile::copy(sample, root + QStringLiteral("/Document %1.pdf").arg(i, 3, 10, QLatin1Char('0')));
    for (int i = 0; i < 250; ++i)
        QDir(root).mkdir(QStringLiteral("Folder %1").arg(i, 3, 10, QLatin1Char('0')));
    const QByteArray emptyZip("PK\x05\x06" + QByteArray(18, '\0'));
    for (int i = 0; i < 25; ++i) {
        QFile zip(root + QStringLiteral("/Archive %1.zip").arg(i));
        zip.open(QIODevice::WriteOnly);
        zip.write(emptyZip);
        QFile rar(root + QStringLiteral("/Archive %1.rar").arg(i));
        rar.open(QIODevice::WriteOnly);
        rar.write("Rar!\x1a\x07\x01\x00", 8);
    }
    QFile::remove(sample);
    return QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() == 1000;
}

// Seconds from the spawn of this program with mode to the child's exit; negative on failure.
double runChild(const char* mode)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "SHEAF_HOME=", 11) != 0)
            env.emplace_back(*e);
    }
    env.push_back("SHEAF_HOME=" + g_library->path().toStdString());
    if (!std::getenv("QT_QPA_PLATFORM"))
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg = mode;
    char* argv[] = { g_self.data(), arg.data(), nullptr };

    const double ms = benchsupport::spawnAndWait(g_self.c_str(), argv, envp.data());
    return ms < 0 ? -1 : ms / 1000;
}

void measure(benchmark::State& state, const char* mode, std::vector<double>& samples)
{
    for (auto _ : state) {
        const double seconds = runChild(mode);
        if (seconds < 0) {
            state.SkipWithError("the child did not reach its first frame");
            return;
        }
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}

void BM_ColdStartFloor(benchmark::State& state)
{
    measure(state, "--child-floor", g_floor);
}
BENCHMARK(BM_ColdStartFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ColdStartSheaf(benchmark::State& state)
{
    measure(state, "--child-sheaf", g_sheaf);
}
BENCHMARK(BM_ColdStartSheaf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child-floor") == 0)
            return floorChild(argc, argv);
        if (std::strcmp(argv[i], "--child-sheaf") == 0)
            return sheafChild(argc, argv);
    }
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return 1;
    g_self.assign(path, size_t(length));
    if (!makeLibrary()) {
        std::fprintf(stderr, "cannot build the benchmark library\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double floor = benchsupport::median(g_floor);
    const double sheaf = benchsupport::median(g_sheaf);
    if (floor > 0 && sheaf > 0)
        std::printf("median cold start to first frame: floor %.1f ms, Sheaf (1000 items) %.1f ms, ratio %.2f\n",
            floor * 1000, sheaf * 1000, sheaf / floor);
    return 0;
}
