// Arbitrary ink through the ink engine: ink lists written into a PDF file as numbers of any size
// or as no numbers at all (with rectangles that may not be rectangles), ink made in memory with
// any coordinates (not finite, enormous), then gestures of every tool at arbitrary points (not
// finite ones included), undo and redo, and a write. Nothing may crash, hang or leak, and:
// - after every pixel-erase step, each stroke the gesture reached holds exactly what cutting its
//   paths from before the gesture with the whole track so far gives;
// - undoing everything brings back every annotation the page held, with its paths and bounds;
// - a write that succeeds gives a file that opens with the same pages and every usable stroke.

#include "FuzzSupport.h"

#include "ink/InkGeometry.h"
#include "ink/PDFDrawer.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFView.h"
#include "platform/undo/UndoManager.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QPainterPath>

#include <cmath>
#include <cstring>
#include <string>

using namespace sheaf;

namespace {

constexpr int maxAnnotations = 6;
constexpr int maxPaths = 4;
constexpr int maxPoints = 48;
constexpr int maxGestures = 6;
constexpr int maxGesturePoints = 40;

// A double from the input as it is: any bit pattern (NaN, infinities, enormous values).
double rawDouble(FuzzedDataProvider& in)
{
    const auto bytes = in.ConsumeBytes<unsigned char>(sizeof(double));
    double value = 0;
    if (!bytes.empty())
        std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

// A coordinate that is mostly on the page (0 ... 400), sometimes anything.
double coordinate(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return rawDouble(in);
    case 1:
        return in.ConsumeFloatingPointInRange(-1e7, 1e7);
    default:
        return in.ConsumeFloatingPointInRange(0.0, 400.0);
    }
}

// A number token as a PDF file may hold it: a plain number, an enormous one, or something else.
std::string token(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return "99999999999999999999999999999";
    case 1:
        return "(x)";
    case 2:
        return "/N";
    case 3:
        return std::to_string(in.ConsumeIntegral<int>());
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", in.ConsumeFloatingPointInRange(0.0, 400.0));
        return text;
    }
    }
}

