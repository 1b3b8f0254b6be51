// sheaf-cli's ink commands on PDF documents given by path: ink, erase (along a track or whole
// strokes), lasso, the ink column of annotations, and their errors.

#include "../ink/InkTestSupport.h"
#include "CliTestSupport.h"
#include "cli/gui/InProcessGuiModule.h"

#include <QtTest>

#include <sstream>

using namespace sheaf;
using namespace pdftest;

// Runs each ink command in this process through clitest::run and checks its exit code, its printed
// lines and the bytes it leaves in a document that each test writes for itself.
class TestInkCommands : public QObject {
    Q_OBJECT

    using Result = clitest::Result;

    // Temporary root for the tests: documents go in its outside folder, and SHEAF_HOME points at
    // its home folder, so the two never share a directory.
    QTemporaryDir m_home;

    Result cli(const QStringList& args) { return clitest::run(args); }

    // Two pages of 400 x 300: the first upright, the second turned by 90 degrees.
    QString file(const char* name, const QByteArray& bytes = {})
    {
        // Documents live under outside, apart from the home folder set in initTestCase; mkpath
        // also succeeds when the folder already exists.
        const QString path = m_home.path() + QStringLiteral("/outside/") + QLatin1String(name);
        QDir().mkpath(m_home.path() + QStringLiteral("/outside"));
        // Empty bytes select the default two-page document, so this helper cannot write an empty
        // file.
        writeFile(path.toStdString(),
            bytes.isEmpty() ? inktest::document({ {}, inktest::PageSpec(QRectF(0, 0, 400, 300), QRectF(), 90) })
                            : bytes);
        return path;
    }

    QStringList annotations(const QString& path)
    {
        const Result result = cli({ QStringLiteral("annotations"), path });
        // A failed listing comes back as its error text in a one-line list, so a comparison with
        // the expected rows fails and shows the message.
        return result.code == 0 ? result.lines : QStringList { result.err };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", (m_home.path() + QStringLiteral("/home")).toUtf8());
        // The in-process module lets the ink commands run inside this test program.
        cli::useGuiModule(cli::inProcessGuiModule());
    }

