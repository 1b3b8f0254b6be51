/*
 * Holds the usage text of the PDF commands and routes them. search runs here on plain standard
 * strings. Every other command goes to the drawing-library module, loaded on first need. When the
 * module cannot be loaded, the command fails with the loader's reason.
 */
#include "cli/PdfCommands.h"
#include "cli/CliOutput.h"

#include "cli/GuiModule.h"
#include "cli/SearchCommand.h"

namespace sheaf::cli {

// Only text: the line formats it promises come from runSearchCommand and from the module's
// runPdfCommand, so a change to either needs a change here as well.
const char* const kPdfUsage = R"(
Commands on a PDF document, given by any path on disk:
  search DOCUMENT TEXT        Find TEXT (ignoring case). A line per match in document order,
                              PAGE<TAB>x,y,w,h: the page number from 1 and the match's bounds on
                              it in page points (origin at the lower left), then "N matches".
  annotations DOCUMENT        A line per ink, highlight, underline and strike-out annotation:
                              PAGE<TAB>TYPE<TAB>x,y,w,h<TAB>#RRGGBBAA<TAB>BORDER, BORDER the line
                              width or "-" when the annotation has no border; an ink line adds
                              <TAB>PATHS/POINTS: its separate lines and their points in all.
  highlight DOCUMENT TEXT     Mark up every match of TEXT line by line and save the document. A
  underline DOCUMENT TEXT     line that already carries that markup loses it instead (as choosing
  strike DOCUMENT TEXT        the tool again on marked text does). Prints "N matches".
  ink DOCUMENT --page N [--tool pen|marker|pencil] [--width W] [--color #RRGGBBAA] X,Y X,Y ...
                              Draw one stroke through the points on page N (the first on the
                              page) with the tool's width and colour unless given, and save.
                              Prints "1 stroke".
  erase DOCUMENT --page N --diameter D X,Y ...
                              Erase along the track through the points on page N, cutting away
                              what lies within D points of it, and save. Prints "N strokes
                              changed".
  erase DOCUMENT --page N --stroke X,Y ...
                              Erase the whole stroke at each point instead.
  lasso DOCUMENT --page N --loop X,Y X,Y X,Y ... --by DX,DY
                              Select the strokes the loop goes round, drag them by DX,DY and save.
                              Prints "N strokes selected, M moved".
  Points are page points (origin at the lower left of the page), as search prints them.
)";

bool isPdfCommand(const QString& command)
{
    // Built on the first call as a function-local static; contains compares exactly and with case,
    // so "Search" is not a PDF command.
    static const QStringList commands = { QStringLiteral("search"), QStringLiteral("annotations"),
        QStringLiteral("highlight"), QStringLiteral("underline"), QStringLiteral("strike"), QStringLiteral("ink"),
        QStringLiteral("erase"), QStringLiteral("lasso") };
    return commands.contains(command);
}

int runPdfCommand(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err)
{
    // search needs no Qt at all (the executable runs it itself).
    if (command == QLatin1String(searchCommand.data())) {
        // toStdString gives UTF-8, so a TEXT with characters beyond ASCII keeps them.
        std::vector<std::string> arguments;
        for (const QString& arg : args)
            arguments.push_back(arg.toStdString());
        return runSearchCommand(arguments, out, err);
    }
    std::string error;
    const GuiModule* module = guiModule(&error);
    if (!module) {
        // Reported for each command, as "sheaf-cli: ink is not available: cannot load ...", with
        // failed and not usage, because the command line itself can be followed.
        err << "sheaf-cli: " << command.toStdString() << " is not available: " << error << "\n";
        return failed;
    }
    // The module's exit code is returned as it is.
    return module->runPdfCommand(command, args, out, err);
}

} // namespace sheaf::cli
