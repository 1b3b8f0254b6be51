// Ink as it is stored: strokes drawn with the engine on pages of every rotation with a crop box away
// from the origin, written, checked with qpdf and drawn by Poppler and by MuPDF from the file, which
// must show their pixels where they were drawn; another producer's ink cut and written back; ink
// that cannot be used (damaged or hostile data) left alone in memory and in the file.

#include "ink/InkGeometry.h"
#include "ink/PDFDrawer.h"
#include "InkTestSupport.h"
#include "platform/undo/UndoManager.h"

#include <QRegularExpression>
#include <QtTest>

using namespace sheaf;
using namespace inktest;

namespace {

struct Drawn {
    InkParameters ink;
    QPointF from; // page as shown, points
    QPointF to;
};

const std::vector<Drawn>& drawnStrokes()
{
    static const std::vector<Drawn> strokes = {
        { { InkType::pen, 5, 1, QColor(0, 0, 0) }, { 40, 40 }, { 150, 40 } },
        { { InkType::marker, 15, 0.5, QColor(255, 220, 0) }, { 40, 100 }, { 150, 140 } },
        { { InkType::pencil, 3, 1, QColor(40, 40, 220) }, { 200, 60 }, { 200, 200 } },
    };
    return strokes;
}

QImage fromPixels(const PDFPixels& pixels)
{
    if (pixels.isNull())
        return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.rgb.constData()), pixels.width, pixels.height, pixels.width * 3,
        QImage::Format_RGB888)
        .copy();
}

bool dark(QColor c)
{
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}
// The marker's yellow at half opacity over white.
bool paleYellow(QColor c)
{
    return c.red() > 225 && c.green() > 210 && c.blue() > 90 && c.blue() < 170;
}
bool blue(QColor c)
{
    return c.blue() > 170 && c.red() < 110 && c.green() < 110;
}
bool white(QColor c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}

// The colour at a point of the page as shown (one pixel a point).
QColor at(const QImage& image, QPointF shown)
{
    return image.pixelColor(int(shown.x()), int(shown.y()));
}

// Page `page` (from 1) drawn by Poppler at 72 dpi, its crop box as shown (pdftoppm draws the media
// box unless told).
QImage popplerCropBox(const stdfs::path& path, int page, const QTemporaryDir& scratch)
{
    const QString prefix = scratch.path() + QStringLiteral("/cropped");
    const QString number = QString::number(page);
    if (pdftest::run(QStringLiteral("pdftoppm"),
            { QStringLiteral("-cropbox"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                QString::fromStdString(path.string()), prefix })
            .isNull())
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

// qpdf's check of a file: no errors and no warnings; its report otherwise.
QString qpdfProblems(const stdfs::path& path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), QString::fromStdString(path.string()) });
    if (!qpdf.waitForFinished(120000))
        return QStringLiteral("qpdf did not finish");
    if (qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
}

QString describe(QColor c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Checks what a reader drew: each stroke's colour along its middle part, white beside them.
void checkDrawing(const QImage& image, QSize expectedSize, const char* reader)
{
    QVERIFY2(!image.isNull(), reader);
    QCOMPARE(image.size(), expectedSize);
    const auto& strokes = drawnStrokes();
    for (double t : { 0.25, 0.5, 0.75 }) {
        const QPointF pen = strokes[0].from + (strokes[0].to - strokes[0].from) * t;
        const QPointF marker = strokes[1].from + (strokes[1].to - strokes[1].from) * t;
        const QPointF pencil = strokes[2].from + (strokes[2].to - strokes[2].from) * t;
        QVERIFY2(dark(at(image, pen)), qPrintable(QString::fromLatin1(reader) + describe(at(image, pen))));
        QVERIFY2(paleYellow(at(image, marker)), qPrintable(QString::fromLatin1(reader) + describe(at(image, marker))));
        QVERIFY2(blue(at(image, pencil)), qPrintable(QString::fromLatin1(reader) + describe(at(image, pencil))));
        // Beside each stroke (beyond half its width): white.
        QVERIFY2(white(at(image, pen + QPointF(0, 6))), reader);
        QVERIFY2(white(at(image, pencil + QPointF(5, 0))), reader);
        QVERIFY2(white(at(image, marker + QPointF(0, -14))), reader);
    }
    QVERIFY2(white(at(image, QPointF(100, 230))), reader);
}

} // namespace

