#pragma once

// The exit codes of every sheaf-cli command and the two ways a command reports trouble on the
// error stream.

#include <QString>

#include <ostream>

namespace sheaf::cli {

enum ExitCode { ok = 0, failed = 1, usage = 2 };

// A command line that cannot be followed: says what, points to the help, exits with usage.
inline int usageError(std::ostream& err, const QString& what)
{
    err << "sheaf-cli: " << what.toStdString() << "\nTry 'sheaf-cli --help'.\n";
    return usage;
}

// A command that could not be done: the message as it stands, exits with failed.
inline int fail(std::ostream& err, const QString& message)
{
    err << message.toStdString() << "\n";
    return failed;
}

} // namespace sheaf::cli
