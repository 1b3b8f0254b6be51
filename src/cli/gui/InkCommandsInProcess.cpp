// The ink commands of sheaf-cli: ink, erase and lasso. Each opens the document, shows it in a PDF
// view model at one view point a page point, feeds the gesture to the ink engine exactly as the
// viewer's single-touch recognizer would, and saves the document when something changed. Points
// are page points of the page given (origin at its lower left, as search and annotations print
// them).

#include "cli/gui/InProcessGuiModule.h"

#include "cli/CliOutput.h"

#include "ink/InkGeometry.h"
#include "ink/PDFDrawer.h"
#include "ink/PDFKitView.h"
#include "ink/ToolPicker.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <QColor>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace sheaf::cli {

namespace {

// Refuses text that is not a number, infinities, NaN, and any value whose magnitude exceeds
// ink::maxCoordinate, so later geometry only sees bounded finite coordinates.
std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > ink::maxCoordinate)
        return std::nullopt;
    return value;
}

// Exactly one comma, and each side trimmed: "3, 4" gives (3,4), while "1,2,3" and "5" are refused.
std::optional<QPointF> parsePoint(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const auto x = parseNumber(parts[0].trimmed());
    const auto y = parseNumber(parts[1].trimmed());
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

// #RRGGBB or #RRGGBBAA.
std::optional<QColor> parseColor(const QString& text)
{
    // Static, so the pattern is built once. Capture 1 holds the six colour digits and capture 2
    // the optional alpha digits.
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    // "#FF800080" gives rgb 0xFF8000, so red 255, green 128, blue 0, and alpha 0x80 = 128. Without
    // the last two digits the colour is opaque (255).
    const int alpha = match.captured(2).isEmpty() ? 255 : match.captured(2).toInt(nullptr, 16);
    return QColor(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), alpha);
}

// The parsed command line. Unset width and colour keep the picker tool's own values. points is the
// gesture for ink and erase, loop the lasso outline, and by the lasso's move in page points.
struct InkArguments {
    QString document;
    int page = 0; // from 1
    QString tool = QStringLiteral("pen");
    std::optional<double> width;
    std::optional<QColor> color;
    std::optional<double> diameter;
    bool stroke = false;
    std::vector<QPointF> points;
    std::vector<QPointF> loop;
    std::optional<QPointF> by;
};

