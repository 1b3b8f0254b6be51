// Item cells on a real library: pictures and lines, the tap, extraction, and the action menu.

#include "BrowserTestSupport.h"

#include "../platform/FileSizeLimit.h"

#include "browser/FolderSelectionListViewModel.h"
#include "browser/ItemCellViewModel.h"

using namespace sheaf;
using namespace browsertest;

namespace {

// Returns null when classify yields nothing for the URL. pageCounts, when given, is passed into
// the services so that cells can share one page-count cache.
std::unique_ptr<ItemCellViewModel> cell(
    Library& library, const QUrl& url, TableStyle style = TableStyle::grid, PageCountCache* pageCounts = nullptr)
{
    auto item = classify(url, library.manager.get());
    if (!item)
        return nullptr;
    return std::make_unique<ItemCellViewModel>(*item, style, library.services(pageCounts));
}

} // namespace

class ItemCellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Library> m_library;

private slots:
    void init() { m_library = std::make_unique<Library>(); }
    void cleanup() { m_library.reset(); }

    // Each kind names a fixture built in linesAndPictures. A document that cannot be read shows "0
    // Pages". The two-document folder holds a PDF and a text file, so entries of any type are
    // counted. Archives have no subtitle and are pictured by their type.
    void linesAndPictures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("imageName");
        QTest::newRow("one-page document") << "pdf1"
                                           << "1 Page"
                                           << "";
        QTest::newRow("three-page document") << "pdf3"
                                             << "3 Pages"
                                             << "";
        QTest::newRow("document that cannot be opened") << "badpdf"
                                                        << "0 Pages"
                                                        << "";
        QTest::newRow("empty folder") << "empty"
                                      << "0 Documents"
                                      << "EmptyFolderBlue";
        QTest::newRow("folder of two") << "full"
                                       << "2 Documents"
                                       << "FolderBlue";
        QTest::newRow("zip") << "zip"
                             << ""
                             << "ZIP";
        QTest::newRow("rar") << "rar"
                             << ""
                             << "RAR";
    }
    // Archive kinds write "a.<kind>" with dummy content, so their picture follows the extension
    // and not the content.
    void linesAndPictures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, subtitle);
        QFETCH(QString, imageName);
        Library& lib = *m_library;
        QUrl url;
        if (kind == "pdf1" || kind == "pdf3") {
            lib.pdf("a.pdf", kind == "pdf1" ? 1 : 3);
            url = lib.file("a.pdf");
        } else if (kind == "badpdf") {
            lib.write("a.pdf", "not a document");
            url = lib.file("a.pdf");
        } else if (kind == "empty" || kind == "full") {
            lib.mkdir("F");
            if (kind == "full") {
                lib.pdf("F/x.pdf");
                lib.write("F/notes.txt", "x");
            }
            url = lib.folder("F");
        } else {
            lib.write("a." + kind, "x");
            url = lib.file("a." + kind);
        }
        auto c = cell(lib, url);
        QVERIFY(c);
        QCOMPARE(c->subtitle(), subtitle);
        QCOMPARE(c->imageName(), imageName);
    }

    // A page count is read once per file version.
    void pageCountsReadOncePerVersion()
    {
        // The second cell shares the cache and reads nothing new. After the rewrite, the
        // modification time is pushed a minute ahead so the cache sees a different version, and
        // the count of opened documents reaches 2.
        Library& lib = *m_library;
        PageCountCache counts;
        lib.pdf("a.pdf", 2);
        QCOMPARE(cell(lib, lib.file("a.pdf"), TableStyle::grid, &counts)->subtitle(), QString("2 Pages"));
        QCOMPARE(cell(lib, lib.file("a.pdf"), TableStyle::grid, &counts)->subtitle(), QString("2 Pages"));
        QCOMPARE(counts.documentsOpened(), std::size_t(1));
        lib.pdf("a.pdf", 5);
        QVERIFY(storetest::setModified(lib.path("a.pdf"), QDateTime::currentDateTime().addSecs(60)));
        QCOMPARE(cell(lib, lib.file("a.pdf"), TableStyle::grid, &counts)->subtitle(), QString("5 Pages"));
        QCOMPARE(counts.documentsOpened(), std::size_t(2));
    }

    void thumbnailFromCacheAndGenerator()
    {
        // A thumbnail already in the cache is returned unchanged. For b.pdf nothing is cached, so
        // the generator produces one asynchronously, and the result is also stored in the cache.
        // waitForDone lets the generator finish before it is destroyed.
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        lib.pdf("b.pdf");
        QImage cached(8, 6, QImage::Format_RGB32);
        cached.fill(Qt::red);
        lib.cache->store(lib.file("a.pdf"), cached);
        QCOMPARE(cell(lib, lib.file("a.pdf"))->image(), cached);

        auto services = lib.services();
        auto generator = std::make_shared<ThumbnailGenerator>(1);
        services.thumbnailGenerator = generator;
        ItemCellViewModel b(*classify(lib.file("b.pdf"), lib.manager.get()), TableStyle::list, services);
        QTRY_VERIFY(!b.image().isNull());
        QVERIFY(lib.cache->thumbnail(lib.file("b.pdf")).has_value());
        generator->waitForDone();
    }

    // While selecting, every kind toggles its membership and nothing opens or extracts.
    void tapWhileSelectingToggles()
    {
        // The second field of EditProperties puts the cell in selecting mode. A first tap adds the
        // URL and a second tap removes it. Neither tap opens anything, reports an event or starts
        // an extraction, so no folder "z" appears.
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        lib.mkdir("F");
        lib.write("z.zip", "x");
        for (const QUrl& url : { lib.file("a.pdf"), lib.folder("F"), lib.file("z.zip") }) {
            auto c = cell(lib, url);
            EditProperties selection { {}, true };
            QVERIFY(!c->handleTap(c->item(), selection, lib.analytics.get()));
            QCOMPARE(selection.selection, QList<QUrl>({ url }));
            QVERIFY(!c->handleTap(c->item(), selection, lib.analytics.get()));
            QVERIFY(selection.selection.isEmpty());
            QVERIFY(!c->progress());
        }
        QVERIFY(lib.events().isEmpty());
        QVERIFY(!lib.exists("z"));
    }

    // A document tap returns true and reports Home_Tap_File with no parameters. shouldNavigate
    // still refuses when its second argument is true. A folder tap navigates when nothing blocks
    // it and reports no event, so the count stays at 1.
    void tapOpensFoldersAndDocuments()
    {
        Library& lib = *m_library;
        lib.pdf("a.pdf");
        lib.mkdir("F");
        EditProperties selection;
        auto document = cell(lib, lib.file("a.pdf"));
        const bool result = document->handleTap(document->item(), selection, lib.analytics.get());
        QVERIFY(result);
        QVERIFY(!shouldNavigate(result, true)); // blocked navigation still reports the tap
        QCOMPARE(lib.events(), QStringList({ "Home_Tap_File" }));
        QVERIFY(lib.parameters("Home_Tap_File").isEmpty());
        auto folder = cell(lib, lib.folder("F"));
        QVERIFY(shouldNavigate(folder->handleTap(folder->item(), selection, lib.analytics.get()), false));
        QCOMPARE(lib.events().size(), 1);
    }

    // Tapping a zip returns false but shows progress at once. The contents land in a folder named
    // after the archive, beside it, and the progress text ends as "Complete" with no alert.
    void tapZipExtractsBesideIt()
    {
        Library& lib = *m_library;
        QVERIFY(importtest::writeZip(lib.path("Report.zip"), { { "inside.pdf", importtest::blankDocument(1) } }));
        auto c = cell(lib, lib.file("Report.zip"));
        EditProperties selection;
        QVERIFY(!c->handleTap(c->item(), selection, lib.analytics.get()));
        QVERIFY(c->progress());
        QTRY_VERIFY(lib.exists("Report/inside.pdf"));
        QTRY_COMPARE(c->progressText(), QString("Complete"));
        QVERIFY(!c->alertStyle());
    }

    // A rar unpacks straight into the folder that holds it, so no folder named after the archive
    // is made.
    void tapRarExtractsIntoItsFolder()
    {
        Library& lib = *m_library;
        lib.mkdir("sub");
        QVERIFY(QFile::copy(QStringLiteral(SHEAF_SHARED_FIXTURES) + "/rar/la_rar.rar", lib.path("sub/photos.rar")));
        auto c = cell(lib, lib.file("sub/photos.rar"));
        EditProperties selection;
        QVERIFY(!c->handleTap(c->item(), selection, lib.analytics.get()));
        QTRY_VERIFY(lib.exists("sub/test.txt"));
        QVERIFY(!lib.exists("photos"));
    }

    // A file that is not an archive ends in the generic alert, and both progress and its text are
    // cleared.
    void failedExtractionShowsGenericAlert()
    {
        Library& lib = *m_library;
        lib.write("broken.zip", "this is no archive");
        auto c = cell(lib, lib.file("broken.zip"));
        EditProperties selection;
        c->handleTap(c->item(), selection, lib.analytics.get());
        QTRY_VERIFY(c->alertStyle().has_value());
        QCOMPARE(c->alertStyle()->kind(), AlertStyle::Kind::generic);
        QVERIFY(!c->progress());
        QVERIFY(c->progressText().isEmpty());
    }

    // Rows with a message check the alert's title and message instead of its kind; -2 marks such
    // rows. The length rows sit on a 255-byte limit: 251 x's plus ".pdf" is 255 bytes and passes,
    // while 252 plus ".pdf" is 256 and fails. Likewise 128 "é" take 256 bytes in UTF-8. Typing
    // only ".pdf" gives ".pdf.pdf", while a typed extension on a longer name is not doubled.
    void rename_data()
    {
        QTest::addColumn<QString>("name"); // the item, made before
        QTest::addColumn<QVariant>("newName"); // invalid: the prompt gave no text
        QTest::addColumn<QString>("expected"); // what exists afterwards
        QTest::addColumn<int>("alert"); // -1 none
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("message"); // the alert's message, when it says what is wrong
        QTest::newRow("document") << "A.pdf" << QVariant("B") << "B.pdf" << -1 << "File_Rename_Out"
                                  << "";
        QTest::newRow("folder") << "F/" << QVariant("G") << "G" << -1 << "Folder_Rename"
                                << "";
        QTest::newRow("no text") << "A.pdf" << QVariant() << "A.pdf" << -1 << ""
                                 << "";
        QTest::newRow("taken document name")
            << "A.pdf" << QVariant("Taken") << "A.pdf" << int(AlertStyle::Kind::renameErrorFile) << ""
            << "";
        QTest::newRow("taken, typed with .pdf")
            << "A.pdf" << QVariant("Taken.pdf") << "A.pdf" << int(AlertStyle::Kind::renameErrorFile) << ""
            << "";
        QTest::newRow("zip") << "a.zip" << QVariant("b") << "a.zip" << int(AlertStyle::Kind::renameErrorFolder) << ""
                             << "";
        // A typed ".pdf" is not doubled, in any case; a folder keeps what was typed.
        QTest::newRow("typed .pdf") << "A.pdf" << QVariant("report.pdf") << "report.pdf" << -1 << "File_Rename_Out"
                                    << "";
        QTest::newRow("typed .PDF, spaces")
            << "A.pdf" << QVariant(" report.PDF \n") << "report.pdf" << -1 << "File_Rename_Out"
            << "";
        QTest::newRow("only .pdf") << "A.pdf" << QVariant(".pdf") << ".pdf.pdf" << -1 << "File_Rename_Out"
                                   << "";
        QTest::newRow("folder named .pdf") << "F/" << QVariant("Old.pdf") << "Old.pdf" << -1 << "Folder_Rename"
                                           << "";
        QTest::newRow("longest document name")
            << "A.pdf" << QVariant(QString(251, 'x')) << QString(251, 'x') + ".pdf" << -1 << "File_Rename_Out"
            << "";
        // Names no item can have say what is wrong with them.
        const QString dots = "The names “.” and “..” are reserved. Please choose another name.";
        const QString slash = "A name cannot contain “/”. Please choose another name.";
        const QString tooLong = "This name is too long. Please choose a shorter name.";
        QTest::newRow("..") << "F/" << QVariant("..") << "F" << -2 << "" << dots;
        QTest::newRow(". document") << "A.pdf" << QVariant(" . ") << "A.pdf" << -2 << "" << dots;
        QTest::newRow("a/b") << "A.pdf" << QVariant("a/b") << "A.pdf" << -2 << "" << slash;
        QTest::newRow("folder a/b") << "F/" << QVariant("a/b") << "F" << -2 << "" << slash;
        QTest::newRow("256 bytes with .pdf")
            << "A.pdf" << QVariant(QString(252, 'x')) << "A.pdf" << -2 << "" << tooLong;
        QTest::newRow("two-byte letters") << "F/" << QVariant(QString(128, u'é')) << "F" << -2 << "" << tooLong;
    }
    // Taken.pdf always exists, which makes the clash rows possible. A name ending in "/" becomes a
    // folder, a ".pdf" name becomes a real document, and anything else is written with dummy
    // content.
    void rename()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, newName);
        QFETCH(QString, expected);
        QFETCH(int, alert);
        QFETCH(QString, event);
        QFETCH(QString, message);
        Library& lib = *m_library;
        lib.pdf("Taken.pdf");
        QUrl url;
        if (name.endsWith('/')) {
            lib.mkdir(name);
            url = lib.folder(name.chopped(1));
        } else {
            if (name.endsWith(".pdf"))
                lib.pdf(name);
            else
                lib.write(name, "x");
            url = lib.file(name);
        }
        auto c = cell(lib, url);
        c->requestRename();
        QVERIFY(c->isShowingAlertRename());
        // An invalid QVariant stands for a prompt closed without text, and it leaves the item as
        // it was.
        c->renameTo(newName);
        QVERIFY(lib.exists(expected));
        if (!message.isEmpty()) {
            QVERIFY(c->alertStyle());
            QCOMPARE(c->alertStyle()->title(), QString("Error"));
            QCOMPARE(c->alertStyle()->message(), message);
        } else {
            QCOMPARE(c->alertStyle() ? int(c->alertStyle()->kind()) : -1, alert);
        }
        QCOMPARE(lib.events(), event.isEmpty() ? QStringList() : QStringList({ event }));
        if (!event.isEmpty())
            QCOMPARE(lib.parameters(event), view());
    }

    // The publisher sink is cleared after subscribing so that only deliveries from the
    // duplications are counted. Duplicating a zip does nothing: no event and no delivery. A
    // document gets the " (2)" suffix, and a folder is copied with its contents.
    void duplicate()
    {
        Library& lib = *m_library;
        lib.pdf("A.pdf");
        lib.mkdir("F");
        lib.pdf("F/x.pdf");
        lib.write("a.zip", "x");
        std::vector<std::vector<QUrl>> sent;
        auto token = lib.manager->availableURLsPublisher().sink([&](const std::vector<QUrl>& v) { sent.push_back(v); });
        sent.clear();

        cell(lib, lib.file("a.zip"))->duplicate();
        QVERIFY(lib.events().isEmpty());
        QVERIFY(sent.empty());

        cell(lib, lib.file("A.pdf"))->duplicate();
        QVERIFY(lib.exists("A (2).pdf"));
        cell(lib, lib.folder("F"))->duplicate();
        QVERIFY(lib.exists("F (2)/x.pdf"));
        QCOMPARE(lib.events(), QStringList({ "File_Duplicate_Out", "Folder_Duplicate" }));
        QCOMPARE(lib.parameters("Folder_Duplicate"), view());
        QVERIFY(sent.size() >= 2); // every open folder screen re-reads
    }

    // A copy that runs out of room, and a deletion that cannot reach Recently deleted, show the
    // generic alert (the deletion's once its confirmation has closed), leave the library as it was
    // and report nothing.
    void failuresShowTheGenericAlert_data()
    {
        // Both test files are 8192 bytes, larger than the 1024-byte FileSizeLimit that is held
        // while duplicate runs. For deletion, the Recently deleted folder is removed and a plain
        // file takes the reserved name one level above the library root. The confirmation alert
        // stays up after button 1 until dismissAlert, and only then does the generic alert show.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("absent"); // what must not exist afterwards
        QTest::newRow("duplicate document") << "A.pdf"
                                            << "duplicate"
                                            << "A (2).pdf";
        QTest::newRow("duplicate folder") << "F/"
                                          << "duplicate"
                                          << "F (2)";
        QTest::newRow("delete document") << "A.pdf"
                                         << "delete"
                                         << "";
        QTest::newRow("delete folder") << "F/"
                                       << "delete"
                                       << "";
    }
    void failuresShowTheGenericAlert()
    {
        QFETCH(QString, item);
        QFETCH(QString, action);
        QFETCH(QString, absent);
        Library& lib = *m_library;
        lib.mkdir("F");
        lib.write("F/big.pdf", QByteArray(8192, 'x'));
        lib.write("A.pdf", QByteArray(8192, 'x'));
        auto c = cell(lib, item.endsWith('/') ? lib.folder(item.chopped(1)) : lib.file(item));
        QVERIFY(c);
        if (action == "duplicate") {
            FileSizeLimit limit(1024);
            c->duplicate();
        } else {
            QVERIFY(QDir(lib.deleted()).removeRecursively());
            lib.write("../VelaApps-Reserved-30-Days-Deleted-Files", "a file where the folder was");
            c->requestDelete();
            c->alertStyle()->triggerButton(1);
            QCOMPARE(c->alertStyle()->kind(), AlertStyle::Kind::deleteConfirmation);
            c->dismissAlert();
        }
        QVERIFY(c->alertStyle());
        QCOMPARE(c->alertStyle()->kind(), AlertStyle::Kind::generic);
        QVERIFY(lib.exists("A.pdf"));
        QVERIFY(lib.exists("F/big.pdf"));
        if (!absent.isEmpty())
            QVERIFY(!lib.exists(absent));
        QCOMPARE(lib.events(), QStringList());
    }

    // "Delete" only asks; the confirmation moves the item to Recently deleted and reports it,
    // counting a folder's entries before it moved.
    void deleteAsksFirst_data()
    {
        // MultipleFiles is added only for folders: "false" for an empty one and "true" once it
        // holds x.pdf. A zip is deleted without any event.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("multipleFiles");
        QTest::newRow("document") << "A.pdf"
                                  << "File_Delete"
                                  << "";
        QTest::newRow("empty folder") << "E/"
                                      << "Folder_Delete"
                                      << "false";
        QTest::newRow("folder with entries") << "F/"
                                             << "Folder_Delete"
                                             << "true";
        QTest::newRow("zip") << "a.zip"
                             << ""
                             << "";
    }
    void deleteAsksFirst()
    {
        QFETCH(QString, name);
        QFETCH(QString, event);
        QFETCH(QString, multipleFiles);
        Library& lib = *m_library;
        QUrl url;
        if (name.endsWith('/')) {
            lib.mkdir(name);
            if (name == "F/")
                lib.pdf("F/x.pdf");
            url = lib.folder(name.chopped(1));
        } else {
            name.endsWith(".pdf") ? lib.pdf(name) : lib.write(name, "x");
            url = lib.file(name);
        }
        auto c = cell(lib, url);
        c->requestDelete();
        QVERIFY(c->alertStyle());
        QCOMPARE(c->alertStyle()->kind(), AlertStyle::Kind::deleteConfirmation);
        QVERIFY(QFileInfo::exists(localPath(url).c_str()));
        // Button 1 moves the item into the deleted area under its own last path component and
        // closes the alert.
        c->alertStyle()->triggerButton(1); // "Delete"
        QVERIFY(!QFileInfo::exists(QString::fromStdString(localPath(url).string())));
        QVERIFY(QFileInfo::exists(lib.deleted() + "/" + lastPathComponent(url)));
        QVERIFY(!c->alertStyle());
        QCOMPARE(lib.events(), event.isEmpty() ? QStringList() : QStringList({ event }));
        if (!event.isEmpty()) {
            auto expected = view();
            if (!multipleFiles.isEmpty())
                expected.insert("MultipleFiles", multipleFiles);
            QCOMPARE(lib.parameters(event), expected);
        }
    }

    // The confirmation of a cell that is gone does nothing.
    void confirmationOfAGoneCellDoesNothing()
    {
        // The copied AlertStyle outlives the cell. Triggering its button after the cell is
        // destroyed leaves A.pdf in place.
        Library& lib = *m_library;
        lib.pdf("A.pdf");
        auto c = cell(lib, lib.file("A.pdf"));
        c->requestDelete();
        const AlertStyle alert = *c->alertStyle();
        c.reset();
        alert.triggerButton(1);
        QVERIFY(lib.exists("A.pdf"));
    }

    void rowItemRemovesAtOnce()
    {
        // A row for an item already in the deleted area removes it at once, with no confirmation.
        // A second request finds nothing left and shows the generic alert.
        Library& lib = *m_library;
        QVERIFY(storetest::makePDF(lib.deleted() + "/old.pdf", 1));
        const QUrl url = QUrl::fromLocalFile(lib.deleted() + "/old.pdf");
        RowItemViewModel row(PDFURL(url), TableStyle::list, lib.services());
        row.requestDelete();
        QVERIFY(!QFileInfo::exists(lib.deleted() + "/old.pdf"));
        QVERIFY(!row.alertStyle());
        // Removing it again: it has vanished.
        row.requestDelete();
        QVERIFY(row.alertStyle());
        QCOMPARE(row.alertStyle()->kind(), AlertStyle::Kind::generic);
    }

    void sheets()
    {
        // The three change signals are the first share, the clearing through -1, and the second
        // share. Share reads as sheet value 1 and move as 0. makeMoveViewModel hands over
        // ownership of a picker whose reference URLs are the cell's own item.
        Library& lib = *m_library;
        lib.pdf("A.pdf");
        auto c = cell(lib, lib.file("A.pdf"));
        QSignalSpy changes(c.get(), &ItemCellViewModel::currentSheetChanged);
        c->share();
        QCOMPARE(c->currentSheet(), std::optional<ItemCellSheet>(ItemCellSheet::share));
        QCOMPARE(lib.parameters("File_Share_Out"), view());
        c->setCurrentSheetValue(-1); // the share sheet was dismissed
        QVERIFY(!c->currentSheet());
        c->share();
        QCOMPARE(c->currentSheetValue(), 1);
        QCOMPARE(changes.count(), 3);
        c->requestMove();
        QCOMPARE(c->currentSheetValue(), 0);
        std::unique_ptr<MoveToFolderSelectionListViewModel> picker(c->makeMoveViewModel());
        QCOMPARE(picker->referenceURLs(), std::vector<QUrl>({ lib.file("A.pdf") }));
        QCOMPARE(picker->title(), QString("Move..."));
    }
};

QTEST_MAIN(ItemCellTest)
#include "test_itemcell.moc"
