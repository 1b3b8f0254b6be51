// sheaf-cli's signature commands on a real library in a temporary SHEAF_HOME: listing, adding and
// removing signatures, and signing a page of a document, turned and cropped.

#include "../platform/PdfTestSupport.h"
#include "CliTestSupport.h"
#include "cli/gui/InProcessGuiModule.h"
#include "platform/pdf/PDFDocument.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

using namespace sheaf;
using namespace pdftest;

// Each test slot gets a fresh temporary home from init(), exported as SHEAF_HOME and deleted in
// cleanup(), so signatures added by one test never show up in another.
class TestSignatureCommands : public QObject {
    Q_OBJECT

    using Result = clitest::Result;

    // Owned here: created in init() and deleted in cleanup(), so it is null between tests and must
    // not be used in initTestCase().
    QTemporaryDir* m_home = nullptr;

    // Runs one sheaf-cli command through clitest::run; the tests read its exit code, its output
    // lines and its error text from the Result.
    Result cli(const QStringList& args) { return clitest::run(args); }

    // The folder where add is expected to keep one file per signature, named by the signature's id
    // (addListRemove checks the file names against the ids).
    QString signaturesFolder() const { return m_home->path() + QStringLiteral("/.signatures"); }

    QString add(const QStringList& strokes)
    {
        // Adds a signature with each string as one stroke and returns the id it prints.
        const Result r = cli(QStringList { QStringLiteral("signatures"), QStringLiteral("add") } + strokes);
        // A failed add or output that is not exactly one line gives an empty string, so callers
        // check the id with isEmpty().
        if (r.code != 0 || r.lines.size() != 1)
            return {};
        return r.lines[0];
    }

private slots:
    void initTestCase()
    {
        // Set once before any command runs, so the commands use the in-process GUI module
        // throughout the run.
        cli::useGuiModule(cli::inProcessGuiModule());
    }
    void init()
    {
        // A new folder per test; SHEAF_HOME must point at it before the first cli() call of the
        // slot.
        m_home = new QTemporaryDir;
        qputenv("SHEAF_HOME", m_home->path().toUtf8());
    }
    void cleanup()
    {
        // Deleting the QTemporaryDir removes the folder along with everything the commands wrote
        // there.
        delete m_home;
        m_home = nullptr;
    }

    // add prints the new id; the list shows each signature's strokes and size; rm deletes it.
    void addListRemove()
    {
        // A fresh home has no signatures: listing succeeds and prints nothing.
        Result r = cli({ QStringLiteral("signatures") });
        QCOMPARE(r.code, 0);
        QVERIFY(r.lines.isEmpty());

        const QString first = add({ QStringLiteral("10,10;50,60;90,20"), QStringLiteral("20,80;100,80;") });
        // The id is uppercase hexadecimal in 8-4-4-4-12 groups.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(first)
                    .hasMatch());
        const QString second = add({ QStringLiteral("0,0") });
        QVERIFY(!second.isEmpty() && second != first);
        // Each add stores exactly one file.
        QCOMPARE(QDir(signaturesFolder()).entryList(QDir::Files).size(), 2);

        r = cli({ QStringLiteral("signatures") });
        QCOMPARE(r.code, 0);
        // The listing order is not fixed, so both sides are sorted before comparing.
        QStringList lines = r.lines;
        lines.sort();
        // Each line is id, stroke count and size. The size is the point extent plus 15: the first
        // drawing spans x 10..100 and y 10..80, giving 90+15 by 70+15 = 105x85, and a single point
        // gives 15x15. The trailing ';' of the second stroke adds no stroke.
        QStringList expected = { first + QStringLiteral("\t2\t105x85"), second + QStringLiteral("\t1\t15x15") };
        expected.sort();
        QCOMPARE(lines, expected);

