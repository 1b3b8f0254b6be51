// A signature on a page: where it is placed and how big it shows (on turned and cropped pages
// too), the size slider's bounds, the picture annotation's sizing, and the file written for every
// reader: MuPDF and Poppler draw it upright where it was placed, qpdf finds nothing wrong, and
// Sheaf reads it back as a picture annotation that can be removed.

#include "../platform/PdfTestSupport.h"
#include "SignatureTestSupport.h"

#include "signatures/SignaturePicture.h"
#include "signatures/SignaturePlacement.h"
#include "signatures/SignatureSizeSlider.h"

#include <cmath>
#include <limits>

using namespace sheaf;
using namespace signaturetest;
using namespace pdftest;

namespace {

// One blank page with the given boxes and rotation.
QByteArray pageDocument(const QByteArray& mediaBox, const QByteArray& cropBox, int rotation)
{
    QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "]";
    if (!cropBox.isEmpty())
        page += " /CropBox [" + cropBox + "]";
    page += " /Rotate " + QByteArray::number(rotation) + " /Contents 4 0 R >>";
    return buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
        stream("", "") });
}

// An L: a bar down the left side and one along the bottom, 215 x 115 points over its bounds.
Signature lSignature()
{
    Drawing drawing;
    drawing.append(penStroke({ { 10, 10 }, { 10, 110 } }));
    drawing.append(penStroke({ { 10, 110 }, { 210, 110 } }));
    return Signature { makeSignatureId(), drawing };
}

bool isInk(QColor c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

QImage fromPixels(const PDFPixels& pixels)
{
    return QImage(reinterpret_cast<const uchar*>(pixels.rgb.constData()), pixels.width, pixels.height,
        pixels.width * 3, QImage::Format_RGB888)
        .copy();
}

double inkShare(const QImage& image, const QRect& area)
{
    int ink = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            ++all;
            ink += isInk(image.pixelColor(x, y));
        }
    return all ? double(ink) / all : 0;
}

QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixelColor(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Whether two pictures show the same: the same size, and every pixel's premultiplied samples within
// one of each other.
bool samePicture(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (std::abs(qAlpha(p[col]) - qAlpha(q[col])) > 1 || std::abs(qRed(p[col]) - qRed(q[col])) > 1
                || std::abs(qGreen(p[col]) - qGreen(q[col])) > 1 || std::abs(qBlue(p[col]) - qBlue(q[col])) > 1)
                return false;
        }
    }
    return true;
}

// Whether two pictures of the same drawing, drawn by different rasterizers, show the same: the same
// size, and their samples apart by little on average and by much only along the edges of lines.
bool alikePictures(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size() || x.isNull())
        return false;
    double sum = 0;
    qint64 far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({ std::abs(qAlpha(p[col]) - qAlpha(q[col])), std::abs(qRed(p[col]) - qRed(q[col])),
                std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col])) });
            sum += d;
            far += d > 96;
        }
    }
    const double pixels = double(x.width()) * x.height();
    const bool alike = sum / pixels < 3 && double(far) / pixels < 0.01;
    if (!alike)
        qWarning("pictures apart by %.3f on average, %.4f of the pixels by more than 96", sum / pixels,
            double(far) / pixels);
    return alike;
}

// The L shows upright over shown (the page as seen, one pixel a point): ink fills the box, the
// left bar and the bottom bar are there, and the upper right is empty.
void checkUprightL(const QImage& image, const QRectF& shown, const char* reader)
{
    const QRect box = inkBox(image);
    const QString at = QStringLiteral("%1: ink at %2,%3 %4x%5, placed at %6,%7 %8x%9")
                           .arg(reader)
                           .arg(box.x())
                           .arg(box.y())
                           .arg(box.width())
                           .arg(box.height())
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height());
    QVERIFY2(std::abs(box.left() - shown.left()) <= 2 && std::abs(box.top() - shown.top()) <= 2
            && std::abs(box.right() + 1 - shown.right()) <= 2 && std::abs(box.bottom() + 1 - shown.bottom()) <= 2,
        qPrintable(at));
    const QRect s = shown.toRect();
    QVERIFY2(inkShare(image, QRect(s.left() + 3, s.top() + 10, 9, s.height() - 20)) > 0.9, qPrintable(at));
    QVERIFY2(inkShare(image, QRect(s.left() + 20, s.bottom() - 11, s.width() - 30, 8)) > 0.9, qPrintable(at));
    QVERIFY2(inkShare(image, QRect(s.left() + 35, s.top() + 5, s.width() - 45, s.height() - 35)) == 0, qPrintable(at));
}

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    stdfs::path writeDocument(const QString& name, const QByteArray& bytes)
    {
        const stdfs::path path = (m_dir.path() + QLatin1Char('/') + name).toStdString();
        if (!writeFile(path, bytes))
            return {};
        return path;
    }

