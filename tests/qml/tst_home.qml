import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Browser
import "ZipFixture.js" as Zip

// The home screen over a real home view-model: the root documents screen in its navigation
// stack, the settings entry, the confirmations, and the import overlay that holds the screen.
TestCase {
    id: testCase
    name: "HomeScreen"
    when: windowShown
    visible: true
    width: 390
    height: 844

    ViewControllerProvider {
        id: provider
        viewController: QtObject { }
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

    function makeHome() {
        const vm = library.homeViewModel()
        verify(vm)
        const home = createTemporaryObject(homeComponent, testCase, {
            homeViewModel: vm, viewControllerProvider: provider, destination: "",
            width: testCase.width, height: testCase.height
        })
        verify(home)
        tryCompare(home.stack, "busy", false)
        wait(100)
        return home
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

    function cell(root, name) {
        const found = child(root, "cell_" + name)
        tryVerify(() => found.width > 0 && found.height > 0)
        return found
    }

    function test_settingsAndImportGoneWhileSelecting() {
        verify(library.addPdf("a.pdf"))
        const home = makeHome()
        const root = home.stack.currentItem
        const settings = child(root, "settingsButton")
        const importButton = child(root, "importButton")
        verify(settings.visible)
        compare(settings.Accessible.name, "Settings")
        verify(importButton.visible)

        home.homeViewModel.enterSelectionMode()
        tryCompare(settings, "visible", false)
        verify(!importButton.visible)

        mouseClick(child(root, "doneButton"))
        tryCompare(settings, "visible", true)
        verify(importButton.visible)
    }

    function test_settingsOpens() {
        const home = makeHome()
        mouseClick(child(home.stack.currentItem, "settingsButton"))
        const cover = child(home, "settingsCover")
        tryCompare(cover, "opened", true)
        verify(library.events().indexOf("Home_Tap_Settings") >= 0)
        cover.close()
        tryCompare(cover, "visible", false)
    }

    function test_settingsOnlyOnTheRoot() {
        verify(library.addPdf("Folder/a.pdf"))
        const home = makeHome()
        mouseClick(cell(home.stack.currentItem, "Folder"))
        tryCompare(home.stack, "depth", 2)
        tryCompare(home.stack, "busy", false)
        const sub = home.stack.currentItem
        compare(sub.title, "Folder")
        compare(child(sub, "settingsButton").visible, false)
        verify(child(sub, "backButton").visible)
    }

    function test_confirmations_data() {
        return [
            { tag: "completed", flag: "isDecompressToastShowing", toast: "completedToast", shown: "shown", text: "Completed" },
            { tag: "copied", flag: "isCopiedToastShowing", toast: "copiedToast", shown: "shown", text: "Copied" },
            { tag: "deleted", flag: "isDeletedToastShowing", toast: "deletedPopup", shown: "presented", text: "Deleted" },
            { tag: "moved", flag: "isMovedToastShowing", toast: "movedPopup", shown: "presented", text: "Moved" },
        ]
    }

    function test_confirmations(data) {
        const home = makeHome()
        const toast = child(home, data.toast)
        compare(toast[data.shown], false)
        home.homeViewModel[data.flag] = true
        tryCompare(toast, data.shown, true)
        compare(toast.text, data.text)
        // It goes by itself and lowers the flag.
        tryCompare(home.homeViewModel, data.flag, false, 5000)
        compare(toast[data.shown], false)
    }

    function test_completedToastAfterExtraction() {
        verify(library.addFile("Report.zip", Zip.stored([{ name: "a.pdf", text: Zip.onePagePdf() }])))
        const home = makeHome()
        mouseClick(cell(home.stack.currentItem, "Report.zip"))
        tryCompare(child(home, "completedToast"), "shown", true, 10000)
        tryVerify(() => library.exists("Report/a.pdf"))
    }

    function test_importHoldsTheScreen() {
        // A document outside the library, imported into its root.
        verify(library.addPdf("../outside.pdf", 3))
        const home = makeHome()
        const overlay = child(home, "importOverlay")
        verify(home.stack.enabled)
        home.homeViewModel.importFile(library.fileUrl("../outside.pdf"))
        tryCompare(home.homeViewModel, "isImportAnimationShowing", true)
        compare(home.stack.enabled, false)
        compare(overlay.active, true)
        tryCompare(home.homeViewModel, "isImportAnimationShowing", false, 10000)
        compare(home.stack.enabled, true)
        compare(overlay.active, false)
        verify(library.exists("outside.pdf"))
        verify(cell(home.stack.currentItem, "outside").visible)
    }
}
