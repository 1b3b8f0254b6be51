// The folder picker for moving and copying, over a real library: the tree it offers, which folders
// may be chosen, "New folder" rows, and confirmation with failures per item.

#include "BrowserTestSupport.h"

#include "browser/FolderSelectionListViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace sheaf;
using namespace browsertest;

namespace {

// The tree as lines "name[*]" indented by depth, "*" marking rows that cannot be chosen.
void describe(const std::vector<SelectItemListItem>& rows, int depth, QStringList& out)
{
    // Each row becomes one line indented two spaces per depth level, with "*" appended when
    // isValid is false. The function recurses only when children is set, so a row without children
    // adds exactly one line. For example, C under A/B sits at depth 2 and prints as "    C".
    for (const auto& row : rows) {
        out << QString(depth * 2, ' ') + row.name + (row.isValid ? "" : "*");
        if (row.children)
            describe(*row.children, depth + 1, out);
    }
}

// Starts at depth 0 from the picker's top-level items, so the root row and the top-level folders
// appear as siblings.
QStringList describe(const BaseFolderSelectionListViewModel& picker)
{
    QStringList out;
    describe(picker.items(), 0, out);
    return out;
}

} // namespace

class FolderPickerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Library> m_library;

    // Builds a move picker over the library's services and attaches a QAbstractItemModelTester to
    // its tree model. The tester is parented to the picker, so it is destroyed with it. QtTest
    // reporting mode turns any model-consistency violation into a failure of the running test. The
    // completion callback defaults to empty.
    std::unique_ptr<MoveToFolderSelectionListViewModel> move(std::vector<QUrl> items, std::function<void()> done = {})
    {
        auto picker = std::make_unique<MoveToFolderSelectionListViewModel>(
            std::move(items), m_library->services(), std::move(done));
        new QAbstractItemModelTester(
            picker->tree(), QAbstractItemModelTester::FailureReportingMode::QtTest, picker.get());
        return picker;
    }
    // Rows are looked up by an id equal to qHash of the item's URL. A lookup that finds nothing
    // yields a default-constructed row, so a test reads default fields instead of crashing.
    SelectItemListItem row(const BaseFolderSelectionListViewModel& picker, const QUrl& url)
    {
        auto found = picker.findItem(qint64(qHash(url)));
        return found.value_or(SelectItemListItem {});
    }

