import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Signatures

// The signature chooser and the capture screen over a real chooser view-model on the test's
// library: strokes drawn with synthetic mouse and touch input, signature files on disk.
TestCase {
    id: testCase
    name: "Signatures"
    width: 390
    height: 700
    visible: true
    when: windowShown

    Component {
        id: chooserComponent
        SignatureView {
            width: testCase.width
            height: testCase.height
        }
    }

    SignalSpy { id: chosenSpy; signalName: "chosen" }
    SignalSpy { id: dismissSpy; signalName: "dismissRequested" }

    function init() {
        library.reset()
        chosenSpy.clear()
        dismissSpy.clear()
    }

    function makeChooser(properties) {
        const vm = library.signatureViewModel()
        const chooser = createTemporaryObject(chooserComponent, testCase,
                                              Object.assign({ viewModel: vm }, properties || {}))
        verify(chooser !== null)
        chosenSpy.target = chooser
        dismissSpy.target = chooser
        return chooser
    }

    // Pushes the capture screen through the chooser's "New signature" row.
    function openCapture(chooser) {
        const newRow = findChild(chooser, "newSignatureRow")
        verify(newRow !== null)
        mouseClick(newRow)
        tryVerify(() => chooser.captureScreen !== null)
        const screen = chooser.captureScreen
        tryCompare(chooser.stack, "busy", false)
        const canvas = findChild(screen, "signatureCanvas")
        verify(canvas !== null)
        tryVerify(() => canvas.width > 0)
        return screen
    }

    function drawWithMouse(canvas, points) {
        mousePress(canvas, points[0].x, points[0].y)
        for (let i = 1; i < points.length; ++i)
            mouseMove(canvas, points[i].x, points[i].y, -1, Qt.LeftButton)
        const last = points[points.length - 1]
        mouseRelease(canvas, last.x, last.y)
    }

    function drawWithTouch(canvas, points) {
        const touch = touchEvent(canvas)
        touch.press(0, canvas, points[0].x, points[0].y).commit()
        for (let i = 1; i < points.length; ++i)
            touch.move(0, canvas, points[i].x, points[i].y).commit()
        const last = points[points.length - 1]
        touch.release(0, canvas, last.x, last.y).commit()
    }

    // Stores a signature of one stroke through the capture screen and comes back to the list.
    function storeOne(chooser, y) {
        const screen = openCapture(chooser)
        drawWithMouse(findChild(screen, "signatureCanvas"), [Qt.point(30, y), Qt.point(120, y + 20), Qt.point(220, y)])
        mouseClick(findChild(screen, "newSignatureConfirm"))
        tryCompare(chooser.stack, "depth", 1)
        tryCompare(chooser.stack, "busy", false)
    }

    function rows(chooser) {
        return chooser.listView.count
    }

    // MARK: - Capture

    function test_undoLeavesFirstStrokeAndConfirmStoresIt() {
        const chooser = makeChooser()
        const screen = openCapture(chooser)
        const vm = screen.viewModel
        const canvas = findChild(screen, "signatureCanvas")
        drawWithMouse(canvas, [Qt.point(20, 40), Qt.point(80, 90), Qt.point(160, 60)])
        drawWithTouch(canvas, [Qt.point(40, 120), Qt.point(120, 140), Qt.point(240, 110)])
        compare(vm.canvas.strokeCount, 2)
        const undo = findChild(screen, "newSignatureUndo")
        verify(undo.enabled)
        mouseClick(undo)
        compare(vm.canvas.strokeCount, 1)
        const id = vm.id
        mouseClick(findChild(screen, "newSignatureConfirm"))
        // The screen closes back to the chooser, which lists the stored signature.
        tryCompare(chooser.stack, "depth", 1)
        compare(library.signatureFiles(), [id])
        tryCompare(chooser.listView, "count", 1)
        tryCompare(chooser.viewModel, "picturesReady", true)
    }

    function test_clearThenConfirmStoresNothing() {
        const chooser = makeChooser()
        const screen = openCapture(chooser)
        const canvas = findChild(screen, "signatureCanvas")
        drawWithMouse(canvas, [Qt.point(20, 40), Qt.point(200, 100)])
        compare(screen.viewModel.canvas.strokeCount, 1)
        mouseClick(findChild(screen, "clearSignature"))
        compare(screen.viewModel.canvas.strokeCount, 0)
        mouseClick(findChild(screen, "newSignatureConfirm"))
        tryCompare(chooser.stack, "depth", 1)
        compare(library.signatureFiles(), [])
        compare(rows(chooser), 0)
    }

    function test_drawnStrokeShowsOnCanvas() {
        const chooser = makeChooser()
        const screen = openCapture(chooser)
        const canvas = findChild(screen, "signatureCanvas")
        drawWithMouse(canvas, [Qt.point(20, 60), Qt.point(300, 60)])
        // The window as shown: the stroke in black over the box, which shows through elsewhere.
        const on = canvas.mapToItem(testCase, 150, 60)
        const off = canvas.mapToItem(testCase, 150, 110)
        let image = null
        tryVerify(() => {
            image = grabImage(testCase)
            return image.red(on.x, on.y) < 80 && image.green(on.x, on.y) < 80 && image.blue(on.x, on.y) < 80
        }, 2000, "the stroke is drawn in black")
        verify(image.red(off.x, off.y) > 150)
    }

    // A stroke drawn into a corner of the box stays inside its rounded border.
    function test_strokeStaysInsideTheRoundedBox() {
        const chooser = makeChooser()
        const screen = openCapture(chooser)
        const canvas = findChild(screen, "signatureCanvas")
        const box = findChild(screen, "signingBox")
        drawWithMouse(canvas, [Qt.point(1, 1), Qt.point(60, 1), Qt.point(60, 30), Qt.point(1, 30), Qt.point(1, 1)])
        const inside = canvas.mapToItem(testCase, 40, 4)
        const corner = box.mapToItem(testCase, 1, 1)
        let image = null
        tryVerify(() => {
            image = grabImage(testCase)
            return image.red(inside.x, inside.y) < 80
        }, 2000, "the stroke is drawn")
        // The corner outside the rounded border shows what lies behind the box, not ink.
        verify(image.red(corner.x, corner.y) > 150, "corner: " + image.pixel(corner.x, corner.y))
    }

    function test_backLeavesWithoutStoring() {
        const chooser = makeChooser()
        const screen = openCapture(chooser)
        drawWithMouse(findChild(screen, "signatureCanvas"), [Qt.point(20, 40), Qt.point(200, 100)])
        mouseClick(findChild(screen, "newSignatureBack"))
        tryCompare(chooser.stack, "depth", 1)
        compare(chooser.viewModel.isNewSignatureShowing, false)
        compare(library.signatureFiles(), [])
    }

    function test_titlesOfBothLayouts_data() {
        return [
            { tag: "current", classic: false, title: "Signature", confirmText: "Done", rowHeight: 44 },
            { tag: "classic", classic: true, title: "Add new signature", confirmText: "Add", rowHeight: 68 },
        ]
    }

    function test_titlesOfBothLayouts(data) {
        const chooser = makeChooser({ classic: data.classic })
        compare(findChild(chooser, "newSignatureRow").height, data.rowHeight)
        compare(findChild(chooser, "signatureTitle").text, "Signature")
        const screen = openCapture(chooser)
        compare(screen.classic, data.classic)
        compare(findChild(screen, "newSignatureTitle").text, data.title)
        compare(findChild(screen, "newSignatureConfirm").text, data.confirmText)
        compare(findChild(screen, "signatureHint").text, "Sign inside the box")
        compare(findChild(screen, "clearSignature").text, "Clear Signature")
        compare(findChild(screen, "signingBox").height, 187)
    }

    function test_failedSaveShowsAlertAndKeepsDrawing() {
        const chooser = makeChooser()
        const screen = openCapture(chooser)
        verify(library.setSignaturesReadOnly(true))
        drawWithMouse(findChild(screen, "signatureCanvas"), [Qt.point(20, 40), Qt.point(200, 100)])
        mouseClick(findChild(screen, "newSignatureConfirm"))
        tryCompare(screen.alertView, "opened", true)
        compare(screen.alertView.buttonTitles, ["OK"])
        compare(chooser.stack.depth, 2)
        compare(screen.viewModel.canvas.strokeCount, 1)
        screen.alertView.press(0)
        tryCompare(screen.alertView, "visible", false)
        compare(screen.viewModel.hasAlert, false)
        // Once the folder takes files again, confirming stores the same drawing.
        verify(library.setSignaturesReadOnly(false))
        mouseClick(findChild(screen, "newSignatureConfirm"))
        tryCompare(chooser.stack, "depth", 1)
        compare(library.signatureFiles().length, 1)
    }

    // MARK: - Chooser

    function test_chooserListsChoosesAndDeletes() {
        const chooser = makeChooser()
        storeOne(chooser, 40)
        storeOne(chooser, 80)
        storeOne(chooser, 120)
        tryCompare(chooser.listView, "count", 3)
        const ids = library.signatureFiles()
        compare(ids.length, 3)
        tryCompare(chooser.viewModel, "picturesReady", true)
        // Every row shows its picture; "New signature" is the last row.
        let row0 = null
        tryVerify(() => (row0 = findChild(chooser, "signatureRow0")) !== null)
        const picture = findChild(row0, "signaturePicture")
        tryVerify(() => picture.paintedRect.width > 0)
        const newRow = findChild(chooser, "newSignatureRow")
        const lastRow = findChild(chooser, "signatureRow2")
        verify(newRow.mapToItem(chooser, 0, 0).y >= lastRow.mapToItem(chooser, 0, 0).y + lastRow.height - 1)

        // A tap chooses the row's signature.
        mouseClick(row0)
        compare(chosenSpy.count, 1)
        compare(library.chosenSignatures().length, 1)
        compare(chosenSpy.signalArguments[0][0], library.chosenSignatures()[0])

        // Edit mode deletes a row at once; its file goes with it.
        const chosenId = library.chosenSignatures()[0]
        mouseClick(findChild(chooser, "signatureEdit"))
        verify(chooser.editing)
        const deleteMark = findChild(findChild(chooser, "signatureRow0"), "signatureRowDelete")
        tryVerify(() => deleteMark.visible)
        mouseClick(deleteMark)
        tryCompare(chooser.listView, "count", 2)
        verify(library.signatureFiles().indexOf(chosenId) < 0)
        compare(library.signatureFiles().length, 2)
        // In edit mode a tap on a row chooses nothing.
        mouseClick(findChild(chooser, "signatureRow0"))
        compare(chosenSpy.count, 1)
        mouseClick(findChild(chooser, "signatureEdit"))
        verify(!chooser.editing)

        // The Delete key deletes the current row.
        chooser.listView.forceActiveFocus()
        chooser.listView.currentIndex = 1
        keyClick(Qt.Key_Delete)
        tryCompare(chooser.listView, "count", 1)
        compare(library.signatureFiles().length, 1)
    }

    function test_swipeDeletesRow() {
        const chooser = makeChooser()
        storeOne(chooser, 60)
        tryCompare(chooser.listView, "count", 1)
        let row = null
        tryVerify(() => (row = findChild(chooser, "signatureRow0")) !== null)
        mouseDrag(row, row.width - 20, row.height / 2, -160, 0)
        tryCompare(row.swipe, "position", -1)
        mouseClick(row, row.width - 40, row.height / 2)
        tryCompare(chooser.listView, "count", 0)
        compare(library.signatureFiles(), [])
    }

    function test_failedDeleteShowsAlertAndKeepsRow() {
        const chooser = makeChooser()
        storeOne(chooser, 60)
        tryCompare(chooser.listView, "count", 1)
        verify(library.setSignaturesReadOnly(true))
        chooser.viewModel.deleteRow(0)
        tryCompare(chooser.alertView, "opened", true)
        compare(chooser.listView.count, 1)
        compare(library.signatureFiles().length, 1)
        chooser.alertView.press(0)
        tryCompare(chooser.viewModel, "hasAlert", false)
    }

    function test_cancelAsksToDismissAndShowingReloads() {
        const chooser = makeChooser()
        mouseClick(findChild(chooser, "signatureCancel"))
        compare(dismissSpy.count, 1)
        // A signature stored elsewhere is listed when the chooser is shown again.
        const other = library.signatureViewModel()
        other.showNewSignature()
        const capture = other.newSignature
        capture.canvas.beginStroke(Qt.point(10, 10))
        capture.canvas.appendPoint(Qt.point(100, 50))
        capture.canvas.endStroke()
        capture.confirm()
        compare(library.signatureFiles().length, 1)
        chooser.visible = false
        chooser.visible = true
        compare(chooser.listView.count, 1)
    }
}
