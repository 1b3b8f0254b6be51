/*
 * Exercises PDFFileManager against a real temporary documents directory, checking both what ends
 * up on disk and what the manager publishes. Library lays out the directory, opens or reopens a
 * manager whose clock reads a time the test moves, and converts between short relative names and
 * URLs. Recorder subscribes to every publisher and turns each published value into a short string.
 * errorKind turns a thrown exception into a label, so that data rows can name the failure they
 * expect. Most tests open the manager, attach a Recorder, discard the values replayed on
 * subscription with take(), then act and compare logs and directory trees.
 */
#include "StoreTestSupport.h"

#include "store/PDFFileManager.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace sheaf;
using namespace storetest;
using Clock = std::chrono::system_clock;

namespace {

// Name of the Recently deleted folder, which sits beside Documents inside the documents directory;
// Library::deleted() and the expected deletedRoot are built from it.
const QString kDeletedName = QStringLiteral("VelaApps-Reserved-30-Days-Deleted-Files");

// Converts at millisecond precision, the same precision Library::now holds, so the manager's clock
// reads exactly the test's time and modification times can be compared in milliseconds.
Clock::time_point toTimePoint(const QDateTime& when)
{
    return Clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

// A library in a temporary documents directory, with a clock the test moves.
struct Library {
    // Declared before docs because docs' initializer calls dir.filePath; everything the test
    // creates lives below this folder and is removed with it.
    QTemporaryDir dir;
    // The documents directory handed to the manager; missingRoots reassigns it before open() to
    // make the roots impossible to create.
    QString docs = dir.filePath(QStringLiteral("home"));
    // The clock lambda reads this field on each call, so assigning a later time and calling open()
    // again moves the manager's clock forward.
    QDateTime now = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
    std::unique_ptr<PDFFileManager> manager;

    PDFFileManager& open()
    {
        // Dropping the old manager first means it is destroyed before the new manager's
        // constructor lays out and purges the library, so two managers never exist over the same
        // directory at once.
        manager.reset();
        // The lambda captures this, so the Library must stay where it is for as long as the
        // manager lives.
        manager = std::make_unique<PDFFileManager>(docs, [this] { return toTimePoint(now); });
        return *manager;
    }
    // The user root; constructionLaysOutTheLibrary expects userRoot() to be this path with a
    // trailing slash.
    QString root() const { return docs + QStringLiteral("/Documents"); }
    QString deleted() const { return docs + QLatin1Char('/') + kDeletedName; }
    // Relative names are joined as they are, so "Work/" keeps its slash and gives a folder
    // location, and "" gives the root followed by "/".
    QString at(const QString& relative) const { return root() + QLatin1Char('/') + relative; }
    // The location of an entry of the user root; a trailing "/" makes a folder location.
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(at(relative)); }
    // Uses manager.get(), so it must be called after open(); an empty name maps to the user root
    // itself, other names should end in "/", e.g. "Work/".
    DirectoryURL folder(const QString& relative) const
    {
        return DirectoryURL(QUrl::fromLocalFile(relative.isEmpty() ? root() + "/" : at(relative)), manager.get());
    }
    // Makes entries below the user root: names ending in "/" are folders, others small files
    // holding their own name.
    void make(const QStringList& entries) const
    {
        for (const QString& entry : entries) {
            if (entry.endsWith('/'))
                QDir().mkpath(at(entry));
            else {
                // Parent folders come first, so "Work/Sub/inner.pdf" also creates Work/Sub; the
                // file content is the entry's own name, which later lets readFile tell which
                // original ended up where, e.g. "Notes (3).pdf" holding "Notes.pdf".
                QDir().mkpath(QFileInfo(at(entry)).absolutePath());
                writeFile(at(entry), entry.toUtf8());
            }
        }
    }
    // Inverse of url(): Documents/Work/a.pdf gives "Work/a.pdf", the root itself gives "" (so
    // "copied:" means the user root), and an entry of Recently deleted gives e.g. "deleted:(1)
    // Report.pdf"; any other path comes back absolute.
    QString relative(const QUrl& url) const
    {
        const QString path = url.toLocalFile();
        // Matching on root() + "/" keeps a sibling whose name merely starts with "Documents" from
        // counting as inside the root.
        if (path.startsWith(root() + "/"))
            return path.mid(root().size() + 1);
        if (path.startsWith(deleted() + "/"))
            return QStringLiteral("deleted:") + path.mid(deleted().size() + 1);
        return path;
    }
};

// Records every value the manager publishes, in the order it arrives.
struct Recorder {
    // Held by reference, so a Recorder must not outlive the Library it reads paths from.
    const Library& library;
    QStringList log;
    CancellableBag bag;

