/*
 * Forwards seal to the loaded module's seal entry, or reports on err why no module could be loaded
 * and returns failed.
 */
#include "cli/SealCommand.h"
#include "cli/CliOutput.h"

#include "cli/GuiModule.h"

namespace sheaf::cli {

int runSealCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    std::string error;
    const GuiModule* module = guiModule(&error);
    if (!module) {
        err << "sheaf-cli: seal is not available: " << error << "\n";
        return failed;
    }
    return module->runSealCommand(args, out, err);
}

} // namespace sheaf::cli
