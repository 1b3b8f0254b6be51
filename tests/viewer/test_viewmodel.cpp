// The viewer's view-model over real documents in a temporary library, with the real undo manager,
// file manager and event loop: tools and their edit counts, Done and Cancel, writing back, the
// document's file operations, signature placement, search, permissions and bad input.

#include "../browser/BrowserTestSupport.h"
#include "../platform/FileSizeLimit.h"
#include "ViewerTestSupport.h"

#include "browser/FolderSelectionListViewModel.h"
#include "viewer/Markup.h"
#include "viewer/PDFGestureAnnotator.h"
#include "viewer/PDFViewModel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace sheaf;
using namespace viewertest;
using browsertest::Library;

namespace {

// A signature drawing whose bounds are width x height, from a pen stroke 5 units wide.
Signature signatureOfSize(double width, double height)
{
    // The pen is 5 wide, so each point sits 2.5 (half the width) inside the edges. For 200 x 80
    // the points are (2.5, 2.5), (197.5, 40) and (2.5, 77.5), and with the pen's half-width the
    // ink reaches exactly 0..200 by 0..80.
    Stroke stroke;
    stroke.width = 5;
    stroke.points = { { QPointF(2.5, 2.5) }, { QPointF(width - 2.5, height / 2) }, { QPointF(2.5, height - 2.5) } };
    return Signature { makeSignatureId(), Drawing({ stroke }) };
}

// Keeps only the annotations whose type markupTool maps to a tool, so counts taken with it skip
// any other kind of annotation on the page.
std::vector<std::shared_ptr<PDFAnnotation>> markupOn(const PDFPage& page)
{
    std::vector<std::shared_ptr<PDFAnnotation>> found;
    for (const auto& annotation : page.annotations()) {
        if (markupTool(annotation->type()))
            found.push_back(annotation);
    }
    return found;
}

// Reopens the file from disk apart from any view model, so the count shows what was really
// written. It returns -1 when the file or the page does not open, which is distinct from a page
// with 0 annotations.
int annotationsInFile(const QString& path, int page = 0)
{
    auto document = PDFDocument::open(storetest::toPath(path));
    return document && document->page(page) ? int(document->page(page)->annotations().size()) : -1;
}

} // namespace

// Each test gets a new temporary Library from init, and cleanup drains the event loop before
// dropping it; the helpers open documents in that library and make edits in their own event-loop
// turns.
class TestViewModel : public QObject {
    Q_OBJECT

    std::unique_ptr<Library> m_library;

    // Valid only between init and cleanup, which create and destroy the library.
    Library& library() { return *m_library; }

    // The bytes are written first, so the view model always opens a real file in the library; make
    // may return null for a file it cannot show, and callers check that.
    std::unique_ptr<PDFViewModel> open(const QString& name, const QByteArray& bytes = proseDocument())
    {
        library().write(name, bytes);
        auto viewModel = PDFViewModel::make(library().file(name), library().services());
        // A fixed view size gives every test the same layout, which the page rectangles and point
        // conversions in the placement tests rely on.
        if (viewModel)
            viewModel->pdfView()->setViewSize(QSizeF(628, 900));
        return viewModel;
    }

    // One edit under the current tool, in a turn of its own: the first line of the page toggles.
    static void editLine(PDFViewModel& viewModel, int page, int line, Tools tool = Tools::highlight)
    {
        PDFPage* p = viewModel.pdfView()->document()->page(page);
        // Lines are taken from a selection of the whole page, one entry per text line, in page
        // order.
        const auto lines = p->selectionForAll().selectionsByLine();
        // The line index is not checked, so callers must stay below the page's line count. The
        // tool must have a markup subtype, since the optional is dereferenced. Toggling the same
        // line twice would remove the markup again.
        toggleMarkup(*markupSubtype(tool), lines[std::size_t(line)], viewModel.undoManager());
        // Draining the event loop here ends the turn, so each edit is its own step for the
        // counters and the undo manager.
        settle();
    }

    static PDFPage* page(PDFViewModel& viewModel, int index) { return viewModel.pdfView()->document()->page(index); }

private slots:
    void init() { m_library = std::make_unique<Library>(); }
    // Queued work may still refer to files in the library, so it runs before the temporary folder
    // is removed.
    void cleanup()
    {
        settle();
        m_library.reset();
    }

    void freshViewer()
    {
        auto viewModel = open(QStringLiteral("Quarterly Report.pdf"));
        QVERIFY(viewModel);
        // The title is the file name without its .pdf extension.
        QCOMPARE(viewModel->title(), QStringLiteral("Quarterly Report"));
        QVERIFY(viewModel->isUndoButtonDisabled());
        QVERIFY(!viewModel->currentTool());
        QVERIFY(!viewModel->currentSheet());
        QCOMPARE(viewModel->accessorySearchText(), QStringLiteral("No Results Found"));
        QCOMPARE(viewModel->toolbarItems(), PDFViewModel::defaultToolbarItems());
        QCOMPARE(viewModel->toolbarItemValues(), (QList<int> { 0, 3, 4, 1, 2 }));
        // Before any signature is placed, the slider holds 1.0 and the minimum is 5.0.
        QCOMPARE(viewModel->signatureSizeSliderValue(), 1.0);
        QCOMPARE(viewModel->minSignatureSize(), 5.0);
        // The view and the view model share one undo manager, so edits made through the view are
        // undone by the view model's undo.
        QCOMPARE(viewModel->pdfView()->undoManager(), viewModel->undoManager());
        QCOMPARE(viewModel->documentURL(), library().file(QStringLiteral("Quarterly Report.pdf")));
        QVERIFY(viewModel->allowsAnnotating());
    }

