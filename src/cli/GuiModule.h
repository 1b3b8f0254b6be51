#pragma once

// What sheaf-cli does with Qt's drawing library: the commands on PDF documents (annotations and the
// markup commands, whose annotations are drawn and stored with it) and decoding pictures
// other than JPEG; and seal, the one command that needs libsodium. It lives in a module of its
// own, "sheaf-cli-gui.so" next to the executable, loaded on the first command that needs it, so
// that every other command starts without loading those libraries and their chains (windowing,
// OpenGL, fonts, ...). Programs that link sheaf_cli_gui use it in process instead (useGuiModule).

#include "store/PictureDecoding.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

namespace sheaf::cli {

struct GuiModule {
    int version;
    // Runs annotations, highlight, underline, strike, ink, erase, lasso, signatures or sign; returns
    // the exit code.
    int (*runPdfCommand)(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);
    PictureDecoder decodePicture;
    // Runs seal on the process's standard input; returns the exit code.
    int (*runSealCommand)(const QStringList& args, std::ostream& out, std::ostream& err);
};

// Changes whenever GuiModule does: a module built for another layout is refused.
constexpr int guiModuleVersion = 2;
// The module's file name, looked for in the executable's folder.
constexpr const char* guiModuleFileName = "sheaf-cli-gui.so";

// Uses module from now on instead of loading one.
void useGuiModule(const GuiModule* module);
// The module: the one given to useGuiModule, otherwise the one next to the executable, loaded on
// the first call. Null when it cannot be loaded; *error then says why (every call says the same).
const GuiModule* guiModule(std::string* error = nullptr);

} // namespace sheaf::cli

// The module's one exported function.
extern "C" const sheaf::cli::GuiModule* sheaf_cli_gui_module();
