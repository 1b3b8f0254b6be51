// The signature commands as they run inside the Qt drawing library's module (or in a program that
// links sheaf_cli_gui): the same view-models, canvas and placement the screens use.

#include "cli/gui/InProcessGuiModule.h"

#include "cli/CliOutput.h"

#include "platform/l10n/L10n.h"
#include "platform/pdf/PDFDocument.h"
#include "signatures/NewSignatureViewModel.h"
#include "signatures/SignatureLibrary.h"
#include "signatures/SignaturePicture.h"
#include "signatures/SignaturePlacement.h"
#include "signatures/SignatureViewModel.h"
#include "store/UserMessages.h"

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <optional>

namespace sheaf::cli {

namespace {

// A number of a command line: finite and no further from 0 than limit.
std::optional<double> parseNumber(const QString& text, double limit)
{
    // The text is trimmed before conversion, so " 12.5 " gives 12.5; std::isfinite rejects
    // infinity and NaN even when the conversion reports success, and the limit bounds the
    // magnitude in both directions.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > limit)
        return std::nullopt;
    return value;
}

// "X,Y"
std::optional<QPointF> parsePoint(const QString& text, double limit)
{
    // Exactly one comma is required: "1,2,3" and "1" both give none, while "1, 2" works because
    // each half is trimmed in parseNumber.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const auto x = parseNumber(parts[0], limit);
    const auto y = parseNumber(parts[1], limit);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

// "X,Y;X,Y;..." (a separator at the end is allowed); none when a point is not two numbers or
// there is no point.
std::optional<std::vector<QPointF>> parseStroke(const QString& text)
{
    std::vector<QPointF> points;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (int i = 0; i < parts.size(); ++i) {
        // Only a blank last part after at least one other is skipped: "0,0;5,5;" gives two points,
        // but "0,0;;5,5" and a lone "" go on to parsePoint and fail.
        if (parts[i].trimmed().isEmpty() && i == parts.size() - 1 && i > 0)
            break;
        // Every coordinate is bounded by Stroke::maxCoordinate, the same limit sign uses for --at
        // and --width.
        const auto point = parsePoint(parts[i], Stroke::maxCoordinate);
        if (!point)
            return std::nullopt;
        points.push_back(*point);
    }
    if (points.empty())
        return std::nullopt;
    return points;
}

QString number(double value)
{
    // Rounds to two decimals for display, and turns a negative zero into 0. Example: 12.345
    // becomes 1234.5, then 1235, then 12.35; -0.001 rounds to -0, which compares equal to 0 and
    // prints as "0" instead of "-0".
    const double rounded = std::round(value * 100) / 100;
    return QString::number(rounded == 0 ? 0.0 : rounded);
}

// The library of this process, as sheaf-cli's other library commands open it.
class Library {
public:
    // The manager is built on the default documents directory, with a clock that returns the
    // current system time.
    Library()
        : m_manager(PDFFileManager::defaultDocumentsDirectory(), [] { return std::chrono::system_clock::now(); })
    { }
    // Each command checks this before touching the library and reports the generic message when
    // there is no user root.
    bool isUsable() const { return m_manager.userRoot().has_value(); }
    PDFFileManager& manager() { return m_manager; }

private:
    PDFFileManager m_manager;
};

int genericFailure(std::ostream& err)
{
    // Prints the localized generic message through fail.
    return fail(err, L10n::localizedString(messages::generic));
}

int list(Library& library, std::ostream& out)
{
    // reload() must run before signatures() is read; the list is one line per signature, for
    // example "id\t3\t120.46x40" for three strokes in a drawing 120.456 wide and 40 high.
    SignatureViewModel viewModel(&library.manager(), {});
    viewModel.reload();
    for (const Signature& signature : viewModel.signatures()) {
        const QSizeF size = signature.drawing.bounds().size();
        out << signature.id.toStdString() << '\t' << signature.drawing.strokes().size() << '\t'
            << number(size.width()).toStdString() << 'x' << number(size.height()).toStdString() << '\n';
    }
    return ok;
}

int add(Library& library, const QStringList& strokes, std::ostream& out, std::ostream& err)
{
    if (strokes.isEmpty())
        return usageError(err, QStringLiteral("signatures add needs at least one stroke"));
    // The new signature's id comes from makeSignatureId() and is the line printed on success.
    NewSignatureViewModel viewModel(&library.manager(), makeSignatureId());
    SignatureCanvasModel& canvas = *viewModel.canvas();
    // Each argument is one stroke, fed to the canvas as if drawn: the first point begins it, the
    // rest are appended, then it ends. A malformed stroke returns a usage error before confirm()
    // is called.
    for (const QString& text : strokes) {
        const auto points = parseStroke(text);
        if (!points)
            return usageError(err, QStringLiteral("not a stroke of points X,Y;X,Y;...: %1").arg(text));
        canvas.beginStroke(points->front());
        for (std::size_t i = 1; i < points->size(); ++i)
            canvas.appendPoint((*points)[i]);
        canvas.endStroke();
    }
    viewModel.confirm();
    // Whether the signature was stored is read from shouldDismiss(); anything else is reported as
    // the generic failure.
    if (!viewModel.shouldDismiss())
        return genericFailure(err);
    out << viewModel.id().toStdString() << '\n';
    return ok;
}

int remove(Library& library, const QStringList& args, std::ostream& err)
{
    if (args.size() != 1)
        return usageError(err, QStringLiteral("signatures rm takes one id"));
    SignatureViewModel viewModel(&library.manager(), {});
    // The id is matched against the freshly reloaded list, so its position is the offset
    // deleteAtOffsets expects.
    viewModel.reload();
    const auto& signatures = viewModel.signatures();
    const auto it = std::find_if(
        signatures.begin(), signatures.end(), [&](const Signature& s) { return s.id == args.first(); });
    if (it == signatures.end()) {
        err << "sheaf-cli: no such signature: " << args.first().toStdString() << "\n";
        return failed;
    }
    viewModel.deleteAtOffsets({ int(it - signatures.begin()) });
    // A set alert style after the deletion is treated as failure.
    return viewModel.alertStyle() ? genericFailure(err) : ok;
}

int signatures(const QStringList& args, std::ostream& out, std::ostream& err)
{
    Library library;
    if (!library.isUsable())
        return genericFailure(err);
    // With no arguments, the signatures are listed; "add" and "rm" take the remaining arguments.
    if (args.isEmpty())
        return list(library, out);
    if (args.first() == QLatin1String("add"))
        return add(library, args.mid(1), out, err);
    if (args.first() == QLatin1String("rm"))
        return remove(library, args.mid(1), err);
    return usageError(err, QStringLiteral("unknown signatures command: %1").arg(args.first()));
}

int sign(const QStringList& args, std::ostream& err)
{
    QStringList positional;
    std::optional<int> pageNumber;
    std::optional<QPointF> at;
    std::optional<double> width;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option given as the last argument has no value, so it falls through to the "--"
        // branch and is reported as incomplete. Each option that takes a value consumes it with
        // ++i.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--page") && hasValue) {
            bool isNumber = false;
            // toInt rejects text such as "2.5" or "x", and page numbers start at 1.
            const int n = args[++i].toInt(&isNumber);
            if (!isNumber || n < 1)
                return usageError(err, QStringLiteral("--page takes a page number from 1"));
            pageNumber = n;
        } else if (a == QLatin1String("--at") && hasValue) {
            at = parsePoint(args[++i], Stroke::maxCoordinate);
            if (!at)
                return usageError(err, QStringLiteral("--at takes a point X,Y"));
        } else if (a == QLatin1String("--width") && hasValue) {
            width = parseNumber(args[++i], Stroke::maxCoordinate);
            if (!width || *width <= 0)
                return usageError(err, QStringLiteral("--width takes a width above 0"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(err, QStringLiteral("unknown or incomplete option: %1").arg(a));
        } else {
            // Anything not starting with "--" is positional, including a single-dash word such as
            // "-x".
            positional << a;
        }
    }
    // The document, the signature id, --page and --at are all required; --width is optional.
    if (positional.size() != 2 || !pageNumber || !at)
        return usageError(err, QStringLiteral("sign takes a document, a signature id, --page N and --at X,Y"));

    Library library;
    if (!library.isUsable())
        return genericFailure(err);
    const auto signature = findSignature(loadSignatures(library.manager()), positional[1]);
    if (!signature) {
        err << "sheaf-cli: no such signature: " << positional[1].toStdString() << "\n";
        return failed;
    }
    const QString& path = positional[0];
    // A path that is not a regular file, such as a directory or a missing path, is never opened
    // and gets the same message as an unreadable PDF.
    auto document = QFileInfo(path).isFile() ? PDFDocument::open(path.toStdString()) : nullptr;
    if (!document) {
        err << "sheaf-cli: not a readable PDF document: " << path.toStdString() << "\n";
        return failed;
    }
    if (!document->allowsCommenting()) {
        err << "sheaf-cli: the document does not allow annotations: " << path.toStdString() << "\n";
        return failed;
    }
    // Pages are numbered from 1 on the command line but indexed from 0 here: --page 3 asks for
    // page(2).
    PDFPage* page = document->page(*pageNumber - 1);
    if (!page) {
        err << "sheaf-cli: the document has no page " << *pageNumber << "\n";
        return failed;
    }
    const QSizeF drawingSize = signature->drawing.bounds().size();
    // Without --width, the drawing keeps its own width; the bounds are centred on the --at point.
    const QRectF bounds = signatureBoundsCentredAt(*page, *at, width.value_or(drawingSize.width()), drawingSize);
    // Placed and confirmed: an ordinary, unselected annotation of the page.
    auto annotation = makeSignatureAnnotation(*signature, bounds);
    annotation->setSelected(false);
    page->addAnnotation(annotation);
    QString error;
    // The document is written back to its own URL, which is the file that was opened.
    if (!document->write(document->documentURL(), &error)) {
        err << "sheaf-cli: cannot save " << path.toStdString() << ": " << error.toStdString() << "\n";
        return failed;
    }
    return ok;
}

} // namespace

int runSignatureCommandInProcess(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err)
{
    // Only "signatures" and "sign" are handled; any other command is a usage error.
    if (command == QLatin1String("signatures"))
        return signatures(args, out, err);
    if (command == QLatin1String("sign"))
        return sign(args, err);
    return usageError(err, QStringLiteral("unknown command: %1").arg(command));
}

} // namespace sheaf::cli
