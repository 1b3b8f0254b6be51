// Text markup: the toggle on selected lines, drag markup with its previews, the add/remove undo
// cycle, and what the written markup looks like in MuPDF and Poppler on rotated and cropped pages.

#include "platform/pdf/PDFView.h"
#include "viewer/AnnotationUndo.h"
#include "viewer/Markup.h"
#include "viewer/PDFGestureAnnotator.h"
#include "ViewerTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace sheaf;
using namespace viewertest;

namespace {

std::vector<std::shared_ptr<PDFAnnotation>> ofSubtype(const PDFPage& page, QLatin1String subtype)
{
    std::vector<std::shared_ptr<PDFAnnotation>> found;
    for (const auto& annotation : page.annotations()) {
        if (isAnnotationOfSubtype(*annotation, subtype))
            found.push_back(annotation);
    }
    return found;
}

// The same annotations, in any order.
bool sameSet(std::vector<std::shared_ptr<PDFAnnotation>> a, std::vector<std::shared_ptr<PDFAnnotation>> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

std::vector<PDFSelection> linesOf(PDFPage& page)
{
    return page.selectionForAll().selectionsByLine();
}

PDFSelection lines(PDFPage& page, int first, int last)
{
    const auto all = linesOf(page);
    PDFSelection selection = all[std::size_t(first)];
    for (int i = first + 1; i <= last; ++i)
        selection.addSelection(all[std::size_t(i)]);
    return selection;
}

QPointF viewPoint(const PDFView& view, PDFPage* page, QPointF pagePoint)
{
    return view.convertPointFromPage(pagePoint, page);
}

} // namespace

class TestMarkup : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    stdfs::path file(const char* name, const QByteArray& bytes)
    {
        const stdfs::path path = stdfs::path(m_home.path().toStdString()) / name;
        writeFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("SHEAF_HOME", m_home.path().toUtf8());
    }

    void subtypesAndColours()
    {
        QCOMPARE(*markupSubtype(Tools::highlight), QStringLiteral("/Highlight"));
        QCOMPARE(*markupSubtype(Tools::underline), QStringLiteral("/Underline"));
        QCOMPARE(*markupSubtype(Tools::strikethrough), QStringLiteral("/StrikeOut"));
        QVERIFY(!markupSubtype(Tools::annotate));
        QCOMPARE(*colour(PDFAnnotationSubtype::highlight), QColor::fromRgbF(1, 1, 0, 1));
        QCOMPARE(*colour(PDFAnnotationSubtype::underline), QColor::fromRgbF(1, 0, 0, 1));
        QCOMPARE(*colour(PDFAnnotationSubtype::strikeOut), QColor::fromRgbF(0, 0, 0, 1));
        QVERIFY(!colour(PDFAnnotationSubtype::ink));
        QVERIFY(!colour(QStringLiteral("/Square")));
    }

    // Two selected lines gain a highlight each; the same toggle again takes both off; one undo puts
    // both back (the same objects), one redo takes them off again.
    void toggleTwoLinesAndUndo()
    {
        auto doc = PDFDocument::open(file("two-lines.pdf", proseDocument()));
        PDFPage* page = doc->page(0);
        UndoManager undo;
        const PDFSelection selection = lines(*page, 0, 1);

        QVERIFY(toggleMarkupOfSelection(PDFAnnotationSubtype::highlight, selection, &undo));
        settle();
        auto added = ofSubtype(*page, PDFAnnotationSubtype::highlight);
        QCOMPARE(added.size(), std::size_t(2));
        const auto all = linesOf(*page);
        QCOMPARE(added[0]->bounds(), all[0].boundsForPage(page));
        QCOMPARE(added[1]->bounds(), all[1].boundsForPage(page));
        QCOMPARE(added[0]->color(), QColor::fromRgbF(1, 1, 0, 1));

        QVERIFY(toggleMarkupOfSelection(PDFAnnotationSubtype::highlight, selection, &undo));
        settle();
        QVERIFY(ofSubtype(*page, PDFAnnotationSubtype::highlight).empty());

        undo.undo();
        QVERIFY(sameSet(ofSubtype(*page, PDFAnnotationSubtype::highlight), added));
        undo.redo();
        QVERIFY(ofSubtype(*page, PDFAnnotationSubtype::highlight).empty());
        undo.undo();
        undo.undo();
        QVERIFY(ofSubtype(*page, PDFAnnotationSubtype::highlight).empty());
        QVERIFY(!undo.canUndo());
        undo.redo();
        QVERIFY(sameSet(ofSubtype(*page, PDFAnnotationSubtype::highlight), added));
    }

