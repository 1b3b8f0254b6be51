// Recently deleted and the home screen's view-model over a real library and event loop.

#include "BrowserTestSupport.h"

#include "browser/HomeViewModel.h"
#include "browser/RecentlyDeletedViewModel.h"
#include "store/ExtractionProgress.h"

#include <QAbstractItemModelTester>
#include <QSettings>

using namespace sheaf;
using namespace browsertest;

class RecentlyDeletedTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Library> m_library;

    // Builds the recently deleted screen from a documents root, as the app does. A
    // QAbstractItemModelTester is parented to the returned view-model and checks every later
    // change to its filtered items. Any inconsistency fails the running test through QtTest, and
    // the tester goes away with the view-model.
    std::unique_ptr<RecentlyDeletedViewModel> deletedScreen()
    {
        auto root = DocumentsViewModel::makeRoot(m_library->services());
        auto vm = root->makeRecentlyDeletedViewModel();
        new QAbstractItemModelTester(
            vm->filteredItems(), QAbstractItemModelTester::FailureReportingMode::QtTest, vm.get());
        return vm;
    }

private slots:
    // Each test gets a new Library and drops it in cleanup, so files, settings and recorded events
    // never carry over between tests.
    void init() { m_library = std::make_unique<Library>(); }
    void cleanup() { m_library.reset(); }

    // With nothing deleted the list is empty, yet hasContent still holds, so the screen shows its
    // empty title. Contrast searchUsesTheNewText, where a search that matches nothing makes
    // hasContent false.
    void emptyDeletedRoot()
    {
        auto vm = deletedScreen();
        QCOMPARE(vm->filteredItems()->count(), 0);
        QCOMPARE(vm->emptyTitle(), QString("No recent files"));
        QVERIFY(vm->hasContent());
    }

    void listsDocumentsAndFoldersOnly()
    {
        Library& lib = *m_library;
        lib.pdf("Old report.pdf");
        lib.write("pack.zip", "x");
        lib.mkdir("Folder");
        lib.pdf("Folder/in.pdf");
        // The view-model exists before the deletions, so it must pick them up as they happen;
        // QTRY_COMPARE spins the event loop until it does.
        auto vm = deletedScreen();
        for (const char* name : { "Old report.pdf", "pack.zip" })
            lib.manager->deleteItem(lib.file(name));
        lib.manager->deleteItem(lib.folder("Folder"));
        // The ZIP was deleted too but is left out of the list. Documents lose their .pdf
        // extension, and names come sorted, so "Folder" precedes "Old report".
        QTRY_COMPARE(vm->filteredItems()->names(), QStringList({ "Folder", "Old report" }));
        QVERIFY(QFileInfo::exists(lib.deleted() + "/pack.zip")); // kept, never shown

        // A deleted folder opens into its own list, titled with its name.
        const QUrl folder = static_cast<ItemCellViewModel*>(vm->filteredItems()->cellAt(0))->url();
        // Row 0 is the folder in name order; tapping it reports success, and its cell's URL then
        // opens as a subfolder list.
        QVERIFY(vm->tapItem(0));
        auto inside = vm->makeSubfolderViewModel(folder);
        QVERIFY(inside);
        QCOMPARE(inside->title(), QString("Folder"));
        QCOMPARE(inside->filteredItems()->names(), QStringList({ "in" }));
        // A document's URL gives no subfolder view-model, so only folders open.
        QVERIFY(!vm->makeSubfolderViewModel(QUrl::fromLocalFile(lib.deleted() + "/Old report.pdf")));
    }

    // The filter applies from the first character typed; clearing it shows everything again.
    void searchUsesTheNewText()
    {
        Library& lib = *m_library;
        QVERIFY(storetest::makePDF(lib.deleted() + "/alpha.pdf", 1));
        QVERIFY(storetest::makePDF(lib.deleted() + "/beta.pdf", 1));
        auto vm = deletedScreen();
        QCOMPARE(vm->filteredItems()->count(), 2);
        // "l" occurs in alpha only; "lx" matches nothing, which clears hasContent; an empty text
        // brings back both names in order.
        vm->setSearchText("l");
        QCOMPARE(vm->filteredItems()->names(), QStringList({ "alpha" }));
        vm->setSearchText("lx");
        QCOMPARE(vm->filteredItems()->count(), 0);
        QVERIFY(!vm->hasContent());
        vm->setSearchText("");
        QCOMPARE(vm->filteredItems()->names(), QStringList({ "alpha", "beta" }));
    }

    void permanentDelete()
    {
        Library& lib = *m_library;
        QVERIFY(storetest::makePDF(lib.deleted() + "/alpha.pdf", 1));
        QVERIFY(storetest::makePDF(lib.deleted() + "/beta.pdf", 1));
        auto vm = deletedScreen();
        auto* alpha = qobject_cast<RowItemViewModel*>(vm->filteredItems()->cellAt(0));
        QVERIFY(alpha);
        // requestDelete removes the file at once, as the next check shows, while the list catches
        // up through the event loop.
        alpha->requestDelete();
        QVERIFY(!QFileInfo::exists(lib.deleted() + "/alpha.pdf"));
        QTRY_COMPARE(vm->filteredItems()->names(), QStringList({ "beta" }));
        auto* beta = qobject_cast<RowItemViewModel*>(vm->filteredItems()->cellAt(0));
        // Removing beta's file behind the view-model's back makes its delete fail, and the cell
        // then carries an alert of the generic kind.
        QVERIFY(QFile::remove(lib.deleted() + "/beta.pdf")); // vanished meanwhile
        beta->requestDelete();
        QCOMPARE(beta->alertStyle()->kind(), AlertStyle::Kind::generic);
    }

    void preferences()
    {
        Library& lib = *m_library;
        auto vm = deletedScreen();
        std::vector<std::vector<QUrl>> sent;
        // The sink records each URL list the manager publishes; clearing afterwards drops whatever
        // arrived while subscribing, so the count below covers only setGrid.
        auto token = lib.manager->availableURLsPublisher().sink([&](const std::vector<QUrl>& v) { sent.push_back(v); });
        sent.clear();
        vm->setGrid(false);
        QVERIFY(!vm->isGrid());
        // Switching to list writes userTableStyle "list", alongside userSortStyle "name", into
        // preferences.ini under the library's home. It also makes the manager publish exactly
        // once.
        QSettings stored(lib.home.path() + "/preferences.ini", QSettings::IniFormat);
        QCOMPARE(stored.value("userTableStyle").toString(), QString("list"));
        QCOMPARE(stored.value("userSortStyle").toString(), QString("name"));
        QCOMPARE(sent.size(), std::size_t(1));
    }

    // MARK: Home

    void homeToasts()
    {
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        lib.mkdir("F");
        QVERIFY(importtest::writeZip(lib.path("pack.zip"), { { "x.pdf", importtest::blankDocument(1) } }));
        auto home = HomeViewModel::make(lib.services());
        QVERIFY(home);
        // Letting pending events run first shows that the setup itself raises no toast.
        QCoreApplication::processEvents();
        QVERIFY(!home->isDeletedToastShowing() && !home->isMovedToastShowing() && !home->isCopiedToastShowing()
            && !home->isDecompressToastShowing());

        // Move into F, copy back to the root, delete that copy, then extract pack.zip into "pack".
        // Each step raises its own toast through the event loop.
        lib.manager->moveItem(lib.file("a.pdf"), lib.folder("F"));
        QTRY_VERIFY(home->isMovedToastShowing());
        lib.manager->copyDocument(lib.file("F/a.pdf"), DirectoryURL(lib.rootURL(), lib.manager.get()));
        QTRY_VERIFY(home->isCopiedToastShowing());
        lib.manager->deleteItem(lib.file("a.pdf"));
        QTRY_VERIFY(home->isDeletedToastShowing());
        ExtractionProgress progress;
        lib.manager->decompressZIP(lib.file("pack.zip"), lib.file("pack"), &progress);
        QTRY_VERIFY(home->isDecompressToastShowing());

        // The screen resets a flag when its toast has gone; a new event raises it again.
        home->setDeletedToastShowing(false);
        lib.manager->deleteItem(lib.file("F/a.pdf"));
        QTRY_VERIFY(home->isDeletedToastShowing());
        // Tracing the steps, a.pdf went into F, its copy at the root was deleted and F/a.pdf was
        // deleted. That leaves F, the extracted pack folder and the archive.
        QTRY_COMPARE(home->items()->names(), QStringList({ "F", "pack", "pack.zip" }));
    }

    // A quick import still shows the animation, which stays half a second after the end.
    void importAnimationTail()
    {
        Library& lib = *m_library;
        auto home = HomeViewModel::make(lib.services());
        lib.manager->setImportIsLoading(true);
        // Loading switches on and off with no event run between, and the animation must still
        // appear.
        lib.manager->setImportIsLoading(false);
        QTRY_VERIFY(home->isImportAnimationShowing());
        QTest::qWait(150); // the tail cannot have ended yet
        QVERIFY(home->isImportAnimationShowing());
        QTRY_VERIFY(!home->isImportAnimationShowing());

        // An import that starts during the tail keeps the animation until it ends.
        lib.manager->setImportIsLoading(true);
        // Loading resumes before the tail runs out. Waiting 200 ms past the tail shows the
        // animation held by the new import, not the old tail.
        lib.manager->setImportIsLoading(false);
        lib.manager->setImportIsLoading(true);
        QTest::qWait(HomeViewModel::importAnimationTailMs + 200);
        QVERIFY(home->isImportAnimationShowing());
        lib.manager->setImportIsLoading(false);
        QTRY_VERIFY(!home->isImportAnimationShowing());
    }

    void homeEvents()
    {
        Library& lib = *m_library;
        auto home = HomeViewModel::make(lib.services());
        // The two taps record their events in order. Entering selection mode sets isEditingRoot,
        // and the home view-model serves as its own documents view-model.
        home->settingsTapped();
        home->assistantButtonTapped();
        QCOMPARE(lib.events(), QStringList({ "Home_Tap_Settings", "Home_Tap_VelaAI" }));
        QVERIFY(!home->isEditingRoot());
        home->enterSelectionMode();
        QVERIFY(home->isEditingRoot());
        QCOMPARE(home->documentsViewModel(), home.get());
        QCOMPARE(home->title(), QString("Sheaf"));
    }
};

// QTEST_MAIN supplies the application object and the event loop that QTRY checks and qWait spin.
QTEST_MAIN(RecentlyDeletedTest)
#include "test_recentlydeleted.moc"
