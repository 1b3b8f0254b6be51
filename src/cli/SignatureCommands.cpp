/*
 * Recognises the signature commands by name and hands them to the loaded module's PDF command
 * entry. When the module cannot be loaded, it reports why on err and returns failed.
 */
#include "cli/SignatureCommands.h"
#include "cli/CliOutput.h"

#include "cli/GuiModule.h"

namespace sheaf::cli {

bool isSignatureCommand(const QString& command)
{
    return command == QLatin1String("signatures") || command == QLatin1String("sign");
}

int runSignatureCommand(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err)
{
    std::string error;
    const GuiModule* module = guiModule(&error);
    if (!module) {
        err << "sheaf-cli: " << command.toStdString() << " is not available: " << error << "\n";
        return failed;
    }
    // The module's command entry takes every command it carries by name.
    return module->runPdfCommand(command, args, out, err);
}

} // namespace sheaf::cli
