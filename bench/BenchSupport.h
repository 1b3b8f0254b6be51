#pragma once

// What several benchmark programs measure with: the process's resident memory, percentiles of a
// series, and one child process from spawn to exit.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace benchsupport {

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