private slots:
    // A 200 x 80 drawing on a 612 x 792 page lands with its lower-left corner in the middle of
    // the page, and the slider at 100 makes it 100 x 40 around the same centre.
    void placeAndSize()
    {
        const stdfs::path path = writeDocument("plain.pdf", pageDocument("0 0 612 792", "", 0));
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        const QRectF bounds = signaturePlacementBounds(*page, PDFDisplayBox::cropBox, QSizeF(200, 80));
        QCOMPARE(bounds, QRectF(306, 396, 200, 80));
        Drawing drawing;
        drawing.append(penStroke({ { 7.5, 7.5 }, { 192.5, 72.5 } }));
        QCOMPARE(drawing.bounds().size(), QSizeF(200, 80));
        auto annotation = makeSignatureAnnotation(Signature { makeSignatureId(), drawing }, bounds, 4);
        page->addAnnotation(annotation);
        QVERIFY(annotation->isSelected());
        QCOMPARE(annotation->image().size(), QSize(800, 320));
        QCOMPARE(shownSignatureWidth(*annotation), 200.0);
        QCOMPARE(maxSignatureWidth(page, PDFDisplayBox::cropBox), 612.0);
        QCOMPARE(maxSignatureWidth(nullptr, PDFDisplayBox::cropBox), 720.0);

        setShownSignatureWidth(*annotation, 100);
        QCOMPARE(annotation->bounds(), QRectF(356, 416, 100, 40));
        QCOMPARE(annotation->size(), QSizeF(100, 40));

        // Dragged (the bounds set anew), then sized: around the centre of where it is now.
        annotation->setBounds(QRectF(10, 20, 100, 40));
        setShownSignatureWidth(*annotation, 200);
        QCOMPARE(annotation->bounds(), QRectF(-40, 0, 200, 80));

        // Once placed, a size change no longer moves it; reading the size of a new annotation takes
        // its bounds.
        annotation->setSelected(false);
        setShownSignatureWidth(*annotation, 50);
        QCOMPARE(annotation->bounds(), QRectF(-40, 0, 200, 80));
        QCOMPARE(annotation->size(), QSizeF(50, 20));
        PDFImageAnnotation fresh(QImage(4, 2, QImage::Format_ARGB32), QRectF(1, 2, 30, 40));
        fresh.setBounds(QRectF(1, 2, 60, 10));
        QCOMPARE(fresh.size(), QSizeF(60, 10));
    }

    // Placement on turned and cropped pages, seen as the user sees the page: the signature keeps
    // its shape upright, its lower-left corner sits in the middle of the visible box, and one that
    // would not fit is scaled down or moved back inside.
    void placementAsSeen_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QByteArray>("cropBox");
        QTest::addColumn<QSizeF>("drawing");
        QTest::addColumn<QRectF>("expected"); // as seen: origin at the upper left of the box
        for (int rotation : { 0, 90, 180, 270 }) {
            const bool quarter = rotation % 180 != 0;
            const QSizeF seen = quarter ? QSizeF(700, 500) : QSizeF(500, 700);
            const QByteArray name = QByteArray::number(rotation);
            QTest::newRow(name + " fits") << rotation << QByteArray("50 60 550 760") << QSizeF(200, 80)
                                          << QRectF(seen.width() / 2, seen.height() / 2 - 80, 200, 80);
            // Wider than the room right of the middle: moved left to end at the edge.
            QTest::newRow(name + " moved") << rotation << QByteArray("50 60 550 760") << QSizeF(400, 100)
                                           << QRectF(seen.width() - 400, seen.height() / 2 - 100, 400, 100);
            // Wider than the page: scaled down to its width, and moved back inside.
            const double scale = seen.width() / 1000;
            QTest::newRow(name + " scaled") << rotation << QByteArray("50 60 550 760") << QSizeF(1000, 300)
                                            << QRectF(0, seen.height() / 2 - 300 * scale, seen.width(), 300 * scale);
        }
    }
    void placementAsSeen()
    {
        QFETCH(int, rotation);
        QFETCH(QByteArray, cropBox);
        QFETCH(QSizeF, drawing);
        QFETCH(QRectF, expected);
        const stdfs::path path = writeDocument("turned.pdf", pageDocument("0 0 612 792", cropBox, rotation));
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        QCOMPARE(page->rotation(), rotation);
        const QRectF bounds = signaturePlacementBounds(*page, PDFDisplayBox::cropBox, drawing);
        const QRectF seen = page->transformForBox(PDFDisplayBox::cropBox).mapRect(bounds);
        QVERIFY2(std::abs(seen.x() - expected.x()) < 1e-6 && std::abs(seen.y() - expected.y()) < 1e-6
                && std::abs(seen.width() - expected.width()) < 1e-6
                && std::abs(seen.height() - expected.height()) < 1e-6,
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height())));
        QVERIFY(page->boundsForBox(PDFDisplayBox::cropBox).contains(bounds));

        auto annotation = std::make_shared<PDFImageAnnotation>(QImage(2, 2, QImage::Format_ARGB32), bounds);
        page->addAnnotation(annotation);
        QCOMPARE(shownSignatureWidth(*annotation), expected.width());
        QCOMPARE(maxSignatureWidth(page, PDFDisplayBox::cropBox), rotation % 180 ? 700.0 : 500.0);
        setShownSignatureWidth(*annotation, expected.width() / 2);
        const QRectF half = page->transformForBox(PDFDisplayBox::cropBox).mapRect(annotation->bounds());
        QVERIFY(std::abs(half.width() - expected.width() / 2) < 1e-6);
        QVERIFY(std::abs(half.height() - expected.height() / 2) < 1e-6);
        QVERIFY((half.center() - seen.center()).manhattanLength() < 1e-6);

        // Centred at a point, as sheaf-cli's sign places it.
        const QRectF centred = signatureBoundsCentredAt(*page, QPointF(300, 400), 120, drawing);
        QCOMPARE(centred.center(), QPointF(300, 400));
        const QRectF centredSeen = page->transformForBox(PDFDisplayBox::cropBox).mapRect(centred);
        QVERIFY(std::abs(centredSeen.width() - 120) < 1e-6);
        QVERIFY(std::abs(centredSeen.height() - 120 * drawing.height() / drawing.width()) < 1e-6);
    }

    // Dragged onto a page turned a quarter further, the signature keeps the size it shows at.
    void movedAcrossTurnedPages()
    {
        const QByteArray bytes = buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 >>" });
        auto doc = PDFDocument::open(writeDocument("two.pdf", bytes));
        auto annotation
            = std::make_shared<PDFImageAnnotation>(QImage(2, 2, QImage::Format_ARGB32), QRectF(100, 100, 200, 80));
        doc->page(0)->addAnnotation(annotation);
        const QRectF moved = movedSignatureBounds(*annotation, *doc->page(1), QPointF(300, 300));
        QCOMPARE(moved, QRectF(260, 200, 80, 200));
        QCOMPARE(movedSignatureBounds(*annotation, *doc->page(0), QPointF(300, 300)), QRectF(200, 260, 200, 80));
        doc->page(1)->addAnnotation(annotation);
        annotation->setBounds(moved);
        QCOMPARE(shownSignatureWidth(*annotation), 200.0);
    }

    // The slider never leaves its bounds, whatever is written to it.
    void sliderBounds_data()
    {
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<double>("initial");
        QTest::addColumn<double>("written");
        QTest::addColumn<double>("initialValue");
        QTest::addColumn<double>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("inside") << 5.0 << 612.0 << 200.0 << 100.0 << 200.0 << 100.0;
        QTest::newRow("below") << 5.0 << 612.0 << 200.0 << 1.0 << 200.0 << 5.0;
        QTest::newRow("above") << 5.0 << 612.0 << 200.0 << 900.0 << 200.0 << 612.0;
        QTest::newRow("drawing wider than the page") << 5.0 << 612.0 << 800.0 << 610.0 << 612.0 << 610.0;
        QTest::newRow("infinite") << 5.0 << 612.0 << 200.0 << inf << 200.0 << 612.0;
        QTest::newRow("minus infinite") << 5.0 << 612.0 << 200.0 << -inf << 200.0 << 5.0;
        QTest::newRow("not a number") << 5.0 << 612.0 << nan << nan << 5.0 << 5.0;
        QTest::newRow("page narrower than the minimum") << 5.0 << 3.0 << 4.0 << 9.0 << 5.0 << 5.0;
    }
    void sliderBounds()
    {
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        QFETCH(double, initial);
        QFETCH(double, written);
        QFETCH(double, initialValue);
        QFETCH(double, value);
        SignatureSizeSlider slider(minValue, maxValue, initial);
        QCOMPARE(slider.value(), initialValue);
        QVERIFY(slider.maxValue() >= slider.minValue());
        slider.setValue(written);
        QCOMPARE(slider.value(), value);
        QVERIFY(slider.value() >= slider.minValue() && slider.value() <= slider.maxValue());
    }

    // Written for every reader: on each rotation, with the crop box away from the origin, MuPDF
    // and Poppler draw the placed signature upright where it was placed (as Sheaf draws it before
    // writing); qpdf finds nothing wrong; reopened, it is a picture annotation again, and removing
    // it there leaves the page blank.
    void writtenForEveryReader_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QByteArray>("cropBox");
        for (int rotation : { 0, 90, 180, 270 }) {
            QTest::newRow(QByteArray::number(rotation)) << rotation << QByteArray();
            QTest::newRow(QByteArray::number(rotation) + " cropped") << rotation << QByteArray("50 60 550 760");
        }
    }
    void writtenForEveryReader()
    {
        QFETCH(int, rotation);
        QFETCH(QByteArray, cropBox);
        const stdfs::path path = writeDocument("signed.pdf", pageDocument("0 0 612 792", cropBox, rotation));
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        const Signature signature = lSignature();
        QCOMPARE(signature.drawing.bounds().size(), QSizeF(215, 115));
        const QRectF bounds = signaturePlacementBounds(*page, PDFDisplayBox::cropBox, signature.drawing.bounds().size());
        const QRectF shown = page->transformForBox(PDFDisplayBox::cropBox).mapRect(bounds);
        auto annotation = makeSignatureAnnotation(signature, bounds);
        page->addAnnotation(annotation);

        // Sheaf's own drawing, while placing (the frame, in the accent colour, is not ink).
        checkUprightL(doc->renderPage(0, 1.0), shown, "Sheaf while placing");
        annotation->setSelected(false);
        checkUprightL(doc->renderPage(0, 1.0), shown, "Sheaf");

        QString error;
        const auto before = stdfs::file_size(path);
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        // The drawing goes in as its lines: no picture, a few hundred bytes.
        QVERIFY2(stdfs::file_size(path) - before < 3'000, qPrintable(QString::number(stdfs::file_size(path) - before)));
        QVERIFY(!readFile(path).contains("/Image"));
        QTemporaryDir scratch;
        const QImage poppler = popplerRender(path, 1, scratch, true);
        QCOMPARE(QSizeF(poppler.size()), QSizeF(page->width(), page->height()));
        checkUprightL(poppler, shown, "Poppler");
        auto reopened = PDFDocument::open(path);
        checkUprightL(fromPixels(reopened->renderPagePixels(0, 1.0)), shown, "MuPDF");

        // Read back: a picture annotation, no longer being placed, where it was written.
        const auto& annotations = reopened->page(0)->annotations();
        QCOMPARE(annotations.size(), std::size_t(1));
        auto picture = std::dynamic_pointer_cast<PDFImageAnnotation>(annotations[0]);
        QVERIFY(picture);
        QVERIFY(!picture->isSelected());
        QCOMPARE(picture->type(), QStringLiteral("Ink"));
        QVERIFY(std::abs(picture->bounds().x() - bounds.x()) < 1e-3 && std::abs(picture->bounds().y() - bounds.y()) < 1e-3
            && std::abs(picture->bounds().width() - bounds.width()) < 1e-3
            && std::abs(picture->bounds().height() - bounds.height()) < 1e-3);
        // Its picture is drawn from the lines, two pixels a point: the drawing's own picture.
        QCOMPARE(picture->image().size(), QSize(430, 230));
        QVERIFY(alikePictures(picture->image(), signaturePicture(signature.drawing, 2.0)));
        checkUprightL(reopened->renderPage(0, 1.0), shown, "Sheaf reopened");

        // Moved there and made smaller, it goes on as the lines it was, moved and scaled with it:
        // still no picture in the file.
        QRectF moved(0, 0, bounds.width() * 0.8, bounds.height() * 0.8);
        moved.moveCenter(page->boundsForBox(PDFDisplayBox::cropBox).center());
        picture->setBounds(moved);
        const QRectF movedShown = page->transformForBox(PDFDisplayBox::cropBox).mapRect(moved);
        QVERIFY2(reopened->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        QVERIFY(!readFile(path).contains("/Image"));
        checkUprightL(popplerRender(path, 1, scratch, true), movedShown, "Poppler, moved");
        reopened = PDFDocument::open(path);
        checkUprightL(fromPixels(reopened->renderPagePixels(0, 1.0)), movedShown, "MuPDF, moved");
        // And again, back where it was: mapped from where it is, not from where it was read.
        picture = std::dynamic_pointer_cast<PDFImageAnnotation>(reopened->page(0)->annotations().at(0));
        QVERIFY(picture);
        picture->setBounds(bounds);
        QVERIFY2(reopened->write(path, &error), qPrintable(error));
        checkUprightL(popplerRender(path, 1, scratch, true), shown, "Poppler, moved back");
        reopened = PDFDocument::open(path);
        picture = std::dynamic_pointer_cast<PDFImageAnnotation>(reopened->page(0)->annotations().at(0));
        QVERIFY(picture);
        QVERIFY(alikePictures(picture->image(), signaturePicture(signature.drawing, 2.0)));

        reopened->page(0)->removeAnnotation(picture);
        QVERIFY2(reopened->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        QCOMPARE(inkBox(popplerRender(path, 1, scratch, true)), QRect());
        QVERIFY(PDFDocument::open(path)->page(0)->annotations().empty());
    }

    // Every ink that draws as a plain line goes in as lines and shows in every reader as Sheaf drew
    // it: an opaque and a translucent pen (crossing itself), a marker, a marker's square dot and a
    // pen's round dot, on a turned page. A pencil, whose grain no line shows, goes in as its picture.
    void linesOfEveryInk_data()
    {
        QTest::addColumn<bool>("pencil");
        QTest::newRow("pen and marker") << false;
        QTest::newRow("with a pencil") << true;
    }
    void linesOfEveryInk()
    {
        QFETCH(bool, pencil);
        auto stroke = [](InkType type, QColor color, double width, std::vector<QPointF> points) {
            Stroke s = penStroke(points, width);
            s.ink = Ink { type, color };
            return s;
        };
        Drawing drawing;
        drawing.append(stroke(InkType::pen, Qt::black, 6, { { 10, 10 }, { 60, 90 }, { 110, 10 }, { 160, 90 } }));
        drawing.append(stroke(InkType::pen, QColor(0, 0, 255, 128), 10,
            { { 20, 50 }, { 180, 50 }, { 150, 20 }, { 120, 80 }, { 100, 20 } }));
        drawing.append(stroke(InkType::marker, QColor(255, 200, 0), 12, { { 10, 70 }, { 190, 75 } }));
        drawing.append(stroke(InkType::marker, QColor(255, 0, 0), 12, { { 150, 85 }, { 150, 85 } }));
        drawing.append(stroke(InkType::pen, QColor(0, 128, 0), 10, { { 30, 85 } }));
        if (pencil)
            drawing.append(stroke(InkType::pencil, Qt::darkGray, 8, { { 20, 20 }, { 190, 30 } }));
        const Signature signature { makeSignatureId(), drawing };

        const stdfs::path path = writeDocument("inks.pdf", pageDocument("0 0 612 792", "", 90));
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        const QRectF bounds = signaturePlacementBounds(*page, PDFDisplayBox::cropBox, drawing.bounds().size());
        const QRect shown = page->transformForBox(PDFDisplayBox::cropBox).mapRect(bounds).toAlignedRect();
        auto annotation = makeSignatureAnnotation(signature, bounds, 2.0);
        annotation->setSelected(false);
        page->addAnnotation(annotation);
        const QImage sheaf = doc->renderPage(0, 2.0).copy(QRect(shown.topLeft() * 2, shown.size() * 2));
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        QCOMPARE(readFile(path).contains("/Image"), pencil);

        QTemporaryDir scratch;
        const QImage poppler = popplerRender(path, 1, scratch, true);
        auto reopened = PDFDocument::open(path);
        const QImage mupdf = fromPixels(reopened->renderPagePixels(0, 1.0));
        const QImage sheafShown = sheaf.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (pencil) {
            // A turned picture Poppler places and samples its own way: the dark ink lands within
            // a pixel of where Sheaf draws it. Lines it draws as Sheaf does.
            const QRect a = inkBox(poppler.copy(shown));
            const QRect b = inkBox(sheafShown);
            QVERIFY2(!b.isEmpty() && std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
                    && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1,
                qPrintable(QStringLiteral("%1,%2 %3x%4").arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())));
        } else {
            QVERIFY(alikePictures(poppler.copy(shown), sheafShown));
        }
        QVERIFY(alikePictures(mupdf.copy(shown), sheafShown));

        const auto& annotations = reopened->page(0)->annotations();
        QCOMPARE(annotations.size(), std::size_t(1));
        auto picture = std::dynamic_pointer_cast<PDFImageAnnotation>(annotations[0]);
        QVERIFY(picture);
        if (pencil)
            QVERIFY(samePicture(picture->image(), annotation->image()));
        else
            QVERIFY(alikePictures(picture->image(), signaturePicture(drawing, 2.0)));
    }

    // A signature placed by an earlier version of Sheaf (its picture's full colour plane under a
    // soft mask of the same size) still shows in every reader, reads back as a picture and can be
    // removed.
    void earlierPictureFormReadsBack()
    {
        // An L in 40 x 20 pixels over 80 x 40 points at (100, 100): a left bar 8 pixels wide, a
        // bottom bar 7 pixels high.
        QByteArray color(40 * 20, '\0');
        QByteArray alpha(40 * 20, '\0');
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                alpha[y * 40 + x] = (x < 8 || y >= 13) ? char(255) : '\0';
        const QByteArray image = "/Type /XObject /Subtype /Image /Width 40 /Height 20 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8";
        const stdfs::path path = writeDocument("earlier.pdf",
            buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>",
                stream("", ""),
                "<< /Type /Annot /Subtype /Ink /Rect [100 100 180 140] /F 4 /C [0 0 0] /CA 1 /AP << /N 6 0 R >> >>",
                stream(
                    "/Type /XObject /Subtype /Form /BBox [100 100 180 140] /Resources << /XObject << /Im0 7 0 R >> >>",
                    "q 80 0 0 40 100 100 cm /Im0 Do Q"),
                stream(image + " /SMask 8 0 R", color), stream(image, alpha) }));
        QTemporaryDir scratch;
        const QRect expected(100, 652, 80, 40); // the annotation as seen, one pixel a point
        auto near = [&](const QRect& box) {
            return std::abs(box.left() - expected.left()) <= 1 && std::abs(box.top() - expected.top()) <= 1
                && std::abs(box.right() - expected.right()) <= 1 && std::abs(box.bottom() - expected.bottom()) <= 1;
        };
        QVERIFY(near(inkBox(popplerRender(path, 1, scratch, true))));

        auto doc = PDFDocument::open(path);
        QVERIFY(near(inkBox(doc->renderPage(0, 1.0))));
        const auto& annotations = doc->page(0)->annotations();
        QCOMPARE(annotations.size(), std::size_t(1));
        auto picture = std::dynamic_pointer_cast<PDFImageAnnotation>(annotations[0]);
        QVERIFY(picture);
        QCOMPARE(picture->image().size(), QSize(40, 20));
        QCOMPARE(qAlpha(picture->image().pixel(2, 2)), 255); // the left bar
        QCOMPARE(qAlpha(picture->image().pixel(30, 2)), 0); // the upper right, empty
        QCOMPARE(picture->image().pixel(30, 18), qRgba(0, 0, 0, 255)); // the bottom bar, black

        doc->page(0)->removeAnnotation(picture);
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        QVERIFY(qpdfCheck(path));
        QCOMPARE(inkBox(popplerRender(path, 1, scratch, true)), QRect());
        QVERIFY(PDFDocument::open(path)->page(0)->annotations().empty());
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