    // Selected text, then Highlight: every line marked, the selection cleared, no tool left; the
    // file is written only when the viewer closes.
    void markupOfTheSelection()
    {
        auto viewModel = open(QStringLiteral("a.pdf"));
        const QByteArray before = storetest::readFile(library().path(QStringLiteral("a.pdf")));
        PDFPage* first = page(*viewModel, 0);
        const auto lines = first->selectionForAll().selectionsByLine();
        PDFSelection selection = lines[0];
        // Two lines are selected together, so the highlight below must produce two annotations.
        selection.addSelection(lines[1]);
        viewModel->pdfView()->setCurrentSelection(selection);
        settle();
        QVERIFY(viewModel->lastSelection());

        // With a selection present, choosing Highlight marks the selection at once rather than
        // waiting for a gesture.
        viewModel->selectToolbarItem(Tools::highlight);
        QCOMPARE(viewModel->currentTool(), Tools::highlight); // until the next turn
        settle();
        QVERIFY(!viewModel->currentTool());
        // One annotation per selected line.
        QCOMPARE(markupOn(*first).size(), std::size_t(2));
        QVERIFY(viewModel->pdfView()->currentSelection().isEmpty());
        QVERIFY(!viewModel->lastSelection());
        QVERIFY(!viewModel->isUndoButtonDisabled());
        // The undo button is enabled, but the tool-session count stays 0, so markup made from a
        // selection is not counted as a tool edit.
        QCOMPARE(viewModel->toolSessionUndoCount(), 0);
        // The file is unchanged until the viewer closes; the edit lives only in the open document.
        QCOMPARE(storetest::readFile(library().path(QStringLiteral("a.pdf"))), before);
        QCOMPARE(library().events(), QStringList { "Tool_Highlight" });

        QVERIFY(viewModel->saveAndClose());
        QCOMPARE(annotationsInFile(library().path(QStringLiteral("a.pdf"))), 2);
        // qpdfCheck validates the structure of the file that was written.
        QVERIFY(qpdfCheck(storetest::toPath(library().path(QStringLiteral("a.pdf")))));
    }

    // Edits are counted per tool activation: Cancel undoes exactly the tool's edits and leaves
    // earlier ones; undoing further back never counts below zero; a redo under the tool counts.
    void countedEditsAndCancel()
    {
        auto viewModel = open(QStringLiteral("count.pdf"));
        const QString path = library().path(QStringLiteral("count.pdf"));
        const QByteArray before = storetest::readFile(path);
        // This highlight is made while no tool is active, so it must stay out of every later count
        // and survive the Cancel.
        editLine(*viewModel, 0, 0); // before any tool: not counted
        QCOMPARE(viewModel->toolSessionUndoCount(), 0);

        // With no selection, choosing Underline activates the tool instead of marking anything.
        viewModel->selectToolbarItem(Tools::underline);
        settle();
        QCOMPARE(viewModel->currentTool(), Tools::underline);
        editLine(*viewModel, 0, 1, Tools::underline);
        editLine(*viewModel, 0, 2, Tools::underline);
        QCOMPARE(viewModel->toolSessionUndoCount(), 2);
        // Undo lowers the count (2 to 1), and a redo made straight on the undo manager raises it
        // again (1 to 2).
        viewModel->undo();
        settle();
        QCOMPARE(viewModel->toolSessionUndoCount(), 1);
        viewModel->undoManager()->redo();
        settle();
        QCOMPARE(viewModel->toolSessionUndoCount(), 2);

        // Cancel undoes exactly the two underline edits. The highlight made before the tool is
        // left, which gives one Highlight annotation.
        viewModel->cancelTool();
        settle();
        QVERIFY(!viewModel->currentTool());
        QCOMPARE(viewModel->toolSessionUndoCount(), 0);
        const auto left = markupOn(*page(*viewModel, 0));
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(left[0]->type(), QStringLiteral("Highlight"));
        // Cancel never writes, so the file still matches its original bytes.
        QCOMPARE(storetest::readFile(path), before);
        // The earlier highlight still has an undo step, so the button stays enabled.
        QVERIFY(!viewModel->isUndoButtonDisabled());

        // Under a new tool, undoing past its own edits leaves the count at 0.
        viewModel->selectToolbarItem(Tools::strikethrough);
        settle();
        editLine(*viewModel, 0, 2, Tools::strikethrough);
        QCOMPARE(viewModel->toolSessionUndoCount(), 1);
        // The first undo removes the strikethrough (count 1 to 0). The second reaches the
        // highlight from before the tool, and the count stays at 0 instead of going to -1.
        viewModel->undo();
        viewModel->undo();
        settle();
        QCOMPARE(viewModel->toolSessionUndoCount(), 0);
        QVERIFY(markupOn(*page(*viewModel, 0)).empty());
        QVERIFY(viewModel->isUndoButtonDisabled());
        QVERIFY(!viewModel->isRedoButtonDisabled());
        viewModel->cancelTool();
        settle();
        // A Cancel with a count of 0 undoes nothing, so both undone steps can still be redone.
        QCOMPARE(viewModel->undoManager()->canRedo(), true); // nothing of the earlier edit was undone again
    }

    // Done writes only after an edit under a markup or ink tool.
    void doneWritesOnlyAfterEdits_data()
    {
        // Each row gives a tool, how many distinct lines to edit under it, and whether Done must
        // change the file.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("edits");
        QTest::addColumn<bool>("written");
        QTest::newRow("highlight, no edit") << int(Tools::highlight) << 0 << false;
        QTest::newRow("highlight, two edits") << int(Tools::highlight) << 2 << true;
        QTest::newRow("underline, one edit") << int(Tools::underline) << 1 << true;
        // Annotate rows still edit through editLine's default highlight; what matters is that the
        // edit happens while annotate is the active tool.
        QTest::newRow("annotate, no edit") << int(Tools::annotate) << 0 << false;
        QTest::newRow("annotate, one edit") << int(Tools::annotate) << 1 << true;
    }

    void doneWritesOnlyAfterEdits()
    {
        QFETCH(int, tool);
        QFETCH(int, edits);
        QFETCH(bool, written);
        auto viewModel = open(QStringLiteral("done.pdf"));
        const QString path = library().path(QStringLiteral("done.pdf"));
        const QByteArray before = storetest::readFile(path);
        // Request then apply is the same two-step path the menu uses; the tool is active once the
        // turn settles.
        viewModel->requestTool(Tools(tool));
        viewModel->applyRequestedTool();
        settle();
        QCOMPARE(viewModel->currentTool(), Tools(tool));
        for (int i = 0; i < edits; ++i)
            editLine(*viewModel, 0, i);
        // Each editLine is a separate turn on a different line, so the count equals the number of
        // edits.
        QCOMPARE(viewModel->toolSessionUndoCount(), edits);
        viewModel->finishTool();
        settle();
        QVERIFY(!viewModel->currentTool());
        // Done writes exactly when the session has edits: zero edits leaves the bytes the same.
        QCOMPARE(storetest::readFile(path) != before, written);
        if (written) {
            QCOMPARE(annotationsInFile(path), edits);
            QVERIFY(qpdfCheck(storetest::toPath(path)));
        }
        const QMap<int, QString> names { { int(Tools::highlight), QStringLiteral("Tool_Highlight") },
            { int(Tools::underline), QStringLiteral("Tool_Underline") },
            { int(Tools::annotate), QStringLiteral("Tool_Annotate") } };
        const QString event = names.value(tool);
        // The tool's event is reported twice, once as the tool starts and once at Done.
        QCOMPARE(library().events(), (QStringList { event, event }));
        QCOMPARE(library().parameters(event).value(QStringLiteral("ToolBeingUsed")), QStringLiteral("false"));
        QCOMPARE(library().parameters(event).value(QStringLiteral("View")), QStringLiteral("File View"));
    }

