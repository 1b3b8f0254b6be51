// sheaf-cli import, extract and thumbnail against a real library in a temporary SHEAF_HOME.

#include "../platform/PdfTestSupport.h"
#include "CliTestSupport.h"
#include "cli/CoreModule.h"
#include "cli/GuiModule.h"
#include "config/EncryptionManager.h"
#include "platform/pdf/PDFDocument.h"
#include "store/ThumbnailCacheManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>
#include <sstream>
#include <unistd.h>

using namespace sheaf;

namespace {

const QString formatMessage = QStringLiteral(
    "The file format is not supported. Please use a supported file format such as PDFs or images (.jpeg, .png, .heif)");

} // namespace

class ImportCommandsTest : public QObject {
    Q_OBJECT

    using Result = clitest::Result;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_outside;
    std::unique_ptr<QTemporaryDir> m_bin;

    QString root() const { return m_home->path() + QStringLiteral("/Documents"); }
    QString outside(const QString& name) const { return m_outside->path() + QLatin1Char('/') + name; }

    Result cli(const QStringList& args) { return clitest::run(args); }

    static void makePdf(const QString& path, int width, int height)
    {
        auto doc = PDFDocument::createEmpty();
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(doc->insertPage(*PDFPage::fromImage(image), 0));
        QVERIFY(doc->write(path.toStdString()));
    }

    // The sheaf-cli program of this build, run as a process of its own, and the module it loads for
    // every command but thumbnail.
    static QString program() { return QStringLiteral(SHEAF_BINARY_DIR "/src/cli/sheaf-cli"); }
    static QString coreModule() { return QStringLiteral(SHEAF_BINARY_DIR "/src/cli/") + cli::coreModuleFileName; }

    // A program's file placed at another path without taking the room of a copy where it can: a
    // hard link when both are on one file system (the program finds its modules next to the path
    // it was started from), a copy otherwise.
    static bool place(const QString& from, const QString& to)
    {
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        QFile source(from);
        if (source.copy(to))
            return true;
        qWarning("cannot place %s at %s: %s", qPrintable(from), qPrintable(to), qPrintable(source.errorString()));
        return false;
    }

    // The folder the copies of the program run from: inside the build tree, so that they can be
    // linked rather than copied.
    QString bin() const { return m_bin->path(); }

