// Importing picked files into a real library on disk: the PDF checks with their messages, free
// names, pictures as one-page documents, archives copied unchanged.

#include "ImportTestSupport.h"
#include "StoreTestSupport.h"

#include "platform/pdf/PDFDocument.h"
#include "store/ImageImport.h"
#include "store/PDFFileManager.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace sheaf;
using namespace importtest;
using storetest::readFile;
using storetest::toPath;
using storetest::tree;
using storetest::writeFile;

namespace {

const QString formatMessage = QStringLiteral(
    "The file format is not supported. Please use a supported file format such as PDFs or images (.jpeg, .png, .heif)");
const QString passwordMessage
    = QStringLiteral("Password protected files are not supported, please use a password free file.");
const QString corruptedMessage = QStringLiteral(
    "It looks like the file is corrupted and cannot be imported. Please try again with a different file.");
const QString tooBigMessage
    = QStringLiteral("It looks like the file is too big to upload. Please try reducing the file size and try again");

const QString sharedFixtures = QStringLiteral(SHEAF_SHARED_FIXTURES);

using Errors = PDFFileManager::Errors;

} // namespace

// Each test function and each data row gets a fresh library home and a separate folder for picked
// files, so a file written by one row never shows up as an existing name in the next.
class ImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Holds the source files handed to imports; it is kept apart from m_home so a source never
    // sits inside the library it is imported into.
    std::unique_ptr<QTemporaryDir> m_picked;
    // Built in init only after SHEAF_HOME is set, and destroyed first in cleanup.
    std::unique_ptr<PDFFileManager> m_manager;

    // The library folder on disk, used to read results back, while rootURL is the manager's own
    // root used as import target; the tests rely on both naming the same folder.
    QString root() const { return m_home->path() + QStringLiteral("/Documents"); }
    // Dereferenced without a check because init has already verified that userRoot() is set.
    QUrl rootURL() const { return *m_manager->userRoot(); }
    DirectoryURL rootFolder() const { return DirectoryURL(rootURL(), m_manager.get()); }
    // The false flag marks the name as a file, unlike the true passed for the Album folder further
    // down.
    QUrl inRoot(const QString& name) const { return appendingPathComponent(rootURL(), name, false); }

    // A file picked from outside the library.
    QUrl picked(const QString& name, const QByteArray& data)
    {
        const QString path = m_picked->path() + QLatin1Char('/') + name;
        // A failed write aborts the whole run with qFatal, since no row can mean anything without
        // its source file.
        if (!writeFile(path, data))
            qFatal("cannot write %s", qPrintable(path));
        return QUrl::fromLocalFile(path);
    }

    // Opens the document and renders page 0 at scale 1.0, so one point of page size becomes one
    // pixel. A document that will not open, or has other than exactly one page, gives a null image
    // and leaves size untouched.
    static QImage renderFirstPage(const QString& path, QSizeF* size = nullptr)
    {
        const auto document = PDFDocument::open(toPath(path));
        if (!document || document->pageCount() != 1)
            return {};
        if (size)
            *size = document->pageSize(0);
        return document->renderPage(0, 1.0);
    }

    // Runs an import that must fail with an Errors kind; returns the error's kind and message.
    template <typename Import> static std::pair<int, QString> failure(Import import)
    {
        // The lambda must throw PDFFileManager::Error. Its kind is cast to int to match the int
        // columns of the data tables. If nothing is thrown, -1 and an empty text come back.
        // documentChecks uses -1 only for rows that never call this helper, so an unexpected
        // success always mismatches.
        try {
            import();
        } catch (const PDFFileManager::Error& error) {
            return { int(error.kind()), error.description() };
        }
        return { -1, QString() };
    }