    // Each line decides for itself; the toggle looks only at its own kind.
    void partlyMarkedLines_data()
    {
        QTest::addColumn<QList<int>>("markedBefore");
        QTest::addColumn<QList<int>>("markedAfter");
        QTest::newRow("middle marked") << QList<int> { 1 } << QList<int> { 0, 2 };
        QTest::newRow("first two marked") << QList<int> { 0, 1 } << QList<int> { 2 };
        QTest::newRow("all marked") << QList<int> { 0, 1, 2 } << QList<int> {};
        QTest::newRow("none marked") << QList<int> {} << QList<int> { 0, 1, 2 };
    }

    void partlyMarkedLines()
    {
        QFETCH(QList<int>, markedBefore);
        QFETCH(QList<int>, markedAfter);
        auto doc = PDFDocument::open(file("partly.pdf", proseDocument()));
        PDFPage* page = doc->page(0);
        const auto all = linesOf(*page);
        for (int line : markedBefore)
            toggleMarkup(PDFAnnotationSubtype::underline, all[std::size_t(line)], nullptr);
        // A highlight over every line: the underline toggle leaves it alone.
        toggleMarkupOfSelection(PDFAnnotationSubtype::highlight, lines(*page, 0, 2), nullptr);

        toggleMarkupOfSelection(PDFAnnotationSubtype::underline, lines(*page, 0, 2), nullptr);
        QList<int> marked;
        for (const auto& annotation : ofSubtype(*page, PDFAnnotationSubtype::underline)) {
            for (int line = 0; line < 3; ++line) {
                if (annotation->bounds() == all[std::size_t(line)].boundsForPage(page))
                    marked.append(line);
            }
        }
        std::sort(marked.begin(), marked.end());
        QCOMPARE(marked, markedAfter);
        QCOMPARE(ofSubtype(*page, PDFAnnotationSubtype::highlight).size(), std::size_t(3));
    }

    void selectionOverTwoPages()
    {
        auto doc = PDFDocument::open(file("pages.pdf", proseDocument()));
        PDFSelection selection = linesOf(*doc->page(0)).back();
        selection.addSelection(linesOf(*doc->page(1)).front());
        UndoManager undo;
        toggleMarkupOfSelection(PDFAnnotationSubtype::strikeOut, selection, &undo);
        QCOMPARE(ofSubtype(*doc->page(0), PDFAnnotationSubtype::strikeOut).size(), std::size_t(1));
        QCOMPARE(ofSubtype(*doc->page(1), PDFAnnotationSubtype::strikeOut).size(), std::size_t(1));
        QCOMPARE(ofSubtype(*doc->page(0), PDFAnnotationSubtype::strikeOut)[0]->bounds(),
            selection.boundsForPage(doc->page(0)));
        settle();
        undo.undo();
        QVERIFY(ofSubtype(*doc->page(0), PDFAnnotationSubtype::strikeOut).empty());
        QVERIFY(ofSubtype(*doc->page(1), PDFAnnotationSubtype::strikeOut).empty());
    }

    // A highlight another program wrote (its rectangle and quadrilateral a little off the text)
    // toggles off like ours, also in the written file; undo brings it back.
    void foreignMarkupTogglesOff()
    {
        const stdfs::path path = file("foreign.pdf", foreignDocument());
        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        QCOMPARE(ofSubtype(*page, PDFAnnotationSubtype::highlight).size(), std::size_t(1));
        const auto foreign = ofSubtype(*page, PDFAnnotationSubtype::highlight)[0];
        const PDFSelection hello = linesOf(*page).front();
        QCOMPARE(hello.string(), QStringLiteral("Hello world"));
        QVERIFY(foreign->bounds() != hello.boundsForPage(page));

        UndoManager undo;
        QVERIFY(toggleMarkup(PDFAnnotationSubtype::highlight, hello, &undo));
        QVERIFY(ofSubtype(*page, PDFAnnotationSubtype::highlight).empty());
        QVERIFY(doc->write(path));
        QVERIFY(ofSubtype(*PDFDocument::open(path)->page(0), PDFAnnotationSubtype::highlight).empty());
        settle();
        undo.undo();
        QCOMPARE(ofSubtype(*page, PDFAnnotationSubtype::highlight), std::vector { foreign });
    }

