import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Browser

// The folder picker sheet over the real move and copy view-models of a temporary library: the
// tree, disabled folders, the check mark, the confirm button, "New folder", failures and closing.
Item {
    id: root
    width: 390
    height: 844

    Component {
        id: sheetComponent
        FolderPickerSheet {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: testCase
        anchors.fill: parent
        name: "FolderPicker"
        when: windowShown

        // The sheet of the running test: it lets go of its view-model before the library (which
        // owns the view-model) starts over.
        property var openedSheet: null

        // top.pdf, A/B/, D/inside.pdf
        function init() {
            wait(0) // the last test's sheet is gone
            library.reset()
            verify(library.addPdf("top.pdf"))
            verify(library.addFolder("A/B"))
            verify(library.addPdf("D/inside.pdf"))
        }

        function findItem(item, name) {
            if (!item || !item.visible)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findItem(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function cleanup() {
            if (openedSheet)
                openedSheet.viewModel = null
            openedSheet = null
        }

        function openSheet(vm) {
            const sheet = createTemporaryObject(sheetComponent, testCase, { viewModel: vm })
            verify(sheet)
            openedSheet = sheet
            sheet.open()
            tryCompare(sheet, "opened", true)
            return sheet
        }
        function findRow(item, name, depth) {
            if (!item || !item.visible)
                return null
            if (item.objectName === "folderRow:" + name && (depth === undefined || item.depth === depth))
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findRow(item.children[i], name, depth)
                if (found)
                    return found
            }
            return null
        }
        // The shown row of that name (at that depth when given).
        function rowOf(sheet, name, depth) {
            let row = null
            tryVerify(() => (row = findRow(sheet.treeView, name, depth)) !== null, 5000, "no row " + name)
            return row
        }
        function tap(sheet, name, depth) {
            mouseClick(rowOf(sheet, name, depth).button)
        }
        function checked(sheet, name) {
            const row = findItem(sheet.treeView, "folderRow:" + name)
            return row !== null && findItem(row, "folderRowCheckmark") !== null
        }
        function confirmButton(sheet) {
            return findItem(sheet.contentItem, "folderPickerConfirm")
        }

        function test_chooseAFolder() {
            const vm = library.moveViewModel(["top.pdf"])
            const sheet = openSheet(vm)
            compare(findItem(sheet.contentItem, "folderPickerTitle").text, "Move...")
            // The document lies in the root: the root row cannot be chosen.
            const rootRow = rowOf(sheet, "Sheaf")
            verify(!rootRow.button.enabled)
            verify(rowOf(sheet, "A").button.enabled)
            compare(rowOf(sheet, "D").subtitle, "1 Document")
            compare(rowOf(sheet, "D").imageName, "FolderBlue")
            compare(rowOf(sheet, "A").imageName, "FolderBlue")
            mouseClick(rootRow.button)
            verify(!vm.hasSelection)
            verify(!confirmButton(sheet))

            tap(sheet, "D")
            tryVerify(() => checked(sheet, "D"))
            verify(!checked(sheet, "A"))
            const confirm = confirmButton(sheet)
            verify(confirm)
            compare(confirm.text, "Move to D")
            verify(confirm.enabled)

            // The chosen row again clears the choice.
            tap(sheet, "D")
            tryVerify(() => !checked(sheet, "D"))
            verify(!confirmButton(sheet))

            // Branches open in place; the check mark follows the choice inside them.
            verify(!findItem(sheet.treeView, "folderRow:B"))
            mouseClick(findItem(rowOf(sheet, "A"), "folderRowDisclosure"))
            tap(sheet, "B")
            tryVerify(() => checked(sheet, "B"))
            compare(confirmButton(sheet).text, "Move to B")
            verify(!checked(sheet, "A"))
            verify(sheet.opened)
        }

        function test_invalidRowsAndTheirChildren() {
            // Moving a folder: it is gone from the tree; its parent cannot be chosen but still
            // opens, and the "New folder" row inside it works.
            const vm = library.moveViewModel(["A/B"])
            const sheet = openSheet(vm)
            const a = rowOf(sheet, "A")
            verify(!a.button.enabled)
            verify(rowOf(sheet, "Sheaf").button.enabled)
            mouseClick(a.button)
            verify(!vm.hasSelection)
            mouseClick(findItem(a, "folderRowDisclosure"))
            rowOf(sheet, "New folder", 1)
            verify(!findRow(sheet.treeView, "B"))
            tap(sheet, "New folder", 1)
            tryCompare(sheet.folderPrompt, "opened", true)
            keyClick("C")
            keyClick(Qt.Key_Return)
            tryVerify(() => library.exists("A/C"))
            verify(rowOf(sheet, "C", 1).button.enabled)
        }

        function test_newFolder() {
            const vm = library.moveViewModel(["top.pdf"])
            const sheet = openSheet(vm)
            tap(sheet, "D")
            mouseClick(findItem(rowOf(sheet, "A"), "folderRowDisclosure"))
            rowOf(sheet, "B")

            // The top level's "New folder" row asks for a name; the choice stays.
            tap(sheet, "New folder", 0)
            const prompt = sheet.folderPrompt
            tryCompare(prompt, "opened", true)
            verify(vm.isShowingFolderCreationAlert)
            verify(checked(sheet, "D"))
            compare(findItem(prompt.contentItem, "promptTitle").text, "New folder")
            compare(prompt.currentText, "")
            const field = findItem(prompt.contentItem, "promptField")
            tryVerify(() => field.activeFocus)
            for (const c of "Invoices")
                keyClick(c)
            mouseClick(findItem(prompt.contentItem, "promptAcceptButton"))
            tryVerify(() => library.exists("Invoices"))
            verify(!vm.isShowingFolderCreationAlert)
            tryCompare(prompt, "visible", false)
            rowOf(sheet, "Invoices")
            // The tree was rebuilt: the open branch is still open, the choice still marked.
            rowOf(sheet, "B")
            tryVerify(() => checked(sheet, "D"))
            compare(confirmButton(sheet).text, "Move to D")
            compare(library.events(), ["Folder_Create"])

            // A name already taken: the error alert; OK closes it and clears the view-model's.
            tap(sheet, "New folder", 0)
            tryCompare(prompt, "opened", true)
            for (const c of "D")
                keyClick(c)
            keyClick(Qt.Key_Return)
            const alert = sheet.alertView
            tryCompare(alert, "opened", true)
            compare(findItem(alert.contentItem, "alertTitle").text, "Error")
            compare(findItem(alert.contentItem, "alertMessage").text, "An item with the same name already exists in this location")
            mouseClick(findItem(alert.contentItem, "alertButton0"))
            tryCompare(alert, "visible", false)
            compare(vm.hasAlert, false)
            verify(sheet.opened)

            // Cancelling the prompt creates nothing.
            tap(sheet, "New folder", 0)
            tryCompare(prompt, "opened", true)
            keyClick("Z")
            mouseClick(findItem(prompt.contentItem, "promptCancelButton"))
            tryCompare(prompt, "visible", false)
            verify(!vm.isShowingFolderCreationAlert)
            verify(!library.exists("Z"))
        }

        function test_moveClosesTheSheet() {
            const vm = library.moveViewModel(["top.pdf"])
            const sheet = openSheet(vm)
            const closed = createTemporaryObject(spyComponent, testCase, { target: sheet, signalName: "closed" })
            tap(sheet, "D")
            mouseClick(confirmButton(sheet))
            tryCompare(closed, "count", 1)
            verify(vm.shouldDismiss)
            verify(library.exists("D/top.pdf"))
            verify(!library.exists("top.pdf"))
            compare(library.events(), ["File_MoveTo_Out"])
        }

        function test_failedMoveKeepsTheSheetOpen() {
            verify(library.addPdf("D/top.pdf"))
            const vm = library.moveViewModel(["top.pdf"])
            const sheet = openSheet(vm)
            tap(sheet, "D")
            mouseClick(confirmButton(sheet))
            tryCompare(sheet.alertView, "opened", true)
            compare(findItem(sheet.alertView.contentItem, "alertMessage").text,
                    "An item with the same name already exists in this location")
            keyClick(Qt.Key_Escape) // acknowledges the alert, not the sheet
            tryCompare(sheet.alertView, "visible", false)
            verify(sheet.opened)
            verify(library.exists("top.pdf"))
        }

        function test_copyToTheRoot() {
            const vm = library.copyViewModel(["D/inside.pdf"])
            const sheet = openSheet(vm)
            compare(findItem(sheet.contentItem, "folderPickerTitle").text, "Copy")
            verify(!rowOf(sheet, "D").button.enabled)
            tap(sheet, "Sheaf")
            tryCompare(confirmButton(sheet), "text", "Copy Sheaf")
            mouseClick(confirmButton(sheet))
            tryCompare(sheet, "visible", false)
            verify(library.exists("inside.pdf"))
            verify(library.exists("D/inside.pdf"))
        }

        function test_closesOnlyThroughItsControls() {
            const vm = library.moveViewModel(["top.pdf"])
            const sheet = openSheet(vm)
            // A press outside the sheet (the strip above it) leaves it open.
            mouseClick(root, root.width / 2, 4)
            wait(50)
            verify(sheet.opened)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "visible", false)

            sheet.open()
            tryCompare(sheet, "opened", true)
            mouseClick(findItem(sheet.contentItem, "folderPickerClose"))
            tryCompare(sheet, "visible", false)
            verify(library.exists("top.pdf"))
        }
    }
}