    // Subscribing delivers each subject's current value at once, in subscription order;
    // missingRoots shows that replay as six entries, with no "moved" entry because no move is
    // kept.
    explicit Recorder(const Library& lib)
        : library(lib)
    {
        // The publishers are reached through the PDFFileManaging interface, so these subscriptions
        // only use what that interface offers.
        PDFFileManaging& m = *lib.manager;
        // Builds one sink per subject; subject is a string literal, so the captured pointer stays
        // valid for the Recorder's life.
        auto record = [this](const char* subject) {
            return [this, subject](const OptionalURL& url) {
                // A value holding no URL is logged as "none"; an update to Documents/Budget.pdf is
                // logged as "updated:Budget.pdf".
                log << QString::fromLatin1(subject) + ":" + (url ? library.relative(*url) : QStringLiteral("none"));
            };
        };
        bag.add(m.lastUpdatedURLPublisher().sink(record("updated")));
        bag.add(m.lastDeletedURLPublisher().sink(record("deleted")));
        bag.add(m.lastMovedURLPublisher().sink(record("moved")));
        bag.add(m.lastCopiedURLPublisher().sink(record("copied")));
        bag.add(m.lastDecompressedURLPublisher().sink(record("decompressed")));
        bag.add(m.importIsLoadingPublisher().sink(
            [this](bool loading) { log << QStringLiteral("loading:%1").arg(loading ? "true" : "false"); }));
        // Names are sorted so the comparison does not depend on listing order; folders keep their
        // trailing slash, giving e.g. "available:Plan.pdf,Work/", and an empty listing logs
        // "available:".
        bag.add(m.availableURLsPublisher().sink([this](const std::vector<QUrl>& urls) {
            QStringList names;
            for (const QUrl& url : urls)
                names << library.relative(url);
            names.sort();
            log << QStringLiteral("available:") + names.join(',');
        }));
    }
    // Returns everything logged so far and leaves the log empty, so each check only sees what the
    // latest step published.
    QStringList take() { return std::exchange(log, {}); }
};

// The catch clauses are tried top to bottom, so the manager's own error types are matched before
// FileSystemError and the std::exception fallback; a FileSystemError code not listed is labelled
// "fs:" plus its message.
QString errorKind(const std::function<void()>& operation)
{
    try {
        operation();
        return QStringLiteral("ok");
    } catch (const PlainError&) {
        return QStringLiteral("plain");
    } catch (const PDFFileManager::DirectoryCopyError& e) {
        // The copy error's text is the label itself, e.g. "destinationInsideSource" or
        // "invalidSource" in copyFolderRefused.
        return QString::fromLatin1(e.what());
    } catch (const FileSystemError& e) {
        if (e.code() == std::errc::file_exists)
            return QStringLiteral("exists");
        if (e.code() == std::errc::filename_too_long)
            return QStringLiteral("toolong");
        if (e.code() == std::errc::no_such_file_or_directory)
            return QStringLiteral("missing");
        if (e.code() == std::errc::invalid_argument)
            return QStringLiteral("invalid");
        return QStringLiteral("fs:") + QString::fromStdString(e.code().message());
    } catch (const std::exception& e) {
        return QStringLiteral("other:") + e.what();
    }
}

} // namespace

class TestFileManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Static, so the folder lives for the whole run; pointing SHEAF_HOME at it makes
        // defaultDocumentsDirectory() return this folder instead of the real application data
        // location.
        static QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("SHEAF_HOME", QFile::encodeName(home.path()));
    }

    // MARK: Construction

    void constructionLaysOutTheLibrary()
    {
        Library lib;
        QVERIFY(QDir().mkpath(lib.root()));
        // A file that exists before construction must appear in the first listing replayed to the
        // Recorder.
        QVERIFY(writeFile(lib.at("Kept.pdf"), "x"));
        PDFFileManager& m = lib.open();

        QCOMPARE(m.userRoot(), OptionalURL(QUrl::fromLocalFile(lib.root() + "/")));
        QCOMPARE(m.deletedRoot(), OptionalURL(QUrl::fromLocalFile(lib.deleted() + "/")));
        // The constructor creates Recently deleted but leaves the signatures folder alone until a
        // signature is first saved.
        QVERIFY(QFileInfo(lib.deleted()).isDir());
        QVERIFY(!QFileInfo::exists(lib.docs + "/.signatures"));

        Recorder rec(lib);
        QVERIFY(rec.take().contains("available:Kept.pdf"));
    }

    void defaultDocumentsDirectory()
    {
        const QByteArray saved = qgetenv("SHEAF_HOME");
        qputenv("SHEAF_HOME", "/tmp/sheaf-home-for-test");
        QCOMPARE(PDFFileManager::defaultDocumentsDirectory(), QStringLiteral("/tmp/sheaf-home-for-test"));
        // An empty value counts as unset and falls back to the writable application data location.
        qputenv("SHEAF_HOME", "");
        QCOMPARE(PDFFileManager::defaultDocumentsDirectory(),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        // Restores the value initTestCase set, so later tests keep using the temporary home.
        qputenv("SHEAF_HOME", saved);
    }

    void missingRoots_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("hasUserRoot");
        QTest::addColumn<bool>("hasDeletedRoot");

        // Row values: whether userRoot and deletedRoot should exist after construction for each
        // broken layout.
        QTest::newRow("no documents directory") << "none" << false << false;
        QTest::newRow("documents directory under a regular file") << "underFile" << false << false;
        QTest::newRow("user root is a regular file") << "rootIsFile" << false << true;
    }

    void missingRoots()
    {
        QFETCH(QString, setup);
        QFETCH(bool, hasUserRoot);
        QFETCH(bool, hasDeletedRoot);

        Library lib;
        if (setup == "none") {
            // An empty documents path: neither root can be placed anywhere.
            lib.docs.clear();
        } else if (setup == "underFile") {
            QVERIFY(writeFile(lib.dir.filePath("plain-file"), "x"));
            // The documents directory lies below a regular file, so no folder can be created under
            // it.
            lib.docs = lib.dir.filePath("plain-file/home");
        } else {
            QVERIFY(QDir().mkpath(lib.docs));
            // Documents is a regular file, so the user root fails while Recently deleted can still
            // be created beside it.
            QVERIFY(writeFile(lib.root(), "not a folder"));
        }
        // Taken before open(), so the final comparison also proves that construction created
        // nothing in the first two setups.
        const QStringList before = tree(lib.dir.path());
        PDFFileManager& m = lib.open();
        QCOMPARE(m.userRoot().has_value(), hasUserRoot);
        QCOMPARE(m.deletedRoot().has_value(), hasDeletedRoot);

        Recorder rec(lib);
        QCOMPARE(rec.take(),
            (QStringList {
                "updated:none", "deleted:none", "copied:none", "decompressed:none", "loading:false", "available:" }));
        // Without a user root a refresh publishes nothing, not even an empty listing.
        m.refreshAvailableURLs();
        QCOMPARE(rec.take(), QStringList());

        // An item somewhere else on disk: nothing may happen to it without the roots.
        const QString outside = lib.dir.filePath("outside.pdf");
        QVERIFY(writeFile(outside, "x"));
        // An item outside the roots cannot be renamed: PlainError, with the item left in place.
        QCOMPARE(errorKind([&] { m.renameItem(QUrl::fromLocalFile(outside), "Renamed"); }), QStringLiteral("plain"));
        if (!hasDeletedRoot) {
            QCOMPARE(errorKind([&] { m.deleteItem(QUrl::fromLocalFile(outside)); }), QStringLiteral("missing"));
            QVERIFY(QFileInfo::exists(outside));
        }
        m.purgeExpiredItems();
        QVERIFY(m.loadSignatures().empty());
        // With rootIsFile the documents directory exists, so signature calls can reach it and are
        // left out of this check.
        if (setup != "rootIsFile") {
            const QString id = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
            QVERIFY(errorKind([&] { m.saveSignatureData("drawing", id); }) != QStringLiteral("ok"));
            QVERIFY(errorKind([&] { m.deleteSignature(id); }) != QStringLiteral("ok"));
        }
        QCOMPARE(rec.take(), QStringList());
        QVERIFY(QFile::remove(outside));
        // In the rootIsFile setup construction created Recently deleted, so the tree differs from
        // before by design.
        if (setup != "rootIsFile")
            QCOMPARE(tree(lib.dir.path()), before);
    }

    // MARK: Purge

    void purge_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("extraSeconds"); // further back than the days
        QTest::addColumn<bool>("kept");

        // An item is kept while younger than 31 days: 30 days and 23 hours old, or a minute short
        // of 31 days, survives; exactly 31 days or more is purged, and a date in the future is
        // kept.
        QTest::newRow("just now") << 0 << 0 << true;
        QTest::newRow("exactly 30 days") << 30 << 0 << true;
        QTest::newRow("30 days and 23 hours") << 30 << 23 * 3600 << true;
        QTest::newRow("a minute short of 31 days") << 31 << -60 << true;
        QTest::newRow("exactly 31 days") << 31 << 0 << false;
        QTest::newRow("a year") << 365 << 0 << false;
        QTest::newRow("in the future") << -3 << 0 << true;
    }

    void purge()
    {
        QFETCH(int, days);
        QFETCH(int, extraSeconds);
        QFETCH(bool, kept);

        Library lib;
        QVERIFY(QDir().mkpath(lib.deleted() + "/Folder/inner"));
        QVERIFY(writeFile(lib.deleted() + "/Folder/inner/a.pdf", "x"));
        QVERIFY(writeFile(lib.deleted() + "/Report.pdf", "x"));
        QVERIFY(writeFile(lib.deleted() + "/Fresh.pdf", "x"));
        // E.g. days 31 and extraSeconds -60 give now minus 31 days plus a minute, just inside the
        // limit.
        const QDateTime modified = lib.now.addDays(-days).addSecs(-extraSeconds);
        // Only the folder's own date is set, not its contents'; a purge removes the whole folder,
        // inner file included.
        QVERIFY(setModified(lib.deleted() + "/Folder", modified));
        QVERIFY(setModified(lib.deleted() + "/Report.pdf", modified));

        lib.open();
        QCOMPARE(QFileInfo::exists(lib.deleted() + "/Report.pdf"), kept);
        QCOMPARE(QFileInfo::exists(lib.deleted() + "/Folder"), kept);
        // Fresh.pdf keeps the time it was written, so it is never old enough to go in any row.
        QVERIFY(QFileInfo::exists(lib.deleted() + "/Fresh.pdf"));
    }

    void purgeMeasuresTimeSinceDeletion()
    {
        Library lib;
        lib.make({ "Old.pdf" });
        // Four months old, far past the limit, yet it must survive its deletion.
        QVERIFY(setModified(lib.at("Old.pdf"), lib.now.addMonths(-4)));
        PDFFileManager& m = lib.open();
        m.deleteItem(lib.url("Old.pdf"));
        const QString target = lib.deleted() + "/Old.pdf";
        // Deletion stamps the moved item with the manager's clock, so its age in Recently deleted
        // counts from the deletion, not from its last edit.
        QCOMPARE(QFileInfo(target).lastModified().toMSecsSinceEpoch(), lib.now.toMSecsSinceEpoch());

        lib.now = lib.now.addDays(1);
        // Each open() runs construction again, which purges against the moved clock: one day later
        // the item is kept, 31 days after deletion it is gone.
        lib.open();
        QVERIFY(QFileInfo::exists(target));
        lib.now = lib.now.addDays(30);
        lib.open();
        QVERIFY(!QFileInfo::exists(target));
    }

    // MARK: Rename

    void rename_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result"); // the new relative location, or the error

        // Each emoji is four UTF-8 bytes: 62 × 4 = 248, plus "abc" is 251, plus ".pdf" makes
        // exactly 255 bytes.
        const QString emoji255 = QString("📄").repeated(62) + "abc"; // 248 + 3 bytes + ".pdf"
        // The typed text is trimmed of surrounding white space and ".pdf" is appended, even when
        // the text already ends in ".pdf".
        QTest::newRow("trimmed") << QStringList {} << "Plan.pdf"
                                 << "  Budget\n"
                                 << "Budget.pdf";
        QTest::newRow("typed extension kept") << QStringList {} << "Plan.pdf"
                                              << "Budget.pdf"
                                              << "Budget.pdf.pdf";
        // A folder keeps its name as typed, with no extension added; it is found to be a folder on
        // disk even when given without a slash.
        QTest::newRow("folder") << QStringList {} << "Work/"
                                << "\tPlay  "
                                << "Play/";
        QTest::newRow("folder given without slash") << QStringList {} << "Work"
                                                    << "Play"
                                                    << "Play/";
        QTest::newRow("inside a subfolder") << QStringList {} << "Work/Plan.pdf"
                                            << "Budget"
                                            << "Work/Budget.pdf";
        QTest::newRow("inner spaces") << QStringList {} << "Plan.pdf"
                                      << "Q3   report"
                                      << "Q3   report.pdf";
        QTest::newRow("unicode and emoji") << QStringList {} << "Plan.pdf"
                                           << "Résumé 📄 ✓"
                                           << "Résumé 📄 ✓.pdf";
        QTest::newRow("255 bytes") << QStringList {} << "Plan.pdf" << emoji255 << emoji255 + ".pdf";
        QTest::newRow("leading dots are a name") << QStringList {} << "Plan.pdf"
                                                 << "..hidden"
                                                 << "..hidden.pdf";

        // A clash at the root fails with PlainError while the same clash in a subfolder fails with
        // file_exists; the rows pin down both.
        QTest::newRow("root clash") << QStringList { "Budget.pdf" } << "Plan.pdf"
                                    << "Budget"
                                    << "plain";
        QTest::newRow("root folder clash") << QStringList { "Play/" } << "Work/"
                                           << "Play"
                                           << "plain";
        QTest::newRow("subfolder clash") << QStringList { "Work/Budget.pdf" } << "Work/Plan.pdf"
                                         << "Budget"
                                         << "exists";
        QTest::newRow("folder of the new name") << QStringList { "Budget.pdf/" } << "Plan.pdf"
                                                << "Budget"
                                                << "exists";
        QTest::newRow("same name") << QStringList {} << "Work/Plan.pdf"
                                   << "Plan"
                                   << "exists";
        // Only documents with a lower-case ".pdf" extension can be renamed; a zip archive or
        // ".PDF" is refused.
        QTest::newRow("zip archive") << QStringList {} << "Scans.zip"
                                     << "Other"
                                     << "plain";
        QTest::newRow("upper-case extension") << QStringList {} << "Report.PDF"
                                              << "Other"
                                              << "plain";
        QTest::newRow("missing item") << QStringList {} << "Ghost.pdf"
                                      << "Other"
                                      << "missing";
        // 252 letters plus ".pdf" make 256 bytes, one over the 255 that the row above accepts.
        QTest::newRow("256 bytes") << QStringList {} << "Plan.pdf" << QString(252, 'a') << "toolong";
        QTest::newRow("slash") << QStringList {} << "Plan.pdf"
                               << "a/b"
                               << "plain";
        // Separators, "." and "..", including ".." surrounded by spaces that trimming removes, are
        // refused before anything is touched.
        QTest::newRow("escape upwards") << QStringList {} << "Work/"
                                        << "../../Escaped"
                                        << "plain";
        QTest::newRow("dot") << QStringList {} << "Work/"
                             << "."
                             << "plain";
        QTest::newRow("dot dot") << QStringList {} << "Work/"
                                 << " .. "
                                 << "plain";
        QTest::newRow("dot dot document") << QStringList {} << "Plan.pdf"
                                          << ".."
                                          << "plain";
        QTest::newRow("empty") << QStringList {} << "Plan.pdf"
                               << ""
                               << "plain";
        QTest::newRow("blank") << QStringList {} << "Plan.pdf"
                               << " \n\t "
                               << "plain";
        // A NUL character in the middle of the name is refused as well.
        QTest::newRow("NUL") << QStringList {} << "Plan.pdf" << QString("a") + QChar(u'\0') + "b"
                             << "plain";
    }

    void rename()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, item);
        QFETCH(QString, typed);
        QFETCH(QString, result);

        Library lib;
        lib.make(QStringList { "Plan.pdf", "Work/Plan.pdf", "Scans.zip", "Report.PDF" } + extra);
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();
        const QStringList before = tree(lib.dir.path());

        const QString outcome = errorKind([&] { m.renameItem(lib.url(item), typed); });
        // A result holding a dot or ending in "/" is a path, so the rename must succeed; otherwise
        // it names the expected error label.
        if (result.contains('.') || result.endsWith('/')) {
            QCOMPARE(outcome, QStringLiteral("ok"));
            QVERIFY(!QFileInfo::exists(lib.at(item)));
            QVERIFY(QFileInfo::exists(lib.at(result)));
            // For a folder the document inside moved along with it; e.g. renaming Work/ to Play/
            // leaves Play/Plan.pdf holding "Work/Plan.pdf".
            QCOMPARE(readFile(lib.at(result.endsWith('/') ? result + "Plan.pdf" : result)),
                QByteArray(item.endsWith(".pdf") ? item.toUtf8() : QByteArray("Work/Plan.pdf")));
            const QStringList log = rec.take();
            // A rename publishes exactly two values: the new location first, then the refreshed
            // listing.
            QCOMPARE(log.size(), 2);
            QCOMPARE(log[0], "updated:" + result);
            QVERIFY(log[1].startsWith("available:"));
            // The listing covers the root only, so for Work/Budget.pdf it is checked for "Work",
            // the first path segment.
            QVERIFY(log[1].contains(result.section('/', 0, 0)));
            // A rename neither adds nor removes entries anywhere below the temporary folder.
            QCOMPARE(tree(lib.dir.path()).size(), before.size());
        } else {
            QCOMPARE(outcome, result);
            // A refused rename changes nothing on disk and publishes nothing.
            QCOMPARE(tree(lib.dir.path()), before);
            QCOMPARE(rec.take(), QStringList());
        }
    }

    // MARK: Delete

    void deleteIntoRecentlyDeleted()
    {
        Library lib;
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();

        for (int round = 0; round < 3; ++round) {
            lib.make({ "Report.pdf" });
            m.deleteItem(lib.url("Report.pdf"));
        }
        // Each deletion publishes the listing, then the item's new place; the doubled
        // "deleted:deleted:" is the subject name followed by the Recently deleted prefix, and
        // repeated names get "(1) ", "(2) " in front.
        QCOMPARE(rec.take(),
            (QStringList { "available:", "deleted:deleted:Report.pdf", "available:", "deleted:deleted:(1) Report.pdf",
                "available:", "deleted:deleted:(2) Report.pdf" }));

        lib.make({ "Projects/inside.pdf", "Keep.pdf" });
        m.deleteItem(lib.url("Projects/"));
        lib.make({ "Projects/inside.pdf" });
        // Given without the trailing slash, the folder is still deleted whole, inside.pdf
        // included.
        m.deleteItem(lib.url("Projects"));
        QCOMPARE(rec.take(),
            (QStringList { "available:Keep.pdf", "deleted:deleted:Projects/", "available:Keep.pdf",
                "deleted:deleted:(1) Projects./" }));
        QCOMPARE(tree(lib.deleted()),
            (QStringList { "(1) Projects./", "(1) Projects./inside.pdf", "(1) Report.pdf", "(2) Report.pdf",
                "Projects/", "Projects/inside.pdf", "Report.pdf" }));
    }

    void deleteFindsAFreeNumber()
    {
        Library lib;
        PDFFileManager& m = lib.open();
        // Report.pdf was deleted three times and "(1) Report.pdf" restored since: two look-alike
        // names remain and "(2) Report.pdf" is taken.
        QVERIFY(writeFile(lib.deleted() + "/Report.pdf", "first"));
        QVERIFY(writeFile(lib.deleted() + "/(2) Report.pdf", "third"));
        lib.make({ "Report.pdf" });
        // With "Report.pdf" and "(2) Report.pdf" present, the free "(1)" is not reused; the new
        // item becomes "(3) Report.pdf" and the existing "(2)" is not overwritten.
        m.deleteItem(lib.url("Report.pdf"));
        QCOMPARE(readFile(lib.deleted() + "/(2) Report.pdf"), QByteArray("third"));
        QCOMPARE(readFile(lib.deleted() + "/(3) Report.pdf"), QByteArray("Report.pdf"));
        QVERIFY(!QFileInfo::exists(lib.at("Report.pdf")));
    }

    // Without Recently deleted a deletion fails and leaves the item where it was.
    void deleteWithoutDeletedRootFails()
    {
        Library lib;
        QVERIFY(QDir().mkpath(lib.docs));
        // A regular file at the Recently deleted path stops the constructor from creating that
        // folder, so deletedRoot() is empty.
        QVERIFY(writeFile(lib.deleted(), "a file where the folder should be"));
        lib.make({ "Report.pdf" });
        PDFFileManager& m = lib.open();
        QVERIFY(!m.deletedRoot());
        Recorder rec(lib);
        rec.take();
        QCOMPARE(errorKind([&] { m.deleteItem(lib.url("Report.pdf")); }), QStringLiteral("missing"));
        QVERIFY(QFileInfo::exists(lib.at("Report.pdf")));
        QCOMPARE(rec.take(), QStringList());
    }

    void deletePermanently()
    {
        Library lib;
        lib.make({ "Report.pdf", "Work/a.pdf" });
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();
        m.deleteItemPermanently(lib.url("Work/"));
        // A permanent deletion publishes the listing, then the item's old location in the user
        // root rather than a place in Recently deleted.
        QCOMPARE(rec.take(), (QStringList { "available:Report.pdf", "deleted:Work/" }));
        QVERIFY(!QFileInfo::exists(lib.at("Work")));
        // A second attempt on the vanished folder fails with no_such_file_or_directory and
        // publishes nothing.
        QCOMPARE(errorKind([&] { m.deleteItemPermanently(lib.url("Work/")); }), QStringLiteral("missing"));
        QCOMPARE(rec.take(), QStringList());
    }

    // MARK: Move

    void move()
    {
        Library lib;
        lib.make({ "Budget.pdf", "Plan.pdf", "Work/Plan.pdf", "Work/Sub/" });
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        QVERIFY(rec.log.filter("moved").isEmpty()); // nothing is kept for moves
        rec.take();

        m.moveItem(lib.url("Budget.pdf"), lib.url("Work/"));
        // A move publishes the listing first, then the item's new location.
        QCOMPARE(rec.take(), (QStringList { "available:Plan.pdf,Work/", "moved:Work/Budget.pdf" }));
        QVERIFY(QFileInfo::exists(lib.at("Work/Budget.pdf")));

        const QStringList before = tree(lib.dir.path());
        // Moving onto an existing name fails with file_exists instead of replacing the document in
        // Work.
        QCOMPARE(errorKind([&] { m.moveItem(lib.url("Plan.pdf"), lib.url("Work/")); }), QStringLiteral("exists"));
        // A folder cannot be moved into its own subfolder; only the failure is checked, not its
        // kind.
        QVERIFY(errorKind([&] { m.moveItem(lib.url("Work/"), lib.url("Work/Sub/")); }) != QStringLiteral("ok"));
        QCOMPARE(tree(lib.dir.path()), before);
        QCOMPARE(readFile(lib.at("Work/Plan.pdf")), QByteArray("Work/Plan.pdf"));
        QCOMPARE(rec.take(), QStringList());
    }

    // MARK: New folder

    void createFolder_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");

        // Unlike renameItem, createFolder keeps the name as given, trailing space included, and
        // refuses bad names with invalid_argument instead of PlainError.
        QTest::newRow("plain") << ""
                               << "New Folder"
                               << "ok";
        QTest::newRow("trailing space kept") << ""
                                             << "Trailing "
                                             << "ok";
        QTest::newRow("unicode") << "Work/"
                                 << "Ünïcode 📁"
                                 << "ok";
        QTest::newRow("255 bytes") << "" << QString(255, 'f') << "ok";
        // 255 one-byte characters are accepted and 256 are refused.
        QTest::newRow("256 bytes") << "" << QString(256, 'f') << "toolong";
        QTest::newRow("taken") << ""
                               << "Work"
                               << "exists";
        QTest::newRow("taken by a file") << ""
                                         << "Plan.pdf"
                                         << "exists";
        // Missing parent folders are not created, so the call fails with
        // no_such_file_or_directory.
        QTest::newRow("no intermediate folders") << "Missing/Deeper/"
                                                 << "New"
                                                 << "missing";
        QTest::newRow("slash") << ""
                               << "a/b"
                               << "invalid";
        QTest::newRow("escape upwards") << "Work/"
                                        << "../../../Escaped"
                                        << "invalid";
        QTest::newRow("dot") << ""
                             << "."
                             << "invalid";
        QTest::newRow("dot dot") << ""
                                 << ".."
                                 << "invalid";
        QTest::newRow("empty") << ""
                               << ""
                               << "invalid";
        QTest::newRow("blank") << ""
                               << "  \n"
                               << "invalid";
        QTest::newRow("NUL") << "" << QString("a") + QChar(u'\0') + "b"
                             << "invalid";
    }

    void createFolder()
    {
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(QString, result);

        Library lib;
        lib.make({ "Work/", "Plan.pdf" });
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();
        const QStringList before = tree(lib.dir.path());

        // An empty parent maps to the user root through Library::folder, so the new folder's path
        // is parent + name.
        QCOMPARE(errorKind([&] { m.createFolder(name, lib.folder(parent), true); }), result);
        if (result == "ok") {
            QVERIFY(QFileInfo(lib.at(parent + name)).isDir());
            QCOMPARE(tree(lib.dir.path()).size(), before.size() + 1);
            // Success adds exactly one entry on disk and publishes one value, the refreshed
            // listing.
            QCOMPARE(rec.take().size(), 1);
        } else {
            QCOMPARE(tree(lib.dir.path()), before);
            QCOMPARE(rec.take(), QStringList());
        }
    }

    void createFolderRefreshesOnlyWhenAsked()
    {
        Library lib;
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();
        // The last argument decides whether the listing is published; the quiet folder still
        // appears in the next listing.
        m.createFolder("Quiet", lib.folder(""), false);
        QCOMPARE(rec.take(), QStringList());
        m.createFolder("Loud", lib.folder(""), true);
        QCOMPARE(rec.take(), QStringList { "available:Loud/,Quiet/" });
    }

    // MARK: Copies

    void duplicateDocument()
    {
        Library lib;
        lib.make({ "Notes.pdf" });
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();

        // Copies into the same folder get " (n)" before the extension: the first copy of Notes.pdf
        // is "Notes (2).pdf", the second "Notes (3).pdf".
        m.copyDocument(lib.url("Notes.pdf"), lib.folder(""));
        m.copyDocument(lib.url("Notes.pdf"), lib.folder(""));
        // Copying a copy appends a new suffix instead of counting up, giving "Notes (2) (2).pdf".
        m.copyDocument(lib.url("Notes (2).pdf"), lib.folder(""));
        QCOMPARE(
            tree(lib.root()), (QStringList { "Notes (2) (2).pdf", "Notes (2).pdf", "Notes (3).pdf", "Notes.pdf" }));
        QCOMPARE(readFile(lib.at("Notes (3).pdf")), QByteArray("Notes.pdf"));
        // The destination folder is published, never the new item; no listing is sent.
        QCOMPARE(rec.take(), (QStringList { "copied:", "copied:", "copied:" }));
        // A fresh subscriber gets "copied:" at once, because the subject keeps its last value.
        QVERIFY(Recorder(lib).log.contains("copied:")); // kept as the current value

        // A folder in the way of a candidate name is skipped as well.
        QVERIFY(QDir().mkdir(lib.at("Notes (4).pdf")));
        m.copyDocument(lib.url("Notes.pdf"), lib.folder(""));
        // With "Notes (4).pdf" taken by a folder, the next copy becomes "Notes (5).pdf".
        QVERIFY(QFileInfo(lib.at("Notes (5).pdf")).isFile());
    }

    void copyDocumentElsewhere()
    {
        Library lib;
        lib.make({ "Notes.pdf", "Work/Notes.pdf", "Empty/" });
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();

        m.copyDocument(lib.url("Notes.pdf"), lib.folder("Empty/"));
        // A copy into another folder keeps the original name when it is free there.
        QCOMPARE(readFile(lib.at("Empty/Notes.pdf")), QByteArray("Notes.pdf"));
        QCOMPARE(rec.take(), QStringList { "copied:Empty/" });

        QCOMPARE(
            errorKind([&] { m.copyDocument(lib.url("Notes.pdf"), lib.folder("Work/")); }), QStringLiteral("exists"));
        QCOMPARE(readFile(lib.at("Work/Notes.pdf")), QByteArray("Work/Notes.pdf"));
        QCOMPARE(tree(lib.at("Work")), QStringList { "Notes.pdf" });
        QCOMPARE(rec.take(), QStringList());
    }

    void copyFolderRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("result");

        QTest::newRow("into itself") << "Work/"
                                     << "Work/"
                                     << "destinationInsideSource";
        QTest::newRow("into itself, given without slash") << "Work"
                                                          << "Work/"
                                                          << "destinationInsideSource";
        QTest::newRow("into a subfolder") << "Work/"
                                          << "Work/Sub/Deeper/"
                                          << "destinationInsideSource";
        // Alias is a link to Work/Sub, so copying Work into Alias would also copy into itself; the
        // link is followed and the copy refused.
        QTest::newRow("into a link to a subfolder") << "Work/"
                                                    << "Alias/"
                                                    << "destinationInsideSource";
        QTest::newRow("a document") << "Notes.pdf"
                                    << "Other/"
                                    << "invalidSource";
        // A link to a folder is no folder to copy from, and is refused just like a document.
        QTest::newRow("a link to a folder") << "Alias"
                                            << "Other/"
                                            << "invalidSource";
    }

    void copyFolderRefused()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, result);

        Library lib;
        lib.make({ "Work/Sub/Deeper/", "Work/a.pdf", "Notes.pdf", "Other/" });
        QVERIFY(QFile::link(lib.at("Work/Sub"), lib.at("Alias")));
        PDFFileManager& m = lib.open();
        const QStringList before = tree(lib.dir.path());
        QCOMPARE(errorKind([&] { m.copyFolder(lib.url(source), lib.url(destination)); }), result);
        QCOMPARE(tree(lib.dir.path()), before);
    }

    void copyFolder()
    {
        Library lib;
        lib.make({ "Work/Sub/inner.pdf", "Work/a.pdf", "Full/Work/", "Full/Work (2)/", "Empty/", "Blocked/Work" });
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();

        // Folder copies are numbered like documents: two copies into the root become "Work (2)"
        // and then "Work (3)".
        m.copyFolder(lib.url("Work/"), lib.url(""));
        m.copyFolder(lib.url("Work/"), lib.url(""));
        // Full already holds Work and Work (2), so the copy becomes Full/Work (3); Empty gets
        // plain "Work"; in Blocked a regular file named Work pushes the copy to "Work (2)".
        m.copyFolder(lib.url("Work/"), lib.url("Full/"));
        m.copyFolder(lib.url("Work/"), lib.url("Empty/"));
        m.copyFolder(lib.url("Work/"), lib.url("Blocked/"));
        QCOMPARE(
            rec.take(), (QStringList { "copied:", "copied:", "copied:Full/", "copied:Empty/", "copied:Blocked/" }));

        const QStringList work { "Sub/", "Sub/inner.pdf", "a.pdf" };
        for (const char* copy : { "Work (2)", "Work (3)", "Full/Work (3)", "Empty/Work", "Blocked/Work (2)" })
            QCOMPARE(tree(lib.at(copy)), work);
        // Copies are deep and keep file contents unchanged.
        QCOMPARE(readFile(lib.at("Work (3)/Sub/inner.pdf")), QByteArray("Work/Sub/inner.pdf"));
        // The existing folder of the same name is left alone; nothing is merged into it.
        QVERIFY(tree(lib.at("Full/Work")).isEmpty());
        QCOMPARE(readFile(lib.at("Blocked/Work")), QByteArray("Blocked/Work"));
    }

    // MARK: Subjects

    void importFlag()
    {
        Library lib;
        PDFFileManager& m = lib.open();
        Recorder rec(lib);
        rec.take();
        m.setImportIsLoading(true);
        m.setImportIsLoading(false);
        // Every call publishes its value, in call order.
        QCOMPARE(rec.take(), (QStringList { "loading:true", "loading:false" }));
    }

    void subscribersOnTheMainQueue()
    {
        Library lib;
        lib.make({ "Plan.pdf" });
        PDFFileManager& m = lib.open();
        QStringList log;
        CancellableBag bag;
        // sinkOnMain subscribers get their values, the replayed current values included, on a
        // later turn of the main event loop instead of during the call.
        bag.add(m.lastUpdatedURLPublisher().sinkOnMain(
            [&](const OptionalURL& url) { log << (url ? lib.relative(*url) : QStringLiteral("none")); }));
        bag.add(m.availableURLsPublisher().sinkOnMain(
            [&](const std::vector<QUrl>& urls) { log << QStringLiteral("listing of %1").arg(urls.size()); }));
        bag.add(m.lastMovedURLPublisher().sinkOnMain([&](const OptionalURL&) { log << "moved"; }));

        m.renameItem(lib.url("Plan.pdf"), "Budget");
        QVERIFY(log.isEmpty()); // delivered on a later turn of the main queue
        // QTRY_COMPARE spins the event loop until the log matches: first the replayed "none" and
        // listing, then the rename's update and new listing; moved never appears because a rename
        // does not publish one and nothing is kept for moves.
        QTRY_COMPARE(log, (QStringList { "none", "listing of 1", "Budget.pdf", "listing of 1" }));
    }

    // MARK: Signatures

    // Signature files: only plain files named by an upper-case UUID are signatures; saving and
    // deleting name exactly one such file; nothing else in the folder is read, listed or removed.
    void signatures()
    {
        const QString a = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
        const QString b = QStringLiteral("C0FFEE00-0000-4000-8000-00000000000B");
        Library lib;
        PDFFileManager& m = lib.open();
        QVERIFY(m.loadSignatures().empty());
        // Deleting while the signatures folder is missing fails with no_such_file_or_directory and
        // does not create the folder.
        QCOMPARE(errorKind([&] { m.deleteSignature(a); }), QStringLiteral("missing"));
        QVERIFY(!QFileInfo::exists(lib.docs + "/.signatures"));

        m.saveSignatureData("first", a);
        m.saveSignatureData("second", b);
        // Saving under an existing identifier replaces the data: "a" loads as "replaced".
        m.saveSignatureData("replaced", a);
        const QString folder = lib.docs + "/.signatures/";
        QVERIFY(QFileInfo(folder).isDir());

        // Strays: other names (a lower-case UUID, one with an extension, names reaching out), a
        // folder and a link named like a signature.
        const QString lower = a.toLower();
        for (const QString& name : { QStringLiteral("notes.txt"), lower, b + ".bak", QStringLiteral("x") })
            QVERIFY(writeFile(folder + name, "stray " + name.toUtf8()));
        const QString folderId = QStringLiteral("D0D0D0D0-0000-4000-8000-00000000000D");
        const QString linkId = QStringLiteral("E0E0E0E0-0000-4000-8000-00000000000E");
        QVERIFY(QDir().mkpath(folder + folderId));
        // The link points at b's file under another identifier; b still loads only once, so the
        // link is skipped.
        QVERIFY(QFile::link(folder + b, folder + linkId));

        auto loaded = [&] {
            QStringList result;
            for (const auto& signature : m.loadSignatures())
                result << signature.id + "=" + QString::fromUtf8(signature.data);
            result.sort();
            return result;
        };
        QCOMPARE(loaded(), (QStringList { a + "=replaced", b + "=second" }));

        // The validator filters what is loaded: "replaced" does not start with "s", so a is
        // dropped while its file stays; the next validator lets any non-empty data through again.
        m.setDrawingValidator([](const QByteArray& data) { return data.startsWith("s"); });
        QCOMPARE(loaded(), QStringList { b + "=second" });
        m.setDrawingValidator([](const QByteArray& data) { return !data.isEmpty(); });

        // A file over the limit is skipped and kept.
        const QString big = QStringLiteral("B16B16B1-0000-4000-8000-000000000016");
        {
            QFile file(folder + big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize fills the file with zero bytes, one over the limit; such data is not empty,
            // so only the size decides whether it loads.
            QVERIFY(file.resize(PDFFileManager::maxSignatureFileSize + 1));
        }
        QCOMPARE(loaded(), (QStringList { a + "=replaced", b + "=second" }));
        QVERIFY(QFileInfo::exists(folder + big));
        // A file of exactly maxSignatureFileSize loads, so the limit is inclusive: three
        // signatures instead of two.
        QVERIFY(QFile::resize(folder + big, PDFFileManager::maxSignatureFileSize));
        QCOMPARE(loaded().size(), 3);
        QVERIFY(QFile::remove(folder + big));

        // Deleting names the whole file name: a part of an identifier, or a stray's name, removes
        // nothing; neither does the identifier of a folder or a link.
        const QStringList before = tree(lib.dir.path());
        // These all fail with PlainError, including a well-formed identifier with no file;
        // contrast the no_such_file_or_directory seen when the signatures folder itself is
        // missing.
        for (const QString& id : { b.left(8), lower, QStringLiteral("notes.txt"), QStringLiteral(""), folderId, linkId,
                 QStringLiteral("F0000000-0000-4000-8000-00000000000F") })
            QCOMPARE(errorKind([&] { m.deleteSignature(id); }), QStringLiteral("plain"));
        QCOMPARE(tree(lib.dir.path()), before);
        m.deleteSignature(b);
        QCOMPARE(loaded(), QStringList { a + "=replaced" });
        // Deleting b removes only its own file; the ".bak" copy and the lower-case name stay.
        QVERIFY(QFileInfo::exists(folder + b + ".bak") && QFileInfo::exists(folder + lower));

        // A name that is no identifier is never written, and never reaches outside the folder.
        const QStringList unchanged = tree(lib.dir.path());
        // A lower-case identifier, a stray's name and anything with a separator or ".." fail with
        // invalid_argument and write nothing.
        for (const QString& name : { QStringLiteral("../escaped"), QStringLiteral(".."), QStringLiteral("notes.txt"),
                 lower, a + "/x" })
            QCOMPARE(errorKind([&] { m.saveSignatureData("x", name); }), QStringLiteral("invalid"));
        QCOMPARE(tree(lib.dir.path()), unchanged);
    }

    void importErrorMessages()
    {
        using E = PDFFileManager::Errors;
        const QString format = "The file format is not supported. Please use a supported file format such as PDFs "
                               "or images (.jpeg, .png, .heif)";
        // The four kinds listed share one message about supported formats; Error::description()
        // returns it.
        for (E kind : { E::unableToAccessFile, E::maxPageCountNotAllowed, E::unableToWriteFile, E::fileNotSupported })
            QCOMPARE(PDFFileManager::Error(kind).description(), format);
        // message() gives the same texts without building an Error, and what() returns the text as
        // UTF-8 for kinds with their own message.
        QCOMPARE(PDFFileManager::message(E::maxFileSizeNotAllowed),
            QStringLiteral("It looks like the file is too big to upload. Please try reducing the file size and "
                           "try again"));
        QCOMPARE(PDFFileManager::message(E::passwordProtected),
            QStringLiteral("Password protected files are not supported, please use a password free file."));
        QCOMPARE(QString::fromUtf8(PDFFileManager::Error(E::corruptedFile).what()),
            QStringLiteral("It looks like the file is corrupted and cannot be imported. Please try again with a "
                           "different file."));
    }
};

// Runs the slots with a QCoreApplication, which provides the event loop that the sinkOnMain
// deliveries and QTRY_COMPARE rely on.
QTEST_GUILESS_MAIN(TestFileManager)
#include "test_filemanager.moc"