    // Lines set solid (12-point type on 12-point lines) overlap their neighbours a little: marking a
    // line next to a marked one gives it its own markup and leaves the neighbour's alone.
    void closeLinesKeepTheirOwnMarkup()
    {
        auto doc = PDFDocument::open(file("solid.pdf",
            documentOf({ { "0 0 612 792", {}, 0,
                { { 72, 700, "First line of solid text" }, { 72, 688, "Second line of solid text" },
                    { 72, 676, "Third line of solid text" } } } })));
        PDFPage* page = doc->page(0);
        const auto all = linesOf(*page);
        QCOMPARE(all.size(), std::size_t(3));
        QVERIFY(all[0].boundsForPage(page).intersects(all[1].boundsForPage(page)));

        toggleMarkup(PDFAnnotationSubtype::highlight, all[0], nullptr);
        toggleMarkup(PDFAnnotationSubtype::highlight, all[1], nullptr);
        QCOMPARE(ofSubtype(*page, PDFAnnotationSubtype::highlight).size(), std::size_t(2));
        toggleMarkup(PDFAnnotationSubtype::highlight, all[1], nullptr);
        const auto left = ofSubtype(*page, PDFAnnotationSubtype::highlight);
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(left[0]->bounds(), all[0].boundsForPage(page));
    }

    // Forward across a line and back to its middle: the whole stretch passed is marked, as one undo
    // step; the previews are on the page while the finger moves and never in the file.
    void dragMarksTheStretchPassed()
    {
        const stdfs::path path = file("drag.pdf", proseDocument());
        auto doc = PDFDocument::open(path);
        PDFView view;
        view.setViewSize(QSizeF(628, 900));
        view.setDocument(doc.get());
        PDFPage* page = doc->page(0);
        UndoManager undo;
        PDFGestureAnnotator annotator(&view, &undo);
        annotator.setTool(Tools::highlight);

        const auto text = page->text();
        const QRectF line = linesOf(*page)[0].boundsForPage(page);
        const double y = line.center().y();
        annotator.gestureBegan(viewPoint(view, page, QPointF(line.left() + 1, y)));
        QVERIFY(!annotator.isIdle());
        annotator.gestureMoved(viewPoint(view, page, QPointF(line.right() + 20, y)));
        QVERIFY(!annotator.temporarySelections().empty());
        QCOMPARE(annotator.temporarySelections().front()->page(), page);
        QVERIFY(!annotator.temporarySelections().front()->isWrittenToFile());
        annotator.gestureMoved(viewPoint(view, page, QPointF(line.center().x(), y)));
        QVERIFY(doc->write(path));
        annotator.gestureEnded(viewPoint(view, page, QPointF(line.center().x(), y)));
        QVERIFY(annotator.isIdle());
        QVERIFY(annotator.temporarySelections().empty());
        QVERIFY(!annotator.selection());

        const auto marked = ofSubtype(*page, PDFAnnotationSubtype::highlight);
        QCOMPARE(marked.size(), std::size_t(1));
        QCOMPARE(marked[0]->bounds(), line);
        QVERIFY(ofSubtype(*PDFDocument::open(path)->page(0), PDFAnnotationSubtype::highlight).empty());

        // Over the marked text once more: another highlight on top, never a removal.
        annotator.gestureBegan(viewPoint(view, page, QPointF(line.left() + 1, y)));
        annotator.gestureMoved(viewPoint(view, page, QPointF(line.right() + 5, y)));
        annotator.gestureEnded(viewPoint(view, page, QPointF(line.right() + 5, y)));
        QCOMPARE(ofSubtype(*page, PDFAnnotationSubtype::highlight).size(), std::size_t(2));

        settle();
        undo.undo();
        QCOMPARE(ofSubtype(*page, PDFAnnotationSubtype::highlight), marked);
        undo.undo();
        QVERIFY(ofSubtype(*page, PDFAnnotationSubtype::highlight).empty());
        QVERIFY(!undo.canUndo());
        undo.redo();
        QCOMPARE(ofSubtype(*page, PDFAnnotationSubtype::highlight), marked);
    }

    // A drag over three lines makes three annotations; one undo takes all three, redo brings the
    // same three back.
    void dragOverLinesIsOneUndoStep()
    {
        auto doc = PDFDocument::open(file("drag-lines.pdf", proseDocument()));
        PDFView view;
        view.setViewSize(QSizeF(628, 900));
        view.setDocument(doc.get());
        PDFPage* page = doc->page(0);
        UndoManager undo;
        PDFGestureAnnotator annotator(&view, &undo);
        annotator.setTool(Tools::underline);
        const auto all = linesOf(*page);
        const QRectF first = all[0].boundsForPage(page);
        const QRectF last = all[2].boundsForPage(page);
        annotator.gestureBegan(viewPoint(view, page, QPointF(first.left() + 1, first.center().y())));
        annotator.gestureMoved(viewPoint(view, page, QPointF(300, all[1].boundsForPage(page).center().y())));
        annotator.gestureEnded(viewPoint(view, page, QPointF(last.right() + 5, last.center().y())));
        const auto marked = ofSubtype(*page, PDFAnnotationSubtype::underline);
        QCOMPARE(marked.size(), std::size_t(3));
        QCOMPARE(page->annotations().size(), std::size_t(3)); // no preview left
        settle();
        undo.undo();
        QVERIFY(page->annotations().empty());
        undo.redo();
        QVERIFY(sameSet(ofSubtype(*page, PDFAnnotationSubtype::underline), marked));
    }

