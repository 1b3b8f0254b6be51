#pragma once

// sheaf-cli-core.so: every command of sheaf-cli but thumbnail, on Qt's core library. The executable
// (main.cpp) loads no Qt: it draws a thumbnail itself and, for any other command line, loads this
// module from its own folder and hands it the whole command line. No Qt here.

namespace sheaf::cli {

// The module's file name, looked for in the executable's folder.
constexpr const char* coreModuleFileName = "sheaf-cli-core.so";
// Its one exported function, sheaf_cli_core_main_v1. The name changes whenever what it is given or
// does changes: a module built for another executable is refused.
constexpr const char* coreModuleEntryName = "sheaf_cli_core_main_v1";
using CoreModuleEntry = int (*)(int argc, char** argv);

} // namespace sheaf::cli

// Runs the command line argv (argv[0] the program, as main receives it) as the rest of the process:
// the process ends with the command's exit code once its output is flushed, without returning.
extern "C" int sheaf_cli_core_main_v1(int argc, char** argv);
