/*
 * Qt test suite for the PDF layer: PDFDocument and PDFPage for opening, creating, writing and
 * rendering documents, and pdfPageCount for counting pages in a file on disk. Malformed and
 * encrypted fixtures from a shared folder must open, be refused, or yield no pages, and every
 * later call on them must return. Documents built from generated two-colour images go through
 * write and open, and their page sizes and pixel colours are checked. All cases share one
 * temporary directory that initTestCase sets as SHEAF_HOME before the other slots run. Other cases
 * cover writing over a document's own file, failed writes, files that are not regular documents,
 * and use from several threads.
 */
#include "FileSizeLimit.h"
#include "platform/fs/FileSystem.h"
#include "platform/pdf/PDFDocument.h"

#include <atomic>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sheaf;
namespace stdfs = std::filesystem;

namespace {

// The fixture folder comes from the SHEAF_SHARED_FIXTURES build macro.
const stdfs::path sharedPdf = stdfs::path(SHEAF_SHARED_FIXTURES) / "pdf";

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const stdfs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On failure, QVERIFY and QCOMPARE return only from this helper; the failure is still recorded for
// the calling test.
void writeBytes(const stdfs::path& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Left half red, right half blue.
QImage twoColourImage(int width, int height)
{
    // The blue half starts at column width / 2, rounded down. For a width of 5, columns 0–1 are
    // red and 2–4 are blue; for a width of 300, columns 0–149 are red and 150–299 are blue.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

// A document of `pages` image pages written to path through this layer.
bool makeDocument(const stdfs::path& path, int pages, QSize size = QSize(120, 80))
{
    // Every page is a copy of the same PDFPage inserted at index i, so pages are appended in
    // order. Returns false at the first failure and then writes nothing.
    auto doc = PDFDocument::createEmpty();
    auto page = PDFPage::fromImage(twoColourImage(size.width(), size.height()));
    if (!doc || !page)
        return false;
    for (int i = 0; i < pages; ++i)
        if (!doc->insertPage(*page, i))
            return false;
    return doc->write(path);
}

// Each channel may differ by up to 8. For example, a red channel of 120 matches an expected 127,
// but 119 does not.
bool near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 8 && std::abs(qGreen(actual) - qGreen(expected)) <= 8
        && std::abs(qBlue(actual) - qBlue(expected)) <= 8;
}

} // namespace

class TestPdf : public QObject {
    Q_OBJECT

private:
    // The shared home directory for all test slots, alive as long as the test object.
    QTemporaryDir m_home;
    stdfs::path dir() const { return stdfs::path(m_home.path().toStdString()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Any later layer code that reads SHEAF_HOME sees this directory, because initTestCase
        // runs before every other slot.
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    // In the opens column, -1 accepts either outcome, but an opened document must then report the
    // row's page count of 0.
    void hostileFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("opens"); // 1 opens, 0 refused, -1 either (then with no pages)
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("encrypted");

        QTest::newRow("no header") << "qpdf_bad1.pdf" << 0 << 0 << false;
        QTest::newRow("fuzzed 23 bytes") << "qpdf_issue-335b.pdf" << 0 << 0 << false;
        QTest::newRow("xref reconstruction loop") << "qpdf_issue-100.pdf" << -1 << 0 << false;
        QTest::newRow("deeply nested arrays") << "qpdf_issue-146.pdf" << -1 << 0 << false;
        QTest::newRow("broken xref stream") << "qpdf_issue-106.pdf" << 1 << 1 << false;
        QTest::newRow("xref Prev loop") << "qpdf_issue-149.pdf" << 1 << 1 << false;
        QTest::newRow("page tree loop") << "qpdf_pages-loop.pdf" << 1 << 1 << false;
        QTest::newRow("outline loop") << "qpdf_outlines-with-loop.pdf" << 1 << 30 << false;
        // Its page tree sits in encrypted object streams: no pages can be counted without the password.
        QTest::newRow("AES-256 user password") << "qpdf_enc-XI-R6_V5_U_view_O_master.pdf" << 1 << 0 << true;
        QTest::newRow("AES-256 owner password only") << "qpdf_enc-XI-R6_V5_O_master.pdf" << 1 << 30 << true;
        QTest::newRow("RC4 40-bit user password") << "qpdf_encrypted-40-bit-R3.pdf" << 1 << 1 << true;
    }

    // Each fixture must open or be refused as its row says. An opened document must then report
    // the expected page count, encryption flag, URL and size. Reading, drawing, finding and
    // writing on it must all return.
    void hostileFixtures()
    {
        QFETCH(QString, file);
        QFETCH(int, opens);
        QFETCH(int, pages);
        QFETCH(bool, encrypted);
        const stdfs::path path = sharedPdf / file.toStdString();
        QVERIFY(stdfs::exists(path));

        auto doc = PDFDocument::open(path);
        // For opens == -1 neither check applies, and only the checks inside if (doc) run.
        if (opens == 0)
            QVERIFY(!doc);
        if (opens == 1)
            QVERIFY(doc);
        if (doc) {
            QCOMPARE(doc->pageCount(), pages);
            QCOMPARE(doc->isEncrypted(), encrypted);
            QCOMPARE(doc->documentURL(), path);
            // dataSize must equal the file's size on disk.
            QCOMPARE(doc->dataSize(), std::optional<std::uint64_t>(stdfs::file_size(path)));
            // Reading the first page must terminate, whatever the page tree looks like.
            if (pages > 0 && !encrypted)
                QVERIFY(!doc->pageSize(0).isEmpty());
            // So must loading its annotations and text, drawing it, a find and a write.
            if (pages > 0) {
                (void)doc->page(0)->annotations();
                (void)doc->page(0)->selectionForAll();
                (void)doc->renderPage(0, 0.25);
            }
            (void)doc->findString(QStringLiteral("a"));
            // A write of a hostile document may fail. Only a successful copy is checked, and it is
            // removed so the next row starts without it.
            const stdfs::path copy = dir() / "hostile-copy.pdf";
            if (doc->write(copy)) {
                QCOMPARE(pdfPageCount(copy), pages);
                stdfs::remove(copy);
            }
        }
        // The standalone page count must agree with the opened document, and must be 0 where
        // opening was refused.
        QCOMPARE(pdfPageCount(path), doc ? pages : 0);
    }

    void imageDocumentRoundTrip()
    {
        auto doc = PDFDocument::createEmpty();
        QVERIFY(doc);
        QCOMPARE(doc->pageCount(), 0);
        QVERIFY(!doc->isEncrypted());
        // A document not read from disk has an empty URL.
        QVERIFY(doc->documentURL().empty());

        auto wide = PDFPage::fromImage(twoColourImage(300, 200));
        auto tall = PDFPage::fromImage(twoColourImage(50, 90));
        QVERIFY(wide && tall);
        QCOMPARE(wide->width(), 300.0);
        QCOMPARE(wide->height(), 200.0);
        QVERIFY(doc->insertPage(*wide, 0));
        // Traced order of the four inserts: [wide], then [tall, wide], then [tall, wide, wide],
        // then [tall, tall, wide, wide]. The size checks below follow this order.
        QVERIFY(doc->insertPage(*tall, 0)); // before the first
        QVERIFY(doc->insertPage(*wide, 99)); // clamped: appended
        QVERIFY(doc->insertPage(*tall, -5)); // clamped: first
        QCOMPARE(doc->pageCount(), 4);

        const stdfs::path path = dir() / "roundtrip.pdf";
        QString error;
        QVERIFY2(doc->write(path, &error), qPrintable(error));
        // After a write, dataSize matches the written file.
        QCOMPARE(doc->dataSize(), std::optional<std::uint64_t>(stdfs::file_size(path)));

        auto reopened = PDFDocument::open(path);
        QVERIFY(reopened);
        QCOMPARE(reopened->pageCount(), 4);
        QVERIFY(!reopened->isEncrypted());
        QCOMPARE(reopened->pageSize(0), QSizeF(50, 90));
        QCOMPARE(reopened->pageSize(1), QSizeF(50, 90));
        QCOMPARE(reopened->pageSize(2), QSizeF(300, 200));
        QCOMPARE(reopened->pageSize(3), QSizeF(300, 200));
        // Indices outside 0–3 give an empty size.
        QVERIFY(reopened->pageSize(4).isEmpty());
        QVERIFY(reopened->pageSize(-1).isEmpty());
        QVERIFY(reopened->renderPage(4).isNull());
        QVERIFY(reopened->renderPage(2, 100).isNull()); // 30000 x 20000 pixels: refused
        // Rendered pixel size is the page size in points times the scale: 300×0.5 by 200×0.5 gives
        // 150×100.
        QCOMPARE(reopened->renderPage(2, 0.5).size(), QSize(150, 100));
        QCOMPARE(pdfPageCount(path), 4);

        // The picture covers the page: red on the left, blue on the right, nothing white around it.
        const QImage rendered = reopened->renderPage(2);
        QCOMPARE(rendered.size(), QSize(300, 200));
        // Sample points stay a few pixels away from the colour split at column 150 and from the
        // edges.
        for (QPoint p : { QPoint(1, 1), QPoint(100, 100), QPoint(148, 198) })
            QVERIFY2(near(rendered.pixel(p), qRgb(255, 0, 0)), qPrintable(QString::number(rendered.pixel(p), 16)));
        for (QPoint p : { QPoint(152, 1), QPoint(298, 198) })
            QVERIFY2(near(rendered.pixel(p), qRgb(0, 0, 255)), qPrintable(QString::number(rendered.pixel(p), 16)));
    }

    void imageFormats_data()
    {
        QTest::addColumn<QImage>("image");
        // The data rows cover padded rows, grayscale, full and partial transparency, and an alpha
        // format that is fully opaque.
        QTest::addColumn<QRgb>("expected"); // colour at the centre, drawn on white

        QImage odd(33, 17, QImage::Format_RGB888); // rows padded to 4 bytes
        odd.fill(QColor(10, 200, 30));
        QTest::newRow("RGB888, padded rows") << odd << qRgb(10, 200, 30);

        QImage gray(21, 21, QImage::Format_Grayscale8);
        gray.fill(QColor(128, 128, 128));
        QTest::newRow("grayscale") << gray << qRgb(128, 128, 128);

        QImage clear(40, 40, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        // A fully transparent image leaves the white background, so the centre reads white.
        QTest::newRow("fully transparent") << clear << qRgb(255, 255, 255);

        QImage half(40, 40, QImage::Format_ARGB32);
        half.fill(QColor(0, 0, 0, 128));
        // Alpha 128 of black over white: 255 − 128 = 127 in each channel.
        QTest::newRow("half transparent black") << half << qRgb(127, 127, 127);

        QImage opaqueAlpha(40, 40, QImage::Format_ARGB32_Premultiplied);
        opaqueAlpha.fill(QColor(200, 100, 50));
        QTest::newRow("alpha channel, all opaque") << opaqueAlpha << qRgb(200, 100, 50);
    }

    // Each image becomes a one-page document, is written and reopened. The page size in points
    // must equal the image's pixel size, and the rendered centre must match the expected colour.
    void imageFormats()
    {
        QFETCH(QImage, image);
        QFETCH(QRgb, expected);
        auto doc = PDFDocument::createEmpty();
        auto page = PDFPage::fromImage(image);
        QVERIFY(doc && page);
        QVERIFY(doc->insertPage(*page, 0));
        const stdfs::path path = dir() / "format.pdf";
        QVERIFY(doc->write(path));
        auto reopened = PDFDocument::open(path);
        QVERIFY(reopened);
        QCOMPARE(reopened->pageSize(0), QSizeF(image.size()));
        const QImage rendered = reopened->renderPage(0);
        // The centre pixel is sampled because it is the one tested point of every image in the
        // data rows.
        const QRgb centre = rendered.pixel(rendered.width() / 2, rendered.height() / 2);
        QVERIFY2(near(centre, expected), qPrintable(QString::number(centre, 16)));
    }

    // A null image yields no page.
    void nullImageMakesNoPage() { QVERIFY(!PDFPage::fromImage(QImage())); }

    // The document is opened from own.pdf, changed, and written back to own.pdf while it is still
    // open.
    void writeOverItsOwnFile()
    {
        const stdfs::path path = dir() / "own.pdf";
        QVERIFY(makeDocument(path, 2));
        auto doc = PDFDocument::open(path);
        QVERIFY(doc);
        QCOMPARE(doc->dataSize(), std::optional<std::uint64_t>(stdfs::file_size(path)));
        auto page = PDFPage::fromImage(twoColourImage(10, 10));
        // Index 2 on a two-page document appends, giving 3 pages.
        QVERIFY(doc->insertPage(*page, 2));
        const auto changedSize = doc->dataSize();
        // dataSize reflects the unsaved insert, so it must differ from the size still on disk.
        QVERIFY(changedSize && *changedSize != stdfs::file_size(path));
        QVERIFY(doc->write(path));
        QCOMPARE(pdfPageCount(path), 3);
        // The open document still reads its pages after its file was replaced under it.
        QCOMPARE(doc->pageSize(0), QSizeF(120, 80));
        QCOMPARE(doc->renderPage(1).size(), QSize(120, 80));
    }

    // Writes that fail must leave the existing target's bytes unchanged and must leave no extra
    // files in the folder.
    void failedWriteLeavesTargetUntouched()
    {
        QTemporaryDir folder;
        const stdfs::path root(folder.path().toStdString());
        const stdfs::path target = root / "target.pdf";
        QVERIFY(makeDocument(target, 1));
        const QByteArray before = readAll(target);

        // A document much larger than the writes the process may make: the save stops part-way.
        auto big = PDFDocument::createEmpty();
        // Each pixel is computed from its coordinates, so neighbouring pixels differ.
        auto noise = QImage(400, 400, QImage::Format_RGB888);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
        auto page = PDFPage::fromImage(noise);
        QVERIFY(big && page && big->insertPage(*page, 0));
        QString error;
        {
            // The block limits the FileSizeLimit object's lifetime to this one write.
            FileSizeLimit limit(4096);
            QVERIFY(!big->write(target, &error));
        }
        // A failed write must report a reason through the error string.
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(target), before);

        // A document whose file was emptied under it cannot be written either (MuPDF alone would
        // write a document without pages and report success).
        const stdfs::path source = root / "source.pdf";
        QVERIFY(makeDocument(source, 3));
        auto doc = PDFDocument::open(source);
        QVERIFY(doc);
        // The open document's source file is truncated to zero bytes before the write.
        writeBytes(source, QByteArray());
        QVERIFY(!doc->write(target, &error));
        QCOMPARE(readAll(target), before);

        // No temporary file is left beside the target.
        std::vector<stdfs::path> names;
        // Sorting makes the comparison independent of the order of the directory listing.
        for (const auto& entry : fs::listDirectory(root))
            names.push_back(entry.filename());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (std::vector<stdfs::path> { "source.pdf", "target.pdf" }));

        // A missing folder is an error too, not a crash.
        QVERIFY(!big->write(root / "missing" / "x.pdf", &error));
        QVERIFY(!error.isEmpty());
    }

