// Extracting ZIP and RAR archives of a real library on a worker thread, observed from a real event
// loop: what lands where, what is published, the progress shown, and what a failure leaves behind.

#include "../platform/FileSizeLimit.h"
#include "ImportTestSupport.h"
#include "StoreTestSupport.h"

#include "platform/pdf/PDFDocument.h"
#include "store/ExtractionProgress.h"
#include "store/ImageImport.h"
#include "store/PDFFileManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>
#include <random>

using namespace sheaf;
using namespace importtest;
using storetest::readFile;
using storetest::toPath;
using storetest::tree;
using storetest::writeFile;

namespace {

// Folder of the shared archive fixtures, fixed at build time; copyFixture copies files from it
// into the library root.
const QString sharedFixtures = QStringLiteral(SHEAF_SHARED_FIXTURES);

} // namespace

class DecompressTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_temp; // the process's temporary directory during a test
    // The value TMPDIR had before init replaced it; cleanup puts it back.
    QByteArray m_savedTemp;
    std::unique_ptr<PDFFileManager> m_manager;
    // Each URL published as last decompressed, in arrival order; null publications are skipped, so
    // a failed extraction adds nothing.
    std::vector<QUrl> m_decompressed;
    // Number of available-URL publications seen, starting at 1 for the value delivered at
    // subscription; each successful extraction is expected to add one.
    int m_refreshes = 0;
    // Holds the two subscriptions made in init; cleanup cancels them.
    CancellableBag m_subscriptions;

    // Documents folder of the temporary home; the tests treat it as the library root, as the tree
    // in rarIntoItsFolder shows.
    QString root() const { return m_home->path() + QStringLiteral("/Documents"); }
    // Requires the manager to report a user root; init makes the manager before any test calls
    // this.
    QUrl rootURL() const { return *m_manager->userRoot(); }
    // URL of name inside the root; folder asks for a folder URL, as the ZIP destination needs.
    QUrl inRoot(const QString& name, bool folder = false) const
    {
        return appendingPathComponent(rootURL(), name, folder);
    }

    // An extraction and what its progress object showed.
    struct Outcome {
        // Exception the future finished with; null on success.
        std::exception_ptr error;
        // Every fraction the progress object emitted, in order.
        std::vector<double> fractions;
        // Whether the progress still showed a fraction at the end; the failure tests expect it to
        // be cleared.
        bool hasFraction = true;
    };

    // Spins the event loop for up to a minute until the future ends, captures its exception, then
    // waits up to five seconds more for the progress to settle. After a timeout the outcome holds
    // no error, no fractions and hasFraction true.
    Outcome wait(QFuture<void> future, ExtractionProgress& progress, const std::vector<double>& fractions)
    {
        Outcome outcome;
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000))
            return outcome;
        try {
            // The future has already finished, so this returns at once; it rethrows an exception
            // the future carries, which is kept so failedWith can test its type.
            future.waitForFinished();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        // The last fraction comes through the main queue after the future finished.
        (void)QTest::qWaitFor([&] { return !progress.hasFraction() || progress.fraction() == 1.0; }, 5000);
        // Copied only after the second wait, so the last report, which arrives late, is included.
        outcome.fractions = fractions;
        outcome.hasFraction = progress.hasFraction();
        return outcome;
    }

    // Extracts archive from the root into a new folder named destination in the root. The lambda
    // captures the two locals by reference; the connection goes away when progress, its sender, is
    // destroyed at return.
    Outcome zip(const QString& archive, const QString& destination)
    {
        ExtractionProgress progress;
        std::vector<double> fractions;
        connect(
            &progress, &ExtractionProgress::fractionChanged, this, [&] { fractions.push_back(progress.fraction()); });
        return wait(
            m_manager->decompressZIP(inRoot(archive), inRoot(destination, true), &progress), progress, fractions);
    }

    Outcome rar(const QString& archive)
    {
        ExtractionProgress progress;
        std::vector<double> fractions;
        connect(
            &progress, &ExtractionProgress::fractionChanged, this, [&] { fractions.push_back(progress.fraction()); });
        // Unlike zip, the destination is the root itself; rarRefusedWhenTheCheckNameExists shows
        // the folder name that is checked beside the archive.
        return wait(m_manager->decompressRAR(inRoot(archive), rootURL(), &progress), progress, fractions);
    }

    // True only when the outcome carries an exception of type E or a type derived from it;
    // rethrowing is the only way to inspect an exception_ptr.
    template <typename E> static bool failedWith(const Outcome& outcome)
    {
        if (!outcome.error)
            return false;
        try {
            std::rethrow_exception(outcome.error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    static bool isNonDecreasingFraction(const std::vector<double>& fractions)
    {
        for (std::size_t i = 0; i < fractions.size(); ++i) {
            // The range test is negated so that a NaN, which fails every comparison, is rejected
            // too. An empty list passes, so callers check emptiness separately where it matters.
            if (!(fractions[i] >= 0.0 && fractions[i] <= 1.0) || (i > 0 && fractions[i] < fractions[i - 1]))
                return false;
        }
        return true;
    }

    void copyFixture(const QString& fixture, const QString& name)
    {
        // A failing QVERIFY here returns from this helper only, but the test is still marked as
        // failed.
        QVERIFY(QFile::copy(sharedFixtures + QLatin1Char('/') + fixture, root() + QLatin1Char('/') + name));
    }

    // The scratch folders of ZIP extractions never outlive them, wherever they are made: in the
    // documents directory beside the library, or in the temporary directory.
    QStringList scratchLeft() const
    {
        // Anything left in the private temporary directory counts, since init made that directory
        // for this test alone.
        QStringList left = tree(m_temp->path());
        for (const QString& entry : tree(m_home->path())) {
            // In the home, only paths outside Documents that contain "extracting" count, so the
            // library's own files are not reported.
            if (!entry.startsWith(QLatin1String("Documents/")) && entry.contains(QLatin1String("extracting")))
                left << entry;
        }
        return left;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_temp = std::make_unique<QTemporaryDir>();
        m_savedTemp = qgetenv("TMPDIR");
        // Qt takes its temporary path from TMPDIR, which the QCOMPARE confirms, so scratch made in
        // the temporary directory lands where scratchLeft looks.
        qputenv("TMPDIR", m_temp->path().toUtf8());
        QCOMPARE(QDir::tempPath(), m_temp->path());
        qputenv("SHEAF_HOME", m_home->path().toUtf8());
        // Built only after SHEAF_HOME names the fresh home.
        m_manager = std::make_unique<PDFFileManager>(m_home->path(), nullptr);
        m_decompressed.clear();
        m_refreshes = 0;
        // sinkOnMain delivers on the main thread, so these members change only while a test spins
        // the event loop; that is why the checks use QTRY_ and qWait.
        m_subscriptions.add(m_manager->lastDecompressedURLPublisher().sinkOnMain([this](const OptionalURL& url) {
            if (url)
                m_decompressed.push_back(*url);
        }));
        m_subscriptions.add(m_manager->availableURLsPublisher().sinkOnMain([this](const auto&) { ++m_refreshes; }));
        QTRY_COMPARE(m_refreshes, 1); // the value at subscription
    }

    void cleanup()
    {
        // Subscriptions are cancelled before the manager they observe is destroyed, and TMPDIR is
        // restored before the directory it names is removed.
        m_subscriptions.cancelAll();
        m_manager.reset();
        qputenv("TMPDIR", m_savedTemp);
        m_temp.reset();
        m_home.reset();
    }

    // MARK: ZIP

    // Documents and pictures from any depth land flat in the new folder; everything else stays out.
    void zipFlattensDocumentsAndPictures()
    {
        const QByteArray document = blankDocument(2);
        const QByteArray jpeg = encode(quadrants(48, 24), "JPEG", 90);
        QVERIFY(writeZip(root() + "/Archive.zip",
            { { "sub/", {} }, { "sub/a.pdf", document }, { "b.png", encode(quadrants(64, 32), "PNG") },
                { "notes.txt", "not a picture" }, { "deep/er/c.jpg", jpeg }, { "deep/er/d.pdf.txt", document } }));

        // The checks below trace the result: sub/a.pdf and deep/er/c.jpg lose their folders, b.png
        // becomes b.pdf, c.jpg becomes c.pdf and notes.txt is left out.
        const Outcome outcome = zip("Archive.zip", "Archive");
        QVERIFY(!outcome.error);
        // d.pdf.txt is a PDF document under another name: it keeps that name.
        QCOMPARE(tree(root() + "/Archive"), QStringList({ "a.pdf", "b.pdf", "c.pdf", "d.pdf.txt" }));
        QCOMPARE(readFile(root() + "/Archive/a.pdf"), document);
        // The PNG becomes a one-page document whose page size matches its 64 by 32 pixels and
        // which renders back to the same four quadrants.
        const auto b = PDFDocument::open(toPath(root() + "/Archive/b.pdf"));
        QVERIFY(b);
        QCOMPARE(b->pageCount(), 1);
        QCOMPARE(b->pageSize(0), QSizeF(64, 32));
        QVERIFY(sameQuadrants(b->renderPage(0, 1.0), quadrants(64, 32)));
        // The JPEG's encoded bytes appear unchanged inside c.pdf.
        QVERIFY(readFile(root() + "/Archive/c.pdf").contains(jpeg));

        QVERIFY(!outcome.fractions.empty());
        QVERIFY(isNonDecreasingFraction(outcome.fractions));
        QCOMPARE(outcome.fractions.back(), 1.0);
        QTRY_COMPARE(m_decompressed, std::vector<QUrl>({ inRoot("Archive.zip") }));
        // Two publications: the one at subscription and the one after this extraction.
        QTRY_COMPARE(m_refreshes, 2);
        QCOMPARE(scratchLeft(), QStringList());
    }

    void zipTwice()
    {
        QVERIFY(writeZip(root() + "/Archive.zip", { { "a.pdf", blankDocument(1) } }));
        QVERIFY(!zip("Archive.zip", "Archive").error);
        const QStringList before = tree(root());

        // The folder Archive exists now, so the second extraction is refused with a PlainError,
        // shows no fraction and writes nothing.
        const Outcome second = zip("Archive.zip", "Archive");
        QVERIFY(failedWith<PlainError>(second));
        QVERIFY(!second.hasFraction);
        QCOMPARE(tree(root()), before);
        // Still only the first extraction's publication.
        QTRY_COMPARE(m_decompressed.size(), std::size_t(1));
        QCOMPARE(scratchLeft(), QStringList());
    }

    // Entries of the same name from different folders all arrive, the later ones numbered. Names
    // go out in the order of the entries' paths (a/ before b/ before x.png), whatever order the
    // archive keeps them in.
    void zipSameNamesNeverOverwrite_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::newRow("archive in path order") << QStringList { "a/x.pdf", "b/x.pdf", "c/notes.txt", "x.png" };
        QTest::newRow("archive in another order") << QStringList { "x.png", "b/x.pdf", "c/notes.txt", "a/x.pdf" };
    }
    void zipSameNamesNeverOverwrite()
    {
        QFETCH(QStringList, order);
        const std::map<QString, QByteArray> contents
            = { { "a/x.pdf", blankDocument(1) }, { "b/x.pdf", blankDocument(2) }, { "c/notes.txt", "not a picture" },
                  { "x.png", encode(quadrants(8, 8), "PNG") } };
        std::vector<ZipEntry> entries;
        for (const QString& name : order)
            entries.push_back({ name, contents.at(name) });
        QVERIFY(writeZip(root() + "/Archive.zip", entries));
        QVERIFY(!zip("Archive.zip", "Archive").error);
        // With either order, a/x.pdf keeps x.pdf, b/x.pdf becomes "x - 1.pdf" and x.png, last by
        // path, becomes "x - 2.pdf"; notes.txt is left out.
        QCOMPARE(tree(root() + "/Archive"), QStringList({ "x - 1.pdf", "x - 2.pdf", "x.pdf" }));
        QCOMPARE(readFile(root() + "/Archive/x.pdf"), blankDocument(1));
        QCOMPARE(readFile(root() + "/Archive/x - 1.pdf"), blankDocument(2));
        QCOMPARE(pdfPageCount(toPath(root() + "/Archive/x - 2.pdf")), 1);
        QCOMPARE(scratchLeft(), QStringList());
    }

    // Damaged, truncated, encrypted or mis-sized archives fail: no folder, no scratch, no signal,
    // and the progress shows no fraction.
    void zipFailures_data()
    {
        QTest::addColumn<QString>("fixture"); // shared fixture, or empty for the archive made below
        QTest::addColumn<QString>("damage");
        QTest::newRow("bad checksum") << "zip/la_zip.zip" << QString();
        QTest::newRow("extra field overruns") << "zip/la_unzip_test_t_bad.zip" << QString();
        QTest::newRow("declares 808 MB") << "zip/la_zip_malformed1.zip" << QString();
        QTest::newRow("more data than declared") << "zip/la_zip_size_exceeds_declared_stored.zip" << QString();
        QTest::newRow("ZipCrypto") << "zip/la_zip_traditional_encryption_data.zip" << QString();
        QTest::newRow("AES-256") << "zip/la_zip_winzip_aes256.zip" << QString();
        QTest::newRow("truncated, made here") << QString() << "truncate";
        QTest::newRow("flipped data byte, made here") << QString() << "flip";
        QTest::newRow("not a ZIP at all") << QString() << "text";
    }
    void zipFailures()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, damage);
        const QString archive = root() + "/Archive.zip";
        if (!fixture.isEmpty()) {
            copyFixture(fixture, "Archive.zip");
        } else {
            // A good document first, then one whose data is damaged: nothing may stay behind.
            QVERIFY(writeZip(archive, { { "good.pdf", blankDocument(1) }, { "bad.pdf", blankDocument(300) } }));
            QByteArray bytes = readFile(archive);
            // Worked example: a 9000-byte archive is cut to 6000 bytes, or its byte at offset 6000
            // is XORed with 0x55; any other damage value replaces the archive with plain text.
            if (damage == "truncate")
                bytes.truncate(bytes.size() * 2 / 3);
            else if (damage == "flip")
                bytes[bytes.size() * 2 / 3] = char(bytes[bytes.size() * 2 / 3] ^ 0x55);
            else
                bytes = "just some text\n";
            QVERIFY(writeFile(archive, bytes));
        }
        const QStringList before = tree(root());

        const Outcome outcome = zip("Archive.zip", "Archive");
        QVERIFY(outcome.error);
        QVERIFY(failedWith<ExtractionError>(outcome));
        QVERIFY(!outcome.hasFraction);
        QCOMPARE(tree(root()), before);
        QCOMPARE(scratchLeft(), QStringList());
        // Gives queued publications time to arrive, so their absence below shows that none was
        // sent.
        QTest::qWait(50);
        QCOMPARE(m_decompressed, std::vector<QUrl>());
        // Still only the publication at subscription.
        QCOMPARE(m_refreshes, 1);
    }

    // Links in an archive never become links in the library, and nothing appears outside the
    // new folder.
    void zipLinksStayOut_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("links to .. and sub/..") << "zip/la_unzip_test_symlink_dotdot.zip";
        QTest::newRow("link to ../outside") << "zip/la_unzip_test_symlink_1.zip";
    }
    void zipLinksStayOut()
    {
        QFETCH(QString, fixture);
        copyFixture(fixture, "Archive.zip");
        // Snapshot of the whole home, so anything written beside the library root would show.
        const QStringList before = tree(m_home->path());
        // The outcome is not examined; only where files ended up matters.
        zip("Archive.zip", "Archive");
        QStringList after = tree(m_home->path());
        // Everything under the new folder is dropped from the comparison, the folder included,
        // whether or not it was made.
        after.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("Documents/Archive/")); });
        after.removeAll(QStringLiteral("Documents/Archive/"));
        QCOMPARE(after, before);
        for (const QString& entry : tree(root()))
            QVERIFY2(!entry.endsWith(QLatin1Char('@')), qPrintable(entry));
        QCOMPARE(scratchLeft(), QStringList());
    }

    // A write that fails part-way (here: over the size a file may have, as on a full disk) fails
    // the extraction and takes back what was already placed.
    void zipDiskFullTakesBackWhatItWrote()
    {
        // An indexed picture of noise: smaller as PNG than as the RGB page of a PDF.
        QImage noise(300, 300, QImage::Format_Indexed8);
        QList<QRgb> palette;
        // The fixed seed 7 makes the noise, and so both sizes, the same on every run.
        std::mt19937 random(7);
        for (int i = 0; i < 128; ++i)
            palette << qRgb(int(random() % 256), int(random() % 256), int(random() % 256));
        noise.setColorTable(palette);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, uint(random() % 128));
        const QByteArray png = encode(noise, "PNG");
        // Converted once outside the library, only to measure the size of the PDF this picture
        // becomes.
        const QUrl measured = m_manager->saveImageAsDocument(
            SourceImage(noise), "noise", QUrl::fromLocalFile(m_home->path() + "/measure/"));
        const qint64 pdfSize = QFileInfo(measured.toLocalFile()).size();
        // Requires the PDF to be more than 8192 bytes larger than the PNG, so the midpoint limit
        // below lies over 4 KB above the PNG's size and over 4 KB below the PDF's.
        QVERIFY2(png.size() + 8192 < pdfSize, qPrintable(QStringLiteral("%1 vs %2").arg(png.size()).arg(pdfSize)));

        QVERIFY(writeZip(root() + "/Archive.zip", { { "a.pdf", blankDocument(1) }, { "b.png", png } }));
        const QStringList before = tree(root());
        Outcome outcome;
        {
            // Worked example: a 60000-byte PNG and a 280000-byte PDF give a limit of 170000 bytes.
            // The limit is lifted at the end of the block, before the checks.
            const FileSizeLimit limit(rlim_t(png.size() + pdfSize) / 2);
            outcome = zip("Archive.zip", "Archive");
        }
        QVERIFY(failedWith<FileSystemError>(outcome));
        QVERIFY(!outcome.hasFraction);
        QCOMPARE(tree(root()), before);
        QCOMPARE(scratchLeft(), QStringList());
    }

    // MARK: RAR

    void rarIntoItsFolder()
    {
        copyFixture("rar/la_rar.rar", "photos.rar");
        const Outcome outcome = rar("photos.rar");
        QVERIFY(!outcome.error);
        // The archive's contents land beside photos.rar in the root, without a folder of their
        // own; la_rar.rar's link is not among them.
        QCOMPARE(tree(m_home->path()),
            QStringList({ "Documents/", "Documents/photos.rar", "Documents/test.txt", "Documents/testdir/",
                "Documents/testdir/test.txt", "Documents/testemptydir/", "VelaApps-Reserved-30-Days-Deleted-Files/" }));
        QVERIFY(isNonDecreasingFraction(outcome.fractions));
        QCOMPARE(outcome.fractions.back(), 1.0);
        QTRY_COMPARE(m_decompressed, std::vector<QUrl>({ inRoot("photos.rar") }));
        QTRY_COMPARE(m_refreshes, 2);
    }

    // photos.rar is checked against a folder named Photos beside it.
    void rarRefusedWhenTheCheckNameExists()
    {
        copyFixture("rar/la_rar.rar", "photos.rar");
        // capitalizedWords turns "photos" into "Photos", the name that is checked; with that
        // folder present, the extraction must fail and change nothing.
        QVERIFY(QDir(root()).mkdir("Photos"));
        const QStringList before = tree(root());
        const Outcome outcome = rar("photos.rar");
        QVERIFY(failedWith<PlainError>(outcome));
        QVERIFY(!outcome.hasFraction);
        QCOMPARE(tree(root()), before);
    }

    void rarFailures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("encrypted data") << "rar/rf_rar5-psw.rar";
        QTest::newRow("encrypted headers") << "rar/rf_rar5-hpsw.rar";
        QTest::newRow("corrupt data") << "rar/la_rar_invalid1.rar";
        QTest::newRow("volumes missing") << "rar/la_rar5_multiarchive.part01.rar";
    }
    void rarFailures()
    {
        QFETCH(QString, fixture);
        copyFixture(fixture, "archive.rar");
        // The whole home: the staging folder outside the root goes too.
        const QStringList before = tree(m_home->path());
        const Outcome outcome = rar("archive.rar");
        QVERIFY(failedWith<ExtractionError>(outcome));
        QVERIFY(!outcome.hasFraction);
        QCOMPARE(tree(m_home->path()), before);
        // Gives a late publication time to arrive before checking that there was none.
        QTest::qWait(50);
        QCOMPARE(m_decompressed, std::vector<QUrl>());
    }

    void capitalizedWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one word") << "photos"
                                  << "Photos";
        // Each word's first letter is raised and the rest lowered: "my PHOTOS of 2021" becomes "My
        // Photos Of 2021", and the digits stay as they are.
        QTest::newRow("mixed case words") << "my PHOTOS of 2021"
                                          << "My Photos Of 2021";
        QTest::newRow("accents") << "élan vital"
                                 << "Élan Vital";
        // Tabs and runs of spaces pass through unchanged; only the letters after them change.
        QTest::newRow("tabs and double spaces") << "a\tb  c"
                                                << "A\tB  C";
    }
    void capitalizedWords()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(PDFFileManager::capitalizedWords(name), expected);
    }

    // Reports from a worker arrive on the main thread, the last one always, without one event per
    // report.
    void progressReachesTheMainThread()
    {
        ExtractionProgress progress;
        std::vector<double> seen;
        bool onMain = true;
        connect(&progress, &ExtractionProgress::fractionChanged, this, [&] {
            // Stays true only if every emission ran on the application's main thread.
            onMain = onMain && QThread::currentThread() == qApp->thread();
            seen.push_back(progress.fraction());
        });
        const ProgressReporter reporter(&progress);
        // The reporter is copied into the worker's lambda, so the reports go through a copy on
        // another thread.
        std::unique_ptr<QThread> worker(QThread::create([reporter] {
            for (int i = 1; i <= 1000; ++i)
                reporter.report(i / 1000.0);
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QTRY_COMPARE(progress.fraction(), 1.0);
        QVERIFY(onMain);
        // A thousand reports produce fewer than a thousand emissions, so reports are merged on the
        // way, yet the final 1.0 still arrives.
        QVERIFY(seen.size() < 1000);
        // Called from the main thread after the worker ended; the fraction must then disappear.
        reporter.fail();
        QTRY_VERIFY(!progress.hasFraction());
    }
};

QTEST_MAIN(DecompressTest)
#include "test_decompress.moc"
