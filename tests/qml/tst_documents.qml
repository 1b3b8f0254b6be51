import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Ui
import Sheaf.Browser

// The documents screen over real view-models of a temporary library: its bars by mode, its
// bodies, the Recently deleted entry, the grid, navigation and the keyboard.
TestCase {
    id: testCase
    name: "DocumentsScreen"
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
        id: stackComponent
        NavigationStack { }
    }

    function init() {
        library.reset()
        // The layout is a shared preference: every test starts from the list.
        const vm = library.documentsViewModel("")
        vm.setGrid(false)
        vm.setSortedByDate(false)
    }

    function screenFor(folder, size) {
        const vm = library.documentsViewModel(folder)
        verify(vm, "view-model for '" + folder + "'")
        const screen = createTemporaryObject(screenComponent, testCase, {
            viewModel: vm, viewControllerProvider: provider,
            width: size ? size.width : testCase.width, height: size ? size.height : testCase.height
        })
        verify(screen)
        // The layout change re-lists the folder on the next turns: cells are made again.
        wait(100)
        return screen
    }

    function stackFor(folder) {
        const stack = createTemporaryObject(stackComponent, testCase, { width: testCase.width, height: testCase.height })
        stack.push(screenComponent, { viewModel: library.documentsViewModel(folder), viewControllerProvider: provider,
                                      documentScreen: "qrc:/Sheaf/Viewer/qml/ViewerScreen.qml" })
        tryCompare(stack, "busy", false)
        return stack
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

    function clickMenuEntry(button, entryName) {
        mouseClick(button)
        tryCompare(button.menu, "opened", true)
        const entry = child(button.menu, entryName)
        mouseClick(entry)
        tryCompare(button.menu, "visible", false)
    }

    function deleteToRecentlyDeleted(name) {
        const vm = library.documentsViewModel("")
        for (let i = 0; i < vm.items.count; ++i) {
            if (vm.items.cellAt(i).name === name) {
                vm.items.cellAt(i).moveToRecentlyDeleted()
                return
            }
        }
        fail("no item " + name)
    }

    // MARK: - Bars by mode

    function test_barsSwapWithSelectionMode() {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("b.pdf"))
        const screen = screenFor("")
        const preferences = child(screen, "preferencesButton")
        const done = child(screen, "doneButton")
        const importButton = child(screen, "importButton")
        const selectionBar = child(screen, "selectionBar")
        tryCompare(screen.viewModel.items, "count", 2)

        const normal = () => preferences.visible && importButton.visible && !done.visible && !selectionBar.visible
        verify(normal())

        clickMenuEntry(preferences, "selectEntry")
        tryCompare(screen.viewModel, "isEditing", true)
        verify(!preferences.visible)
        verify(!importButton.visible, "the Import control is gone while selecting")
        verify(done.visible)
        verify(selectionBar.visible)
        compare(done.Accessible.name, "Done")

        mouseClick(cell(screen, "a"))
        compare(screen.viewModel.selection.length, 1)
        mouseClick(done)
        tryCompare(screen.viewModel, "isEditing", false)
        compare(screen.viewModel.selection.length, 0, "Done empties the selection")
        verify(normal())
    }

    function test_selectEntry_data() {
        return [
            { tag: "empty library", folder: "", pdfs: [], folders: [], enabled: false },
            { tag: "empty subfolder", folder: "Sub", pdfs: [], folders: ["Sub"], enabled: false },
            { tag: "one document", folder: "", pdfs: ["a.pdf"], folders: [], enabled: true },
            { tag: "one folder", folder: "", pdfs: [], folders: ["F"], enabled: true },
        ]
    }

    function test_selectEntry(data) {
        data.folders.forEach((f) => verify(library.addFolder(f)))
        data.pdfs.forEach((p) => verify(library.addPdf(p)))
        const screen = screenFor(data.folder)
        const preferences = child(screen, "preferencesButton")
        mouseClick(preferences)
        tryCompare(preferences.menu, "opened", true)
        const select = child(preferences.menu, "selectEntry")
        compare(select.enabled, data.enabled)
        compare(select.text, "Select")
        mouseClick(select)
        compare(screen.viewModel.isEditing, data.enabled)
    }

    function test_selectionCount_data() {
        return [
            { tag: "none", taps: [], label: "Select items", enabled: false },
            { tag: "one", taps: ["a"], label: "1 Item selected", enabled: true },
            { tag: "three", taps: ["a", "b", "F"], label: "3 Items selected", enabled: true },
            { tag: "tapped twice", taps: ["a", "b", "a"], label: "1 Item selected", enabled: true },
        ]
    }

    function test_selectionCount(data) {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("b.pdf"))
        verify(library.addFolder("F"))
        const screen = screenFor("")
        tryCompare(screen.viewModel.items, "count", 3)
        screen.viewModel.enterSelectionMode()
        data.taps.forEach((name) => mouseClick(cell(screen, name)))
        compare(child(screen, "selectionCountLabel").text, data.label)
        compare(child(screen, "moveButton").enabled, data.enabled)
        compare(child(screen, "trashButton").enabled, data.enabled)
    }

    // MARK: - Bodies

    function test_bodies_data() {
        return [
            { tag: "empty folder", pdfs: [], search: "", body: "documentsEmpty", title: "No Documents",
              subtitle: "Import a file or photo to make changes." },
            { tag: "search without match", pdfs: ["alpha.pdf"], search: "zz", body: "noResults", title: "No Results Found" },
            { tag: "search with match", pdfs: ["alpha.pdf", "beta.pdf"], search: "ALP", body: "documentsList", shown: ["alpha"] },
            { tag: "no search", pdfs: ["alpha.pdf", "beta.pdf"], search: "", body: "documentsList", shown: ["alpha", "beta"] },
        ]
    }

    function test_bodies(data) {
        data.pdfs.forEach((p) => verify(library.addPdf(p)))
        const screen = screenFor("")
        const field = screen.searchField
        if (data.search.length > 0) {
            field.forceActiveFocus()
            typeText(data.search)
            compare(screen.viewModel.searchText, data.search)
        }
        const body = child(screen, data.body)
        verify(body.visible)
        if (data.title) {
            compare(child(body, "emptyTitle").text, data.title)
            if (data.subtitle)
                compare(child(body, "emptySubtitle").text, data.subtitle)
        }
        if (data.shown) {
            compare(body.count, data.shown.length)
            data.shown.forEach((name) => verify(cell(screen, name).visible))
        }
        // Clearing the search brings every item back.
        if (data.search.length > 0) {
            mouseClick(child(screen, "clearSearchButton"))
            compare(screen.viewModel.searchText, "")
            tryCompare(child(screen, "documentsList"), "count", data.pdfs.length)
        }
    }

    // MARK: - Recently deleted entry

    function test_recentlyDeletedEntry_data() {
        return [
            { tag: "root list", folder: "", deleted: true, search: "", grid: false, shown: true },
            { tag: "root grid", folder: "", deleted: true, search: "", grid: true, shown: true },
            { tag: "empty root", folder: "", deleted: true, only: true, search: "", grid: false, shown: true },
            { tag: "root while searching", folder: "", deleted: true, search: "a", grid: false, shown: false },
            { tag: "nothing deleted", folder: "", deleted: false, search: "", grid: false, shown: false },
            { tag: "subfolder", folder: "Sub", deleted: true, search: "", grid: false, shown: false },
            { tag: "subfolder grid", folder: "Sub", deleted: true, search: "", grid: true, shown: false },
        ]
    }

    function test_recentlyDeletedEntry(data) {
        verify(library.addPdf("gone.pdf"))
        if (!data.only) {
            verify(library.addPdf("a.pdf"))
            verify(library.addPdf("Sub/inner.pdf"))
        }
        if (data.deleted) {
            deleteToRecentlyDeleted("gone")
            verify(library.existsInRecentlyDeleted("gone.pdf"))
        }
        library.documentsViewModel("").setGrid(data.grid)
        const screen = screenFor(data.folder)
        if (data.search.length > 0) {
            screen.searchField.forceActiveFocus()
            typeText(data.search)
        }
        wait(50)
        const entry = findChild(screen, "recentlyDeletedEntry")
        compare(entry !== null && entry.visible, data.shown)
        if (data.shown) {
            compare(entry.Accessible.name, "Recently deleted")
            compare(child(entry, "recentlyDeletedCount").text, "1")
        }
    }

    function test_recentlyDeletedEntryFollowsTheLastCell_data() {
        return [
            { tag: "room in the last row", items: 2, column: 2, row: 0 },
            { tag: "a new row", items: 3, column: 0, row: 1 },
        ]
    }

    function test_recentlyDeletedEntryFollowsTheLastCell(data) {
        verify(library.addPdf("gone.pdf"))
        for (let i = 0; i < data.items; ++i)
            verify(library.addPdf("d" + i + ".pdf"))
        deleteToRecentlyDeleted("gone")
        library.documentsViewModel("").setGrid(true)
        const screen = screenFor("")
        const grid = child(screen, "documentsGrid")
        const entry = child(screen, "recentlyDeletedEntry")
        tryVerify(() => entry.visible && entry.width > 0)
        const first = cell(screen, "d0").mapToItem(grid.contentItem, 0, 0)
        const at = entry.mapToItem(grid.contentItem, 0, 0)
        fuzzyCompare(at.x, first.x + data.column * grid.cellWidth, 1)
        fuzzyCompare(at.y, first.y + data.row * grid.cellHeight, 1)
    }

    // MARK: - Grid

    function test_gridHasThreeColumns_data() {
        return [320, 390, 600, 820, 1180, 1600].map((w) => ({ tag: String(w), width: w }))
    }

    function test_gridHasThreeColumns(data) {
        for (let i = 0; i < 7; ++i)
            verify(library.addPdf("d" + i + ".pdf"))
        library.documentsViewModel("").setGrid(true)
        const screen = screenFor("", Qt.size(data.width, 820))
        const grid = child(screen, "documentsGrid")
        tryCompare(grid, "count", 7)
        const positions = []
        for (let i = 0; i < 7; ++i)
            positions.push(cell(screen, "d" + i).mapToItem(grid.contentItem, 0, 0))
        for (let row = 0; row < 3; ++row) {
            for (let column = 0; column < 3 && row * 3 + column < 7; ++column) {
                const p = positions[row * 3 + column]
                fuzzyCompare(p.x, positions[column].x, 0.5)
                fuzzyCompare(p.y, positions[row * 3].y, 0.5)
                if (column > 0)
                    verify(p.x > positions[row * 3 + column - 1].x)
            }
            if (row > 0)
                verify(positions[row * 3].y > positions[(row - 1) * 3].y)
        }
        // The three columns fill the width.
        verify(grid.cellWidth * 3 <= data.width)
        verify(grid.cellWidth * 3 > data.width - 40)
    }

    // MARK: - Navigation

    function test_navigation_data() {
        return [
            { tag: "folder", tap: "Folder", screen: "documentsScreen", title: "Folder" },
            { tag: "document", tap: "doc", screen: "viewerScreen" },
            { tag: "recently deleted", tap: "", screen: "recentlyDeletedScreen", title: "Recently deleted" },
        ]
    }

    function test_navigation(data) {
        verify(library.addPdf("Folder/inner.pdf"))
        verify(library.addPdf("doc.pdf", 2))
        verify(library.addPdf("gone.pdf"))
        deleteToRecentlyDeleted("gone")
        const stack = stackFor("")
        const root = stack.currentItem
        compare(findChild(root, "backButton").visible, false)
        if (data.tap.length > 0)
            mouseClick(cell(root, data.tap))
        else
            mouseClick(child(root, "recentlyDeletedEntry"))
        tryCompare(stack, "depth", 2)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, data.screen)
        if (data.title)
            compare(stack.currentItem.title, data.title)
        if (data.screen !== "viewerScreen") {
            const back = child(stack.currentItem, "backButton")
            verify(back.visible)
            mouseClick(back)
            tryCompare(stack, "depth", 1)
        }
    }

    function test_subfolderListsItsItems() {
        verify(library.addPdf("Folder/inner.pdf"))
        const stack = stackFor("")
        mouseClick(cell(stack.currentItem, "Folder"))
        tryCompare(stack, "depth", 2)
        const sub = stack.currentItem
        verify(cell(sub, "inner").visible)
        compare(findChild(sub, "recentlyDeletedEntry") === null || !findChild(sub, "recentlyDeletedEntry").visible, true)
    }

    // MARK: - Keyboard

    function test_findShortcutFocusesSearch() {
        verify(library.addPdf("a.pdf"))
        const screen = screenFor("")
        verify(!screen.searchField.activeFocus)
        keySequence(StandardKey.Find)
        tryCompare(screen.searchField, "activeFocus", true)
    }

    function test_escapeLeavesSelectionMode() {
        verify(library.addPdf("a.pdf"))
        const screen = screenFor("")
        screen.viewModel.enterSelectionMode()
        mouseClick(cell(screen, "a"))
        keyClick(Qt.Key_Escape)
        tryCompare(screen.viewModel, "isEditing", false)
        compare(screen.viewModel.selection.length, 0)
    }

    function test_deleteKeyAsksThenDeletesTheSelection() {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("b.pdf"))
        const screen = screenFor("")
        screen.viewModel.enterSelectionMode()
        mouseClick(cell(screen, "a"))
        keyClick(Qt.Key_Delete)
        const alertLoader = child(screen.presenter, "alertLoader")
        tryVerify(() => alertLoader.item !== null && alertLoader.item.opened)
        compare(alertLoader.item.title, "Delete file")
        verify(library.exists("a.pdf"), "nothing is deleted before the confirmation")
        mouseClick(popupChild(alertLoader.item, "alertButton1"))
        tryVerify(() => library.existsInRecentlyDeleted("a.pdf"))
        verify(library.exists("b.pdf"))
        tryVerify(() => !screen.viewModel.hasAlert)
        tryCompare(screen.viewModel.items, "count", 1)
    }

    // An alert closes with the selection it belongs to: Escape answers the alert (Cancel) and
    // leaves the selection as it was; ending the selection under it closes it unanswered.
    function test_deleteConfirmationBelongsToTheSelection_data() {
        return [
            { tag: "escape", end: "escape", editing: true },
            { tag: "selection ended", end: "exit", editing: false },
        ]
    }

    function test_deleteConfirmationBelongsToTheSelection(data) {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("b.pdf"))
        const screen = screenFor("")
        screen.viewModel.enterSelectionMode()
        mouseClick(cell(screen, "a"))
        keyClick(Qt.Key_Delete)
        const alertLoader = child(screen.presenter, "alertLoader")
        tryVerify(() => alertLoader.item !== null && alertLoader.item.opened)
        if (data.end === "escape")
            keyClick(Qt.Key_Escape)
        else
            screen.viewModel.exitSelectionMode()
        tryVerify(() => alertLoader.item === null, 3000, "the alert closes")
        tryVerify(() => !screen.viewModel.hasAlert)
        compare(screen.viewModel.isEditing, data.editing)
        compare(screen.viewModel.selection.length, data.editing ? 1 : 0)
        verify(library.exists("a.pdf"), "nothing is deleted unanswered")
        // The next request asks again, and its Delete deletes.
        if (!data.editing) {
            screen.viewModel.enterSelectionMode()
            mouseClick(cell(screen, "a"))
        }
        keyClick(Qt.Key_Delete)
        tryVerify(() => alertLoader.item !== null && alertLoader.item.opened)
        mouseClick(popupChild(alertLoader.item, "alertButton1"))
        tryVerify(() => library.existsInRecentlyDeleted("a.pdf"))
    }

    // Escape in the search field empties it; a second Escape leaves the field.
    function test_escapeClearsTheSearchThenLeaves() {
        verify(library.addPdf("alpha.pdf"))
        verify(library.addPdf("beta.pdf"))
        const screen = screenFor("")
        const field = screen.searchField
        field.forceActiveFocus()
        typeText("alp")
        compare(screen.viewModel.searchText, "alp")
        keyClick(Qt.Key_Escape)
        compare(field.text, "")
        compare(screen.viewModel.searchText, "")
        verify(field.activeFocus, "the first Escape stays in the field")
        tryCompare(child(screen, "documentsList"), "count", 2)
        keyClick(Qt.Key_Escape)
        verify(!field.activeFocus, "the second Escape leaves it")
    }

    function test_ctrlASelectsEveryItem() {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("b.pdf"))
        verify(library.addFolder("F"))
        const screen = screenFor("")
        tryCompare(screen.viewModel.items, "count", 3)
        keySequence(StandardKey.SelectAll)
        compare(screen.viewModel.selection.length, 0, "nothing is selected outside selection mode")
        screen.viewModel.enterSelectionMode()
        mouseClick(cell(screen, "a"))
        keySequence(StandardKey.SelectAll)
        compare(screen.viewModel.selection.length, 3)
        compare(child(screen, "selectionCountLabel").text, "3 Items selected")
        // In the search field it selects the field's text, not the items.
        screen.viewModel.exitSelectionMode()
        screen.viewModel.enterSelectionMode()
        screen.searchField.forceActiveFocus()
        typeText("a")
        keySequence(StandardKey.SelectAll)
        compare(screen.viewModel.selection.length, 0)
    }

    function test_tabReachesTheSearchField() {
        verify(library.addPdf("a.pdf"))
        const stack = stackFor("")
        const screen = stack.currentItem
        const list = child(screen, "documentsList")
        list.forceActiveFocus()
        for (let i = 0; i < 8 && !screen.searchField.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(screen.searchField.activeFocus, "Tab reaches the search field")
        typeText("zz")
        compare(screen.viewModel.searchText, "zz")
    }

    // The keyboard acts on the focused item outside selection mode too.
    // The list reached with Tab has a focused item at once; arrows move it.
    function test_keysOnTheFocusedItem_data() {
        const rows = []
        for (const grid of [false, true]) {
            const layout = grid ? "grid, " : "list, "
            rows.push({ tag: layout + "Delete after Tab", grid: grid, downs: 0, key: Qt.Key_Delete, item: "a" })
            rows.push({ tag: layout + "F2 after Tab", grid: grid, downs: 0, key: Qt.Key_F2, item: "a" })
            rows.push({ tag: layout + "Delete on the next item", grid: grid, downs: 1, key: Qt.Key_Delete, item: "b" })
        }
        return rows
    }

    function test_keysOnTheFocusedItem(data) {
        verify(library.addPdf("a.pdf"))
        verify(library.addPdf("b.pdf"))
        verify(library.addPdf("c.pdf"))
        verify(library.addPdf("d.pdf"))
        library.documentsViewModel("").setGrid(data.grid)
        const screen = screenFor("")
        const view = child(screen, data.grid ? "documentsGrid" : "documentsList")
        tryCompare(view, "count", 4)
        screen.searchField.forceActiveFocus()
        for (let i = 0; i < 8 && !view.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(view.activeFocus, "Tab reaches the items")
        compare(view.currentIndex, 0, "the first item has the focus")
        for (let i = 0; i < data.downs; ++i)
            keyClick(data.grid ? Qt.Key_Right : Qt.Key_Down)
        keyClick(data.key)
        const isDelete = data.key === Qt.Key_Delete
        const loader = child(screen.presenter, isDelete ? "alertLoader" : "promptLoader")
        tryVerify(() => loader.item !== null && loader.item.opened)
        compare(loader.item.title, isDelete ? "Delete file" : "Rename")
        if (!isDelete) {
            compare(loader.item.text, data.item)
            return
        }
        verify(library.exists(data.item + ".pdf"))
        // The answer goes to that item.
        mouseClick(popupChild(loader.item, "alertButton1"))
        tryVerify(() => library.existsInRecentlyDeleted(data.item + ".pdf"))
        compare(library.exists("c.pdf"), true)
    }

    function test_f2RenamesTheSelectedItem() {
        verify(library.addPdf("a.pdf"))
        const screen = screenFor("")
        screen.viewModel.enterSelectionMode()
        mouseClick(cell(screen, "a"))
        keyClick(Qt.Key_F2)
        const promptLoader = child(screen.presenter, "promptLoader")
        tryVerify(() => promptLoader.item !== null && promptLoader.item.opened)
        compare(promptLoader.item.title, "Rename")
        compare(promptLoader.item.text, "a")
    }

    function test_enterOpensTheCurrentItem() {
        verify(library.addPdf("Folder/inner.pdf"))
        const stack = stackFor("")
        const list = child(stack.currentItem, "documentsList")
        tryCompare(list, "count", 1)
        list.forceActiveFocus()
        list.currentIndex = 0
        keyClick(Qt.Key_Return)
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.title, "Folder")
    }

    // MARK: - Import and folders

    function test_importEntries_data() {
        return [
            { tag: "files", entry: "filesEntry", flag: "showDocumentPicker" },
            { tag: "photo library", entry: "photoLibraryEntry", flag: "showImagePicker" },
        ]
    }

    function test_importEntries(data) {
        const screen = screenFor("")
        const spy = createTemporaryObject(spyComponent, testCase, { target: screen.viewModel, signalName: data.flag + "Changed" })
        const importButton = child(screen, "importButton")
        mouseClick(importButton)
        tryCompare(importButton.menu, "opened", true)
        mouseClick(child(importButton.menu, data.entry))
        // The picker is asked for, presented, and the request lowered again.
        tryCompare(spy, "count", 2)
        compare(screen.viewModel[data.flag], false)
    }

    function test_importWithoutControllerOpensNothing() {
        const screen = screenFor("")
        screen.viewControllerProvider = null
        const spy = createTemporaryObject(spyComponent, testCase, { target: screen.viewModel, signalName: "showDocumentPickerChanged" })
        const importButton = child(screen, "importButton")
        mouseClick(importButton)
        tryCompare(importButton.menu, "opened", true)
        mouseClick(child(importButton.menu, "filesEntry"))
        wait(50)
        compare(spy.count, 0)
    }

    function test_newFolderEntryPromptsAndCreates() {
        const screen = screenFor("")
        clickMenuEntry(child(screen, "preferencesButton"), "newFolderEntry")
        const promptLoader = child(screen.presenter, "promptLoader")
        tryVerify(() => promptLoader.item !== null && promptLoader.item.opened)
        compare(promptLoader.item.title, "New folder")
        const field = popupChild(promptLoader.item, "promptField")
        field.forceActiveFocus()
        typeText("Invoices")
        mouseClick(popupChild(promptLoader.item, "promptAcceptButton"))
        tryVerify(() => library.exists("Invoices"))
        tryCompare(screen.viewModel, "isShowingFolderCreationAlert", false)
        verify(cell(screen, "Invoices").visible)
    }

    function test_layoutAndSortEntries() {
        verify(library.addPdf("b.pdf"))
        verify(library.addPdf("a.pdf"))
        const screen = screenFor("")
        clickMenuEntry(child(screen, "preferencesButton"), "gridEntry")
        tryCompare(screen.viewModel, "isGrid", true)
        verify(child(screen, "documentsGrid").visible)
        clickMenuEntry(child(screen, "preferencesButton"), "listEntry")
        tryCompare(screen.viewModel, "isGrid", false)
        verify(child(screen, "documentsList").visible)
        clickMenuEntry(child(screen, "preferencesButton"), "dateEntry")
        tryCompare(screen.viewModel, "isSortedByDate", true)
    }

    // MARK: - Navigation stack and scroll bar

    function test_stackPopsToTheRootAndFinishesASlide() {
        const stack = createTemporaryObject(stackComponent, testCase, { width: testCase.width, height: testCase.height })
        stack.forceActiveFocus()
        const root = stack.push(screenComponent, { viewModel: library.documentsViewModel(""), viewControllerProvider: provider })
        compare(root.stackIndex, 0)
        compare(root.navigationStack, stack)
        const second = stack.push(screenComponent, { viewModel: library.documentsViewModel(""), viewControllerProvider: provider })
        verify(stack.busy)
        // A push during the slide ends it first: the screen it covered rests hidden, in place.
        const third = stack.push(screenComponent, { viewModel: library.documentsViewModel(""), viewControllerProvider: provider })
        compare(root.x, 0)
        compare(root.visible, false)
        compare(third.stackIndex, 2)
        compare(stack.depth, 3)
        verify(!root.isTopScreen)
        tryCompare(stack, "busy", false)
        compare(second.visible, false)
        compare(second.x, 0)
        verify(third.isTopScreen)
        // The keyboard goes with the top screen.
        verify(third.activeFocus)
        verify(!root.activeFocus)

        compare(stack.children.length, 3)
        stack.pop(null)
        compare(stack.depth, 1)
        compare(stack.currentItem, root)
        verify(root.visible)
        tryCompare(stack, "busy", false)
        // The popped screens are destroyed.
        tryVerify(() => stack.children.length === 1)
        compare(root.x, 0)
        verify(root.isTopScreen)
        verify(root.activeFocus)
        compare(stack.pop(), null, "the first screen stays")
    }

    function test_scrollMarkerDragsTheList() {
        for (let i = 0; i < 30; ++i)
            verify(library.addFolder("f" + (i < 10 ? "0" : "") + i))
        const screen = screenFor("")
        const list = child(screen, "documentsList")
        tryCompare(list, "count", 30)
        const marker = child(list, "scrollMarker")
        compare(marker.parent, list, "on the view, not in its content")
        verify(marker.visible)
        mousePress(marker, marker.width / 2, 2)
        mouseMove(marker, marker.width / 2, marker.height - 2, -1, Qt.LeftButton)
        mouseRelease(marker, marker.width / 2, marker.height - 2)
        tryVerify(() => list.atYEnd)
        compare(marker.mapToItem(list, 0, 0).y, 2, "it stays at the view's edge while the list scrolls")
    }

    Component {
        id: spyComponent
        SignalSpy { }
    }
}