    // The system cancels the touch: the previews go, nothing is marked, no undo step, and the next
    // drag starts from an idle annotator and marks only its own text.
    void cancelledDragLeavesNothing()
    {
        auto doc = PDFDocument::open(file("cancel.pdf", proseDocument()));
        PDFView view;
        view.setViewSize(QSizeF(628, 900));
        view.setDocument(doc.get());
        PDFPage* page = doc->page(0);
        UndoManager undo;
        PDFGestureAnnotator annotator(&view, &undo);
        annotator.setTool(Tools::strikethrough);
        const auto all = linesOf(*page);
        const QRectF first = all[0].boundsForPage(page);
        const QRectF third = all[2].boundsForPage(page);
        annotator.gestureBegan(viewPoint(view, page, QPointF(first.left() + 1, first.center().y())));
        annotator.gestureMoved(viewPoint(view, page, QPointF(first.right() + 5, first.center().y())));
        QVERIFY(!page->annotations().empty());
        annotator.gestureCancelled();
        QVERIFY(page->annotations().empty());
        QVERIFY(annotator.isIdle());
        QVERIFY(!annotator.selection());
        settle();
        QVERIFY(!undo.canUndo());

        annotator.gestureBegan(viewPoint(view, page, QPointF(third.left() + 1, third.center().y())));
        annotator.gestureEnded(viewPoint(view, page, QPointF(third.right() + 5, third.center().y())));
        const auto marked = ofSubtype(*page, PDFAnnotationSubtype::strikeOut);
        QCOMPARE(marked.size(), std::size_t(1));
        QCOMPARE(marked[0]->bounds(), third);
    }

    void dragsThatMarkNothing_data()
    {
        QTest::addColumn<int>("tool"); // -1: none
        QTest::addColumn<QPointF>("from"); // page points of the first page
        QTest::addColumn<QPointF>("to");
        QTest::newRow("annotate tool") << int(Tools::annotate) << QPointF(73, 704) << QPointF(200, 704);
        QTest::newRow("no tool") << -1 << QPointF(73, 704) << QPointF(200, 704);
        QTest::newRow("blank part of the page") << int(Tools::highlight) << QPointF(100, 300) << QPointF(100, 300);
        QTest::newRow("ends off the pages") << int(Tools::highlight) << QPointF(73, 704) << QPointF(-200, 704);
    }

    void dragsThatMarkNothing()
    {
        QFETCH(int, tool);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        auto doc = PDFDocument::open(file("nothing.pdf", proseDocument()));
        PDFView view;
        view.setViewSize(QSizeF(628, 900));
        view.setDocument(doc.get());
        PDFPage* page = doc->page(0);
        UndoManager undo;
        PDFGestureAnnotator annotator(&view, &undo);
        annotator.setTool(toolFromRawValue(tool));
        annotator.gestureBegan(viewPoint(view, page, from));
        annotator.gestureEnded(viewPoint(view, page, to));
        QVERIFY(page->annotations().empty());
        QVERIFY(annotator.isIdle());
        settle();
        QVERIFY(!undo.canUndo());
    }

    // The add/remove cycle alternates on the same object without limit.
    void undoCycle()
    {
        auto doc = PDFDocument::open(file("cycle.pdf", proseDocument()));
        PDFPage* page = doc->page(0);
        UndoManager undo;
        undo.setGroupsByEvent(false);
        auto annotation = std::make_shared<PDFAnnotation>(QRectF(10, 10, 20, 20), PDFAnnotationSubtype::ink);
        undo.beginUndoGrouping();
        addAnnotationWithUndo(*page, annotation, &undo);
        undo.endUndoGrouping();
        for (int i = 0; i < 5; ++i) {
            undo.undo();
            QVERIFY(page->annotations().empty());
            QVERIFY(undo.canRedo());
            undo.redo();
            QCOMPARE(page->annotations().back(), annotation);
        }
        undo.beginUndoGrouping();
        removeAnnotationWithUndo(*page, annotation, &undo);
        undo.endUndoGrouping();
        QVERIFY(page->annotations().empty());
        undo.undo();
        QCOMPARE(page->annotations().back(), annotation);
        QCOMPARE(annotation->page(), page);
    }

