#pragma once

// What several benchmark programs measure with: the process's resident memory, percentiles of a
// series, one child process from spawn to exit, and the generated documents and baseline programs
// (SHEAF_BENCH_FIXTURES, SHEAF_BENCH_BASELINES).

#include <QByteArray>
#include <QFile>
#include <QList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace benchsupport {

// The generated document name, or an empty path without SHEAF_BENCH_FIXTURES.
inline std::string fixture(const char* name)
{
    const char* folder = std::getenv("SHEAF_BENCH_FIXTURES");
    return folder ? std::string(folder) + "/" + name : std::string();
}

// The baseline program name, or an empty path without SHEAF_BENCH_BASELINES.
inline std::string baseline(const char* name)
{
    const char* folder = std::getenv("SHEAF_BENCH_BASELINES");
    return folder ? std::string(folder) + "/" + name : std::string();
}

// Whether path exists; otherwise the benchmark is skipped with the reason.
inline bool need(benchmark::State& state, const std::string& path)
{
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("set SHEAF_BENCH_FIXTURES (and SHEAF_BENCH_BASELINES) to the generated folders");
        return false;
    }
    return true;
}

// Resident memory of this process in MiB (VmRSS); -1 when it cannot be read.
inline double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The p-th percentile (0 to 1) of values, interpolated between neighbours; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = p * double(values.size() - 1);
    const auto low = std::size_t(std::floor(rank));
    const auto high = std::size_t(std::ceil(rank));
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

// The middle value (the upper one of the two middle values of an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from spawning program (looked up on PATH) with argv and envp to its exit; -1 when it
// cannot be started or does not exit with 0.
inline double spawnAndWait(const char* program, char* const argv[], char* const envp[])
{
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, envp) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace benchsupport
