// Annotations in memory and in files: loading what other programs wrote, writing ours as standard
// annotations (checked with qpdf and drawn by Poppler), incremental updates and their fallbacks,
// and the documents whose owner does not allow annotations.

#include "FileSizeLimit.h"
#include "PdfTestSupport.h"
#include "platform/fs/FileSystem.h"
#include "platform/pdf/PDFDocument.h"

#include <QPainterPath>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;
using namespace pdftest;

namespace {

const stdfs::path sharedPdf = stdfs::path(SHEAF_SHARED_FIXTURES) / "pdf";

bool fuzzyEqual(double a, double b, double tolerance = 0.01)
{
    return std::abs(a - b) <= tolerance;
}

bool sameRect(const QRectF& a, const QRectF& b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width())
        && fuzzyEqual(a.height(), b.height());
}

bool sameColor(const QColor& a, const QColor& b)
{
    return fuzzyEqual(a.redF(), b.redF()) && fuzzyEqual(a.greenF(), b.greenF()) && fuzzyEqual(a.blueF(), b.blueF())
        && fuzzyEqual(a.alphaF(), b.alphaF());
}

// A path as the connected polylines it draws.
std::vector<QPolygonF> polylines(const QPainterPath& path)
{
    std::vector<QPolygonF> lines;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        if (!lines.empty() && lines.back().last() == polygon.first())
            lines.back() += polygon.mid(1);
        else
            lines.push_back(polygon);
    }
    return lines;
}

QString describe(const std::vector<QPainterPath>& paths)
{
    QString text;
    for (const QPainterPath& path : paths) {
        for (const QPolygonF& line : polylines(path)) {
            text += QLatin1Char('[');
            for (QPointF p : line)
                text += QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
            text += QLatin1Char(']');
        }
        text += QLatin1Char('|');
    }
    return text;
}

bool samePaths(const std::vector<QPainterPath>& a, const std::vector<QPainterPath>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto la = polylines(a[i]);
        const auto lb = polylines(b[i]);
        if (la.size() != lb.size())
            return false;
        for (std::size_t k = 0; k < la.size(); ++k) {
            if (la[k].size() != lb[k].size())
                return false;
            for (int p = 0; p < la[k].size(); ++p) {
                if (!fuzzyEqual(la[k][p].x(), lb[k][p].x()) || !fuzzyEqual(la[k][p].y(), lb[k][p].y()))
                    return false;
            }
        }
    }
    return true;
}

// A stroke as the ink engine makes it: a chain of two-point pieces through the points.
QPainterPath chain(const std::vector<QPointF>& points)
{
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
        path.moveTo(points[i]);
    }
    return path;
}

std::shared_ptr<PDFAnnotation> ink(QRectF bounds, QColor color, double width, std::vector<QPainterPath> paths)
{
    auto annotation = std::make_shared<PDFAnnotation>(bounds, PDFAnnotationSubtype::ink);
    annotation->setColor(color);
    annotation->setBorder(PDFBorder { width });
    for (const auto& path : paths)
        annotation->addBezierPath(path);
    return annotation;
}

std::shared_ptr<PDFAnnotation> markup(QRectF bounds, QLatin1String subtype)
{
    auto annotation = std::make_shared<PDFAnnotation>(bounds, subtype);
    annotation->setColor(*markupColor(subtype));
    return annotation;
}

// Left half red, right half blue, the bottom row transparent.
QImage signaturePicture()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    for (int x = 0; x < 40; ++x)
        image.setPixel(x, 19, qRgba(0, 0, 0, 0));
    return image;
}

struct Expected {
    QString type;
    QRectF bounds;
    QColor color;
    double border;
    std::vector<QPainterPath> paths;
    bool picture;
};

Expected expect(const PDFAnnotation& a)
{
    return { a.type(), a.bounds(), a.color(), a.border() ? a.border()->lineWidth : -1, a.paths(),
        dynamic_cast<const PDFImageAnnotation*>(&a) != nullptr };
}

void compareAnnotations(
    const std::vector<std::shared_ptr<PDFAnnotation>>& actual, const std::vector<Expected>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const PDFAnnotation& a = *actual[i];
        const Expected& e = expected[i];
        const QString at = QStringLiteral("annotation %1 (%2)").arg(i).arg(e.type);
        QCOMPARE(a.type(), e.type);
        QVERIFY2(sameRect(a.bounds(), e.bounds),
            qPrintable(at
                + QStringLiteral(" bounds %1,%2 %3x%4")
                      .arg(a.bounds().x())
                      .arg(a.bounds().y())
                      .arg(a.bounds().width())
                      .arg(a.bounds().height())));
        QVERIFY2(sameColor(a.color(), e.color),
            qPrintable(at + QStringLiteral(" colour ") + a.color().name(QColor::HexArgb)));
        QVERIFY2(fuzzyEqual(a.border() ? a.border()->lineWidth : -1, e.border), qPrintable(at));
        QVERIFY2(samePaths(a.paths(), e.paths),
            qPrintable(at + QStringLiteral(": ") + describe(a.paths()) + QStringLiteral(" != ") + describe(e.paths)));
        QCOMPARE(dynamic_cast<const PDFImageAnnotation*>(&a) != nullptr, e.picture);
    }
}

