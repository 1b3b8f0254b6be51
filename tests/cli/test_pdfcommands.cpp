// sheaf-cli's commands on PDF documents given by path: search, annotations and the markup toggle.

#include "../platform/PdfTestSupport.h"
#include "CliTestSupport.h"
#include "cli/gui/InProcessGuiModule.h"
#include "platform/fs/FileSystem.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

using namespace sheaf;
using namespace pdftest;

// Runs search, annotations and the markup commands on copies of foreignDocument and checks their
// lines, their exit codes and the bytes they leave.
class TestPdfCommands : public QObject {
    Q_OBJECT

    using Result = clitest::Result;

    QTemporaryDir m_home;

    Result cli(const QStringList& args) { return clitest::run(args); }

    // Unlike the ink test's helper, this one requires bytes, so each test chooses the document's
    // content.
    QString file(const char* name, const QByteArray& bytes)
    {
        const QString path = m_home.path() + QStringLiteral("/outside/") + QLatin1String(name);
        QDir().mkpath(m_home.path() + QStringLiteral("/outside"));
        writeFile(path.toStdString(), bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", (m_home.path() + QStringLiteral("/home")).toUtf8());
        // These commands run in the drawing library's module; here it is linked in.
        cli::useGuiModule(cli::inProcessGuiModule());
    }

    void search()
    {
        const QString path = file("search.pdf", foreignDocument());
        // Search prints one tab-separated line per match, the page and then four numbers, followed
        // by a count line.
        const Result result = cli({ QStringLiteral("search"), path, QStringLiteral("THE") });
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines.size(), 6);
        QCOMPARE(result.lines.last(), QStringLiteral("5 matches"));
        // Three matches on page 1 and two on page 2, listed in page order.
        const QStringList pages = { "1", "1", "1", "2", "2" };
        for (int i = 0; i < 5; ++i) {
            const QStringList fields = result.lines[i].split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 2);
            QCOMPARE(fields[0], pages[i]);
            const QStringList numbers = fields[1].split(QLatin1Char(','));
            QCOMPARE(numbers.size(), 4);
            for (const QString& n : numbers) {
                bool isNumber = false;
                // Every one of the four fields must parse as a number.
                n.toDouble(&isNumber);
                QVERIFY2(isNumber, qPrintable(result.lines[i]));
            }
        }
        // The first match, "The" at the start of the second line (baseline 680, x 72).
        const QStringList first = result.lines[0].split(QLatin1Char('\t'))[1].split(QLatin1Char(','));
        // x must be within one point of 72, and y must lie between 675 and 681.
        QVERIFY(std::abs(first[0].toDouble() - 72) < 1);
        QVERIFY(first[1].toDouble() > 675 && first[1].toDouble() < 681);

