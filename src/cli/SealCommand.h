#pragma once

// sheaf-cli seal ENTRY: seals a value for an entry of the application's information dictionary
// under the installation's sealing key. The value comes from standard input, never from the
// command line, where other users of the machine can read it.

#include <QStringList>

#include <istream>
#include <ostream>

namespace sheaf::cli {

extern const char* const kSealUsage;

// The largest value accepted, in bytes.
inline constexpr qsizetype maximumSealedValueBytes = 64 * 1024;

// Reads the value from in: all of it, less one final line break. When interactive (a terminal),
// asks for it on err and reads one line without echoing it. Prints "ENTRY": "<Base64>" on out.
// Returns 0, 1 on a failure (no key, a bad key, no value), 2 on a usage error.
int runSealCommand(const QStringList& args, std::istream& in, std::ostream& out, std::ostream& err,
    bool interactive = false);
// The same on the process's standard input.
int runSealCommand(const QStringList& args, std::ostream& out, std::ostream& err);

} // namespace sheaf::cli