// Reads the arguments of `command`; an empty string when they are fine, what is wrong otherwise.
QString parse(const QString& command, const QStringList& args, InkArguments& a)
{
    // After --loop, bare points go to loop instead of points until --by ends it.
    bool inLoop = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the option's value and advances i past it, so the outer loop does not read the
        // value again as an argument. Returns nullopt when the option is the last argument.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // Every option except --page matches only together with its own command. For example,
        // --tool given to erase falls through to the "--" branch and is reported as an option
        // erase does not have.
        if (arg == QLatin1String("--page")) {
            const auto v = value();
            bool ok = false;
            // A missing value leaves ok false, so it reports the same error as a non-number.
            a.page = v ? v->toInt(&ok) : 0;
            if (!ok || a.page < 1)
                return QStringLiteral("--page takes a page number from 1");
        } else if (arg == QLatin1String("--tool") && command == QLatin1String("ink")) {
            const auto v = value();
            if (!v || !inkTypeFromName(*v))
                return QStringLiteral("--tool takes pen, marker or pencil");
            a.tool = *v;
        } else if (arg == QLatin1String("--width") && command == QLatin1String("ink")) {
            const auto v = value();
            const auto width = v ? parseNumber(*v) : std::nullopt;
            if (!width || *width <= 0 || *width > ink::maxLineWidth)
                return QStringLiteral("--width takes a width in points above 0 and up to %1").arg(ink::maxLineWidth);
            a.width = width;
        } else if (arg == QLatin1String("--color") && command == QLatin1String("ink")) {
            const auto v = value();
            a.color = v ? parseColor(*v) : std::nullopt;
            if (!a.color)
                return QStringLiteral("--color takes #RRGGBBAA");
        } else if (arg == QLatin1String("--diameter") && command == QLatin1String("erase")) {
            const auto v = value();
            const auto diameter = v ? parseNumber(*v) : std::nullopt;
            // Zero passes; only negative diameters are refused.
            if (!diameter || *diameter < 0)
                return QStringLiteral("--diameter takes a diameter in points");
            a.diameter = diameter;
        } else if (arg == QLatin1String("--stroke") && command == QLatin1String("erase")) {
            a.stroke = true;
        } else if (arg == QLatin1String("--loop") && command == QLatin1String("lasso")) {
            inLoop = true;
        } else if (arg == QLatin1String("--by") && command == QLatin1String("lasso")) {
            const auto v = value();
            a.by = v ? parsePoint(*v) : std::nullopt;
            if (!a.by)
                return QStringLiteral("--by takes DX,DY");
            inLoop = false;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return QStringLiteral("%1 has no option %2").arg(command, arg);
        } else if (a.document.isNull()) {
            // The first bare argument is the document; every later bare argument must be a point.
            a.document = arg;
        } else {
            const auto point = parsePoint(arg);
            if (!point)
                return QStringLiteral("not a point: %1 (X,Y in page points)").arg(arg);
            (inLoop ? a.loop : a.points).push_back(*point);
        }
    }
    // Checks that depend on the whole line run after every argument has been read, because options
    // and points may come in any order.
    if (a.document.isNull())
        return QStringLiteral("%1 takes a document").arg(command);
    if (a.page < 1)
        return QStringLiteral("%1 needs --page").arg(command);
    if (command == QLatin1String("ink") && a.points.size() < 2)
        return QStringLiteral("ink needs two points or more");
    if (command == QLatin1String("erase")) {
        if (a.points.empty())
            return QStringLiteral("erase needs a point");
        // With --stroke the whole-stroke eraser is used and any --diameter is ignored. Without it,
        // the pixel eraser needs a diameter.
        if (!a.stroke && !a.diameter)
            return QStringLiteral("erase needs --diameter, or --stroke");
    }
    if (command == QLatin1String("lasso")) {
        // Points given before --loop, or after --by, land in points, which lasso does not use.
        if (!a.points.empty())
            return QStringLiteral("lasso takes its points after --loop");
        if (a.loop.size() < 3)
            return QStringLiteral("lasso needs a loop of three points or more");
        if (!a.by)
            return QStringLiteral("lasso needs --by");
    }
    // A null string is empty, which tells the caller the arguments are fine.
    return {};
}

// The document, its page and a view that shows it one view point a page point.
struct Session {
    // Declared first so that it is destroyed last, after the view that was handed the document.
    std::unique_ptr<PDFDocument> document;
    PDFPage* page = nullptr;
    PDFView view;
    UndoManager undo;

    // With the view at scale 1 (set in open), this maps a page point onto the matching view point.
    QPointF toView(QPointF pagePoint) const { return view.convertPointFromPage(pagePoint, page); }
    // Whether a page point lies on the page (its box as shown).
    bool onPage(QPointF pagePoint) const
    {
        // The page's box as the view displays it, with every edge inclusive: a point exactly on
        // the border counts as on the page.
        const QRectF box = page->boundsForBox(view.displayBox());
        return pagePoint.x() >= box.left() && pagePoint.x() <= box.right() && pagePoint.y() >= box.top()
            && pagePoint.y() <= box.bottom();
    }
};

// Returns ok (0) when the session is ready, so callers write if (rc = open(...)) and return any
// non-zero code as it is. The checks run in this order: file exists, document readable, commenting
// allowed, page present.
int open(Session& s, const InkArguments& a, std::ostream& err)
{
    if (!QFileInfo(a.document).isFile()) {
        err << "sheaf-cli: no such file: " << a.document.toStdString() << "\n";
        return failed;
    }
    s.document = PDFDocument::open(a.document.toStdString());
    if (!s.document) {
        err << "sheaf-cli: not a readable PDF document: " << a.document.toStdString() << "\n";
        return failed;
    }
    if (!s.document->allowsCommenting()) {
        err << "sheaf-cli: the document does not allow annotations: " << a.document.toStdString() << "\n";
        return failed;
    }
    // a.page counts from 1 and page() takes an index from 0. A page past the end gives null.
    s.page = s.document->page(a.page - 1);
    if (!s.page) {
        err << "sheaf-cli: the document has no page " << a.page << "\n";
        return failed;
    }
    // The view is sized to its whole content at scale 1, so pages are laid out at one view point
    // per page point, which toView relies on.
    s.view.setDocument(s.document.get());
    s.view.setScaleFactor(1);
    s.view.setViewSize(s.view.contentSize());
    return ok;
}

