/*
 * Checks how the store sorts real entries in temporary folders into kinds, names and subtitles,
 * and how it builds and compares locations. Each case gets a new numbered folder inside one
 * temporary home. The case makes files, folders or links there and lists them through
 * PDFFileManager::contentsOfDirectory. It then checks what classify, DirectoryURL and PDFURL
 * report about each entry: kind, name, subtitle, subfolders, renamed locations and equality. Kinds
 * are compared as plain integers. In the rows, 0 is a folder, 1 a document, 2 and 3 zip and rar
 * archives, and -1 means classify returned no item.
 */
#include "StoreTestSupport.h"

#include "store/ItemKinds.h"
#include "store/PDFFileManager.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace sheaf;
using namespace storetest;

class TestItemKinds : public QObject {
    Q_OBJECT

private:
    // One temporary directory serves the whole run; every case folder and link target lives under
    // it, and it is removed with the test object.
    QTemporaryDir m_home;

    QString freshFolder()
    {
        // The static counter is shared by every call, data rows included, so each call yields a
        // new empty folder (case1, case2, ...). A listing therefore only ever sees the entries
        // made for the current row.
        static int counter = 0;
        const QString path = m_home.filePath(QStringLiteral("case%1").arg(++counter));
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Runs before any other slot, so every case already has SHEAF_HOME pointing at the
        // temporary home.
        qputenv("SHEAF_HOME", QFile::encodeName(m_home.path()));
    }

    // A trailing slash marks a folder location. Only the last dot splits an extension ("a.b.zip"
    // gives "zip" and "a.b"). A trailing dot gives an empty extension but is dropped from the stem
    // ("Projects." gives "Projects"). A leading dot alone is not an extension (".config" keeps its
    // whole name).
    void locationHelpers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lastComponent");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("withoutExtension");
        QTest::addColumn<QString>("parent");

