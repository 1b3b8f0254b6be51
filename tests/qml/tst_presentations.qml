import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Ui
import Sheaf.Browser

// The common presentations: the text-field prompt's accept rules, the toast's wait, the alert's
// buttons over a real view-model, the compact popup and the import overlay.
Item {
    id: root
    width: 390
    height: 844

    Component {
        id: promptComponent
        TextFieldPrompt {}
    }
    Component {
        id: toastComponent
        Toast {}
    }
    Component {
        id: alertComponent
        SheafAlert {}
    }
    Component {
        id: infoComponent
        InfoPopup {}
    }
    Component {
        id: overlayComponent
        Item {
            property alias button: beneath
            property alias overlay: importOverlay
            property int clicks: 0
            anchors.fill: parent
            Button {
                id: beneath
                anchors.centerIn: parent
                width: 200
                height: 200
                text: "Beneath"
                onClicked: parent.clicks++
            }
            ImportOverlay {
                id: importOverlay
            }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: testCase
        anchors.fill: parent
        name: "Presentations"
        when: windowShown

        function init() {
            library.reset()
        }

        function findItem(item, name) {
            if (!item)
                return null
            if (item.objectName === name && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findItem(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }
        function openPrompt(properties) {
            const prompt = createTemporaryObject(promptComponent, testCase, properties)
            verify(prompt)
            prompt.open()
            tryCompare(prompt, "opened", true)
            const field = findItem(prompt.contentItem, "promptField")
            tryVerify(() => field.activeFocus)
            return prompt
        }
        function type(text) {
            for (const character of text)
                keyClick(character)
        }
        function acceptButton(prompt) {
            return findItem(prompt.contentItem, "promptAcceptButton")
        }

        // MARK: - Prompt

        function test_promptPrefilledNameNeedsAnEdit() {
            const prompt = openPrompt({ title: "Rename", message: "Enter a new name", text: "Report" })
            const accept = acceptButton(prompt)
            compare(findItem(prompt.contentItem, "promptTitle").text, "Rename")
            compare(findItem(prompt.contentItem, "promptMessage").text, "Enter a new name")
            compare(accept.text, "OK")
            compare(findItem(prompt.contentItem, "promptCancelButton").text, "Cancel")
            compare(prompt.currentText, "Report")
            verify(!accept.enabled)
            // Return does not confirm the unchanged name.
            keyClick(Qt.Key_Return)
            verify(prompt.opened)

            type("s")
            compare(prompt.currentText, "Reports")
            verify(accept.enabled)
            keyClick(Qt.Key_Backspace)
            compare(prompt.currentText, "Report")
            verify(accept.enabled) // an edit back to the old name is still an edit

            // Erasing everything turns it off again.
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Backspace)
            compare(prompt.currentText, "")
            verify(!accept.enabled)

            // The clear button empties the field and turns it off.
            type("x")
            verify(accept.enabled)
            mouseClick(findItem(prompt.contentItem, "promptClearButton"))
            compare(prompt.currentText, "")
            verify(!accept.enabled)
        }

        function test_promptBlankText_data() {
            return [
                { tag: "spaces", typed: "   ", enabled: false },
                { tag: "one space", typed: " ", enabled: false },
                { tag: "a letter", typed: "a", enabled: true },
                { tag: "spaces around", typed: "  a b  ", enabled: true },
            ]
        }
        function test_promptBlankText(data) {
            const prompt = openPrompt({ title: "New folder" })
            verify(!acceptButton(prompt).enabled)
            type(data.typed)
            compare(prompt.currentText, data.typed)
            compare(acceptButton(prompt).enabled, data.enabled)
        }

        function test_promptAcceptsTheTextAsTyped() {
            const prompt = openPrompt({ title: "New folder" })
            const accepted = spy(prompt, "accepted")
            const cancelled = spy(prompt, "cancelled")
            type("Docs ")
            mouseClick(acceptButton(prompt))
            compare(accepted.count, 1)
            compare(accepted.signalArguments[0][0], "Docs ") // the space stays
            compare(cancelled.count, 0)
            tryCompare(prompt, "visible", false)

            // Cancel sends no text; a second open starts over, the button off again.
            prompt.text = "Again"
            prompt.open()
            tryCompare(prompt, "opened", true)
            compare(prompt.currentText, "Again")
            verify(!acceptButton(prompt).enabled)
            keyClick(Qt.Key_Escape)
            compare(cancelled.count, 1)
            compare(accepted.count, 1)
            tryCompare(prompt, "visible", false)
        }

        function test_promptCharacterLimit() {
            const prompt = openPrompt({ title: "Rename", text: "abcd", characterLimit: 5 })
            const field = findItem(prompt.contentItem, "promptField")
            type("e")
            compare(prompt.currentText, "abcde") // exactly at the limit
            verify(acceptButton(prompt).enabled)
            type("f")
            compare(prompt.currentText, "abcde") // refused
            // A replacement that keeps the length is fine.
            field.select(4, 5)
            type("Z")
            compare(prompt.currentText, "abcdZ")
            // A paste that would pass the limit is refused as a whole, not cut.
            field.select(0, 3)
            keySequence(StandardKey.Copy)
            field.cursorPosition = 2
            keySequence(StandardKey.Paste)
            compare(prompt.currentText, "abcdZ")
            compare(field.cursorPosition, 2)
            // Deleting and pasting within the limit goes through.
            field.select(0, 3)
            keyClick(Qt.Key_Backspace)
            compare(prompt.currentText, "dZ")
            keySequence(StandardKey.Paste)
            compare(prompt.currentText, "abcdZ")
        }

        // MARK: - Toast

        function test_toastHidesAfterItsDuration() {
            const toast = createTemporaryObject(toastComponent, root, { text: "Completed", symbol: "checkmark", duration: 150 })
            const hidden = spy(toast, "hidden")
            verify(!toast.visible)
            toast.shown = true
            verify(toast.waiting)
            tryCompare(toast, "visible", true)
            tryCompare(toast, "shown", false, 5000)
            compare(hidden.count, 1)
            verify(!toast.waiting)
            tryCompare(toast, "visible", false)
        }

        function test_toastHidesOnATap() {
            const toast = createTemporaryObject(toastComponent, root, { text: "Copied", symbol: "doc.on.doc", duration: 60000 })
            const hidden = spy(toast, "hidden")
            toast.shown = true
            tryCompare(toast, "opacity", 1)
            mouseClick(toast)
            compare(toast.shown, false) // at once
            compare(hidden.count, 1)
            verify(!toast.waiting)
            tryCompare(toast, "visible", false)
            // A tap on the screen where a hidden toast was does nothing to it.
            mouseClick(root, toast.x + toast.width / 2, toast.y + toast.height / 2)
            compare(hidden.count, 1)
        }

        // Showing the toast again gives it a fresh, full wait: it never hides before `duration`
        // has passed since it was last shown.
        function test_toastRestartsItsWaitWhenShownAgain() {
            const duration = 600
            const toast = createTemporaryObject(toastComponent, root, { text: "Tool not supported", duration: duration })
            const hidden = spy(toast, "hidden")
            toast.shown = true
            const firstShown = Date.now()
            wait(duration / 2)
            toast.shown = false
            compare(hidden.count, 1)
            toast.shown = true
            const shownAgain = Date.now()
            verify(toast.waiting)
            tryCompare(toast, "shown", false, 10000)
            const hiddenAt = Date.now()
            compare(hidden.count, 2)
            // Timers may fire a little early (coarse timers by up to 5%).
            verify(hiddenAt - shownAgain >= duration * 0.94, "hid after " + (hiddenAt - shownAgain) + " ms")
            verify(hiddenAt - firstShown >= duration * 1.4, "the first wait was not cancelled")
        }

        function test_toastShownAtCreationWaits() {
            const toast = createTemporaryObject(toastComponent, root, { text: "Completed", duration: 100, shown: true })
            verify(toast.waiting)
            tryCompare(toast, "shown", false, 5000)
        }

        // MARK: - Compact popup

        function test_infoPopupClosesItself() {
            const popup = createTemporaryObject(infoComponent, root, { text: "Deleted", symbol: "trash", duration: 150 })
            const closed = spy(popup, "closed")
            popup.presented = true
            tryCompare(popup, "visible", true)
            tryCompare(popup, "presented", false, 5000)
            compare(closed.count, 1)
            // Turning the flag off closes it at once.
            popup.duration = 60000
            popup.presented = true
            popup.presented = false
            compare(closed.count, 2)
            verify(!popup.waiting)
            tryCompare(popup, "visible", false)
        }

        // MARK: - Alert

        // The alert of a view-model's alert, as the screens show it: its button runs the alert's
        // action.
        function alertOf(vm) {
            const alert = createTemporaryObject(alertComponent, testCase, {
                title: vm.alert.title, message: vm.alert.message,
                buttonTitles: vm.alert.buttonTitles, buttonRoles: vm.alert.buttonRoles
            })
            alert.buttonPressed.connect((index) => vm.alert.triggerButton(index))
            return alert
        }

        function test_deleteConfirmation_data() {
            return [
                { tag: "Cancel", button: 0, deleted: false },
                { tag: "Delete", button: 1, deleted: true },
            ]
        }
        function test_deleteConfirmation(data) {
            verify(library.addPdf("Report.pdf"))
            const vm = library.documentsViewModel("")
            tryCompare(vm.items, "count", 1)
            vm.enterSelectionMode()
            vm.tapItem(0)
            vm.requestDeleteSelection()
            tryVerify(() => vm.hasAlert)

            const alert = alertOf(vm)
            const closed = spy(alert, "closed")
            alert.closed.connect(() => vm.dismissAlert())
            alert.open()
            tryCompare(alert, "opened", true)
            compare(findItem(alert.contentItem, "alertTitle").text, "Delete file")
            compare(findItem(alert.contentItem, "alertMessage").text, "Deleted items remain in 'Recently deleted' for 30 days.")
            const cancel = findItem(alert.contentItem, "alertButton0")
            const remove = findItem(alert.contentItem, "alertButton1")
            compare(cancel.text, "Cancel")
            compare(remove.text, "Delete")
            compare(cancel.role, "cancel")
            compare(remove.role, "destructive")
            verify(Qt.colorEqual(remove.background.color, Theme.destructive))

            mouseClick(data.button === 0 ? cancel : remove)
            tryCompare(closed, "count", 1)
            compare(vm.hasAlert, false)
            compare(library.exists("Report.pdf"), !data.deleted)
            compare(library.existsInRecentlyDeleted("Report.pdf"), data.deleted)
        }

        function test_errorAlertClosesWithEscape() {
            verify(library.addFolder("Invoices"))
            const vm = library.documentsViewModel("")
            vm.createFolderNamed("Invoices") // the name is taken
            tryVerify(() => vm.hasAlert)
            const alert = alertOf(vm)
            const closed = spy(alert, "closed")
            alert.open()
            tryCompare(alert, "opened", true)
            compare(findItem(alert.contentItem, "alertTitle").text, "Error")
            compare(findItem(alert.contentItem, "alertMessage").text, "An item with the same name already exists in this location")
            const ok = findItem(alert.contentItem, "alertButton0")
            compare(ok.text, "OK")
            verify(Qt.colorEqual(ok.background.color, Theme.accent))
            verify(!findItem(alert.contentItem, "alertButton1"))
            // A press outside does not close an alert; Escape acknowledges it.
            mouseClick(root, 10, 10)
            verify(alert.opened)
            keyClick(Qt.Key_Escape)
            tryCompare(closed, "count", 1)
            compare(alert.chosenButton, 0)
        }

        // MARK: - Import overlay

        function test_importOverlayBlocksTheScreen() {
            const screen = createTemporaryObject(overlayComponent, root)
            verify(!screen.overlay.visible)
            mouseClick(screen.button)
            compare(screen.clicks, 1)

            screen.overlay.active = true
            tryCompare(screen.overlay, "opacity", 1)
            compare(findItem(screen.overlay, "importingText").text, "Importing File...")
            mouseClick(screen.button)
            compare(screen.clicks, 1)

            screen.overlay.active = false
            tryCompare(screen.overlay, "visible", false)
            mouseClick(screen.button)
            compare(screen.clicks, 2)
        }
    }
}