// Pixels of an image inside a page rectangle (page points, 1 pixel a point, page height h) that
// satisfy test.
int countPixels(const QImage& image, const QRectF& pageRect, double h, const std::function<bool(QColor)>& test)
{
    int count = 0;
    const QRect area
        = QRectF(pageRect.left(), h - pageRect.bottom(), pageRect.width(), pageRect.height()).toAlignedRect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && test(image.pixelColor(x, y)))
                ++count;
    return count;
}

bool reddish(QColor c)
{
    return c.red() > 180 && c.green() < 170 && c.blue() < 170;
}
bool greenish(QColor c)
{
    return c.green() > 100 && c.red() < 100 && c.blue() < 100;
}
bool bluish(QColor c)
{
    return c.blue() > 180 && c.red() < 100 && c.green() < 100;
}
bool yellowish(QColor c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 120;
}
bool blackish(QColor c)
{
    return c.red() < 80 && c.green() < 80 && c.blue() < 80;
}

QByteArray showObject(const stdfs::path& path, int number)
{
    return run(QStringLiteral("qpdf"),
        { QStringLiteral("--show-object=%1").arg(number), QString::fromStdString(path.string()) }, { 0, 3 });
}

bool references(const QByteArray& object, int number)
{
    return QRegularExpression(QStringLiteral("(^|[^0-9])%1 0 R").arg(number))
        .match(QString::fromLatin1(object))
        .hasMatch();
}

} // namespace

