#pragma once

// Documents for the viewer's tests: pages of chosen size, crop box and rotation holding lines of
// Helvetica text set in any of the four directions, and pixel checks on pages drawn by MuPDF and by
// Poppler.

#include "../platform/PdfTestSupport.h"
#include "platform/pdf/PDFDocument.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

namespace viewertest {

using namespace pdftest;

// A line of text: its start (page points), its text and the direction it runs in (quarter turns
// counter-clockwise from +x, as a page shows it before its own rotation).
struct TextLine {
    double x;
    double y;
    QByteArray text;
    int quarterTurns = 0;
};

struct PageSpec {
    QByteArray mediaBox = "0 0 612 792";
    QByteArray cropBox; // none when empty
    int rotate = 0;
    std::vector<TextLine> lines;
    int fontSize = 12;
};

inline QByteArray textLines(const std::vector<TextLine>& lines, int fontSize)
{
    static const char* const matrices[] = { "1 0 0 1", "0 1 -1 0", "-1 0 0 -1", "0 -1 1 0" };
    QByteArray content = "BT /F1 " + QByteArray::number(fontSize) + " Tf\n";
    for (const TextLine& line : lines)
        content += QByteArray(matrices[line.quarterTurns & 3]) + ' ' + QByteArray::number(line.x) + ' '
            + QByteArray::number(line.y) + " Tm (" + line.text + ") Tj\n";
    return content + "ET\n";
}

inline QByteArray documentOf(const std::vector<PageSpec>& pages)
{
    std::vector<QByteArray> objects = { "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>" };
    QByteArray kids;
    for (const PageSpec& page : pages) {
        const int number = int(objects.size()) + 1;
        kids += QByteArray::number(number) + " 0 R ";
        QByteArray dict = "<< /Type /Page /Parent 2 0 R /MediaBox [" + page.mediaBox + "]";
        if (!page.cropBox.isEmpty())
            dict += " /CropBox [" + page.cropBox + "]";
        if (page.rotate)
            dict += " /Rotate " + QByteArray::number(page.rotate);
        dict += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(number + 1) + " 0 R >>";
        objects.push_back(dict);
        objects.push_back(stream("", textLines(page.lines, page.fontSize)));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(pages.size())) + " >>";
    return buildPdf(objects);
}

// Three lines on a Letter page and two on a second one.
inline QByteArray proseDocument()
{
    return documentOf({
        { "0 0 612 792", {}, 0,
            { { 72, 700, "Alpha beta gamma delta" }, { 72, 680, "epsilon zeta eta theta" },
                { 72, 660, "iota kappa lambda mu" } } },
        { "0 0 612 792", {}, 0, { { 72, 700, "nu xi omicron pi" }, { 72, 680, "rho sigma tau upsilon" } } },
    });
}

// The bounding box, in pixels, of the pixels of image that pass test; null when none does.
inline QRect pixelBounds(const QImage& image, const std::function<bool(QColor)>& test)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixelColor(x, y)))
                bounds = bounds.united(QRect(x, y, 1, 1));
        }
    }
    return bounds;
}

inline bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 90 && c.blue() < 90;
}

inline bool isYellow(QColor c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 90;
}

// Whether two rectangles of pixels match within tolerance pixels on every edge.
inline bool closeRects(const QRect& a, const QRect& b, int tolerance = 2)
{
    return !a.isNull() && !b.isNull() && std::abs(a.left() - b.left()) <= tolerance
        && std::abs(a.right() - b.right()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
        && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// Runs the event loop until condition holds or timeoutMs pass; whether it holds.
inline bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets every turn already posted to the main queue run (and those they post, a few levels deep).
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace viewertest

namespace viewertest {

// Page `page` (from 1) of the file drawn by Poppler at 72 dpi, its crop box as a reader shows it.
inline QImage popplerRenderCropped(const stdfs::path& path, int page, const QString& scratchFolder)
{
    const QString prefix = scratchFolder + QStringLiteral("/poppler");
    const QString number = QString::number(page);
    QFile::remove(prefix + QStringLiteral(".png"));
    if (run(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-cropbox"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                QString::fromStdString(path.string()), prefix })
            .isNull())
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

// Pixels drawn by MuPDF as a picture.
inline QImage imageOf(const sheaf::PDFPixels& pixels)
{
    if (pixels.isNull())
        return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.rgb.constData()), pixels.width, pixels.height, pixels.width * 3,
        QImage::Format_RGB888)
        .copy();
}

// The bounding box of the pixels that differ (by more than a trace) between two pictures of the
// same size; null when none does.
inline QRect changedPixels(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return {};
    QRect bounds;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60)
                bounds = bounds.united(QRect(x, y, 1, 1));
        }
    }
    return bounds;
}

} // namespace viewertest