        r = cli({ QStringLiteral("signatures"), QStringLiteral("rm"), first });
        QCOMPARE(r.code, 0);
        QCOMPARE(cli({ QStringLiteral("signatures") }).lines, QStringList { second + QStringLiteral("\t1\t15x15") });
        // Ids that must not match: the removed one, the lowercase form of a real id, a path-like
        // name and an 8-character prefix of the remaining id. Each exits 1, and the remaining file
        // is left in place.
        for (const QString& id : { first, first.toLower(), QStringLiteral("../x"), second.left(8) }) {
            r = cli({ QStringLiteral("signatures"), QStringLiteral("rm"), id });
            QCOMPARE(r.code, 1);
            QVERIFY(r.err.contains(QStringLiteral("no such signature")));
        }
        QCOMPARE(QDir(signaturesFolder()).entryList(QDir::Files), QStringList { second });
    }

    // Strokes that are not points, or none at all, are usage errors and store nothing.
    void badStrokes_data()
    {
        // Each row is a list of stroke arguments that add must reject as a whole.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no stroke") << QStringList {};
        QTest::newRow("no point") << QStringList { QStringLiteral(";") };
        QTest::newRow("one number") << QStringList { QStringLiteral("10") };
        QTest::newRow("three numbers") << QStringList { QStringLiteral("1,2,3") };
        QTest::newRow("words") << QStringList { QStringLiteral("a,b") };
        QTest::newRow("not finite") << QStringList { QStringLiteral("1,2;nan,3") };
        QTest::newRow("out of bounds") << QStringList { QStringLiteral("1,2;1e9,3") };
        // One malformed stroke rejects the add even when the strokes before it are valid.
        QTest::newRow("a bad one among good ones") << QStringList { QStringLiteral("1,2;3,4"), QStringLiteral("5;6") };
    }
    void badStrokes()
    {
        QFETCH(QStringList, args);
        const Result r = cli(QStringList { QStringLiteral("signatures"), QStringLiteral("add") } + args);
        // Exit code 2 marks a usage error. The folder check below shows the strokes are checked
        // before anything is created on disk.
        QCOMPARE(r.code, 2);
        QVERIFY(r.lines.isEmpty());
        QVERIFY(!QFileInfo::exists(signaturesFolder()));
    }

    // A signature that cannot be stored fails with the application's message.
    void failedAdd()
    {
        // An empty regular file takes the signatures folder's path, so the folder cannot be made
        // and storing has to fail.
        QFile blocker(signaturesFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Result r = cli({ QStringLiteral("signatures"), QStringLiteral("add"), QStringLiteral("1,1;9,9") });
        // A storage failure exits 1, not 2, and prints only the generic message.
        QCOMPARE(r.code, 1);
        QVERIFY(r.lines.isEmpty());
        QCOMPARE(r.err.trimmed(), QStringLiteral("Something went wrong, please try again"));
    }

    // sign places the signature centred where asked, as wide as asked as the page is seen (the
    // drawing's width by default), on a turned and cropped page, and saves: the file passes qpdf
    // and Poppler draws the ink there.
    void sign()
    {
        // x runs 10..210 and y runs 10..110: 200+15 by 100+15, that is 215 by 115.
        const QString id = add({ QStringLiteral("10,10;10,110"), QStringLiteral("10,110;210,110") }); // 215 x 115
        QVERIFY(!id.isEmpty());
        const QString document = m_home->path() + QStringLiteral("/outside.pdf");
        // Page 1 is plain 612x792. Page 2 is cropped to a 500x700 box and turned 90 degrees.
        QVERIFY(writeFile(document.toStdString(),
            buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [50 60 550 760] /Rotate 90 >>" })));

        // Width 107.5 is half the drawing's 215, so the signature is scaled by 0.5.
        Result r = cli({ QStringLiteral("sign"), document, id, QStringLiteral("--page"), QStringLiteral("2"),
            QStringLiteral("--at"), QStringLiteral("300,400"), QStringLiteral("--width"), QStringLiteral("107.5") });
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.isEmpty());
        // No --width, so the drawing's own 215 is used. Options are given in a different order
        // from the first call.
        r = cli({ QStringLiteral("sign"), document, id, QStringLiteral("--at"), QStringLiteral("100,700"),
            QStringLiteral("--page"), QStringLiteral("1") });
        QCOMPARE(r.code, 0);
        // Both signings saved into the same file, which still passes qpdf's check.
        QVERIFY(qpdfCheck(document.toStdString()));

        auto doc = PDFDocument::open(document.toStdString());
        QVERIFY(doc);
        // Page 2 is turned a quarter: 107.5 wide as seen is 107.5 high in page points.
        const auto turned = doc->page(1)->annotations();
        QCOMPARE(turned.size(), std::size_t(1));
        auto picture = std::dynamic_pointer_cast<PDFImageAnnotation>(turned[0]);
        QVERIFY(picture);
        QVERIFY(!picture->isSelected());
        const QRectF b = picture->bounds();
        // At scale 0.5 the drawing is 107.5 by 57.5 as seen. The quarter turn swaps these in page
        // points: 57.5 wide and 107.5 high, centred on the requested 300,400.
        QVERIFY2(std::abs(b.center().x() - 300) < 0.01 && std::abs(b.center().y() - 400) < 0.01
                && std::abs(b.width() - 57.5) < 0.01 && std::abs(b.height() - 107.5) < 0.01,
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
        const auto plain = doc->page(0)->annotations();
        QCOMPARE(plain.size(), std::size_t(1));
        // Unscaled and unturned: 215x115 centred on 100,700, so the corner is (100-107.5,
        // 700-57.5) = (-7.5, 642.5).
        QCOMPARE(plain[0]->bounds(), QRectF(100 - 107.5, 700 - 57.5, 215, 115));

        // Poppler draws the ink on the turned page around the point as seen.
        QTemporaryDir scratch;
        // Renders page 2 (numbered from 1 here) with Poppler.
        const QImage poppler = popplerRender(document.toStdString(), 2, scratch, true);
        // The 500x700 crop box turned a quarter, at one pixel per point.
        QCOMPARE(poppler.size(), QSize(700, 500));
        // Where the page point 300,400 appears on the rendered crop box, with the turn applied.
        const QPointF seen = doc->page(1)->transformForBox(PDFDisplayBox::cropBox).map(QPointF(300, 400));
        int ink = 0;
        for (int y = 0; y < poppler.height(); ++y)
            for (int x = 0; x < poppler.width(); ++x) {
                const QColor c = poppler.pixelColor(x, y);
                // A pixel that is dark in all three channels counts as ink.
                if (c.red() < 110 && c.green() < 110 && c.blue() < 110) {
                    ++ink;
                    // Each dark pixel lies within about half the seen size (53.75 by 28.75) of the
                    // centre, plus a small margin.
                    QVERIFY2(std::abs(x - seen.x()) <= 55 && std::abs(y - seen.y()) <= 30,
                        qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                }
            }
        // Requires enough ink that an empty page cannot pass the position check.
        QVERIFY(ink > 500);
    }

    // What sign refuses, and how.
    void signErrors_data()
    {
        QTest::addColumn<QStringList>("args"); // after "sign DOCUMENT"; ID stands for the signature's id
        // Expected exit code: 2 for usage errors, 1 for errors found on running.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no page") << QStringList { "ID", "--at", "1,1" } << 2 << "sign takes";
        QTest::newRow("no point") << QStringList { "ID", "--page", "1" } << 2 << "sign takes";
        QTest::newRow("page 0") << QStringList { "ID", "--page", "0", "--at", "1,1" } << 2 << "--page";
        QTest::newRow("bad point") << QStringList { "ID", "--page", "1", "--at", "1;1" } << 2 << "--at";
        QTest::newRow("zero width") << QStringList { "ID", "--page", "1", "--at", "1,1", "--width", "0" } << 2
                                    << "--width";
        QTest::newRow("unknown option") << QStringList { "ID", "--page", "1", "--at", "1,1", "--height", "3" } << 2
                                        << "--height";
        // The document has two pages, so page 3 parses as an option but does not exist.
        QTest::newRow("no such page") << QStringList { "ID", "--page", "3", "--at", "1,1" } << 1 << "no page 3";
        // A well-formed id that was never added.
        QTest::newRow("no such signature")
            << QStringList { "00000000-0000-4000-8000-000000000000", "--page", "1", "--at", "1,1" } << 1
            << "no such signature";
        QTest::newRow("a stray name") << QStringList { "../x", "--page", "1", "--at", "1,1" } << 1
                                      << "no such signature";
    }
    void signErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // A fresh home per row, so every row adds its own signature.
        const QString id = add({ QStringLiteral("1,1;9,9") });
        const QString document = m_home->path() + QStringLiteral("/two.pdf");
        // The two pages of textDocument(2) are what make page 3 missing.
        QVERIFY(writeFile(document.toStdString(), textDocument(2)));
        // Kept so the test can show that a refused sign leaves the document byte for byte as it
        // was.
        const QByteArray before = readFile(document.toStdString());
        // The rows cannot know the id in advance, so the "ID" placeholder is replaced here.
        args.replaceInStrings(QStringLiteral("ID"), id);
        const Result r = cli(QStringList { QStringLiteral("sign"), document } + args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(readFile(document.toStdString()), before);

        // Signing the signature's own stored file: it exists but is not a PDF, so the command
        // exits 1.
        const Result notPdf = cli({ QStringLiteral("sign"), signaturesFolder() + QLatin1Char('/') + id, id,
            QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--at"), QStringLiteral("1,1") });
        QCOMPARE(notPdf.code, 1);
        QVERIFY(notPdf.err.contains(QStringLiteral("not a readable PDF document")));
    }
};

QTEST_MAIN(TestSignatureCommands)
#include "test_signaturecommands.moc"