    // A write that fails (the file may not grow past a limit, as on a full disk) leaves the file
    // as it was and shows the generic alert; the edits stay, and a later write stores them.
    void failedWriteLeavesTheFileAndAlerts()
    {
        auto viewModel = open(QStringLiteral("full.pdf"));
        const QString path = library().path(QStringLiteral("full.pdf"));
        const QByteArray before = storetest::readFile(path);
        viewModel->selectToolbarItem(Tools::highlight);
        settle();
        editLine(*viewModel, 0, 0);
        {
            // The limit is half the original size, so writing the whole document is bound to fail;
            // a 10000-byte file gets a 5000-byte limit. The limit ends at the closing brace,
            // before the later save.
            FileSizeLimit limit(rlim_t(before.size() / 2));
            viewModel->finishTool();
        }
        QVERIFY(viewModel->alertStyle());
        QCOMPARE(viewModel->alertStyle()->kind(), AlertStyle::Kind::generic);
        QCOMPARE(storetest::readFile(path), before);
        // The failed write keeps the edit in memory, so it counts as unsaved.
        QVERIFY(viewModel->hasUnsavedEdits());
        QDir folder(library().root());
        // Hidden files are listed too, to show that the failed write left no temporary or partial
        // file in the folder.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList { "full.pdf" });

        // The alert is cleared first, and the save made after the limit is lifted stores the
        // single edit.
        viewModel->setAlertStyle(std::nullopt);
        QVERIFY(viewModel->saveAndClose());
        QCOMPARE(annotationsInFile(path), 1);
    }

    // Delete from the menu: the confirmation shows over the open menu; confirming deletes the file
    // into Recently deleted, closes the menu and the viewer, and nothing is written back.
    void deleteFromTheMenu()
    {
        auto viewModel = open(QStringLiteral("gone.pdf"));
        // The unsaved edit checks that a deleted document is not written back when the viewer
        // closes.
        editLine(*viewModel, 0, 0);
        viewModel->showToolsMenu();
        QCOMPARE(viewModel->currentSheet(), Sheet::menu);
        // Delete does not close the menu or queue a tool; it raises the confirmation over the
        // menu.
        viewModel->requestTool(Tools::deleteDocument);
        QCOMPARE(viewModel->currentSheet(), Sheet::menu);
        QVERIFY(viewModel->alertStyle());
        QCOMPARE(viewModel->alertStyle()->kind(), AlertStyle::Kind::deleteConfirmation);
        QVERIFY(!viewModel->toolToRequest());

        // Button 1 is Delete. Confirming moves the file and closes the menu, the alert and the
        // viewer in one step.
        viewModel->alertStyle()->triggerButton(1); // "Delete"
        QVERIFY(viewModel->isDeleteRequested());
        QVERIFY(viewModel->shouldDismiss());
        QVERIFY(!viewModel->currentSheet());
        QVERIFY(!viewModel->alertStyle());
        QVERIFY(!library().exists(QStringLiteral("gone.pdf")));
        QVERIFY(QFile::exists(library().deleted() + QStringLiteral("/gone.pdf")));
        // The deleted copy is kept, to show below that closing the viewer does not touch it.
        const QByteArray deleted = storetest::readFile(library().deleted() + QStringLiteral("/gone.pdf"));
        QVERIFY(viewModel->saveAndClose());
        QVERIFY(!library().exists(QStringLiteral("gone.pdf")));
        QCOMPARE(storetest::readFile(library().deleted() + QStringLiteral("/gone.pdf")), deleted);
        // Only the menu reports an event here; confirming the delete adds none.
        QCOMPARE(library().events(), (QStringList { "Tool_More" }));
    }

    // Move from the menu: the menu closes first, the picker opens once the menu has gone; after
    // the move the document is read from its new place, edits made before included.
    void moveFromTheMenu()
    {
        library().mkdir(QStringLiteral("Archive"));
        auto viewModel = open(QStringLiteral("moving.pdf"));
        editLine(*viewModel, 0, 0);
        viewModel->showToolsMenu();
        // Move closes the menu at once and keeps the choice in toolToRequest, so the picker opens
        // only once the menu has gone.
        viewModel->requestTool(Tools::moveTo);
        QVERIFY(!viewModel->currentSheet());
        QCOMPARE(viewModel->toolToRequest(), Tools::moveTo);
        // A second request while one is pending adds no second choice, which the single
        // File_MoveTo_In event shows.
        viewModel->requestTool(Tools::moveTo); // chosen twice quickly: one choice
        QCOMPARE(library().events(), (QStringList { "Tool_More", "File_MoveTo_In" }));
        viewModel->applyRequestedTool(); // the menu has gone
        QCOMPARE(viewModel->currentSheet(), Sheet::moveTo);
        QVERIFY(!viewModel->toolToRequest());
        // Opening the picker writes the pending edit, so the file already holds it before the
        // move.
        QCOMPARE(annotationsInFile(library().path(QStringLiteral("moving.pdf"))), 1);

        auto picker = viewModel->makeMoveViewModel();
        // Picker items are found by the hash of the folder's URL.
        const auto archive = picker->findItem(qHash(library().folder(QStringLiteral("Archive"))));
        QVERIFY(archive);
        // The spy is set up before confirming, because the replacement arrives later through the
        // event loop.
        QSignalSpy replaced(viewModel.get(), &PDFViewModel::documentReplaced);
        picker->confirmDestination(*archive);
        QVERIFY(picker->shouldDismiss());
        // The replacement is asynchronous; wait up to 5 seconds for the document to be read from
        // its new place.
        QVERIFY(replaced.wait(5000));
        QCOMPARE(viewModel->pdfURL().url(), library().file(QStringLiteral("Archive/moving.pdf")));
        QCOMPARE(markupOn(*page(*viewModel, 0)).size(), std::size_t(1));
        // The reopened document starts with an empty undo history, although the moved file keeps
        // the edit.
        QVERIFY(viewModel->isUndoButtonDisabled());
        QVERIFY(viewModel->saveAndClose());
        QVERIFY(!library().exists(QStringLiteral("moving.pdf")));
    }