        QCOMPARE(
            cli({ QStringLiteral("search"), path, QStringLiteral("zanzibar") }).lines, QStringList { "0 matches" });
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // Exit 2 marks a command line that does not parse, and 1 marks one that fails on its file:
        // the root folder is not a document, and NOTPDF becomes a text file.
        QTest::newRow("no text") << QStringList { "search", "x.pdf" } << 2;
        QTest::newRow("too many") << QStringList { "annotations", "a.pdf", "b.pdf" } << 2;
        QTest::newRow("missing file") << QStringList { "search", "/nonexistent/x.pdf", "a" } << 1;
        QTest::newRow("a folder") << QStringList { "annotations", "/" } << 1;
        QTest::newRow("not a PDF") << QStringList { "highlight", "NOTPDF", "a" } << 1;
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        for (QString& a : args)
            if (a == QLatin1String("NOTPDF"))
                a = file("text.pdf", "just text\n");
        const Result result = cli(args);
        QCOMPARE(result.code, code);
        QVERIFY(!result.err.isEmpty());
    }

    void annotations()
    {
        const QString path = file("annotations.pdf", foreignDocument());
        const Result result = cli({ QStringLiteral("annotations"), path });
        QCOMPARE(result.code, 0);
        // The document already holds one ink and one highlight on page 1; only the ink row has the
        // PATHS/POINTS column, and the highlight shows - for its width.
        QCOMPARE(result.lines,
            (QStringList { "1\tInk\t100,100,100,50\t#0000FF80\t3\t1/3", "1\tHighlight\t72,695,78,17\t#FFFF00FF\t-" }));
    }

    // Marking up follows the toggle: a second run over the same text takes the markup off again;
    // other markup on the same lines stays.
    void markupToggles()
    {
        const QString path = file("markup.pdf", foreignDocument());
        // The lowercase the finds the same five matches that THE found in search.
        Result result = cli({ QStringLiteral("highlight"), path, QStringLiteral("the") });
        QCOMPARE(result.code, 0);
        QCOMPARE(result.lines, QStringList { "5 matches" });
        QVERIFY(qpdfCheck(path.toStdString()));
        Result listed = cli({ QStringLiteral("annotations"), path });
        // Seven rows are the two foreign ones plus five new ones; six highlights are yellow,
        // counting the foreign one, and two rows are on page 2.
        QCOMPARE(listed.lines.size(), 7);
        QCOMPARE(listed.lines.filter(QStringLiteral("\tHighlight\t")).size(), 6);
        QCOMPARE(listed.lines.filter(QStringLiteral("#FFFF00FF")).size(), 6);
        QCOMPARE(listed.lines.filter(QRegularExpression(QStringLiteral("^2\t"))).size(), 2);

        // An underline is red #FF0000FF and, for text on one line, is a single annotation.
        QCOMPARE(cli({ QStringLiteral("underline"), path, QStringLiteral("lazy dog") }).code, 0);
        listed = cli({ QStringLiteral("annotations"), path });
        QCOMPARE(listed.lines.filter(QStringLiteral("\tUnderline\t")).size(), 1);
        QCOMPARE(listed.lines.filter(QStringLiteral("#FF0000FF")).size(), 1);

        // The same highlight run again removes the five added highlights, while the underline on
        // other text stays.
        QCOMPARE(cli({ QStringLiteral("highlight"), path, QStringLiteral("the") }).code, 0);
        listed = cli({ QStringLiteral("annotations"), path });
        QCOMPARE(listed.lines.filter(QStringLiteral("\tHighlight\t")).size(), 1); // the foreign one stays
        QCOMPARE(listed.lines.filter(QStringLiteral("\tUnderline\t")).size(), 1);

        QCOMPARE(cli({ QStringLiteral("strike"), path, QStringLiteral("jumps over") }).code, 0); // two lines
        listed = cli({ QStringLiteral("annotations"), path });
        // Each of the two lines gets its own black StrikeOut, and no other row is black.
        QCOMPARE(listed.lines.filter(QStringLiteral("\tStrikeOut\t")).size(), 2);
        QCOMPARE(listed.lines.filter(QStringLiteral("#000000FF")).size(), 2);
        QVERIFY(qpdfCheck(path.toStdString()));

        // When nothing matches, nothing is written and the bytes stay the same.
        const QByteArray before = readFile(path.toStdString());
        QCOMPARE(
            cli({ QStringLiteral("strike"), path, QStringLiteral("zanzibar") }).lines, QStringList { "0 matches" });
        QCOMPARE(readFile(path.toStdString()), before);
    }

    void restrictedDocumentIsLeftAlone()
    {
        // The restricted fixture is copied into the temporary directory, so only the copy is
        // passed to the command.
        const QString path = m_home.path() + QStringLiteral("/restricted.pdf");
        std::error_code ec;
        QVERIFY(
            fs::copyNoReplace(std::filesystem::path(SHEAF_SHARED_FIXTURES) / "pdf" / "qpdf_enc-XI-R6_V5_O_master.pdf",
                path.toStdString(), ec));
        const QByteArray before = readFile(path.toStdString());
        const Result result = cli({ QStringLiteral("highlight"), path, QStringLiteral("a") });
        // Exit 1 with a message about the restriction, and no byte of the file changes.
        QCOMPARE(result.code, 1);
        QVERIFY(result.err.contains(QStringLiteral("does not allow")));
        QCOMPARE(readFile(path.toStdString()), before);
    }

    void usageMentionsTheCommands()
    {
        const Result result = cli({ QStringLiteral("--help") });
        QCOMPARE(result.code, 0);
        const QString text = result.lines.join(QLatin1Char('\n'));
        // The usage line of each command must appear in the --help output.
        for (const char* command :
            { "search DOCUMENT TEXT", "annotations DOCUMENT", "highlight DOCUMENT TEXT", "strike DOCUMENT TEXT" })
            QVERIFY(text.contains(QLatin1String(command)));
    }
};

QTEST_GUILESS_MAIN(TestPdfCommands)
#include "test_pdfcommands.moc"
