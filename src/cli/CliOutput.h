#pragma once

// The exit codes of every sheaf-cli command and the two ways a command reports trouble on the
// error stream (CliMessages.h), for messages in Qt's strings.

#include "cli/CliMessages.h"

#include <QString>

#include <ostream>

namespace sheaf::cli {

inline int usageError(std::ostream& err, const QString& what)
{
    return usageError(err, std::string_view(what.toStdString()));
}

inline int fail(std::ostream& err, const QString& message)
{
    return fail(err, std::string_view(message.toStdString()));
}

} // namespace sheaf::cli
