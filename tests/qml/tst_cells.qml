import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Browser
import "ZipFixture.js" as Zip

// Item cells in both layouts over real cell view-models: names, subtitles, pictures, selection
// marks, the extraction's progress, and the action menu with what its entries do.
TestCase {
    id: testCase
    name: "ItemCells"
    when: windowShown
    visible: true
    width: 390
    height: 844

    ViewControllerProvider {
        id: provider
        viewController: QtObject { }
    }
    Component {
        id: screenComponent
        DocumentsScreen { }
    }
    Component {
        id: deletedComponent
        RecentlyDeletedScreen { }
    }

    function init() {
        library.reset()
        const vm = library.documentsViewModel("")
        vm.setGrid(false)
        vm.setSortedByDate(false)
    }

    function screenFor(grid) {
        library.documentsViewModel("").setGrid(grid)
        const screen = createTemporaryObject(screenComponent, testCase, {
            viewModel: library.documentsViewModel(""), viewControllerProvider: provider,
            width: testCase.width, height: testCase.height
        })
        verify(screen)
        // The layout change re-lists the folder on the next turns: cells are made again.
        wait(100)
        return screen
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c)
    }

    // A control inside a popup (an alert, a prompt, a sheet).
    function popupChild(popup, name) {
        let found = null
        tryVerify(() => (found = findChild(popup.contentItem, name)) !== null, 3000, "no " + name)
        return found
    }

    function child(root, name) {
        let found = null
        tryVerify(() => (found = findChild(root, name)) !== null, 3000, "no " + name)
        return found
    }

    function cell(screen, name) {
        const found = child(screen, "cell_" + name)
        tryVerify(() => found.width > 0 && found.height > 0)
        return found
    }

    // MARK: - Contents

    function test_contents_data() {
        const rows = []
        for (const grid of [false, true]) {
            const layout = grid ? "grid " : "list "
            rows.push({ tag: layout + "document", grid: grid, name: "Report", subtitle: "3 Pages", kind: 1 })
            rows.push({ tag: layout + "one-page document", grid: grid, name: "Memo", subtitle: "1 Page", kind: 1 })
            rows.push({ tag: layout + "folder", grid: grid, name: "Folder", subtitle: "1 Document", kind: 0, art: "FolderBlue" })
            rows.push({ tag: layout + "empty folder", grid: grid, name: "Empty", subtitle: "0 Documents", kind: 0, art: "EmptyFolderBlue" })
        }
        return rows
    }

    function test_contents(data) {
        verify(library.addPdf("Report.pdf", 3))
        verify(library.addPdf("Memo.pdf", 1))
        verify(library.addPdf("Folder/inside.pdf"))
        verify(library.addFolder("Empty"))
        const screen = screenFor(data.grid)
        const item = cell(screen, data.name)
        compare(item.isGrid, data.grid)
        compare(child(item, "nameLabel").text, data.name)
        compare(child(item, "subtitleLabel").text, data.subtitle)
        compare(item.Accessible.name, data.name)
        compare(item.cellViewModel.kind, data.kind)
        if (data.art)
            compare(item.cellViewModel.imageName, data.art)
        else
            tryCompare(child(item, "thumbnailImage"), "hasImage", true, 10000)
    }

    // MARK: - Selection marks

    function test_selectionMarks_data() {
        return [
            { tag: "grid", grid: true },
            { tag: "list", grid: false },
        ]
    }

    function test_selectionMarks(data) {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("b.pdf"))
        const screen = screenFor(data.grid)
        const a = cell(screen, "a")
        // Not selecting: a grid cell makes no mark; a list row keeps a transparent mark taking no room.
        if (data.grid) {
            compare(findChild(a, "selectionMark"), null)
        } else {
            const hidden = child(a, "selectionMark")
            compare(hidden.opacity, 0)
            verify(hidden.visible)
            compare(hidden.implicitWidth, 0)
        }

        screen.viewModel.enterSelectionMode()
        const mark = child(a, "selectionMark")
        tryCompare(mark, "opacity", 1)
        verify(mark.visible)
        tryCompare(mark, "implicitWidth", 22)
        compare(mark.isSelected, false)

        mouseClick(a)
        compare(mark.isSelected, true)
        compare(a.Accessible.selected, true)
        compare(child(cell(screen, "b"), "selectionMark").isSelected, false)

        screen.viewModel.exitSelectionMode()
        if (data.grid) {
            tryVerify(() => findChild(a, "selectionMark") === null, 3000, "the grid's mark goes once faded")
        } else {
            tryCompare(mark, "opacity", 0)
            compare(mark.isSelected, false)
        }
    }

    // MARK: - Extraction

    function test_extractionShowsItsProgress_data() {
        return [
            { tag: "grid", grid: true },
            { tag: "list", grid: false },
        ]
    }

    function test_extractionShowsItsProgress(data) {
        verify(library.addFile("Report.zip", Zip.stored([{ name: "notes.pdf", text: Zip.onePagePdf() }])))
        const screen = screenFor(data.grid)
        const zip = cell(screen, "Report.zip")
        compare(zip.cellViewModel.imageName, "ZIP")
        mouseClick(zip)
        // The tap starts the extraction: the status line replaces the subtitle at once.
        const label = findChild(zip, "progressLabel")
        verify(label !== null && label.visible)
        verify(["Start", "Decompressing...", "Complete"].indexOf(label.text) >= 0, label.text)
        verify(findChild(zip, "progressBar").visible)
        tryVerify(() => library.exists("Report/notes.pdf"), 10000)
        // A tap on an archive never opens anything.
        compare(screen.viewModel.isEditing, false)
        verify(cell(screen, "Report").visible)
    }

    function test_failedExtractionShowsTheGenericAlert() {
        verify(library.addFixture("zip/la_zip_malformed1.zip", "Broken.zip"))
        const screen = screenFor(false)
        const zip = cell(screen, "Broken.zip")
        mouseClick(zip)
        const alertLoader = child(screen.presenter, "alertLoader")
        tryVerify(() => alertLoader.item !== null && alertLoader.item.opened, 10000)
        compare(alertLoader.item.title, "Error")
        compare(alertLoader.item.message, "Something went wrong, please try again")
        compare(zip.cellViewModel.progress, null, "the progress goes when the extraction fails")
        mouseClick(popupChild(alertLoader.item, "alertButton0"))
        tryVerify(() => zip.cellViewModel === null || !zip.cellViewModel.hasAlert)
    }

    // MARK: - Action menu

    function openMenu(screen, item, how) {
        if (how === "right click") {
            mouseClick(item, item.width / 2, item.height / 2, Qt.RightButton)
        } else {
            mousePress(item, item.width / 2, item.height / 2)
            wait(1100)
            mouseRelease(item, item.width / 2, item.height / 2)
        }
        const menu = screen.presenter.actionMenu
        tryCompare(menu, "opened", true)
        return menu
    }

    function test_actionMenu_data() {
        return [
            { tag: "right click on a list row", grid: false, how: "right click", item: "a" },
            { tag: "long press on a list row", grid: false, how: "long press", item: "a" },
            { tag: "right click on a grid tile", grid: true, how: "right click", item: "F" },
            { tag: "long press on a grid tile", grid: true, how: "long press", item: "a" },
        ]
    }

    function test_actionMenu(data) {
        verify(library.addPdf("a.pdf"))
        verify(library.addFolder("F"))
        const screen = screenFor(data.grid)
        const menu = openMenu(screen, cell(screen, data.item), data.how)
        const titles = []
        const destructive = []
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry && entry.text) {
                titles.push(entry.text)
                destructive.push(entry.destructive)
                compare(entry.Accessible.name, entry.text)
            }
        }
        compare(titles, ["Share", "Duplicate", "Rename", "Move...", "Delete"])
        compare(destructive, [false, false, false, false, true])
        menu.close()
        tryCompare(menu, "visible", false)
        compare(screen.viewModel.isEditing, false, "the menu is not a tap")
    }

    function chooseEntry(screen, name, title) {
        const menu = openMenu(screen, cell(screen, name), "right click")
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).text === title) {
                mouseClick(menu.itemAt(i))
                tryCompare(menu, "visible", false)
                return
            }
        }
        fail("no entry " + title)
    }

    function test_duplicate() {
        verify(library.addPdf("a.pdf", 2))
        const screen = screenFor(false)
        chooseEntry(screen, "a", "Duplicate")
        tryCompare(screen.viewModel.items, "count", 2)
        verify(library.exists("a.pdf"))
    }

    function test_deleteAsksFirst_data() {
        return [
            { tag: "cancel", button: "Cancel", deleted: false },
            { tag: "delete", button: "Delete", deleted: true },
        ]
    }

    function test_deleteAsksFirst(data) {
        verify(library.addPdf("a.pdf"))
        const screen = screenFor(false)
        const a = cell(screen, "a")
        const cellViewModel = a.cellViewModel
        chooseEntry(screen, "a", "Delete")
        const alertLoader = child(screen.presenter, "alertLoader")
        tryVerify(() => alertLoader.item !== null && alertLoader.item.opened)
        compare(alertLoader.item.title, "Delete file")
        const titles = alertLoader.item.buttonTitles
        compare(titles.length, 2)
        mouseClick(popupChild(alertLoader.item, "alertButton" + titles.indexOf(data.button)))
        tryVerify(() => library.existsInRecentlyDeleted("a.pdf") === data.deleted)
        compare(library.exists("a.pdf"), !data.deleted)
        tryVerify(() => alertLoader.item === null)
        if (!data.deleted)
            compare(cellViewModel.hasAlert, false, "closing the alert clears it")
    }

    function test_renamePromptRenames() {
        verify(library.addPdf("a.pdf"))
        const screen = screenFor(false)
        chooseEntry(screen, "a", "Rename")
        const promptLoader = child(screen.presenter, "promptLoader")
        tryVerify(() => promptLoader.item !== null && promptLoader.item.opened)
        const prompt = promptLoader.item
        compare(prompt.title, "Rename")
        compare(prompt.text, "a")
        const field = popupChild(prompt, "promptField")
        field.forceActiveFocus()
        field.selectAll()
        typeText("Minutes")
        mouseClick(popupChild(prompt, "promptAcceptButton"))
        tryVerify(() => library.exists("Minutes.pdf"))
        verify(!library.exists("a.pdf"))
        verify(cell(screen, "Minutes").visible)
    }

    function test_sheets_data() {
        return [
            { tag: "share", entry: "Share", sheet: "activitySheet" },
            { tag: "move", entry: "Move...", sheet: "folderPickerSheet" },
        ]
    }

    function test_sheets(data) {
        verify(library.addPdf("a.pdf"))
        const screen = screenFor(false)
        const cellViewModel = cell(screen, "a").cellViewModel
        chooseEntry(screen, "a", data.entry)
        const sheetLoader = child(screen.presenter, "sheetLoader")
        tryVerify(() => sheetLoader.item !== null && sheetLoader.item.opened)
        compare(sheetLoader.item.objectName, data.sheet)
        verify(cellViewModel.currentSheet >= 0)
        sheetLoader.item.close()
        // Closing the sheet clears the cell's sheet, so the entry can be chosen again.
        tryCompare(cellViewModel, "currentSheet", -1)
        tryVerify(() => sheetLoader.item === null)
    }

    // MARK: - Recently deleted

    function test_recentlyDeletedCells() {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("Old/inner.pdf"))
        const root = library.documentsViewModel("")
        for (let i = root.items.count - 1; i >= 0; --i)
            root.items.cellAt(i).moveToRecentlyDeleted()
        verify(library.existsInRecentlyDeleted("a.pdf"))
        const screen = createTemporaryObject(deletedComponent, testCase, {
            viewModel: library.recentlyDeletedViewModel(), width: testCase.width, height: testCase.height
        })
        compare(screen.title, "Recently deleted")
        const a = cell(screen, "a")
        // A document does not open here; "Delete" removes it for good, without asking.
        mouseClick(a)
        compare(findChild(screen, "alertLoader").item, null)
        const menu = openMenu(screen, a, "right click")
        const entry = menu.itemAt(menu.count - 1)
        compare(entry.text, "Delete")
        mouseClick(entry)
        tryVerify(() => !library.existsInRecentlyDeleted("a.pdf"))
        tryCompare(screen.viewModel.items, "count", 1)
    }

    function test_recentlyDeletedBodies_data() {
        return [
            { tag: "empty", deleted: false, search: "", body: "documentsEmpty", title: "No recent files" },
            { tag: "no results", deleted: true, search: "zz", body: "noResults" },
            { tag: "items", deleted: true, search: "", body: "documentsList" },
        ]
    }

    function test_recentlyDeletedBodies(data) {
        verify(library.addPdf("a.pdf"))
        if (data.deleted)
            library.documentsViewModel("").items.cellAt(0).moveToRecentlyDeleted()
        const screen = createTemporaryObject(deletedComponent, testCase, {
            viewModel: library.recentlyDeletedViewModel(), width: testCase.width, height: testCase.height
        })
        const field = child(screen, "searchField")
        compare(field.visible, data.deleted, "the search field only while there are items")
        if (data.search.length > 0) {
            field.forceActiveFocus()
            typeText(data.search)
        }
        const body = child(screen, data.body)
        verify(body.visible)
        if (data.title)
            compare(child(body, "emptyTitle").text, data.title)
    }
}