    // Save a Copy and Print work on the file, which holds the edits made so far.
    void copyAndPrintTakeTheEdits()
    {
        library().mkdir(QStringLiteral("Copies"));
        auto viewModel = open(QStringLiteral("copy me.pdf"));
        editLine(*viewModel, 0, 0);
        // The edit is unsaved when the copy sheet opens; the copy must still contain it.
        viewModel->requestTool(Tools::saveCopy);
        viewModel->applyRequestedTool();
        QCOMPARE(viewModel->currentSheet(), Sheet::copy);
        auto picker = viewModel->makeCopyViewModel();
        picker->confirmDestination(*picker->findItem(qHash(library().folder(QStringLiteral("Copies")))));
        // The copy holds the one edit, so it was written before the file was copied.
        QCOMPARE(annotationsInFile(library().path(QStringLiteral("Copies/copy me.pdf"))), 1);

        // A second edit made after the copy must reach the file before printing.
        editLine(*viewModel, 0, 1);
        QSignalSpy print(viewModel.get(), &PDFViewModel::printRequested);
        viewModel->requestTool(Tools::print);
        viewModel->applyRequestedTool();
        QVERIFY(viewModel->isPrintOptionsShowing());
        // Presenting the options emits printRequested once, with the file URL and the title
        // without its extension.
        viewModel->presentPrintOptions(true);
        QCOMPARE(print.size(), 1);
        QCOMPARE(print[0][0].toUrl(), library().file(QStringLiteral("copy me.pdf")));
        QCOMPARE(print[0][1].toString(), QStringLiteral("copy me"));
        // The print wrote the file first, so it now holds both edits.
        QCOMPARE(annotationsInFile(library().path(QStringLiteral("copy me.pdf"))), 2);
        viewModel->printPanelFinished();
        QVERIFY(!viewModel->isPrintOptionsShowing());
        // The copy picker reports its own event.
        QCOMPARE(library().events(), (QStringList { "Tool_Save_Copy", "File_MoveTo_Out", "Tool_Print" }));
    }

    // Share writes just before its sheet opens, when there is something to write.
    void shareWritesEditsFirst()
    {
        auto viewModel = open(QStringLiteral("share.pdf"));
        const QString path = library().path(QStringLiteral("share.pdf"));
        const QByteArray before = storetest::readFile(path);
        // With no edits, opening Share leaves the file byte for byte the same.
        viewModel->requestTool(Tools::share);
        viewModel->applyRequestedTool();
        QCOMPARE(viewModel->currentSheet(), Sheet::share);
        QCOMPARE(storetest::readFile(path), before);
        viewModel->setCurrentSheet(std::nullopt);

        // After an edit, Share writes before its sheet opens, and the URL it gives is the same
        // library file.
        editLine(*viewModel, 0, 0);
        viewModel->requestTool(Tools::share);
        viewModel->applyRequestedTool();
        QCOMPARE(viewModel->currentSheet(), Sheet::share);
        QCOMPARE(annotationsInFile(path), 1);
        QCOMPARE(viewModel->documentURL(), library().file(QStringLiteral("share.pdf")));
        // Each Share reports File_Share_In before Tool_Share, once per opening.
        QCOMPARE(library().events(), (QStringList { "File_Share_In", "Tool_Share", "File_Share_In", "Tool_Share" }));
        QCOMPARE(library().parameters(QStringLiteral("File_Share_In")),
            (QMap<QString, QString> { { "View", "File View" } }));
        QCOMPARE(library().parameters(QStringLiteral("Tool_Share")), (QMap<QString, QString> {}));
    }

    // Rename takes the name the file manager gave (trimmed); a clash shows the rename error and
    // changes nothing.
    void rename()
    {
        // An existing Taken.pdf gives a name that clashes below.
        library().pdf(QStringLiteral("Taken.pdf"));
        auto viewModel = open(QStringLiteral("Draft.pdf"));
        viewModel->requestRename();
        QVERIFY(viewModel->isShowingAlertRename());
        QCOMPARE(library().events(), (QStringList { "Tool_Rename", "File_Rename_In" }));

        // nullopt means the rename field was dismissed; nothing changes.
        viewModel->rename(std::nullopt);
        QCOMPARE(viewModel->title(), QStringLiteral("Draft"));
        // Surrounding spaces are trimmed before the name is used, so the file becomes Final.pdf.
        viewModel->rename(QStringLiteral("  Final  "));
        QVERIFY(!viewModel->alertStyle());
        QCOMPARE(viewModel->title(), QStringLiteral("Final"));
        QCOMPARE(viewModel->pdfURL().url(), library().file(QStringLiteral("Final.pdf")));
        QVERIFY(library().exists(QStringLiteral("Final.pdf")));

        // A clash with an existing file shows the rename error and keeps both the title and the
        // file.
        viewModel->rename(QStringLiteral("Taken"));
        QCOMPARE(viewModel->alertStyle()->kind(), AlertStyle::Kind::renameErrorFile);
        QCOMPARE(viewModel->title(), QStringLiteral("Final"));
        QVERIFY(library().exists(QStringLiteral("Final.pdf")));

        // A typed ".pdf" is not doubled; names no file can have get their own message and change
        // nothing.
        viewModel->setAlertStyle(std::nullopt);
        // The extension is matched without regard to case, so "Report.PDF" gives Report.pdf and
        // not Report.PDF.pdf.
        viewModel->rename(QStringLiteral("Report.PDF"));
        QVERIFY(!viewModel->alertStyle());
        QCOMPARE(viewModel->title(), QStringLiteral("Report"));
        QVERIFY(library().exists(QStringLiteral("Report.pdf")));
        // A path separator, "..", and a 300-character name each give the invalid-name alert, and
        // the title stays Report.
        for (const QString& bad : { QStringLiteral("a/b"), QStringLiteral(".."), QString(300, QLatin1Char('x')) }) {
            viewModel->rename(bad);
            QVERIFY2(viewModel->alertStyle(), qPrintable(bad));
            QCOMPARE(viewModel->alertStyle()->kind(), AlertStyle::Kind::invalidName);
            viewModel->setAlertStyle(std::nullopt);
            QCOMPARE(viewModel->title(), QStringLiteral("Report"));
        }
        QVERIFY(library().exists(QStringLiteral("Report.pdf")));

        // The renamed document is written where it now is.
        editLine(*viewModel, 0, 0);
        QVERIFY(viewModel->saveAndClose());
        QCOMPARE(annotationsInFile(library().path(QStringLiteral("Report.pdf"))), 1);
    }