int outsideThePage(std::ostream& err, const InkArguments& a, QPointF p)
{
    err << "sheaf-cli: the point " << p.x() << ',' << p.y() << " lies outside page " << a.page << "\n";
    return failed;
}

// Writes back over the file that was opened, at the document's own URL, and reports the writer's
// error text on failure.
int save(Session& s, const InkArguments& a, std::ostream& err)
{
    QString error;
    if (!s.document->write(s.document->documentURL(), &error)) {
        err << "sheaf-cli: cannot save " << a.document.toStdString() << ": " << error.toStdString() << "\n";
        return failed;
    }
    return ok;
}

// One gesture through view points, as the single-touch recognizer reports a finger that goes down
// on the first, moves to each of the others in turn and is lifted where it last moved.
void gesture(PDFGestureRecognizerDelegate& delegate, const std::vector<QPointF>& points)
{
    // Needs at least one point. Callers pass at least two for ink, at least one for erase and at
    // least three for a lasso loop. A single point begins and ends at the same place with no move
    // in between.
    delegate.gestureBegan(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        delegate.gestureMoved(points[i]);
    delegate.gestureEnded(points.back());
}

// The ink annotations of the page with what identifies their state: paths and bounds.
struct InkState {
    // Keeps the annotation alive through the shared pointer, so it can still be compared after a
    // gesture takes it off the page.
    std::shared_ptr<PDFAnnotation> annotation;
    // The paths and bounds are copied at snapshot time, so later edits to the annotation show up
    // as differences.
    std::vector<QPainterPath> paths;
    QRectF bounds;
};

std::vector<InkState> inkState(const PDFPage* page)
{
    std::vector<InkState> state;
    // Only ink annotations are recorded, so other markup on the page never counts as changed.
    for (const auto& annotation : page->annotations()) {
        if (ink::isInkAnnotation(*annotation))
            state.push_back({ annotation, annotation->paths(), annotation->bounds() });
    }
    return state;
}

// Counts only the annotations in the snapshot that left the page, moved or changed their points.
// Strokes the gesture newly creates are not counted. If an eraser removes one stroke and leaves
// two pieces in its place, that counts as 1.
int changedCount(const std::vector<InkState>& before, const PDFPage* page)
{
    int changed = 0;
    for (const InkState& s : before) {
        const auto& a = *s.annotation;
        if (a.page() != page || a.bounds() != s.bounds || !ink::sameElementPoints(a.paths(), s.paths))
            ++changed;
    }
    return changed;
}

int drawInk(const InkArguments& a, std::ostream& out, std::ostream& err)
{
    Session s;
    if (const int rc = open(s, a, err))
        return rc;
    // Only the first point has to lie on the page; later points of the stroke may leave it.
    if (!s.onPage(a.points.front()))
        return outsideThePage(err, a, a.points.front());
    // The tool as the picker gives it: the pen, marker or pencil with its width and colour.
    ToolPicker picker;
    // parse has already checked that the name gives an ink type.
    const InkType type = *inkTypeFromName(a.tool);
    // marker and pencil select their own picker items; every other type selects the pen.
    picker.setSelectedItem(type == InkType::marker ? ToolPicker::Item::marker
            : type == InkType::pencil              ? ToolPicker::Item::pencil
                                                   : ToolPicker::Item::pen);
    // Starts from the picker's tool for that item and replaces only the width and colour that were
    // given, so unset options keep the picker's values.
    PickerTool tool = picker.selectedTool();
    if (a.width)
        tool.width = *a.width;
    if (a.color)
        tool.color = *a.color;
    picker.setSelectedTool(tool);
    PDFDrawer drawer(*PDFKitView::toolFromPicker(picker), &s.view, &s.undo);
    std::vector<QPointF> points;
    for (QPointF p : a.points)
        points.push_back(s.toView(p));
    // Success is judged by the page gaining an annotation. A gesture that adds none, for example
    // when the points make no line, fails and saves nothing.
    const std::size_t before = s.page->annotations().size();
    gesture(drawer, points);
    if (s.page->annotations().size() == before) {
        err << "sheaf-cli: nothing was drawn (the points do not make a line)\n";
        return failed;
    }
    if (const int rc = save(s, a, err))
        return rc;
    // A successful ink gesture always reports exactly one stroke.
    out << "1 stroke\n";
    return ok;
}

int erase(const InkArguments& a, std::ostream& out, std::ostream& err)
{
    Session s;
    if (const int rc = open(s, a, err))
        return rc;
    // Unlike ink and lasso, erase checks that every point lies on the page before anything is
    // erased.
    for (QPointF p : a.points) {
        if (!s.onPage(p))
            return outsideThePage(err, a, p);
    }
    // Snapshot taken before the eraser runs, so changedCount can compare against it.
    const auto before = inkState(s.page);
    // --stroke takes the whole-stroke eraser. Otherwise the pixel eraser uses the diameter that
    // parse required.
    PDFDrawer drawer(a.stroke ? Tool::eraser() : Tool::pixelEraser(*a.diameter), &s.view, &s.undo);
    std::vector<QPointF> points;
    for (QPointF p : a.points)
        points.push_back(s.toView(p));
    gesture(drawer, points);
    const int changed = changedCount(before, s.page);
    // The document is saved only when something changed. "0 strokes changed" still exits with ok.
    if (changed > 0) {
        if (const int rc = save(s, a, err))
            return rc;
    }
    out << changed << (changed == 1 ? " stroke changed\n" : " strokes changed\n");
    return ok;
}

int lasso(const InkArguments& a, std::ostream& out, std::ostream& err)
{
    Session s;
    if (const int rc = open(s, a, err))
        return rc;
    // Only the loop's first point has to lie on the page.
    if (!s.onPage(a.loop.front()))
        return outsideThePage(err, a, a.loop.front());
    PDFDrawer drawer(Tool::lasso(), &s.view, &s.undo);
    std::vector<QPointF> loop;
    for (QPointF p : a.loop)
        loop.push_back(s.toView(p));
    // Drawing the loop with the lasso tool selects the strokes it encloses; selectedAnnotations
    // reads them back.
    gesture(drawer, loop);
    const auto selected = drawer.selectedAnnotations();
    int moved = 0;
    // A zero offset or an empty selection skips the drag, so the command reports 0 moved and
    // nothing is saved.
    if (!selected.empty() && *a.by != QPointF(0, 0)) {
        // A drag that starts inside the first selected stroke.
        const auto before = inkState(s.page);
        const QPointF start = selected.front()->bounds().center();
        // A two-point drag from the start point to the start point moved by the offset, both
        // turned into view points.
        gesture(drawer, { s.toView(start), s.toView(start + *a.by) });
        // The move is measured against a snapshot taken just before the drag, so the selection
        // gesture itself is never counted as a change.
        moved = changedCount(before, s.page);
        if (moved > 0) {
            if (const int rc = save(s, a, err))
                return rc;
        }
    }
    // For example, "2 strokes selected, 2 moved".
    out << selected.size() << (selected.size() == 1 ? " stroke selected, " : " strokes selected, ") << moved
        << " moved\n";
    return ok;
}

} // namespace

