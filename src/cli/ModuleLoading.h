#pragma once

// Loading sheaf-cli's modules (sheaf-cli-core.so, sheaf-cli-gui.so) from the executable's own folder.
// No Qt here: the executable uses it before any Qt library is loaded.

#include <string>

namespace sheaf::cli {

// The folder of the running executable, from /proc/self/exe (never from argv, the working folder
// or the environment, which could name a library elsewhere); empty when it cannot be read.
std::string executableFolder();

// The module fileName from the executable's folder, loaded with RTLD_NOW | RTLD_LOCAL (a module is
// self-contained: its symbols stay out of everything else) and kept loaded. Null when it cannot be
// loaded; *error then says why ("cannot load PATH: REASON"), and *path names the file looked for.
void* loadModule(const char* fileName, std::string* path, std::string* error);

} // namespace sheaf::cli
