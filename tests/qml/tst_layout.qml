import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Ui
import Sheaf.Browser

// How the browser screens lay out as the window changes and the list changes under them: the
// bodies follow the width at once, the grouped list keeps its rounded ends on its first and last
// rows, and the confirmations cover no title or control.
TestCase {
    id: testCase
    name: "BrowserLayout"
    when: windowShown
    visible: true
    width: 1200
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
    Component {
        id: stackComponent
        NavigationStack { }
    }
    Component {
        id: homeComponent
        HomeScreen { }
    }

    function init() {
        library.reset()
        const vm = library.documentsViewModel("")
        vm.setGrid(false)
        vm.setSortedByDate(false)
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

    // MARK: - Width

    function test_bodiesFollowTheWidth_data() {
        return [
            { tag: "documents list", deleted: false, grid: false },
            { tag: "documents grid", deleted: false, grid: true },
            { tag: "recently deleted list", deleted: true, grid: false },
            { tag: "recently deleted grid", deleted: true, grid: true },
        ]
    }

    // Widened and narrowed again, the cells stay inside the screen and centred in it, without a
    // change of layout in between.
    function test_bodiesFollowTheWidth(data) {
        for (const name of ["a", "b", "c", "d"])
            verify(library.addPdf(name + ".pdf"))
        library.documentsViewModel("").setGrid(data.grid)
        let screen
        if (data.deleted) {
            const home = library.documentsViewModel("")
            tryCompare(home.items, "count", 4)
            for (let i = home.items.count - 1; i >= 0; --i)
                home.items.cellAt(i).moveToRecentlyDeleted()
            screen = createTemporaryObject(deletedComponent, testCase, {
                viewModel: library.recentlyDeletedViewModel(), width: 390, height: 844 })
        } else {
            screen = createTemporaryObject(screenComponent, testCase, {
                viewModel: library.documentsViewModel(""), viewControllerProvider: provider, width: 390, height: 844 })
        }
        verify(screen)
        wait(100)
        for (const width of [390, 1200, 390, 820, 320]) {
            screen.width = width
            // One frame, no waiting for a re-layout that only a change of layout would bring.
            waitForRendering(screen)
            const first = cell(screen, "a")
            const last = cell(screen, data.grid ? "c" : "a")
            const left = first.mapToItem(screen, 0, 0).x
            const right = last.mapToItem(screen, last.width, 0).x
            verify(left >= 0, width + ": the cells start inside the screen (" + left + ")")
            verify(right <= width, width + ": the cells end inside the screen (" + right + ")")
            fuzzyCompare(left, width - right, 1.5, width + ": centred")
            if (!data.grid && width > 900)
                verify(first.width < width - 200, "a readable column on a wide screen")
            if (!data.grid && width < 500)
                verify(first.width > width - 48, "the whole width on a narrow screen")
        }
    }

    // MARK: - The grouped list's ends

    // The rows' places from top to bottom, with whether each is drawn as the group's first or last.
    function rowEnds(list) {
        const rows = []
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const item = list.contentItem.children[i]
            if (item.cellViewModel !== undefined && item.visible && item.cellViewModel)
                rows.push({ y: item.y, name: item.cellViewModel.name, first: item.isFirst, last: item.isLast })
        }
        rows.sort((a, b) => a.y - b.y)
        return rows
    }

    function verifyEnds(list, count) {
        tryCompare(list, "count", count)
        waitForRendering(list)
        const rows = rowEnds(list)
        compare(rows.length, count)
        for (let i = 0; i < rows.length; ++i) {
            compare(rows[i].first, i === 0, rows[i].name + " is the first row: " + (i === 0))
            compare(rows[i].last, i === rows.length - 1, rows[i].name + " is the last row: " + (i === rows.length - 1))
        }
    }

    function test_listEndsAfterChanges_data() {
        return [
            { tag: "renamed to the end", from: "a", to: "zz" },
            { tag: "renamed to the start", from: "d", to: "0" },
            { tag: "renamed in place", from: "b", to: "bb" },
            { tag: "back from a folder", from: "", to: "" },
        ]
    }

    function test_listEndsAfterChanges(data) {
        for (const name of ["a", "b", "c", "d"])
            verify(library.addPdf(name + ".pdf"))
        verify(library.addPdf("Folder/inner.pdf"))
        const stack = createTemporaryObject(stackComponent, testCase, { width: 390, height: 844 })
        stack.push(screenComponent, { viewModel: library.documentsViewModel(""), viewControllerProvider: provider })
        tryCompare(stack, "busy", false)
        const root = stack.currentItem
        const list = child(root, "documentsList")
        verifyEnds(list, 5)
        if (data.from !== "") {
            cell(root, data.from).cellViewModel.renameTo(data.to)
            tryVerify(() => library.exists(data.to + ".pdf"))
        } else {
            mouseClick(cell(root, "Folder"))
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            stack.pop()
            tryCompare(stack, "busy", false)
        }
        wait(100)
        verifyEnds(list, 5)
    }

    // MARK: - The "…" menu

    // The button's hover tip waits under the pointer where the menu opens: a click puts it away
    // until the pointer leaves, so nothing shows behind the menu.
    function test_menuHasNothingBehindIt() {
        verify(library.addPdf("a.pdf"))
        const screen = createTemporaryObject(screenComponent, testCase, {
            viewModel: library.documentsViewModel(""), viewControllerProvider: provider, width: 390, height: 844 })
        const button = child(screen, "preferencesButton")
        const tip = child(button, "hoverTip")
        mouseMove(button, button.width / 2, button.height / 2)
        tryCompare(tip, "isShowing", true, 3000, "the tip shows while the pointer rests")
        mouseClick(button)
        tryCompare(button.menu, "opened", true)
        wait(tip.delay + 300)
        verify(!tip.isShowing, "no tip behind the open menu")
        keyClick(Qt.Key_Escape)
        tryCompare(button.menu, "visible", false)
        wait(tip.delay + 300)
        verify(!tip.isShowing, "nor after it closes, while the pointer stays")
        mouseMove(screen, 10, screen.height / 2)
        mouseMove(button, button.width / 2, button.height / 2)
        tryCompare(tip, "isShowing", true, 3000, "back once the pointer comes again")
    }

    // MARK: - Confirmations

    function overlaps(a, b) {
        const p = a.mapToItem(null, 0, 0)
        const q = b.mapToItem(null, 0, 0)
        return p.x < q.x + b.width && q.x < p.x + a.width && p.y < q.y + b.height && q.y < p.y + a.height
    }

    function test_confirmationsCoverNoTitleOrControl_data() {
        return [
            { tag: "deleted", popup: "deletedPopup", flag: "isDeletedToastShowing" },
            { tag: "moved", popup: "movedPopup", flag: "isMovedToastShowing" },
        ]
    }

    function test_confirmationsCoverNoTitleOrControl(data) {
        verify(library.addPdf("a.pdf"))
        const home = createTemporaryObject(homeComponent, testCase, {
            homeViewModel: library.homeViewModel(), viewControllerProvider: provider, destination: "",
            width: 390, height: 844 })
        verify(home)
        const root = child(home, "documentsScreen")
        const popup = child(home, data.popup)
        home.homeViewModel[data.flag] = true
        tryCompare(popup, "opacity", 1)
        wait(300) // the drop-in ends
        for (const name of ["titleLabel", "searchField", "preferencesButton", "settingsButton", "importButton", "bottomBar"]) {
            const item = child(root, name)
            verify(!overlaps(popup, item), data.popup + " covers " + name)
        }
        verify(popup.mapToItem(null, 0, 0).y + popup.height <= home.height, "inside the window")
    }
}
