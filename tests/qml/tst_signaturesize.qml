import QtQuick
import QtQuick.Controls
import QtTest
import Sheaf.Signatures

// The size sheet of a placed signature: the size row's slider within its bounds, and what each
// button asks of the host, in both sheets.
TestCase {
    id: testCase
    name: "SignatureSize"
    width: 390
    height: 700
    visible: true
    when: windowShown

    Component {
        id: legacyComponent
        LegacySignatureSheet { }
    }
    Component {
        id: modernComponent
        ModernSignatureSheet { }
    }

    // The host's side: the value the sheet binds, written back on every move.
    QtObject {
        id: host
        property real size: 150
    }

    SignalSpy { id: deleteSpy; signalName: "deleteRequested" }
    SignalSpy { id: saveSpy; signalName: "saveRequested" }

    function init() {
        host.size = 150
        deleteSpy.clear()
        saveSpy.clear()
    }

    function openSheet(component, properties) {
        const sheet = createTemporaryObject(component, testCase,
                                            Object.assign({ minValue: 50, maxValue: 300 }, properties))
        verify(sheet !== null)
        sheet.value = Qt.binding(() => host.size)
        sheet.moved.connect(value => host.size = value)
        deleteSpy.target = sheet
        saveSpy.target = sheet
        sheet.open()
        tryCompare(sheet, "opened", true)
        return sheet
    }

    function test_sliderStaysWithinBounds_data() {
        return [
            { tag: "legacy", component: legacyComponent },
            { tag: "modern", component: modernComponent },
        ]
    }

    function test_sliderStaysWithinBounds(data) {
        const sheet = openSheet(data.component, {})
        const slider = findChild(sheet.contentItem, "signatureSizeSliderControl")
        verify(slider !== null)
        compare(slider.value, 150)
        // Dragging far past either end stops at the bound.
        const handle = slider.handle
        const y = handle.y + handle.height / 2
        mouseDrag(slider, handle.x + handle.width / 2, y, slider.width * 2, 0)
        compare(host.size, 300)
        mouseDrag(slider, slider.handle.x + slider.handle.width / 2, y, -slider.width * 3, 0)
        compare(host.size, 50)
        // A value from outside the range is shown at the bound.
        host.size = 1000
        compare(slider.value, 300)
        host.size = 150
        // Keys move it by steps, never past the bound.
        slider.forceActiveFocus()
        for (let i = 0; i < 30; ++i)
            keyClick(Qt.Key_Right)
        compare(host.size, 300)
    }

    function test_buttons_data() {
        return [
            { tag: "legacy cancel", component: legacyComponent, props: {}, button: "signatureSizeCancel", deletes: 1, saves: 0 },
            { tag: "legacy delete", component: legacyComponent, props: {}, button: "signatureSizeDelete", deletes: 1, saves: 0 },
            { tag: "legacy save", component: legacyComponent, props: {}, button: "signatureSizeSave", deletes: 0, saves: 1 },
            { tag: "modern close", component: modernComponent, props: { showsCloseButton: true }, button: "signatureSizeClose", deletes: 1, saves: 0 },
            { tag: "modern cancel", component: modernComponent, props: { showsCloseButton: false }, button: "signatureSizeCancel", deletes: 1, saves: 0 },
            { tag: "modern save", component: modernComponent, props: { showsCloseButton: true }, button: "signatureSizeSave", deletes: 0, saves: 1 },
        ]
    }

    function test_buttons(data) {
        const sheet = openSheet(data.component, data.props)
        compare(findChild(sheet.contentItem, "signatureSizeTitle").text, "Signature")
        const button = findChild(sheet.contentItem, data.button)
        verify(button !== null)
        verify(button.visible)
        mouseClick(button)
        compare(deleteSpy.count, data.deletes)
        compare(saveSpy.count, data.saves)
    }

    function test_closeButtonReplacesCancel() {
        const sheet = openSheet(modernComponent, { showsCloseButton: true })
        verify(!findChild(sheet.contentItem, "signatureSizeCancel").visible)
        sheet.showsCloseButton = false
        verify(findChild(sheet.contentItem, "signatureSizeCancel").visible)
        verify(!findChild(sheet.contentItem, "signatureSizeClose").visible)
        compare(findChild(sheet.contentItem, "signatureSizeDelete").text, "Delete Signature")
    }
}
