#pragma once

// The exit codes of every sheaf-cli command, the application's messages it prints and the two ways a
// command reports trouble on the error stream. No Qt here: the executable itself, which loads no Qt,
// runs thumbnail with them (ThumbnailCommand.h); CliOutput.h adds the forms taking Qt's strings.

#include "store/UserMessages.h"

#include <ostream>
#include <string_view>

namespace sheaf::cli {

enum ExitCode { ok = 0, failed = 1, usage = 2 };

// A command line that cannot be followed: says what, points to the help, exits with usage.
inline int usageError(std::ostream& err, std::string_view what)
{
    err << "sheaf-cli: " << what << "\nTry 'sheaf-cli --help'.\n";
    return usage;
}

// A command that could not be done: the message as it stands, exits with failed.
inline int fail(std::ostream& err, std::string_view message)
{
    err << message << "\n";
    return failed;
}

} // namespace sheaf::cli