    // Placing a 200 x 80 signature on a 612 x 792 page, the slider, dragging across the gap
    // between pages, and the slider's maximum.
    void signaturePlacement()
    {
        auto viewModel = open(QStringLiteral("sign.pdf"));
        viewModel->requestSignature();
        QCOMPARE(viewModel->currentSheet(), Sheet::signature);
        settle();
        QCOMPARE(viewModel->currentTool(), Tools::signature);
        viewModel->placeSignature(signatureOfSize(200, 80));
        settle();
        auto annotation = viewModel->selectedAnnotation();
        QVERIFY(annotation);
        QCOMPARE(annotation->page(), page(*viewModel, 0));
        // 306 and 396 are half of 612 and 792, so the placed 200 x 80 signature has its origin at
        // the page's centre.
        QCOMPARE(annotation->bounds(), QRectF(306, 396, 200, 80));
        QVERIFY(annotation->isSelected());
        // After placement the slider shows the signature's width (200) and runs up to the page
        // width (612).
        QCOMPARE(viewModel->signatureSizeSliderValue(), 200.0);
        QCOMPARE(viewModel->maxSignatureSize(), 612.0);
        // The bottom sheet does not show at once; it appears later, within 3 seconds.
        QVERIFY(!viewModel->showSignatureBottomSheet());
        QVERIFY(spinUntil([&] { return viewModel->showSignatureBottomSheet(); }, 3000));

        // The size changes about the centre and keeps the aspect ratio. The centre was (406, 436);
        // width 100 gives height 40, so the origin becomes (356, 416).
        viewModel->setSignatureSizeSliderValue(100);
        settle();
        QCOMPARE(annotation->bounds(), QRectF(356, 416, 100, 40));

        // Across the gap: the finger stops 3 points above the second page (5 below the first).
        PDFView* view = viewModel->pdfView();
        // The gesture works in view coordinates, so the annotation's centre is converted from page
        // space.
        const QPointF centre = view->convertPointFromPage(annotation->bounds().center(), page(*viewModel, 0));
        const double gapTop = view->pageRect(page(*viewModel, 0)).bottom();
        // The finger stops 5 points below the first page, in the gap; the signature must land on
        // the second page with the same size, centred under the finger horizontally.
        const QPointF to(centre.x(), gapTop + 5);
        viewModel->signatureGestureMoved(centre, to);
        QCOMPARE(annotation->page(), page(*viewModel, 1));
        QVERIFY(page(*viewModel, 0)->annotations().empty());
        QCOMPARE(annotation->bounds().size(), QSizeF(100, 40));
        QVERIFY(std::abs(view->convertPointFromPage(annotation->bounds().center(), page(*viewModel, 1)).x() - to.x())
            < 1e-6);

        // Confirming ends the tool and clears the selection, both in the view model and on the
        // annotation.
        viewModel->confirmSignature();
        QVERIFY(!viewModel->currentTool());
        QVERIFY(!viewModel->selectedAnnotation());
        QVERIFY(!annotation->isSelected());
        QVERIFY(viewModel->saveAndClose());
        // The signature is written on page index 1, where the drag left it.
        QCOMPARE(annotationsInFile(library().path(QStringLiteral("sign.pdf")), 1), 1);
        QVERIFY(qpdfCheck(storetest::toPath(library().path(QStringLiteral("sign.pdf")))));
    }

    // Cancel during placement undoes it; deleting the placed signature is one undo step.
    void signatureCancelAndDelete()
    {
        auto viewModel = open(QStringLiteral("sign2.pdf"));
        viewModel->requestSignature();
        settle();
        viewModel->placeSignature(signatureOfSize(200, 80));
        settle();
        QCOMPARE(page(*viewModel, 0)->annotations().size(), std::size_t(1));
        // Cancel during placement undoes the placement, so the page is empty again.
        viewModel->cancelTool();
        settle();
        QVERIFY(page(*viewModel, 0)->annotations().empty());
        QVERIFY(!viewModel->currentTool());
        QVERIFY(!viewModel->selectedAnnotation());
        QVERIFY(!viewModel->showSignatureBottomSheet());

        viewModel->requestSignature();
        settle();
        viewModel->placeSignature(signatureOfSize(100, 50));
        settle();
        // Deleting ends the tool, and a single undo restores the signature, so the delete was one
        // undo step.
        viewModel->deleteSelectedSignature();
        settle();
        QVERIFY(page(*viewModel, 0)->annotations().empty());
        QVERIFY(!viewModel->currentTool());
        viewModel->undo();
        QCOMPARE(page(*viewModel, 0)->annotations().size(), std::size_t(1));

        // Dismissing the chooser without a signature leaves the signature tool.
        viewModel->requestSignature();
        settle();
        // With the chooser dismissed and nothing placed, the signature tool ends.
        viewModel->endSignatureToolIfEmpty();
        settle();
        QVERIFY(!viewModel->currentTool());
    }