    static QString ldd(const QString& file)
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { file });
        if (!ldd.waitForFinished(60000) || ldd.exitCode() != 0)
            return {};
        return QString::fromUtf8(ldd.readAllStandardOutput());
    }

    // input is its standard input; environment is added to this program's; folder, when given, is
    // its working folder.
    Result run(const QString& program, const QStringList& args, const QByteArray& input = {},
        const QList<QPair<QString, QString>>& environment = {}, const QString& folder = {})
    {
        QProcess process;
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("SHEAF_HOME"), m_home->path());
        for (const auto& [name, value] : environment)
            variables.insert(name, value);
        process.setProcessEnvironment(variables);
        process.start(program, args);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return { -1, {}, {}, {} };
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()), {} };
    }

    // One page of text, its crop box inside the media box, turned a quarter.
    static QByteArray rotatedDocument()
    {
        return pdftest::buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [50 60 400 700] /Rotate 90"
            " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            pdftest::stream(
                "", pdftest::textContent({ { 60, 650, "A turned page" }, { 60, 100, "its last line" } })) });
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_outside = std::make_unique<QTemporaryDir>();
        m_bin = std::make_unique<QTemporaryDir>(QStringLiteral(SHEAF_BINARY_DIR "/tests/bin-XXXXXX"));
        QVERIFY(m_bin->isValid());
        qputenv("SHEAF_HOME", m_home->path().toUtf8());
        QCOMPARE(cli({ "ls" }).code, 0); // lays the library out
    }

    void importPrintsTheNameEachFileGot()
    {
        makePdf(outside("Report.pdf"), 100, 50);
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(outside("Photo.png")));
        QVERIFY(QDir(root()).mkdir("Work"));

        Result r
            = cli({ "import", outside("Report.pdf"), outside("Photo.png"), outside("Report.pdf"), "--into", "Work" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Report.pdf\nPhoto.pdf\nReport - 1.pdf\n"));
        QCOMPARE(readAll(root() + "/Work/Report - 1.pdf"), readAll(outside("Report.pdf")));
        QCOMPARE(cli({ "ls", "Work" }).out,
            QStringLiteral("Photo\t1 Page\tpdf\nReport\t1 Page\tpdf\nReport - 1\t1 Page\tpdf\n"));

        // A file that is no picture nor document fails with the application's message; the others
        // still go in.
        QFile notes(outside("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("milk, bread\n");
        notes.close();
        r = cli({ "import", outside("notes.txt"), outside("Photo.png") });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QStringLiteral("Photo.pdf\n"));
        QVERIFY(r.err.contains(formatMessage));
        QVERIFY(!QFile::exists(root() + "/notes.pdf"));
    }

    void importUsage()
    {
        QCOMPARE(cli({ "import" }).code, 2);
        QCOMPARE(cli({ "import", outside("x.pdf"), "--into" }).code, 2);
        const Result r = cli({ "import", outside("x.pdf"), "--into", "../.." });
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("no such item"));
    }

    // A ZIP archive at path holding one file, name, of data.
    static void writeZip(const QString& path, const char* name, const QByteArray& data)
    {
        archive* writer = archive_write_new();
        archive_write_set_format_zip(writer);
        QCOMPARE(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, data.size());
        QCOMPARE(archive_write_header(writer, entry), ARCHIVE_OK);
        QCOMPARE(archive_write_data(writer, data.constData(), std::size_t(data.size())), la_ssize_t(data.size()));
        archive_entry_free(entry);
        QCOMPARE(archive_write_close(writer), ARCHIVE_OK);
        archive_write_free(writer);
    }

    void extractZipThenAgain()
    {
        makePdf(outside("a.pdf"), 60, 40);
        const QByteArray pdf = readAll(outside("a.pdf"));
        writeZip(root() + "/Archive.zip", "sub/a.pdf", pdf);

        Result r = cli({ "extract", "Archive.zip" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Archive\n"));
        QCOMPARE(readAll(root() + "/Archive/a.pdf"), pdf);

        r = cli({ "extract", "Archive.zip" });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("Something went wrong, please try again\n"));

        QCOMPARE(cli({ "extract", "Archive/a.pdf" }).code, 1); // not an archive
        QCOMPARE(cli({ "extract", "Missing.zip" }).code, 1);
    }

    void extractRarIntoItsFolder()
    {
        QVERIFY(QDir(root()).mkdir("Work"));
        QVERIFY(
            QFile::copy(QStringLiteral(SHEAF_SHARED_FIXTURES) + "/rar/la_rar5_stored.rar", root() + "/Work/notes.rar"));
        const Result r = cli({ "extract", "Work/notes.rar" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Work\n"));
        QVERIFY(QFile::exists(root() + "/Work/helloworld.txt"));
    }

    // The same command in process and as the program, which draws it without loading Qt.
    void thumbnailWritesTheCellsPicture_data()
    {
        QTest::addColumn<bool>("asProgram");
        QTest::newRow("in process") << false;
        QTest::newRow("program") << true;
    }
    void thumbnailWritesTheCellsPicture()
    {
        QFETCH(bool, asProgram);
        auto thumbnail = [&](const QStringList& args) {
            return asProgram ? run(program(), QStringList { "thumbnail" } + args)
                             : cli(QStringList { "thumbnail" } + args);
        };
        makePdf(outside("doc.pdf"), 612, 792);
        Result r = thumbnail({ outside("doc.pdf"), outside("thumb.png") });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QImage picture(outside("thumb.png"));
        QCOMPARE(picture.size(), QSize(93, 120));
        QCOMPARE(picture.pixelColor(46, 60), QColor(Qt::darkGreen));

        // An existing picture is never replaced; a file that is no document gives no picture.
        const QByteArray before = readAll(outside("thumb.png"));
        r = thumbnail({ outside("doc.pdf"), outside("thumb.png") });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("An item with the same name already exists in this location\n"));
        QCOMPARE(readAll(outside("thumb.png")), before);
        QFile text(outside("text.pdf"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello");
        text.close();
        r = thumbnail({ outside("text.pdf"), outside("other.png") });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, "sheaf-cli: cannot draw " + outside("text.pdf") + "\n");
        QVERIFY(!QFile::exists(outside("other.png")));
        QCOMPARE(thumbnail({ outside("missing.pdf"), outside("other.png") }).code, 1);
        r = thumbnail({ outside("doc.pdf") });
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err,
            QStringLiteral("sheaf-cli: thumbnail takes a document and an output file\nTry 'sheaf-cli --help'.\n"));
        // Into a folder that does not exist: the application's message, nothing written.
        r = thumbnail({ outside("doc.pdf"), outside("nowhere/thumb.png") });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("Something went wrong, please try again\n"));

        if (asProgram) {
            // Names relative to the working folder.
            r = run(program(), { "thumbnail", "./sub/../doc.pdf", "relative.png" }, {}, {}, m_outside->path());
            QCOMPARE(r.code, 0);
            QCOMPARE(readAll(outside("relative.png")), before);
        }
    }

    // The program itself loads no Qt library at all (thumbnail and search run there). Every other
    // command loads the core module from the program's folder, which loads only Qt's core library;
    // the drawing library comes with the other module, which a picture import, the other PDF
    // commands and seal (libsodium) load, and libarchive is loaded by the first ZIP extraction.
    void programLoadsTheDrawingLibraryOnlyWithItsModule()
    {
        const QString front = ldd(program());
        QVERIFY(front.contains(QLatin1String("libc.so")));
        QVERIFY2(!front.contains(QLatin1String("libQt")), qPrintable(front));
        const QString core = ldd(coreModule());
        QVERIFY(core.contains(QLatin1String("libQt6Core")));
        for (const QString& libraries : { front, core }) {
            for (const char* library : { "libQt6Gui", "libEGL", "libGL", "libX11", "libxkbcommon", "libfontconfig",
                     "libarchive", "libacl", "liblzma", "liblz4", "libbz2", "libxml2", "libnettle", "libsodium" })
                QVERIFY2(!libraries.contains(QLatin1String(library)), library);
        }

        Result r = run(program(), { "--help" });
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("thumbnail DOCUMENT OUT.png"));

        makePdf(outside("a.pdf"), 60, 40);
        writeZip(root() + "/Archive.zip", "sub/a.pdf", readAll(outside("a.pdf")));
        r = run(program(), { "extract", "Archive.zip" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Archive\n"));
        QCOMPARE(readAll(root() + "/Archive/a.pdf"), readAll(outside("a.pdf")));
        QVERIFY(QFile::copy(
            QStringLiteral(SHEAF_SHARED_FIXTURES) + "/rar/la_rar5_stored.rar", root() + "/Archive/notes.rar"));
        r = run(program(), { "extract", "Archive/notes.rar" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Archive\n"));
        QVERIFY(QFile::exists(root() + "/Archive/helloworld.txt"));

        // seal reads the key from the configuration folder and the value from standard input.
        const QString key = QStringLiteral("8f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0");
        r = run(
            program(), { "seal", "BackendKeyDebug" }, "the value\n", { { QStringLiteral("SHEAF_CONFIG_KEY"), key } });
        QCOMPARE(r.code, 0);
        const QStringList sealed = r.out.trimmed().split(QStringLiteral(": "));
        QCOMPARE(sealed.size(), 2);
        QCOMPARE(sealed[0], QStringLiteral("\"BackendKeyDebug\""));
        QCOMPARE(EncryptionManager::open(sealed[1].mid(1, sealed[1].size() - 2), key).value_or(QString()),
            QStringLiteral("the value"));

        QImage picture(30, 20, QImage::Format_ARGB32);
        picture.fill(QColor(200, 10, 10, 128));
        QVERIFY(picture.save(outside("Red.png")));
        r = run(program(), { "import", outside("Red.png") });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Red.pdf\n"));
        const auto document = PDFDocument::open((root() + "/Red.pdf").toStdString());
        QVERIFY(document);
        QCOMPARE(document->pageSize(0), QSizeF(30, 20));

        makePdf(outside("doc.pdf"), 300, 200);
        r = run(program(), { "search", outside("doc.pdf"), "word" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("0 matches\n"));
    }

    // Without the drawing library's module next to it the program still imports documents, and says
    // why pictures and the PDF commands fail.
    void missingModuleIsReported()
    {
        const QString alone = bin() + "/sheaf-cli";
        QVERIFY(place(program(), alone));
        QVERIFY(place(coreModule(), bin() + "/" + cli::coreModuleFileName));
        makePdf(outside("doc.pdf"), 300, 200);
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(outside("Blue.png")));

        const QString missing = QStringLiteral("cannot load %1/%2").arg(bin(), cli::guiModuleFileName);
        Result r = run(alone, { "import", outside("doc.pdf"), outside("Blue.png") });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QStringLiteral("doc.pdf\n"));
        QVERIFY2(r.err.contains("sheaf-cli: pictures other than JPEG cannot be read: " + missing), qPrintable(r.err));
        QVERIFY(r.err.contains(outside("Blue.png") + ": " + formatMessage));
        QVERIFY(!QFile::exists(root() + "/Blue.pdf"));

        r = run(alone, { "annotations", outside("doc.pdf") });
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith("sheaf-cli: annotations is not available: " + missing), qPrintable(r.err));
        QCOMPARE(r.out, QString());

        r = run(alone, { "seal", "BackendKeyDebug" }, "the value",
            { { QStringLiteral("SHEAF_CONFIG_KEY"),
                QStringLiteral("8f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0") } });
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith("sheaf-cli: seal is not available: " + missing), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // Without the core module next to it the program still draws pictures and finds text; every
    // other command line fails, saying which file could not be loaded.
    void missingCoreModuleIsReported()
    {
        const QString alone = bin() + "/sheaf-cli";
        QVERIFY(place(program(), alone));
        makePdf(outside("doc.pdf"), 300, 200);

        Result r = run(alone, { "thumbnail", outside("doc.pdf"), outside("doc.png") });
        QCOMPARE(r.code, 0);
        QCOMPARE(QImage(outside("doc.png")).size(), QSize(160, 107));
        // search runs in the program too, with no Qt library loaded.
        QVERIFY(pdftest::writeFile(outside("text.pdf").toStdString(), pdftest::foreignDocument()));
        r = run(alone, { "search", outside("text.pdf"), "the" });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.endsWith(QStringLiteral("\n5 matches\n")), qPrintable(r.out));
        QCOMPARE(r.out.count(QLatin1Char('\n')), 6);

        const QString missing
            = QStringLiteral("sheaf-cli: cannot load %1/%2").arg(bin(), cli::coreModuleFileName);
        for (const QStringList& args : { QStringList {}, QStringList { "--help" }, QStringList { "ls" },
                 QStringList { "import", outside("doc.pdf") } }) {
            r = run(alone, args);
            QCOMPARE(r.code, 1);
            QCOMPARE(r.out, QString());
            QVERIFY2(r.err.startsWith(missing), qPrintable(r.err));
        }
        QVERIFY(!QFile::exists(root() + "/doc.pdf"));

        // A file of that name that is no module of this program is refused as well.
        QFile other(bin() + "/" + cli::coreModuleFileName);
        QVERIFY(place(QStringLiteral(SHEAF_BINARY_DIR "/src/cli/") + cli::guiModuleFileName, other.fileName()));
        r = run(alone, { "ls" });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, "sheaf-cli: " + other.fileName() + " is not a module of this sheaf-cli\n");
    }

    // When libarchive cannot be loaded (here a broken copy found first), a ZIP extraction fails as
    // any failed extraction does: the generic message, the reason in the log, nothing left behind.
    void extractionWithoutLibarchiveFails()
    {
        makePdf(outside("a.pdf"), 60, 40);
        writeZip(root() + "/Archive.zip", "a.pdf", readAll(outside("a.pdf")));
        QVERIFY(QDir().mkpath(outside("lib")));
        QFile broken(outside("lib/libarchive.so.13"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a library");
        broken.close();

        Result r = run(
            program(), { "extract", "Archive.zip" }, {}, { { QStringLiteral("LD_LIBRARY_PATH"), outside("lib") } });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains("ZIP archives cannot be read: " + outside("lib/libarchive.so.13")), qPrintable(r.err));
        QVERIFY(r.err.endsWith(QStringLiteral("Something went wrong, please try again\n")));
        QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("Archive.zip") });

        // The same program extracts it with the real library.
        r = run(program(), { "extract", "Archive.zip" });
        QCOMPARE(r.code, 0);
        QVERIFY(QFile::exists(root() + "/Archive/a.pdf"));
    }

    // The command line draws the very pixels of the application's cell.
    void thumbnailIsTheCellsPicture_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("annotations") << pdftest::foreignDocument();
        QTest::newRow("rotated and cropped") << rotatedDocument();
    }
    void thumbnailIsTheCellsPicture()
    {
        QFETCH(QByteArray, document);
        QVERIFY(pdftest::writeFile(outside("doc.pdf").toStdString(), document));
        const Result r = run(program(), { "thumbnail", outside("doc.pdf"), outside("cell.png") });
        QCOMPARE(r.code, 0);
        const QImage written(outside("cell.png"));
        const QImage cell = ThumbnailGenerator::render(outside("doc.pdf").toStdString());
        QVERIFY(!cell.isNull());
        QCOMPARE(written.convertToFormat(QImage::Format_RGB888), cell);
    }

    void helpListsTheCommands()
    {
        const Result r = cli({ "--help" });
        QVERIFY(r.out.contains("import FILE... [--into FOLDER]"));
        QVERIFY(r.out.contains("extract ARCHIVE"));
        QVERIFY(r.out.contains("thumbnail DOCUMENT OUT.png"));
    }
};

QTEST_MAIN(ImportCommandsTest)
#include "test_importcommands.moc"