class TestInkStorage : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    stdfs::path file(const QString& name) const
    {
        return stdfs::path(m_home.path().toStdString()) / name.toStdString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    void readersShowStrokesWhereDrawn_data()
    {
        QTest::addColumn<int>("rotation");
        for (int rotation : { 0, 90, 180, 270 })
            QTest::addRow("rotate %d", rotation) << rotation;
    }

    // Pen, marker and pencil strokes drawn through the view on a page with a crop box away from the
    // origin: written as ink annotations that qpdf accepts, read back with their ink, and drawn by
    // Poppler and by MuPDF from the file where the finger went.
    void readersShowStrokesWhereDrawn()
    {
        QFETCH(int, rotation);
        const stdfs::path path = file(QStringLiteral("stored%1.pdf").arg(rotation));
        Fixture f = open(
            path, document({ { QRectF(0, 0, 400, 300), QRectF(QPointF(30, 20), QPointF(380, 290)), rotation } }));
        QVERIFY(f.document);
        UndoManager undo;
        PDFDrawer drawer(defaultTool(), f.view.get(), &undo);
        for (const Drawn& stroke : drawnStrokes()) {
            drawer.setDrawingTool(Tool::ink(stroke.ink));
            std::vector<QPointF> points;
            for (QPointF p : line(stroke.from, stroke.to, 8))
                points.push_back(f.shown(0, p));
            gesture(drawer, points);
        }
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(3));
        const QSize shown = rotation % 180 ? QSize(270, 350) : QSize(350, 270);
        // Our own drawing of the page in memory.
        checkDrawing(f.document->renderPage(0, 1.0).convertToFormat(QImage::Format_RGB888), shown, "memory");

        QString error;
        QVERIFY2(f.document->write(path, &error), qPrintable(error));
        QCOMPARE(qpdfProblems(path), QString());
        const QByteArray bytes = pdftest::readFile(path);
        QVERIFY(bytes.contains("/Subtype /Ink") || bytes.contains("/Subtype/Ink"));
        QVERIFY(bytes.contains("/InkList"));
        QVERIFY(bytes.contains("/AP"));

        QTemporaryDir scratch;
        checkDrawing(popplerCropBox(path, 1, scratch).convertToFormat(QImage::Format_RGB888), shown, "poppler");
        auto reopened = PDFDocument::open(path);
        QVERIFY(reopened);
        checkDrawing(fromPixels(reopened->renderPagePixels(0, 1.0)), shown, "mupdf");

        // Read back: the same ink, one path each (the chain of segments is one polyline in the file).
        const auto loaded = reopened->page(0)->annotations();
        QCOMPARE(loaded.size(), std::size_t(3));
        for (std::size_t i = 0; i < 3; ++i) {
            const PDFAnnotation& original = *f.page(0)->annotations()[i];
            QCOMPARE(loaded[i]->type(), QStringLiteral("Ink"));
            QVERIFY(std::abs(loaded[i]->bounds().left() - original.bounds().left()) < 1e-3);
            QVERIFY(std::abs(loaded[i]->bounds().bottom() - original.bounds().bottom()) < 1e-3);
            QCOMPARE(loaded[i]->border()->lineWidth, original.border()->lineWidth);
            QVERIFY(std::abs(loaded[i]->color().alphaF() - original.color().alphaF()) < 0.01);
            QCOMPARE(loaded[i]->paths().size(), std::size_t(1));
            QCOMPARE(loaded[i]->paths()[0].elementCount(), 9);
        }
    }

    // Another producer's ink is cut like ours and written back with its gap, drawn so by Poppler.
    void foreignInkCutAndWritten()
    {
        const stdfs::path path = file(QStringLiteral("foreign.pdf"));
        Fixture f = open(path, pdftest::foreignDocument());
        UndoManager undo;
        PDFDrawer drawer(Tool::pixelEraser(4), f.view.get(), &undo);
        const auto foreign = inks(f.page(0));
        QCOMPARE(foreign.size(), std::size_t(1)); // (110,110) (150,140) (190,110), 3 wide, half-transparent blue
        gesture(drawer, { f.fromPage(0, { 150, 160 }), f.fromPage(0, { 150, 100 }) });
        QCOMPARE(foreign[0]->paths().size(), std::size_t(2));
        QString error;
        QVERIFY2(f.document->write(path, &error), qPrintable(error));
        QCOMPARE(qpdfProblems(path), QString());
        auto reopened = PDFDocument::open(path);
        QCOMPARE(inks(reopened->page(0))[0]->paths().size(), std::size_t(2));
        QTemporaryDir scratch;
        const QImage poppler = pdftest::popplerRender(path, 1, scratch);
        auto bluish = [&](QPointF page) {
            const QColor c = poppler.pixelColor(int(page.x()), int(792 - page.y()));
            return c.blue() > 200 && c.red() < 200;
        };
        QVERIFY(bluish({ 130, 125 })); // on the first leg
        QVERIFY(bluish({ 170, 125 })); // on the second leg
        QVERIFY(!bluish({ 150, 140 })); // the erased peak
    }

    // Ink the engine cannot use, from a file: a /Rect that is not a rectangle (missing, three
    // numbers, a name) or that is enormous, coordinates beyond any page, a stroke of an odd number
    // of coordinates, an empty ink list, an enormous line width. None is loaded (so none is hit, cut, selected, moved
    // or rewritten); MuPDF draws them as the file has them; after edits to the good stroke beside them the file keeps
    // every one of them as it was.
    void unusableInkFromFiles()
    {
        const std::vector<QByteArray> bad = {
            "<< /Type /Annot /Subtype /Ink /InkList [[10 10 20 20]] /C [1 0 0] >>", // no /Rect
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 100] /InkList [[10 10 20 20]] /C [1 0 0] >>",
            "<< /Type /Annot /Subtype /Ink /Rect /Page /InkList [[10 10 20 20]] /C [1 0 0] >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 99999999999.5 10] /InkList [[10 10 20 20]] >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 20 40000000000]] >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 20]] >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [] >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 20 20]] /BS << /W 99999999999 >> >>",
            "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 20 (x)]] >>",
            "<< /Type /Annot /Subtype /Highlight /Rect [0 0 100 100] /QuadPoints [0 0 1 1 2 2 3 99999999999] >>",
        };
        const int first = firstExtraObject(1);
        QByteArray annots = "[";
        for (std::size_t i = 0; i <= bad.size(); ++i)
            annots += QByteArray::number(first + int(i)) + " 0 R ";
        annots += "]";
        std::vector<QByteArray> objects = bad;
        objects.push_back(
            "<< /Type /Annot /Subtype /Ink /Rect [200 100 300 150] /InkList [[210 110 290 140]] /C [0 0 1]"
            " /BS << /W 2 >> >>");
        const stdfs::path path = file(QStringLiteral("unusable.pdf"));
        Fixture f = open(path, document({ {} }, { annots }, objects));
        QVERIFY(f.document);
        // Only the good stroke is loaded.
        const auto loaded = f.page(0)->annotations();
        QCOMPARE(loaded.size(), std::size_t(1));
        QCOMPARE(loaded[0]->bounds(), QRectF(200, 100, 100, 50));

        // Every tool everywhere: only the good stroke changes.
        UndoManager undo;
        PDFDrawer drawer(Tool::lasso(), f.view.get(), &undo);
        gesture(drawer,
            { f.fromPage(0, { 0, 0 }), f.fromPage(0, { 399, 0 }), f.fromPage(0, { 399, 299 }),
                f.fromPage(0, { 0, 299 }) });
        QCOMPARE(drawer.selectedAnnotations().size(), std::size_t(1));
        gesture(drawer, { f.fromPage(0, { 250, 125 }), f.fromPage(0, { 250, 135 }) });
        drawer.setDrawingTool(Tool::pixelEraser(3));
        gesture(drawer, line(f.fromPage(0, { 250, 5 }), f.fromPage(0, { 250, 295 }), 60));
        QCOMPARE(loaded[0]->paths().size(), std::size_t(2));
        drawer.setDrawingTool(Tool::eraser());
        gesture(drawer, line(f.fromPage(0, { 5, 5 }), f.fromPage(0, { 150, 150 }), 30));
        QCOMPARE(f.page(0)->annotations().size(), std::size_t(1));

        const QByteArray before = pdftest::readFile(path);
        QString error;
        QVERIFY2(f.document->write(path, &error), qPrintable(error));
        QCOMPARE(qpdfProblems(path), QString());
        const QByteArray written = pdftest::readFile(path);
        QVERIFY(written.startsWith(before));
        const QByteArray update = written.mid(before.size());
        for (std::size_t i = 0; i < bad.size(); ++i) {
            const int number = first + int(i);
            QVERIFY2(
                !update.contains("\n" + QByteArray::number(number) + " 0 obj"), qPrintable(QString::number(number)));
        }
        // The page still lists every one of them.
        const QByteArray page = pdftest::run(QStringLiteral("qpdf"),
            { QStringLiteral("--show-object=3"), QString::fromStdString(path.string()) }, { 0, 3 });
        for (std::size_t i = 0; i < bad.size(); ++i)
            QVERIFY2(QRegularExpression(QStringLiteral("(^|[^0-9])%1 0 R").arg(first + int(i)))
                         .match(QString::fromLatin1(page))
                         .hasMatch(),
                page.constData());
        auto reopened = PDFDocument::open(path);
        QCOMPARE(reopened->page(0)->annotations().size(), std::size_t(1));
        QVERIFY(!reopened->renderPagePixels(0, 0.5).isNull());
    }

    // An ink list of more points than a stroke may hold (a million) is not loaded and stays in the
    // file as it is when the page is written.
    void hugeInkList()
    {
        QByteArray huge = "[";
        huge.reserve(4'100'000);
        for (int i = 0; i <= 1'000'000; ++i)
            huge += i % 2 ? "1 2 " : "3 4 ";
        huge += "]";
        const int first = firstExtraObject(1);
        const stdfs::path path = file(QStringLiteral("huge.pdf"));
        Fixture f = open(path,
            document({ {} }, { "[" + QByteArray::number(first) + " 0 R]" },
                { "<< /Type /Annot /Subtype /Ink /Rect [0 0 200 200] /InkList [" + huge + "] >>" }));
        QVERIFY(f.page(0)->annotations().empty());
        f.page(0)->addAnnotation(inkStroke({ { 10, 10 }, { 50, 50 } }));
        const QByteArray before = pdftest::readFile(path);
        QString error;
        QVERIFY2(f.document->write(path, &error), qPrintable(error));
        const QByteArray update = pdftest::readFile(path).mid(before.size());
        QVERIFY(!update.contains("\n" + QByteArray::number(first) + " 0 obj"));
        QVERIFY(QRegularExpression(QStringLiteral("(^|[^0-9])%1 0 R").arg(first))
                    .match(QString::fromLatin1(update))
                    .hasMatch());
        QCOMPARE(PDFDocument::open(path)->page(0)->annotations().size(), std::size_t(1));
    }

    // Unusable ink made in memory (non-finite or enormous bounds or points, an enormous width, more
    // sample points than the pixel eraser handles): no tool touches it.
    void unusableInkInMemory()
    {
        Fixture f = open(file(QStringLiteral("memory.pdf")), document({ {} }));
        PDFPage* page = f.page(0);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::vector<std::shared_ptr<PDFAnnotation>> bad;
        auto add = [&](const QRectF& bounds, const QPainterPath& path, double width) {
            auto a = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
            a->setBorder(PDFBorder { width });
            a->setColor(Qt::black);
            if (!path.isEmpty())
                a->addBezierPath(path);
            page->addAnnotation(a);
            bad.push_back(a);
        };
        add(QRectF(nan, 0, 100, 100), polyline({ { 0, 0 }, { 100, 100 } }), 2);
        add(QRectF(0, 0, std::numeric_limits<double>::infinity(), 100), polyline({ { 0, 0 }, { 100, 100 } }), 2);
        add(QRectF(0, 0, 400, 300), polyline({ { 0, 0 }, { 3e6, 100 } }), 2);
        add(QRectF(0, 0, 400, 300), polyline({ { 0, 0 }, { 400, 300 } }), 1e9);
        add(QRectF(-2147483648.0, -2147483648.0, 4294967168.0, 4294967168.0), QPainterPath(), 1);
        // Long straight segments: more sample points than the pixel eraser flattens.
        std::vector<QPointF> far;
        for (int i = 0; i < 12; ++i)
            far.push_back(QPointF(i % 2 ? 990000 : 0, 150));
        add(QRectF(0, 0, 400, 300), polyline(far), 2);
        QVERIFY(!ink::isInkAnnotation(*bad[0]));
        QVERIFY(!ink::isInkAnnotation(*bad[4]));
        QVERIFY(ink::isInkAnnotation(*bad[5])); // usable, only too long to cut

        UndoManager undo;
        PDFDrawer drawer(Tool::pixelEraser(5), f.view.get(), &undo);
        std::vector<std::vector<QPainterPath>> paths;
        std::vector<QRectF> bounds;
        for (const auto& a : bad) {
            paths.push_back(a->paths());
            bounds.push_back(a->bounds());
        }
        gesture(drawer, line(f.fromPage(0, { 5, 150 }), f.fromPage(0, { 395, 150 }), 50));
        drawer.setDrawingTool(Tool::eraser());
        gesture(drawer, line(f.fromPage(0, { 5, 5 }), f.fromPage(0, { 395, 295 }), 50));
        drawer.setDrawingTool(Tool::lasso());
        gesture(drawer,
            { f.fromPage(0, { 1, 1 }), f.fromPage(0, { 399, 1 }), f.fromPage(0, { 399, 299 }),
                f.fromPage(0, { 1, 299 }) });
        QVERIFY(drawer.selectedAnnotations().empty() || drawer.selectedAnnotations() == std::vector { bad[5] });
        drawer.clearLassoSelection();
        for (std::size_t i = 0; i < bad.size(); ++i) {
            if (i == 5)
                continue; // usable: the stroke eraser and the lasso may take it
            QCOMPARE(bad[i]->page(), page);
            QVERIFY(bad[i]->paths() == paths[i]);
            const QRectF b = bad[i]->bounds();
            auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
            QVERIFY(same(b.x(), bounds[i].x()) && same(b.y(), bounds[i].y()) && same(b.width(), bounds[i].width())
                && same(b.height(), bounds[i].height()));
        }
        QVERIFY(bad[5]->paths().empty() || bad[5]->paths() == paths[5]);

        // Written all the same (however a number that large is spelled out), the file opens and
        // holds nothing unusable that would load.
        add(QRectF(1e300, -1e300, 10, 10), polyline({ { 0, 0 }, { 10, 10 } }), 2);
        const stdfs::path written = file(QStringLiteral("memory-written.pdf"));
        QString error;
        QVERIFY2(f.document->write(written, &error), qPrintable(error));
        auto reopened = PDFDocument::open(written);
        QVERIFY(reopened);
        for (const auto& a : reopened->page(0)->annotations())
            QVERIFY(ink::isUsableRect(a->bounds()));
    }
};

QTEST_GUILESS_MAIN(TestInkStorage)
#include "test_inkstorage.moc"
