// The commands on PDF documents that need Qt's drawing library (annotations and the markup
// commands), as they run inside its module (or in a program that links sheaf_cli_gui). The markup
// commands use the viewer's toggle and write path.

#include "cli/gui/InProcessGuiModule.h"

#include "cli/CliOutput.h"

#include "platform/pdf/PDFDocument.h"
#include "store/QtPictureDecoder.h"
#include "viewer/DocumentWriting.h"
#include "viewer/Markup.h"

#include <QColor>
#include <QFileInfo>

namespace sheaf::cli {

namespace {

QString number(double value)
{
    QString text = QString::number(value, 'f', 2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString rect(const QRectF& r)
{
    // Formats x,y,w,h, matching the bounds that search prints.
    return number(r.x()) + QLatin1Char(',') + number(r.y()) + QLatin1Char(',') + number(r.width()) + QLatin1Char(',')
        + number(r.height());
}

// Always eight uppercase hex digits, alpha last: opaque orange (255,128,0) prints as "#FF8000FF".
QString colorText(const QColor& color)
{
    const QColor c = color.toRgb();
    return QStringLiteral("#%1%2%3%4")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .arg(c.alpha(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Reports the reason on err and returns null; callers then only return failed.
std::unique_ptr<PDFDocument> openDocument(const QString& path, std::ostream& err)
{
    if (!QFileInfo(path).isFile()) {
        err << "sheaf-cli: no such file: " << path.toStdString() << "\n";
        return nullptr;
    }
    auto document = PDFDocument::open(path.toStdString());
    if (!document)
        err << "sheaf-cli: not a readable PDF document: " << path.toStdString() << "\n";
    return document;
}

// Prints one line per annotation across every page: PAGE, type, bounds, colour, then the border's
// line width, or "-" when there is no border, plus the ink column for ink annotations.
int annotations(const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1)
        return usageError(err, QStringLiteral("annotations takes a document"));
    auto document = openDocument(args[0], err);
    if (!document)
        return failed;
    for (int i = 0; i < document->pageCount(); ++i) {
        for (const auto& annotation : document->page(i)->annotations()) {
            const auto border = annotation->border();
            out << i + 1 << '\t' << annotation->type().toStdString() << '\t' << rect(annotation->bounds()).toStdString()
                << '\t' << colorText(annotation->color()).toStdString() << '\t'
                << (border ? number(border->lineWidth).toStdString() : std::string("-"));
            if (const QString ink = inkColumn(*annotation); !ink.isEmpty())
                out << '\t' << ink.toStdString();
            out << '\n';
        }
    }
    return ok;
}

// Applies the markup subtype to every match of the text, and saves only when at least one toggle
// changed the document.
int markUp(
    const QString& subtype, const QString& command, const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2)
        return usageError(err, QStringLiteral("%1 takes a document and a text").arg(command));
    auto document = openDocument(args[0], err);
    if (!document)
        return failed;
    if (!document->allowsCommenting()) {
        err << "sheaf-cli: the document does not allow annotations: " << args[0].toStdString() << "\n";
        return failed;
    }
    // The viewer's toggle on every line of every match, and the viewer's way of writing it back.
    const auto matches = document->findString(args[1]);
    bool changed = false;
    // The toggle is called before the ||, so every match is toggled even after changed is already
    // true.
    for (const PDFSelection& match : matches)
        changed = toggleMarkupOfSelection(subtype, match, nullptr) || changed;
    if (changed) {
        QString error;
        if (!writeDocumentBack(*document, document->documentURL(), nullptr, &error)) {
            err << "sheaf-cli: cannot save " << args[0].toStdString() << ": " << error.toStdString() << "\n";
            return failed;
        }
    }
    // The number of matches is printed even when nothing changed or nothing matched, as "0
    // matches".
    out << matches.size() << " matches\n";
    return ok;
}

} // namespace

// Dispatches by command name; a name that no branch takes is a usage error.
int runPdfCommandInProcess(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (command == QLatin1String("annotations"))
        return annotations(args, out, err);
    if (command == QLatin1String("highlight"))
        return markUp(PDFAnnotationSubtype::highlight, command, args, out, err);
    if (command == QLatin1String("underline"))
        return markUp(PDFAnnotationSubtype::underline, command, args, out, err);
    if (command == QLatin1String("strike"))
        return markUp(PDFAnnotationSubtype::strikeOut, command, args, out, err);
    if (command == QLatin1String("signatures") || command == QLatin1String("sign"))
        return runSignatureCommandInProcess(command, args, out, err);
    if (isInkCommand(command))
        return runInkCommandInProcess(command, args, out, err);
    return usageError(err, QStringLiteral("unknown command: %1").arg(command));
}

const GuiModule* inProcessGuiModule()
{
    // Built once on first use, so the returned pointer stays valid for the rest of the process.
    // The cast picks the three-argument overload of runSealCommandInProcess, because the name is
    // overloaded.
    static const GuiModule module { guiModuleVersion, &runPdfCommandInProcess, &imageimport::decodePictureWithQt,
        static_cast<int (*)(const QStringList&, std::ostream&, std::ostream&)>(&runSealCommandInProcess) };
    return &module;
}

} // namespace sheaf::cli
