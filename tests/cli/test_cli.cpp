// sheaf-cli against a real library in a temporary SHEAF_HOME.

#include "../platform/FileSizeLimit.h"

#include "CliTestSupport.h"
#include "platform/pdf/PDFDocument.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

using namespace sheaf;

// Runs sheaf-cli commands in process through clitest::run against a library found through
// SHEAF_HOME, which init points at a new temporary folder before each test.
class CliTest : public QObject {
    Q_OBJECT

    using Result = clitest::Result;

    // Made in init and deleted in cleanup; deleting it removes the temporary folder and all the
    // library files in it.
    QTemporaryDir* m_home = nullptr;

    QString root() const { return m_home->path() + QStringLiteral("/Documents"); }

    Result cli(const QStringList& args) { return clitest::run(args); }

    // Builds a document of pages blank 40 by 30 white pages. A failing QVERIFY here returns from
    // this helper only; the failure is recorded and the caller runs on.
    static void makePdf(const QString& path, int pages)
    {
        auto doc = PDFDocument::createEmpty();
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int i = 0; i < pages; ++i)
            QVERIFY(doc->insertPage(*PDFPage::fromImage(image), i));
        QVERIFY(doc->write(path.toStdString()));
    }

    static void touch(const QString& path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Four bytes, so the file is not empty.
        f.write("data");
    }

