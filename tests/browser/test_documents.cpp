// The folder screens' view-model on a real library with a real event loop: listing, search,
// preferences, selection, folder creation, import and the move picker it opens.

#include "BrowserTestSupport.h"

#include "browser/DocumentsViewModel.h"
#include "browser/FolderSelectionListViewModel.h"
#include "browser/RecentlyDeletedViewModel.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QThread>

using namespace sheaf;
using namespace browsertest;

// init gives each slot a fresh Library and cleanup destroys it, so files, recorded events and
// preferences never carry over from one slot to the next.
class DocumentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Library> m_library;

    // Builds the root screen and attaches a QAbstractItemModelTester, parented to the view-model.
    // It checks every change the item list reports for as long as the view-model lives, and fails
    // the test through QtTest.
    std::unique_ptr<DocumentsViewModel> root(std::optional<DocumentsDestination> destination = std::nullopt)
    {
        auto vm = DocumentsViewModel::makeRoot(m_library->services(), std::move(destination));
        new QAbstractItemModelTester(vm->items(), QAbstractItemModelTester::FailureReportingMode::QtTest, vm.get());
        return vm;
    }
    // The preferences file sits in the library's home directory. layoutAndSortChanges checks that
    // it does not exist until a setting really changes.
    QString preferencesFile() const { return m_library->home.path() + "/preferences.ini"; }