private slots:
    // Every test starts from the same fresh tree: A/B/C, an empty-looking D holding inside.pdf,
    // and top.pdf in the root.
    void init()
    {
        m_library = std::make_unique<Library>();
        Library& lib = *m_library;
        lib.mkdir("A/B/C");
        lib.mkdir("D");
        lib.pdf("top.pdf");
        lib.pdf("D/inside.pdf");
    }
    void cleanup() { m_library.reset(); }

    // The root "Sheaf" is marked because top.pdf already lives there. Every folder ends with its
    // own "New folder" child, and the top level ends with one as well. The root has no children of
    // its own, and its subtitle counts the three entries A, D and top.pdf.
    void documentInTheRoot()
    {
        auto picker = move({ m_library->file("top.pdf") });
        QCOMPARE(describe(*picker),
            QStringList({ "Sheaf*", "A", "  B", "    C", "      New folder", "    New folder", "  New folder", "D",
                "  New folder", "New folder" }));
        const SelectItemListItem root = picker->items().front();
        QVERIFY(!root.children);
        QCOMPARE(root.iconName, QString("folder"));
        QCOMPARE(root.subtitle, std::optional<QString>("3 Documents"));
        const SelectItemListItem d = row(*picker, m_library->folder("D"));
        QCOMPARE(d.subtitle, std::optional<QString>("1 Document"));
        QCOMPARE(d.image, std::optional<QString>("FolderBlue"));
        const SelectItemListItem newFolder = picker->items().back();
        QCOMPARE(newFolder.iconName, QString("plus"));
        // The "New folder" row is backed by a URL ending in a reserved component rather than by an
        // existing folder.
        QVERIFY(newFolder.associatedElement.path().endsWith("/VelaApps-Reserved-New-Folder-String"));
        QCOMPARE(picker->title(), QString("Move..."));
        QCOMPARE(picker->callToAction(), QString("Move to"));
    }

    // A folder being moved is missing with everything inside; its parent cannot be chosen.
    void movingAFolder()
    {
        // Moving A/B drops B together with C. A keeps only its "New folder" row and is marked
        // because B is already there. The root is choosable, since nothing being moved lives
        // there.
        auto picker = move({ m_library->folder("A/B") });
        QCOMPARE(describe(*picker), QStringList({ "Sheaf", "A*", "  New folder", "D", "  New folder", "New folder" }));
    }

    void twoItemsFromDifferentFolders()
    {
        // With one item in the root and one in D, the root is marked but D stays choosable. The
        // second picker, with both items in D, marks D and frees the root.
        auto picker = move({ m_library->file("top.pdf"), m_library->file("D/inside.pdf") });
        QCOMPARE(describe(*picker).mid(0, 1), QStringList({ "Sheaf*" }));
        QVERIFY(row(*picker, m_library->folder("D")).isValid);
        // This file is added after the first picker was built and is used only by the second
        // picker.
        m_library->pdf("D/second.pdf");
        auto both = move({ m_library->file("D/second.pdf"), m_library->file("D/inside.pdf") });
        QVERIFY(!row(*both, m_library->folder("D")).isValid);
        QVERIFY(both->items().front().isValid);
    }

    void selection()
    {
        // Choosing the selected row again clears the selection and the confirm title. Tapping "New
        // folder" leaves the selection unchanged, but it opens the creation alert and remembers
        // that row's URL.
        auto picker = move({ m_library->file("top.pdf") });
        const auto a = row(*picker, m_library->folder("A"));
        const auto d = row(*picker, m_library->folder("D"));
        picker->selectItem(a);
        QCOMPARE(picker->selectedItem()->id, a.id);
        QCOMPARE(picker->confirmTitle(), QString("Move to A"));
        picker->selectItem(d);
        QCOMPARE(picker->selectedItem()->id, d.id);
        picker->selectItem(d); // the selected row again
        QVERIFY(!picker->selectedItem());
        QVERIFY(picker->confirmTitle().isEmpty());
        picker->selectItem(a);
        picker->selectItem(picker->items().back()); // "New folder" keeps the selection
        QCOMPARE(picker->selectedItem()->id, a.id);
        QVERIFY(picker->isShowingFolderCreationAlert());
        QCOMPARE(picker->lastSelectedNewFolderURL(), std::optional<QUrl>(picker->items().back().associatedElement));
        // The tree model marks the selection.
        auto* tree = picker->tree();
        // Only top-level rows are scanned. The flag ends up true when a row flagged as selected is
        // named A.
        bool marked = false;
        for (int r = 0; r < tree->rowCount(); ++r) {
            const QModelIndex index = tree->index(r, 0);
            if (tree->data(index, FolderTreeModel::IsSelectedRole).toBool())
                marked = tree->data(index, FolderTreeModel::NameRole).toString() == "A";
        }
        QVERIFY(marked);
    }

    // A selection change keeps the tree model's rows (a view keeps its open branches); a new
    // folder changes the tree's shape and resets it.
    void treeModelUpdatesInPlace()
    {
        // The spies count resets and in-place changes separately, which separates keeping rows
        // from rebuilding the tree. The lookup checks show that an unknown id or key gives an
        // invalid index and that the root index maps to id 0.
        Library& lib = *m_library;
        auto picker = move({ lib.file("top.pdf") });
        auto* tree = qobject_cast<FolderTreeModel*>(picker->tree());
        QVERIFY(tree);
        QSignalSpy resets(tree, &QAbstractItemModel::modelReset);
        QSignalSpy changes(tree, &QAbstractItemModel::dataChanged);
        const auto c = row(*picker, lib.folder("A/B/C"));
        const QModelIndex cIndex = tree->indexOfId(c.id);
        QCOMPARE(tree->data(cIndex, FolderTreeModel::NameRole).toString(), QString("C"));
        QCOMPARE(tree->data(tree->parent(cIndex), FolderTreeModel::NameRole).toString(), QString("B"));
        QVERIFY(!tree->indexOfId(-1).isValid());
        QCOMPARE(tree->idAt(cIndex), c.id);
        QCOMPARE(tree->idAt(QModelIndex()), qint64(0));
        QCOMPARE(tree->indexOfKey(tree->keyAt(cIndex)), cIndex);
        QVERIFY(!tree->indexOfKey(QString("x")).isValid());

        // A selection only emits dataChanged, so indexes taken before it, such as cIndex, stay
        // usable.
        picker->selectItemAt(cIndex); // as the sheet does
        QCOMPARE(picker->selectedItem()->id, c.id);
        QCOMPARE(resets.count(), 0);
        QVERIFY(changes.count() > 0);
        QVERIFY(tree->data(cIndex, FolderTreeModel::IsSelectedRole).toBool());
        // Choosing C again toggles it off, and the flag at the same index clears.
        picker->selectItem(c);
        QVERIFY(!tree->data(cIndex, FolderTreeModel::IsSelectedRole).toBool());
        // A row that cannot be chosen is not chosen through its index either.
        picker->selectItemAt(tree->indexOfId(picker->items().front().id)); // the root holds top.pdf
        // Selection was already cleared at this point, so this shows that the marked root did not
        // become selected.
        QVERIFY(!picker->selectedItem());

        // After "New folder" inside D is tapped, createFolder makes D/E. The tree is then rebuilt
        // with exactly one reset, and the new folder is reachable by its id.
        picker->selectItem(row(*picker, lib.folder("D")).children->back()); // "New folder" inside D
        picker->createFolder(QString("E"));
        QCOMPARE(resets.count(), 1);
        const QModelIndex e = tree->indexOfId(row(*picker, lib.folder("D/E")).id);
        QCOMPARE(tree->data(e, FolderTreeModel::NameRole).toString(), QString("E"));
    }

    void newFolder()
    {
        Library& lib = *m_library;
        // createFolder does nothing until a "New folder" row has been tapped. "B" already exists
        // inside A, so that attempt raises createFolderError.
        auto picker = move({ lib.file("top.pdf") });
        const auto d = row(*picker, lib.folder("D"));
        picker->selectItem(d);
        picker->createFolder(QString("ignored")); // no "New folder" row tapped yet
        QVERIFY(!lib.exists("ignored"));
        const auto a = row(*picker, lib.folder("A"));
        picker->selectItem(a.children->back()); // "New folder" inside A
        picker->createFolder(QString("B"));
        QCOMPARE(picker->alertStyle()->kind(), AlertStyle::Kind::createFolderError);
        picker->createFolder(std::nullopt);
        picker->createFolder(QString(" Aa\n")); // trimmed, as a rename trims
        QVERIFY(lib.exists("A/Aa"));
        // The new folder Aa is listed with its own "New folder" child, before B.
        QCOMPARE(describe(*picker).mid(1, 4), QStringList({ "A", "  Aa", "    New folder", "  B" }));
        // Creating a folder does not move the selection away from D.
        QCOMPARE(picker->selectedItem()->id, d.id);
        // Only the successful creation is reported; the ignored, clashing and empty attempts
        // report nothing.
        QCOMPARE(lib.events(), QStringList({ "Folder_Create" }));
        QCOMPARE(lib.parameters("Folder_Create"), view());
    }

    // A failed item does not stop the others; the sheet stays with the error.
    void confirmWithAFailure()
    {
        // top.pdf still moves although inside.pdf fails. The picker stays open, the callback is
        // not called, and no event is reported, not even for the move that succeeded.
        Library& lib = *m_library;
        lib.pdf("inside.pdf"); // clashes with D/inside.pdf
        bool succeeded = false;
        auto picker = move({ lib.file("top.pdf"), lib.file("inside.pdf") }, [&] { succeeded = true; });
        picker->confirmDestination(row(*picker, lib.folder("D")));
        QVERIFY(lib.exists("D/top.pdf"));
        QVERIFY(lib.exists("inside.pdf"));
        QCOMPARE(picker->alertStyle()->kind(), AlertStyle::Kind::moveToError);
        QVERIFY(!picker->shouldDismiss());
        QVERIFY(!succeeded);
        QVERIFY(lib.events().isEmpty());
        // A "New folder" row is no folder.
        picker->setAlertStyle(std::nullopt);
        // Confirming the "New folder" row is treated as a failed move.
        picker->confirmDestination(picker->items().back());
        QCOMPARE(picker->alertStyle()->kind(), AlertStyle::Kind::moveToError);
    }

    void confirmMovesAFolder()
    {
        // The sink collects every listing the manager publishes. It is cleared right after
        // subscribing, so only deliveries caused by the move are counted. The token keeps the
        // subscription alive for the rest of the test.
        Library& lib = *m_library;
        bool succeeded = false;
        std::vector<std::vector<QUrl>> sent;
        auto token = lib.manager->availableURLsPublisher().sink([&](const std::vector<QUrl>& v) { sent.push_back(v); });
        sent.clear();
        auto picker = move({ lib.folder("A/B") }, [&] { succeeded = true; });
        picker->confirmDestination(row(*picker, lib.folder("D")));
        QVERIFY(lib.exists("D/B/C"));
        QVERIFY(picker->shouldDismiss());
        QVERIFY(succeeded);
        QCOMPARE(lib.events(), QStringList({ "Folder_MoveTo" }));
        QCOMPARE(lib.parameters("Folder_MoveTo"), view());
        QVERIFY(!sent.empty());
        // After the move the root holds A, D and top.pdf, which gives the expected size of 3.
        QCOMPARE(sent.back().size(), std::size_t(3)); // the user root's listing
    }

    void copy()
    {
        // The copy picker is built directly, without the model tester. It marks D just as a move
        // would, because inside.pdf already sits there, but confirming D still copies the file
        // under a numbered name and reports File_MoveTo_Out.
        Library& lib = *m_library;
        CopyToFolderSelectionListViewModel picker({ lib.file("D/inside.pdf") }, lib.services());
        QCOMPARE(picker.title(), QString("Copy"));
        QVERIFY(!row(picker, lib.folder("D")).isValid); // moving there is not possible...
        picker.confirmDestination(row(picker, lib.folder("D"))); // ...but a copy takes a numbered name
        QVERIFY(lib.exists("D/inside (2).pdf"));
        QVERIFY(picker.shouldDismiss());
        QCOMPARE(lib.events(), QStringList({ "File_MoveTo_Out" }));

        // Copying an archive fails with moveToError, and nothing is written into D.
        lib.write("a.zip", "x");
        CopyToFolderSelectionListViewModel archive({ lib.file("a.zip") }, lib.services());
        archive.confirmDestination(row(archive, lib.folder("D")));
        QCOMPARE(archive.alertStyle()->kind(), AlertStyle::Kind::moveToError);
        QVERIFY(!lib.exists("D/a.zip"));
    }
};

QTEST_MAIN(FolderPickerTest)
#include "test_folderpicker.moc"
