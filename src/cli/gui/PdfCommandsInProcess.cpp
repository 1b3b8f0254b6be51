// The commands on PDF documents, as they run inside the Qt drawing library's module (or in a
// program that links sheaf_cli_gui).

#include "cli/gui/InProcessGuiModule.h"

#include "cli/CliOutput.h"

#include "platform/pdf/PDFDocument.h"
#include "store/QtPictureDecoder.h"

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
    return number(r.x()) + QLatin1Char(',') + number(r.y()) + QLatin1Char(',') + number(r.width()) + QLatin1Char(',')
        + number(r.height());
}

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

int search(const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2)
        return usageError(err, QStringLiteral("search takes a document and a text"));
    auto document = openDocument(args[0], err);
    if (!document)
        return failed;
    const auto matches = document->findString(args[1]);
    for (const PDFSelection& match : matches) {
        PDFPage* page = match.pages().front();
        out << page->index() + 1 << '\t' << rect(match.boundsForPage(page)).toStdString() << '\n';
    }
    out << matches.size() << " matches\n";
    return ok;
}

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

// The markup of one line of selected text, as the markup tools toggle it: on each page of the
// line, annotations of the subtype that overlap the line's box are removed; when there are none,
// one is added over the box.
void toggleMarkup(const QString& subtype, const PDFSelection& line)
{
    for (PDFPage* page : line.pages()) {
        const QRectF box = line.boundsForPage(page);
        std::vector<std::shared_ptr<PDFAnnotation>> existing;
        for (const auto& annotation : page->annotations()) {
            if (isAnnotationOfSubtype(*annotation, subtype) && annotation->bounds().intersects(box))
                existing.push_back(annotation);
        }
        if (!existing.empty()) {
            for (const auto& annotation : existing)
                page->removeAnnotation(annotation);
            continue;
        }
        auto annotation = std::make_shared<PDFAnnotation>(box, subtype);
        annotation->setColor(*markupColor(subtype));
        page->addAnnotation(annotation);
    }
}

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
    const auto matches = document->findString(args[1]);
    for (const PDFSelection& match : matches) {
        for (const PDFSelection& line : match.selectionsByLine())
            toggleMarkup(subtype, line);
    }
    if (!matches.empty()) {
        QString error;
        if (!document->write(document->documentURL(), &error)) {
            err << "sheaf-cli: cannot save " << args[0].toStdString() << ": " << error.toStdString() << "\n";
            return failed;
        }
    }
    out << matches.size() << " matches\n";
    return ok;
}

} // namespace

int runPdfCommandInProcess(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (command == QLatin1String("search"))
        return search(args, out, err);
    if (command == QLatin1String("annotations"))
        return annotations(args, out, err);
    if (command == QLatin1String("highlight"))
        return markUp(PDFAnnotationSubtype::highlight, command, args, out, err);
    if (command == QLatin1String("underline"))
        return markUp(PDFAnnotationSubtype::underline, command, args, out, err);
    if (command == QLatin1String("strike"))
        return markUp(PDFAnnotationSubtype::strikeOut, command, args, out, err);
    if (isInkCommand(command))
        return runInkCommandInProcess(command, args, out, err);
    return usageError(err, QStringLiteral("unknown command: %1").arg(command));
}

const GuiModule* inProcessGuiModule()
{
    static const GuiModule module { guiModuleVersion, &runPdfCommandInProcess, &imageimport::decodePictureWithQt,
        static_cast<int (*)(const QStringList&, std::ostream&, std::ostream&)>(&runSealCommandInProcess) };
    return &module;
}

} // namespace sheaf::cli