std::string pdfFile(FuzzedDataProvider& in)
{
    const int rotation = 90 * in.ConsumeIntegralInRange(0, 3);
    const int count = in.ConsumeIntegralInRange(0, maxAnnotations);
    std::vector<std::string> objects
        = { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>" };
    std::string annots;
    for (int i = 0; i < count; ++i)
        annots += std::to_string(4 + i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /CropBox [10 10 390 290] /Rotate "
        + std::to_string(rotation) + " /Annots [" + annots + "] >>");
    for (int i = 0; i < count; ++i) {
        std::string a = "<< /Type /Annot /Subtype /Ink";
        if (in.ConsumeBool()) {
            a += " /Rect [";
            const int n = in.ConsumeIntegralInRange(0, 5);
            for (int k = 0; k < n; ++k)
                a += token(in) + " ";
            a += "]";
        }
        a += " /InkList [";
        const int paths = in.ConsumeIntegralInRange(0, maxPaths);
        for (int p = 0; p < paths; ++p) {
            a += "[";
            const int n = in.ConsumeIntegralInRange(0, maxPoints * 2);
            for (int k = 0; k < n; ++k)
                a += token(in) + " ";
            a += "]";
        }
        a += "]";
        if (in.ConsumeBool())
            a += " /BS << /W " + token(in) + " >>";
        if (in.ConsumeBool())
            a += " /C [0 0 1] /CA 0.5";
        objects.push_back(a + " >>");
    }
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Ink made in memory with whatever the input says.
std::shared_ptr<PDFAnnotation> memoryInk(FuzzedDataProvider& in)
{
    const QRectF bounds(coordinate(in), coordinate(in), coordinate(in) / 4, coordinate(in) / 4);
    auto annotation = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
    if (in.ConsumeBool())
        annotation->setBorder(
            PDFBorder { in.ConsumeBool() ? rawDouble(in) : in.ConsumeFloatingPointInRange(0.0, 30.0) });
    annotation->setColor(Qt::black);
    const int paths = in.ConsumeIntegralInRange(0, maxPaths);
    for (int p = 0; p < paths; ++p) {
        QPainterPath path;
        const int n = in.ConsumeIntegralInRange(1, maxPoints);
        for (int k = 0; k < n; ++k) {
            const QPointF point(coordinate(in) / 4, coordinate(in) / 4);
            if (k == 0 || in.ConsumeIntegralInRange(0, 5) == 0)
                path.moveTo(point);
            else if (in.ConsumeIntegralInRange(0, 7) == 0)
                path.cubicTo(point + QPointF(5, 9), point - QPointF(3, 7), point + QPointF(2, 1));
            else
                path.lineTo(point);
        }
        annotation->addBezierPath(path);
    }
    return annotation;
}

struct State {
    PDFAnnotation* annotation;
    std::vector<QPainterPath> paths;
    QRectF bounds;
};

bool sameRect(const QRectF& a, const QRectF& b)
{
    auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.x(), b.x()) && same(a.y(), b.y()) && same(a.width(), b.width()) && same(a.height(), b.height());
}

// Every step of the running pixel erase equals the cut by the whole track so far.
void checkPixelErase(const PDFDrawer& drawer, PDFPage* page)
{
    if (!drawer.isPixelErasing())
        return;
    const auto runs = drawer.pixelEraseTrack(page);
    const double size = drawer.eraseSize(page);
    for (const InkAnnotationSnapshot& snapshot : drawer.pixelEraseOriginals()) {
        if (snapshot.page != page)
            continue;
        // The whole-track cut is slow for strokes of very many sample points (long lines far
        // beyond the page): those are left to the engine's own limits.
        std::size_t samples = 0;
        for (const QPainterPath& path : snapshot.paths)
            samples += ink::flattenedPointCount(path);
        if (samples > 20000)
            continue;
        auto local = runs;
        for (auto& run : local)
            for (QPointF& p : run)
                p -= snapshot.bounds.topLeft();
        const auto expected = ink::cutPaths(snapshot.paths, local, size + ink::halfLineWidth(*snapshot.annotation));
        fuzzsupport::require(ink::sameElementPoints(snapshot.annotation->paths(), expected),
            "a pixel-erase step cuts what the whole track cuts");
        fuzzsupport::require((snapshot.annotation->page() != nullptr) == !expected.empty(),
            "a stroke cut to nothing leaves the page, and only then");
    }
}

int polylinePoints(const PDFAnnotation& annotation)
{
    int points = 0;
    for (const QPainterPath& path : annotation.paths())
        for (const QPolygonF& polygon : path.toSubpathPolygons())
            points += int(polygon.size());
    return points;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_ink_gestures";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    FuzzedDataProvider in(data, size);
    const std::string file = pdfFile(in);
    const std::string path
        = fuzzsupport::writeInput("ink", reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    if (path.empty())
        return 0;
    auto document = PDFDocument::open(path);
    fuzzsupport::require(document != nullptr, "the document opens");
    PDFPage* page = document->page(0);
    fuzzsupport::require(page != nullptr, "it has its page");
    const int memoryCount = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < memoryCount; ++i)
        page->addAnnotation(memoryInk(in));
    std::vector<State> before;
    for (const auto& a : page->annotations())
        before.push_back({ a.get(), a->paths(), a->bounds() });
    const auto keep = page->annotations();

    PDFView view;
    view.setDocument(document.get());
    view.setScaleFactor(in.ConsumeFloatingPointInRange(0.1, 6.0));
    view.setViewSize(view.contentSize());
    UndoManager undo;
    PDFDrawer drawer(defaultTool(), &view, &undo);

    const int gestures = in.ConsumeIntegralInRange(1, maxGestures);
    for (int g = 0; g < gestures && in.remaining_bytes() > 0; ++g) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            drawer.setDrawingTool(Tool::ink({ InkType::pen, in.ConsumeFloatingPointInRange(0.5, 20.0), 1, Qt::red }));
            break;
        case 1:
            drawer.setDrawingTool(Tool::eraser());
            break;
        case 2:
            drawer.setDrawingTool(Tool::pixelEraser(in.ConsumeFloatingPointInRange(0.0, 60.0)));
            break;
        default:
            drawer.setDrawingTool(Tool::lasso());
            break;
        }
        const int points = in.ConsumeIntegralInRange(1, maxGesturePoints);
        for (int i = 0; i < points; ++i) {
            const QPointF p(coordinate(in), coordinate(in));
            if (i == 0)
                drawer.gestureBegan(p);
            else if (i + 1 < points)
                drawer.gestureMoved(p);
            else if (in.ConsumeIntegralInRange(0, 5) == 0)
                drawer.gestureCancelled();
            else
                drawer.gestureEnded(p);
            if (i + 1 < points)
                checkPixelErase(drawer, page);
        }
        if (in.ConsumeIntegralInRange(0, 3) == 0 && undo.canUndo()) {
            undo.undo();
            if (in.ConsumeBool() && undo.canRedo())
                undo.redo();
        }
    }

    // Undoing everything brings the page back.
    drawer.gestureCancelled();
    int guard = 0;
    while (undo.canUndo() && ++guard < 1000)
        undo.undo();
    for (const State& state : before) {
        const auto on = std::find_if(page->annotations().begin(), page->annotations().end(),
            [&](const auto& a) { return a.get() == state.annotation; });
        fuzzsupport::require(on != page->annotations().end(), "undo puts every annotation back");
        fuzzsupport::require(ink::sameElementPoints(state.annotation->paths(), state.paths), "with its paths");
        fuzzsupport::require(sameRect(state.annotation->bounds(), state.bounds), "and its bounds");
    }
    fuzzsupport::require(page->annotations().size() == before.size(), "and nothing else");
    while (undo.canRedo() && ++guard < 2000)
        undo.redo();

    // A write that succeeds reads back with every usable stroke.
    int usable = 0;
    for (const auto& a : page->annotations())
        usable += ink::isInkAnnotation(*a) && polylinePoints(*a) >= 2 ? 1 : 0;
    std::string output = (fuzzsupport::workFolder("ink") / "output.XXXXXX").native();
    const int fd = ::mkstemp(output.data());
    if (fd >= 0) {
        ::close(fd);
        if (document->write(output)) {
            auto reopened = PDFDocument::open(output);
            fuzzsupport::require(reopened && reopened->pageCount() == 1, "the written file opens with its page");
            int loaded = 0;
            for (const auto& a : reopened->page(0)->annotations())
                loaded += a->type() == QLatin1String("Ink") ? 1 : 0;
            fuzzsupport::require(loaded >= usable, "every usable stroke reads back");
        }
        ::unlink(output.c_str());
    }
    ::unlink(path.c_str());
    return 0;
}