private slots:
    void init()
    {
        // A new home and picked folder are made for each run, and SHEAF_HOME is pointed at the new
        // home before the manager is constructed.
        m_home = std::make_unique<QTemporaryDir>();
        m_picked = std::make_unique<QTemporaryDir>();
        qputenv("SHEAF_HOME", m_home->path().toUtf8());
        m_manager = std::make_unique<PDFFileManager>(m_home->path(), nullptr);
        // Every test reaches the library through rootURL, which dereferences this value.
        QVERIFY(m_manager->userRoot());
    }

    void cleanup()
    {
        // The manager is destroyed before the temporary folders it points into are removed.
        m_manager.reset();
        m_picked.reset();
        m_home.reset();
    }

    // MARK: PDF documents

    void documentChecks_data()
    {
        // Each row's bytes are imported as Report.pdf; error holds an Errors kind as int, or -1
        // when the import must succeed.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error"); // -1: imported
        QTest::addColumn<QString>("message");
        // 1000 pages is accepted and 1001 refused. The refusal carries the general format message,
        // not one of its own.
        QTest::newRow("1000 pages") << blankDocument(1000) << -1 << QString();
        QTest::newRow("1001 pages") << blankDocument(1001) << int(Errors::maxPageCountNotAllowed) << formatMessage;
        // All three encrypted fixtures give passwordProtected, including the one with only an
        // owner password, whether or not a password is needed to open the file.
        QTest::newRow("encrypted, RC4 40-bit") << readFile(sharedFixtures + "/pdf/qpdf_encrypted-40-bit-R3.pdf")
                                               << int(Errors::passwordProtected) << passwordMessage;
        QTest::newRow("encrypted, AES-256 with an owner password only")
            << readFile(sharedFixtures + "/pdf/qpdf_enc-XI-R6_V5_O_master.pdf") << int(Errors::passwordProtected)
            << passwordMessage;
        QTest::newRow("encrypted, AES-256 with a user password")
            << readFile(sharedFixtures + "/pdf/qpdf_enc-XI-R6_V5_U_view_O_master.pdf") << int(Errors::passwordProtected)
            << passwordMessage;
        // Plain text and a five-byte fixture named .pdf count as corrupted, not as an unsupported
        // format.
        QTest::newRow("not a PDF") << QByteArray("just some words\n") << int(Errors::corruptedFile) << corruptedMessage;
        QTest::newRow("five bytes") << readFile(sharedFixtures + "/pdf/qpdf_bad1.pdf") << int(Errors::corruptedFile)
                                    << corruptedMessage;
        // MuPDF "repairs" these into documents without a page.
        QTest::newRow("repaired to no page, xref loop")
            << readFile(sharedFixtures + "/pdf/qpdf_issue-100.pdf") << int(Errors::corruptedFile) << corruptedMessage;
        QTest::newRow("repaired to no page, nested arrays")
            << readFile(sharedFixtures + "/pdf/qpdf_issue-146.pdf") << int(Errors::corruptedFile) << corruptedMessage;
    }
    void documentChecks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        QFETCH(QString, message);
        // An empty row would mean a fixture was not read. Checking here keeps that from passing as
        // a corrupted-file result.
        QVERIFY(!bytes.isEmpty());
        const QUrl file = picked(QStringLiteral("Report.pdf"), bytes);

        if (error < 0) {
            // Success path: the library is empty, so the returned location must be the requested
            // target with no renaming.
            const QUrl location = m_manager->importDocument(file, inRoot(QStringLiteral("Report.pdf")));
            QCOMPARE(location, inRoot(QStringLiteral("Report.pdf")));
            // The document arrives as the picked file's own bytes, not rewritten.
            QCOMPARE(readFile(root() + "/Report.pdf"), bytes);
            // Only the 1000-page row takes this path, so the count is fixed.
            QCOMPARE(pdfPageCount(toPath(root() + "/Report.pdf")), 1000);
            return;
        }
        // Failure path: both kind and message must match, and the library must stay empty, so a
        // refused document leaves no partial file behind.
        const auto [kind, text]
            = failure([&] { m_manager->importDocument(file, inRoot(QStringLiteral("Report.pdf"))); });
        QCOMPARE(kind, error);
        QCOMPARE(text, message);
        QCOMPARE(tree(root()), QStringList());
    }

    // The size is that of the file as read: 250,000,000 bytes pass the check, one more is refused.
    // The files are sparse; the one that passes is sent to a folder that does not exist, so its
    // import stops at the write (after every check) instead of copying a quarter gigabyte.
    void documentSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        // The row at the limit expects unableToWriteFile. That shows the size check passed and the
        // write was reached. Its message is again the format message.
        QTest::newRow("250,000,000 bytes") << qint64(250'000'000) << int(Errors::unableToWriteFile) << formatMessage;
        QTest::newRow("250,000,001 bytes")
            << qint64(250'000'001) << int(Errors::maxFileSizeNotAllowed) << tooBigMessage;
    }
    void documentSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(int, error);
        QFETCH(QString, message);
        const QString path = m_picked->path() + QStringLiteral("/Big.pdf");
        // A one-page document of exactly size bytes. Both facts are checked before the import, so
        // a wrong fixture cannot fake the result.
        QVERIFY(writeDocumentOfSize(path, size));
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(pdfPageCount(toPath(path)), 1);

        // Unlike importPhoto below, importDocument is expected not to create the missing folder.
        // The empty tree afterwards shows that nothing, Missing included, was made.
        const QUrl target = appendingPathComponent(rootURL(), QStringLiteral("Missing/Big.pdf"), false);
        const auto [kind, text] = failure([&] { m_manager->importDocument(QUrl::fromLocalFile(path), target); });
        QCOMPARE(kind, error);
        QCOMPARE(text, message);
        QCOMPARE(tree(root()), QStringList());
    }

    void unreadablePickedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("gone.pdf");
        QTest::newRow("a folder") << QStringLiteral("folder.pdf");
    }
    void unreadablePickedFile()
    {
        QFETCH(QString, name);
        // The folder is made in every row, so in the "a folder" row the name resolves to a
        // directory; gone.pdf never exists in any row.
        QDir(m_picked->path()).mkdir(QStringLiteral("folder.pdf"));
        const QUrl file = QUrl::fromLocalFile(m_picked->path() + QLatin1Char('/') + name);

        // The four import paths answer the same unreadable source differently. importDocument
        // throws unableToAccessFile and importOtherFile throws fileNotSupported, both with the
        // format message; the picture and archive imports return nullopt.
        auto [kind, text] = failure([&] { m_manager->importDocument(file, inRoot(name)); });
        QCOMPARE(kind, int(Errors::unableToAccessFile));
        QCOMPARE(text, formatMessage);
        // std::tie reassigns the bindings from the first call for the second import.
        std::tie(kind, text) = failure([&] { m_manager->importOtherFile(file, rootFolder()); });
        QCOMPARE(kind, int(Errors::fileNotSupported));
        QCOMPARE(text, formatMessage);
        // The archive and picture imports fail without a word.
        QCOMPARE(m_manager->importImage(file, rootFolder()), std::nullopt);
        QCOMPARE(m_manager->importArchive(file, inRoot(name)), std::nullopt);
        QCOMPARE(tree(root()), QStringList());
    }

    void sameDocumentThreeTimes()
    {
        const QByteArray bytes = blankDocument(2);
        const QUrl file = picked(QStringLiteral("Report.pdf"), bytes);
        // Each emission overwrites signal, so it holds only the last one. The subscription lasts
        // until the test returns.
        std::vector<QUrl> signal;
        const Cancellable subscription
            = m_manager->availableURLsPublisher().sink([&](const auto& urls) { signal = urls; });

        QStringList names;
        // The same source is imported three times into the root; each later copy takes the next
        // free numbered name.
        for (int i = 0; i < 3; ++i) {
            const auto location = m_manager->importFile(file, rootFolder());
            QVERIFY(location);
            names << lastPathComponent(*location);
        }
        QCOMPARE(names, QStringList({ "Report.pdf", "Report - 1.pdf", "Report - 2.pdf" }));
        // The expected listing is sorted, and " - 1" sorts before ".pdf" because a space comes
        // before a dot.
        QCOMPARE(tree(root()), QStringList({ "Report - 1.pdf", "Report - 2.pdf", "Report.pdf" }));
        for (const QString& name : names)
            QCOMPARE(readFile(root() + QLatin1Char('/') + name), bytes);
        // The signal after an import is one location: the target followed by the written name.
        QCOMPARE(signal.size(), std::size_t(1));
        // The last emission names the third copy.
        QCOMPARE(lastPathComponent(signal.front()), QStringLiteral("Report - 2.pdf"));
    }

    // Free names: the count of look-alike names is where the search starts, and it goes on until
    // the name is free, so no import ever lands on an existing document.
    void uniqueImportLocation_data()
    {
        // existing names are written into the root before the import; expected is the name the
        // import must take.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList() << "Scan.pdf";
        QTest::newRow("taken once") << QStringList({ "Scan.pdf" }) << "Scan - 1.pdf";
        QTest::newRow("taken twice") << QStringList({ "Scan.pdf", "Scan - 1.pdf" }) << "Scan - 2.pdf";
        // ScanOld.pdf also starts with the stem, so two look-alikes are counted and the search
        // starts at Scan - 2.pdf, which is free.
        QTest::newRow("another name holds the stem") << QStringList({ "Scan.pdf", "ScanOld.pdf" }) << "Scan - 2.pdf";
        // Two look-alikes start the search at Scan - 2.pdf; that name is taken, so it moves on to
        // Scan - 3.pdf.
        QTest::newRow("the counted name is taken") << QStringList({ "Scan.pdf", "Scan - 2.pdf" }) << "Scan - 3.pdf";
        // Three look-alikes start the search at Scan - 3.pdf, which is taken, so the result is
        // Scan - 4.pdf even though Scan - 2.pdf is free.
        QTest::newRow("a gap, then taken")
            << QStringList({ "Scan.pdf", "Scan - 1.pdf", "Scan - 3.pdf" }) << "Scan - 4.pdf";
    }
    void uniqueImportLocation()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        // Each existing file holds its own name as its bytes, so it can be checked as untouched
        // after the import.
        for (const QString& name : existing)
            QVERIFY(writeFile(root() + QLatin1Char('/') + name, name.toUtf8()));
        const QUrl source = picked(QStringLiteral("Scan.pdf"), blankDocument(1));
        // uniqueImportLocation on its own and the full importFile must pick the same name.
        QCOMPARE(m_manager->uniqueImportLocation(inRoot(QStringLiteral("Scan.pdf")), source), inRoot(expected));

        // The import itself leaves every existing document as it was.
        const auto location = m_manager->importFile(source, rootFolder());
        QCOMPARE(location, std::optional<QUrl>(inRoot(expected)));
        for (const QString& name : existing)
            QCOMPARE(readFile(root() + QLatin1Char('/') + name), name.toUtf8());
    }

    // The extension is compared in lower case: Report.PDF takes the PDF path and keeps its name.
    void upperCaseExtensionIsAPDF()
    {
        const QByteArray bytes = blankDocument(1);
        // The document keeps the upper-case extension of the picked name.
        QCOMPARE(m_manager->importFile(picked(QStringLiteral("Report.PDF"), bytes), rootFolder()),
            std::optional<QUrl>(inRoot(QStringLiteral("Report.PDF"))));
        QCOMPARE(readFile(root() + "/Report.PDF"), bytes);
        // Text named .PDF is judged by the PDF checks, not as some other file.
        const auto [kind, text]
            = failure([&] { m_manager->importFile(picked(QStringLiteral("Notes.PDF"), "text"), rootFolder()); });
        // Only the kind is checked; the message is the corrupted-file one tested above.
        QCOMPARE(kind, int(Errors::corruptedFile));
    }

    void symbolicLinkToAPickedFileIsFollowed()
    {
        const QByteArray bytes = blankDocument(1);
        const QUrl real = picked(QStringLiteral("Real.pdf"), bytes);
        const QString link = m_picked->path() + QStringLiteral("/Linked.pdf");
        // The import must copy the target's bytes under the link's own name, and the library entry
        // must be a regular file, not another link.
        QVERIFY(QFile::link(real.toLocalFile(), link));
        QVERIFY(m_manager->importFile(QUrl::fromLocalFile(link), rootFolder()));
        QVERIFY(!QFileInfo(root() + "/Linked.pdf").isSymLink());
        QCOMPARE(readFile(root() + "/Linked.pdf"), bytes);
    }

    // MARK: Pictures

    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The same 64 by 32 image is encoded in every format, so every row can be compared against
        // one reference.
        const QImage image = quadrants(64, 32);
        QTest::newRow("PNG") << "Picture.png" << encode(image, "PNG");
        QTest::newRow("BMP, other-file path") << "Picture.bmp" << encode(image, "BMP");
        QTest::newRow("WebP, other-file path") << "Picture.webp" << encode(image, "WEBP", 100);
        QTest::newRow("TIFF, other-file path") << "Picture.tiff" << encode(image, "TIFF");
        QTest::newRow("GIF, other-file path") << "Picture.gif" << gif(image);
        QTest::newRow("JPEG named .jpeg, other-file path") << "Picture.jpeg" << encode(image, "JPEG", 95);
        // PNG bytes under a .jpg name must still import, so the picture is judged by its contents,
        // not only by its extension.
        QTest::newRow("PNG bytes named .jpg") << "Picture.jpg" << encode(image, "PNG");
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        const auto location = m_manager->importFile(picked(name, bytes), rootFolder());
        // Whatever the source format, the extension becomes .pdf.
        QCOMPARE(location, std::optional<QUrl>(inRoot(QStringLiteral("Picture.pdf"))));

        // One page of the picture's own size, no margins: one pixel one point.
        QSizeF size;
        const QImage page = renderFirstPage(root() + "/Picture.pdf", &size);
        QCOMPARE(size, QSizeF(64, 32));
        QVERIFY(sameQuadrants(page, quadrants(64, 32)));
    }

    // A photo's EXIF orientation is honoured by the page, and its JPEG bytes go into the document
    // unchanged.
    void jpegOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        // Covers each EXIF orientation value from 1 to 8.
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("orientation %d", orientation) << orientation;
    }
    void jpegOrientation()
    {
        QFETCH(int, orientation);
        const QByteArray jpeg = jpegWithOrientation(quadrants(64, 32), orientation);
        const QImage upright = uprightDecode(jpeg);
        // Orientations 5 to 8 swap width and height, so the 64 by 32 image stands upright as 32 by
        // 64.
        QCOMPARE(upright.size(), orientation >= 5 ? QSize(32, 64) : QSize(64, 32));

        // importImage is called directly here, not through importFile.
        const auto location = m_manager->importImage(picked(QStringLiteral("Photo.jpg"), jpeg), rootFolder());
        QCOMPARE(location, std::optional<QUrl>(inRoot(QStringLiteral("Photo.pdf"))));
        QSizeF size;
        const QImage page = renderFirstPage(root() + "/Photo.pdf", &size);
        QCOMPARE(size, QSizeF(upright.size()));
        QVERIFY(sameQuadrants(page, upright));
        // The raw JPEG bytes appear inside the document, so the picture was embedded without being
        // encoded again.
        QVERIFY(readFile(root() + "/Photo.pdf").contains(jpeg));
    }

    // A JPEG's size and orientation are read from its header without decoding (no drawing library
    // needed): the same as Qt's JPEG reader says, on headers of every shape.
    void jpegHeaderAsQtReadsIt_data()
    {
        // Each row is checked against QImageReader reading the same bytes.
        QTest::addColumn<QByteArray>("jpeg");
        const QByteArray plain = encode(quadrants(64, 32), "JPEG", 90);
        const QByteArray turned = jpegWithOrientation(quadrants(64, 32), 6);
        QByteArray littleEndian = jpegWithOrientation(quadrants(64, 32), 8);
        // Finds the big-endian TIFF header in the EXIF data and replaces the 26 bytes from there
        // with a block in the other byte order, so the header reader is tested on both orders.
        const qsizetype tiff = littleEndian.indexOf(QByteArray("MM\0\x2a", 4));
        littleEndian.replace(tiff, 26,
            QByteArray("II\x2a\0\x08\0\0\0"
                       "\x01\0"
                       "\x12\x01\x03\0\x01\0\0\0"
                       "\x08\0\0\0"
                       "\0\0\0\0",
                26));
        const QByteArray xmp = QByteArray("\xff\xe1\0\x0chttp://ns", 12);
        QTest::newRow("no orientation") << plain;
        QTest::newRow("orientation 6") << turned;
        QTest::newRow("little-endian orientation 8") << littleEndian;
        // The extra segment goes right after the two-byte start marker, so the EXIF segment is no
        // longer the first one.
        QTest::newRow("XMP before the EXIF data") << turned.left(2) + xmp + turned.mid(2);
        QTest::newRow("junk between segments") << turned.left(2) + QByteArray("junk") + turned.mid(2);
        // 9 lies outside the range 1 to 8.
        QTest::newRow("orientation out of range") << jpegWithOrientation(quadrants(64, 32), 9);
        // Truncated inputs, where Qt reports no valid size.
        QTest::newRow("cut before the frame") << plain.left(20);
        QTest::newRow("start of image only") << QByteArray("\xff\xd8\xff", 3);
    }
    void jpegHeaderAsQtReadsIt()
    {
        QFETCH(QByteArray, jpeg);
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer, "jpeg");
        const QSize size = reader.size();
        const imageimport::JpegHeader header = imageimport::readJpegHeader(jpeg);
        // When Qt finds no size, readJpegHeader must return a default QSize, and nothing more is
        // compared.
        QCOMPARE(header.size, size.isValid() ? size : QSize());
        if (!size.isValid())
            return;
        const auto transformation = reader.transformation();
        const QImage upright = uprightDecode(jpeg);
        // The upright size follows from the header the same way as in jpegOrientation: 5 and above
        // swap the sides.
        QCOMPARE(header.orientation >= 5 ? header.size.transposed() : header.size, upright.size());
        // Only whether any turn is needed is compared with Qt, not which turn.
        QCOMPARE(header.orientation == 1, transformation == QImageIOHandler::TransformationNone);
    }

    // A HEIC photo turned by its orientation box: decoded upright by libheif.
    void heicOrientation()
    {
        const QByteArray heic = readFile(QStringLiteral(SHEAF_TEST_FIXTURES) + "/import/quadrants-rotate90.heic");
        QVERIFY(!heic.isEmpty());
        QVERIFY(m_manager->importFile(picked(QStringLiteral("Photo.heic"), heic), rootFolder()));
        QSizeF size;
        const QImage page = renderFirstPage(root() + "/Photo.pdf", &size);
        // The stored 128 by 64 picture turned by 90 degrees gives a 64 by 128 page.
        QCOMPARE(size, QSizeF(64, 128));
        QVERIFY(sameQuadrants(page, quadrants(128, 64).transformed(QTransform().rotate(90))));
    }

    // A picture picked from files never replaces the user's document of the same name.
    void gifBesideAnExistingDocument()
    {
        // An existing three-page Photo.pdf must keep its bytes. The page count of one tells the
        // new Photo - 1.pdf apart from it.
        const QByteArray annotated = blankDocument(3);
        QVERIFY(writeFile(root() + "/Photo.pdf", annotated));
        const auto location
            = m_manager->importFile(picked(QStringLiteral("Photo.gif"), gif(quadrants(8, 8))), rootFolder());
        QCOMPARE(location, std::optional<QUrl>(inRoot(QStringLiteral("Photo - 1.pdf"))));
        QCOMPARE(readFile(root() + "/Photo.pdf"), annotated);
        QCOMPARE(pdfPageCount(toPath(root() + "/Photo - 1.pdf")), 1);
    }

    // Bytes that are no picture are refused with the file-format message and nothing is written.
    void notPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        // The kinds differ between rows, but every row must show the same format message.
        QTest::newRow("text file") << "notes.txt" << QByteArray("shopping list\n") << int(Errors::unableToWriteFile);
        QTest::newRow("text named .jpg") << "fake.jpg" << QByteArray("shopping list\n")
                                         << int(Errors::fileNotSupported);
        // Empty bytes, a bare PNG signature, a bare JPEG start and a HEIF header without a picture
        // all fail as fileNotSupported.
        QTest::newRow("empty .heic") << "empty.heic" << QByteArray() << int(Errors::fileNotSupported);
        QTest::newRow("PNG signature, nothing after")
            << "broken.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) << int(Errors::fileNotSupported);
        QTest::newRow("JPEG start marker only")
            << "broken.jpg" << QByteArray("\xff\xd8\xff\xe0", 4) << int(Errors::fileNotSupported);
        QTest::newRow("HEIF box, no picture") << "broken.heic"
                                              << QByteArray("\0\0\0\x18"
                                                            "ftypheic\0\0\0\0mif1heic",
                                                     24)
                                              << int(Errors::fileNotSupported);
    }
    void notPictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        const QUrl file = picked(name, bytes);
        const auto [kind, text] = failure([&] { m_manager->importFile(file, rootFolder()); });
        QCOMPARE(kind, error);
        QCOMPARE(text, formatMessage);
        // A refused file leaves the library empty.
        QCOMPARE(tree(root()), QStringList());
    }

    void photoNamedByUUID()
    {
        // The true flag marks Album as a folder; it does not exist yet.
        const QUrl album = appendingPathComponent(rootURL(), QStringLiteral("Album"), true);
        // importPhoto takes an in-memory image rather than a picked file.
        const QUrl location
            = m_manager->importPhoto(SourceImage(quadrants(40, 20)), DirectoryURL(album, m_manager.get()));
        // The folder is made by the write when it is missing.
        QCOMPARE(deletingLastPathComponent(location), album);
        // The name must be an upper-case UUID followed by .pdf; lower-case hex digits would not
        // match.
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.pdf$"));
        QVERIFY2(uuid.match(lastPathComponent(location)).hasMatch(), qPrintable(lastPathComponent(location)));
        QSizeF size;
        QVERIFY(sameQuadrants(
            renderFirstPage(QString::fromStdString(localPath(location).string()), &size), quadrants(40, 20)));
        QCOMPARE(size, QSizeF(40, 20));

        // No picture, no document: nothing is written.
        const auto [kind, text]
            = failure([&] { m_manager->saveImageAsDocument(SourceImage(), QStringLiteral("Empty"), rootURL()); });
        QCOMPARE(kind, int(Errors::fileNotSupported));
        QVERIFY(!QFile::exists(root() + "/Empty.pdf"));
    }

    // MARK: Archives

    void archiveCopiedUnchanged()
    {
        // 22 bytes named .zip; the test only needs them copied byte for byte.
        const QByteArray bytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        const QUrl file = picked(QStringLiteral("Archive.zip"), bytes);
        std::vector<QUrl> signal;
        const Cancellable subscription
            = m_manager->availableURLsPublisher().sink([&](const auto& urls) { signal = urls; });

        // A second import of the same archive takes Archive - 1.zip, the same numbering that
        // documents use.
        QCOMPARE(m_manager->importFile(file, rootFolder()), std::optional<QUrl>(inRoot(QStringLiteral("Archive.zip"))));
        QCOMPARE(
            m_manager->importFile(file, rootFolder()), std::optional<QUrl>(inRoot(QStringLiteral("Archive - 1.zip"))));
        QCOMPARE(readFile(root() + "/Archive.zip"), bytes);
        // After two imports, the folder listing holds both archives, which gives the count of 2,
        // against the single URL sent after a PDF import.
        QCOMPARE(readFile(root() + "/Archive - 1.zip"), bytes);
        // The signal after an archive import is the listing of the target's folder.
        QCOMPARE(signal.size(), std::size_t(2));
    }
};

// QTEST_MAIN runs every private slot in order, calling init before and cleanup after each test
// function and data row.
QTEST_MAIN(ImportTest)
#include "test_import.moc"
