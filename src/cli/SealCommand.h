#pragma once

// sheaf-cli seal ENTRY: seals a value for an entry of the application's information dictionary
// under the installation's sealing key. The value comes from standard input, never from the
// command line, where other users of the machine can read it. The command runs in sheaf-cli's
// module (GuiModule.h), which carries libsodium, so that no other command loads it.

#include <QStringList>

#include <ostream>

namespace sheaf::cli {

// In the header: the module prints it too (seal --help).
inline constexpr const char* kSealUsage = R"(
Configuration:
  seal ENTRY                  Seal the value read from standard input for the entry ENTRY of
                              the information dictionary, under the installation's sealing key
                              ($SHEAF_CONFIG_KEY, else config.key in the configuration folder,
                              64 hexadecimal digits). Prints "ENTRY": "<Base64>" to paste into
                              src/app/Info.json.in. The value is never taken from the command
                              line; on a terminal it is asked for without echo.
)";

// The largest value accepted, in bytes.
inline constexpr qsizetype maximumSealedValueBytes = 64 * 1024;

// Runs seal in the module on the process's standard input (runSealCommandInProcess). Returns 0,
// 1 on a failure (no key, a bad key, no value, no module), 2 on a usage error.
int runSealCommand(const QStringList& args, std::ostream& out, std::ostream& err);

} // namespace sheaf::cli
