#pragma once

#include <QStringList>

#include <ostream>

namespace sheaf::cli {

// Runs one command line (without the program name) against the library of this process
// ($SHEAF_HOME or the application data location). Returns the process exit code.
int run(const QStringList& args, std::ostream& out, std::ostream& err);

} // namespace sheaf::cli
