#pragma once

// Runs one sheaf-cli command in process, as the program runs it, and keeps what it printed: the
// exit code, the standard output, the errors, and the output as lines (without the last empty one).

#include "cli/Cli.h"

#include <QString>
#include <QStringList>

#include <sstream>

namespace clitest {

struct Result {
    int code = 0;
    QString out;
    QString err;
    QStringList lines;
};

inline Result run(const QStringList& args)
{
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    result.code = sheaf::cli::run(args, out, err);
    result.out = QString::fromStdString(out.str());
    result.lines = result.out.split(QLatin1Char('\n'));
    if (!result.lines.isEmpty() && result.lines.last().isEmpty())
        result.lines.removeLast();
    result.err = QString::fromStdString(err.str());
    return result;
}

} // namespace clitest