    // pdfPageCount gives 0 for links, FIFOs, directories, missing files and non-PDF content.
    // PDFDocument::open refuses all of these except a symbolic link.
    void pageCountOfFilesThatAreNoDocuments()
    {
        const stdfs::path real = dir() / "real.pdf";
        QVERIFY(makeDocument(real, 3));
        QCOMPARE(pdfPageCount(real), 3);

        const stdfs::path link = dir() / "link.pdf";
        stdfs::create_symlink(real, link);
        // pdfPageCount gives 0 for the link even though its target has 3 pages.
        QCOMPARE(pdfPageCount(link), 0);
        QVERIFY(PDFDocument::open(link)); // an explicit open follows the link

        const stdfs::path fifo = dir() / "fifo.pdf";
        // Mode 0600 makes the FIFO readable and writable by the owner only.
        QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
        QCOMPARE(pdfPageCount(fifo), 0); // returns at once instead of waiting for a writer
        QVERIFY(!PDFDocument::open(fifo));

        // A directory counts as 0 pages.
        QCOMPARE(pdfPageCount(dir()), 0);
        QCOMPARE(pdfPageCount(dir() / "missing.pdf"), 0);
        QVERIFY(!PDFDocument::open(dir() / "missing.pdf"));
        QVERIFY(!PDFDocument::open(dir()));

        const stdfs::path text = dir() / "text.pdf";
        // The string literal converts to a QByteArray of plain text with no PDF structure.
        writeBytes(text, "just some text\n");
        QCOMPARE(pdfPageCount(text), 0);
        QVERIFY(!PDFDocument::open(text));
    }

    // Four threads each run 20 rounds of counting, opening and rendering the same five-page file
    // at once.
    void documentsOnSeveralThreads()
    {
        const stdfs::path path = dir() / "threads.pdf";
        QVERIFY(makeDocument(path, 5));
        // The threads share one counter by reference, so it is atomic. Any nonzero total fails the
        // test.
        std::atomic<int> wrong { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 20; ++i) {
                    if (pdfPageCount(path) != 5)
                        ++wrong;
                    auto doc = PDFDocument::open(path);
                    // i % 5 cycles through pages 0–4, so each thread renders every page four
                    // times.
                    if (!doc || doc->renderPage(i % 5, 0.5).isNull())
                        ++wrong;
                }
            });
        }
        // All threads are joined before the counter is read, so every increment is counted.
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }
};

// Runs the test object under a Qt application with no GUI.
QTEST_GUILESS_MAIN(TestPdf)
#include "test_pdf.moc"
