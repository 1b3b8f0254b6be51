// The entry of sheaf-cli-gui.so, the only symbol it exports.

#include "cli/gui/InProcessGuiModule.h"

extern "C" __attribute__((visibility("default"))) const sheaf::cli::GuiModule* sheaf_cli_gui_module()
{
    return sheaf::cli::inProcessGuiModule();
}