        QTest::newRow("document") << "/lib/Plan.pdf"
                                  << "Plan.pdf"
                                  << "pdf"
                                  << "Plan"
                                  << "/lib/";
        QTest::newRow("folder") << "/lib/Work/"
                                << "Work"
                                << ""
                                << "Work"
                                << "/lib/";
        QTest::newRow("two dots") << "/lib/a.b.zip"
                                  << "a.b.zip"
                                  << "zip"
                                  << "a.b"
                                  << "/lib/";
        QTest::newRow("trailing dot") << "/lib/Projects."
                                      << "Projects."
                                      << ""
                                      << "Projects"
                                      << "/lib/";
        QTest::newRow("hidden name") << "/lib/.config/"
                                     << ".config"
                                     << ""
                                     << ".config"
                                     << "/lib/";
        QTest::newRow("hidden document") << "/lib/.notes.pdf"
                                         << ".notes.pdf"
                                         << "pdf"
                                         << ".notes"
                                         << "/lib/";
        QTest::newRow("spaces and emoji") << "/l b/My 📄 file.pdf"
                                          << "My 📄 file.pdf"
                                          << "pdf"
                                          << "My 📄 file"
                                          << "/l b/";
        QTest::newRow("url-like characters") << "/lib/a#b?c%20.pdf"
                                             << "a#b?c%20.pdf"
                                             << "pdf"
                                             << "a#b?c%20"
                                             << "/lib/";
    }

    void locationHelpers()
    {
        QFETCH(QString, path);
        QFETCH(QString, lastComponent);
        QFETCH(QString, extension);
        QFETCH(QString, withoutExtension);
        QFETCH(QString, parent);

        // fromLocalFile keeps a trailing slash, so the folder rows build folder locations.
        const QUrl url = QUrl::fromLocalFile(path);
        QCOMPARE(lastPathComponent(url), lastComponent);
        QCOMPARE(pathExtension(url), extension);
        QCOMPARE(deletingPathExtension(lastComponent), withoutExtension);
        QCOMPARE(deletingLastPathComponent(url), QUrl::fromLocalFile(parent));
        // The third argument asks for a trailing slash only when the row's path had one, so
        // joining parent and last component rebuilds exactly the URL made from the path.
        QCOMPARE(appendingPathComponent(QUrl::fromLocalFile(parent), lastComponent, path.endsWith('/')), url);
        // localPath drops the folder's trailing slash: "/lib/Work/" comes back as "/lib/Work". Its
        // native bytes are decoded with QFile::decodeName, so the spaces and emoji row must
        // survive the round trip.
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(localPath(url).native())),
            path.endsWith('/') ? path.chopped(1) : path);
    }

    // Per the rows, extensions match case-sensitively ("Report.PDF" yields no item), and a folder
    // named like a document or archive takes that kind. Documents and folders lose their extension
    // in the name ("Taxes.2023" gives "Taxes"), while archives keep the full name.
    void classify_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("make"); // file, folder, brokenLink, linkToOutsideFolder
        QTest::addColumn<int>("kind"); // -1: no item
        QTest::addColumn<QString>("name");

        QTest::newRow("pdf document") << "Report.pdf"
                                      << "file" << 1 << "Report";
        QTest::newRow("upper-case PDF extension") << "Report.PDF"
                                                  << "file" << -1 << "";
        QTest::newRow("mixed-case pdf extension") << "Report.Pdf"
                                                  << "file" << -1 << "";
        QTest::newRow("zip archive") << "Scans.zip"
                                     << "file" << 2 << "Scans.zip";
        QTest::newRow("upper-case ZIP extension") << "Scans.ZIP"
                                                  << "file" << -1 << "";
        QTest::newRow("rar archive") << "Old Mail.rar"
                                     << "file" << 3 << "Old Mail.rar";
        QTest::newRow("upper-case RAR folder") << "Box.RAR"
                                               << "folder" << -1 << "";
        QTest::newRow("folder") << "Projects"
                                << "folder" << 0 << "Projects";
        QTest::newRow("folder with extension") << "Taxes.2023"
                                               << "folder" << 0 << "Taxes";
        QTest::newRow("folder named like a document") << "Old.pdf"
                                                      << "folder" << 1 << "Old";
        QTest::newRow("folder named like an archive") << "Old.zip"
                                                      << "folder" << 2 << "Old.zip";
        QTest::newRow("unsupported file") << "Notes.txt"
                                          << "file" << -1 << "";
        QTest::newRow("file without extension") << "README"
                                                << "file" << -1 << "";
        QTest::newRow("hidden file") << ".DS_Store"
                                     << "file" << -1 << "";
        QTest::newRow("hidden folder") << ".Trash"
                                       << "folder" << 0 << ".Trash";
        QTest::newRow("hidden document") << ".secret.pdf"
                                         << "file" << 1 << ".secret";
        QTest::newRow("unicode document") << "Résumé 📄 2024.pdf"
                                          << "file" << 1 << "Résumé 📄 2024";
        QTest::newRow("broken link named like a document") << "gone.pdf"
                                                           << "brokenLink" << 1 << "gone";
        QTest::newRow("broken link") << "gone"
                                     << "brokenLink" << -1 << "";
        QTest::newRow("link to a folder outside") << "Elsewhere"
                                                  << "linkToOutsideFolder" << -1 << "";
    }

    void classify()
    {
        QFETCH(QString, entry);
        QFETCH(QString, make);
        QFETCH(int, kind);
        QFETCH(QString, name);

        const QString folder = freshFolder();
        const QString path = QDir(folder).filePath(entry);
        if (make == "file")
            QVERIFY(writeFile(path, "data"));
        else if (make == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (make == "brokenLink")
            QVERIFY(QFile::link(m_home.filePath("nowhere/missing"), path));
        else if (make == "linkToOutsideFolder") {
            // The target sits under the home but outside the case folder, so the link leads out of
            // the listed folder.
            const QString outside = m_home.filePath("outside-" + entry);
            QVERIFY(QDir().mkpath(outside));
            QVERIFY(QFile::link(outside, path));
        }

        // The location as a folder listing hands it over.
        const auto listing = PDFFileManager::contentsOfDirectory(QUrl::fromLocalFile(folder + "/"));
        // Exactly one entry must come back, so the listing includes broken links and links to
        // folders.
        QCOMPARE(int(listing.size()), 1);
        const QUrl url = listing.front();
        // Only a real folder is handed over with a trailing slash; a link to a folder comes back
        // without one.
        QCOMPARE(url.path().endsWith('/'), make == "folder");

        const auto item = sheaf::classify(url, nullptr);
        // A missing item is mapped to -1 so one comparison covers both outcomes.
        QCOMPARE(item.has_value() ? metadata(*item).kind() : -1, kind);
        if (item) {
            QCOMPARE(metadata(*item).name(), name);
            QCOMPARE(metadata(*item).url(), url);
            // Reading what an item tells about itself never follows a link or fails.
            const QString subtitle = metadata(*item).subtitle();
            // Kinds 2 and 3, the archives, give an empty subtitle.
            if (kind >= 2)
                QVERIFY(subtitle.isEmpty());
            // A broken link named like a document still reads as a document with no pages.
            if (make == "brokenLink")
                QCOMPARE(subtitle, QStringLiteral("0 Pages"));
        }
    }

    void classifyFolderLocationWithoutAsking()
    {
        // A location that ends with a slash is a folder even when nothing is there.
        const QUrl ghost = QUrl::fromLocalFile(m_home.filePath("Ghost") + "/");
        const auto item = sheaf::classify(ghost, nullptr);
        QVERIFY(item.has_value());
        QCOMPARE(metadata(*item).kind(), 0);
        // Without the slash and with nothing on disk, no kind can be chosen, so no item comes
        // back.
        QVERIFY(!sheaf::classify(QUrl::fromLocalFile(m_home.filePath("Ghost")), nullptr).has_value());
    }

    void folderSubtitle_data()
    {
        // In the third row the folder directly holds a.pdf, b.txt, .c, Sub, e.zip, Old.PDF and g,
        // which makes 7. Hidden and unsupported entries count, while Sub's contents do not, so the
        // count is of direct entries only.
        QTest::addColumn<QStringList>("entries"); // names; a trailing "/" makes a folder
        QTest::addColumn<QString>("subtitle");

        QTest::newRow("empty") << QStringList {} << "0 Documents";
        // A count of one gives the singular "Document".
        QTest::newRow("one hidden file") << QStringList { ".hidden" } << "1 Document";
        QTest::newRow("every kind of entry, not recursive")
            << QStringList { "a.pdf", "b.txt", ".c", "Sub/", "Sub/inner.pdf", "Sub/deeper/", "e.zip", "Old.PDF", "g/" }
            << "7 Documents";
    }

    void folderSubtitle()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, subtitle);

        const QString folder = freshFolder();
        // Entries are made in list order, so "Sub/" exists before "Sub/inner.pdf" is written into
        // it.
        for (const QString& entry : entries) {
            const QString path = QDir(folder).filePath(entry);
            if (entry.endsWith('/'))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(writeFile(path, "x"));
        }
        QCOMPARE(DirectoryURL(QUrl::fromLocalFile(folder + "/"), nullptr).subtitle(), subtitle);
    }

    void folderSubtitleOfMissingOrUnreadableFolder()
    {
        QCOMPARE(DirectoryURL(QUrl::fromLocalFile(m_home.filePath("missing/")), nullptr).subtitle(),
            QStringLiteral("0 Documents"));
        // The super-user ignores permission bits, so the unreadable case cannot be produced and is
        // skipped.
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        const QString folder = freshFolder();
        QVERIFY(writeFile(folder + "/a.pdf", "x"));
        // Clearing every permission makes the folder unlistable although it holds a document.
        QFile::setPermissions(folder, QFileDevice::Permissions());
        const QString subtitle = DirectoryURL(QUrl::fromLocalFile(folder + "/"), nullptr).subtitle();
        // Owner permissions are restored before comparing, so a failing QCOMPARE still leaves a
        // folder the temporary directory can delete.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(subtitle, QStringLiteral("0 Documents"));
    }

    void documentSubtitle()
    {
        const QString folder = freshFolder();
        QVERIFY(makePDF(folder + "/One.pdf", 1));
        QVERIFY(makePDF(folder + "/Two.pdf", 2));
        // The file starts like a PDF but cannot be opened as one; it must read as 0 pages rather
        // than fail.
        QVERIFY(writeFile(folder + "/Broken.pdf", "%PDF-1.7 this is not a document"));
        // Link.pdf is a symbolic link to the readable two-page document.
        QVERIFY(QFile::link(folder + "/Two.pdf", folder + "/Link.pdf"));

        auto subtitle
            = [&](const QString& name) { return PDFURL(QUrl::fromLocalFile(folder + "/" + name)).subtitle(); };
        QCOMPARE(subtitle("One.pdf"), QStringLiteral("1 Page"));
        QCOMPARE(subtitle("Two.pdf"), QStringLiteral("2 Pages"));
        QCOMPARE(subtitle("Broken.pdf"), QStringLiteral("0 Pages"));
        QCOMPARE(subtitle("Missing.pdf"), QStringLiteral("0 Pages"));
        // A link inside the library is never followed, not even to a readable document.
        QCOMPARE(subtitle("Link.pdf"), QStringLiteral("0 Pages"));
    }

    void subfoldersInPlainTextOrder()
    {
        // Created out of order so the result's order comes from sorting, not from creation.
        const QString folder = freshFolder();
        for (const char* name : { "b", "A", "a", "B", "Old.pdf", "_x", "10", "9" })
            QVERIFY(QDir(folder).mkdir(name));
        // A plain file and a link to a folder sit beside the folders; neither may appear among the
        // subfolders.
        QVERIFY(writeFile(folder + "/file.pdf", "x"));
        QVERIFY(writeFile(folder + "/C", "not a folder"));
        const QString outside = m_home.filePath("outside-subfolders");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QFile::link(outside, folder + "/Link"));

        PDFFileManager fileManager(m_home.filePath("library"), nullptr);
        // The manager is taken as a PDFFileManaging pointer, the type each subfolder's
        // fileManager() is compared with.
        PDFFileManaging* manager = &fileManager;
        const auto subfolders = DirectoryURL(QUrl::fromLocalFile(folder + "/"), manager).subfolders();
        QStringList names;
        for (const auto& subfolder : subfolders) {
            names << subfolder.name();
            QCOMPARE(subfolder.fileManager(), manager);
            QVERIFY(subfolder.url().path().endsWith('/'));
        }
        // Names are in plain code-unit order: digits, then upper case, then '_', then lower case
        // ("10" before "9"). The folder "Old.pdf" is listed as "Old".
        QCOMPARE(names, (QStringList { "10", "9", "A", "B", "Old", "_x", "a", "b" }));
        // A missing folder yields no subfolders rather than an error.
        QVERIFY(DirectoryURL(QUrl::fromLocalFile(m_home.filePath("missing/")), nullptr).subfolders().empty());
    }

    void renamedLocations()
    {
        const PDFURL plan(QUrl::fromLocalFile("/lib/Work/Plan.pdf"));
        QCOMPARE(plan.renamed("Budget").url(), QUrl::fromLocalFile("/lib/Work/Budget.pdf"));
        // Renaming a document always appends ".pdf", even to a new name that already ends with it.
        QCOMPARE(plan.renamed("Budget.pdf").url(), QUrl::fromLocalFile("/lib/Work/Budget.pdf.pdf"));

        const DirectoryURL work(QUrl::fromLocalFile("/lib/Work/"), nullptr);
        QCOMPARE(work.renamed("Play").url(), QUrl::fromLocalFile("/lib/Play/"));
        // The folder keeps its parent and gains a trailing slash even when the original location
        // had none.
        QCOMPARE(DirectoryURL(QUrl::fromLocalFile("/lib/Work"), nullptr).renamed("Play 2").url(),
            QUrl::fromLocalFile("/lib/Play 2/"));
    }

    void equalityIsExactLocation()
    {
        QVERIFY(PDFURL(QUrl::fromLocalFile("/a/B.pdf")) == PDFURL(QUrl::fromLocalFile("/a/B.pdf")));
        // Equality is case-sensitive, and a trailing slash makes a different location.
        QVERIFY(!(PDFURL(QUrl::fromLocalFile("/a/B.pdf")) == PDFURL(QUrl::fromLocalFile("/a/b.pdf"))));
        QVERIFY(!(
            DirectoryURL(QUrl::fromLocalFile("/a/B/"), nullptr) == DirectoryURL(QUrl::fromLocalFile("/a/B"), nullptr)));
    }
};

// Runs with a QCoreApplication and no GUI. The moc include that follows is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestItemKinds)
#include "test_itemkinds.moc"
