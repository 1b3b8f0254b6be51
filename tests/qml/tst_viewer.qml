import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Ui
import Sheaf.Viewer

// The viewer over real PDF documents of a temporary library: its page view, toolbars, search,
// markup, ink and the document written back when the screen goes.
TestCase {
    id: testCase
    name: "Viewer"
    visible: true
    width: 390
    height: 844
    when: windowShown

    Component {
        id: stackComponent
        NavigationStack {
            width: testCase.width
            height: testCase.height
            initialItem: Item { objectName: "below" }
        }
    }
    Component { id: viewerComponent; ViewerScreen { } }

    function init() { library.reset() }

    function pushViewer(relative, properties) {
        const stack = createTemporaryObject(stackComponent, testCase)
        const props = Object.assign({ document: library.fileUrl(relative) }, properties || {})
        const viewer = stack.push(viewerComponent, props, true)
        verify(viewer !== null)
        return { stack: stack, viewer: viewer }
    }

    function child(viewer, name) {
        const item = findChild(viewer, name)
        verify(item !== null, name)
        return item
    }

    // Whether an item is on screen: it and every item above it visible.
    function shown(item) {
        for (let i = item; i; i = i.parent)
            if (!i.visible)
                return false
        return true
    }

    // A drag with the mouse from one page point to another (PDF points of page 0), in steps.
    function dragOnPage(viewer, from, to) {
        const pages = viewer.pageView
        const a = library.viewPoint(viewer.viewModel, 0, from.x, from.y)
        const b = library.viewPoint(viewer.viewModel, 0, to.x, to.y)
        verify(a.x >= 0 && b.x >= 0)
        mousePress(pages, a.x, a.y)
        const steps = 8
        for (let i = 1; i <= steps; ++i)
            mouseMove(pages, a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps)
        mouseRelease(pages, b.x, b.y)
    }

    function test_opensTheDocument() {
        verify(library.addProsePdf("Reports/Prose.pdf"))
        const viewer = pushViewer("Reports/Prose.pdf").viewer
        verify(viewer.viewModel !== null)
        compare(viewer.session.failed, false)
        compare(viewer.pageView.pageCount, 2)
        tryVerify(() => viewer.pageView.renderCount > 0, 5000, "the first page is drawn")
        compare(child(viewer, "viewerTitle").text, "Prose")
        compare(child(viewer, "viewerError").visible, false)
        // A fresh viewer: no undo, no tool, the five tool buttons below, the counter's empty text.
        compare(shown(child(viewer, "viewerUndoButton")), false)
        compare(viewer.viewModel.currentTool, -1)
        for (const tool of [0, 3, 4, 1, 2])
            verify(shown(child(viewer, "toolbarButton" + tool)), "tool button " + tool)
        compare(viewer.viewModel.accessorySearchText, "No Results Found")
    }

    // The pages are drawn where the view lays them out, below the bars (a point just inside the
    // bottom of the first page shows its colour, not the second page's).
    function test_pagesAreDrawnWhereTheyLie() {
        verify(library.addColoredPdf("Colors.pdf", ["#ff0000", "#0000ff"]))
        const viewer = pushViewer("Colors.pdf").viewer
        tryVerify(() => viewer.pageView.renderCount > 0 && !viewer.pageView.rendering, 5000)
        wait(100)
        const window = viewer.Window.window.contentItem
        const image = grabImage(window)
        for (const y of [290, 150, 10]) {
            const inPage = library.viewPoint(viewer.viewModel, 0, 100, y)
            const at = viewer.pageView.mapToItem(window, inPage.x, inPage.y)
            const color = image.pixel(Math.round(at.x), Math.round(at.y))
            verify(color.r > 0.9 && color.b < 0.1, "page 1 at " + y + " is red on screen: " + color)
        }
    }

    function test_refusesAFileThatIsNoPdf() {
        verify(library.addFile("Broken.pdf", "not a PDF document"))
        const viewer = pushViewer("Broken.pdf").viewer
        compare(viewer.viewModel, null)
        compare(viewer.session.failed, true)
        compare(child(viewer, "viewerError").visible, true)
    }

    function test_searchesAndSteps() {
        verify(library.addProsePdf("Prose.pdf"))
        const viewer = pushViewer("Prose.pdf").viewer
        keyClick(Qt.Key_F, Qt.ControlModifier)
        tryCompare(viewer.viewModel, "isSearching", true)
        const field = child(viewer, "viewerSearchField")
        verify(shown(child(viewer, "searchNavigationBar")))
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_T)
        keyClick(Qt.Key_A)
        compare(viewer.viewModel.searchElement, "eta")
        // "eta" is in "zeta", "eta", "theta" and "beta": four matches, the first one current.
        tryCompare(viewer.viewModel, "accessorySearchText", "1/4", 5000)
        const counter = child(viewer, "searchCounter")
        compare(counter.text, "1/4")
        keyClick(Qt.Key_Return)
        tryCompare(counter, "text", "2/4")
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        tryCompare(counter, "text", "1/4")
        mouseClick(child(viewer, "nextMatchButton"))
        tryCompare(counter, "text", "2/4")
        // Escape leaves search mode; the bar goes.
        field.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(viewer.viewModel, "isSearching", false)
        compare(shown(child(viewer, "searchNavigationBar")), false)
    }

    // What each layout shows, by state (a tool, search, undo possible).
    function test_toolbarConditions_data() {
        // Columns: the visible elements by objectName; "!" before a name: present but disabled.
        return [
            { tag: "default, reading", classic: false, tool: -1,
              shown: ["viewerBackButton", "viewerActionsButton", "viewerTitleButton", "viewerBottomBar"],
              hidden: ["viewerCancelButton", "viewerDoneButton", "viewerUndoButton", "viewerToolTitle",
                       "viewerSearchButton", "viewerToolChip", "classicHighlightButton"] },
            { tag: "default, highlight", classic: false, tool: 0,
              shown: ["viewerCancelButton", "viewerDoneButton", "viewerToolTitle"],
              hidden: ["viewerBackButton", "viewerActionsButton", "viewerTitleButton", "viewerBottomBar",
                       "viewerToolChip"] },
            { tag: "default, annotate", classic: false, tool: 3,
              shown: ["viewerCancelButton", "viewerDoneButton", "viewerToolTitle"],
              hidden: ["viewerBackButton", "viewerActionsButton", "viewerBottomBar"] },
            { tag: "default, signature", classic: false, tool: 4,
              shown: ["viewerCancelButton", "viewerActionsButton", "viewerToolTitle"],
              hidden: ["viewerDoneButton", "viewerBottomBar", "viewerBackButton"] },
            { tag: "classic, reading", classic: true, tool: -1,
              shown: ["viewerBackButton", "viewerSearchButton", "viewerTitleButton", "viewerBottomBar",
                      "classicHighlightButton", "classicAnnotateButton", "classicSignatureButton", "classicMoreButton"],
              hidden: ["viewerCancelButton", "viewerDoneButton", "viewerActionsButton", "viewerToolChip",
                       "classicUndoButton", "viewerSearchField"] },
            { tag: "classic, highlight", classic: true, tool: 0,
              shown: ["viewerBackButton", "!viewerSearchButton", "viewerToolTitle", "viewerBottomBar",
                      "viewerToolChip", "classicHighlightButton"],
              hidden: ["viewerCancelButton", "viewerDoneButton", "viewerActionsButton", "viewerTitleButton"] },
            { tag: "classic, signature", classic: true, tool: 4,
              shown: ["viewerBackButton", "!viewerSearchButton", "viewerBottomBar"],
              hidden: ["viewerToolChip", "viewerDoneButton"] },
        ]
    }

    function test_toolbarConditions(data) {
        verify(library.addProsePdf("Prose.pdf"))
        const viewer = pushViewer("Prose.pdf", { classicLayout: data.classic }).viewer
        const vm = viewer.viewModel
        if (data.tool === 4) {
            // The chooser sheet stays up over the screen; the bars under it are what is checked.
            vm.requestSignature()
        } else if (data.tool >= 0) {
            vm.selectToolbarItem(data.tool)
        }
        tryCompare(vm, "currentTool", data.tool)
        for (const entry of data.shown) {
            const disabled = entry.startsWith("!")
            const item = child(viewer, disabled ? entry.substring(1) : entry)
            verify(shown(item), entry + " is shown")
            compare(item.enabled, !disabled, entry + (disabled ? " is disabled" : " is enabled"))
        }
        for (const name of data.hidden)
            verify(!shown(child(viewer, name)), name + " is hidden")
        if (data.tool >= 0 && data.tool !== 4)
            compare(child(viewer, "viewerToolTitle").text, vm.currentToolTitle)
    }

    function test_titleIsCutToHalfTheWidth() {
        const name = "A very long document name that never fits in half of a phone screen"
        verify(library.addProsePdf(name + ".pdf"))
        const viewer = pushViewer(name + ".pdf").viewer
        const title = child(viewer, "viewerTitle")
        verify(title.truncated)
        verify(child(viewer, "viewerTitleButton").width <= testCase.width * 0.5 + 0.5)
        // A tap on the title asks for the new name, pre-filled.
        mouseClick(child(viewer, "viewerTitleButton"))
        tryCompare(viewer.viewModel, "isShowingAlertRename", true)
        const prompts = child(viewer.presenter, "promptLoader")
        tryVerify(() => prompts.item !== null && prompts.item.opened)
        compare(prompts.item.text, name)
    }

    function test_highlightsTheSelectionAndUndoes() {
        verify(library.addProsePdf("Prose.pdf"))
        const viewer = pushViewer("Prose.pdf").viewer
        const vm = viewer.viewModel
        tryVerify(() => viewer.pageView.renderCount > 0, 5000)
        // The mouse selects "Alpha beta" (no tool active), then Highlight marks it up at once.
        dragOnPage(viewer, Qt.point(73, 704), Qt.point(125, 704))
        tryVerify(() => viewer.pageView.selecting === false)
        wait(50)
        mouseClick(child(viewer, "toolbarButton0"))
        tryCompare(vm, "currentTool", -1)
        const undo = child(viewer, "viewerUndoButton")
        tryVerify(() => shown(undo), 3000, "undo is offered")
        // Nothing is written before the screen goes.
        compare(library.annotationTypes("Prose.pdf"), [])
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryVerify(() => !shown(undo), 3000, "nothing left to undo")
        // Redone by hand and written on close.
        dragOnPage(viewer, Qt.point(73, 704), Qt.point(125, 704))
        wait(50)
        mouseClick(child(viewer, "toolbarButton0"))
        tryVerify(() => shown(undo), 3000)
        const stack = viewer.navigationStack
        stack.pop(null)
        tryCompare(stack, "depth", 1)
        tryVerify(() => JSON.stringify(library.annotationTypes("Prose.pdf")) === '["Highlight"]', 5000,
                  "written on close: " + library.annotationTypes("Prose.pdf"))
    }

    function test_drawsAStrokeThatIsWrittenOnDone() {
        verify(library.addProsePdf("Ink.pdf"))
        const viewer = pushViewer("Ink.pdf").viewer
        const vm = viewer.viewModel
        mouseClick(child(viewer, "toolbarButton3"))
        tryCompare(vm, "currentTool", 3)
        compare(child(viewer, "viewerToolTitle").text, "Annotate")
        dragOnPage(viewer, Qt.point(100, 500), Qt.point(300, 420))
        tryCompare(vm, "toolSessionUndoCount", 1)
        mouseClick(child(viewer, "viewerDoneButton"))
        tryCompare(vm, "currentTool", -1)
        compare(library.annotationTypes("Ink.pdf"), ["Ink"])
    }

    function test_cancelUndoesTheToolsEdits() {
        verify(library.addProsePdf("Cancel.pdf"))
        const viewer = pushViewer("Cancel.pdf").viewer
        const vm = viewer.viewModel
        mouseClick(child(viewer, "toolbarButton3"))
        dragOnPage(viewer, Qt.point(100, 500), Qt.point(300, 420))
        dragOnPage(viewer, Qt.point(100, 400), Qt.point(300, 320))
        tryCompare(vm, "toolSessionUndoCount", 2)
        keyClick(Qt.Key_Escape)
        tryCompare(vm, "currentTool", -1)
        compare(vm.isUndoButtonDisabled, true)
        viewer.session.close()
        compare(library.annotationTypes("Cancel.pdf"), [])
    }

    function test_marksUpByDrag() {
        verify(library.addProsePdf("Drag.pdf"))
        const viewer = pushViewer("Drag.pdf").viewer
        const vm = viewer.viewModel
        mouseClick(child(viewer, "toolbarButton1"))
        tryCompare(vm, "currentTool", 1)
        dragOnPage(viewer, Qt.point(73, 684), Qt.point(200, 684))
        tryCompare(vm, "toolSessionUndoCount", 1)
        mouseClick(child(viewer, "viewerDoneButton"))
        compare(library.annotationTypes("Drag.pdf"), ["Underline"])
    }

    // The tool picker hosted by the screen while annotating: the marker in another colour draws a
    // translucent stroke in that colour; the ruler comes and goes on the pages.
    function test_toolPickerChoosesTheInkAndTheRuler() {
        verify(library.addProsePdf("Picker.pdf"))
        const viewer = pushViewer("Picker.pdf").viewer
        const vm = viewer.viewModel
        compare(viewer.toolPicker, null)
        mouseClick(child(viewer, "toolbarButton3"))
        tryCompare(vm, "currentTool", 3)
        let picker = null
        tryVerify(() => (picker = viewer.toolPicker) !== null && shown(picker))
        mouseClick(findChild(picker, "inkToolMarker"))
        let swatch = null
        tryVerify(() => (swatch = findChild(picker, "inkSwatch2")) !== null && shown(swatch))
        mouseClick(swatch)
        const chosen = Qt.color(swatch.modelData)
        dragOnPage(viewer, Qt.point(100, 500), Qt.point(300, 420))
        tryCompare(vm, "toolSessionUndoCount", 1)

        const ruler = viewer.ruler
        verify(ruler.parent === viewer.pageView)
        verify(!shown(ruler))
        mouseClick(findChild(picker, "inkToolRuler"))
        tryVerify(() => shown(ruler), 2000, "the ruler shows on the pages")
        verify(ruler.width > 100)
        // A wavy line drawn just above the ruler is laid along its edge.
        const pages = viewer.pageView
        const edge = ruler.mapToItem(pages, ruler.width * 0.2, 0)
        mousePress(pages, edge.x, edge.y - 8)
        for (let i = 1; i <= 10; ++i)
            mouseMove(pages, edge.x + i * 12, edge.y - 8 - (i % 2) * 6)
        mouseRelease(pages, edge.x + 120, edge.y - 8)
        tryCompare(vm, "toolSessionUndoCount", 2)
        mouseClick(findChild(picker, "inkToolRuler"))
        tryVerify(() => !shown(ruler), 2000, "the ruler goes")

        mouseClick(child(viewer, "viewerDoneButton"))
        tryCompare(vm, "currentTool", -1)
        tryVerify(() => viewer.toolPicker === null || !shown(viewer.toolPicker))
        const colors = library.annotationColors("Picker.pdf")
        compare(colors.length, 2)
        const ruled = library.annotationShapes("Picker.pdf")[1]
        verify(ruled.height < 0.5 && ruled.width > 40, "drawn along the ruler: " + JSON.stringify(ruled))
        const written = Qt.color(colors[0])
        fuzzyCompare(written.r, chosen.r, 0.01)
        fuzzyCompare(written.g, chosen.g, 0.01)
        fuzzyCompare(written.b, chosen.b, 0.01)
        verify(written.a < 0.95, "a marker stroke is translucent: " + colors[0])
    }

    // The erasers and the lasso through the picker in the window: the pixel eraser cuts a stroke
    // in two (one annotation of two paths), the stroke eraser removes a whole one, the lasso moves
    // the stroke it catches; all written on Done.
    function test_erasesAndLassoesThroughThePicker() {
        verify(library.addProsePdf("Erase.pdf"))
        const viewer = pushViewer("Erase.pdf").viewer
        const vm = viewer.viewModel
        tryVerify(() => viewer.pageView.renderCount > 0, 5000)
        mouseClick(child(viewer, "toolbarButton3"))
        tryCompare(vm, "currentTool", 3)
        let picker = null
        tryVerify(() => (picker = viewer.toolPicker) !== null && shown(picker))
        // Two horizontal strokes, one above the other.
        dragOnPage(viewer, Qt.point(100, 500), Qt.point(400, 500))
        dragOnPage(viewer, Qt.point(100, 300), Qt.point(400, 300))
        tryCompare(vm, "toolSessionUndoCount", 2)

        // The pixel eraser across the middle of the upper stroke.
        mouseClick(findChild(picker, "inkToolBitmapEraser"))
        dragOnPage(viewer, Qt.point(250, 540), Qt.point(250, 460))
        tryCompare(vm, "toolSessionUndoCount", 3)
        // The stroke eraser on the lower stroke.
        mouseClick(findChild(picker, "inkToolVectorEraser"))
        dragOnPage(viewer, Qt.point(200, 300), Qt.point(205, 300))
        tryCompare(vm, "toolSessionUndoCount", 4)
        // The lasso around the left piece of the cut stroke, then a drag of it 100 points down.
        mouseClick(findChild(picker, "inkToolLasso"))
        const pages = viewer.pageView
        const loop = [Qt.point(80, 530), Qt.point(230, 530), Qt.point(230, 470), Qt.point(80, 470), Qt.point(80, 530)]
        const first = library.viewPoint(vm, 0, loop[0].x, loop[0].y)
        mousePress(pages, first.x, first.y)
        for (let i = 1; i < loop.length; ++i) {
            const a = loop[i - 1], b = loop[i]
            for (let k = 1; k <= 6; ++k) {
                const p = library.viewPoint(vm, 0, a.x + (b.x - a.x) * k / 6, a.y + (b.y - a.y) * k / 6)
                mouseMove(pages, p.x, p.y)
            }
        }
        mouseRelease(pages, first.x, first.y)
        wait(100)
        dragOnPage(viewer, Qt.point(150, 500), Qt.point(150, 400))
        tryCompare(vm, "toolSessionUndoCount", 5)

        mouseClick(child(viewer, "viewerDoneButton"))
        tryCompare(vm, "currentTool", -1)
        // Left: the cut stroke in its two pieces, 100 points lower; the lower stroke is gone.
        const shapes = library.annotationShapes("Erase.pdf")
        compare(shapes.length, 1, JSON.stringify(shapes))
        compare(shapes[0].paths, 2)
        verify(Math.abs(shapes[0].x - 100) < 5 && Math.abs(shapes[0].x + shapes[0].width - 400) < 5, JSON.stringify(shapes[0]))
        verify(Math.abs(shapes[0].y + shapes[0].height / 2 - 400) < 5, "moved down: " + JSON.stringify(shapes[0]))
    }

    // Signing in both layouts: the chooser sheet lists the library, a tap places the signature,
    // the size sheet of the layout sizes it, then keeps or removes it.
    function test_signsThePage_data() {
        return [
            { tag: "default-save", classic: false, save: true },
            { tag: "default-delete", classic: false, save: false },
            { tag: "classic-save", classic: true, save: true },
            { tag: "classic-delete", classic: true, save: false },
        ]
    }

    function test_signsThePage(data) {
        verify(library.addProsePdf("Sign.pdf"))
        verify(library.addSignature() !== "")
        const viewer = pushViewer("Sign.pdf", { classicLayout: data.classic }).viewer
        const vm = viewer.viewModel
        tryVerify(() => viewer.pageView.renderCount > 0, 5000)
        mouseClick(child(viewer, data.classic ? "classicSignatureButton" : "toolbarButton4"))
        tryCompare(vm, "currentTool", 4)
        const sheet = viewer.signatureChooserSheet
        tryVerify(() => sheet.opened && sheet.chooser !== null, 3000, "the chooser shows")
        compare(sheet.chooser.classic, data.classic)
        tryCompare(sheet.chooser.viewModel, "picturesReady", true, 3000)
        let row = null
        tryVerify(() => (row = findChild(sheet.chooser, "signatureRow0")) !== null && row.height > 0)
        // A person taps what is on screen: the sheet's layout is done then.
        waitForItemPolished(sheet.chooser.listView)
        mouseClick(row)
        tryVerify(() => !sheet.visible, 3000, "choosing closes the chooser")
        compare(vm.currentSheet, -1)
        tryCompare(vm, "showSignatureBottomSheet", true, 3000)
        const size = viewer.signatureSizeSheet
        compare(size.objectName, data.classic ? "legacySignatureSheet" : "modernSignatureSheet")
        tryVerify(() => size.opened && size.y + size.height <= testCase.height + 1, 3000, "the size sheet shows")
        const dir = library.grabFolder()
        if (dir !== "") {
            wait(400)
            grabImage(viewer.Window.window.contentItem).save(dir + "/viewer-signature-" + data.tag + ".png")
        }

        // A tap a quarter along the slider sets the placed signature's width there.
        const slider = findChild(size.sizeView, "signatureSizeSliderControl")
        const before = vm.signatureSizeSliderValue
        mouseClick(slider, slider.leftPadding + slider.availableWidth * 0.25, slider.height / 2)
        const expected = vm.minSignatureSize + (vm.maxSignatureSize - vm.minSignatureSize) * 0.25
        verify(Math.abs(vm.signatureSizeSliderValue - expected) < (vm.maxSignatureSize - vm.minSignatureSize) * 0.05,
               vm.signatureSizeSliderValue + " near " + expected)
        verify(vm.signatureSizeSliderValue !== before)

        mouseClick(findChild(size.sizeView, data.save ? "signatureSizeSave" : "signatureSizeDelete"))
        tryCompare(vm, "showSignatureBottomSheet", false)
        tryCompare(vm, "currentTool", -1)
        tryVerify(() => !size.visible)
        viewer.session.close()
        compare(library.annotationTypes("Sign.pdf").length, data.save ? 1 : 0)
    }

    function test_actionsMenuDeletesAfterConfirmation() {
        verify(library.addProsePdf("Gone.pdf"))
        const r = pushViewer("Gone.pdf")
        const viewer = r.viewer
        const menu = viewer.actionsMenu
        mouseClick(child(viewer, "viewerActionsButton"))
        tryCompare(menu, "opened", true)
        // Share, Save a Copy, Rename, Move; Print; Delete.
        const entries = []
        for (let i = 0; i < menu.count; ++i)
            entries.push(menu.itemAt(i).objectName)
        compare(entries, ["actionsMenuEntry9", "actionsMenuEntry8", "actionsMenuEntry6", "actionsMenuEntry7",
                          "actionsMenuEntry10", "actionsMenuEntry11"])
        mouseClick(menu.itemAt(5))
        tryCompare(viewer.viewModel, "hasAlert", true)
        const alerts = child(viewer.presenter, "alertLoader")
        tryVerify(() => alerts.item !== null && alerts.item.opened)
        alerts.item.press(alerts.item.indexOfRole("destructive"))
        tryCompare(r.stack, "depth", 1, 5000)
        verify(!library.exists("Gone.pdf"))
        verify(library.existsInRecentlyDeleted("Gone.pdf"))
    }

    function test_classicToolsMenuRows_data() {
        return [
            { tag: "underline", tool: 1, currentTool: 1 },
            { tag: "strikethrough", tool: 2, currentTool: 2 },
            { tag: "rename", tool: 6, currentTool: -1, renamePrompt: true },
            { tag: "move", tool: 7, currentTool: -1, sheet: 2 },
            { tag: "save a copy", tool: 8, currentTool: -1, sheet: 3 },
            { tag: "share", tool: 9, currentTool: -1, sheet: 1 },
        ]
    }

    function test_classicToolsMenuRows(data) {
        verify(library.addProsePdf("Menu.pdf"))
        const viewer = pushViewer("Menu.pdf", { classicLayout: true }).viewer
        const vm = viewer.viewModel
        mouseClick(child(viewer, "classicMoreButton"))
        const sheet = viewer.toolsMenu
        tryCompare(sheet, "opened", true)
        const row = findChild(sheet.contentItem, "toolsMenuRow" + data.tool)
        verify(row !== null)
        // The row is on screen, inside the sheet.
        const at = row.mapToItem(null, row.width / 2, row.height / 2)
        verify(at.y > sheet.y && at.y < testCase.height, "row at " + at.y)
        mouseClick(row)
        // The menu goes first; the tool runs once it has.
        tryCompare(sheet, "visible", false)
        tryCompare(vm, "currentTool", data.currentTool)
        if (data.renamePrompt)
            tryCompare(vm, "isShowingAlertRename", true)
        if (data.sheet !== undefined) {
            tryCompare(vm, "currentSheet", data.sheet)
            tryVerify(() => findChild(viewer.presenter, "sheetLoader").item !== null)
        }
    }

    // "Done" closes the classic tools menu and leaves no tool active.
    function test_classicToolsMenuDone() {
        verify(library.addProsePdf("Done.pdf"))
        const viewer = pushViewer("Done.pdf", { classicLayout: true }).viewer
        const vm = viewer.viewModel
        vm.selectHighlight()
        tryCompare(vm, "currentTool", 0)
        mouseClick(child(viewer, "classicMoreButton"))
        const sheet = viewer.toolsMenu
        tryCompare(sheet, "opened", true)
        compare(findChild(sheet.contentItem, "toolsMenuTitle").text, "Tools")
        waitForItemPolished(sheet.contentItem)
        mouseClick(findChild(sheet.contentItem, "toolsMenuDone"))
        tryCompare(sheet, "visible", false)
        tryCompare(vm, "currentSheet", -1)
        tryCompare(vm, "currentTool", -1)
    }

    function test_printsEveryPageToAPdfPrinter() {
        verify(library.addProsePdf("Print.pdf"))
        compare(library.printToPdf("Print.pdf", "printed.pdf", "Print"), 2)
        compare(library.pageCountOf("printed.pdf"), 2)
    }

    // Pictures of the screens, for looking at them (in the test's temporary folder).
    function test_grabsTheScreens_data() {
        return [
            { tag: "default", classic: false, tool: -1, search: false },
            { tag: "default-annotate", classic: false, tool: 3, search: false },
            { tag: "default-search", classic: false, tool: -1, search: true },
            { tag: "classic", classic: true, tool: -1, search: false },
            { tag: "classic-highlight", classic: true, tool: 0, search: false },
            { tag: "classic-search", classic: true, tool: -1, search: true },
            { tag: "default-signature", classic: false, tool: 4, search: false },
        ]
    }

    function test_grabsTheScreens(data) {
        verify(library.addProsePdf("Look.pdf"))
        const viewer = pushViewer("Look.pdf", { classicLayout: data.classic }).viewer
        const vm = viewer.viewModel
        if (data.tool >= 0)
            vm.selectToolbarItem(data.tool)
        if (data.search) {
            vm.isSearching = true
            vm.searchElement = "eta"
            tryCompare(vm, "accessorySearchText", "1/4", 5000)
        }
        tryVerify(() => viewer.pageView.renderCount > 0 && !viewer.pageView.rendering, 5000)
        wait(400)
        const dir = library.grabFolder()
        if (dir !== "")
            grabImage(viewer.Window.window.contentItem).save(dir + "/viewer-" + data.tag + ".png")
    }
}