    // A document without pages has no current page: no placement, and a slider maximum of 720.
    void noPageNoPlacement()
    {
        // A catalog with an empty page tree: the document opens but has no page for a signature.
        auto viewModel = open(QStringLiteral("empty.pdf"),
            buildPdf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>" }));
        QVERIFY(viewModel);
        // With no current page the slider maximum is 720 rather than a page width.
        QCOMPARE(viewModel->maxSignatureSize(), 720.0);
        viewModel->placeSignature(signatureOfSize(200, 80));
        settle();
        QVERIFY(!viewModel->selectedAnnotation());
    }

    // On a page shown turned a quarter, the picture is turned back: the signature reads upright
    // where the page shows it, the slider's width is its width as shown.
    void signatureOnATurnedPage()
    {
        auto viewModel = open(
            QStringLiteral("turned.pdf"), documentOf({ { "0 0 612 792", {}, 90, { { 300, 250, "Sign here", 1 } } } }));
        viewModel->requestSignature();
        settle();
        // Red on the left half of the drawing, so that its direction shows.
        Stroke red;
        red.ink.color = Qt::red;
        red.width = 5;
        red.points = { { QPointF(2.5, 40) }, { QPointF(97.5, 40) } };
        Stroke blue;
        blue.ink.color = Qt::blue;
        blue.width = 5;
        blue.points
            = { { QPointF(102.5, 40) }, { QPointF(197.5, 40) }, { QPointF(197.5, 77.5) }, { QPointF(197.5, 2.5) } };
        viewModel->placeSignature(Signature { makeSignatureId(), Drawing({ red, blue }) });
        settle();
        auto annotation = viewModel->selectedAnnotation();
        // On the quarter-turned page the bounds in page space swap to 80 x 200. The slider still
        // reports 200, the width as shown, and its maximum becomes 792, the page's height.
        QCOMPARE(annotation->bounds().size(), QSizeF(80, 200));
        QCOMPARE(viewModel->signatureSizeSliderValue(), 200.0);
        QCOMPARE(viewModel->maxSignatureSize(), 792.0);
        viewModel->confirmSignature();
        QVERIFY(viewModel->saveAndClose());

        const QString path = library().path(QStringLiteral("turned.pdf"));
        QTemporaryDir scratch;
        // Page 1 is rendered from the written file; the colour areas show how the signature
        // appears on the turned page.
        const QImage shown = popplerRenderCropped(storetest::toPath(path), 1, scratch.path());
        const QRect reds = pixelBounds(shown, isRed);
        const QRect blues = pixelBounds(shown, [](QColor c) { return c.blue() > 200 && c.red() < 90; });
        QVERIFY(!reds.isNull() && !blues.isNull());
        QVERIFY2(reds.center().x() < blues.center().x(), "the red half reads first, left of the blue");
        // The red stroke renders much wider than tall, so it lies horizontal as shown and is not
        // upright on its side.
        QVERIFY(reds.width() > 3 * reds.height());
    }

    // Search: the counter, stepping without wrap-around, a new text, search off.
    void searchCounter()
    {
        auto viewModel = open(QStringLiteral("find.pdf"), foreignDocument());
        viewModel->setSearching(true);
        viewModel->setSearchElement(QStringLiteral("THE"));
        // The counter can show 1/5 before the find ends, so the test also waits for finding to
        // stop.
        QVERIFY(spinUntil([&] { return viewModel->accessorySearchText() == QStringLiteral("1/5"); }));
        QVERIFY(spinUntil([&] { return !viewModel->docSearchable()->isFinding(); }));
        settle();
        QCOMPARE(viewModel->accessorySearchText(), QStringLiteral("1/5"));
        QVERIFY(viewModel->canGoNextOccurrence());
        QVERIFY(!viewModel->canGoPreviousOccurrence());
        auto outline = viewModel->docSearchable()->lastAnnotation();
        QVERIFY(outline);
        // The shown match is also the view's selection.
        QCOMPARE(viewModel->pdfView()->currentSelection(), outline->selection());

        // At the first match, previous stays at index 0; there is no wrap-around.
        QCOMPARE(viewModel->goToPreviousOccurrence(), 0);
        for (int i = 1; i < 5; ++i)
            QCOMPARE(viewModel->goToNextOccurrence(), i);
        // At the last match, next stays at index 4. The text is one-based, so it reads 5/5.
        QCOMPARE(viewModel->goToNextOccurrence(), 4);
        settle();
        QCOMPARE(viewModel->accessorySearchText(), QStringLiteral("5/5"));
        QVERIFY(!viewModel->canGoNextOccurrence());
        QVERIFY(viewModel->canGoPreviousOccurrence());
        QCOMPARE(viewModel->docSearchable()->lastAnnotation()->page(), page(*viewModel, 1));
        // Moving to a new match takes the old outline off its page, so only one outline exists at
        // a time.
        QVERIFY(!outline->page()); // only one outline at a time

        // A text with no match clears the outline at once, before the event loop runs.
        viewModel->setSearchElement(QStringLiteral("THX"));
        QVERIFY(!viewModel->docSearchable()->lastAnnotation());
        settle();
        QCOMPARE(viewModel->accessorySearchText(), QStringLiteral("No Results Found"));

        viewModel->setSearchElement(QStringLiteral("lazy"));
        QVERIFY(spinUntil([&] { return viewModel->accessorySearchText() == QStringLiteral("1/1"); }));
        QVERIFY(!viewModel->canGoNextOccurrence());
        // Turning search off clears the results and every outline but keeps the typed text.
        viewModel->toggleSearch();
        settle();
        QVERIFY(!viewModel->isSearching());
        QCOMPARE(viewModel->accessorySearchText(), QStringLiteral("No Results Found"));
        QVERIFY(!viewModel->docSearchable()->lastAnnotation());
        QCOMPARE(viewModel->searchElement(), QStringLiteral("lazy"));
        for (PDFPage* p : { page(*viewModel, 0), page(*viewModel, 1) }) {
            for (const auto& annotation : p->annotations())
                QVERIFY(!dynamic_cast<SearchAnnotation*>(annotation.get()));
        }
    }

    // Every match is counted, the first one shown while the rest are still being counted; a new
    // text stops the running find.
    void searchCountsEverythingAndShowsTheFirstAtOnce()
    {
        auto viewModel = open(QStringLiteral("long.pdf"), textDocument(1500));
        viewModel->setSearchElement(QStringLiteral("NEEDLE"));
        QVERIFY(spinUntil([&] { return viewModel->docSearchable()->lastAnnotation() != nullptr; }));
        // The first match is shown while the find is still running, long before all 1500 are
        // counted.
        QVERIFY2(viewModel->docSearchable()->isFinding(), "the first match shows before the find ends");
        QCOMPARE(viewModel->docSearchable()->lastAnnotation()->page(), page(*viewModel, 0));
        QVERIFY(spinUntil([&] { return !viewModel->docSearchable()->isFinding(); }, 60000));
        settle();
        QCOMPARE(viewModel->docSearchable()->currentResults().count, 1500);
        QCOMPARE(viewModel->accessorySearchText(), QStringLiteral("1/1500"));

        // A new text starts a new find. Replacing it again before that find ends must leave only
        // the last text's results: one match, not counts mixed from the earlier finds.
        viewModel->setSearchElement(QStringLiteral("needle"));
        QVERIFY(viewModel->docSearchable()->isFinding());
        viewModel->setSearchElement(QStringLiteral("page 1499"));
        QVERIFY(spinUntil([&] { return !viewModel->docSearchable()->isFinding(); }, 60000));
        settle();
        QCOMPARE(viewModel->docSearchable()->currentResults().count, 1);
        QCOMPARE(viewModel->accessorySearchText(), QStringLiteral("1/1"));
    }

    // No search outline ever reaches the file, whichever write happens while a match is shown.
    void searchOutlineNeverWritten_data()
    {
        // Each row picks the write to make while a search outline is shown: Done, Share or
        // closing.
        QTest::addColumn<int>("moment"); // 0 finish a tool, 1 share, 2 close
        QTest::newRow("finishing a tool") << 0;
        QTest::newRow("share") << 1;
        QTest::newRow("closing") << 2;
    }

    void searchOutlineNeverWritten()
    {
        QFETCH(int, moment);
        auto viewModel = open(QStringLiteral("outline.pdf"));
        const QString path = library().path(QStringLiteral("outline.pdf"));
        viewModel->selectToolbarItem(Tools::underline);
        settle();
        // One underline edit makes the tool session non-empty, so each of the three moments
        // writes.
        editLine(*viewModel, 0, 0, Tools::underline);
        viewModel->setSearching(true);
        viewModel->setSearchElement(QStringLiteral("theta"));
        QVERIFY(spinUntil([&] { return viewModel->docSearchable()->lastAnnotation() != nullptr; }));
        QCOMPARE(viewModel->currentTool(), Tools::underline);
        if (moment == 0) {
            viewModel->finishTool();
        } else if (moment == 1) {
            viewModel->requestTool(Tools::share);
            viewModel->applyRequestedTool();
        } else {
            QVERIFY(viewModel->saveAndClose());
        }
        // The file holds only the underline: the shown outline is never written, whichever path
        // wrote the file.
        QCOMPARE(annotationsInFile(path), 1);
        auto reopened = PDFDocument::open(storetest::toPath(path));
        QCOMPARE(reopened->page(0)->annotations()[0]->type(), QStringLiteral("Underline"));
        // Finishing a tool or sharing leaves the outline on its page; only closing ends it.
        if (moment != 2)
            QVERIFY(viewModel->docSearchable()->lastAnnotation()->page()); // still shown
    }

    // A document whose owner withheld the permission to annotate: markup, annotate and signature
    // are refused with the toast and nothing is written; reading and the file operations work.
    void annotatingNotPermitted()
    {
        library().write(QStringLiteral("locked.pdf"),
            storetest::readFile(QStringLiteral(SHEAF_SHARED_FIXTURES "/pdf/qpdf_enc-XI-R6_V5_O_master.pdf")));
        const QString path = library().path(QStringLiteral("locked.pdf"));
        const QByteArray before = storetest::readFile(path);
        // The fixture's bytes are written under a new name and opened directly, since open() would
        // write the default document instead.
        auto viewModel = PDFViewModel::make(library().file(QStringLiteral("locked.pdf")), library().services());
        QVERIFY(viewModel);
        QVERIFY(!viewModel->allowsAnnotating());
        viewModel->pdfView()->setViewSize(QSizeF(628, 900));

        for (Tools tool : { Tools::highlight, Tools::underline, Tools::strikethrough, Tools::annotate }) {
            // The toast is reset before each tool, so every refusal is seen afresh.
            viewModel->setToolNotSupportedToastShowing(false);
            viewModel->selectToolbarItem(tool);
            settle();
            QVERIFY(!viewModel->currentTool());
            QVERIFY(viewModel->isToolNotSupportedToastShowing());
        }
        viewModel->setToolNotSupportedToastShowing(false);
        // The signature is refused at once, with the toast and no signature sheet.
        viewModel->selectToolbarItem(Tools::signature);
        QVERIFY(viewModel->isToolNotSupportedToastShowing());
        QVERIFY(!viewModel->currentSheet());
        // Even a direct placement call adds nothing when annotating is not allowed.
        viewModel->placeSignature(signatureOfSize(200, 80));
        settle();
        QVERIFY(!viewModel->selectedAnnotation());
        QVERIFY(page(*viewModel, 0)->annotations().empty());

        // Drag markup does nothing either.
        PDFGestureAnnotator annotator(viewModel->pdfView(), viewModel->undoManager());
        annotator.setTool(Tools::highlight);
        annotator.gestureBegan(QPointF(20, 20));
        annotator.gestureEnded(QPointF(600, 300));
        QVERIFY(page(*viewModel, 0)->annotations().empty());

        viewModel->setSearchElement(QStringLiteral("e"));
        QVERIFY(spinUntil([&] { return !viewModel->docSearchable()->isFinding(); }));
        viewModel->requestTool(Tools::share);
        viewModel->applyRequestedTool();
        QCOMPARE(viewModel->currentSheet(), Sheet::share);
        QVERIFY(!viewModel->alertStyle());
        QVERIFY(viewModel->saveAndClose());
        // Search and Share work on the locked file, and closing leaves its bytes unchanged.
        QCOMPARE(storetest::readFile(path), before);
        viewModel.reset();

        viewModel = PDFViewModel::make(library().file(QStringLiteral("locked.pdf")), library().services());
        // A new viewer on the same file can rename it and delete it; the deleted copy keeps the
        // original bytes under the new name.
        viewModel->rename(QStringLiteral("Still locked"));
        QCOMPARE(viewModel->title(), QStringLiteral("Still locked"));
        viewModel->requestTool(Tools::deleteDocument);
        viewModel->alertStyle()->triggerButton(1);
        QVERIFY(viewModel->shouldDismiss());
        QCOMPARE(storetest::readFile(library().deleted() + QStringLiteral("/Still locked.pdf")), before);
    }

    // Broken, truncated, encrypted and restricted files: no viewer for what does not open; for the
    // rest every operation works or shows an alert, nothing crashes, and a file nobody edited is
    // never written.
    void badInput_data()
    {
        // Every .pdf in both fixture folders, plus a truncated document and a file that is plain
        // text.
        QTest::addColumn<QString>("file");
        for (const QString& folder :
            { QStringLiteral(SHEAF_SHARED_FIXTURES "/pdf"), QStringLiteral(SHEAF_TEST_FIXTURES "/pdf") }) {
            for (const QFileInfo& info : QDir(folder).entryInfoList({ QStringLiteral("*.pdf") }, QDir::Files))
                QTest::newRow(qPrintable(info.fileName() + QStringLiteral(" in ") + info.dir().dirName()))
                    << info.absoluteFilePath();
        }
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("not a PDF") << QStringLiteral("text");
    }

    void badInput()
    {
        QFETCH(QString, file);
        QByteArray bytes;
        // The truncated case keeps the first two thirds of a valid document.
        if (file == QStringLiteral("truncated"))
            bytes = foreignDocument().left(foreignDocument().size() * 2 / 3);
        else if (file == QStringLiteral("text"))
            bytes = "plain text, no document\n";
        else
            bytes = storetest::readFile(file);
        // Guards against an empty or unreadable fixture passing without testing anything.
        QVERIFY(!bytes.isEmpty());
        library().write(QStringLiteral("bad.pdf"), bytes);
        const QString path = library().path(QStringLiteral("bad.pdf"));
        auto viewModel = PDFViewModel::make(library().file(QStringLiteral("bad.pdf")), library().services());
        auto opened = PDFDocument::open(storetest::toPath(path));
        // Having no viewer is allowed only when the document does not open at all or has no pages.
        if (!viewModel) {
            QVERIFY2(!opened || opened->pageCount() == 0, "a document that opens gets a viewer");
            return;
        }
        viewModel->pdfView()->setViewSize(QSizeF(600, 800));
        // Each call must end in a result or an alert, never a crash; the find gets up to 30
        // seconds on large fixtures.
        viewModel->setSearching(true);
        viewModel->setSearchElement(QStringLiteral("e"));
        QVERIFY(spinUntil([&] { return !viewModel->docSearchable()->isFinding(); }, 30000));
        viewModel->goToNextOccurrence();
        viewModel->requestTool(Tools::share);
        viewModel->applyRequestedTool();
        viewModel->setCurrentSheet(std::nullopt);
        viewModel->requestTool(Tools::print);
        viewModel->applyRequestedTool();
        // Presenting uses whatever state the print request left, so it works for files where the
        // options did not show.
        viewModel->presentPrintOptions(viewModel->isPrintOptionsShowing());
        viewModel->printPanelFinished();
        QVERIFY(viewModel->makeMoveViewModel());
        QVERIFY(viewModel->makeCopyViewModel());
        settle();
        QVERIFY(viewModel->saveAndClose());
        // No edit was made, so none of these operations may have written the file.
        QCOMPARE(storetest::readFile(path), bytes); // nothing edited, nothing written

        // An edit where the document allows it: written, or refused with an alert.
        viewModel = PDFViewModel::make(library().file(QStringLiteral("bad.pdf")), library().services());
        viewModel->pdfView()->setViewSize(QSizeF(600, 800));
        viewModel->selectToolbarItem(Tools::signature);
        viewModel->placeSignature(signatureOfSize(40, 20));
        settle();
        viewModel->confirmSignature();
        const bool saved = viewModel->saveAndClose();
        // Where annotating is refused or there is no page, the file is unchanged. Otherwise a save
        // must give a file that reopens, and a failed save must show the generic alert and keep
        // the bytes.
        if (!viewModel->allowsAnnotating() || !viewModel->pdfView()->currentPage()) {
            QCOMPARE(storetest::readFile(path), bytes);
        } else if (saved) {
            QVERIFY(PDFDocument::open(storetest::toPath(path)));
        } else {
            QCOMPARE(viewModel->alertStyle()->kind(), AlertStyle::Kind::generic);
            QCOMPARE(storetest::readFile(path), bytes);
        }
    }

    // The tools menu's rows, sections, titles and symbols; the actions menu; the toolbar.
    void toolLists()
    {
        auto viewModel = open(QStringLiteral("menu.pdf"));
        ToolsSelectionList* menu = viewModel->toolsMenuModel();
        QStringList rows;
        // Each row is reduced to section, title, symbol and tool value, so the whole menu is
        // compared at once.
        for (int i = 0; i < menu->count(); ++i) {
            const QModelIndex index = menu->index(i);
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(index.data(ToolsSelectionList::SectionRole).toInt())
                        .arg(index.data(ToolsSelectionList::TitleRole).toString(),
                            index.data(ToolsSelectionList::SymbolRole).toString())
                        .arg(index.data(ToolsSelectionList::ToolRole).toInt());
        }
        QCOMPARE(rows,
            (QStringList { "0 Underline underline 1", "0 Strikethrough strikethrough 2", "1 Rename pencil 6",
                "1 Move folder 7", "1 Save a Copy square.and.arrow.down 8", "1 Delete trash 11",
                "2 Share square.and.arrow.up 9", "2 Print printer 10" }));
        QCOMPARE(menu->sectionCount(), 3);
        // Row 5 is Delete, the only row checked as destructive.
        QVERIFY(menu->index(5).data(ToolsSelectionList::DestructiveRole).toBool());

        ToolsSelectionList* actions = viewModel->actionsMenuModel();
        QList<int> tools;
        QList<int> sections;
        for (int i = 0; i < actions->count(); ++i) {
            tools << actions->toolAt(i);
            sections << actions->index(i).data(ToolsSelectionList::SectionRole).toInt();
        }
        // The actions menu lists its tools in an order and with sections of its own, separate from
        // the tools menu.
        QCOMPARE(tools, (QList<int> { 9, 8, 6, 7, 10, 11 }));
        QCOMPARE(sections, (QList<int> { 0, 0, 0, 0, 1, 2 }));
        QCOMPARE(viewModel->toolbarModel()->count(), 5);
        QCOMPARE(viewModel->toolbarModel()->index(1).data(ToolsSelectionList::SymbolRole).toString(),
            QStringLiteral("pencil.tip.crop.circle"));
        // QML reads the title role under the name "title".
        QCOMPARE(viewModel->toolbarModel()->roleNames().value(ToolsSelectionList::TitleRole), QByteArray("title"));
    }

    // The events the viewer reports, with their parameters.
    void analyticsEvents()
    {
        auto viewModel = open(QStringLiteral("events.pdf"));
        // Annotate reports its event on start; undo reports Tool_Undo; Done reports Tool_Annotate
        // again.
        viewModel->selectAnnotate();
        settle();
        viewModel->undo();
        viewModel->finishTool();
        viewModel->showToolsMenu();
        // Search from the menu turns searching on and reports Tool_Search after Tool_More.
        viewModel->requestTool(Tools::search);
        viewModel->applyRequestedTool();
        QVERIFY(viewModel->isSearching());
        viewModel->requestTool(Tools::saveCopy);
        viewModel->applyRequestedTool();
        QCOMPARE(library().events(),
            (QStringList {
                "Tool_Annotate", "Tool_Undo", "Tool_Annotate", "Tool_More", "Tool_Search", "Tool_Save_Copy" }));
        QCOMPARE(
            library().parameters(QStringLiteral("Tool_Undo")), (QMap<QString, QString> { { "View", "File View" } }));
        QCOMPARE(library().parameters(QStringLiteral("Tool_More")), (QMap<QString, QString> {}));
        QCOMPARE(library().parameters(QStringLiteral("Tool_Save_Copy")), (QMap<QString, QString> {}));
        QCOMPARE(library().parameters(QStringLiteral("Tool_Search")), (QMap<QString, QString> {}));
    }
};

QTEST_MAIN(TestViewModel)
#include "test_viewmodel.moc"