bool isInkCommand(const QString& command)
{
    return command == QLatin1String("ink") || command == QLatin1String("erase") || command == QLatin1String("lasso");
}

// Parses first, and a bad argument becomes a usage error before any file is opened.
int runInkCommandInProcess(const QString& command, const QStringList& args, std::ostream& out, std::ostream& err)
{
    InkArguments arguments;
    const QString problem = parse(command, args, arguments);
    if (!problem.isEmpty())
        return usageError(err, problem);
    if (command == QLatin1String("ink"))
        return drawInk(arguments, out, err);
    if (command == QLatin1String("erase"))
        return erase(arguments, out, err);
    // Any command that is neither ink nor erase runs as lasso, so callers pass only names that
    // isInkCommand accepts.
    return lasso(arguments, out, err);
}

QString inkColumn(const PDFAnnotation& annotation)
{
    // Only annotations of type "Ink" get the column; every other type gets an empty string, which
    // the annotations command omits.
    if (annotation.type() != QLatin1String("Ink"))
        return {};
    qsizetype points = 0;
    for (const QPainterPath& path : annotation.paths()) {
        // A curve takes three elements in a QPainterPath: the curve element and two data elements.
        // Skipping two counts each curve once. A path made of move, line and curve has 5 elements
        // and counts 3 points.
        for (int i = 0; i < path.elementCount(); ++i) {
            ++points;
            if (path.elementAt(i).isCurveTo())
                i += 2; // a curve counts as its end point
        }
    }
    return QStringLiteral("%1/%2").arg(annotation.paths().size()).arg(points);
}

} // namespace sheaf::cli
