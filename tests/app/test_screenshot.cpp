// sheaf --screenshot: the real program, offscreen, on a library in a temporary SHEAF_HOME. The
// picture is written only once the documents' thumbnails are drawn: a document whose first page
// is one strong colour must show that colour in the screenshot. With --open ITEM the program
// starts in the viewer of that document and writes the picture once its first page is drawn.

#include "app/RootViewController.h"
#include "platform/pdf/PDFDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;

namespace {

const QString kProgram = QStringLiteral(SHEAF_BINARY_DIR "/src/app/sheaf");
const QColor kPage(220, 20, 60);

bool makeColouredPdf(const QString& path, const QColor& colour)
{
    auto document = PDFDocument::createEmpty();
    QImage image(300, 420, QImage::Format_RGB32);
    image.fill(colour);
    auto page = PDFPage::fromImage(image);
    return document && page && document->insertPage(*page, 0)
        && document->write(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

// Pixels of the image within a small distance of colour.
int pixelsNear(const QImage& image, const QColor& colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (std::abs(qRed(line[x]) - colour.red()) < 12 && std::abs(qGreen(line[x]) - colour.green()) < 12
                && std::abs(qBlue(line[x]) - colour.blue()) < 12)
                ++count;
        }
    }
    return count;
}

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(kProgram).isExecutable())
            QSKIP("the sheaf program is not built in this build folder");
    }

    void waitsForTheThumbnails_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(390, 844);
        QTest::newRow("tablet") << QSize(1180, 820);
    }
    void waitsForTheThumbnails()
    {
        QFETCH(QSize, size);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString root = home.path() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Letters")));
        for (int i = 0; i < 6; ++i)
            QVERIFY(makeColouredPdf(root + QStringLiteral("/Crimson %1.pdf").arg(i), kPage));
        const QString out = home.path() + QStringLiteral("/shot.png");

        QProcess sheaf;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHEAF_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("SHEAF_CONFIG_KEY"));
        sheaf.setProcessEnvironment(environment);
        sheaf.start(kProgram,
            { QStringLiteral("--screenshot"), out, QStringLiteral("--size"),
                QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) });
        QVERIFY(sheaf.waitForFinished(120000));
        QCOMPARE(sheaf.exitStatus(), QProcess::NormalExit);
        QVERIFY2(sheaf.exitCode() == 0, sheaf.readAllStandardError().constData());

        const QImage shot(out);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), size);
        // At least one cell's picture (up to 160 x 120 pixels of the page colour) is drawn.
        QVERIFY2(pixelsNear(shot, kPage) > 2000, qPrintable(QString::number(pixelsNear(shot, kPage))));
        if (const QString folder = qEnvironmentVariable("SHEAF_TEST_GRAB_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(QDir(folder).filePath(QStringLiteral("screenshot-%1.png").arg(QTest::currentDataTag())));
        }
    }

    // The viewer fills the window with the page (fit width): most of the picture is the page's
    // colour, which no home screen shows that much of.
    void opensALibraryDocument()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString root = home.path() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Letters")));
        QVERIFY(makeColouredPdf(root + QStringLiteral("/Letters/Crimson.pdf"), kPage));
        const QString out = home.path() + QStringLiteral("/viewer.png");

        QProcess sheaf;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHEAF_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("SHEAF_CONFIG_KEY"));
        sheaf.setProcessEnvironment(environment);
        sheaf.start(kProgram,
            { QStringLiteral("--open"), QStringLiteral("Letters/Crimson.pdf"), QStringLiteral("--screenshot"), out,
                QStringLiteral("--size"), QStringLiteral("390x844") });
        QVERIFY(sheaf.waitForFinished(120000));
        const QByteArray errors = sheaf.readAllStandardError();
        QVERIFY2(sheaf.exitCode() == 0, errors.constData());
        // Taken once the page was drawn, not after giving up waiting for it.
        QVERIFY2(!errors.contains("not drawn"), errors.constData());
        const QImage shot(out);
        QVERIFY(!shot.isNull());
        QVERIFY2(pixelsNear(shot, kPage) > 390 * 844 / 3, qPrintable(QString::number(pixelsNear(shot, kPage))));
        if (const QString folder = qEnvironmentVariable("SHEAF_TEST_GRAB_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(QDir(folder).filePath(QStringLiteral("screenshot-open.png")));
        }
    }

    // Only a PDF document inside the library opens at launch.
    void launchDocumentStaysInTheLibrary_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("opens");
        QTest::newRow("document") << QStringLiteral("Letters/Crimson.pdf") << true;
        QTest::newRow("dot segments inside") << QStringLiteral("Letters/../Letters/Crimson.pdf") << true;
        QTest::newRow("missing") << QStringLiteral("Letters/None.pdf") << false;
        QTest::newRow("folder") << QStringLiteral("Letters") << false;
        QTest::newRow("not a pdf") << QStringLiteral("Notes.txt") << false;
        QTest::newRow("outside by dot segments") << QStringLiteral("../Outside.pdf") << false;
        QTest::newRow("absolute") << QStringLiteral("/Outside.pdf") << false;
        QTest::newRow("link out") << QStringLiteral("Link.pdf") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void launchDocumentStaysInTheLibrary()
    {
        QFETCH(QString, item);
        QFETCH(bool, opens);
        QTemporaryDir home;
        const QString root = home.path() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Letters")));
        QVERIFY(makeColouredPdf(root + QStringLiteral("/Letters/Crimson.pdf"), kPage));
        QVERIFY(makeColouredPdf(home.path() + QStringLiteral("/Outside.pdf"), kPage));
        QFile notes(root + QStringLiteral("/Notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QVERIFY(QFile::link(home.path() + QStringLiteral("/Outside.pdf"), root + QStringLiteral("/Link.pdf")));
        const QString subject = item.startsWith(QLatin1Char('/')) ? home.path() + item : item;
        const std::optional<QUrl> url = RootViewController::launchDocumentUrl(root, subject);
        QCOMPARE(url.has_value(), opens);
        if (opens)
            QCOMPARE(url->toLocalFile(), QFileInfo(root + QStringLiteral("/Letters/Crimson.pdf")).canonicalFilePath());
    }

    // The print panel's process (what the viewer runs to print) says at once that it cannot print
    // what is no PDF document: no panel, no hand-over to a Sheaf that runs, -1 on its output.
    void printPanelRefusesWhatItCannotPrint_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << QStringLiteral("None.pdf");
        QTest::newRow("not a pdf") << QStringLiteral("Notes.pdf");
    }
    void printPanelRefusesWhatItCannotPrint()
    {
        QFETCH(QString, file);
        QTemporaryDir home;
        QFile notes(home.path() + QStringLiteral("/Notes.pdf"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("just text");
        notes.close();
        QProcess sheaf;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHEAF_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        sheaf.setProcessEnvironment(environment);
        sheaf.start(kProgram,
            { QStringLiteral("--print"), home.path() + QLatin1Char('/') + file, QStringLiteral("--print-job"),
                QStringLiteral("Job") });
        QVERIFY(sheaf.waitForFinished(60000));
        QCOMPARE(sheaf.exitCode(), 1);
        QCOMPARE(sheaf.readAllStandardOutput().trimmed(), QByteArray("-1"));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "test_screenshot.moc"