class TestPdfAnnotations : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    stdfs::path dir() const { return stdfs::path(m_home.path().toStdString()); }

    stdfs::path foreignFile(const char* name)
    {
        const stdfs::path path = dir() / name;
        writeFile(path, foreignDocument());
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    // Ink and highlight written by another program become objects with what the file says; the
    // link, the square, the note and the pop-ups are not ours.
    void loadsForeignAnnotations()
    {
        auto doc = PDFDocument::open(foreignFile("foreign.pdf"));
        QVERIFY(doc);
        QVERIFY(doc->allowsCommenting());
        PDFPage* page = doc->page(0);
        QVERIFY(page);
        QCOMPARE(page->document(), doc.get());
        QCOMPARE(page->index(), 0);
        const auto& annotations = page->annotations();
        QCOMPARE(annotations.size(), std::size_t(2));

        const PDFAnnotation& stroke = *annotations[0];
        QCOMPARE(stroke.type(), QStringLiteral("Ink"));
        QVERIFY(isAnnotationOfSubtype(stroke, PDFAnnotationSubtype::ink));
        QCOMPARE(stroke.bounds(), QRectF(100, 100, 100, 50));
        QVERIFY(sameColor(stroke.color(), QColor::fromRgbF(0, 0, 1, 0.5)));
        QCOMPARE(stroke.border()->lineWidth, 3.0);
        QCOMPARE(stroke.page(), page);
        QPainterPath expected;
        expected.moveTo(10, 10);
        expected.lineTo(50, 40);
        expected.lineTo(90, 10);
        QVERIFY(samePaths(stroke.paths(), { expected }));

        const PDFAnnotation& highlight = *annotations[1];
        QCOMPARE(highlight.type(), QStringLiteral("Highlight"));
        QCOMPARE(highlight.bounds(), QRectF(72, 695, 78, 17));
        QVERIFY(sameColor(highlight.color(), QColor::fromRgbF(1, 1, 0, 1)));
        QCOMPARE(highlight.quadrilateralPoints().size(), std::size_t(1));
        QCOMPARE(highlight.quadrilateralPoints()[0][0], QPointF(0, 17)); // upper left, relative to the bounds

        QVERIFY(doc->page(1)->annotations().empty());
        QVERIFY(!doc->page(2));
        QVERIFY(!doc->page(-1));
    }

    void annotationsOfAPage()
    {
        auto doc = PDFDocument::open(foreignFile("page.pdf"));
        PDFPage* first = doc->page(0);
        PDFPage* second = doc->page(1);
        auto a = markup(QRectF(10, 10, 100, 100), PDFAnnotationSubtype::highlight);
        auto b = markup(QRectF(50, 50, 100, 100), PDFAnnotationSubtype::underline);
        first->addAnnotation(a);
        first->addAnnotation(b);
        QCOMPARE(first->annotationAtPoint(QPointF(60, 60)), b); // the topmost
        QCOMPARE(first->annotationAtPoint(QPointF(20, 20)), a);
        QCOMPARE(first->annotationAtPoint(QPointF(110, 110)), b); // edges count
        QCOMPARE(first->annotationAtPoint(QPointF(150, 100)), b);
        QVERIFY(!first->annotationAtPoint(QPointF(5, 5)));

        const auto before = first->changeCount();
        second->addAnnotation(b); // leaves the first page
        QCOMPARE(b->page(), second);
        QCOMPARE(first->annotations().size(), std::size_t(3));
        QCOMPARE(second->annotations().back(), b);
        QVERIFY(first->changeCount() > before);
        first->removeAnnotation(a);
        QVERIFY(!a->page());
        QCOMPARE(first->annotations().size(), std::size_t(2));
        first->removeAnnotation(a); // not there: nothing happens
        QCOMPARE(first->annotations().size(), std::size_t(2));

        QPainterPath p1;
        p1.moveTo(0, 0);
        p1.lineTo(1, 1);
        QPainterPath p2 = p1;
        p2.lineTo(2, 0);
        a->addBezierPath(p1);
        a->addBezierPath(p2);
        QVERIFY(a->removeBezierPath(p1));
        QVERIFY(!a->removeBezierPath(p1));
        QCOMPARE(a->paths().size(), std::size_t(1));
        QCOMPARE(markupColor(PDFAnnotationSubtype::strikeOut), std::optional<QColor>(QColor::fromRgbF(0, 0, 0, 1)));
        QVERIFY(!markupColor(PDFAnnotationSubtype::ink));
    }

    void imageAnnotationSize()
    {
        PDFImageAnnotation signature(signaturePicture(), QRectF(100, 200, 40, 20));
        QVERIFY(signature.isSelected());
        QCOMPARE(signature.type(), QStringLiteral("Ink"));
        signature.setBounds(QRectF(100, 200, 50, 30));
        QCOMPARE(signature.size(), QSizeF(50, 30)); // first read: from the bounds at that moment
        signature.setSize(QSizeF(100, 60));
        QCOMPARE(signature.bounds(), QRectF(75, 185, 100, 60)); // same centre
        signature.setSelected(false);
        signature.setSize(QSizeF(10, 10));
        QCOMPARE(signature.size(), QSizeF(10, 10));
        QCOMPARE(signature.bounds(), QRectF(75, 185, 100, 60));
        QCOMPARE(signature.originalBounds(), QRectF(100, 200, 40, 20));
    }

    // The edge case of reopening: every annotation of the four subtypes comes back with its
    // colour, border width, bounds and paths, and a placed signature with its picture; the search
    // outline never reaches the file; every other annotation is left as it was.
    void writtenAnnotationsReopen()
    {
        const stdfs::path path = foreignFile("roundtrip.pdf");
        const QByteArray original = readFile(path);
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        // Drawing the page makes MuPDF synthesize the square's missing appearance: that stays out of
        // the file.
        QVERIFY(!doc->renderPage(0, 0.5).isNull());
        auto foreignInk = page->annotations()[0];
        auto foreignHighlight = page->annotations()[1];

        foreignInk->setBounds(foreignInk->bounds().translated(10, 5));
        page->removeAnnotation(foreignHighlight);
        // A horizontal stroke: bounds of zero height.
        page->addAnnotation(ink(QRectF(300, 500, 100, 0), QColor::fromRgbF(1, 0, 0, 0.6), 4,
            { chain({ QPointF(0, 0), QPointF(50, 0), QPointF(100, 0) }) }));
        page->addAnnotation(ink(QRectF(200, 400, 80, 40), QColor(0, 160, 0), 2,
            { chain({ QPointF(0, 0), QPointF(20, 30), QPointF(40, 0) }),
                chain({ QPointF(60, 10), QPointF(80, 40) }) }));
        // Bounds larger than the paths, as after a pixel erase.
        page->addAnnotation(
            ink(QRectF(350, 200, 100, 50), QColor(0, 0, 0), 1, { chain({ QPointF(10, 10), QPointF(30, 20) }) }));
        page->addAnnotation(markup(QRectF(72, 677, 100, 14), PDFAnnotationSubtype::highlight));
        page->addAnnotation(markup(QRectF(72, 657, 60, 14), PDFAnnotationSubtype::underline));
        page->addAnnotation(markup(QRectF(150, 657, 40, 14), PDFAnnotationSubtype::strikeOut));
        auto signature = std::make_shared<PDFImageAnnotation>(signaturePicture(), QRectF(400, 100, 80, 40));
        page->addAnnotation(signature);
        signature->setSelected(false);
        const auto quick = doc->findString(QStringLiteral("quick"));
        QCOMPARE(quick.size(), std::size_t(1));
        page->addAnnotation(std::make_shared<SearchAnnotation>(quick[0]));

        std::vector<Expected> expected;
        for (const auto& a : page->annotations())
            if (a->isWrittenToFile())
                expected.push_back(expect(*a));
        QCOMPARE(expected.size(), std::size_t(8));

        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::incremental);
        const QByteArray written = readFile(path);
        QVERIFY(written.startsWith(original)); // an update appended to the original bytes
        const QByteArray update = written.mid(original.size());
        for (int untouched : { 5, 10, 11, 12, 13, 14 })
            QVERIFY2(!update.contains("\n" + QByteArray::number(untouched) + " 0 obj"),
                qPrintable(QString::number(untouched)));
        QVERIFY(update.contains("\n8 0 obj")); // the changed ink, under its own number
        QVERIFY(qpdfCheck(path));

        // The page keeps the others, drops the removed highlight and its pop-up.
        const QByteArray pageObject = showObject(path, 3);
        for (int kept : { 8, 10, 11, 12, 13 })
            QVERIFY2(references(pageObject, kept), pageObject.constData());
        QVERIFY2(!references(pageObject, 9) && !references(pageObject, 14), pageObject.constData());

        auto reopened = PDFDocument::open(path);
        QVERIFY(reopened);
        compareAnnotations(reopened->page(0)->annotations(), expected);
        const auto picture = std::dynamic_pointer_cast<PDFImageAnnotation>(reopened->page(0)->annotations()[7]);
        QVERIFY(picture);
        QVERIFY(!picture->isSelected());
        QCOMPARE(picture->image().size(), QSize(40, 20));
        QVERIFY(reddish(picture->image().pixelColor(5, 5)));
        QVERIFY(bluish(picture->image().pixelColor(35, 5)));
        QCOMPARE(picture->image().pixelColor(5, 19).alpha(), 0);

        // Another reader draws them.
        QTemporaryDir scratch;
        const QImage poppler = popplerRender(path, 1, scratch);
        QCOMPARE(poppler.size(), QSize(612, 792));
        QVERIFY(countPixels(poppler, QRectF(300, 498, 100, 4), 792, reddish) > 150);
        QVERIFY(countPixels(poppler, QRectF(200, 400, 80, 40), 792, greenish) > 40);
        QVERIFY(countPixels(poppler, QRectF(72, 677, 100, 14), 792, yellowish) > 500);
        QVERIFY(countPixels(poppler, QRectF(72, 657, 60, 2), 792, reddish) > 50);
        QVERIFY(countPixels(poppler, QRectF(150, 663, 40, 2), 792, blackish) > 40);
        QVERIFY(countPixels(poppler, QRectF(402, 105, 36, 33), 792, reddish) > 800);
        QVERIFY(countPixels(poppler, QRectF(442, 105, 36, 33), 792, bluish) > 800);
        QVERIFY(countPixels(poppler, QRectF(110, 105, 100, 50), 792, bluish)
                + countPixels(poppler, QRectF(110, 105, 100, 50), 792,
                    [](QColor c) { return c.blue() > 200 && c.red() < 200 && c.red() > 60; })
            > 50); // the moved foreign stroke, half transparent blue
        QCOMPARE(countPixels(poppler, QRectF(72, 696, 78, 15), 792, yellowish), 0); // removed highlight
        QCOMPARE(countPixels(poppler, quick[0].boundsForPage(page), 792, bluish), 0); // no search outline

        // Edits after the write go into a second update of the same file.
        const QByteArray first = readFile(path);
        page->annotations()[1]->setColor(QColor(0, 0, 255));
        expected[1].color = QColor(0, 0, 255);
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::incremental);
        QVERIFY(readFile(path).startsWith(first));
        QVERIFY(qpdfCheck(path));
        compareAnnotations(PDFDocument::open(path)->page(0)->annotations(), expected);
        // Nothing changed since: a plain copy.
        const QByteArray second = readFile(path);
        QVERIFY(doc->write(dir() / "copy.pdf", &error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::copy);
        QCOMPARE(readFile(dir() / "copy.pdf"), second);
    }

    // A stroke written into a copy elsewhere (an update of the copy) stays whole in the document:
    // its own file, written next, holds it too, and so does a full rewrite after that.
    void inkWrittenElsewhereThenHome()
    {
        const stdfs::path path = foreignFile("elsewhere.pdf");
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        page->addAnnotation(ink(QRectF(100, 100, 80, 40), QColor(0, 0, 255), 3,
            { chain({ QPointF(0, 0), QPointF(40.25, 40), QPointF(80, 0.5) }), chain({ QPointF(10, 30), QPointF(20, 35) }) }));
        std::vector<Expected> expected;
        for (const auto& a : page->annotations())
            expected.push_back(expect(*a));
        QString error;
        const stdfs::path copy = dir() / "elsewhere-copy.pdf";
        QVERIFY2(doc->write(copy, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::incremental);
        QVERIFY(qpdfCheck(copy));
        compareAnnotations(PDFDocument::open(copy)->page(0)->annotations(), expected);

        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::incremental);
        QVERIFY(qpdfCheck(path));
        compareAnnotations(PDFDocument::open(path)->page(0)->annotations(), expected);

        page->annotations().back()->setColor(QColor(255, 0, 0));
        expected.back().color = QColor(255, 0, 0);
        doc->setPrefersFullRewrite(true);
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::full);
        QVERIFY(qpdfCheck(path));
        compareAnnotations(PDFDocument::open(path)->page(0)->annotations(), expected);
    }

    // A write that fails after the new strokes were stored (its folder is missing) leaves them in
    // the document: the next write puts them into the file, as an update and in full.
    void inkKeptAfterAFailedWrite()
    {
        const stdfs::path path = foreignFile("failed-write.pdf");
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        page->addAnnotation(ink(QRectF(100, 100, 80, 40), QColor(0, 128, 0, 128), 6,
            { chain({ QPointF(0, 0), QPointF(40, 40), QPointF(80, 0) }) }));
        std::vector<Expected> expected;
        for (const auto& a : page->annotations())
            expected.push_back(expect(*a));
        const auto before = readFile(path);
        QString error;
        QVERIFY(!doc->write(dir() / "missing" / "failed-write.pdf", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), before);

        const stdfs::path copy = dir() / "failed-write-copy.pdf";
        QVERIFY2(doc->write(copy, &error), qPrintable(error));
        QVERIFY(qpdfCheck(copy));
        compareAnnotations(PDFDocument::open(copy)->page(0)->annotations(), expected);

        page->addAnnotation(ink(QRectF(300, 300, 50, 50), QColor(0, 0, 0), 2,
            { chain({ QPointF(0, 0), QPointF(50, 50) }) }));
        expected.push_back(expect(*page->annotations().back()));
        doc->setPrefersFullRewrite(true);
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::full);
        QVERIFY(qpdfCheck(path));
        compareAnnotations(PDFDocument::open(path)->page(0)->annotations(), expected);
    }

    // A damaged page's Annots holding what is no annotation (an empty name, a number) keeps the
    // page readable with its annotations when they are written, as an update and in full.
    void strayAnnotsEntriesLeftOut_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("update") << false;
        QTest::newRow("full") << true;
    }

    void strayAnnotsEntriesLeftOut()
    {
        QFETCH(bool, full);
        const stdfs::path path = dir() / (full ? "stray-full.pdf" : "stray-update.pdf");
        QVERIFY(writeFile(path,
            buildPdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>"
                " /Contents 5 0 R /Annots [6 0 R / 3 0 R 42] >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                stream("", textContent({ { 72, 700, "Hello world" } })),
                "<< /Type /Annot /Subtype /Ink /Rect [100 100 200 150] /InkList [[110 110 150 140 190 110]]"
                " /C [0 0 1] /BS << /W 3 >> /F 4 >>",
            })));
        auto doc = PDFDocument::open(path);
        doc->setPrefersFullRewrite(full);
        PDFPage* page = doc->page(0);
        page->addAnnotation(ink(QRectF(300, 300, 50, 50), QColor(255, 0, 0), 2, { chain({ QPointF(0, 0), QPointF(50, 50) }) }));
        std::vector<Expected> expected;
        for (const auto& a : page->annotations())
            expected.push_back(expect(*a));
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), full ? PDFWriteMode::full : PDFWriteMode::incremental);
        QVERIFY(qpdfCheck(path));
        auto reopened = PDFDocument::open(path);
        compareAnnotations(reopened->page(0)->annotations(), expected);
        QCOMPARE(reopened->findString(QStringLiteral("Hello")).size(), std::size_t(1));
    }

    // A page that MuPDF's own writer would write so that it no longer reads (an empty name before a
    // reference, on a page the edit does not touch) fails the full write, and the file stays as it
    // was.
    void fullWriteThatLosesAPageFails()
    {
        const stdfs::path path = dir() / "loses-a-page.pdf";
        QVERIFY(writeFile(path,
            buildPdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
                " /Contents 6 0 R >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Annots [/ 4 0 R] >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                stream("", textContent({ { 72, 700, "Hello world" } })),
            })));
        const QByteArray before = readFile(path);
        auto doc = PDFDocument::open(path);
        doc->setPrefersFullRewrite(true);
        doc->page(0)->addAnnotation(
            ink(QRectF(300, 300, 50, 50), QColor(255, 0, 0), 2, { chain({ QPointF(0, 0), QPointF(50, 50) }) }));
        QString error;
        QVERIFY(!doc->write(path, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), before);
    }

    // A damaged file that MuPDF repairs after the annotations were read (page 2's content is not
    // where the cross-references say) then reads the highlight's number from a later copy of it:
    // the highlight is written as it was read and is shown, not the copy. When the repair also
    // reads another page tree, whose first page is another object, the annotations go onto that
    // page: the one the document now shows first, not the object read before, which no page tree
    // holds any longer.
    void annotationsReadBeforeARepairWrittenAsRead_data()
    {
        QTest::addColumn<bool>("anotherTree");
        QTest::newRow("same pages") << false;
        QTest::newRow("another page tree") << true;
    }
    void annotationsReadBeforeARepairWrittenAsRead()
    {
        QFETCH(bool, anotherTree);
        QByteArray pdf = "%PDF-1.7\n";
        std::vector<qsizetype> offsets;
        auto add = [&](const QByteArray& object) {
            offsets.push_back(pdf.size());
            pdf += QByteArray::number(qulonglong(offsets.size())) + " 0 obj\n" + object + "\nendobj\n";
        };
        add("<< /Type /Catalog /Pages 2 0 R >>");
        add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
        add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>");
        add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >>"
            " /Contents 6 0 R >>");
        add("<< /Type /Annot /Subtype /Highlight /Rect [72 695 150 712] /QuadPoints [72 712 150 712 72 695 150 695]"
            " /C [1 1 0] /F 4 >>");
        add(stream("", textContent({ { 72, 700, "zebra" } })));
        add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        offsets[5] += 3; // page 2's content is not where the cross-references say
        // A later copy of the highlight, elsewhere on the page, that only a repair reads.
        pdf += "5 0 obj\n<< /Type /Annot /Subtype /Highlight /Rect [300 300 400 320]"
               " /QuadPoints [300 320 400 320 300 300 400 300] /C [1 1 0] /F 4 >>\nendobj\n";
        if (anotherTree)
            pdf += "9 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                   "2 0 obj\n<< /Type /Pages /Kids [9 0 R 4 0 R] /Count 2 >>\nendobj\n";
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 8\n0000000000 65535 f\r\n";
        for (qsizetype offset : offsets)
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
        pdf += "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        const stdfs::path path = dir() / "repaired-later.pdf";
        QVERIFY(writeFile(path, pdf));

        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        QCOMPARE(page->annotations().size(), std::size_t(1));
        QVERIFY(sameRect(page->annotations().front()->bounds(), QRectF(72, 695, 78, 17)));
        QVERIFY(!doc->renderPage(1, 0.25).isNull()); // page 2 drawn: the repair
        page->addAnnotation(
            ink(QRectF(300, 500, 50, 50), QColor(255, 0, 0), 2, { chain({ QPointF(0, 0), QPointF(50, 50) }) }));
        std::vector<Expected> expected;
        for (const auto& a : page->annotations())
            expected.push_back(expect(*a));
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::full);
        QVERIFY(qpdfCheck(path));
        compareAnnotations(PDFDocument::open(path)->page(0)->annotations(), expected);
    }

    // A document that was only read (pages drawn, text read, annotations loaded) or that only
    // carries a search outline is written as an exact copy.
    void unchangedDocumentIsCopied()
    {
        const stdfs::path path = foreignFile("unchanged.pdf");
        auto doc = PDFDocument::open(path);
        QVERIFY(!doc->renderPage(0, 0.5).isNull());
        QVERIFY(!doc->page(0)->selectionForAll().isEmpty());
        doc->page(0)->annotations();
        const auto matches = doc->findString(QStringLiteral("fox"));
        QCOMPARE(matches.size(), std::size_t(1));
        doc->page(0)->addAnnotation(std::make_shared<SearchAnnotation>(matches[0]));
        const stdfs::path copy = dir() / "unchanged-copy.pdf";
        QVERIFY(doc->write(copy));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::copy);
        QCOMPARE(readFile(copy), readFile(path));
    }

    // Files that cannot take an update are written in full, with the same result for the
    // annotations; so is every file when full rewrites are asked for.
    void fullRewrites_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("broken cross-references") << "repaired";
        QTest::newRow("asked for") << "full";
        QTest::newRow("cross-reference stream") << "objstm";
    }

    void fullRewrites()
    {
        QFETCH(QString, kind);
        const stdfs::path path = dir() / ("rewrite-" + kind.toStdString() + ".pdf");
        QByteArray bytes = foreignDocument();
        if (kind == QLatin1String("repaired")) {
            bytes.replace("startxref\n", "startxref\n9"); // points nowhere: MuPDF rebuilds the table
            QVERIFY(writeFile(path, bytes));
        } else if (kind == QLatin1String("objstm")) {
            const stdfs::path plain = dir() / "plain.pdf";
            QVERIFY(writeFile(plain, bytes));
            QVERIFY(!run(QStringLiteral("qpdf"),
                { QStringLiteral("--object-streams=generate"), QString::fromStdString(plain.string()),
                    QString::fromStdString(path.string()) })
                         .isNull());
        } else {
            QVERIFY(writeFile(path, bytes));
        }
        const QByteArray original = readFile(path);
        auto doc = PDFDocument::open(path);
        QVERIFY(doc);
        if (kind == QLatin1String("full"))
            doc->setPrefersFullRewrite(true);
        PDFPage* page = doc->page(0);
        QCOMPARE(page->annotations().size(), std::size_t(2));
        page->annotations()[0]->setColor(QColor(255, 0, 0)); // the foreign ink: replaced in place
        page->addAnnotation(
            ink(QRectF(300, 300, 50, 50), QColor(0, 128, 0), 2, { chain({ QPointF(0, 0), QPointF(50, 50) }) }));
        std::vector<Expected> expected;
        for (const auto& a : page->annotations())
            expected.push_back(expect(*a));
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        const PDFWriteMode mode = kind == QLatin1String("objstm") ? PDFWriteMode::incremental : PDFWriteMode::full;
        QCOMPARE(doc->lastWriteMode(), mode);
        QCOMPARE(readFile(path).startsWith(original), mode == PDFWriteMode::incremental);
        QVERIFY(qpdfCheck(path));
        compareAnnotations(PDFDocument::open(path)->page(0)->annotations(), expected);

        // The document read its new file again: the next edit is stored right.
        page->removeAnnotation(page->annotations()[1]);
        expected.erase(expected.begin() + 1);
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        compareAnnotations(PDFDocument::open(path)->page(0)->annotations(), expected);
        QCOMPARE(PDFDocument::open(path)->pageCount(), 2);
    }

    // Pages far apart edited at once (an update that changes objects all over the file): the
    // update's cross-reference section stays a few subsections (restating unchanged entries between
    // changed ones, from a table or from object streams), and every reader reads the file.
    void updateOfPagesFarApart_data()
    {
        QTest::addColumn<bool>("objectStreams");
        QTest::newRow("cross-reference table") << false;
        QTest::newRow("cross-reference stream") << true;
    }

    void updateOfPagesFarApart()
    {
        QFETCH(bool, objectStreams);
        const stdfs::path path = dir() / (objectStreams ? "apart-objstm.pdf" : "apart.pdf");
        const stdfs::path plain = dir() / "apart-plain.pdf";
        QVERIFY(writeFile(objectStreams ? plain : path, textDocument(120)));
        if (objectStreams)
            QVERIFY(!run(QStringLiteral("qpdf"),
                { QStringLiteral("--object-streams=generate"), QString::fromStdString(plain.string()),
                    QString::fromStdString(path.string()) })
                         .isNull());
        const QByteArray original = readFile(path);
        auto doc = PDFDocument::open(path);
        std::vector<std::vector<Expected>> expected(std::size_t(doc->pageCount()));
        for (int i = 0; i < doc->pageCount(); i += 3) {
            PDFPage* page = doc->page(i);
            page->addAnnotation(ink(QRectF(100 + i, 200, 60, 40), QColor(0, 0, 200), 3,
                { chain({ QPointF(0, 0), QPointF(30.123456, 40), QPointF(60, 0.5) }) }));
            expected[std::size_t(i)].push_back(expect(*page->annotations().back()));
        }
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::incremental);
        const QByteArray written = readFile(path);
        QVERIFY(written.startsWith(original));
        if (!objectStreams) {
            const QByteArray update = written.mid(original.size());
            const QByteArray table = update.mid(update.indexOf("\nxref\n"));
            const auto subsections
                = QRegularExpression(QStringLiteral("\n\\d+ \\d+\n")).globalMatch(QString::fromLatin1(table));
            int count = 0;
            for (auto it = subsections; it.hasNext(); it.next())
                ++count;
            QVERIFY2(count <= 32, qPrintable(QString::number(count)));
        }
        QVERIFY(qpdfCheck(path));
        auto reopened = PDFDocument::open(path);
        QCOMPARE(reopened->pageCount(), 120);
        for (int i = 0; i < reopened->pageCount(); ++i)
            compareAnnotations(reopened->page(i)->annotations(), expected[std::size_t(i)]);

        // The next update, appended to that one, reads as well.
        doc->page(60)->removeAnnotation(doc->page(60)->annotations()[0]);
        expected[60].clear();
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        reopened = PDFDocument::open(path);
        for (int i = 0; i < reopened->pageCount(); ++i)
            compareAnnotations(reopened->page(i)->annotations(), expected[std::size_t(i)]);
    }

    // A damaged file that MuPDF repairs only while the annotations are stored, losing objects it
    // had read before: the unchanged annotations are made anew instead of referring to nothing.
    void documentRepairedWhileOpen()
    {
        const stdfs::path path = dir() / "repaired-while-open.pdf";
        std::error_code ec;
        QVERIFY(fs::copyNoReplace(stdfs::path(SHEAF_TEST_FIXTURES) / "pdf" / "repaired-while-open.pdf", path, ec));
        auto doc = PDFDocument::open(path);
        QVERIFY(doc);
        PDFPage* page = doc->page(0);
        const std::size_t loaded = page->annotations().size();
        QCOMPARE(loaded, std::size_t(25));
        page->annotations().front()->setBounds(QRectF(1, 2, 3, 4));
        page->addAnnotation(
            ink(QRectF(10, 10, 20, 20), QColor(255, 0, 0), 1, { chain({ QPointF(0, 0), QPointF(20, 20) }) }));
        std::vector<Expected> expected;
        for (const auto& a : page->annotations())
            expected.push_back(expect(*a));
        const stdfs::path copy = dir() / "repaired-copy.pdf";
        QString error;
        QVERIFY2(doc->write(copy, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::full);
        QVERIFY(qpdfCheck(copy));
        compareAnnotations(PDFDocument::open(copy)->page(0)->annotations(), expected);
    }

    // A damaged trailer names an object that is no encryption dictionary: MuPDF reads the file
    // unencrypted, and writes it unencrypted too (keeping the entry would make it unreadable).
    void damagedEncryptEntry()
    {
        const stdfs::path path = dir() / "bogus-encrypt-entry.pdf";
        std::error_code ec;
        QVERIFY(fs::copyNoReplace(stdfs::path(SHEAF_TEST_FIXTURES) / "pdf" / "bogus-encrypt-entry.pdf", path, ec));
        auto doc = PDFDocument::open(path);
        QVERIFY(doc);
        QCOMPARE(doc->pageCount(), 1);
        doc->page(0)->addAnnotation(
            ink(QRectF(10, 10, 20, 20), QColor(255, 0, 0), 1, { chain({ QPointF(0, 0), QPointF(20, 20) }) }));
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::full);
        auto reopened = PDFDocument::open(path);
        QVERIFY(reopened);
        QCOMPARE(reopened->pageCount(), 1);
        QCOMPARE(reopened->page(0)->annotations().size(), std::size_t(1));
    }

    void newDocumentWithAnnotations()
    {
        auto doc = PDFDocument::createEmpty();
        QImage white(200, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(doc->insertPage(*PDFPage::fromImage(white), 0));
        PDFPage* page = doc->page(0);
        QVERIFY(page && page->annotations().empty());
        page->addAnnotation(
            ink(QRectF(20, 20, 100, 50), QColor(255, 0, 0), 5, { chain({ QPointF(0, 0), QPointF(100, 50) }) }));
        const stdfs::path path = dir() / "new.pdf";
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QCOMPARE(doc->lastWriteMode(), PDFWriteMode::full);
        QVERIFY(qpdfCheck(path));
        auto reopened = PDFDocument::open(path);
        QCOMPARE(reopened->page(0)->annotations().size(), std::size_t(1));
        QTemporaryDir scratch;
        const QImage poppler = popplerRender(path, 1, scratch);
        QVERIFY(reddish(poppler.pixelColor(70, 100 - 45)));
    }

    // The owner withheld the annotate permission: the document opens for reading and annotation
    // edits are never stored.
    void ownerRestrictedDocument()
    {
        const stdfs::path path = dir() / "restricted.pdf";
        std::error_code ec;
        QVERIFY(fs::copyNoReplace(sharedPdf / "qpdf_enc-XI-R6_V5_O_master.pdf", path, ec));
        const QByteArray original = readFile(path);
        auto doc = PDFDocument::open(path);
        QVERIFY(doc);
        QVERIFY(doc->isEncrypted());
        QVERIFY(!doc->allowsCommenting());
        QVERIFY(!doc->renderPage(0, 0.25).isNull());
        QVERIFY(doc->write(path)); // nothing to store: the same bytes
        QCOMPARE(readFile(path), original);
        doc->page(0)->addAnnotation(markup(QRectF(10, 10, 50, 10), PDFAnnotationSubtype::highlight));
        QString error;
        QVERIFY(!doc->write(path, &error));
        QVERIFY(error.contains(QStringLiteral("annotations")));
        QCOMPARE(readFile(path), original);
    }

    void failedUpdateLeavesFileAndWritesLater()
    {
        QTemporaryDir folder;
        const stdfs::path root(folder.path().toStdString());
        const stdfs::path path = root / "doc.pdf";
        QVERIFY(writeFile(path, foreignDocument()));
        const QByteArray original = readFile(path);
        auto doc = PDFDocument::open(path);
        doc->page(0)->addAnnotation(
            ink(QRectF(10, 10, 50, 50), QColor(0, 0, 0), 1, { chain({ QPointF(0, 0), QPointF(50, 50) }) }));
        QString error;
        {
            FileSizeLimit limit(std::size_t(original.size()) + 64);
            QVERIFY(!doc->write(path, &error));
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), original);
        QCOMPARE(fs::listDirectory(root).size(), std::size_t(1)); // no temporary file left
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        QCOMPARE(PDFDocument::open(path)->page(0)->annotations().size(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(TestPdfAnnotations)
#include "test_pdfannotations.moc"
