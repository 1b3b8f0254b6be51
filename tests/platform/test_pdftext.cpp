// Text selections from MuPDF's structured text and the find over a whole document.

#include "PdfTestSupport.h"
#include "platform/pdf/PDFDocument.h"

#include <QElapsedTimer>
#include <QThread>

#include <numeric>
#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;
using namespace pdftest;

namespace {

// Collects every match a document find reports and counts its end notifications. A match is
// appended before onMatch runs, so inside the callback matches.size() already includes the current
// match. cancelledFindStopsAtOnce relies on this to cancel right after the third.
class Recorder : public PDFDocumentDelegate {
public:
    std::vector<PDFSelection> matches;
    int ends = 0;
    std::function<void(const PDFSelection&)> onMatch;

    void didMatchString(const PDFSelection& selection) override
    {
        matches.push_back(selection);
        if (onMatch)
            onMatch(selection);
    }
    void documentDidEndDocumentFind() override { ++ends; }
};

// Keeps the selections' order, so comparing the lists checks both the matched text and the order
// of the matches.
QStringList strings(const std::vector<PDFSelection>& selections)
{
    QStringList list;
    for (const auto& s : selections)
        list << s.string();
    return list;
}

// Uses only the first page of each selection, so a match that spans pages is listed under its
// lowest page.
std::vector<int> pageIndexes(const std::vector<PDFSelection>& selections)
{
    std::vector<int> pages;
    for (const auto& s : selections)
        pages.push_back(s.pages().front()->index());
    return pages;
}

} // namespace

class TestPdfText : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    stdfs::path m_foreign;
    stdfs::path m_long;

