import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sheaf.Ui

// The size sheet of the classic layout: a panel along the bottom edge of the window, full width,
// holding the size view. It leaves the page above it free, so the placed signature can still be
// dragged; it closes only when its host stops showing it. The host binds value and the range,
// and handles moved(value), deleteRequested() and saveRequested() as on SignatureSizeView.
Popup {
    id: sheet
    objectName: "legacySignatureSheet"

    property real value
    property real minValue: 0
    property real maxValue: 1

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
    width: parent ? parent.width : 390
    x: 0
    // From the content's own height, so that the sheet's place never depends on its geometry.
    readonly property real sheetHeight: content.implicitHeight + topPadding + bottomPadding
    height: sheetHeight
    y: (parent ? parent.height - sheetHeight : 0) + slide

    // How far the sheet sits below its place: animated as it comes and goes.
    property real slide: 0

    enter: Transition {
        NumberAnimation {
            property: "slide"
            from: 300
            to: 0
            duration: 240
            easing.type: Easing.OutCubic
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
    }

    background: Rectangle {
        color: Theme.background
        radius: 12
        border.width: 1
        border.color: Theme.separator
        // Square bottom corners where the sheet meets the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: SignatureSizeView {
        id: content
        focus: true
        value: sheet.value
        minValue: sheet.minValue
        maxValue: sheet.maxValue
        showsCloseButton: false
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Signature")
        onMoved: value => sheet.moved(value)
        onDeleteRequested: sheet.deleteRequested()
        onSaveRequested: sheet.saveRequested()
    }
}
