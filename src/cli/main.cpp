// sheaf-cli: the library from the command line, over the same file manager and library root as
// the application.
//
// This executable loads no Qt library: thumbnail, which runs once per document in scripts, draws
// and writes its picture here with MuPDF alone, and search finds text here the same way. Every
// other command line goes to sheaf-cli-core.so (CoreModule.h), loaded from the executable's own
// folder.

#include "cli/CliMessages.h"
#include "cli/CoreModule.h"
#include "cli/ModuleLoading.h"
#include "cli/SearchCommand.h"
#include "cli/ThumbnailCommand.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

int runCoreModule(int argc, char** argv)
{
    using namespace sheaf::cli;
    std::string path;
    std::string error;
    void* handle = loadModule(coreModuleFileName, &path, &error);
    const auto entry = handle ? reinterpret_cast<CoreModuleEntry>(::dlsym(handle, coreModuleEntryName)) : nullptr;
    if (!entry) {
        std::cerr << "sheaf-cli: " << (handle ? path + " is not a module of this sheaf-cli" : error) << "\n";
        return failed;
    }
    return entry(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace sheaf::cli;
    int status;
    if (argc >= 2 && argv[1] == thumbnailCommand)
        status = runThumbnailCommand(std::vector<std::string>(argv + 2, argv + argc), std::cerr);
    else if (argc >= 2 && argv[1] == searchCommand)
        status = runSearchCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    else
        return runCoreModule(argc, argv);
    // The picture is written and closed, the matches printed: the process ends without tearing down
    // MuPDF's context.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}
