import QtQuick
import QtTest
import Sheaf.Ink
import SheafInkTest

// The tool picker and the ruler item over a real drawing host (its picker and ruler models, its
// ink engine): choices in the picker reach the engine's tool, an unsupported tool falls back to the
// black pen, and the ruler moves and turns with mouse, touch and wheel input.
TestCase {
    id: testCase
    name: "InkPicker"
    width: 390
    height: 700
    visible: true
    when: windowShown

    Component {
        id: hostComponent
        InkTestHost { }
    }

    // The page view's stand-in: the PDF view's coordinates, with a spy for input reaching it.
    Component {
        id: pageComponent
        Item {
            id: page
            property alias pickerBar: bar
            property alias rulerItem: rulerView
            property alias presses: below.presses
            property InkTestHost host
            width: testCase.width
            height: testCase.height

            MouseArea {
                id: below
                property int presses: 0
                anchors.fill: parent
                onPressed: presses++
            }
            InkRuler {
                id: rulerView
                ruler: page.host ? page.host.ruler : null
            }
            InkToolPicker {
                id: bar
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                picker: page.host ? page.host.picker : null
            }
        }
    }

    function makePage() {
        const host = createTemporaryObject(hostComponent, testCase)
        const page = createTemporaryObject(pageComponent, testCase, { host: host })
        verify(page !== null)
        host.annotate()
        tryVerify(() => page.pickerBar.visible)
        return page
    }

    function test_hiddenUntilAnnotating() {
        const host = createTemporaryObject(hostComponent, testCase)
        const page = createTemporaryObject(pageComponent, testCase, { host: host })
        verify(!page.pickerBar.visible)
        host.annotate()
        verify(page.pickerBar.visible)
        host.leaveTool()
        verify(!page.pickerBar.visible)
    }

    function test_choiceReachesEngine_data() {
        return [
            { tag: "marker", button: "inkToolMarker", item: "marker", tool: "ink(marker, 15," },
            { tag: "pencil", button: "inkToolPencil", item: "pencil", tool: "ink(pencil, 2," },
            { tag: "stroke eraser", button: "inkToolVectorEraser", item: "vectorEraser", tool: "eraser" },
            { tag: "pixel eraser", button: "inkToolBitmapEraser", item: "bitmapEraser", tool: "pixelEraser(20" },
            { tag: "lasso", button: "inkToolLasso", item: "lasso", tool: "lasso" },
        ]
    }

    function test_choiceReachesEngine(data) {
        const page = makePage()
        const host = page.host
        const button = findChild(page.pickerBar, data.button)
        verify(button !== null)
        mouseClick(button)
        compare(host.picker.selectedItemName, data.item)
        verify(button.selected)
        verify(!findChild(page.pickerBar, "inkToolPen").selected)
        verify(host.drawingTool().startsWith(data.tool), host.drawingTool())
        // And back to the pen.
        mouseClick(findChild(page.pickerBar, "inkToolPen"))
        compare(host.drawingTool(), "ink(pen, 5, 1, #ff000000)")
    }

    // After another tool is chosen, its options are laid out anew.
    function settle(page) {
        waitForItemPolished(findChild(page.pickerBar, "inkToolOptions"))
        waitForItemPolished(findChild(page.pickerBar, "inkSwatches"))
        waitForItemPolished(findChild(page.pickerBar, "inkWidths"))
        waitForRendering(page.pickerBar)
    }

    function test_colourAndWidth() {
        const page = makePage()
        const host = page.host
        mouseClick(findChild(page.pickerBar, "inkToolMarker"))
        const options = findChild(page.pickerBar, "inkToolOptions")
        verify(options.visible)
        settle(page)
        // Red keeps the marker translucent.
        mouseClick(findChild(page.pickerBar, "inkSwatch3"))
        compare(host.picker.selectedColorIndex, 3)
        verify(Qt.colorEqual(Qt.rgba(host.picker.markerColor.r, host.picker.markerColor.g, host.picker.markerColor.b, 1),
                             "#ff3b30"))
        fuzzyCompare(host.picker.markerColor.a, 0.5, 0.01)
        mouseClick(findChild(page.pickerBar, "inkWidth3"))
        compare(host.picker.markerWidth, 35)
        verify(host.drawingTool().startsWith("ink(marker, 35, 0.5"), host.drawingTool())
        // The pen keeps its own colour; a blue pen 8 wide.
        mouseClick(findChild(page.pickerBar, "inkToolPen"))
        settle(page)
        compare(host.picker.selectedColorIndex, 0)
        mouseClick(findChild(page.pickerBar, "inkSwatch2"))
        mouseClick(findChild(page.pickerBar, "inkWidth4"))
        compare(host.drawingTool(), "ink(pen, 8, 1, #ff0a84ff)")
        // The pixel eraser offers widths only.
        mouseClick(findChild(page.pickerBar, "inkToolBitmapEraser"))
        settle(page)
        tryVerify(() => findChild(page.pickerBar, "inkSwatch0") === null)
        mouseClick(findChild(page.pickerBar, "inkWidth2"))
        compare(host.drawingTool(), "pixelEraser(40)")
        // Lasso and stroke eraser have no options.
        mouseClick(findChild(page.pickerBar, "inkToolLasso"))
        verify(!options.visible)
    }

    function test_unsupportedToolResetsToBlackPen() {
        const page = makePage()
        const host = page.host
        mouseClick(findChild(page.pickerBar, "inkToolMarker"))
        compare(host.unsupportedCount, 0)
        host.offerUnsupportedTool()
        compare(host.unsupportedCount, 1)
        compare(host.picker.selectedItemName, "pen")
        compare(host.drawingTool(), "ink(pen, 5, 1, #ff000000)")
        verify(findChild(page.pickerBar, "inkToolPen").selected)
        verify(!findChild(page.pickerBar, "inkToolMarker").selected)
    }

    function test_rulerToggle() {
        const page = makePage()
        const host = page.host
        verify(!page.rulerItem.visible)
        const toggle = findChild(page.pickerBar, "inkToolRuler")
        mouseClick(toggle)
        verify(host.picker.rulerActive)
        verify(toggle.selected)
        tryVerify(() => page.rulerItem.visible)
        // First shown in the middle of the view, 0.7 of its width (at most 420), 64 high.
        compare(page.rulerItem.width, 273)
        compare(page.rulerItem.height, 64)
        fuzzyCompare(page.rulerItem.x + page.rulerItem.width / 2, testCase.width / 2, 0.5)
        // Drawing goes on with the pen along it.
        compare(host.drawingTool(), "ink(pen, 5, 1, #ff000000)")
        mouseClick(toggle)
        verify(!host.picker.rulerActive)
        verify(!page.rulerItem.visible)
    }

    function showRuler() {
        const page = makePage()
        mouseClick(findChild(page.pickerBar, "inkToolRuler"))
        tryVerify(() => page.rulerItem.visible)
        return page
    }

    function test_mouseDragMovesRuler() {
        const page = showRuler()
        const ruler = page.host.ruler
        // Copies: the ruler and its item move during the drag, so points are the window's.
        const before = Qt.point(ruler.center.x, ruler.center.y)
        const start = page.rulerItem.mapToItem(testCase, 60, 32)
        mouseDrag(testCase, start.x, start.y, 30, 40)
        fuzzyCompare(ruler.center.x, before.x + 30, 0.5)
        fuzzyCompare(ruler.center.y, before.y + 40, 0.5)
        compare(page.presses, 0)
        // Snapping follows the ruler: a point 20 above its top edge lands on it.
        const top = ruler.center.y - 32
        const snapped = page.host.snapped(Qt.point(ruler.center.x, top - 20))
        fuzzyCompare(snapped.y, top, 0.01)
        // Beside the ruler, input reaches the page.
        mouseClick(page, 10, 10)
        compare(page.presses, 1)
    }

    function test_touchMovesAndTurnsRuler() {
        const page = showRuler()
        const ruler = page.host.ruler
        const item = page.rulerItem
        const before = Qt.point(ruler.center.x, ruler.center.y)
        // One finger drags (points are the window's: the item moves under the finger).
        const start = item.mapToItem(testCase, 60, 32)
        let touch = touchEvent(item)
        touch.press(0, testCase, start.x, start.y).commit()
        touch.move(0, testCase, start.x + 20, start.y).commit()
        touch.move(0, testCase, start.x + 40, start.y).commit()
        touch.release(0, testCase, start.x + 40, start.y).commit()
        fuzzyCompare(ruler.center.x, before.x + 40, 0.5)
        fuzzyCompare(ruler.center.y, before.y, 0.5)
        compare(ruler.rotation, 0)
        // Two fingers turn it: their line goes from level to 90 degrees clockwise.
        const c = Qt.point(ruler.center.x, ruler.center.y)
        touch = touchEvent(item)
        touch.press(0, testCase, c.x - 40, c.y).press(1, testCase, c.x + 40, c.y).commit()
        for (let step = 1; step <= 6; ++step) {
            const a = step * Math.PI / 12
            touch.move(0, testCase, c.x - 40 * Math.cos(a), c.y - 40 * Math.sin(a))
                 .move(1, testCase, c.x + 40 * Math.cos(a), c.y + 40 * Math.sin(a)).commit()
        }
        touch.release(0, testCase, c.x, c.y - 40).release(1, testCase, c.x, c.y + 40).commit()
        // It turned around the fingers' midpoint, which stayed where it was.
        fuzzyCompare(ruler.center.x, c.x, 0.5)
        fuzzyCompare(ruler.center.y, c.y, 0.5)
        fuzzyCompare(ruler.rotation, Math.PI / 2, 0.02)
        fuzzyCompare(item.rotation, 90, 1)
        compare(page.presses, 0)
    }

    function test_wheelAndHandleTurnRuler() {
        const page = showRuler()
        const ruler = page.host.ruler
        const item = page.rulerItem
        mouseWheel(item, 60, 32, 0, -120)
        fuzzyCompare(ruler.rotation, 5 * Math.PI / 180, 1e-6)
        mouseWheel(item, 60, 32, 0, 240)
        fuzzyCompare(ruler.rotation, -5 * Math.PI / 180, 1e-6)
        mouseWheel(item, 60, 32, 0, -120)
        fuzzyCompare(ruler.rotation, 0, 1e-6)
        // The handle at the right end follows the pointer around the centre: from straight right
        // of the centre to straight below it is a quarter turn clockwise.
        const center = Qt.point(ruler.center.x, ruler.center.y)
        const h = item.mapToItem(testCase, item.handleCenter.x, item.handleCenter.y)
        const radius = h.x - center.x
        mousePress(testCase, h.x, h.y)
        for (let step = 1; step <= 6; ++step) {
            const a = step * Math.PI / 12
            mouseMove(testCase, center.x + radius * Math.cos(a), center.y + radius * Math.sin(a), -1, Qt.LeftButton)
        }
        mouseRelease(testCase, center.x, center.y + radius)
        fuzzyCompare(ruler.rotation, Math.PI / 2, 0.02)
        // It turned in place.
        fuzzyCompare(ruler.center.x, center.x, 0.01)
        fuzzyCompare(ruler.center.y, center.y, 0.01)
        compare(page.presses, 0)
    }
}