    // Markup written on pages shown rotated and on crop boxes that do not start at the origin:
    // MuPDF, Poppler and our own drawing put it in the same place, over the text as a reader sees
    // it (an underline under the letters, a strike-out through them); qpdf finds the file sound.
    void writtenMarkupOnRotatedAndCroppedPages_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<QByteArray>("cropBox");
        QTest::addColumn<int>("tool");
        // Text set so that it reads upright once the page is turned.
        const struct {
            const char* name;
            int rotate;
            const char* crop;
        } pages[] = {
            { "upright", 0, "" },
            { "rotated 90", 90, "" },
            { "rotated 180", 180, "" },
            { "rotated 270", 270, "" },
            { "cropped", 0, "100 150 500 750" },
            { "cropped, rotated 90", 90, "50 100 560 700" },
        };
        for (const auto& page : pages) {
            for (Tools tool : { Tools::highlight, Tools::underline, Tools::strikethrough }) {
                QTest::addRow("%s, %s", page.name, qPrintable(toolTitle(tool)))
                    << page.rotate << QByteArray(page.crop) << int(tool);
            }
        }
    }

    void writtenMarkupOnRotatedAndCroppedPages()
    {
        QFETCH(int, rotate);
        QFETCH(QByteArray, cropBox);
        QFETCH(int, tool);
        // Reads upright after the page's rotation: the text runs against it.
        const int turns = (rotate / 90) & 3;
        const QPointF start[] = { { 150, 400 }, { 300, 250 }, { 450, 400 }, { 300, 550 } };
        const stdfs::path path = file("turned.pdf",
            documentOf({ { "0 0 612 792", cropBox, rotate,
                { { start[turns].x(), start[turns].y(), "Markup on a turned page", turns } }, 16 } }));
        QTemporaryDir scratch;
        const QImage before = imageOf(PDFDocument::open(path)->renderPagePixels(0, 1.0));
        const QImage popplerBefore = popplerRenderCropped(path, 1, scratch.path());

        auto doc = PDFDocument::open(path);
        PDFPage* page = doc->page(0);
        const PDFSelection line = linesOf(*page).front();
        const QString subtype = *markupSubtype(Tools(tool));
        QVERIFY(toggleMarkup(subtype, line, nullptr));
        const QImage ours = doc->renderPage(0).convertToFormat(QImage::Format_RGB888);
        QVERIFY(doc->write(path));
        QVERIFY(qpdfCheck(path));

        auto reopened = PDFDocument::open(path);
        const QImage mupdf = imageOf(reopened->renderPagePixels(0, 1.0));
        const QImage poppler = popplerRenderCropped(path, 1, scratch.path());
        QCOMPARE(poppler.size(), mupdf.size());
        QCOMPARE(ours.size(), mupdf.size());
        QCOMPARE(ofSubtype(*reopened->page(0), QLatin1String(subtype.toLatin1())).size(), std::size_t(1));

        // Where the markup should be, in the picture of the page as shown (one pixel a point).
        const QTransform shown = page->transformForBox(PDFDisplayBox::cropBox);
        const QRectF textBox = shown.mapRect(line.boundsForPage(page));
        QVERIFY2(textBox.width() > 3 * textBox.height(), "the text reads across the page as shown");
        const QRect changed = changedPixels(before, mupdf);
        QVERIFY2(closeRects(changed, changedPixels(popplerBefore, poppler)), "MuPDF and Poppler differ");
        QVERIFY2(closeRects(changed, changedPixels(before, ours)), "our drawing differs from the file's");
        switch (Tools(tool)) {
        case Tools::highlight:
            QVERIFY(closeRects(changed, textBox.toAlignedRect(), 2));
            break;
        case Tools::underline:
            // A thin line across the whole text, at its foot.
            QVERIFY(changed.height() <= 4);
            QVERIFY(std::abs(changed.left() - textBox.left()) <= 2);
            QVERIFY(std::abs(changed.right() - textBox.right()) <= 2);
            QVERIFY(std::abs(changed.bottom() - textBox.bottom()) <= 2);
            break;
        default:
            // A thin line through the middle of the text, along most of it (the letters hide its
            // ends where they are as dark as the line).
            QVERIFY(changed.height() <= 4);
            QVERIFY(std::abs(changed.center().y() - textBox.center().y()) <= 2);
            QVERIFY(changed.width() > 0.8 * textBox.width());
            break;
        }
    }
};

QTEST_MAIN(TestMarkup)
#include "test_markup.moc"
