import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sheaf.Ui

// The size sheet of the current layout: a floating rounded card near the bottom of the window
// (centred and at most 480 wide on large windows), holding the size view, with a close button in
// place of "Cancel" when showsCloseButton. It leaves the page around it free, so the placed
// signature can still be dragged; it closes only when its host stops showing it. The host binds
// value and the range, and handles moved(value), deleteRequested() and saveRequested() as on
// SignatureSizeView.
Popup {
    id: sheet
    objectName: "modernSignatureSheet"

    property real value
    property real minValue: 0
    property real maxValue: 1
    property bool showsCloseButton: true

    readonly property alias sizeView: content

    signal moved(real value)
    signal deleteRequested()
    signal saveRequested()

    parent: T.Overlay.overlay
    modal: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    topPadding: 8
    bottomPadding: 16
    width: parent ? Math.min(480, parent.width - 24) : 366
    x: parent ? (parent.width - width) / 2 : 12
    // From the content's own height, so that the sheet's place never depends on its geometry.
    readonly property real sheetHeight: content.implicitHeight + topPadding + bottomPadding
    height: sheetHeight
    y: (parent ? parent.height - sheetHeight - 12 : 0) + slide

    // How far the sheet sits below its place: animated as it comes and goes.
    property real slide: 0

    enter: Transition {
        NumberAnimation {
            property: "slide"
            from: 300
            to: 0
            duration: 260
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 180
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "slide"
            from: 0
            to: 300
            duration: 200
            easing.type: Easing.InCubic
        }
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: 200
        }
    }

    background: Rectangle {
        color: Theme.card
        radius: 28
        border.width: 1
        border.color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.6)
    }

    contentItem: SignatureSizeView {
        id: content
        focus: true
        value: sheet.value
        minValue: sheet.minValue
        maxValue: sheet.maxValue
        showsCloseButton: sheet.showsCloseButton
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Signature")
        onMoved: value => sheet.moved(value)
        onDeleteRequested: sheet.deleteRequested()
        onSaveRequested: sheet.saveRequested()
    }
}