    // A stroke through the engine with the pen's defaults, then one with a marker of a given colour
    // and width on the turned page; annotations lists them with PATHS/POINTS; qpdf accepts the file.
    void ink()
    {
        const QString path = file("ink.pdf");
        // Three points with x from 50 to 250 and y from 150 to 160 give the bounds 50,150,200,10,
        // and 1/3 means one path of three points.
        Result result = cli({ "ink", path, "--page", "1", "50,150", "150,150", "250,160" });
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, QStringList { "1 stroke" });
        // The colour's alpha of 80 and the width of 12 are printed back unchanged; the points
        // 20,20 and 80,60 give the bounds 20,20,60,40.
        result = cli({ "ink", path, "--page", "2", "--tool", "marker", "--width", "12", "--color", "#00FF0080", "20,20",
            "80,60" });
        QCOMPARE(result.code, 0);
        // The columns are page, subtype, x,y,width,height, colour, width and PATHS/POINTS; the
        // first row shows the default black #000000FF and width 5.
        QCOMPARE(annotations(path),
            (QStringList { "1\tInk\t50,150,200,10\t#000000FF\t5\t1/3", "2\tInk\t20,20,60,40\t#00FF0080\t12\t1/2" }));
        QVERIFY(qpdfCheck(path.toStdString()));
    }

    // Cutting a stroke in the middle leaves two lines; erasing where nothing is changes nothing and
    // leaves the file as it was; --stroke removes whole strokes.
    void erase()
    {
        const QString path = file("erase.pdf");
        // A line along y 150 from x 0 to 300, which the erase track below crosses at x 150.
        QCOMPARE(cli({ "ink", path, "--page", "1", "0,150", "300,150" }).code, 0);
        // A second stroke away from the track, so only the first one may change.
        QCOMPARE(cli({ "ink", path, "--page", "1", "50,50", "100,80" }).code, 0);
        // A vertical track from 150,100 to 150,200 with diameter 3 cuts the line near x 150, which
        // turns one path into two.
        Result result = cli({ "erase", path, "--page", "1", "--diameter", "3", "150,100", "150,200" });
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, QStringList { "1 stroke changed" });
        QStringList listed = annotations(path);
        QCOMPARE(listed.size(), 2);
        const QStringList columns = listed[0].split(QLatin1Char('\t'));
        QCOMPARE(columns.size(), 6);
        QCOMPARE(columns[2], QStringLiteral("0,150,300,0")); // the bounds from before
        // 2/ means the single annotation now holds two paths.
        QVERIFY2(columns[5].startsWith(QStringLiteral("2/")), qPrintable(listed[0]));
        QVERIFY(columns[5].mid(2).toInt() > 280); // sampled about a point apart
        QVERIFY(qpdfCheck(path.toStdString()));

        // These bytes prove that an erase touching no stroke writes nothing.
        const QByteArray before = readFile(path.toStdString());
        result = cli({ "erase", path, "--page", "1", "--diameter", "3", "350,280", "390,290" });
        QCOMPARE(result.lines, QStringList { "0 strokes changed" });
        QCOMPARE(readFile(path.toStdString()), before);

        // With --stroke each point removes whole strokes: 75,65 lies on the second stroke, from
        // 50,50 to 100,80, and 10,150 lies on a piece of the cut line, so both annotations go.
        result = cli({ "erase", path, "--page", "1", "--stroke", "75,65", "10,150" });
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, QStringList { "2 strokes changed" });
        QVERIFY(annotations(path).isEmpty());
    }

    // The lasso selects the strokes it goes round and drags them by DX,DY in page points.
    void lasso()
    {
        const QString path = file("lasso.pdf");
        QCOMPARE(cli({ "ink", path, "--page", "1", "50,50", "100,80" }).code, 0);
        QCOMPARE(cli({ "ink", path, "--page", "1", "300,200", "350,250" }).code, 0);
        // The loop spans x 40 to 120 and y 40 to 100 and surrounds only the first stroke; --by
        // 10,-20 moves its corner from 50,50 to 60,30.
        Result result
            = cli({ "lasso", path, "--page", "1", "--loop", "40,40", "120,40", "120,100", "40,100", "--by", "10,-20" });
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, QStringList { "1 stroke selected, 1 moved" });
        // The moved stroke keeps its size of 50,30, and the second stroke is untouched.
        QCOMPARE(annotations(path),
            (QStringList { "1\tInk\t60,30,50,30\t#000000FF\t5\t1/2", "1\tInk\t300,200,50,50\t#000000FF\t5\t1/2" }));
        // A small triangle near x 0 to 10 and y 280 to 290 encloses neither stroke.
        result = cli({ "lasso", path, "--page", "1", "--loop", "0,290", "10,290", "10,280", "--by", "5,5" });
        QCOMPARE(result.lines, QStringList { "0 strokes selected, 0 moved" });
    }

    // Ink another program stored with a /Rect that is not a rectangle is not listed (it is no ink
    // the engine can use), never with bounds of the integer range.
    void unusableInkIsNotListed()
    {
        // The first annotation has no /Rect at all; the second one is complete, with the red /C [1
        // 0 0].
        const QString path = file("unusable.pdf",
            inktest::document({ {} }, { "[4 0 R 5 0 R]" },
                { "<< /Type /Annot /Subtype /Ink /InkList [[10 10 20 20]] /C [1 0 0] >>",
                    "<< /Type /Annot /Subtype /Ink /Rect [0 0 30 30] /InkList [[10 10 20 20]] /C [1 0 0] >>" }));
        // Only the second annotation is listed: its bounds come from its /Rect, its colour is
        // #FF0000FF, and the width is - because its dictionary gives none.
        QCOMPARE(annotations(path), QStringList { "1\tInk\t0,0,30,30\t#FF0000FF\t-\t1/2" });
        // The point 15,15 lies on the listed stroke, so exactly one stroke changes.
        Result result = cli({ "erase", path, "--page", "1", "--stroke", "15,15" });
        QCOMPARE(result.lines, QStringList { "1 stroke changed" });
        QVERIFY(annotations(path).isEmpty());
        // The text of the unlisted dictionary is still in the file after the erase.
        QVERIFY(readFile(path.toStdString()).contains("/InkList [[10 10 20 20]] /C [1 0 0] >>"));
    }

    void errors_data()
    {
        // DOC and NOTPDF are placeholders; errors() replaces them with the test document and with
        // a text file.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("no page") << QStringList { "ink", "DOC", "1,1", "2,2" } << 2;
        QTest::newRow("page 0") << QStringList { "ink", "DOC", "--page", "0", "1,1", "2,2" } << 2;
        // Exit 2 marks a command line that does not parse, and 1 marks one that parses but fails
        // on the document: page 3 parses, but the document has only two pages.
        QTest::newRow("no such page") << QStringList { "ink", "DOC", "--page", "3", "1,1", "2,2" } << 1;
        QTest::newRow("one point") << QStringList { "ink", "DOC", "--page", "1", "1,1" } << 2;
        QTest::newRow("not a point") << QStringList { "ink", "DOC", "--page", "1", "1;1", "2,2" } << 2;
        QTest::newRow("not finite") << QStringList { "ink", "DOC", "--page", "1", "inf,1", "2,2" } << 2;
        // 1e300 is finite but is still refused during parsing, as inf is.
        QTest::newRow("enormous") << QStringList { "ink", "DOC", "--page", "1", "1e300,1", "2,2" } << 2;
        QTest::newRow("unknown tool") << QStringList { "ink", "DOC", "--page", "1", "--tool", "brush", "1,1", "2,2" }
                                      << 2;
        QTest::newRow("bad colour") << QStringList { "ink", "DOC", "--page", "1", "--color", "red", "1,1", "2,2" } << 2;
        QTest::newRow("width 0") << QStringList { "ink", "DOC", "--page", "1", "--width", "0", "1,1", "2,2" } << 2;
        QTest::newRow("outside the page") << QStringList { "ink", "DOC", "--page", "1", "-5,10", "20,20" } << 1;
        // Two equal points make a stroke of no length, which is refused with 1 after parsing.
        QTest::newRow("a tap") << QStringList { "ink", "DOC", "--page", "1", "5,10", "5,10" } << 1;
        QTest::newRow("erase without a diameter") << QStringList { "erase", "DOC", "--page", "1", "1,1" } << 2;
        // 500,1 lies beyond the 400-point width of page 1.
        QTest::newRow("erase outside") << QStringList { "erase", "DOC", "--page", "1", "--stroke", "1,1", "500,1" }
                                       << 1;
        QTest::newRow("lasso without --by")
            << QStringList { "lasso", "DOC", "--page", "1", "--loop", "1,1", "9,1", "9,9" } << 2;
        QTest::newRow("lasso of two points")
            << QStringList { "lasso", "DOC", "--page", "1", "--loop", "1,1", "9,1", "--by", "1,1" } << 2;
        // --stroke belongs to erase, so ink rejects it as a usage error.
        QTest::newRow("an option of another command")
            << QStringList { "ink", "DOC", "--page", "1", "--stroke", "1,1", "9,9" } << 2;
        QTest::newRow("missing file") << QStringList { "ink", "/nonexistent/x.pdf", "--page", "1", "1,1", "2,2" } << 1;
        QTest::newRow("not a PDF") << QStringList { "erase", "NOTPDF", "--page", "1", "--stroke", "1,1" } << 1;
    }

    // Usage errors exit with 2, failures with 1; the document stays as it was.
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        // The document is written, and its bytes kept, before the placeholders are replaced; the
        // NOTPDF text file is a separate file, so the check below still covers the test document.
        const QString path = file("errors.pdf");
        const QByteArray before = readFile(path.toStdString());
        for (QString& a : args) {
            if (a == QLatin1String("DOC"))
                a = path;
            else if (a == QLatin1String("NOTPDF"))
                a = file("text.pdf", "just text\n");
        }
        const Result result = cli(args);
        QCOMPARE(result.code, code);
        // Every error case must explain itself on standard error.
        QVERIFY(!result.err.isEmpty());
        QCOMPARE(readFile(path.toStdString()), before);
    }

    void usageMentionsTheCommands()
    {
        const Result result = cli({ QStringLiteral("--help") });
        const QString text = result.lines.join(QLatin1Char('\n'));
        // Each usage form and the PATHS/POINTS column heading must appear in the help text.
        for (const char* command : { "ink DOCUMENT --page N", "erase DOCUMENT --page N --diameter D",
                 "erase DOCUMENT --page N --stroke", "lasso DOCUMENT --page N --loop", "PATHS/POINTS" })
            QVERIFY2(text.contains(QLatin1String(command)), command);
    }
};

QTEST_GUILESS_MAIN(TestInkCommands)
#include "test_inkcommands.moc"
