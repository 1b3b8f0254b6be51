#pragma once

// The commands of sheaf-cli that work on one PDF document given by its path on disk (any path, not
// only inside the library): search, annotations, and the markup commands highlight, underline and
// strike.

#include <QString>
#include <QStringList>

#include <ostream>

namespace sheaf::cli {

bool isPdfCommand(const QString& command);

// Runs a PDF command with its arguments; returns the exit code (0 done, 1 failed, 2 usage error).
int runPdfCommand(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);

// The lines of the usage text that describe these commands.
extern const char* const kPdfUsage;

} // namespace sheaf::cli
