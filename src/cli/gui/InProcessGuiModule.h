#pragma once

// The functions of sheaf-cli's Qt drawing library module, linked into this program
// (sheaf_cli_gui): the module exports them, and tests hand them to useGuiModule.

#include "cli/GuiModule.h"

namespace sheaf::cli {

int runPdfCommandInProcess(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);
const GuiModule* inProcessGuiModule();

} // namespace sheaf::cli