private slots:
    void init()
    {
        m_home = new QTemporaryDir;
        // The variable must be set before the first command, since every in-process run finds the
        // library through it.
        qputenv("SHEAF_HOME", m_home->path().toUtf8());
        QCOMPARE(cli({QStringLiteral("ls")}).code, 0); // lays the library out
    }

    void cleanup()
    {
        delete m_home;
        m_home = nullptr;
    }

    void listsItemsWithSubtitlesAndKinds()
    {
        QDir(root()).mkpath(QStringLiteral("Work/inner"));
        touch(root() + QStringLiteral("/Work/note.txt"));
        makePdf(root() + QStringLiteral("/Report.pdf"), 2);
        makePdf(root() + QStringLiteral("/ignored.PDF"), 1);
        touch(root() + QStringLiteral("/Scans.zip"));
        touch(root() + QStringLiteral("/Box.rar"));
        touch(root() + QStringLiteral("/readme.txt"));

        const Result r = cli({QStringLiteral("ls")});
        QCOMPARE(r.code, 0);
        // One line per item, sorted by name, with tab-separated name, subtitle and kind. PDFs drop
        // .pdf and give a page count; archives keep their extension and have no subtitle. Work
        // counts its folder and its text file as "2 Documents". readme.txt and ignored.PDF, with
        // its upper-case extension, are not listed.
        QCOMPARE(r.out,
                 QStringLiteral("Box.rar\t\trar\n"
                                "Report\t2 Pages\tpdf\n"
                                "Scans.zip\t\tzip\n"
                                "Work\t2 Documents\tfolder\n"));
        QCOMPARE(cli({QStringLiteral("ls"), QStringLiteral("Work")}).out, QStringLiteral("inner\t0 Documents\tfolder\n"));
    }

    void organisesTheLibrary()
    {
        makePdf(root() + QStringLiteral("/Plan.pdf"), 1);
        QCOMPARE(cli({QStringLiteral("mkdir"), QStringLiteral("Projects")}).code, 0);
        // --in names the folder that receives the new one.
        QCOMPARE(cli({QStringLiteral("mkdir"), QStringLiteral("2026"), QStringLiteral("--in"), QStringLiteral("Projects")}).code, 0);
        QVERIFY(QFileInfo(root() + QStringLiteral("/Projects/2026")).isDir());

        // dup names its copy "Plan (2).pdf"; rename takes a bare name and keeps the .pdf
        // extension.
        QCOMPARE(cli({QStringLiteral("dup"), QStringLiteral("Plan.pdf")}).code, 0);
        QVERIFY(QFile::exists(root() + QStringLiteral("/Plan (2).pdf")));
        QCOMPARE(cli({QStringLiteral("rename"), QStringLiteral("Plan (2).pdf"), QStringLiteral("Budget")}).code, 0);
        QVERIFY(QFile::exists(root() + QStringLiteral("/Budget.pdf")));

        // For cp and mv the second argument is the destination folder.
        QCOMPARE(cli({QStringLiteral("cp"), QStringLiteral("Plan.pdf"), QStringLiteral("Projects")}).code, 0);
        QVERIFY(QFile::exists(root() + QStringLiteral("/Projects/Plan.pdf")));
        QCOMPARE(cli({QStringLiteral("mv"), QStringLiteral("Budget.pdf"), QStringLiteral("Projects/2026")}).code, 0);
        QVERIFY(QFile::exists(root() + QStringLiteral("/Projects/2026/Budget.pdf")));

        QCOMPARE(cli({QStringLiteral("rm"), QStringLiteral("Plan.pdf")}).code, 0);
        // rm without a flag moves the item into recently deleted, which trash lists in the ls
        // format, with "1 Page" in the singular.
        QCOMPARE(cli({QStringLiteral("trash")}).out, QStringLiteral("Plan\t1 Page\tpdf\n"));
        QCOMPARE(cli({QStringLiteral("rm"), QStringLiteral("--permanently"), QStringLiteral("Projects/Plan.pdf")}).code, 0);
        QVERIFY(!QFile::exists(root() + QStringLiteral("/Projects/Plan.pdf")));
    }

    void neverReplacesAndReportsTheApplicationsMessage()
    {
        makePdf(root() + QStringLiteral("/A.pdf"), 1);
        makePdf(root() + QStringLiteral("/B.pdf"), 3);
        QDir(root()).mkpath(QStringLiteral("Sub"));
        makePdf(root() + QStringLiteral("/Sub/A.pdf"), 2);

        const Result rename = cli({QStringLiteral("rename"), QStringLiteral("A.pdf"), QStringLiteral("B")});
        // Renaming A to B clashes with B.pdf; mv and cp clash with Sub/A.pdf, and mkdir with Sub
        // itself. Each exits with 1.
        QCOMPARE(rename.code, 1);
        QCOMPARE(rename.err, QStringLiteral("An item with the same name already exists in this location\n"));
        QCOMPARE(cli({QStringLiteral("mv"), QStringLiteral("A.pdf"), QStringLiteral("Sub")}).code, 1);
        QCOMPARE(cli({QStringLiteral("cp"), QStringLiteral("A.pdf"), QStringLiteral("Sub")}).code, 1);
        QCOMPARE(cli({QStringLiteral("mkdir"), QStringLiteral("Sub")}).code, 1);
        // Nothing was replaced.
        QCOMPARE(cli({QStringLiteral("ls"), QStringLiteral("Sub")}).out, QStringLiteral("A\t2 Pages\tpdf\n"));
        // The root still holds exactly two PDFs, A and B.
        QCOMPARE(cli({QStringLiteral("ls")}).out.count(QStringLiteral("\tpdf")), 2);
    }

    // A failure that has nothing to do with the name says that something went wrong, never that
    // the name is taken.
    void otherFailuresAreNotNameClashes()
    {
        {
            // A copy writes the bytes as they are.
            QFile document(root() + QStringLiteral("/A.pdf"));
            QVERIFY(document.open(QIODevice::WriteOnly));
            document.write(QByteArray(8192, 'x'));
        }
        QDir(root()).mkpath(QStringLiteral("Sub"));
        Result copy;
        Result dup;
        {
            // The copy runs out of room part-way.
            FileSizeLimit limit(1024);
            copy = cli({QStringLiteral("cp"), QStringLiteral("A.pdf"), QStringLiteral("Sub")});
            dup = cli({QStringLiteral("dup"), QStringLiteral("A.pdf")});
        }
        // Both commands fail with code 1 and the generic message, not the name-clash one.
        for (const Result& r : { copy, dup }) {
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err, QStringLiteral("Something went wrong, please try again\n"));
        }
        // No partial copy is listed in Sub.
        QCOMPARE(cli({QStringLiteral("ls"), QStringLiteral("Sub")}).out, QString());

        // A folder whose Recently deleted is no folder cannot take what is deleted.
        QVERIFY(QDir(m_home->path()).rmdir(QStringLiteral("VelaApps-Reserved-30-Days-Deleted-Files")));
        touch(m_home->path() + QStringLiteral("/VelaApps-Reserved-30-Days-Deleted-Files"));
        const Result rm = cli({QStringLiteral("rm"), QStringLiteral("A.pdf")});
        QCOMPARE(rm.code, 1);
        QCOMPARE(rm.err, QStringLiteral("Something went wrong, please try again\n"));
        QVERIFY(QFile::exists(root() + QStringLiteral("/A.pdf")));
    }

    // Each row is one command line that would reach outside Documents. They do so through "..", an
    // absolute path, the "out" link to the home folder, or a name containing a slash.
    void refusesPathsOutsideTheLibrary_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("parent") << QStringList{QStringLiteral("ls"), QStringLiteral("..")};
        QTest::newRow("climbing") << QStringList{QStringLiteral("ls"), QStringLiteral("Sub/../../..")};
        QTest::newRow("absolute") << QStringList{QStringLiteral("ls"), QStringLiteral("/")};
        QTest::newRow("through a link") << QStringList{QStringLiteral("ls"), QStringLiteral("out/")};
        QTest::newRow("remove outside") << QStringList{QStringLiteral("rm"), QStringLiteral("../victim.pdf")};
        QTest::newRow("remove through a link") << QStringList{QStringLiteral("rm"), QStringLiteral("out/victim.pdf")};
        QTest::newRow("move outside") << QStringList{QStringLiteral("mv"), QStringLiteral("Sub"), QStringLiteral("..")};
        QTest::newRow("mkdir outside") << QStringList{QStringLiteral("mkdir"), QStringLiteral("x"), QStringLiteral("--in"), QStringLiteral("out")};
        QTest::newRow("name with a slash") << QStringList{QStringLiteral("mkdir"), QStringLiteral("../x")};
    }

    void refusesPathsOutsideTheLibrary()
    {
        QFETCH(QStringList, args);
        QDir(root()).mkpath(QStringLiteral("Sub"));
        makePdf(m_home->path() + QStringLiteral("/victim.pdf"), 1);
        // "out" links from inside the library to the home folder, where victim.pdf lies outside
        // Documents.
        QVERIFY(QFile::link(m_home->path(), root() + QStringLiteral("/out")));

        const Result r = cli(args);
        // Any nonzero code passes; on failure the command's standard output is printed.
        QVERIFY2(r.code != 0, qPrintable(r.out));
        QVERIFY(QFile::exists(m_home->path() + QStringLiteral("/victim.pdf")));
        // Checks that the "mkdir outside" rows made nothing in the home, and that moving Sub to
        // ".." left it in place.
        QVERIFY(!QFile::exists(m_home->path() + QStringLiteral("/x")));
        QVERIFY(QFileInfo(root() + QStringLiteral("/Sub")).isDir());
    }

    void usageErrors()
    {
        // Usage errors exit with 2: no command, an unknown one, or rename with a single argument.
        // --help exits with 0.
        QCOMPARE(cli({}).code, 2);
        QCOMPARE(cli({QStringLiteral("frobnicate")}).code, 2);
        QCOMPARE(cli({QStringLiteral("rename"), QStringLiteral("only-one")}).code, 2);
        const Result help = cli({QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains(QStringLiteral("rm --permanently")));
    }
};

// No GUI application object is created for these tests.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
