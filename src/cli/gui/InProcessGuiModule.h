#pragma once

// The functions of sheaf-cli's Qt drawing library module, linked into this program
// (sheaf_cli_gui): the module exports them, and tests hand them to useGuiModule.

#include "cli/GuiModule.h"
#include "platform/pdf/PDFAnnotation.h"

#include <istream>

namespace sheaf::cli {

int runPdfCommandInProcess(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);
// signatures, signatures add, signatures rm and sign (SignatureCommands.h), on the library of
// this process ($SHEAF_HOME or the application data location).
int runSignatureCommandInProcess(
    const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);

// ink, erase and lasso (InkCommandsInProcess.cpp).
bool isInkCommand(const QString& command);
int runInkCommandInProcess(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err);
// The annotations command's sixth column for an ink annotation, PATHS/POINTS ("2/298"); empty for
// any other annotation.
QString inkColumn(const PDFAnnotation& annotation);

// seal: reads the value from in, all of it less one final line break. When interactive (a
// terminal), asks for it on err and reads one line without echoing it. Prints "ENTRY": "<Base64>"
// on out. Returns 0, 1 on a failure (no key, a bad key, no value), 2 on a usage error.
int runSealCommandInProcess(
    const QStringList& args, std::istream& in, std::ostream& out, std::ostream& err, bool interactive = false);
// The same on the process's standard input.
int runSealCommandInProcess(const QStringList& args, std::ostream& out, std::ostream& err);
const GuiModule* inProcessGuiModule();

} // namespace sheaf::cli
