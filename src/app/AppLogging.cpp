#include "app/AppLogging.h"

#include <QElapsedTimer>

#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace sheaf {

Q_LOGGING_CATEGORY(lcApp, "sheaf.app")
Q_LOGGING_CATEGORY(lcLaunch, "sheaf.launch", QtWarningMsg)

namespace {

// Milliseconds since this process started, from the kernel's record of its start (clock ticks
// since boot) and the monotonic clock that the record counts on; negative when unknown.
double msSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Fields after the command's name start with the state (field 3); the start time is field 22.
    std::size_t position = close + 2;
    for (int field = 3; field < 22 && position != std::string::npos; ++field)
        position = text.find(' ', position) + 1;
    if (position == 0 || position == std::string::npos)
        return -1;
    const double ticks = std::stod(text.substr(position));
    timespec now { };
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9) * 1000.0 - ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

void markLaunch(const char* step)
{
    if (!lcLaunch().isDebugEnabled())
        return;
    static QElapsedTimer sinceBeginning;
    static const double startedAt = msSinceProcessStart();
    if (!sinceBeginning.isValid())
        sinceBeginning.start();
    const double sinceMark = double(sinceBeginning.nsecsElapsed()) / 1e6;
    timespec monotonic { };
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    qCDebug(lcLaunch, "%7.1f ms  %7.1f ms since the process started  %s  (monotonic %ld.%06ld)", sinceMark,
        startedAt < 0 ? -1.0 : startedAt + sinceMark, step, long(monotonic.tv_sec), long(monotonic.tv_nsec / 1000));
}

} // namespace sheaf