private slots:
    void init() { m_library = std::make_unique<Library>(); }
    void cleanup() { m_library.reset(); }

    void searchFiltersAndTellsWhetherAnythingMatches()
    {
        Library& lib = *m_library;
        // Mixed case on purpose. The listing drops the extension, omits notes.txt and sorts
        // without regard to case, giving other, Quarterly REPORT, Report.
        lib.pdf("Report.pdf");
        lib.pdf("Quarterly REPORT.pdf");
        lib.pdf("other.pdf");
        lib.write("notes.txt", "no item");
        auto vm = root();
        QCOMPARE(vm->items()->names(), QStringList({ "other", "Quarterly REPORT", "Report" }));
        // "rep" matches "Report" and "REPORT" alike, so matching ignores case.
        vm->setSearchText("rep");
        QCOMPARE(vm->items()->names(), QStringList({ "Quarterly REPORT", "Report" }));
        QVERIFY(vm->hasContent());
        vm->setSearchText("zzz");
        QCOMPARE(vm->items()->count(), 0);
        // A search that matches nothing reports no content, while an empty folder still reports
        // content (see emptyFolderKeepsContent).
        QVERIFY(!vm->hasContent());
        QCOMPARE(vm->emptyTitle(), QString("No Documents"));
        // A new listing keeps the filter.
        lib.pdf("zzz top.pdf");
        // The listing arrives through the event loop, hence QTRY_COMPARE below.
        lib.manager->refreshAvailableURLs();
        QTRY_COMPARE(vm->items()->names(), QStringList({ "zzz top" }));
        vm->setSearchText("");
        // With the filter cleared, the three original documents and "zzz top" show again.
        QCOMPARE(vm->items()->count(), 4);
        QCOMPARE(lib.events(), QStringList({ "Home_Tap_Search" })); // once, however often typed
    }

    // A new listing tells the view row by row what came, went or changed, and the cells of
    // unchanged items stay (a view keeps its place); a new order starts over.
    void relistingKeepsUnchangedCells()
    {
        Library& lib = *m_library;
        lib.pdf("b.pdf");
        lib.pdf("d.pdf", 2);
        lib.mkdir("f");
        auto vm = root();
        QCOMPARE(vm->items()->names(), QStringList({ "b", "d", "f" }));
        // Cell objects are kept so that their identity can be checked after the re-listing.
        QObject* b = vm->items()->cellAt(0);
        QObject* f = vm->items()->cellAt(2);
        // Both spies must see the changes arrive as row changes: no reset, and inserts for the new
        // rows.
        QSignalSpy resets(vm->items(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(vm->items(), &QAbstractItemModel::rowsInserted);

        lib.pdf("a.pdf");
        lib.pdf("c.pdf");
        QVERIFY(QFile::remove(lib.path("d.pdf")));
        // d keeps its name but now has 3 pages instead of 2, so its row gets a new cell, which
        // shows "3 Pages".
        lib.pdf("d.pdf", 3); // same name, other page count: a new cell
        lib.manager->refreshAvailableURLs();
        QTRY_COMPARE(vm->items()->names(), QStringList({ "a", "b", "c", "d", "f" }));
        QCOMPARE(resets.count(), 0);
        // a and c land at separate positions, so at least two insert notifications are expected.
        QVERIFY(inserted.count() >= 2);
        // b has moved from row 0 to row 1 and f from row 2 to row 4, but both are the same cell
        // objects as before.
        QCOMPARE(vm->items()->cellAt(1), b);
        QCOMPARE(vm->items()->cellAt(4), f);
        QCOMPARE(qobject_cast<ItemCellViewModel*>(vm->items()->cellAt(3))->subtitle(), QString("3 Pages"));

        // Switching to date order and back changes the order but not the five items. The removal
        // of b afterwards must again show up as a row change.
        vm->setSortedByDate(true);
        QCOMPARE(vm->items()->count(), 5);
        vm->setSortedByDate(false);
        QVERIFY(QFile::remove(lib.path("b.pdf")));
        lib.manager->refreshAvailableURLs();
        QTRY_COMPARE(vm->items()->names(), QStringList({ "a", "c", "d", "f" }));
    }

    // A listing opens no document: a cell reads its page count (and a folder its entries) when it
    // is first shown. A re-listing replaces a shown cell whose document changed and keeps the
    // cells nobody has looked at, which read the document as it is when they are shown.
    void cellsReadTheirItemWhenShown()
    {
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        lib.pdf("b.pdf", 2);
        lib.mkdir("f");
        lib.pdf("f/x.pdf");
        // Counts how many documents are opened, so the test can tell when a cell reads its page
        // count.
        PageCountCache counts;
        auto vm = DocumentsViewModel::makeRoot(lib.services(&counts));
        QCOMPARE(vm->items()->names(), QStringList({ "a", "b", "f" }));
        // Listing alone opens nothing.
        QCOMPARE(counts.documentsOpened(), std::size_t(0));

        auto* a = qobject_cast<ItemCellViewModel*>(vm->items()->cellAt(0));
        QObject* b = vm->items()->cellAt(1);
        // Reading a's subtitle opens exactly one document.
        QCOMPARE(a->subtitle(), QString("1 Page"));
        QCOMPARE(counts.documentsOpened(), std::size_t(1));
        const QModelIndex folderRow = vm->items()->index(2);
        // The folder row's subtitle, read through the model role, counts its entries: f holds
        // x.pdf, so "1 Document".
        QCOMPARE(folderRow.data(ItemListModel::SubtitleRole).toString(), QString("1 Document"));
        QCOMPARE(qobject_cast<ItemCellViewModel*>(vm->items()->cellAt(2))->imageName(), QString("FolderBlue"));

        lib.pdf("a.pdf", 4);
        lib.pdf("b.pdf", 5);
        // Both modification times are pushed a minute ahead so that the re-listing sees both
        // documents as changed.
        const QDateTime later = QDateTime::currentDateTime().addSecs(60);
        QVERIFY(storetest::setModified(lib.path("a.pdf"), later));
        QVERIFY(storetest::setModified(lib.path("b.pdf"), later));
        QSignalSpy inserted(vm->items(), &QAbstractItemModel::rowsInserted);
        lib.manager->refreshAvailableURLs();
        // a had been shown, so it gets a new cell with "4 Pages". b was never shown, so it keeps
        // its cell and reads 5 pages when first asked. Hence only one insert.
        QTRY_VERIFY(vm->items()->cellAt(0) != a);
        QCOMPARE(qobject_cast<ItemCellViewModel*>(vm->items()->cellAt(0))->subtitle(), QString("4 Pages"));
        QCOMPARE(vm->items()->cellAt(1), b);
        QCOMPARE(qobject_cast<ItemCellViewModel*>(b)->subtitle(), QString("5 Pages"));
        QCOMPARE(inserted.count(), 1);
    }

    void emptyFolderKeepsContent()
    {
        // An empty folder with no search still reports content, with the empty-state texts ready
        // to show.
        auto vm = root();
        QCOMPARE(vm->items()->count(), 0);
        QVERIFY(vm->hasContent());
        QCOMPARE(vm->emptyTitle(), QString("No Documents"));
        QCOMPARE(vm->emptySubtitle(), QString("Import a file or photo to make changes."));
    }

    // Listing signals sent from a worker thread reach the list on the main thread.
    void listingFromAWorkerThread()
    {
        Library& lib = *m_library;
        auto vm = root();
        lib.pdf("a.pdf");
        // The refresh runs on a separate thread, so the listing signals come from there.
        QThread* worker = QThread::create([&] { lib.manager->refreshAvailableURLs(); });
        QSignalSpy resets(vm->items(), &QAbstractItemModel::modelReset);
        // Each reset of the item list is checked to be handled on the application's main thread.
        connect(vm->items(), &QAbstractItemModel::modelReset, this,
            [] { QVERIFY(QThread::currentThread() == qApp->thread()); });
        worker->start();
        // Waits at most five seconds for the worker to finish before deleting it.
        QVERIFY(worker->wait(5000));
        delete worker;
        // The new item reaches the list only through the event loop.
        QTRY_COMPARE(vm->items()->count(), 1);
        QVERIFY(resets.count() >= 1);
    }

    void sortsByNameAndDate()
    {
        Library& lib = *m_library;
        lib.pdf("apple.pdf");
        lib.pdf("Banana.pdf");
        lib.mkdir("Zeta");
        const QDateTime now = QDateTime::currentDateTime();
        // apple is the oldest, Banana is in between and the folder Zeta is the newest. Name order
        // mixes folders with documents, and date order puts the newest first.
        QVERIFY(storetest::setModified(lib.path("apple.pdf"), now.addDays(-3)));
        QVERIFY(storetest::setModified(lib.path("Banana.pdf"), now.addDays(-2)));
        QVERIFY(storetest::setModified(lib.path("Zeta"), now.addDays(-1)));
        auto vm = root();
        QCOMPARE(vm->items()->names(), QStringList({ "apple", "Banana", "Zeta" }));
        vm->setSortStyle(SortStyle::date);
        QTRY_COMPARE(vm->items()->names(), QStringList({ "Zeta", "Banana", "apple" }));
    }

    void importPhotoDestinationRaisesThePickerOnce()
    {
        QObject controller;
        // The controller is given as the target for presenting the import.
        auto vm = root(DocumentsDestination { DocumentsDestination::Kind::importPhoto, &controller, nullptr });
        // A one-shot destination like this is cleared from destination() once taken.
        QVERIFY(!vm->destination());
        QVERIFY(!vm->showImagePicker()); // on the next turn, not inside the construction
        QSignalSpy raised(vm.get(), &DocumentsViewModel::showImagePickerChanged);
        // The picker must be raised exactly once, on a later turn of the event loop.
        QTRY_VERIFY(vm->showImagePicker());
        QCOMPARE(raised.count(), 1);
        QCOMPARE(vm->importPresentationTarget(), &controller);
        QVERIFY(!vm->showDocumentPicker());
        // Settings stays for the screen.
        auto settings = root(DocumentsDestination { DocumentsDestination::Kind::settings, nullptr, nullptr });
        // The settings destination, by contrast, stays readable through destinationValue.
        QCOMPARE(settings->destinationValue(), int(DocumentsDestination::Kind::settings));
    }

    void layoutAndSortChanges()
    {
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        auto vm = root();
        // Choosing the layout already in use records no event and writes no preferences.
        vm->setTableStyle(TableStyle::grid); // already the layout
        QVERIFY(lib.events().isEmpty());
        QVERIFY(!QFileInfo::exists(preferencesFile()));

        // The first real change writes both keys. The sort has not been touched, so it is stored
        // as "name".
        vm->setTableStyle(TableStyle::list);
        {
            QSettings stored(preferencesFile(), QSettings::IniFormat);
            QCOMPARE(stored.value("userTableStyle").toString(), QString("list"));
            QCOMPARE(stored.value("userSortStyle").toString(), QString("name"));
        }
        QCOMPARE(lib.parameters("Home_LayoutChange"), view({ { "SelectedLayout", "list" } }));
        // The cells switch out of grid layout only after the change is delivered.
        QTRY_VERIFY(!static_cast<ItemCellViewModel*>(vm->items()->cellAt(0))->isGrid());

        vm->setSortStyle(SortStyle::date);
        // A sort change records the same event name with its own parameter, so two events in all.
        QCOMPARE(lib.parameters("Home_LayoutChange"), view({ { "SelectedSorting", "date" } }));
        QCOMPARE(lib.events(), QStringList({ "Home_LayoutChange", "Home_LayoutChange" }));
    }

    void folderCreation()
    {
        Library& lib = *m_library;
        auto vm = root();
        vm->requestFolderCreation();
        QVERIFY(vm->isShowingFolderCreationAlert());
        // A null QVariant is how a cancelled alert reports itself. Nothing is created.
        vm->createFolderNamed(QVariant()); // cancelled
        QCOMPARE(storetest::tree(lib.root()), QStringList());
        vm->createFolderNamed("Invoices");
        QVERIFY(lib.exists("Invoices"));
        QCOMPARE(lib.parameters("Folder_Create"), view());
        QTRY_COMPARE(vm->items()->names(), QStringList({ "Invoices" }));
        // A second folder with the same name fails with the folder-rename error kind and records
        // no second event.
        vm->createFolderNamed("Invoices");
        QVERIFY(vm->alertStyle());
        QCOMPARE(vm->alertStyle()->kind(), AlertStyle::Kind::renameErrorFolder);
        QCOMPARE(lib.events(), QStringList({ "Folder_Create" }));
    }

    // A new folder's name is trimmed as a rename trims it; one no folder can have says why.
    void folderNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tree"); // the library afterwards ("Work" is there before)
        QTest::addColumn<QString>("message"); // the alert's message; empty: none
        const QString sameName = "An item with the same name already exists in this location";
        // Leading and trailing spaces and the newline are trimmed, so "Plans" is created beside
        // "Work".
        QTest::newRow("new name, spaces") << " Plans \n" << QStringList({ "Plans/", "Work/" }) << "";
        QTest::newRow("taken once trimmed") << " Work " << QStringList({ "Work/" }) << sameName;
        QTest::newRow("..") << ".." << QStringList({ "Work/" })
                            << "The names “.” and “..” are reserved. Please choose another name.";
        QTest::newRow("a/b") << "a/b" << QStringList({ "Work/" })
                             << "A name cannot contain “/”. Please choose another name.";
        // 256 ASCII characters are 256 bytes, one over the limit. 255 is accepted, as the next row
        // shows.
        QTest::newRow("256 bytes") << QString(256, 'x') << QStringList({ "Work/" })
                                   << "This name is too long. Please choose a shorter name.";
        QTest::newRow("255 bytes") << QString(255, 'x') << QStringList({ "Work/", QString(255, 'x') + "/" }) << "";
    }
    void folderNames()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, tree);
        QFETCH(QString, message);
        Library& lib = *m_library;
        // "Work" exists before each row runs, so a trimmed "Work" clashes with it.
        lib.mkdir("Work/");
        auto vm = root();
        vm->requestFolderCreation();
        vm->createFolderNamed(typed);
        QStringList found = storetest::tree(lib.root());
        // Sorted before comparing, since the expected list is in sorted order.
        found.sort();
        QCOMPARE(found, tree);
        if (message.isEmpty()) {
            QVERIFY(!vm->alertStyle());
        } else {
            QVERIFY(vm->alertStyle());
            QCOMPARE(vm->alertStyle()->title(), QString("Error"));
            QCOMPARE(vm->alertStyle()->message(), message);
        }
    }

    // Three selected, one already gone: the other two go to Recently deleted, the mode ends, and
    // the one that failed is reported once the confirmation has closed.
    void deleteSelectionWithOneGone()
    {
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        lib.pdf("b.pdf");
        lib.mkdir("c");
        auto vm = root();
        vm->enterSelectionMode();
        QVERIFY(vm->isEditing());
        // Animations are off right after entering selection mode and come back on a later turn of
        // the event loop.
        QVERIFY(!vm->animationsEnabled());
        QTRY_VERIFY(vm->animationsEnabled());
        for (int row = 0; row < 3; ++row)
            QVERIFY(!vm->tapItem(row));
        QCOMPARE(vm->selection().size(), 3);
        // b disappears after it was selected, so exactly one of the three deletions fails.
        QVERIFY(QFile::remove(lib.path("b.pdf")));
        vm->requestDeleteSelection();
        QCOMPARE(vm->alertStyle()->kind(), AlertStyle::Kind::deleteConfirmation);
        // Button 1 is Delete (see the alert tests).
        vm->alertStyle()->triggerButton(1);
        QVERIFY(QFileInfo::exists(lib.deleted() + "/a.pdf"));
        QVERIFY(QFileInfo::exists(lib.deleted() + "/c"));
        QVERIFY(!vm->isEditing());
        QVERIFY(vm->selection().isEmpty());
        // a and c have moved to Recently deleted and b was already gone, so the list empties.
        QTRY_COMPARE(vm->items()->count(), 0);
        // The confirmation stays the current alert until it is dismissed. The failure is reported
        // only after that.
        QCOMPARE(vm->alertStyle()->kind(), AlertStyle::Kind::deleteConfirmation);
        QSignalSpy changed(vm.get(), &DocumentsViewModel::alertStyleChanged);
        // The first dismissal replaces the confirmation with the generic error for b and signals
        // once. The second dismissal leaves no alert.
        vm->dismissAlert();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(vm->alertStyle()->kind(), AlertStyle::Kind::generic);
        vm->dismissAlert();
        QVERIFY(!vm->hasAlert());
    }

    // Failures that have nothing to do with the name are never told as a name clash.
    void folderCreationInAFolderThatIsGone()
    {
        Library& lib = *m_library;
        lib.mkdir("Sub");
        auto top = root();
        auto vm = top->makeSubfolderViewModel(lib.folder("Sub"));
        QVERIFY(vm);
        // Sub is replaced by a plain file with the same name, so creating a folder inside it fails
        // for a reason other than the name.
        QVERIFY(QDir(lib.root()).rmdir("Sub"));
        lib.write("Sub", "a file where the folder was");
        vm->createFolderNamed("Invoices");
        QVERIFY(vm->alertStyle());
        QCOMPARE(vm->alertStyle()->kind(), AlertStyle::Kind::generic);
        QVERIFY(!lib.events().contains("Folder_Create"));
    }

    void moveSelectionKeepsTheMode()
    {
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        lib.pdf("b.pdf");
        lib.mkdir("F");
        auto vm = root();
        vm->enterSelectionMode();
        // Rows 0 and 1 are a and b, since F sorts after them by name.
        vm->tapItem(0); // a
        vm->tapItem(1); // b
        vm->showMoveToFolderPicker();
        QCOMPARE(vm->destinationValue(), int(DocumentsDestination::Kind::moveTo));
        auto* picker = qobject_cast<MoveToFolderSelectionListViewModel*>(vm->moveToViewModel());
        QVERIFY(picker);
        // The picker is given the selected documents' URLs, in selection order.
        QCOMPARE(picker->referenceURLs(), std::vector<QUrl>({ lib.file("a.pdf"), lib.file("b.pdf") }));
        // Picker items are looked up by the qHash of the folder URL, widened to qint64.
        const auto folder = picker->findItem(qint64(qHash(lib.folder("F"))));
        QVERIFY(folder);
        picker->selectItem(*folder);
        picker->confirmSelection();
        QVERIFY(picker->shouldDismiss());
        QVERIFY(lib.exists("F/a.pdf") && lib.exists("F/b.pdf"));
        QVERIFY(vm->selection().isEmpty());
        // Unlike a delete, a move clears the selection but stays in selection mode.
        QVERIFY(vm->isEditing());
        QCOMPARE(lib.parameters("File_MoveTo_Out"), view());
    }

    // A picture is imported as a PDF but reports its own extension as FileType. An archive keeps
    // its .zip name. An encrypted document produces no file and shows the password error. The
    // event name depends on whether the target is the root or a folder.
    void importFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("subfolder");
        QTest::addColumn<QString>("expected"); // what appears in the folder; empty: nothing
        QTest::addColumn<QString>("error"); // the import error's text; empty: none
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("fileType");
        QTest::newRow("document at the root") << "doc.pdf" << false << "doc.pdf"
                                              << ""
                                              << "File_Import_fromFile"
                                              << "pdf";
        QTest::newRow("document in a folder") << "doc.pdf" << true << "doc.pdf"
                                              << ""
                                              << "Folder_import_fromFile"
                                              << "pdf";
        QTest::newRow("picture") << "pic.PNG" << false << "pic.pdf"
                                 << ""
                                 << "File_Import_fromFile"
                                 << "PNG";
        QTest::newRow("archive") << "pack.zip" << false << "pack.zip"
                                 << ""
                                 << "File_Import_fromFile"
                                 << "zip";
        QTest::newRow("encrypted document")
            << "locked.pdf" << false << "" << PDFFileManager::message(PDFFileManager::Errors::passwordProtected)
            << "File_Import_fromFile"
            << "pdf";
    }
    void importFile()
    {
        QFETCH(QString, source);
        QFETCH(bool, subfolder);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        QFETCH(QString, event);
        QFETCH(QString, fileType);
        Library& lib = *m_library;
        QTemporaryDir outside;
        const QString picked = outside.path() + "/" + source;
        // Each source file is generated in a temporary directory outside the library, except the
        // encrypted one, which is copied from the shared fixtures.
        if (source == "doc.pdf")
            QVERIFY(storetest::makePDF(picked, 2));
        else if (source == "pic.PNG")
            QVERIFY(importtest::quadrants(40, 30).save(picked, "PNG"));
        else if (source == "pack.zip")
            QVERIFY(importtest::writeZip(picked, { { "x.pdf", importtest::blankDocument(1) } }));
        else
            QVERIFY(QFile::copy(
                QStringLiteral(SHEAF_SHARED_FIXTURES) + "/pdf/qpdf_enc-XI-R6_V5_U_view_O_master.pdf", picked));
        lib.mkdir("Sub");
        auto top = root();
        // The subfolder view-model is made only when needed. screen refers to whichever view-model
        // gets the import, and top lives longer than it.
        std::unique_ptr<DocumentsViewModel> vm = subfolder ? top->makeSubfolderViewModel(lib.folder("Sub")) : nullptr;
        DocumentsViewModel& screen = subfolder ? *vm : *top;
        std::vector<bool> loading;
        auto token = lib.manager->importIsLoadingPublisher().sink([&](const bool& v) { loading.push_back(v); });
        screen.importFile(QUrl::fromLocalFile(picked));
        // The event is recorded as soon as importFile is called, before the import finishes.
        QCOMPARE(lib.parameters(event), view({ { "FileType", fileType } }));
        QTRY_COMPARE(loading.back(), false); // the flag ends with the import, failed or not
        // The sink sees false, then true while the import runs, then false, with no other values.
        QCOMPARE(loading, std::vector<bool>({ false, true, false }));
        const QString folder = subfolder ? "Sub/" : "";
        if (!expected.isEmpty()) {
            QVERIFY(lib.exists(folder + expected));
            // A document shows without its extension, while the archive may show with it, so
            // either name is accepted.
            QTRY_VERIFY(screen.items()->names().contains(deletingPathExtension(expected))
                || screen.items()->names().contains(expected));
            QVERIFY(!screen.alertStyle());
        } else {
            QTRY_VERIFY(screen.alertStyle().has_value());
            QCOMPARE(screen.alertStyle()->kind(), AlertStyle::Kind::importError);
            QCOMPARE(screen.alertStyle()->message(), error);
        }
    }

    void importPhoto()
    {
        Library& lib = *m_library;
        auto vm = root();
        vm->importPhotoImage(importtest::quadrants(60, 40));
        QTRY_COMPARE(lib.events(), QStringList({ "File_Import_fromGallery" }));
        // A photo's FileType is ".png", with the dot, unlike the file import's bare extension.
        QCOMPARE(lib.parameters("File_Import_fromGallery"), view({ { "FileType", ".png" } }));
        QTRY_COMPARE(vm->items()->count(), 1);
        const QString name = vm->items()->names().first();
        // The imported photo is named with an uppercase UUID.
        QVERIFY2(
            QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(name).hasMatch(),
            qPrintable(name));
        // A null picture cannot be written.
        vm->importPhotoImage(QImage());
        QTRY_VERIFY(vm->alertStyle().has_value());
        QCOMPARE(vm->alertStyle()->kind(), AlertStyle::Kind::generic);
    }

    void subScreens()
    {
        Library& lib = *m_library;
        // The folder's title drops the part after the dot, so "Old.Reports" shows as "Old".
        lib.mkdir("Old.Reports");
        lib.pdf("a.pdf");
        auto vm = root();
        QVERIFY(!vm->isSubfolder());
        QVERIFY(vm->canShowDeleted());
        // A document URL gives no subfolder view-model.
        QVERIFY(!vm->makeSubfolderViewModel(lib.file("a.pdf")));
        auto sub = vm->makeSubfolderViewModel(lib.folder("Old.Reports"));
        QVERIFY(sub);
        QCOMPARE(sub->title(), QString("Old"));
        QVERIFY(sub->isSubfolder());
        // Only the root screen offers Recently deleted.
        QVERIFY(!sub->makeRecentlyDeletedViewModel());
        auto deleted = vm->makeRecentlyDeletedViewModel();
        QVERIFY(deleted);
        QCOMPARE(deleted->title(), QString("Recently deleted"));
    }
};

// Creates the application object whose event loop the QTRY checks and the queued listings depend
// on.
QTEST_MAIN(DocumentsTest)
#include "test_documents.moc"