private slots:
    // Points SHEAF_HOME at the temporary directory before any document opens, then writes the two
    // fixture files once for all tests. long.pdf has 400 pages of text.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
        m_foreign = stdfs::path(m_home.path().toStdString()) / "text.pdf";
        QVERIFY(writeFile(m_foreign, foreignDocument()));
        m_long = stdfs::path(m_home.path().toStdString()) / "long.pdf";
        QVERIFY(writeFile(m_long, textDocument(400)));
    }

    void selectionFollowsTheTextFlow()
    {
        auto doc = PDFDocument::open(m_foreign);
        PDFPage* page = doc->page(0);
        // From before "Hello" to just after "The quick".
        const PDFSelection selection = page->selectionFromPoint(QPointF(70, 705), QPointF(125, 684));
        QVERIFY(!selection.isEmpty());
        QCOMPARE(selection.string(), QStringLiteral("Hello world\nThe quick"));
        QCOMPARE(page->selectionFromPoint(QPointF(125, 684), QPointF(70, 705)), selection); // dragged backwards
        QCOMPARE(selection.pages(), std::vector<PDFPage*> { page });
        const auto lines = selection.selectionsByLine();
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[0].string(), QStringLiteral("Hello world"));
        QCOMPARE(lines[1].string(), QStringLiteral("The quick"));
        const QRectF first = lines[0].boundsForPage(page);
        const QRectF second = lines[1].boundsForPage(page);
        // Page points grow upward, so top() is the lower edge of the line in page space and
        // bottom() is its upper edge.
        QVERIFY2(first.top() > 695 && first.top() < 700 && first.bottom() > 706 && first.bottom() < 714,
            qPrintable(QStringLiteral("%1 %2").arg(first.top()).arg(first.bottom())));
        // The second line lies lower on the page, so its upper edge (bottom()) sits at or below
        // the first line's lower edge.
        QVERIFY(second.bottom() < first.top() + 1);
        QVERIFY(std::abs(first.left() - 72) < 1 && std::abs(second.left() - 72) < 1);
        QCOMPARE(selection.boundsForPage(page), first.united(second));
        // A selection made only on page 0 has no bounds on any other page.
        QVERIFY(selection.boundsForPage(doc->page(1)).isNull());

        // A point between lines or beside the text goes to the nearest line.
        QCOMPARE(page->selectionFromPoint(QPointF(10, 703), QPointF(500, 703)).string(), QStringLiteral("Hello world"));
        // A drag that starts and ends at the same point selects nothing, even over text.
        QVERIFY(page->selectionFromPoint(QPointF(80, 705), QPointF(80, 705)).isEmpty());

        // Union: overlapping parts merge, another page joins in page order.
        PDFSelection merged = page->selectionFromPoint(QPointF(70, 705), QPointF(100, 705)); // "Hello"
        // The two ranges overlap over part of "Hello". The union yields "Hello world" once, with
        // no repeated characters.
        merged.addSelection(page->selectionFromPoint(QPointF(90, 705), QPointF(200, 705)));
        QCOMPARE(merged.string(), QStringLiteral("Hello world"));
        PDFSelection pages = doc->page(1)->selectionFromPoint(QPointF(70, 705), QPointF(120, 705));
        // The page-0 selection is added to a page-1 selection, yet pages() still lists page 0
        // first, in page-index order.
        pages.addSelection(merged);
        QCOMPARE(pages.pages(), (std::vector<PDFPage*> { page, doc->page(1) }));
        QCOMPARE(pages.selectionsByLine().size(), std::size_t(2));
        QVERIFY(pages.string().startsWith(QStringLiteral("Hello world\nAnother")));

        // Pages without text.
        auto empty = PDFDocument::createEmpty();
        // A page made only from an image has no structured text, so even a drag over the whole
        // page is empty.
        QImage white(50, 50, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(empty->insertPage(*PDFPage::fromImage(white), 0));
        QVERIFY(empty->page(0)->selectionFromPoint(QPointF(0, 0), QPointF(50, 50)).isEmpty());
    }

    void findIsCaseInsensitiveAndInDocumentOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<std::vector<int>>("pages");
        // "the" and "THE" expect the same matches, in the case each has on the page. The page list
        // gives the page of each match in document order.
        QTest::newRow("the") << "the" << QStringList { "The", "the", "THE", "the", "the" }
                             << std::vector<int> { 0, 0, 0, 1, 1 };
        QTest::newRow("THE") << "THE" << QStringList { "The", "the", "THE", "the", "the" }
                             << std::vector<int> { 0, 0, 0, 1, 1 };
        QTest::newRow("across a line break") << "jumps over" << QStringList { "jumps\nover" } << std::vector<int> { 0 };
        QTest::newRow("nothing") << "zanzibar" << QStringList {} << std::vector<int> {};
        // An empty search string finds nothing.
        QTest::newRow("empty") << "" << QStringList {} << std::vector<int> {};
    }

    void findIsCaseInsensitiveAndInDocumentOrder()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QFETCH(std::vector<int>, pages);
        auto doc = PDFDocument::open(m_foreign);
        const auto direct = doc->findString(text);
        QCOMPARE(strings(direct), found);
        QCOMPARE(pageIndexes(direct), pages);

        // The asynchronous find must report exactly the synchronous results, in the same order.
        // The QTRY macros spin the event loop so the delegate calls can be delivered.
        Recorder recorder;
        doc->setDelegate(&recorder);
        doc->beginFindString(text);
        QVERIFY(doc->isFinding());
        QTRY_COMPARE(recorder.ends, 1);
        QVERIFY(!doc->isFinding());
        QCOMPARE(strings(recorder.matches), found);
        QCOMPARE(recorder.matches.size(), direct.size());
        for (std::size_t i = 0; i < direct.size(); ++i)
            QCOMPARE(recorder.matches[i], direct[i]);
    }

    // Both cores search a long document; matches still arrive page by page in order, each reported
    // on the main thread.
    void findOverManyPages()
    {
        auto doc = PDFDocument::open(m_long);
        QCOMPARE(doc->pageCount(), 400);
        Recorder recorder;
        // Uses && so that a single match reported off the main thread leaves onMain false.
        bool onMain = true;
        recorder.onMatch = [&](const PDFSelection&) {
            onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        doc->setDelegate(&recorder);
        doc->beginFindString(QStringLiteral("NEEDLE"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.ends, 1, 60000);
        QVERIFY(onMain);
        QCOMPARE(recorder.matches.size(), std::size_t(400));
        // Each of the 400 pages holds the word once, so the expected page indexes are 0 through
        // 399, built by iota.
        std::vector<int> expected(400);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(pageIndexes(recorder.matches), expected);
        // The same after the document was changed (one worker on the document itself).
        QImage white(50, 50, QImage::Format_RGB32);
        white.fill(Qt::white);
        // Inserting a blank page at index 0 shifts the text pages to 1..400. The lowercase search
        // must still find all 400 matches, the first now on page 1.
        QVERIFY(doc->insertPage(*PDFPage::fromImage(white), 0));
        recorder.matches.clear();
        doc->beginFindString(QStringLiteral("needle"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.ends, 2, 60000);
        QCOMPARE(recorder.matches.size(), std::size_t(400));
        QCOMPARE(recorder.matches.front().pages().front()->index(), 1);
    }

    void cancelledFindStopsAtOnce()
    {
        auto doc = PDFDocument::open(m_long);
        Recorder recorder;
        doc->setDelegate(&recorder);
        // Cancels from inside the third match callback. The later qWait(300) leaves time for any
        // queued matches to arrive, proving that none follows and that a cancelled find never
        // sends its end notification.
        recorder.onMatch = [&](const PDFSelection&) {
            if (recorder.matches.size() == 3)
                doc->cancelFindString(); // from inside the delegate
        };
        doc->beginFindString(QStringLiteral("needle"));
        QTRY_VERIFY(!doc->isFinding());
        QTest::qWait(300);
        QCOMPARE(recorder.matches.size(), std::size_t(3));
        QCOMPARE(recorder.ends, 0);

        // A new find replaces the running one: only its matches and its end arrive.
        recorder.matches.clear();
        recorder.onMatch = nullptr;
        doc->beginFindString(QStringLiteral("needle"));
        doc->beginFindString(QStringLiteral("page 39"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.ends, 1, 60000);
        // Waits past the first end to check that the replaced "needle" find sends no end of its
        // own.
        QTest::qWait(100);
        QCOMPARE(recorder.ends, 1);
        QCOMPARE(strings(recorder.matches), QStringList(11, QStringLiteral("page 39"))); // 39, 390..399

        // Closing the document during a find.
        doc->beginFindString(QStringLiteral("needle"));
        // Destroying the document mid-find must deliver neither matches nor an end notification to
        // the recorder, so ends stays at 1.
        doc.reset();
        QTest::qWait(200);
        QCOMPARE(recorder.ends, 1);
    }
};

QTEST_GUILESS_MAIN(TestPdfText)
#include "test_pdftext.moc"
